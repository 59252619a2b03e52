// Plainsort: sorts the keys of a source array into a destination array of the
// same type.  One counting pass fills a histogram of log-linear buckets in the
// caller's workspace, a prefix pass turns it into destination addresses, a
// scatter pass copies every element whole into its bucket, and a walk over
// the buckets sorts each one where it lies.  Buckets are ordered like their
// keys, so sorting every bucket sorts the array.
#pragma once
#include <stdint.h>

#include "kernel/bucket_split.hpp"
#include "kernel/bucket_walk.hpp"
#include "kernel/frame.hpp"
#include "kernel/run_cutoff.hpp"
#include "value_sorts/value_order.hpp"
#include "value_sorts/value_quicksort.hpp"
#include "value_sorts/value_set.hpp"

namespace value_sorts {

using kernel::At;

template <class Key, Direction D>
struct Plainsort {
    using Set = Value_Set<Key, D>;
    using Item = typename Set::Item;
    static constexpr uint32_t Size = sizeof(Item);
    static constexpr uint32_t Counter_Bytes = Key::Slots * 4;
    static_assert(Counter_Bytes <= kernel::Workspace_Bytes);

    // The single-value slots [Exact_First, Exact_Last] that the walk passes
    // over as one block: the scatter alone has put them in order.  Int4 and
    // Int8: -4095..4095 in the middle; Uint4: 0..4095 at the start (Inc) or
    // the end (Dec).  The float maps have none.
    static constexpr uint32_t Exact_Slot(int64_t v) {
        if constexpr (__is_same(Key, Uint4_Key)) {
            return D == Direction::Inc ? uint32_t(v) : Key::Slots - 1 - uint32_t(v);
        } else {
            constexpr int64_t centre = int64_t(Key::Slots / 2);
            return D == Direction::Inc ? uint32_t(centre + v) : uint32_t(centre - 1 - v);
        }
    }
    static constexpr uint32_t Exact_First() {
        if constexpr (!Key::Has_Exact_Range)
            return Key::Slots;
        else
            return D == Direction::Inc ? Exact_Slot(Key::Exact_Low) : Exact_Slot(Key::Exact_High);
    }
    static constexpr uint32_t Exact_Last() {
        if constexpr (!Key::Has_Exact_Range)
            return Key::Slots;
        else
            return D == Direction::Inc ? Exact_Slot(Key::Exact_High) : Exact_Slot(Key::Exact_Low);
    }

    // The checks, in their order; 0 = all passed.
    static int32_t Checks(uint32_t workspace, uint32_t shape, uint32_t source, uint32_t destination) {
        using namespace kernel;
        if (int32_t code = Check_Workspace(workspace)) return code;          // -1, -9, -12
        if (shape == 0) return Status_Null_Pointer;
        const uint32_t n = At<Array_Shape>(shape)->count;
        if (n == 0) return Status_Zero_Count;
        if (n > Key::Limit) return Status_Size_Overflow;                     // -18
        if (source == 0) return Status_Null_Pointer;
        const uint32_t bytes = n * Size;
        if (End_Beyond(source, bytes)) return Status_Data_End;
        Report_Data_Bits(source);
        if (source & (Size - 1)) return Status_Data_Misaligned;
        if (destination == 0) return Status_Null_Pointer;
        if (destination & (Size - 1)) return Status_Output_Misaligned;
        if (End_Beyond(destination, bytes)) return Status_Output_End;
        if (Data_Output_Overlap(source, source + bytes, destination, destination + bytes))
            return Status_Data_Output_Overlap;
        if (Workspace_Overlaps(workspace, source, source + bytes)) return Status_Workspace_Data_Overlap;
        if (Workspace_Overlaps(workspace, destination, destination + bytes)) return Status_Workspace_Output_Overlap;
        return Status_Ok;
    }

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t source, uint32_t destination) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::Before_Checks);
        const uint32_t workspace = At<Sort_Control>(control)->workspace;
        if (int32_t checks = Checks(workspace, shape, source, destination)) return kernel::Frame_Fail(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        const Item* in = At<const Item>(source);
        Item* out = At<Item>(destination);
        const Found_Order order = Find_Order<Key, D>(in, n);
        if (order == Found_Order::In_Order) {
            for (uint32_t i = 0; i < n; ++i) out[i] = in[i];
            return kernel::Frame_Succeed();
        }
        if (order == Found_Order::Reversed) {
            for (uint32_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
            return kernel::Frame_Succeed();
        }
        if (n <= Small_Limit)
            Small_Pass(workspace, in, n, destination);
        else
            Log_Linear_Pass(workspace, in, n, destination);
        return kernel::Frame_Succeed();
    }

    // Up to Small_Limit keys the counters are sized to the count: the rank
    // prefixes between the smallest and the largest spread over the power of
    // two at or above n, so the fixed cost grows with n.
    static constexpr unsigned Small_Bits = 15;
    static constexpr uint32_t Small_Limit = 1u << Small_Bits;
    static_assert((4u << Small_Bits) <= Counter_Bytes);
    using Prefix = decltype(Rank_Prefix(Key::Rank_Of(Item())));

    static void Small_Pass(uint32_t workspace, const Item* in, uint32_t n, uint32_t destination) {
        Prefix low = Rank_Prefix(Key::Rank_Of(in[0])), high = low;
        for (uint32_t i = 1; i < n; ++i) {
            const Prefix p = Rank_Prefix(Key::Rank_Of(in[i]));
            low = p < low ? p : low;
            high = p > high ? p : high;
        }
        const unsigned bits = kernel::Counter_Bits(n, Small_Bits);
        const uint32_t count = 1u << bits;
        const auto map = kernel::Range_Buckets<Prefix>::Of(low, high, bits);
        auto bucket = [&map](const Item& v) {
            const Prefix p = Rank_Prefix(Key::Rank_Of(v));
            return D == Direction::Inc ? map.Up(p) : map.Down(p);
        };
        uint32_t* const counter = At<uint32_t>(workspace);
        kernel::Clear_Counters(workspace, count * 4);
        for (uint32_t i = 0; i < n; ++i) ++counter[bucket(in[i])];
        uint32_t running = destination;
        for (uint32_t s = 0; s < count; ++s) {
            const uint32_t k = counter[s];
            counter[s] = running;
            running += k * Size;
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t& slot = counter[bucket(in[i])];
            *At<Item>(slot) = in[i];
            slot += Size;
        }
        platform::Reset_Fpu(platform::Sorting_Word);
        kernel::Bucket_Walk(counter, count, destination, destination + n * Size, Size, kernel::Walk_Form::Plain, 0,
                            0, [](uint32_t first_address, uint32_t k) { Sort_Bucket<false>(first_address, k); });
    }

    // A bucket whose keys the scatter left in order needs nothing; one in
    // reverse order is reversed.  Short buckets are sorted at once.
    static constexpr uint32_t Presorted_Least = 8;
    static bool Bucket_Presorted(Item* first, uint32_t k) {
        if (k < Presorted_Least) return false;
        const Found_Order order = Find_Order<Key, D>(first, k);
        if (order == Found_Order::Reversed) Reverse_Items(first, k);
        return order != Found_Order::None;
    }

    // The library's own counters: the log-linear map over the whole key range.
    static void Log_Linear_Pass(uint32_t workspace, const Item* in, uint32_t n, uint32_t destination) {
        uint32_t* counter = At<uint32_t>(workspace);
        kernel::Clear_Counters(workspace, Counter_Bytes);
        for (uint32_t i = 0; i < n; ++i) ++counter[Set::Slot(in[i])];
        uint32_t running = destination;
        for (uint32_t s = 0; s < Key::Slots; ++s) {
            const uint32_t count = counter[s];
            counter[s] = running;
            running += count * Size;
        }
        Scatter(in, n, counter);
        platform::Reset_Fpu(platform::Sorting_Word);
        Walk(counter, destination, destination + n * Size);
    }

    // Copies every element to its bucket, in source order.  The writes go to
    // tens of thousands of places at random, each likely a cache and TLB
    // miss; the slot of the element Ahead places on is computed early and its
    // destination prefetched, so the misses overlap instead of queueing.  A
    // ring keeps the early slots, so each is still computed once here.
    static constexpr uint32_t Ahead = 32;
    static void Scatter(const Item* in, uint32_t n, uint32_t* counter) {
        uint32_t ring[Ahead];
        const uint32_t early = n < Ahead ? n : Ahead;
        for (uint32_t i = 0; i < early; ++i) ring[i] = Set::Slot(in[i]);
        uint32_t i = 0;
        for (; i + Ahead < n; ++i) {
            const uint32_t next = Set::Slot(in[i + Ahead]);
            __builtin_prefetch(At<const Item>(counter[next]), 1);
            uint32_t& slot = counter[ring[i % Ahead]];
            ring[i % Ahead] = next;
            *At<Item>(slot) = in[i];
            slot += Size;
        }
        for (; i < n; ++i) {
            uint32_t& slot = counter[ring[i % Ahead]];
            *At<Item>(slot) = in[i];
            slot += Size;
        }
    }

    // The walker form: Int4 and Int8 jump over the exact range in the middle;
    // Uint4 starts after it (Inc) or stops at it (Dec); floats read every slot.
    static constexpr kernel::Walk_Form Form() {
        if constexpr (!Key::Has_Exact_Range)
            return kernel::Walk_Form::Plain;
        else if constexpr (!__is_same(Key, Uint4_Key))
            return kernel::Walk_Form::Skip;
        else
            return D == Direction::Inc ? kernel::Walk_Form::Edge_Start : kernel::Walk_Form::Edge_End;
    }

    // Sorts every bucket of two or more items where it lies, each with the
    // cut-off of its own size.  end may be 0 (2^32).
    static void Walk(const uint32_t* counter, uint32_t position, uint32_t end) {
        kernel::Bucket_Walk(counter, Key::Slots, position, end, Size, Form(), Exact_First(), Exact_Last(),
                            [](uint32_t first_address, uint32_t k) { Sort_Bucket<true>(first_address, k); });
    }

    // Sorts one bucket: nothing when its keys are in order, a reversal when
    // in reverse order, a second distribution pass when it is large, else
    // the value quicksort.
    static constexpr uint32_t Split_Least = 64, Split_Most = 16384;
    using Split = kernel::Bucket_Split<Prefix, Split_Most, Item>;

    template <bool Window>
    static void Sort_Bucket(uint32_t first_address, uint32_t k) {
        Item* const first = At<Item>(first_address);
        if (Bucket_Presorted(first, k)) return;
        if (k >= Split_Least && k <= Split_Most &&
            Split::Split(
                first, k, D == Direction::Inc, [](const Item& v) { return Rank_Prefix(Key::Rank_Of(v)); },
                [](Item* part, uint32_t c) { Sort_Part<Window>(uint32_t(uintptr_t(part)), c); }))
            return;
        Sort_Part<Window>(first_address, k);
    }

    // A log-linear bucket inside the float window (Window), and any part of
    // one, holds normal numbers only, which compare natively (Real4, Real8)
    // or by significand (Real10); every other range compares by the order
    // images.
    template <bool Window>
    static void Sort_Part(uint32_t first_address, uint32_t k) {
        const uint32_t t = kernel::Run_Cutoff_Bucket(k, 4);
        if constexpr (!Window) {
            Item* first = At<Item>(first_address);
            Value_Quicksort<Set>::Sort(first, first + (k - 1), t);
            return;
        }
        if constexpr (requires { typename Key::Native; }) {
            if (Key::In_Window(*At<const Item>(first_address))) {
                using Native = typename Native_Set<Key, D>::Item;
                Native* first = At<Native>(first_address);
                Value_Quicksort<Native_Set<Key, D>>::Sort(first, first + (k - 1), t);
                return;
            }
        }
        Item* first = At<Item>(first_address);
        if constexpr (__is_same(Key, Real10_Key)) {
            if (Key::In_Window(*first)) {
                // One sign and exponent: the significands decide, upward for
                // positive keys in Inc and negative ones in Dec.
                if ((first->sign_exponent >> 15) == uint32_t(D == Direction::Dec))
                    Value_Quicksort<Real10_Significand_Set<true>>::Sort(first, first + (k - 1), t);
                else
                    Value_Quicksort<Real10_Significand_Set<false>>::Sort(first, first + (k - 1), t);
                return;
            }
        }
        Value_Quicksort<Set>::Sort(first, first + (k - 1), t);
    }
};

}  // namespace value_sorts
