// Sort_If_Ordered: the one-pass shortcut of the families that sort 4-byte
// items (string pointers, key addresses, callback items) with a comparison
// that may cost a caller's callback each time.
//
// One scan over the items asks about every adjacent pair once, the earlier
// item first: the keys never go down (in order), or never go up (in reverse
// order), or the scan gives up at the first pair that shows neither.  The
// runs of equal keys it passes are put into the order their ties take in the
// result as soon as they end, from what the scan saw, without asking again:
// so an ordered input of n items costs exactly n - 1 comparisons, and a
// reversed one the same plus a reversal of the whole array.
#pragma once
#include <stdint.h>

#include "kernel/address_sort.hpp"
#include "kernel/input_order.hpp"

namespace kernel {

// Tie rules for a run of count >= 2 items with equal keys, in the order the
// scan met them.  `down`: the whole array is reversed afterwards, so the run
// is left in the mirror of its final order.

// Equal keys keep their input order (items that ascend with their position:
// key addresses, or items whose ties stay where the input put them).
inline void Ties_In_Input_Order(uint32_t* first, uint32_t count, bool down) {
    if (down) Reverse_Items(first, count);
}

// Equal keys by ascending unsigned item value.
inline void Ties_By_Value(uint32_t* first, uint32_t count, bool down) {
    Address_Quicksort(first, first + (count - 1));
    if (down) Reverse_Items(first, count);
}

// Scans items 0 .. n-1 (n >= 2): item_at(i) gives item i, which is stored in
// slot[i] when the scan reaches it (item_at may read slot[i] itself for an
// in-place sort); order(x, y) compares the keys of the earlier item x and the
// later item y in the library's direction (negative: x's key first, 0:
// equal) and is asked once per adjacent pair; ties(first, count, down)
// arranges each run of equal keys (above).  True when slot[0 .. n) now holds
// the sorted items.  False at the first pair against the direction of the
// pairs before it; slot[0 .. i] then holds the items met so far, some runs
// of equal keys rearranged among themselves.
template <class Item_At, class Order, class Ties>
inline bool Sort_If_Ordered(uint32_t* slot, uint32_t n, Item_At item_at, Order order, Ties ties) {
    int direction = 0;  // 1: up, -1: down, 0: only equal keys so far
    uint32_t run = 0;   // the first item of the current run of equal keys
    uint32_t previous = item_at(0);
    slot[0] = previous;
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t x = item_at(i);
        slot[i] = x;
        const int c = order(previous, x);
        previous = x;
        if (c == 0) continue;
        const int d = c < 0 ? 1 : -1;
        if (d != direction) {
            if (direction != 0) return false;
            direction = d;
        }
        if (i - run >= 2) ties(slot + run, i - run, direction < 0);
        run = i;
    }
    if (n - run >= 2) ties(slot + run, n - run, direction < 0);
    if (direction < 0) Reverse_Items(slot, n);
    return true;
}

}  // namespace kernel
