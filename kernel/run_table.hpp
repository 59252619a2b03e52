// Run_Table: the small-run merge sort of every library.  Entry n sorts exactly
// n items (2 <= n <= Largest_Run) from a source into a destination that is
// either the source itself or does not overlap it.
//
// Every member sorts the first part of its range into a static scratch area
// of its own, sorts the rest straight into the tail of the destination and
// merges the two runs front to back into the destination.  While a first run
// waits in its area, everything that runs before its merge writes only into
// the member's destination tail and into the areas of smaller members, so the
// sort is safe in place and touches no memory of the caller's beyond the range.
//
//   n = 2, 3, 4    leaf sorters Run_Sort_2 (in place) / Run_Sort_2_Copy, Run_Sort_3, Run_Sort_4
//   n = 5 .. 32    fixed members Run_Sort_5 .. Run_Sort_32, each with its own split plan
//   n = 33 .. max  one halving level per power of two: Run_Sort_Halves_64 .. _1024 (_2048)
#pragma once
#include <stdint.h>

#include "kernel/comparator_set.hpp"

namespace kernel {

template <class Set>
    requires Comparator_Set<Set>
struct Run_Table {
    using Item = typename Set::Item;
    static constexpr uint32_t Largest = Set::Largest_Run;
    static_assert(Largest >= 64 && Largest <= 2048 && (Largest & (Largest - 1)) == 0,
                  "the largest run is a power of two from 64 to 2048");

    // The scratch areas of one library.  The level N area (N/2 items) of the
    // halving levels starts at halves + N/2 - 32, so the levels 64 .. Largest
    // need Largest - 32 items; the fixed members' areas add 37: 1029 items for
    // a largest run of 1024, 2053 for 2048, 261 for 256.
    struct Scratch {
        Item halves[Largest - 32];
        Item area_16[16];     // first parts of Run_Sort_21 .. 32
        Item area_8[8];       // Run_Sort_13 .. 20
        Item area_4[4];       // Run_Sort_8 .. 12
        Item area_4_second[4];  // the inner 4 + 4 split of Run_Sort_12's second part
        Item area_3[3];       // Run_Sort_6, 7
        Item area_2[2];       // Run_Sort_5
    };
    static inline constinit Scratch scratch{};

    static void Sort(const Item* source, Item* destination, uint32_t n) {
        if (n <= 32) {
            if (n == 2) {
                if (source == destination)
                    Run_Sort_2(destination);
                else
                    Run_Sort_2_Copy(source, destination);
                return;
            }
            Fixed_Entries[n](source, destination);
            return;
        }
        Up_To<Largest>(source, destination, n);
    }

    // ---- leaf sorters: all loads before any store, then a decision tree ----

    // Exchanges the two items only when the second comes first.
    static inline void Run_Sort_2(Item* d) {
        const Item e0 = d[0], e1 = d[1];
        if (Set::Before(e1, e0)) {
            Set::Move(d[0], e1);
            Set::Move(d[1], e0);
        }
    }

    // Whether a, which lies earlier in the leaf's input than b, comes before
    // it, asked with a as the first argument (see Has_Reversed_Arguments).
    static inline bool Earlier_Before(const Item& a, const Item& b) {
        if constexpr (Has_Reversed_Arguments<Set>())
            return !Set::Before(b, a);
        else
            return Set::Before(a, b);
    }

    // Two items into a destination that does not overlap the source.
    static inline void Run_Sort_2_Copy(const Item* s, Item* d) {
        const Item e0 = s[0], e1 = s[1];
        const bool keep = Earlier_Before(e0, e1);
        Set::Move(d[0], keep ? e0 : e1);
        Set::Move(d[1], keep ? e1 : e0);
    }

    // Sets whose items are plain values with a cheap order may ask for
    // leaves without branches: sorting networks of compare-exchanges, each a
    // comparison and two selects (conditional moves), so random input costs
    // no mispredictions.  Every exchange moves both items or neither, so the
    // leaves stay permutations of their input.
    static constexpr bool Network_Leaves = Has_Branch_Free_Leaves<Set>();

    // Puts the earlier of a and b into a and the other into b (by the set's
    // own Compare_Exchange when it has one, e.g. SSE2 min/max).
    static inline void Compare_Exchange(Item& a, Item& b) {
        if constexpr (requires { Set::Compare_Exchange(a, b); }) {
            Set::Compare_Exchange(a, b);
            return;
        }
        const bool swap = Set::Before(b, a);
        const Item lo = swap ? b : a;
        const Item hi = swap ? a : b;
        a = lo;
        b = hi;
    }

    // Orders the last two, then places the first before, between or after them.
    static inline void Run_Sort_3(const Item* s, Item* d) {
        if constexpr (Network_Leaves) {
            Item e0 = s[0], e1 = s[1], e2 = s[2];
            Compare_Exchange(e1, e2);
            Compare_Exchange(e0, e2);
            Compare_Exchange(e0, e1);
            Set::Move(d[0], e0);
            Set::Move(d[1], e1);
            Set::Move(d[2], e2);
            return;
        }
        const Item e0 = s[0], e1 = s[1], e2 = s[2];
        const bool swap = Set::Before(e2, e1);
        const Item lo = swap ? e2 : e1, hi = swap ? e1 : e2;
        if (!Set::Before(lo, e0)) {
            Set::Move(d[0], e0);
            Set::Move(d[1], lo);
            Set::Move(d[2], hi);
        } else if (!Set::Before(hi, e0)) {
            Set::Move(d[0], lo);
            Set::Move(d[1], e0);
            Set::Move(d[2], hi);
        } else {
            Set::Move(d[0], lo);
            Set::Move(d[1], hi);
            Set::Move(d[2], e0);
        }
    }

    // Orders the two pairs, compares their first items, then places the rest
    // with one or two more comparisons (four or five in all).
    static inline void Run_Sort_4(const Item* s, Item* d) {
        if constexpr (Network_Leaves) {
            Item e0 = s[0], e1 = s[1], e2 = s[2], e3 = s[3];
            Compare_Exchange(e0, e1);
            Compare_Exchange(e2, e3);
            Compare_Exchange(e0, e2);
            Compare_Exchange(e1, e3);
            Compare_Exchange(e1, e2);
            Set::Move(d[0], e0);
            Set::Move(d[1], e1);
            Set::Move(d[2], e2);
            Set::Move(d[3], e3);
            return;
        }
        const Item e0 = s[0], e1 = s[1], e2 = s[2], e3 = s[3];
        const bool swap_1 = Set::Before(e1, e0);
        const bool swap_2 = Set::Before(e3, e2);
        const Item lo1 = swap_1 ? e1 : e0, hi1 = swap_1 ? e0 : e1;
        const Item lo2 = swap_2 ? e3 : e2, hi2 = swap_2 ? e2 : e3;
        const Item *o0, *o1, *o2, *o3;
        if (!Earlier_Before(lo1, lo2)) {  // lo2 first
            o0 = &lo2;
            if (!Earlier_Before(lo1, hi2)) {
                o1 = &hi2, o2 = &lo1, o3 = &hi1;
            } else {
                o1 = &lo1;
                const bool hi2_first = !Earlier_Before(hi1, hi2);
                o2 = hi2_first ? &hi2 : &hi1;
                o3 = hi2_first ? &hi1 : &hi2;
            }
        } else {  // lo1 first
            o0 = &lo1;
            if (!Set::Before(lo2, hi1)) {
                o1 = &hi1, o2 = &lo2, o3 = &hi2;
            } else {
                o1 = &lo2;
                const bool hi2_first = !Earlier_Before(hi1, hi2);
                o2 = hi2_first ? &hi2 : &hi1;
                o3 = hi2_first ? &hi1 : &hi2;
            }
        }
        Set::Move(d[0], *o0);
        Set::Move(d[1], *o1);
        Set::Move(d[2], *o2);
        Set::Move(d[3], *o3);
    }

    // ---- Run_Merge ----
    // Merges the first run [run_1, run_1 + a), which waits in a scratch area,
    // with the second run [out + a, out + a + b), which already lies at the
    // tail of the output, into [out, out + a + b).  Writes go strictly from
    // the front and never overtake the second run's next unread item; when the
    // first run is used up the rest of the second run is already in place.
    static void Run_Merge(const Item* run_1, uint32_t a, Item* out, uint32_t b) {
        const Item* p1 = run_1;
        const Item* const e1 = run_1 + a;
        const Item* p2 = out + a;
        const Item* const e2 = out + a + b;
        Item* o = out;
        if constexpr (Has_Loaded_Keys<Set>()) {
            // Address items: the current key of each run stays loaded, so
            // every key is read once per merge; only the run that supplied
            // the written item loads its next key.
            Item x = *p1, y = *p2;
            auto kx = Set::Load(x), ky = Set::Load(y);
            for (;;) {
                if (Set::Loaded_Before(ky, y, kx, x)) {
                    Set::Move(*o++, y);
                    if (++p2 == e2) return Copy_Rest(p1, e1, o);
                    y = *p2;
                    ky = Set::Load(y);
                } else {
                    Set::Move(*o++, x);
                    if (++p1 == e1) return;
                    x = *p1;
                    kx = Set::Load(x);
                }
            }
        } else if constexpr (Is_Total_Order<Set>()) {
            // Two different items are never equal: take whichever comes first,
            // selecting the source instead of branching on the comparison.
            [[maybe_unused]] bool last_2 = false;
            for (;;) {
                bool take_2;
                if constexpr (Has_Reversed_Arguments<Set>())
                    take_2 = last_2 ? !Set::Before(*p1, *p2) : Set::Before(*p2, *p1);
                else
                    take_2 = Set::Before(*p2, *p1);
                Set::Move(*o, *(take_2 ? p2 : p1));
                ++o;
                p1 += !take_2;
                p2 += take_2;
                if constexpr (Has_Reversed_Arguments<Set>()) last_2 = take_2;
                if (p1 == e1) return;
                if (p2 == e2) return Copy_Rest(p1, e1, o);
            }
        } else {
            // Tie rule: the run that supplied the previous item goes on
            // supplying while its item is not after the other; the first
            // decision takes the first run.
            Item x = *p1, y = *p2;
            for (;;) {
                while (!Set::Before(y, x)) {
                    Set::Move(*o++, x);
                    if (++p1 == e1) return;
                    x = *p1;
                }
                do {
                    Set::Move(*o++, y);
                    if (++p2 == e2) return Copy_Rest(p1, e1, o);
                    y = *p2;
                } while (!Set::Before(x, y));
                Set::Move(*o++, x);
                if (++p1 == e1) return;
                x = *p1;
            }
        }
    }

    // The second run is used up: the rest of the first run follows it.
    static inline void Copy_Rest(const Item* p1, const Item* e1, Item* o) {
        while (p1 != e1) Set::Move(*o++, *p1++);
    }

    // ---- fixed members Run_Sort_5 .. Run_Sort_32 ----

    // Split plan: the size of the first part, which waits in the member's area.
    static constexpr uint32_t First_Part(uint32_t n) {
        constexpr uint8_t plan[33] = {0,  0,  0,  0,  0,  2,  3,  3,  4,  4,  4,  4,  4,  6,  7,  7, 8,
                                      8,  8,  8,  8,  10, 11, 11, 12, 12, 12, 12, 12, 14, 15, 15, 16};
        return plan[n];
    }

    // The area a first part of f items waits in.
    template <uint32_t F>
    static Item* Area() {
        if constexpr (F >= 10)
            return scratch.area_16;
        else if constexpr (F >= 6)
            return scratch.area_8;
        else if constexpr (F == 4)
            return scratch.area_4;
        else if constexpr (F == 3)
            return scratch.area_3;
        else
            return scratch.area_2;
    }

    // Sorts a part of N items by the routine for its size.
    template <uint32_t N>
    static inline void Part(const Item* s, Item* d) {
        if constexpr (N == 2)
            Run_Sort_2_Copy(s, d);
        else if constexpr (N == 3)
            Run_Sort_3(s, d);
        else if constexpr (N == 4)
            Run_Sort_4(s, d);
        else
            Run_Sort_N<N>(s, d);
    }

    template <uint32_t N>
    static void Run_Sort_N(const Item* s, Item* d) {
        static_assert(N >= 5 && N <= 32);
        constexpr uint32_t f = First_Part(N);
        Item* const area = Area<f>();
        Part<f>(s, area);
        if constexpr (N == 12) {
            // Run_Sort_8 would wait in the first 4-item area, which is taken.
            Run_Sort_4(s + 4, scratch.area_4_second);
            Run_Sort_4(s + 8, d + 8);
            Run_Merge(scratch.area_4_second, 4, d + 4, 4);
        } else {
            Part<N - f>(s + f, d + f);
        }
        Run_Merge(area, f, d, N - f);
    }

    // ---- halving levels Run_Sort_Halves_64 .. Run_Sort_Halves_2048 ----

    // N/2 < n <= N: the first floor(n/2) items wait in the level N area.
    template <uint32_t N>
    static void Run_Sort_Halves(const Item* s, Item* d, uint32_t n) {
        const uint32_t h = n >> 1;
        Item* const area = scratch.halves + (N / 2 - 32);
        Up_To<N / 2>(s, area, h);
        Up_To<N / 2>(s + h, d + h, n - h);
        Run_Merge(area, h, d, n - h);
    }

    // 5 <= n <= M: the routine of n's size class.
    template <uint32_t M>
    static inline void Up_To(const Item* s, Item* d, uint32_t n) {
        if constexpr (M == 32)
            Fixed_Entries[n](s, d);
        else if (n > M / 2)
            Run_Sort_Halves<M>(s, d, n);
        else
            Up_To<M / 2>(s, d, n);
    }

    // Entries 3 to 32 by exact count (2 is chosen by Sort, in place or not).
    using Entry = void (*)(const Item*, Item*);
    static constexpr Entry Fixed_Entries[33] = {
        nullptr, nullptr, nullptr, &Run_Sort_3, &Run_Sort_4,
        &Run_Sort_N<5>, &Run_Sort_N<6>, &Run_Sort_N<7>, &Run_Sort_N<8>, &Run_Sort_N<9>, &Run_Sort_N<10>, &Run_Sort_N<11>,
        &Run_Sort_N<12>, &Run_Sort_N<13>, &Run_Sort_N<14>, &Run_Sort_N<15>, &Run_Sort_N<16>, &Run_Sort_N<17>, &Run_Sort_N<18>,
        &Run_Sort_N<19>, &Run_Sort_N<20>, &Run_Sort_N<21>, &Run_Sort_N<22>, &Run_Sort_N<23>, &Run_Sort_N<24>, &Run_Sort_N<25>,
        &Run_Sort_N<26>, &Run_Sort_N<27>, &Run_Sort_N<28>, &Run_Sort_N<29>, &Run_Sort_N<30>, &Run_Sort_N<31>, &Run_Sort_N<32>};
};

}  // namespace kernel
