// Bucket_Split: a second distribution pass for a large bucket of items
// (item addresses, or the values of the value sorts).  The bucket's key prefixes (an unsigned integer per item whose
// order follows the key order and which equal keys share) are read once;
// the range between the smallest and the largest spreads over a power of two
// of sub-buckets at or above the item count; a counting pass moves the items
// there in their present order, so equal keys keep it; each sub-bucket of
// two or more items then goes to the family's sort.  What would have been a
// quicksort of thousands of items whose keys lie anywhere in memory becomes a
// few linear passes and many tiny sorts.
//
// Library-wide scratch: the prefixes, a copy of the items and the counters
// of one bucket of at most Most items.
#pragma once
#include <stdint.h>

#include "kernel/input_order.hpp"

namespace kernel {

template <class Prefix, uint32_t Most, class Item = uint32_t>
struct Bucket_Split {
    static_assert((Most & (Most - 1)) == 0, "a power of two");
    static constexpr unsigned Most_Bits = unsigned(__builtin_ctz(Most));

    struct Scratch {
        Prefix prefix[Most];
        Item items[Most];
        uint32_t counters[Most];
    };
    static inline constinit Scratch scratch{};

    // Splits item[0 .. count) (2 <= count <= Most) ascending by prefix when
    // up, descending otherwise, and hands every sub-bucket of two or more
    // items to sort_part(first item, count).  False, with nothing moved, when
    // all prefixes are equal.
    template <class Prefix_Of, class Sort_Part>
    static bool Split(Item* item, uint32_t count, bool up, Prefix_Of prefix_of, Sort_Part sort_part) {
        Prefix* const prefix = scratch.prefix;
        Prefix low = prefix_of(item[0]), high = low;
        prefix[0] = low;
        for (uint32_t i = 1; i < count; ++i) {
            const Prefix p = prefix_of(item[i]);
            prefix[i] = p;
            low = p < low ? p : low;
            high = p > high ? p : high;
        }
        if (low == high) return false;
        const unsigned bits = Counter_Bits(count, Most_Bits);
        const uint32_t parts = 1u << bits;
        const Range_Buckets<Prefix> map = Range_Buckets<Prefix>::Of(low, high, bits);
        uint32_t* const counter = scratch.counters;
        Item* const copy = scratch.items;
        for (uint32_t c = 0; c < parts; ++c) counter[c] = 0;
        if (up)
            for (uint32_t i = 0; i < count; ++i) ++counter[map.Up(prefix[i])];
        else
            for (uint32_t i = 0; i < count; ++i) ++counter[map.Down(prefix[i])];
        uint32_t start = 0;
        for (uint32_t c = 0; c < parts; ++c) {
            const uint32_t k = counter[c];
            counter[c] = start;
            start += k;
        }
        for (uint32_t i = 0; i < count; ++i) copy[i] = item[i];
        if (up)
            for (uint32_t i = 0; i < count; ++i) item[counter[map.Up(prefix[i])]++] = copy[i];
        else
            for (uint32_t i = 0; i < count; ++i) item[counter[map.Down(prefix[i])]++] = copy[i];
        // Every counter now holds its sub-bucket's end.
        uint32_t position = 0;
        for (uint32_t c = 0; c < parts && position != count; ++c) {
            const uint32_t end = counter[c];
            if (end - position >= 2) sort_part(item + position, end - position);
            position = end;
        }
        return true;
    }
};

}  // namespace kernel
