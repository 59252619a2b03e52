// The one total order of the numeric key types, shared by every family that
// sorts or looks up such keys.  Integers compare exactly.  Floating keys
// compare by value with -0 equal to +0; NaNs never trap: they follow IEEE
// totalOrder (sign 1 before -infinity, sign 0 after +infinity, by payload
// among themselves).  A Real10 slot the x87 unit would reject (unnormal,
// pseudo-infinity, pseudo-NaN) orders like a NaN of its sign.
//
// Each key maps to an unsigned integer (two words for Real10) whose plain
// unsigned order is the ascending key order; a descending library compares
// the same images the other way round.  One image per type serves every
// family; the 8-byte images also come as two 32-bit halves.
#pragma once
#include <stdint.h>

#include "kernel/frame.hpp"

namespace kernel {

inline uint32_t Order_Image_Int4(int32_t v) { return uint32_t(v) ^ 0x80000000u; }
inline uint32_t Order_Image_Uint4(uint32_t v) { return v; }
inline uint64_t Order_Image_Int8(int64_t v) { return uint64_t(v) ^ 0x8000000000000000ull; }

// Without a branch: 2^31 plus or minus the magnitude bits.  Both zeros meet
// at 2^31, a larger negative magnitude (NaNs of sign 1 the largest) comes
// lower, and a larger positive one higher.
inline uint32_t Order_Image_Real4(uint32_t bits) {
    const uint32_t flip = 0u - (bits >> 31);
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    return 0x80000000u + ((magnitude ^ flip) - flip);
}

inline uint64_t Order_Image_Real8(uint64_t bits) {
    if ((bits & 0x7FFFFFFFFFFFFFFFull) == 0) return 0x8000000000000000ull;
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// An 8-byte image as two 32-bit halves: on a 32-bit machine the comparisons
// then need no 64-bit arithmetic and keep their values in registers.
struct Split_Image {
    uint32_t high, low;
};

// Order_Image_Int8 by halves, from the key's address.
inline Split_Image Int8_Halves(uint32_t key) {
    const uint32_t* word = At<const uint32_t>(key);
    return Split_Image{word[1] ^ 0x80000000u, word[0]};
}

// Order_Image_Real8 by halves: both zeros meet at 2^63, a negative key is
// complemented, a positive one gets its sign bit set.
inline Split_Image Real8_Halves(uint32_t key) {
    const uint32_t* word = At<const uint32_t>(key);
    const uint32_t low = word[0];
    uint32_t high = word[1];
    high = ((high << 1) | low) == 0 ? 0 : high;  // -0 as +0
    const uint32_t flip = uint32_t(int32_t(high) >> 31);
    return Split_Image{high ^ (flip | 0x80000000u), low ^ flip};
}

// A Real10 value: bytes 0-7 the significand with its explicit integer bit,
// bytes 8-9 the sign and the biased exponent; bytes 10-15 of the slot carry
// nothing.
struct Real10_Image {
    uint32_t high;  // sign-adjusted effective exponent
    uint64_t low;   // sign-adjusted significand
};

inline bool operator<(const Real10_Image& a, const Real10_Image& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}
inline bool operator==(const Real10_Image& a, const Real10_Image& b) {
    return a.high == b.high && a.low == b.low;
}

// Whether a Real10 encoding is a NaN or one the x87 unit rejects
// (unnormal, pseudo-infinity, pseudo-NaN): all order like NaNs.
inline bool Real10_Is_Nan_Like(uint64_t significand, uint32_t exponent) {
    const bool integer_bit = significand >> 63;
    if (exponent == 0x7FFF) return !integer_bit || (significand << 1) != 0;
    return exponent != 0 && !integer_bit;
}

inline Real10_Image Order_Image_Real10(uint64_t significand, uint16_t sign_exponent) {
    const uint32_t sign = sign_exponent >> 15;
    const uint32_t exponent = sign_exponent & 0x7FFFu;
    uint32_t magnitude_high;
    if (exponent == 0) {
        if (significand == 0) return Real10_Image{0x10000u, 0};  // both zeros
        // Denormals and pseudo-denormals share the scale of exponent 1.
        magnitude_high = 1;
    } else if (exponent != 0x7FFF && !(significand >> 63)) {
        magnitude_high = 0x8000u + exponent;  // unnormal: beyond every NaN
    } else if (exponent == 0x7FFF && !(significand >> 63)) {
        magnitude_high = 0xFFFFu;             // pseudo-infinity, pseudo-NaN
    } else {
        magnitude_high = exponent;            // normals, infinity, NaNs
    }
    if (sign) return Real10_Image{0xFFFFu - magnitude_high, ~significand};
    return Real10_Image{0x10000u + magnitude_high, significand};
}

inline Real10_Image Order_Image_Real10(const void* slot) {
    const uint8_t* p = static_cast<const uint8_t*>(slot);
    uint64_t significand;
    uint16_t sign_exponent;
    __builtin_memcpy(&significand, p, 8);
    __builtin_memcpy(&sign_exponent, p + 8, 2);
    return Order_Image_Real10(significand, sign_exponent);
}

// An unsigned prefix of an order image: its order follows the image order
// and equal images share it (Real10: the exponent word and the top 47
// significand bits).
inline uint32_t Image_Prefix(uint32_t image) { return image; }
inline uint64_t Image_Prefix(uint64_t image) { return image; }
inline uint64_t Image_Prefix(const Real10_Image& image) { return (uint64_t(image.high) << 47) | (image.low >> 17); }

}  // namespace kernel
