// Homesort: sorts an array of keys where it lies, without a workspace.
// Keys already in order (or in reverse) cost one read pass; a small array
// is copied into the library's scratch area and comes back through the
// out-of-place sort's bucket pass sized to its count; a large one is split
// by Value_Quicksort down to ranges of that size, each sorted the same way.
// The cut-off derived once per call from the count and the caller's factor
// is still formed (the factor is read and checked as before) but no longer
// steers the sort: the ranges are now as large as the scratch area.
#pragma once
#include <stdint.h>

#include "kernel/frame.hpp"
#include "kernel/run_cutoff.hpp"
#include "value_sorts/plainsort.hpp"
#include "value_sorts/value_order.hpp"
#include "value_sorts/value_quicksort.hpp"
#include "value_sorts/value_set.hpp"

namespace value_sorts {

using kernel::At;

template <class Key, Direction D>
struct Homesort {
    using Set = Value_Set<Key, D>;
    using Item = typename Set::Item;
    static constexpr uint32_t Size = sizeof(Item);

    // The factor scales the cube root of the count into the cut-off: at most
    // 2, and the cut-off stays within 63..1023.
    static constexpr double Factor_Max = 2.0;
    static constexpr int32_t Cutoff_Max = 1023;

    static uint32_t Factor_High_Word(uint32_t factor) {
        uint32_t high;
        __builtin_memcpy(&high, At<const uint8_t>(factor) + 4, 4);
        return high;
    }

    // The checks, in their order; 0 = all passed.
    static int32_t Checks(uint32_t factor, uint32_t shape, uint32_t data) {
        using namespace kernel;
        if (shape == 0) return Status_Null_Pointer;
        const uint32_t n = At<Array_Shape>(shape)->count;
        if (n == 0) return Status_Zero_Count;
        if (n == 1) return Shortcut_Taken;                                  // nothing else read
        if (n > Key::Limit) return Status_Size_Overflow;                    // -18
        if (data == 0) return Status_Null_Pointer;
        if (End_Beyond(data, n * Size)) return Status_Data_End;
        Report_Data_Bits(data);
        if (data & (Size - 1)) return Status_Data_Misaligned;
        // A null factor address is refused rather than read.
        if (factor == 0) return Status_Null_Pointer;
        if ((Factor_High_Word(factor) & 0x7FF00000u) == 0x7FF00000u) return Status_Factor_Not_Finite;  // -31
        return Status_Ok;
    }

    // One read-only pass: whether no key is a NaN or a denormal, so that the
    // whole array may compare natively (a pass costs a few percent of the sort).
    static bool All_Native_Safe(const Item* keys, uint32_t n) {
        bool safe = true;
        for (uint32_t i = 0; i < n; ++i) safe &= Key::Native_Safe(keys[i]);
        return safe;
    }

    // The same for Real10: whether every key is well formed, so that the
    // whole array may compare by the cheap three-word image.
    static bool All_Well_Formed(const Item* keys, uint32_t n) {
        bool good = true;
        for (uint32_t i = 0; i < n; ++i) good &= Real10_Well_Formed(keys[i]);
        return good;
    }

    // Up to Small_Limit keys a copy goes into the library's own scratch area
    // and comes back by the out-of-place sort's bucket pass sized to the
    // count: a few linear passes and tiny sorts instead of a quicksort with
    // merge-sorted leaves.  The area holds 128 KB of keys and the counters.
    using Out_Of_Place = Plainsort<Key, D>;
    static constexpr uint32_t Small_Limit = (128u * 1024 / Size) < Out_Of_Place::Small_Limit ? 128u * 1024 / Size
                                                                                               : Out_Of_Place::Small_Limit;
    struct alignas(16) Scratch {
        Item keys[Small_Limit];
        uint32_t counters[Out_Of_Place::Small_Limit];
    };
    // The ranges the quicksort of a large array keeps waiting while a leaf
    // runs (the leaves' own quicksorts use the library's stack).
    template <class S>
    struct Split_Stack {
        static inline constinit typename Value_Quicksort<S>::Range ranges[40]{};
    };
    static inline constinit Scratch scratch{};

    static void Small_Sort(Item* data, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) scratch.keys[i] = data[i];
        Out_Of_Place::Small_Pass(uint32_t(uintptr_t(scratch.counters)), scratch.keys, n, uint32_t(uintptr_t(data)));
    }

    static int32_t Sort(uint32_t factor, uint32_t control, uint32_t shape, uint32_t data) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::After_Checks);
        if (int32_t checks = Checks(factor, shape, data)) return kernel::Frame_After_Checks(checks);

        kernel::Save_Fp();
        platform::Reset_Fpu(platform::Sorting_Word);
        const uint32_t n = At<Array_Shape>(shape)->count;
        double x;
        __builtin_memcpy(&x, At<const uint8_t>(factor), 8);
        const int32_t t = kernel::Run_Cutoff_Factor(n, x, Factor_Max, Cutoff_Max, platform::Sorting_Word);
        // Keys in order need nothing, keys in reverse order one reversal.
        const Found_Order order = Find_Order<Key, D>(At<const Item>(data), n);
        if (order != Found_Order::None) {
            if (order == Found_Order::Reversed) Reverse_Items(At<Item>(data), n);
            return kernel::Frame_Succeed();
        }
        if (n <= Small_Limit) {
            Small_Sort(At<Item>(data), n);
            return kernel::Frame_Succeed();
        }
        // Larger arrays: the quicksort splits them down to ranges of
        // Small_Limit keys, which then go the way of a small array.
        static_cast<void>(t);
        const uint32_t leaf_cutoff = Small_Limit - 1;
        auto leaf = [](auto* range, uint32_t count) { Small_Sort(reinterpret_cast<Item*>(range), count); };
        if constexpr (requires { typename Key::Native; }) {
            if (All_Native_Safe(At<const Item>(data), n)) {
                using Native = typename Native_Set<Key, D>::Item;
                Native* first = At<Native>(data);
                Value_Quicksort<Native_Set<Key, D>>::Sort_With(first, first + (n - 1), leaf_cutoff, leaf,
                                                                Split_Stack<Native_Set<Key, D>>::ranges);
                return kernel::Frame_Succeed();
            }
        }
        Item* first = At<Item>(data);
        if constexpr (__is_same(Key, Real10_Key)) {
            if (All_Well_Formed(first, n)) {
                Value_Quicksort<Real10_Well_Formed_Set<D>>::Sort_With(first, first + (n - 1), leaf_cutoff, leaf,
                                                                       Split_Stack<Real10_Well_Formed_Set<D>>::ranges);
                return kernel::Frame_Succeed();
            }
        }
        Value_Quicksort<Set>::Sort_With(first, first + (n - 1), leaf_cutoff, leaf, Split_Stack<Set>::ranges);
        return kernel::Frame_Succeed();
    }
};

}  // namespace value_sorts
