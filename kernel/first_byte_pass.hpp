// The distribution pass of the out-of-place string sorts and the string
// permutation builders: 256 counters in the workspace, one per first byte
// (255 - byte in Dec), a scatter that leaves every bucket in input order, and
// a walk that sorts each bucket from its second byte on.  The bucket of first
// byte 0 holds exactly the empty strings; it is never sorted, so they keep
// their input order at the front (Inc) or the end (Dec).
#pragma once
#include <stdint.h>

#include "kernel/bucket_quicksort.hpp"
#include "kernel/bucket_walk.hpp"
#include "kernel/direction.hpp"
#include "kernel/frame.hpp"
#include "kernel/ordered_items.hpp"
#include "kernel/string_order.hpp"

namespace kernel {

template <Direction D>
struct First_Byte_Pass {
    static constexpr uint32_t Counters = 256;
    static constexpr uint32_t Empty_Counter = D == Direction::Inc ? 0 : 255;

    static uint32_t Counter(uint32_t string) {
        const uint32_t b = *At<const uint8_t>(string);
        return D == Direction::Inc ? b : 255u - b;
    }

    // Clears the counters and counts the first bytes.  False when a string
    // pointer is null: the call then fails before anything is written to
    // its output.
    static bool Histogram(uint32_t* counter, const uint32_t* strings, uint32_t n) {
        Clear_Counters(uint32_t(uintptr_t(counter)), Counters * 4);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t s = strings[i];
            if (s == 0) return false;
            ++counter[Counter(s)];
        }
        return true;
    }

    // Counts become bucket starts in out; every item goes to its bucket in
    // input order: the string pointer itself, or the address of its key slot.
    // Each counter ends up holding its bucket's end.
    template <String_Item What>
    static void Scatter(uint32_t* counter, const uint32_t* strings, uint32_t n, uint32_t out) {
        uint32_t r = out;
        for (uint32_t c = 0; c < Counters; ++c) {
            const uint32_t k = counter[c];
            counter[c] = r;
            r += 4 * k;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t s = strings[i];
            uint32_t& slot = counter[Counter(s)];
            *At<uint32_t>(slot) = What == String_Item::Key_Address ? uint32_t(uintptr_t(strings + i)) : s;
            slot += 4;
        }
    }

    // Equal strings met by the ordered-input scan: key addresses keep input
    // order; pointers go by ascending value, but for the empty strings,
    // which keep input order as their unsorted bucket does.
    template <String_Item What>
    static void Ties(uint32_t* first, uint32_t count, bool down) {
        if (What == String_Item::Key_Address || *At<const uint8_t>(first[0]) == 0)
            Ties_In_Input_Order(first, count, down);
        else
            Ties_By_Value(first, count, down);
    }

    // The whole pass: counts, scatter into out, every bucket sorted by Set.
    // Strings already in order or in reverse order (whole strings, ties
    // included) need no scatter: one scan after the counts writes them.
    // False, with nothing written to out, when a string pointer is null.
    template <String_Item What, class Set>
    static bool Distribute_And_Sort(uint32_t* counter, const uint32_t* strings, uint32_t n, uint32_t out) {
        if (!Histogram(counter, strings, n)) return false;
        const auto item = [strings](uint32_t i) {
            return What == String_Item::Key_Address ? uint32_t(uintptr_t(strings + i)) : strings[i];
        };
        using Whole_Strings = String_Keys<String_From::Byte_0, What, D>;
        if (n >= 2 && Sort_If_Ordered(At<uint32_t>(out), n, item, Whole_Strings::Compare_Keys, Ties<What>)) return true;
        Scatter<What>(counter, strings, n, out);
        Sort_Buckets<Set>(counter, out, n);
        return true;
    }

    // Sorts every bucket but the empty strings' under the sorting control
    // word, with the bucket cut-off of shift 4.
    template <class Set>
    static void Sort_Buckets(const uint32_t* counter, uint32_t out, uint32_t n) {
        platform::Reset_Fpu(platform::Sorting_Word);
        Bucket_Walk(counter, Counters, out, out + 4 * n, 4,
                    D == Direction::Inc ? Walk_Form::Edge_Start : Walk_Form::Edge_End, Empty_Counter, Empty_Counter,
                    [](uint32_t first, uint32_t count) { Sort_Address_Bucket<Set>(first, count, 4); });
    }
};

}  // namespace kernel
