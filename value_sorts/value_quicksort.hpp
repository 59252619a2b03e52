// Value_Quicksort: the quicksort of the value sorts, on the values
// themselves.  Ranges of at most T + 1 items go to Run_Table; longer ones are
// split around a pivot value, the median of three items at positions drawn
// by Pivot_Pick.  The larger part waits on a stack of 40 ranges (the before
// part when both are equal); the smaller is sorted next, so the stack never
// holds more than log2 of the range's size.
//
// Each split is one branch-free pass (Partition_Cyclic): every item is
// compared once with the pivot and moved by two unconditional stores, so the
// pass costs the same whatever the comparisons say and never mispredicts.
// The pass splits in two, before the pivot and not before it, and the pivot
// lands between the parts in its final place.
//
// Equal keys: every range except the first of a call has a neighbour just in
// front of it that is not after any of its items (the pivot of an earlier
// split, or an item of an earlier equal block).  When the new pivot is not
// after that neighbour, the range holds no item before the pivot, so the
// pass gathers the items not after the pivot, all equal to it, at the front
// and they are finished.  A run of equal keys so costs at most two passes,
// and an array of few distinct keys one or two passes per distinct key.
#pragma once
#include <stdint.h>

#include "kernel/pivot.hpp"
#include "kernel/run_table.hpp"

namespace value_sorts {

template <class Set>
struct Value_Quicksort {
    using Item = typename Set::Item;

    struct Range {
        Item* first;
        Item* last;
    };
    // Library-wide state: the ranges waiting to be sorted.
    struct State {
        Range stack[40];
    };
    static inline constinit State state{};

    // Sorts [first, last] in place; T is the cut-off of the whole call.
    static void Sort(Item* first, Item* last, uint32_t t) {
        Sort_With(first, last, t, [](Item* range, uint32_t count) { kernel::Run_Table<Set>::Sort(range, range, count); },
                  state.stack);
    }

    // The same with another sort for the ranges of at most T + 1 items,
    // leaf(first item, count), count >= 2, and a stack of 40 ranges of the
    // caller's (a leaf may sort with this quicksort itself).
    template <class Leaf>
    static void Sort_With(Item* first, Item* last, uint32_t t, Leaf leaf, Range* stack) {
        Item* const origin = first;  // nothing in front of it is read
        uint32_t top = 0;
        for (;;) {
            const uint32_t m = uint32_t(last - first);
            if (m <= t) {
                leaf(first, m + 1);
            } else {
                Move_Pivot_To_Front(first, m + 1);
                if (first != origin && !Set::Before(first[-1], first[0])) {
                    // The pivot equals the neighbour: nothing is before it.
                    // The items equal to it are finished.
                    first += Partition_Cyclic(first, last, [](const Item& x, const Item& p) {
                        return !Set::Before(p, x);
                    });
                    if (last - first >= 1) continue;
                } else {
                    const uint32_t l = Partition_Cyclic(first, last, [](const Item& x, const Item& p) {
                        return Set::Before(x, p);
                    }) - 1;  // items before the pivot
                    Item* const before_last = first + l - 1;
                    Item* const after_first = first + l + 1;
                    const uint32_t g = uint32_t(last + 1 - after_first);
                    if (l >= 2 && g >= 2) {
                        if (l >= g) {
                            stack[top++] = Range{first, before_last};
                            first = after_first;
                        } else {
                            stack[top++] = Range{after_first, last};
                            last = before_last;
                        }
                        continue;
                    }
                    if (l >= 2) {
                        last = before_last;
                        continue;
                    }
                    if (g >= 2) {
                        first = after_first;
                        continue;
                    }
                }
            }
            if (top == 0) return;
            --top;
            first = stack[top].first;
            last = stack[top].last;
        }
    }

    // Exchanges two items whose places differ.
    static inline void Exchange(Item& a, Item& b) {
        const Item x = a;
        Set::Move(a, b);
        Set::Move(b, x);
    }

    // Puts the pivot at the front of a range of count >= 4 items: the median
    // of the items at three positions a third of the range apart, starting
    // from the one Pivot_Pick draws.
    static inline void Move_Pivot_To_Front(Item* first, uint32_t count) {
        const uint32_t step = count / 3;
        const uint32_t i = kernel::Pivot_Pick(count);  // 1 .. count - 2
        uint32_t j = i + step;
        if (j >= count) j -= count;
        uint32_t k = j + step;
        if (k >= count) k -= count;
        // Median of items i, j, k.
        const bool ij = Set::Before(first[i], first[j]);
        const bool jk = Set::Before(first[j], first[k]);
        const bool ik = Set::Before(first[i], first[k]);
        uint32_t median;
        if (ij == jk)
            median = j;
        else if (ij == ik)
            median = k;
        else
            median = i;
        if (median != 0) Exchange(first[0], first[median]);
    }

    // Splits [first, last], pivot at first, into the items x with
    // goes_first(x, pivot) and the rest; returns the count of the first
    // group plus one.  With Set::Before as the test the pivot ends between the
    // two groups, in its final place; with "not after" it ends last of the
    // first group.  One cyclic pass: the item held aside leaves a gap that
    // travels behind the scan; each item read fills the first place after
    // the first group, whose item fills the gap.  The scan stops at last.
    //
    // Items travel in the set's held form (Set::Hold, Set::Put): the pass
    // reads places it has just written, so loads and stores keep one width.
    // The test reads each new item where it lies, ahead of every place the
    // pass has written.
    template <class Goes_First>
    static inline uint32_t Partition_Cyclic(Item* const first, Item* const last, Goes_First goes_first) {
        const Item pivot = first[0];
        Item* const begin = first + 1;
        Item* const end = last + 1;
        const typename Set::Held held = Set::Hold(*begin);
        const bool held_first = goes_first(*begin, pivot);
        Item* gap = begin;
        Item* left = begin;
        Item* right = begin + 1;
        while (right + 1 < end) {
            const typename Set::Held x = Set::Hold(right[0]);
            const bool x_first = goes_first(right[0], pivot);
            Set::Put(*gap, Set::Hold(*left));
            Set::Put(*left, x);
            left += x_first;
            const typename Set::Held y = Set::Hold(right[1]);
            const bool y_first = goes_first(right[1], pivot);
            Set::Put(right[0], Set::Hold(*left));
            Set::Put(*left, y);
            left += y_first;
            gap = right + 1;
            right += 2;
        }
        if (right < end) {
            const typename Set::Held x = Set::Hold(*right);
            const bool x_first = goes_first(*right, pivot);
            Set::Put(*gap, Set::Hold(*left));
            Set::Put(*left, x);
            left += x_first;
            gap = right;
        }
        Set::Put(*gap, Set::Hold(*left));
        Set::Put(*left, held);
        left += held_first;
        // The pivot goes to the last place of the first group.
        const uint32_t count = uint32_t(left - begin);
        if (count != 0) Exchange(first[0], first[count]);
        return count + 1;
    }
};

}  // namespace value_sorts
