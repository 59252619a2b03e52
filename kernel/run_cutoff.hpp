// Run_Cutoff: how long a range may be and still go to Run_Table (a range of
// k items does when k - 1 <= the cut-off).
#pragma once
#include <stdint.h>

#include "kernel/frame.hpp"
#include "platform/platform.hpp"

namespace kernel {

// Bucket form, once per bucket of n items: n >> shift up to 262,144 items
// (shift 3 for the address sorts, 4 for the string permutation builder and
// the out-of-place value sorts), above that the largest integer whose cube is
// below n; clamped to 63..1023.  So the cut-off reaches 1023 at n = 8184
// (shift 3) and falls back to 64 at n = 262,145.
inline uint32_t Run_Cutoff_Bucket(uint32_t n, unsigned shift) {
    uint32_t t = n <= 0x40000u ? n >> shift : platform::Truncated_Cube_Root(n, platform::Sorting_Word);
    if (t < 63) t = 63;
    if (t > 1023) t = 1023;
    return t;
}

// Factor form, once per call of the in-place and callback sorts: the factor
// clamped to 0..factor_max (NaN and infinities were rejected by the checks)
// times the cube root of n, rounded to nearest, then at most t_max and at
// least 63.  The product is formed under the truncating control word and the
// conversion under sorting_word, which stays loaded.
inline int32_t Run_Cutoff_Factor(uint32_t n, double factor, double factor_max, int32_t t_max,
                                 uint16_t sorting_word) {
    double clamped = factor;
    if (!(clamped > 0.0)) clamped = 0.0;
    if (clamped > factor_max) clamped = factor_max;
    int32_t t = platform::Scaled_Cube_Root(n, clamped, sorting_word);
    if (t > t_max) t = t_max;
    if (t < 63) t = 63;
    return t;
}

// The last checks of a call that takes a Cutoff_Factor: a null address is
// refused (-1) rather than read, an infinite or NaN factor gives -31.
inline int32_t Check_Factor(uint32_t factor) {
    if (factor == 0) return Status_Null_Pointer;
    uint32_t high;
    __builtin_memcpy(&high, At<const uint8_t>(factor) + 4, 4);
    if ((high & 0x7FF00000u) == 0x7FF00000u) return Status_Factor_Not_Finite;
    return Status_Ok;
}

inline double Read_Factor(uint32_t factor) {
    double x;
    __builtin_memcpy(&x, At<const uint8_t>(factor), 8);
    return x;
}

}  // namespace kernel
