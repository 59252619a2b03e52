// LexiFloat: the 12-byte big-endian byte string of a floating value whose
// unsigned byte order is the numeric order of the value.  Every value is
// handled in the x87 extended form (sign and exponent word W, 64-bit
// mantissa M with its explicit integer bit); the encoding and decoding are
// integer work on that bit pattern.  Real4 and Real8 are widened to it and
// rounded back on the x87 unit, which the caller's frame has reinitialised
// with every exception masked.
#pragma once
#include <stdint.h>

#include "utilities/float_scan.hpp"

namespace utilities {

struct Extended {
    uint64_t m;
    uint16_t w;
};

constexpr uint32_t Lexi_Bytes = 12;

// Bytes 0-1 = top, 2-9 = mid, 10-11 = tail, each most significant byte first.
inline void Store_Lexi(uint32_t out, uint32_t top, uint64_t mid, uint32_t tail) {
    uint32_t* word = At<uint32_t>(out);
    word[0] = __builtin_bswap32((top << 16) | uint32_t(mid >> 48));
    word[1] = __builtin_bswap32(uint32_t(mid >> 16));
    word[2] = __builtin_bswap32((uint32_t(mid) << 16) | tail);
}

inline void Encode(Extended v, uint32_t out) {
    const uint32_t w = v.w;
    if (!(w & 0x8000u)) return Store_Lexi(out, w + 0x8000u, v.m, 0);
    if (w == 0x8000u && v.m == 0) return Store_Lexi(out, 0x8000u, 0, 0);  // -0 encodes as +0
    // N = 2^80 - (W * 2^64 + M): the negation turns the descending order of
    // negative magnitudes into ascending bytes.
    const uint64_t low = 0 - v.m;
    // When bit 63 of N is set for a normal value (a negative power of two,
    // or -Inf) its bytes would collide with the regular encodings of the
    // next exponent; the special form sorts just above those sharing its
    // bytes 0 and 1.  A negative Real10 denormal (exponent field 0) has no
    // next exponent to collide with: it keeps the regular form, so each
    // one has its own encoding, above every negative normal value and below
    // -0, and comes back exactly.
    if ((low >> 63) && (w & 0x7FFFu) != 0) return Store_Lexi(out, 0xFFFFu - w, 0x7FFFFFFFFFFFFFFFull, 0x8000u);
    Store_Lexi(out, (~w + (v.m == 0)) & 0xFFFFu, low, 0);
}

inline Extended Decode(uint32_t in) {
    const uint32_t* word = At<const uint32_t>(in);
    const uint32_t b0 = __builtin_bswap32(word[0]);  // bytes 0-3
    const uint32_t b1 = __builtin_bswap32(word[1]);  // bytes 4-7
    const uint32_t b2 = __builtin_bswap32(word[2]);  // bytes 8-11
    if (b0 >> 31) {  // byte 0 >= 0x80: sign 0 and both zeros
        return Extended{(uint64_t(b0 & 0xFFFFu) << 48) | (uint64_t(b1) << 16) | (b2 >> 16),
                        uint16_t((b0 >> 16) - 0x8000u)};
    }
    // Negative: (W, M) is the top 80 bits of 2^96 minus the 96-bit string;
    // the special form (byte 10 >= 0x80) reads only bytes 0-3, low half inverted.
    uint32_t high;
    uint64_t low;
    if (b2 & 0x8000u) {
        high = 0u - (b0 ^ 0xFFFFu);
        low = 0;
    } else {
        const uint64_t bits = (uint64_t(b1) << 32) | b2;
        low = 0 - bits;
        high = ~b0 + (bits == 0);
    }
    return Extended{(uint64_t(high & 0xFFFFu) << 48) | (low >> 16), uint16_t(high >> 16)};
}

// The x87 extended form of a long double: 10 bytes, M then W.
static_assert(sizeof(long double) >= 10, "long double is the x87 extended type");

inline Extended From_Long_Double(long double x) {
    Extended v;
    __builtin_memcpy(&v.m, &x, 8);
    __builtin_memcpy(&v.w, reinterpret_cast<const uint8_t*>(&x) + 8, 2);
    return v;
}

inline long double To_Long_Double(Extended v) {
    struct {
        uint64_t m;
        uint16_t w;
        uint16_t pad[3];
    } image{v.m, v.w, {0, 0, 0}};
    long double x;
    __builtin_memcpy(&x, &image, sizeof x);
    return x;
}

// Per type: the element stride and alignments, the widening load and the
// rounding store.
struct Real4_Lexi {
    using Format = Real4_Format;
    static constexpr uint32_t Alignment = 4;  // encoder source, decoder destination
    static constexpr Fp_Use Fp = Fp_Use::Save_Reset;
    static Extended Load(uint32_t address) {
        float f;
        __builtin_memcpy(&f, At<const uint8_t>(address), 4);
        return From_Long_Double(f);  // exact: every single is a normal extended value
    }
    static void Store(uint32_t address, Extended v) {
        const float f = float(To_Long_Double(v));  // nearest even, masked: infinity, denormal or zero
        __builtin_memcpy(At<uint8_t>(address), &f, 4);
    }
};

struct Real8_Lexi {
    using Format = Real8_Format;
    static constexpr uint32_t Alignment = 8;
    static constexpr Fp_Use Fp = Fp_Use::Save_Reset;
    static Extended Load(uint32_t address) {
        double d;
        __builtin_memcpy(&d, At<const uint8_t>(address), 8);
        return From_Long_Double(d);
    }
    static void Store(uint32_t address, Extended v) {
        const double d = double(To_Long_Double(v));
        __builtin_memcpy(At<uint8_t>(address), &d, 8);
    }
};

struct Real10_Lexi {
    using Format = Real10_Format;
    static constexpr uint32_t Alignment = 16;
    static constexpr Fp_Use Fp = Fp_Use::None;
    static Extended Load(uint32_t address) {
        return Extended{*At<const uint64_t>(address), *At<const uint16_t>(address + 8)};
    }
    // Bytes 0-7 M, 8-9 W, 10-11 zero; bytes 12-15 of the slot keep their contents.
    static void Store(uint32_t address, Extended v) {
        uint32_t* word = At<uint32_t>(address);
        word[0] = uint32_t(v.m);
        word[1] = uint32_t(v.m >> 32);
        word[2] = v.w;
    }
};

// <T>_to_LexiFloat: the NaN scan (with its checks) first, then the
// destination checks, the source alignment and the encoding.
template <class Type>
inline int32_t To_Lexi(Utility_Control* record, uint32_t source, uint32_t destination, uint32_t n) {
    using Format = typename Type::Format;
    if (int32_t code = Scan_Vector<Format>(record, source, n)) return code;
    if (destination == 0) return Status_Null_Pointer;
    if (destination & 3) return Status_Data_Misaligned;
    if (End_Beyond(destination, uint64_t(n) * Lexi_Bytes)) return Status_Data_End;
    if (source & (Type::Alignment - 1)) return Status_Data_Misaligned;
    for (uint32_t i = 0; i < n; ++i, source += Format::Stride, destination += Lexi_Bytes) {
        Encode(Type::Load(source), destination);
    }
    return Status_Ok;
}

// LexiFloat_to_<T>: checks, decoding, then the census over what was written.
template <class Type>
inline int32_t From_Lexi(Utility_Control* record, uint32_t source, uint32_t destination, uint32_t n) {
    using Format = typename Type::Format;
    if (source == 0) return Status_Null_Pointer;
    if (source & 3) return Status_Data_Misaligned;
    if (n == 0) return Status_Zero_Count;
    if (End_Beyond(source, uint64_t(n) * Lexi_Bytes)) return Status_Data_End;
    if (destination == 0) return Status_Null_Pointer;
    if (destination & (Type::Alignment - 1)) return Status_Data_Misaligned;
    if (End_Beyond(destination, uint64_t(n) * Format::Stride)) return Status_Data_End;
    uint32_t out = destination;
    for (uint32_t i = 0; i < n; ++i, source += Lexi_Bytes, out += Format::Stride) {
        Type::Store(out, Decode(source));
    }
    record->nan_index_list = 0;
    return Clean_Float<Format>(record, destination, n);
}

}  // namespace utilities
