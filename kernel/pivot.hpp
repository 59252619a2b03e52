// Pivot_Pick: the pivot position of every quicksort of the library.  The low
// bits of the time-stamp counter give a position that is never the first or
// the last item of the range, so every partition scan meets the pivot (or an
// item that stops it) before it could leave the range.
#pragma once
#include <stdint.h>

#include "platform/platform.hpp"

namespace kernel {

// The position for a range of m >= 3 items drawn from the time stamp r0:
// K = index of the highest set bit of m - 1, r = r0 mod 2^K; bit K of r0
// mirrors r from the far end; 0 becomes 1.  Result 1 .. m - 2.
inline uint32_t Pivot_From_Stamp(uint32_t m, uint32_t r0) {
    const unsigned k = 31u - unsigned(__builtin_clz(m - 1));
    const uint32_t r = r0 & ((1u << k) - 1u);
    uint32_t p = ((r0 >> k) & 1u) ? m - 2u - r : r;
    p += (p == 0);
    return p;
}

inline uint32_t Pivot_Pick(uint32_t m) { return Pivot_From_Stamp(m, platform::Time_Stamp_Low()); }

}  // namespace kernel
