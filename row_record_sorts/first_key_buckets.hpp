// Log_Bucket of the record and row sorts: the counter of an item's first key
// (the first field of a record, column 0 of a row), per key type, in
// ascending numbering; a descending library numbers from the other end.
//
// A map gives Counters, Counter(address of the first key), and where some
// counters hold one key value each (Exact_Range) their ascending bounds
// Exact_First .. Exact_Last.  The Int8 and floating maps are those of
// kernel/numeric_buckets.hpp, which the numeric permutation builders use
// too; Int4 and Uint4 keep 15 significant bits here, and the Byte first
// blocks bucket by their four-byte prefix.
//
// Order_Prefix(address of the first key): an unsigned integer whose order
// follows the first key's ascending order and which equal first keys share;
// the count-sized pass of short inputs spreads its range over n counters.
#pragma once
#include <stdint.h>

#include "kernel/numeric_buckets.hpp"
#include "row_record_sorts/field_order.hpp"

namespace row_record_sorts {

namespace bucket_detail {

// One counter per value below 2^(Bits - 1); above, the leading bit's
// position and the Bits - 1 bits after it.  With s the shift that leaves
// Bits significant bits, (s << (Bits - 1)) + (m >> s): the leading bit of
// m >> s adds the step of one more position.
template <unsigned Bits>
inline uint32_t Log_Linear(uint32_t m) {
    const int32_t p = 31 - __builtin_clz(m | 1);
    const int32_t s = p > int32_t(Bits) - 1 ? p - int32_t(Bits - 1) : 0;
    return (uint32_t(s) << (Bits - 1)) + (m >> s);
}

}  // namespace bucket_detail

template <class F>
struct First_Key;

// Signed 32-bit keys: 294,912 plus or minus the magnitude's index; -2^31,
// whose index is 294,912, lands alone on counter 0.
template <>
struct First_Key<Int4_Field> {
    static constexpr uint32_t Counters = 589824;
    static constexpr bool Has_Exact = true;
    static constexpr uint32_t Exact_First = 262145, Exact_Last = 327679;  // -32,767 .. 32,767
    static uint32_t Counter(uint32_t key) {
        const uint32_t bits = *At<const uint32_t>(key);
        const uint32_t negative = 0u - (bits >> 31);
        const uint32_t f = bucket_detail::Log_Linear<15>((bits ^ negative) - negative);
        return 294912u + ((f ^ negative) - negative);
    }
    static uint32_t Order_Prefix(uint32_t key) { return kernel::Int4_Key::Order(key); }
};

template <>
struct First_Key<Uint4_Field> {
    static constexpr uint32_t Counters = 311296;
    static constexpr bool Has_Exact = true;
    static constexpr uint32_t Exact_First = 0, Exact_Last = 32767;
    static uint32_t Counter(uint32_t key) { return bucket_detail::Log_Linear<15>(*At<const uint32_t>(key)); }
    static uint32_t Order_Prefix(uint32_t key) { return kernel::Uint4_Key::Order(key); }
};

template <class Key, bool Exact>
struct Numeric_First_Key {
    static constexpr uint32_t Counters = Key::Counters;
    static constexpr bool Has_Exact = Exact;
    static constexpr uint32_t Exact_First = Key::Exact_First, Exact_Last = Key::Exact_Last;
    static uint32_t Counter(uint32_t key) { return Key::Counter(key); }
    static auto Order_Prefix(uint32_t key) { return kernel::Image_Prefix(Key::Order(key)); }
};

// -8,191 .. 8,191 exact; -2^63 alone on counter 0.
template <> struct First_Key<Int8_Field> : Numeric_First_Key<kernel::Int8_Key, true> {};
// Sign, exponent and 10 fraction bits; NaN-like keys in the outermost counter of their sign.
template <> struct First_Key<Real4_Field> : Numeric_First_Key<kernel::Real4_Key, false> {};
template <> struct First_Key<Real8_Field> : Numeric_First_Key<kernel::Real8_Key, false> {};
template <> struct First_Key<Real10_Field> : Numeric_First_Key<kernel::Real10_Key, false> {};

// Byte_Prefix_Key: the first four bytes read big-endian, so its unsigned
// order is the order of the bytes one by one.  Below 2^16 one counter per
// value (all four bytes fixed); from 2^16 to 2^24 - 1 the 16 bits kept fix
// b0 = 0, b1 and b2; above, b0 and b1.
template <>
struct First_Key<Byte_Field> {
    static constexpr uint32_t Counters = 589824;
    static constexpr bool Has_Exact = false;  // its regions are walked by start byte
    static constexpr uint32_t Exact_First = 0, Exact_Last = 65535;
    static constexpr uint32_t Three_Byte_First = 65536, Two_Byte_First = 327680;
    static uint32_t Counter(uint32_t key) { return bucket_detail::Log_Linear<16>(Prefix(key)); }
    static uint32_t Prefix(uint32_t key) { return __builtin_bswap32(field_detail::Load<uint32_t>(key)); }
    static uint32_t Order_Prefix(uint32_t key) { return Prefix(key); }
};

}  // namespace row_record_sorts
