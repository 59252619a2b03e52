// The log-linear bucket maps of the six numeric key types (Int4, Uint4,
// Int8, Real4, Real8, Real10), shared by the numeric permutation builders
// and the first key of the record and row sorts.
//
// A key-traits struct gives the slot, the count limit, the counter count,
// the ascending bucket map (Counter), the walker form with its exact range
// (ascending numbering), and Image: a value whose plain order is the
// ascending key order of kernel/numeric_order.hpp.
#pragma once
#include <stdint.h>

#include "kernel/bucket_walk.hpp"
#include "kernel/frame.hpp"
#include "kernel/numeric_order.hpp"

namespace kernel {

namespace numeric_detail {

// The integer map f(m): one counter per value below 8192, above that the
// position of the leading bit and the 12 bits after it.  With s the shift
// that leaves 13 significant bits (0 below 8192), f(m) = s * 4096 + (m >> s):
// the leading bit of m >> s adds the 4096 that (p - 11) * 4096 counts on top
// of s * 4096.  A bit scan and a shift, no branch.
inline uint32_t Log_Linear(uint32_t m) {
    const int32_t p = 31 - __builtin_clz(m | 1);
    const int32_t s = p > 12 ? p - 12 : 0;
    return uint32_t(s) * 4096u + (m >> s);
}

inline uint32_t Log_Linear(uint64_t m) {
    const uint32_t high = uint32_t(m >> 32);
    if (high == 0) return Log_Linear(uint32_t(m));
    const int32_t s = 31 - __builtin_clz(high) + 32 - 12;  // 20 .. 51
    return uint32_t(s) * 4096u + uint32_t(m >> s);
}

// Signed keys: center + f(v) for v >= 0, center - f(-v) below.  The most
// negative value needs no case of its own: its magnitude 2^(w-1) gives
// f = center, so it lands on counter 0, below every other value.
template <class Unsigned>
inline uint32_t Signed_Counter(Unsigned bits, uint32_t center) {
    const Unsigned negative = Unsigned(0) - (bits >> (sizeof(Unsigned) * 8 - 1));
    const Unsigned magnitude = (bits ^ negative) - negative;
    const uint32_t f = Log_Linear(magnitude);
    const uint32_t flip = uint32_t(negative);
    return center + ((f ^ flip) - flip);
}

// The float map in one counter space of 0x7F003: with x = the biased
// exponent and the 10 fraction bits after the leading bit, u = x - (band
// start) + 1 clamped to 0 .. 0x3F801 is 0 below the normal band [2^-126,
// 2^128), m + 1 inside it and 0x3F801 above it (infinities and NaNs
// included).  The ascending counter is 0x3F801 + u for sign 0 and 0x3F801 - u
// for sign 1: magnitudes below the band of either sign share 0x3F801, and a
// NaN goes to the outermost counter of its sign.
constexpr uint32_t Float_Center = 0x3F801;
constexpr uint32_t Float_Counters = 0x7F003;

inline uint32_t Float_Counter(int32_t x, int32_t band_start, uint32_t sign) {
    int32_t u = x - band_start + 1;
    u = u < 0 ? 0 : u;
    u = u > int32_t(Float_Center) ? int32_t(Float_Center) : u;
    const uint32_t flip = 0u - sign;
    return Float_Center + ((uint32_t(u) ^ flip) - flip);
}

template <class T>
inline T Load(uint32_t address) {
    T v;
    __builtin_memcpy(&v, At<const uint8_t>(address), sizeof v);
    return v;
}

// The bits of a key seen as the float, double or x87 extended value they
// encode; may alias the integer words the other paths read.
typedef float Real4_Native __attribute__((may_alias));
typedef double Real8_Native __attribute__((may_alias));
typedef long double Real10_Native __attribute__((may_alias));

}  // namespace numeric_detail

// ---- the six key types -------------------------------------------------------

struct Int4_Key {
    static constexpr uint32_t Slot = 4, Count_Limit = 0x3FFFFFFF, Counters = 0x28000;
    static constexpr Walk_Form Form = Walk_Form::Skip;
    static constexpr uint32_t Exact_First = 0x12001, Exact_Last = 0x15FFF;
    using Image = uint32_t;
    static uint32_t Counter(uint32_t key) {
        return numeric_detail::Signed_Counter(*At<const uint32_t>(key), 0x14000);
    }
    static Image Order(uint32_t key) { return Order_Image_Int4(*At<const int32_t>(key)); }
};

struct Uint4_Key {
    static constexpr uint32_t Slot = 4, Count_Limit = 0x3FFFFFFF, Counters = 0x15000;
    static constexpr Walk_Form Form = Walk_Form::Edge_Start;
    static constexpr uint32_t Exact_First = 0, Exact_Last = 0x1FFF;
    using Image = uint32_t;
    static uint32_t Counter(uint32_t key) { return numeric_detail::Log_Linear(*At<const uint32_t>(key)); }
    static Image Order(uint32_t key) { return *At<const uint32_t>(key); }
};

struct Int8_Key {
    static constexpr uint32_t Slot = 8, Count_Limit = 0x1FFFFFFF, Counters = 0x68000;
    static constexpr Walk_Form Form = Walk_Form::Skip;
    static constexpr uint32_t Exact_First = 0x32001, Exact_Last = 0x35FFF;
    using Image = uint64_t;
    static uint32_t Counter(uint32_t key) {
        return numeric_detail::Signed_Counter(numeric_detail::Load<uint64_t>(key), 0x34000);
    }
    static Image Order(uint32_t key) { return Order_Image_Int8(numeric_detail::Load<int64_t>(key)); }
    static Split_Image Halves(uint32_t key) { return Int8_Halves(key); }
};

struct Real4_Key {
    static constexpr uint32_t Slot = 4, Count_Limit = 0x3FFFFFFF, Counters = numeric_detail::Float_Counters;
    static constexpr Walk_Form Form = Walk_Form::Plain;
    static constexpr uint32_t Exact_First = 0, Exact_Last = 0;
    using Image = uint32_t;
    static uint32_t Counter(uint32_t key) {
        const uint32_t bits = *At<const uint32_t>(key);
        return numeric_detail::Float_Counter(int32_t((bits & 0x7FFFFFFFu) >> 13), 1 * 1024, bits >> 31);
    }
    static Image Order(uint32_t key) { return Order_Image_Real4(*At<const uint32_t>(key)); }
    // A key of a counter inside the normal band: exponent 1 .. 254.
    using Native = numeric_detail::Real4_Native;
    static bool In_Window(uint32_t key) { return ((*At<const uint32_t>(key) >> 23) & 0xFFu) - 1u < 254u; }
};

struct Real8_Key {
    static constexpr uint32_t Slot = 8, Count_Limit = 0x1FFFFFFF, Counters = numeric_detail::Float_Counters;
    static constexpr Walk_Form Form = Walk_Form::Plain;
    static constexpr uint32_t Exact_First = 0, Exact_Last = 0;
    using Image = uint64_t;
    static uint32_t Counter(uint32_t key) {
        const uint32_t high = At<const uint32_t>(key)[1];  // sign, exponent, top 20 fraction bits
        return numeric_detail::Float_Counter(int32_t((high & 0x7FFFFFFFu) >> 10), 0x381 * 1024, high >> 31);
    }
    static Image Order(uint32_t key) { return Order_Image_Real8(numeric_detail::Load<uint64_t>(key)); }
    static Split_Image Halves(uint32_t key) { return Real8_Halves(key); }
    // Exponent 0x381 .. 0x47E.
    using Native = numeric_detail::Real8_Native;
    static bool In_Window(uint32_t key) { return ((At<const uint32_t>(key)[1] >> 20) & 0x7FFu) - 0x381u < 254u; }
};

struct Real10_Key {
    static constexpr uint32_t Slot = 16, Count_Limit = 0x0FFFFFFF, Counters = numeric_detail::Float_Counters;
    static constexpr Walk_Form Form = Walk_Form::Plain;
    static constexpr uint32_t Exact_First = 0, Exact_Last = 0;
    using Image = Real10_Image;
    static uint32_t Counter(uint32_t key) {
        const uint32_t significand_high = At<const uint32_t>(key)[1];
        const uint32_t sign_exponent = *At<const uint16_t>(key + 8);
        const uint32_t exponent = sign_exponent & 0x7FFFu;
        int32_t x = int32_t(exponent * 1024u + ((significand_high >> 21) & 0x3FFu));
        // An unnormal (integer bit clear, exponent neither 0 nor all ones)
        // orders like a NaN: the outermost counter of its sign, wherever its
        // exponent lies.
        if (exponent != 0 && !(significand_high >> 31)) x = 0x7FFF * 1024;
        return numeric_detail::Float_Counter(x, 0x3F81 * 1024, sign_exponent >> 15);
    }
    static Image Order(uint32_t key) { return Order_Image_Real10(At<const void>(key)); }
    // Exponent 0x3F81 .. 0x407E with the integer bit set (an unnormal of
    // such an exponent goes to its sign's outermost counter).
    using Native = numeric_detail::Real10_Native;
    static bool In_Window(uint32_t key) {
        const uint32_t exponent = *At<const uint16_t>(key + 8) & 0x7FFFu;
        return (exponent - 0x3F81u < 254u) & (At<const uint32_t>(key)[1] >> 31);
    }
};

}  // namespace kernel
