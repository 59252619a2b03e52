// The comparator set of a value sort: the items are the keys themselves, in
// the library's direction.  Run_Table takes its leaves and merge from it.
#pragma once
#include <stdint.h>

#include <emmintrin.h>

#include "kernel/direction.hpp"
#include "value_sorts/value_keys.hpp"

namespace value_sorts {

using kernel::Direction;

template <class Key, Direction D>
struct Value_Set {
    using Item = typename Key::Item;
    using Rank = typename Key::Rank;
    static constexpr uint32_t Largest_Run = 1024;
    // Different items never compare equal for the integer and the Real4 and
    // Real8 keys, so the merge may run branch-free.  Real10 values with
    // different encodings can be equal (the zeros, pseudo-denormals).
    static constexpr bool Total_Order = !__is_same(Key, Real10_Key);
    // Their leaves run as compare-exchange networks (Real10 keeps the tree).
    static constexpr bool Branch_Free_Leaves = Total_Order;

    static Rank Rank_Of(const Item& v) { return Key::Rank_Of(v); }
    static bool Rank_Before(const Rank& a, const Rank& b) {
        if constexpr (D == Direction::Inc)
            return a < b;
        else
            return b < a;
    }
    static bool Before(const Item& a, const Item& b) { return Rank_Before(Rank_Of(a), Rank_Of(b)); }

    // Moves carry the value: for Real10 bytes 0-9, the destination keeps its
    // bytes 10-15.
    static void Move(Item& destination, const Item& source) {
        if constexpr (__is_same(Key, Real10_Key)) {
            destination.significand = source.significand;
            destination.sign_exponent = source.sign_exponent;
        } else {
            destination = source;
        }
    }

    // The ascending slot map, mirrored for Dec.
    static uint32_t Slot(const Item& v) {
        if constexpr (D == Direction::Inc)
            return Key::Slot(v);
        else
            return Key::Slots - 1 - Key::Slot(v);
    }
};

}  // namespace value_sorts

namespace value_sorts {

// The comparator set of Real4 and Real8 ranges that hold no NaN and no
// denormal (a bucket inside the float window, or a whole array checked
// first): the keys compare as floats or doubles on SSE2, one instruction
// each, instead of through their 32- or 64-bit integer images.  Without NaNs
// the float order is the total order; -0 and +0 compare equal, which a value
// sort may leave in either order.  Denormals stay out because a caller's
// denormals-are-zero mode would make them equal to zero.
template <class Key, Direction D>
struct Native_Set {
    using Item = typename Key::Native;
    static constexpr uint32_t Largest_Run = 1024;
    // Equal items are interchangeable values, so the merge needs no tie rule.
    static constexpr bool Total_Order = true;
    static constexpr bool Branch_Free_Leaves = true;

    static bool Before(const Item& a, const Item& b) {
        if constexpr (D == Direction::Inc)
            return a < b;
        else
            return b < a;
    }
    static void Move(Item& destination, const Item& source) { destination = source; }

    // The leaves' compare-exchange as one SSE2 minimum and one maximum, no
    // branch: min(b, a) is b when b < a, else a; max(a, b) is a when a > b,
    // else b; so equal items (the two zeros) stay where they were.
    static void Compare_Exchange(Item& a, Item& b) {
        if constexpr (sizeof(Item) == 8) {
            const __m128d x = _mm_load_sd(&a), y = _mm_load_sd(&b);
            const __m128d lo = D == Direction::Inc ? _mm_min_sd(y, x) : _mm_max_sd(y, x);
            const __m128d hi = D == Direction::Inc ? _mm_max_sd(x, y) : _mm_min_sd(x, y);
            _mm_store_sd(&a, lo);
            _mm_store_sd(&b, hi);
        } else {
            const __m128 x = _mm_load_ss(&a), y = _mm_load_ss(&b);
            const __m128 lo = D == Direction::Inc ? _mm_min_ss(y, x) : _mm_max_ss(y, x);
            const __m128 hi = D == Direction::Inc ? _mm_max_ss(x, y) : _mm_min_ss(x, y);
            _mm_store_ss(&a, lo);
            _mm_store_ss(&b, hi);
        }
    }
};

}  // namespace value_sorts
