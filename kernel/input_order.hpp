// Input_Order: what the families learn from order already in their input,
// and the small tools that use it.
//
// Scan_Order reads the keys once, front to back, and tells whether they never
// go down (in order) and whether they never go up (in reverse order); it stops
// as soon as neither holds, so random input costs a few comparisons.  Keys
// are given by a load function whose results compare with < (integer or
// order images, so NaNs compare like any other key).
//
// A stable order of keys that never go up is the reverse of the input with
// every run of equal keys kept in input order: Reverse_Keeping_Ties.
//
// Range_Buckets: the bucket map of a pass sized to its item count.  From the
// smallest and largest key prefix (an unsigned integer whose order follows the
// key order and which equal keys share), a shift leaves at most 2^bits
// distinct values of (prefix - smallest) >> shift: a monotone map onto
// 2^bits counters, the mirror (largest - prefix) >> shift for the other
// direction.
#pragma once
#include <stdint.h>

namespace kernel {

struct Order_Scan {
    bool up;    // no key below the one before it
    bool down;  // no key above the one before it
};

template <class Load>
inline Order_Scan Scan_Order(uint32_t n, Load load) {
    // Equal keys at the front leave both answers open; the first change of
    // key decides which one the rest must keep.
    auto previous = load(0);
    uint32_t i = 1;
    for (; i < n; ++i) {
        const auto x = load(i);
        if (x < previous) {
            previous = x;
            for (++i; i < n; ++i) {
                const auto y = load(i);
                if (previous < y) return Order_Scan{false, false};
                previous = y;
            }
            return Order_Scan{false, true};
        }
        if (previous < x) {
            previous = x;
            for (++i; i < n; ++i) {
                const auto y = load(i);
                if (y < previous) return Order_Scan{false, false};
                previous = y;
            }
            return Order_Scan{true, false};
        }
    }
    return Order_Scan{true, true};
}

// Writes the positions 0 .. n-1 of keys that never go up in a stable order
// of the other direction: the runs of equal keys from the last to the first,
// each in ascending position.  equal(a, b) compares the keys at positions a, b.
template <class Write, class Equal>
inline void Reverse_Keeping_Ties(uint32_t n, Write write, Equal equal) {
    uint32_t k = 0, end = n;
    while (end != 0) {
        uint32_t start = end - 1;
        while (start != 0 && equal(start - 1, end - 1)) --start;
        for (uint32_t m = start; m < end; ++m) write(k++, m);
        end = start;
    }
}

// Reverses the items [first, first + n) in place, whole items.
template <class Item>
inline void Reverse_Items(Item* first, uint32_t n) {
    if (n < 2) return;
    for (uint32_t i = 0, j = n - 1; i < j; ++i, --j) {
        const Item t = first[i];
        first[i] = first[j];
        first[j] = t;
    }
}

// Reverses the items [first, first + n) and then every run of equal items
// again, so that equal items keep their order.
template <class Item, class Equal>
inline void Reverse_Items_Keeping_Ties(Item* first, uint32_t n, Equal equal) {
    Reverse_Items(first, n);
    uint32_t start = 0;
    for (uint32_t i = 1; i <= n; ++i) {
        if (i < n && equal(first[start], first[i])) continue;
        Reverse_Items(first + start, i - start);
        start = i;
    }
}

template <class Prefix>
struct Range_Buckets {
    Prefix low, high;
    unsigned shift;

    // bits: log2 of the counter count, at least 1.  high >= low.
    static Range_Buckets Of(Prefix low, Prefix high, unsigned bits) {
        const Prefix range = high - low;
        unsigned width = 0;
        if constexpr (sizeof(Prefix) == 8) {
            const uint32_t top = uint32_t(range >> 32);
            width = top != 0 ? 64u - unsigned(__builtin_clz(top)) : (uint32_t(range) != 0 ? 32u - unsigned(__builtin_clz(uint32_t(range))) : 0u);
        } else {
            width = range != 0 ? 32u - unsigned(__builtin_clz(range)) : 0u;
        }
        return Range_Buckets{low, high, width > bits ? width - bits : 0u};
    }
    // The map of the n prefixes prefix_at(0 .. n-1) (n >= 1) onto 2^bits counters.
    template <class Prefix_At>
    static Range_Buckets Over(uint32_t n, unsigned bits, Prefix_At prefix_at) {
        Prefix low = prefix_at(0), high = low;
        for (uint32_t i = 1; i < n; ++i) {
            const Prefix p = prefix_at(i);
            low = p < low ? p : low;
            high = p > high ? p : high;
        }
        return Of(low, high, bits);
    }
    uint32_t Up(Prefix p) const { return uint32_t((p - low) >> shift); }
    uint32_t Down(Prefix p) const { return uint32_t((high - p) >> shift); }
};

// The counter count of a pass over n items: the power of two at or above n,
// at most 2^max_bits; returns its log2.
inline unsigned Counter_Bits(uint32_t n, unsigned max_bits) {
    const unsigned bits = n <= 1 ? 0u : 32u - unsigned(__builtin_clz(n - 1));
    return bits < max_bits ? bits : max_bits;
}

}  // namespace kernel
