// Heap_Sort: the in-place sort the quicksorts fall back on when their
// partitions stop shrinking.  Bottom-up: every sift walks the path of larger
// children down to a leaf (one comparison per level) and climbs back to where
// the sifted item belongs, so a range of m items costs at most about
// 2 m log2 m comparisons whatever the comparison answers, and nothing but the
// range is read or written.  Items move only through a hole, so the range
// always keeps its items, even under answers that are no order at all.
#pragma once
#include <stdint.h>

namespace kernel {

namespace heap_detail {

// Puts x into the subtree of slot k of the heap a[0 .. m), slot k being free
// and both subtrees below it heaps (no parent Before one of its children).
template <class Set>
inline void Sift(uint32_t* a, uint32_t k, uint32_t m, uint32_t x) {
    uint32_t j = k;
    for (;;) {
        uint32_t c = 2 * j + 1;
        if (c >= m) break;
        if (c + 1 < m && Set::Before(a[c], a[c + 1])) ++c;
        a[j] = a[c];
        j = c;
    }
    while (j > k) {
        const uint32_t p = (j - 1) / 2;
        if (!Set::Before(a[p], x)) break;
        a[j] = a[p];
        j = p;
    }
    a[j] = x;
}

}  // namespace heap_detail

// Sorts a[0 .. m) in place into the order of Set::Before (last item the one
// nothing comes after).  Items are 4 bytes.
template <class Set>
void Heap_Sort(uint32_t* a, uint32_t m) {
    if (m < 2) return;
    for (uint32_t k = m / 2; k-- > 0;) heap_detail::Sift<Set>(a, k, m, a[k]);
    for (uint32_t end = m - 1; end > 0; --end) {
        const uint32_t x = a[end];
        a[end] = a[0];
        heap_detail::Sift<Set>(a, 0, end, x);
    }
}

}  // namespace kernel
