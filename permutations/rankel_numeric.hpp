// Stable sort permutations of numeric keys (Int4, Uint4, Int8, Real4, Real8,
// Real10): one log-linear bucket pass scatters the key addresses into `out`,
// the bucket walk sorts every bucket that needs it by key and then by
// address, and the final pass turns the addresses into element numbers.
//
// One template over a key-traits struct (kernel/numeric_buckets.hpp: slot,
// count limit, bucket map, walker form, order image) and the direction.  The
// descending library numbers the counters from the other end and compares
// the images the other way round.
#pragma once
#include <stdint.h>

#include "kernel/bucket_pass.hpp"
#include "kernel/bucket_quicksort.hpp"
#include "kernel/bucket_split.hpp"
#include "kernel/bucket_walk.hpp"
#include "kernel/direction.hpp"
#include "kernel/final_pass.hpp"
#include "kernel/frame.hpp"
#include "kernel/input_order.hpp"
#include "kernel/numeric_buckets.hpp"
#include "kernel/numeric_order.hpp"
#include "kernel/presorted.hpp"
#include "permutations/permutation_checks.hpp"

namespace permutations {

using kernel::At;
using kernel::Direction;
using kernel::Walk_Form;

// The six key types.
using kernel::Int4_Key;
using kernel::Uint4_Key;
using kernel::Int8_Key;
using kernel::Real4_Key;
using kernel::Real8_Key;
using kernel::Real10_Key;

namespace numeric_detail {

// Whether (h1, l1, a1) < (h2, l2, a2) read as 96-bit numbers: one subtraction
// with borrow through the three words, no branch.  The address word breaks
// ties between equal keys.
inline bool Less_96(uint32_t h1, uint32_t l1, uint32_t a1, uint32_t h2, uint32_t l2, uint32_t a2) {
    unsigned int difference;
    unsigned char borrow = __builtin_ia32_sbb_u32(0, a1, a2, &difference);
    borrow = __builtin_ia32_sbb_u32(borrow, l1, l2, &difference);
    borrow = __builtin_ia32_sbb_u32(borrow, h1, h2, &difference);
    return borrow;
}

// The same with the Real10 image's three words and the address.
inline bool Less_128(const kernel::Real10_Image& x, uint32_t a, const kernel::Real10_Image& y, uint32_t b) {
    unsigned int difference;
    unsigned char borrow = __builtin_ia32_sbb_u32(0, a, b, &difference);
    borrow = __builtin_ia32_sbb_u32(borrow, uint32_t(x.low), uint32_t(y.low), &difference);
    borrow = __builtin_ia32_sbb_u32(borrow, uint32_t(x.low >> 32), uint32_t(y.low >> 32), &difference);
    borrow = __builtin_ia32_sbb_u32(borrow, x.high, y.high, &difference);
    return borrow;
}

}  // namespace numeric_detail

// ---- the comparator set of key addresses -------------------------------------

// Items are key addresses; equal keys go by ascending address in both
// directions, so no two items are ever equal and the order is total.
template <class Key, Direction D>
struct Numeric_Address_Set {
    using Item = uint32_t;
    using Image = typename Key::Image;
    static constexpr uint32_t Largest_Run = 1024;
    static constexpr bool Total_Order = true;

    // Keys alone, direction applied: negative, zero, positive.
    static int Compare_Keys(uint32_t a, uint32_t b) { return Compare_Loaded(Key_Of(a), Key_Of(b)); }

    // A key as the merge holds it: the two halves of an 8-byte image, or the
    // Real10 image.  The 4-byte keys keep the branch-free merge of plain
    // items, which does better with a one-instruction comparison.
    static auto Key_Of(uint32_t key) {
        if constexpr (requires { Key::Halves(key); })
            return Key::Halves(key);
        else
            return Key::Order(key);
    }
    using Loaded = decltype(Key_Of(0));
    static Loaded Load(uint32_t key)
        requires(sizeof(Image) != 4)
    {
        return Key_Of(key);
    }

    // Compare_Keys on keys as Key_Of gives them.
    static int Compare_Loaded(Loaded x, Loaded y) {
        if constexpr (D == Direction::Dec) {
            const Loaded t = x;
            x = y;
            y = t;
        }
        if constexpr (__is_same(Loaded, kernel::Split_Image)) {
            const int high = int(y.high < x.high) - int(x.high < y.high);
            const int low = int(y.low < x.low) - int(x.low < y.low);
            return high != 0 ? high : low;
        } else {
            return int(y < x) - int(x < y);
        }
    }

    // Whether two keys as Key_Of gives them are equal (Compare_Loaded 0).
    static bool Equal_Loaded(const Loaded& x, const Loaded& y) {
        if constexpr (__is_same(Loaded, kernel::Split_Image))
            return ((x.high ^ y.high) | (x.low ^ y.low)) == 0;
        else
            return x == y;
    }

    static bool Loaded_Before(const Loaded& x, uint32_t a, const Loaded& y, uint32_t b) {
        if constexpr (__is_same(Loaded, kernel::Split_Image)) {
            if constexpr (D == Direction::Inc)
                return numeric_detail::Less_96(x.high, x.low, a, y.high, y.low, b);
            else  // larger key first, the lower address still first among equals
                return numeric_detail::Less_96(y.high, y.low, a, x.high, x.low, b);
        } else if constexpr (requires { x.high; x.low; }) {
            if constexpr (D == Direction::Inc)
                return numeric_detail::Less_128(x, a, y, b);
            else
                return numeric_detail::Less_128(y, a, x, b);
        } else if constexpr (sizeof(Loaded) == 4) {
            // Key image and address as one 64-bit value: one comparison.
            const uint32_t flip = D == Direction::Dec ? 0xFFFFFFFFu : 0u;
            return ((uint64_t(x ^ flip) << 32) | a) < ((uint64_t(y ^ flip) << 32) | b);
        } else {
            if constexpr (D == Direction::Inc)
                return (x < y) | ((x == y) & (a < b));
            else
                return (y < x) | ((x == y) & (a < b));
        }
    }

    static bool Before(const Item& a, const Item& b) { return Loaded_Before(Key_Of(a), a, Key_Of(b), b); }
    static void Move(Item& destination, const Item& source) { destination = source; }
};

// The comparator set of the buckets inside the normal band of a floating
// key: every key there is a normal number (no zero, denormal, NaN or
// infinity; for Real10 no unnormal), so the keys compare by value as SSE2
// floats and doubles or x87 extended values, loaded once, with no image to
// form.  The value order agrees with the total order on such keys, and no
// denormal means a caller's denormals-are-zero mode changes no comparison.
template <class Key, Direction D>
struct Numeric_Window_Set {
    using Item = uint32_t;
    using Native = typename Key::Native;
    static constexpr uint32_t Largest_Run = 1024;
    static constexpr bool Total_Order = true;
    // One native comparison is cheap enough for compare-exchange networks in
    // the smallest leaves, which spare random input the mispredictions.
    static constexpr bool Branch_Free_Leaves = true;

    using Loaded = __typeof__(+Native());
    static Loaded Load(uint32_t key) { return *At<const Native>(key); }

    static bool Loaded_Before(const Loaded& x, uint32_t a, const Loaded& y, uint32_t b) {
        if constexpr (D == Direction::Inc)
            return (x < y) | ((x == y) & (a < b));
        else
            return (y < x) | ((x == y) & (a < b));
    }
    static int Compare_Keys(uint32_t a, uint32_t b) {
        const Loaded x = Load(a), y = Load(b);
        if constexpr (D == Direction::Inc)
            return int(y < x) - int(x < y);
        else
            return int(x < y) - int(y < x);
    }
    static bool Before(const Item& a, const Item& b) { return Loaded_Before(Load(a), a, Load(b), b); }
    static void Move(Item& destination, const Item& source) { destination = source; }
};

// ---- the library ---------------------------------------------------------------

template <class Key, Direction D>
struct Rankel_Numeric {
    using Set = Numeric_Address_Set<Key, D>;
    static constexpr uint32_t Slot = Key::Slot;
    static constexpr unsigned Slot_Shift = unsigned(__builtin_ctz(Slot));
    static constexpr uint32_t Counters = Key::Counters;
    static constexpr uint32_t Counter_Bytes = (Counters * 4 + 15) & ~15u;
    static_assert(Counter_Bytes <= 0x240000, "the counters fit the workspace");

    // The walker form and exact range in this direction's numbering.
    static constexpr Walk_Form Form = D == Direction::Inc ? Key::Form
                                      : Key::Form == Walk_Form::Edge_Start ? Walk_Form::Edge_End
                                      : Key::Form == Walk_Form::Edge_End   ? Walk_Form::Edge_Start
                                                                           : Key::Form;
    static constexpr uint32_t Exact_First = D == Direction::Inc ? Key::Exact_First : Counters - 1 - Key::Exact_Last;
    static constexpr uint32_t Exact_Last = D == Direction::Inc ? Key::Exact_Last : Counters - 1 - Key::Exact_First;

    static uint32_t Counter(uint32_t key) {
        const uint32_t c = Key::Counter(key);
        return D == Direction::Inc ? c : Counters - 1 - c;
    }

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t keys, uint32_t out) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::Before_Checks);
        const uint32_t workspace = At<Sort_Control>(control)->workspace;
        if (int32_t checks = Permutation_Checks<Slot, Key::Count_Limit, Status_Size_Overflow>(workspace, shape, keys, out)) return kernel::Frame_After_Checks(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        // Keys in order or in reverse order: one read pass.
        if (kernel::Presorted_Permutation<D>(n, [keys](uint32_t i) { return Key::Order(keys + i * Slot); }, At<uint32_t>(out)))
            return kernel::Frame_Succeed();
        if (n <= Small_Limit)
            Small_Pass(workspace, keys, n, out);
        else
            Log_Linear_Pass(workspace, keys, n, out);
        kernel::Record_Numbers_From_Pointers(At<uint32_t>(out), n, keys, Slot_Shift);
        return kernel::Frame_Succeed();
    }

    using Image = typename Key::Image;

    // Up to Small_Limit keys the counters are sized to the count: the key
    // prefixes between the smallest and the largest spread over the power of
    // two at or above n, so the fixed cost grows with n, not with the
    // library's counter table.
    static constexpr unsigned Small_Bits = 16;
    static constexpr uint32_t Small_Limit = 1u << Small_Bits;
    static_assert((4u << Small_Bits) <= Counter_Bytes);
    using Prefix = decltype(kernel::Image_Prefix(Image()));

    static void Small_Pass(uint32_t workspace, uint32_t keys, uint32_t n, uint32_t out) {
        const unsigned bits = kernel::Counter_Bits(n, Small_Bits);
        const uint32_t count = 1u << bits;
        const auto map = kernel::Range_Buckets<Prefix>::Over(
            n, bits, [keys](uint32_t i) { return kernel::Image_Prefix(Key::Order(keys + i * Slot)); });
        auto bucket = [&map](uint32_t key) {
            const Prefix p = kernel::Image_Prefix(Key::Order(key));
            return D == Direction::Inc ? map.Up(p) : map.Down(p);
        };
        kernel::Scatter_Addresses(workspace, count, keys, n, Slot, 0, out, bucket);
        uint32_t* const counter = At<uint32_t>(workspace);
        platform::Reset_Fpu(platform::Sorting_Word);
        kernel::Bucket_Walk(counter, count, out, out + 4 * n, 4, Walk_Form::Plain, 0, 0,
                            [](uint32_t first, uint32_t k) { Sort_Bucket<false>(first, k); });
    }

    // A bucket already in key order (its addresses ascend after the scatter)
    // needs nothing; one in reverse key order is reversed with its runs of
    // equal keys kept in address order.  Short buckets are sorted at once.
    static constexpr uint32_t Presorted_Least = 8;
    static bool Bucket_Presorted(uint32_t first, uint32_t count) {
        if (count < Presorted_Least) return false;
        uint32_t* const item = At<uint32_t>(first);
        const kernel::Order_Scan scan =
            kernel::Scan_Order(count, [item](uint32_t i) { return Key::Order(item[i]); });
        const bool in_order = D == Direction::Inc ? scan.up : scan.down;
        const bool reversed = D == Direction::Inc ? scan.down : scan.up;
        if (in_order) return true;
        if (!reversed) return false;
        kernel::Reverse_Items_Keeping_Ties(item, count,
                                           [](uint32_t a, uint32_t b) { return Key::Order(a) == Key::Order(b); });
        return true;
    }

    // Sorts one bucket: nothing when its keys are in order, a reversal when
    // in reverse order, a second distribution pass when it is large, else
    // the bucket quicksort.  Log-linear buckets inside the normal band of a
    // floating key (Window) hold normal numbers only and compare natively;
    // so do their parts.
    static constexpr uint32_t Split_Least = 16, Split_Most = 16384;
    using Split = kernel::Bucket_Split<Prefix, Split_Most>;

    template <bool Window>
    static void Sort_Bucket(uint32_t first, uint32_t count) {
        if (Bucket_Presorted(first, count)) return;
        uint32_t* const item = At<uint32_t>(first);
        if (count >= Split_Least && count <= Split_Most &&
            Split::Split(
                item, count, D == Direction::Inc,
                [](uint32_t key) { return kernel::Image_Prefix(Key::Order(key)); },
                [](uint32_t* part, uint32_t k) { Sort_Part<Window>(uint32_t(uintptr_t(part)), k); }))
            return;
        Sort_Part<Window>(first, count);
    }

    template <bool Window>
    static void Sort_Part(uint32_t first, uint32_t count) {
        if constexpr (Window && requires { Key::In_Window(first); }) {
            if (Key::In_Window(*At<const uint32_t>(first))) {
                kernel::Sort_Address_Bucket<Numeric_Window_Set<Key, D>>(first, count, 3);
                return;
            }
        }
        kernel::Sort_Address_Bucket<Set>(first, count, 3);
    }

    // The library's own counters: the log-linear map over the whole key range.
    static void Log_Linear_Pass(uint32_t workspace, uint32_t keys, uint32_t n, uint32_t out) {
        uint32_t* const counter = At<uint32_t>(workspace);
        kernel::Clear_Counters(workspace, Counter_Bytes);
        Histogram(counter, keys, n);
        Prefix_Sums(counter, out);
        Scatter(counter, keys, n);
        platform::Reset_Fpu(platform::Sorting_Word);
        kernel::Bucket_Walk(counter, Counters, out, out + 4 * n, 4, Form, Exact_First, Exact_Last,
                            [](uint32_t first, uint32_t count) {
                                Prefetch_Keys(first, count);
                                Sort_Bucket<true>(first, count);
                            });
    }

    // A bucket's keys lie anywhere in the key array and the sort's first
    // comparisons would meet each of them as a cache miss, one after the
    // other.  Asking for all of them first lets the misses overlap.
    static void Prefetch_Keys(uint32_t first, uint32_t count) {
        const uint32_t* item = At<const uint32_t>(first);
        for (uint32_t k = 0; k < count; ++k) __builtin_prefetch(At<const void>(item[k]));
    }

    // One count per key in its counter.
    static void Histogram(uint32_t* counter, uint32_t keys, uint32_t n) {
        uint32_t key = keys;
        for (uint32_t i = 0; i < n; ++i, key += Slot) ++counter[Counter(key)];
    }

    // Counts become bucket starts, in ascending counter order whatever the direction.
    static void Prefix_Sums(uint32_t* counter, uint32_t out) {
        uint32_t r = out;
        for (uint32_t c = 0; c < Counters; ++c) {
            const uint32_t k = counter[c];
            counter[c] = r;
            r += 4 * k;
        }
    }

    // Key addresses in input order into their buckets; each counter ends at
    // its bucket's end.  The writes go to thousands of places at random, each
    // likely a cache and TLB miss: the counter of the key Ahead places on is
    // computed early and its slot prefetched, so the misses overlap.  A ring
    // keeps the early counters, so each is still computed once here.
    static constexpr uint32_t Ahead = 16;
    static void Scatter(uint32_t* counter, uint32_t keys, uint32_t n) {
        uint32_t ring[Ahead];
        for (uint32_t i = 0; i < Ahead && i < n; ++i) ring[i] = Counter(keys + i * Slot);
        uint32_t i = 0, key = keys;
        for (; i + Ahead < n; ++i, key += Slot) {
            const uint32_t next = Counter(key + Ahead * Slot);
            __builtin_prefetch(At<const uint32_t>(counter[next]), 1);
            uint32_t& slot = counter[ring[i % Ahead]];
            ring[i % Ahead] = next;
            *At<uint32_t>(slot) = key;
            slot += 4;
        }
        for (; i < n; ++i, key += Slot) {
            uint32_t& slot = counter[ring[i % Ahead]];
            *At<uint32_t>(slot) = key;
            slot += 4;
        }
    }
};

}  // namespace permutations
