// The one total order of the numeric key types, shared by every family that
// sorts or looks up such keys.  Integers compare exactly.  Floating keys
// compare by value with -0 equal to +0; NaNs never trap: they follow IEEE
// totalOrder (sign 1 before -infinity, sign 0 after +infinity, by payload
// among themselves).  A Real10 slot the x87 unit would reject (unnormal,
// pseudo-infinity, pseudo-NaN) orders like a NaN of its sign.
//
// Each key maps to an unsigned integer (two words for Real10) whose plain
// unsigned order is the ascending key order; a descending library compares
// the same images the other way round.
#pragma once
#include <stdint.h>

namespace kernel {

inline uint32_t Order_Image_Int4(int32_t v) { return uint32_t(v) ^ 0x80000000u; }
inline uint32_t Order_Image_Uint4(uint32_t v) { return v; }
inline uint64_t Order_Image_Int8(int64_t v) { return uint64_t(v) ^ 0x8000000000000000ull; }

inline uint32_t Order_Image_Real4(uint32_t bits) {
    if ((bits & 0x7FFFFFFFu) == 0) return 0x80000000u;  // both zeros
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

inline uint64_t Order_Image_Real8(uint64_t bits) {
    if ((bits & 0x7FFFFFFFFFFFFFFFull) == 0) return 0x8000000000000000ull;
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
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

}  // namespace kernel
