// Comparator sets: how a family tells the kernel what its items are and in
// which order they go.  A set is a struct of static members:
//
//   using Item = ...;                         trivially copyable, 4, 8 or 16 bytes
//   static constexpr uint32_t Largest_Run;    1024, or 2048 in the callback libraries
//   static bool Before(const Item&, const Item&);   strict: the library's order
//   static void Move(Item& destination, const Item& source);
//
// The kernel reads items by plain copies but writes them only through Move,
// so a set whose items carry bytes that mean nothing (Real10 slots) decides
// what is written.  A set may also declare `static constexpr bool Total_Order
// = true` when no two different items are ever equal; the merge then needs no
// tie rule and runs branch-free.
#pragma once
#include <stdint.h>

#include <concepts>
#include <type_traits>

namespace kernel {

template <class Set>
concept Comparator_Set = requires(const typename Set::Item& a, typename Set::Item& d) {
    { Set::Largest_Run } -> std::convertible_to<uint32_t>;
    { Set::Before(a, a) } -> std::same_as<bool>;
    Set::Move(d, a);
} && std::is_trivially_copyable_v<typename Set::Item> &&
    (sizeof(typename Set::Item) == 4 || sizeof(typename Set::Item) == 8 || sizeof(typename Set::Item) == 16);

template <class Set>
constexpr bool Is_Total_Order() {
    if constexpr (requires { Set::Total_Order; })
        return Set::Total_Order;
    else
        return false;
}

// A set may declare `static constexpr bool Branch_Free_Leaves = true` when its
// items are plain values, copied whole, with a comparison cheap enough that
// the smallest Run_Table leaves do best as fixed networks of compare-exchanges.
template <class Set>
constexpr bool Has_Branch_Free_Leaves() {
    if constexpr (requires { Set::Branch_Free_Leaves; })
        return Set::Branch_Free_Leaves;
    else
        return false;
}

// A set whose Before(x, y) asks a caller's comparison about (y, x) (the
// callback sets) declares `static constexpr bool Reversed_Arguments = true`.
// The leaves then ask every question with the item that lies earlier in
// their input as the first argument, and the merge asks with the current
// item of the run that supplied the last output first; for a total order the
// answers are the same, only the argument order seen by the caller differs.
template <class Set>
constexpr bool Has_Reversed_Arguments() {
    if constexpr (requires { Set::Reversed_Arguments; })
        return Set::Reversed_Arguments;
    else
        return false;
}

// A set whose items point at keys far apart in memory may declare
// `static void Prefetch(uint32_t item)`, a hint that the item's key will be
// read soon; it must not fault for any item of the range (a prefetch of an
// address never does).  The quicksort's scans then ask ahead of their
// comparisons.
template <class Set>
constexpr bool Has_Prefetch() {
    return requires(uint32_t item) { Set::Prefetch(item); };
}

// A set of address items may also let the kernel hold keys in registers:
//
//   using Loaded = ...;                       a key as loaded from its address
//   static Loaded Load(uint32_t item);
//   static bool Loaded_Before(const Loaded& x, uint32_t a, const Loaded& y, uint32_t b);
//
// Loaded_Before(Load(a), a, Load(b), b) must equal Before(a, b).  The merge
// then keeps the current key of each run loaded and reads every key once.
template <class Set>
constexpr bool Has_Loaded_Keys() {
    return requires(const typename Set::Item& a) {
        Set::Loaded_Before(Set::Load(a), a, Set::Load(a), a);
    };
}

// The set of a family that sorts item addresses (record, row and key
// addresses, string pointers, the items of the callback sorts).  The family
// writes only Keys::Compare_Keys (negative, zero, positive on the keys alone,
// direction applied) and Keys::Largest_Run; items with equal keys go by
// ascending address in both directions, which makes the order total and the
// sort stable.
template <class Keys>
struct Address_Set {
    using Item = uint32_t;
    static constexpr uint32_t Largest_Run = Keys::Largest_Run;
    static constexpr bool Total_Order = true;
    static constexpr bool Reversed_Arguments = Has_Reversed_Arguments<Keys>();

    static int Compare_Keys(uint32_t a, uint32_t b) { return Keys::Compare_Keys(a, b); }
    static void Prefetch(uint32_t item)
        requires(Has_Prefetch<Keys>())
    {
        Keys::Prefetch(item);
    }

    static bool Before(const Item& a, const Item& b) {
        const int c = Keys::Compare_Keys(a, b);
        return (c < 0) | ((c == 0) & (a < b));
    }
    static void Move(Item& destination, const Item& source) { destination = source; }
};

}  // namespace kernel
