// The comparator set of a value sort: the items are the keys themselves, in
// the library's direction.  Run_Table takes its leaves and merge from it.
#pragma once
#include <stdint.h>

#include <emmintrin.h>

#include "kernel/direction.hpp"
#include "value_sorts/value_keys.hpp"

namespace value_sorts {

using kernel::Direction;

// How Value_Quicksort's partition carries an item from one place to another
// (Hold, then Put).  The partition reads places it has just written, and a
// load is forwarded from the store buffer only when a single earlier store
// covers it: a 64-bit load of a value stored as two 32-bit halves stalls a
// dozen cycles, on nearly every item.  The compiler splits or merges 64-bit
// copies as it likes, so 8-byte items travel as two explicit 32-bit words,
// each loaded and stored at one width; a Real10 item likewise as two words
// and its 16-bit sign and exponent, never touching bytes 10-15.  Other items
// are copied as they are.
typedef uint32_t Held_Word __attribute__((may_alias));
template <class Item>
struct Held_Form {
    using Held = Item;
    static Held Hold(const Item& v) { return v; }
    static void Put(Item& destination, const Held& h) { destination = h; }
};
template <class Item>
    requires(sizeof(Item) == 8)
struct Held_Form<Item> {
    struct Held {
        uint32_t low, high;
    };
    static Held Hold(const Item& v) {
        const Held_Word* w = reinterpret_cast<const Held_Word*>(&v);
        return Held{w[0], w[1]};
    }
    static void Put(Item& destination, const Held& h) {
        Held_Word* w = reinterpret_cast<Held_Word*>(&destination);
        w[0] = h.low;
        w[1] = h.high;
    }
};
template <>
struct Held_Form<Real10_Slot> {
    struct Held {
        uint32_t low, high;
        uint16_t sign_exponent;
    };
    static Held Hold(const Real10_Slot& v) {
        const Held_Word* w = reinterpret_cast<const Held_Word*>(&v.significand);
        return Held{w[0], w[1], v.sign_exponent};
    }
    static void Put(Real10_Slot& destination, const Held& h) {
        Held_Word* w = reinterpret_cast<Held_Word*>(&destination.significand);
        w[0] = h.low;
        w[1] = h.high;
        destination.sign_exponent = h.sign_exponent;
    }
};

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

    // The partition's register form of an item (see Value_Quicksort).
    using Held = typename Held_Form<Item>::Held;
    static Held Hold(const Item& v) { return Held_Form<Item>::Hold(v); }
    static void Put(Item& destination, const Held& h) { Held_Form<Item>::Put(destination, h); }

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

    // Loads and stores are SSE2 moves of the whole item already.
    using Held = Item;
    static Held Hold(const Item& v) { return v; }
    static void Put(Item& destination, const Held& h) { destination = h; }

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

namespace value_sorts {

// Whether a Real10 encoding is one whose integer bit says what its exponent
// says: set under a nonzero exponent (normals, infinities, NaNs), clear under
// a zero one (zeros, denormals).  Unnormals, pseudo-infinities, pseudo-NaNs
// and pseudo-denormals are not.
inline bool Real10_Well_Formed(const Real10_Slot& v) {
    const uint32_t high = uint32_t(v.significand >> 32);
    return (high >> 31) == uint32_t((v.sign_exponent & 0x7FFFu) != 0);
}

// The moves of the Real10 sets: bytes 0-9 of a slot, never bytes 10-15.
struct Real10_Moves {
    using Item = Real10_Slot;
    static void Move(Item& destination, const Item& source) {
        destination.significand = source.significand;
        destination.sign_exponent = source.sign_exponent;
    }
    using Held = typename Held_Form<Item>::Held;
    static Held Hold(const Item& v) { return Held_Form<Item>::Hold(v); }
    static void Put(Item& destination, const Held& h) { Held_Form<Item>::Put(destination, h); }
};

// The comparator set of Real10 arrays checked to hold well-formed encodings
// only.  For those the total order is the order of the 80 bits read as one
// unsigned number with the sign bit flipped for positive keys and all bits
// flipped for negative ones (the Real4 image widened): three 32-bit words
// compared by one subtraction with borrow, no branch.  The one refinement:
// -0 sorts just before +0, which the value order leaves open.  Different
// encodings never compare equal.
template <Direction D>
struct Real10_Well_Formed_Set : Real10_Moves {
    using Item = Real10_Slot;
    static constexpr uint32_t Largest_Run = 1024;
    static constexpr bool Total_Order = true;
    static constexpr bool Branch_Free_Leaves = false;

    struct Image {
        uint32_t top, high, low;
    };
    static Image Image_Of(const Item& v) {
        const uint32_t sign_exponent = v.sign_exponent;
        const uint32_t flip = 0u - (sign_exponent >> 15);
        return Image{sign_exponent ^ ((flip >> 17) | 0x8000u), uint32_t(v.significand >> 32) ^ flip,
                     uint32_t(v.significand) ^ flip};
    }
    static bool Image_Less(const Image& a, const Image& b) {
        unsigned int difference;
        unsigned char borrow = __builtin_ia32_sbb_u32(0, a.low, b.low, &difference);
        borrow = __builtin_ia32_sbb_u32(borrow, a.high, b.high, &difference);
        borrow = __builtin_ia32_sbb_u32(borrow, a.top, b.top, &difference);
        return borrow;
    }
    static bool Before(const Item& a, const Item& b) {
        if constexpr (D == Direction::Inc)
            return Image_Less(Image_Of(a), Image_Of(b));
        else
            return Image_Less(Image_Of(b), Image_Of(a));
    }
};

// The comparator set of a Plainsort Real10 bucket inside the float window:
// its keys are normal numbers of one sign and one exponent, so they compare
// by their significands alone, ascending when Ascending (positive keys
// sorted up, negative ones sorted down) and descending otherwise.
template <bool Ascending>
struct Real10_Significand_Set : Real10_Moves {
    using Item = Real10_Slot;
    static constexpr uint32_t Largest_Run = 1024;
    static constexpr bool Total_Order = true;  // one sign and exponent: equal only when identical
    static constexpr bool Branch_Free_Leaves = false;

    static bool Before(const Item& a, const Item& b) {
        if constexpr (Ascending)
            return a.significand < b.significand;
        else
            return b.significand < a.significand;
    }
};

}  // namespace value_sorts
