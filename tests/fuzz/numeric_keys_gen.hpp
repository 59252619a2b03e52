// Keys of the numeric families for the fuzzer: one generator per case shape
// and key type, the total order of the libraries (support/numeric_keys) and
// the bytes of a key that carry its value.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz.hpp"
#include "support/numeric_keys.hpp"

namespace fuzz {

using support::numeric_keys::Real10_Slot;

// The order of every numeric key type; bytes compare as unsigned.
template <class Key>
inline bool Key_Less(const Key& a, const Key& b) { return support::numeric_keys::Less(a, b); }
template <>
inline bool Key_Less<uint8_t>(const uint8_t& a, const uint8_t& b) { return a < b; }

// Whether a comes before b in the library's direction.
template <class Key>
inline bool Before(const Key& a, const Key& b, bool descending) {
    return descending ? Key_Less(b, a) : Key_Less(a, b);
}
template <class Key>
inline bool Equal_Keys(const Key& a, const Key& b) { return !Key_Less(a, b) && !Key_Less(b, a); }

// Bytes of a slot that carry the value: Real10 bytes 10 to 15 carry nothing.
template <class Key>
constexpr size_t Value_Bytes = sizeof(Key) == 16 ? 10 : sizeof(Key);

template <class Key>
std::vector<Key> Generate_Keys(Shape shape, uint32_t n, Random& r);

std::string Describe_Key(uint8_t v);
template <class Key>
std::string Describe_Key(const Key& v) { return support::numeric_keys::Describe(v); }

}  // namespace fuzz
