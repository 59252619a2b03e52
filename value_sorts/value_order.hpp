// What the value sorts take from order already in their keys: whether a
// range is in the library's order or in reverse (one read pass that stops on
// the first sign of neither), and the key prefixes of the bucket pass sized
// to its count.
#pragma once
#include <stdint.h>

#include "kernel/direction.hpp"
#include "kernel/input_order.hpp"
#include "value_sorts/value_keys.hpp"

namespace value_sorts {

enum class Found_Order { None, In_Order, Reversed };

// Keys by their ascending rank, read as the direction sees them; equal keys
// count as both, so a range of equal keys is in order.
template <class Key, kernel::Direction D>
inline Found_Order Find_Order(const typename Key::Item* items, uint32_t n) {
    const kernel::Order_Scan scan = kernel::Scan_Order(n, [items](uint32_t i) { return Key::Rank_Of(items[i]); });
    const bool in_order = D == kernel::Direction::Inc ? scan.up : scan.down;
    const bool reversed = D == kernel::Direction::Inc ? scan.down : scan.up;
    return in_order ? Found_Order::In_Order : reversed ? Found_Order::Reversed : Found_Order::None;
}

using kernel::Reverse_Items;

// An unsigned prefix of a rank: its order follows the rank order and equal
// ranks share it.
inline uint32_t Rank_Prefix(int32_t rank) { return uint32_t(rank) ^ 0x80000000u; }
inline uint32_t Rank_Prefix(uint32_t rank) { return rank; }
inline uint64_t Rank_Prefix(int64_t rank) { return uint64_t(rank) ^ 0x8000000000000000ull; }
inline uint64_t Rank_Prefix(uint64_t rank) { return rank; }
inline uint64_t Rank_Prefix(const kernel::Real10_Image& rank) {
    return (uint64_t(rank.high) << 47) | (rank.low >> 17);
}

}  // namespace value_sorts
