// The six numeric key types of the value sorts: what an element is, how two
// compare, and which bucket slot of the out-of-place sort a key falls into.
//
// Every comparison is an integer comparison of order images, so no key ever
// traps: NaNs and the Real10 encodings the x87 unit rejects sort to the ends
// by the shared total order of kernel/numeric_order.hpp.  For Real4 and Real8
// the image used here refines that order by one step: -0 sorts just before
// +0.  The two zeros are equal keys, whose order a value sort leaves open;
// with the refinement no two different bit patterns compare equal, so equal
// keys are identical and the sort is an exact permutation of its input.
#pragma once
#include <stdint.h>

#include "kernel/numeric_order.hpp"

namespace value_sorts {

// The slot of a magnitude on the integer bucket maps: one slot per value
// below 4096, then 2048 slots per octave.  With q = max(p - 11, 0) for the
// highest set bit p, f(m) = q * 2048 + (m >> q); below 4096 that is m itself.
inline uint32_t Magnitude_Code(uint32_t m) {
    const uint32_t q = uint32_t(31 - __builtin_clz(m | 0x800u)) - 11u;
    return (q << 11) + (m >> q);
}
inline uint32_t Magnitude_Code(uint64_t m) {
    const uint32_t high = uint32_t(m >> 32);
    if (high == 0) return Magnitude_Code(uint32_t(m));
    const uint32_t q = uint32_t(31 - __builtin_clz(high)) + 21u;  // p - 11, p >= 32
    return (q << 11) + uint32_t(m >> q);
}

// Signed keys: the centre slot holds 0; negative keys mirror below it.  The
// sign works as a mask (all ones for a negative key) instead of a branch,
// which random signs would mispredict half the time: (f ^ mask) - mask is f
// or -f.
inline uint32_t Signed_Slot(uint32_t centre, uint32_t negative_mask, uint32_t f) {
    return centre + ((f ^ negative_mask) - negative_mask);
}

// The float map.  u is the window position of a key plus one, clamped:
// 0 for keys below the window (zeros, denormals, tiny normals), 1 .. 130048
// inside it, 130049 above it (huge values, infinities, NaNs).  Slot 130049 is
// the centre; positive keys go above it, negative ones below.
constexpr uint32_t Float_Centre = 130049;
inline uint32_t Float_Slot(uint32_t sign, int32_t position) {
    uint32_t u = position < 0 ? 0u : uint32_t(position);
    u = u > Float_Centre ? Float_Centre : u;
    return Signed_Slot(Float_Centre, 0u - sign, u);
}

struct Int4_Key {
    using Item = int32_t;
    using Rank = int32_t;
    static constexpr uint32_t Limit = 0x3FFFFFFF;
    static constexpr uint32_t Slots = 86016;
    static constexpr int32_t Exact_Low = -4095, Exact_High = 4095;  // the one-value slots
    static constexpr bool Has_Exact_Range = true;
    static Rank Rank_Of(const Item& v) { return v; }
    static uint32_t Slot(const Item& v) {  // ascending map
        const uint32_t mask = uint32_t(v >> 31);
        return Signed_Slot(43008u, mask, Magnitude_Code((uint32_t(v) ^ mask) - mask));
    }
};

struct Uint4_Key {
    using Item = uint32_t;
    using Rank = uint32_t;
    static constexpr uint32_t Limit = 0x3FFFFFFF;
    static constexpr uint32_t Slots = 45056;
    static constexpr uint32_t Exact_Low = 0, Exact_High = 4095;
    static constexpr bool Has_Exact_Range = true;
    static Rank Rank_Of(const Item& v) { return v; }
    static uint32_t Slot(const Item& v) { return Magnitude_Code(v); }
};

struct Int8_Key {
    using Item = int64_t;
    using Rank = int64_t;
    static constexpr uint32_t Limit = 0x1FFFFFFF;
    static constexpr uint32_t Slots = 217088;
    static constexpr int64_t Exact_Low = -4095, Exact_High = 4095;
    static constexpr bool Has_Exact_Range = true;
    static Rank Rank_Of(const Item& v) { return v; }
    static uint32_t Slot(const Item& v) {
        const uint64_t mask = uint64_t(v >> 63);
        return Signed_Slot(108544u, uint32_t(mask), Magnitude_Code((uint64_t(v) ^ mask) - mask));
    }
};

// The same bits seen as a float or double; may alias the integer pattern.
typedef float Real4_Native __attribute__((may_alias));
typedef double Real8_Native __attribute__((may_alias));

struct Real4_Key {
    using Item = uint32_t;  // the bit pattern
    using Rank = uint32_t;
    using Native = Real4_Native;
    static constexpr uint32_t Limit = 0x3FFFFFFF;
    static constexpr uint32_t Slots = 260099;
    static constexpr bool Has_Exact_Range = false;
    // Negative keys: all bits flipped; positive keys: the sign bit set.
    static Rank Rank_Of(const Item& bits) { return bits ^ (uint32_t(int32_t(bits) >> 31) | 0x80000000u); }
    // Exponent and top 9 fraction bits form one 17-bit field; the window
    // starts at exponent 1.
    static uint32_t Slot(const Item& bits) {
        return Float_Slot(bits >> 31, int32_t((bits >> 14) & 0x1FFFFu) - (1 * 512 - 1));
    }
    // Keys of a slot inside the window are normal numbers of one sign.
    static bool In_Window(const Item& bits) { return ((bits >> 23) & 0xFFu) - 1u < 254u; }
    // Neither a NaN nor a denormal: such keys compare by their float value.
    static bool Native_Safe(const Item& bits) {
        const uint32_t magnitude = bits & 0x7FFFFFFFu;
        return magnitude <= 0x7F800000u && (magnitude - 1u >= 0x007FFFFFu);
    }
};

struct Real8_Key {
    using Item = uint64_t;
    using Rank = uint64_t;
    using Native = Real8_Native;
    static constexpr uint32_t Limit = 0x1FFFFFFF;
    static constexpr uint32_t Slots = 260099;
    static constexpr bool Has_Exact_Range = false;
    static Rank Rank_Of(const Item& bits) {
        return bits ^ (uint64_t(int64_t(bits) >> 63) | 0x8000000000000000ull);
    }
    // Only the high word matters: exponent (bits 20-30) and the top 9
    // fraction bits (11-19); the window starts at exponent 897.
    static uint32_t Slot(const Item& bits) {
        const uint32_t high = uint32_t(bits >> 32);
        return Float_Slot(high >> 31, int32_t((high >> 11) & 0xFFFFFu) - (897 * 512 - 1));
    }
    static bool In_Window(const Item& bits) { return ((uint32_t(bits >> 32) >> 20) & 0x7FFu) - 897u < 254u; }
    static bool Native_Safe(const Item& bits) {
        const uint64_t magnitude = bits & 0x7FFFFFFFFFFFFFFFull;
        return magnitude <= 0x7FF0000000000000ull && (magnitude - 1u >= 0x000FFFFFFFFFFFFFull);
    }
};

// A Real10 value in its 16-byte slot; bytes 10-15 carry nothing.
struct alignas(16) Real10_Slot {
    uint64_t significand;
    uint16_t sign_exponent;
    uint16_t rest[3];
};
static_assert(sizeof(Real10_Slot) == 16);

struct Real10_Key {
    using Item = Real10_Slot;
    using Rank = kernel::Real10_Image;
    static constexpr uint32_t Limit = 0x0FFFFFFF;
    static constexpr uint32_t Slots = 260099;
    static constexpr bool Has_Exact_Range = false;
    static Rank Rank_Of(const Item& v) { return kernel::Order_Image_Real10(v.significand, v.sign_exponent); }
    // The window starts at exponent 16257.  An unnormal (integer bit clear
    // under a nonzero exponent) orders beyond the NaNs of its sign, so it
    // takes the outermost slot whatever its exponent.
    static uint32_t Slot(const Item& v) {
        const uint32_t exponent = v.sign_exponent & 0x7FFFu;
        const uint32_t high = uint32_t(v.significand >> 32);
        int32_t position = int32_t((exponent << 9) | ((high >> 22) & 0x1FFu)) - (16257 * 512 - 1);
        if (exponent != 0 && !(high >> 31)) position = int32_t(Float_Centre);
        return Float_Slot(v.sign_exponent >> 15, position);
    }
    // Keys of a slot inside the window are normal numbers (integer bit set)
    // sharing the sign, the exponent and the top 9 fraction bits.
    static bool In_Window(const Item& v) {
        return ((v.sign_exponent & 0x7FFFu) - 16257u < 254u) && (v.significand >> 63);
    }
};

}  // namespace value_sorts
