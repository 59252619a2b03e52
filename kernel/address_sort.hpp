// Address_Quicksort: puts a block of 4-byte items (record, row or key
// addresses, string pointers, callback items) in ascending unsigned order.
// The three-way partitions of the bucket quicksorts gather the items whose
// keys equal the pivot's into two zones and move them next to the middle,
// which leaves each zone out of order; sorting the zone by address restores
// input order.  The library direction plays no part.
#pragma once
#include <stdint.h>

#include "kernel/pivot.hpp"
#include "kernel/run_table.hpp"

namespace kernel {

// Address_Table's comparator set: unsigned values, ascending, runs up to 256.
struct Unsigned_Items {
    using Item = uint32_t;
    static constexpr uint32_t Largest_Run = 256;
    static constexpr bool Total_Order = true;
    static bool Before(const Item& a, const Item& b) { return a < b; }
    static void Move(Item& destination, const Item& source) { destination = source; }
};

// The small-run merge sort at item size 4, largest run 256, with its own
// scratch areas (261 items).
using Address_Table = Run_Table<Unsigned_Items>;

struct Address_Range {
    uint32_t* first;
    uint32_t* last;
};

// Library-wide state of the address sort: the stack of ranges still to sort.
// The smaller side is always sorted first, so a block of 2^30 items never
// stacks more than 22 ranges.
struct Address_Sort_State {
    Address_Range stack[40];
};
inline constinit Address_Sort_State address_sort_state{};

// Sorts [first, last] (inclusive, at least 2 items) in place, ascending by
// unsigned value.  Ranges of up to 256 items go to Address_Table; longer ones
// are split by Hoare scans around a Pivot_Pick value.  Both scans stop at
// items equal to the pivot, and the order of plain values is consistent, so
// the scans need no bound.
inline void Address_Quicksort(uint32_t* first, uint32_t* last) {
    Address_Range* const stack = address_sort_state.stack;
    uint32_t top = 0;
    for (;;) {
        const uint32_t m = uint32_t(last - first) + 1;
        if (m <= 256) {
            Address_Table::Sort(first, first, m);
            if (top == 0) return;
            --top;
            first = stack[top].first;
            last = stack[top].last;
            continue;
        }
        const uint32_t v = first[Pivot_Pick(m)];
        uint32_t* i = first;
        uint32_t* j = last;
        for (;;) {
            while (*i < v) ++i;
            while (*j > v) --j;
            if (i > j) break;
            const uint32_t t = *i;
            *i = *j;
            *j = t;
            ++i;
            --j;
            if (i > j) break;
        }
        // Left side [first, j], right side [i, last]; an item between them
        // equals v and is in its final place.  Neither side is empty.
        const uint32_t left = uint32_t(j - first) + 1;
        const uint32_t right = uint32_t(last - i) + 1;
        if (left >= 2 && right >= 2) {
            if (left >= right) {
                stack[top++] = {first, j};
                first = i;
            } else {
                stack[top++] = {i, last};
                last = j;
            }
        } else if (left >= 2) {
            last = j;
        } else if (right >= 2) {
            first = i;
        } else {
            if (top == 0) return;
            --top;
            first = stack[top].first;
            last = stack[top].last;
        }
    }
}

}  // namespace kernel
