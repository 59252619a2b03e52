// Bucket_Quicksort: sorts one bucket of item addresses in place with a
// randomised three-way quicksort that leaves every block of equal keys in
// address (that is input) order.  Ranges short enough go to Run_Table.
//
// Relative to the pivot item v every item x is before or after it by key, or
// has v's key and is equal-low (address below v's), equal-high (above) or v
// itself.  While the cursors i (upward) and j (downward) scan, equal-low items
// gather in a left zone [lo, P) and equal-high items in a right zone (Q, hi].
// Afterwards each zone is moved next to the middle and put back in address
// order by Address_Quicksort, so the whole equal block comes out in address
// order and leaves both sides at once.
//
// The scans also stop where the two cursors cross.  With a consistent order
// the items already passed would stop them there anyway, so the result is the
// same; with a caller's callback that answers inconsistently the cursors still
// never leave the range.
//
// Every range carries a budget of lopsided partitions, floor(log2 m) for the
// m items of the whole call.  A partition whose larger side keeps more than
// 7/8 of its range spends one unit for both sides; a range that finds its
// budget spent is heap sorted instead.  Random pivots under a consistent
// order almost never spend it all, so the work stays the quicksort's; an
// order that keeps every partition lopsided (a callback that never answers
// "equal", or always the same) costs at most floor(log2 m) partitions of
// each item and a heap sort, O(m log m) comparisons in all.  The result is
// the same either way: address ties make the order total.
#pragma once
#include <stdint.h>

#include "kernel/address_sort.hpp"
#include "kernel/comparator_set.hpp"
#include "kernel/frame.hpp"
#include "kernel/heap_sort.hpp"
#include "kernel/pivot.hpp"
#include "kernel/run_cutoff.hpp"
#include "kernel/run_table.hpp"

namespace kernel {

// Library-wide state of one instantiation: the ranges still to sort.  The
// larger part waits and the smaller is sorted next, so a bucket of 2^30 items
// never stacks more than 30 ranges.
template <class Set>
struct Bucket_Quicksort_State {
    struct Range {
        uint32_t* first;
        uint32_t* last;
        uint32_t budget;  // lopsided partitions still allowed
    };
    static inline constinit Range partition_stack[40]{};
};

namespace quicksort_detail {

inline void Exchange(uint32_t* a, uint32_t* b) {
    const uint32_t t = *a;
    *a = *b;
    *b = t;
}

// Exchanges the c items from a with the c items from b, pairwise in order.
inline void Exchange_Blocks(uint32_t* a, uint32_t* b, int32_t c) {
    for (int32_t k = 0; k < c; ++k) Exchange(a + k, b + k);
}

}  // namespace quicksort_detail

// How many items ahead of a scan a set's Prefetch is asked about.
constexpr int32_t Scan_Prefetch_Distance = 8;

// The lopsided partitions a range of m items may make: floor(log2 m).
inline uint32_t Lopsided_Budget(uint32_t m) { return 31u - uint32_t(__builtin_clz(m)); }

// Whether a partition of m items whose larger side keeps `larger` of them is
// lopsided (more than 7/8 of the range on one side): 1 or 0.
inline uint32_t Lopsided(uint32_t m, uint32_t larger) { return uint32_t(larger > m - m / 8); }

// Sorts [first, last] (inclusive) in place.  A range of k items goes to
// Run_Table when k - 1 <= cutoff, so cutoff must stay below Set::Largest_Run.
template <class Set>
void Bucket_Quicksort(uint32_t* first, uint32_t* last, uint32_t cutoff) {
    using quicksort_detail::Exchange;
    using quicksort_detail::Exchange_Blocks;
    auto* const stack = Bucket_Quicksort_State<Set>::partition_stack;
    uint32_t top = 0;
    uint32_t* a = first;  // the current range is a[0 .. h]
    int32_t h = int32_t(last - first);
    uint32_t budget = Lopsided_Budget(uint32_t(h) + 1);
    for (;;) {
        const uint32_t m = uint32_t(h) + 1;
        if (m - 1 <= cutoff || m < 3 || budget == 0) {
            if (m - 1 <= cutoff || m < 3)
                Run_Table<Set>::Sort(a, a, m);
            else
                Heap_Sort<Set>(a, m);
        pop:
            if (top == 0) return;
            --top;
            a = stack[top].first;
            h = int32_t(stack[top].last - a);
            budget = stack[top].budget;
            continue;
        }

        // ---- partition ----
        const uint32_t v = a[Pivot_Pick(m)];
        int32_t i = 0, j = h, p = 0, q = h;
        for (;;) {
            // Left scan: pass before items, gather equal-low ones; stop at an
            // after item (i_after) or at equal-high or v itself.
            bool i_after;
            for (;;) {
                if (i > j) goto partitioned;
                if constexpr (Has_Prefetch<Set>())
                    if (i + Scan_Prefetch_Distance <= j) Set::Prefetch(a[i + Scan_Prefetch_Distance]);
                const uint32_t x = a[i];
                const int c = Set::Compare_Keys(x, v);
                if (c < 0) {
                    ++i;
                } else if (c == 0 && x < v) {
                    a[i] = a[p];
                    a[p] = x;
                    ++p;
                    ++i;
                } else {
                    i_after = c > 0;
                    break;
                }
            }
            // Right scan, mirrored: stop at a before item (j_before) or at
            // equal-low or v itself.
            bool j_before;
            for (;;) {
                if (j < i) goto partitioned;
                if constexpr (Has_Prefetch<Set>())
                    if (j - Scan_Prefetch_Distance >= i) Set::Prefetch(a[j - Scan_Prefetch_Distance]);
                const uint32_t y = a[j];
                const int c = Set::Compare_Keys(y, v);
                if (c > 0) {
                    --j;
                } else if (c == 0 && y > v) {
                    a[j] = a[q];
                    a[q] = y;
                    --q;
                    --j;
                } else {
                    j_before = c < 0;
                    break;
                }
            }
            if (i == j) {  // both stopped on v: it stays between the sides
                ++i;
                --j;
                goto partitioned;
            }
            {
                const uint32_t x = a[i], y = a[j];
                if (i_after && j_before) {
                    a[i] = y;
                    a[j] = x;
                } else if (i_after) {  // y joins the left zone, x goes to j
                    a[j] = x;
                    a[i] = a[p];
                    a[p] = y;
                    ++p;
                } else if (j_before) {  // x joins the right zone, y goes to i
                    a[i] = y;
                    a[j] = a[q];
                    a[q] = x;
                    --q;
                } else {  // both join their zones, the left one first
                    a[i] = a[p];
                    a[p] = y;
                    ++p;
                    a[j] = a[q];
                    a[q] = x;
                    --q;
                }
            }
            ++i;
            --j;
        }
    partitioned:
        // Left side [0, j]: zone [0, p) and l before items.  Right side [i, h]:
        // g after items and zone (q, h].
        int32_t before_first = 0, before_last = -1;  // empty
        if (j >= 1) {
            const int32_t z = p, l = j - p + 1;
            if (z == 0) {
                before_last = j;
            } else if (l == 0) {
                Address_Quicksort(a, a + j);
            } else if (z == 1) {
                Exchange(a, a + j);
                before_last = j - 1;
            } else {
                const int32_t c = z < l ? z : l;
                Exchange_Blocks(a, a + j - c + 1, c);
                Address_Quicksort(a + j - z + 1, a + j);
                before_last = l - 1;
            }
        }
        int32_t after_first = h + 1, after_last = h;  // empty
        if (h - i >= 1) {
            const int32_t z = h - q, g = q - i + 1;
            if (z == 0) {
                after_first = i;
            } else if (g == 0) {
                Address_Quicksort(a + i, a + h);
            } else if (z == 1) {
                Exchange(a + h, a + i);
                after_first = i + 1;
            } else {
                const int32_t c = z < g ? z : g;
                Exchange_Blocks(a + i, a + h - c + 1, c);
                Address_Quicksort(a + i, a + i + z - 1);
                after_first = i + z;
            }
        }
        const int32_t before_count = before_last - before_first + 1;
        const int32_t after_count = after_last - after_first + 1;
        budget -= Lopsided(m, uint32_t(before_count > after_count ? before_count : after_count));
        if (before_count >= 2 && after_count >= 2) {
            if (before_count >= after_count) {
                stack[top++] = {a, a + before_last, budget};
                a += after_first;
                h = after_count - 1;
            } else {
                stack[top++] = {a + after_first, a + after_last, budget};
                h = before_last;
            }
        } else if (before_count >= 2) {
            h = before_last;
        } else if (after_count >= 2) {
            a += after_first;
            h = after_count - 1;
        } else {
            goto pop;
        }
    }
}

// The walk's sort_bucket for the address families: the bucket's Run_Cutoff,
// then Run_Table or Bucket_Quicksort.
template <class Set>
void Sort_Address_Bucket(uint32_t first_address, uint32_t count, unsigned shift) {
    const uint32_t cutoff = Run_Cutoff_Bucket(count, shift);
    uint32_t* const first = At<uint32_t>(first_address);
    if (count - 1 <= cutoff)
        Run_Table<Set>::Sort(first, first, count);
    else
        Bucket_Quicksort<Set>(first, first + count - 1, cutoff);
}

}  // namespace kernel
