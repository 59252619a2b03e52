// The heap sort fallback, the lopsided-partition budget of Bucket_Quicksort
// (comparisons counted under orders that keep every partition lopsided), and
// the one-pass check for ordered items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernel/bucket_quicksort.hpp"
#include "kernel/heap_sort.hpp"
#include "kernel/ordered_items.hpp"
#include "kernel_test_sets.hpp"

using namespace kernel_test;

namespace {

// The shuffle makes item order differ from address order, and both directions are compared with
// Stable_Reference on the same shuffled input.
TEST(HeapSort, MatchesTheStableOrder) {
    for (Pattern p : All_Patterns) {
        for (uint32_t n : {2u, 3u, 4u, 10u, 257u, 20000u}) {
            const std::vector<int32_t> keys = Make_Keys(p, n, n * 5 + 1);
            const std::string what = Name(p) + " n=" + std::to_string(n);
            std::vector<uint32_t> items = Addresses(keys);
            std::shuffle(items.begin(), items.end(), std::mt19937(n));
            std::vector<uint32_t> inc = items, dec = items;
            kernel::Heap_Sort<Int_Key_Addresses<1024, false>>(inc.data(), n);
            kernel::Heap_Sort<Int_Key_Addresses<1024, true>>(dec.data(), n);
            EXPECT_EQ(inc, Stable_Reference<false>(items)) << what;
            EXPECT_EQ(dec, Stable_Reference<true>(items)) << what;
        }
    }
}

// ---- orders that make every partition lopsided, comparisons counted ----

uint64_t comparisons = 0;

enum class Answer { Always_Before, Always_After, Never_Equal, Mostly_Before, Random };

// Keys of int32 slots; every Compare_Keys counted and answered as A says
// (Never_Equal: the keys' order, but "after" for equal keys).
template <Answer A>
struct Counted_Keys {
    static constexpr uint32_t Largest_Run = 2048;
    static int Compare_Keys(uint32_t a, uint32_t b) {
        // A file-wide counter, reset by Count_Sort before each sort, counts every comparison.
        ++comparisons;
        switch (A) {
            case Answer::Always_Before: return -1;
            case Answer::Always_After: return 1;
            case Answer::Never_Equal: {
                const int32_t x = *reinterpret_cast<const int32_t*>(uintptr_t(a));
                const int32_t y = *reinterpret_cast<const int32_t*>(uintptr_t(b));
                // Equal keys answer "after" in both directions, so no pair of equal keys is ever
                // consistent.
                return x < y ? -1 : 1;
            }
            // Chaos_Source is shared, so the answers depend on the sequence of calls rather than
            // on the arguments.
            case Answer::Mostly_Before: return (Chaos_Source()() & 15) != 0 ? -1 : 1;
            case Answer::Random: return int(Chaos_Source()() % 3) - 1;
        }
        return 0;
    }
};

template <Answer A>
uint64_t Count_Sort(std::vector<uint32_t>& items, uint32_t cutoff) {
    comparisons = 0;
    // The second pointer is the last item, inclusive, hence data() + size - 1.
    kernel::Bucket_Quicksort<kernel::Address_Set<Counted_Keys<A>>>(items.data(), items.data() + items.size() - 1,
                                                                   cutoff);
    return comparisons;
}

struct Lopsided_Row {
    const char* what;
    uint64_t (*sort)(std::vector<uint32_t>&, uint32_t);
    uint32_t distinct;  // key values of the input (1: all equal)
};

const Lopsided_Row Lopsided_Rows[] = {
    {"always before", Count_Sort<Answer::Always_Before>, 1000000},
    {"always after", Count_Sort<Answer::Always_After>, 1000000},
    {"never equal, all keys equal", Count_Sort<Answer::Never_Equal>, 1},
    {"never equal, two keys", Count_Sort<Answer::Never_Equal>, 2},
    {"before 15 times in 16", Count_Sort<Answer::Mostly_Before>, 1000000},
    {"random answers", Count_Sort<Answer::Random>, 1000000},
};

TEST(BucketQuicksortBound, LopsidedOrdersCostAtMostFourNLog2N) {
    for (const Lopsided_Row& row : Lopsided_Rows) {
        for (uint32_t n : {1000u, 20000u, 200000u}) {
            for (uint32_t cutoff : {1u, 63u, 1023u}) {
                std::mt19937 random(n + cutoff);
                std::vector<int32_t> keys(n);
                // Keys fall in 0..distinct-1; with distinct 1 every key is 0.
                for (int32_t& k : keys) k = int32_t(random() % row.distinct);
                std::vector<uint32_t> items = Addresses(keys);
                const uint64_t count = row.sort(items, cutoff);
                // For n = 1000 the bound is 4 * 1000 * log2(1000), about 39863 comparisons.
                const double bound = 4.0 * n * std::log2(double(n));
                EXPECT_LE(double(count), bound) << row.what << " n=" << n << " cutoff " << cutoff;
                // Under orders like these the output only has to be a permutation, so the sorted
                // item lists are compared with the sorted addresses of the input.
                std::vector<uint32_t> sorted_items = items, input = Addresses(keys);
                std::sort(sorted_items.begin(), sorted_items.end());
                EXPECT_EQ(sorted_items, input) << row.what << " n=" << n << " cutoff " << cutoff;
            }
        }
    }
}

// ---- Sort_If_Ordered ----

// Items carry their key in the high 24 bits and a tag in the low 8: equal
// keys, different items.
int Key_Of(uint32_t item) { return int(item >> 8); }

enum class Input { Ascending, Descending, All_Equal, Last_Pair_Swapped, Random };
struct Ordered_Row {
    Input input;
    bool ordered;  // keys never go down or never go up (n >= 3)
};
const Ordered_Row Ordered_Rows[] = {
    {Input::Ascending, true}, {Input::Descending, true}, {Input::All_Equal, true},
    {Input::Last_Pair_Swapped, false}, {Input::Random, false},
};

std::vector<uint32_t> Ordered_Input(Input input, uint32_t n, uint32_t distinct, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> items(n);
    // All_Equal gives every item key 7; the random low tag keeps the items themselves different.
    for (uint32_t& x : items) x = (input == Input::All_Equal ? 7u : random() % distinct) << 8 | (random() & 0xFF);
    const auto by_key = [](uint32_t a, uint32_t b) { return Key_Of(a) < Key_Of(b); };
    if (input == Input::Ascending || input == Input::Last_Pair_Swapped)
        std::stable_sort(items.begin(), items.end(), by_key);
    // Stable-sorting the reversed view ascending leaves the forward sequence descending by key.
    if (input == Input::Descending) std::stable_sort(items.rbegin(), items.rend(), by_key);
    if (input == Input::Last_Pair_Swapped) {  // the last two keys differ, then swap them
        // The new last item has a key one above the one before it and tag 0; after the swap the
        // sequence ends by going down, which for n >= 3 breaks ascending order.
        items[n - 1] = (uint32_t(Key_Of(items[n - 2])) + 1) << 8;
        std::swap(items[n - 2], items[n - 1]);
    }
    return items;
}

TEST(OrderedItems, OnePassAndTheTieRules) {
    for (const Ordered_Row& row : Ordered_Rows) {
        for (uint32_t n : {2u, 3u, 17u, 1000u}) {
            for (uint32_t distinct : {2u, 50u, 1u << 20}) {
                const std::vector<uint32_t> input = Ordered_Input(row.input, n, distinct, n * 3 + distinct);
                for (bool descending : {false, true}) {
                    for (bool by_value : {false, true}) {
                        const std::string what = "input " + std::to_string(int(row.input)) + " n=" +
                                                 std::to_string(n) + " distinct " + std::to_string(distinct) +
                                                 (descending ? " dec" : " inc") + (by_value ? " by value" : " stable");
                        uint32_t calls = 0;
                        const auto order = [&](uint32_t x, uint32_t y) {
                            ++calls;
                            const int c = (Key_Of(x) > Key_Of(y)) - (Key_Of(x) < Key_Of(y));
                            return descending ? -c : c;
                        };
                        // In place: the items read from the slots they are stored back to.
                        std::vector<uint32_t> slot = input;
                        // item reads the very slots the sort writes back to, which checks that
                        // sorting in place does not overwrite items still to be read.
                        const auto item = [&](uint32_t i) { return slot[i]; };
                        const bool done =
                            by_value ? kernel::Sort_If_Ordered(slot.data(), n, item, order, kernel::Ties_By_Value)
                                     : kernel::Sort_If_Ordered(slot.data(), n, item, order, kernel::Ties_In_Input_Order);
                        const auto key_less = [](uint32_t a, uint32_t b) { return Key_Of(a) < Key_Of(b); };
                        const bool monotone = std::is_sorted(input.begin(), input.end(), key_less) ||
                                              std::is_sorted(input.rbegin(), input.rend(), key_less);
                        // Sort_If_Ordered must report done exactly when the input keys never go
                        // down or never go up.
                        EXPECT_EQ(done, monotone) << what;
                        // For n = 2 the swapped pair is itself monotone, which is why the row's
                        // flag is checked only from n = 3.
                        if (row.input != Input::Random && n >= 3) EXPECT_EQ(monotone, row.ordered) << what;
                        // One pass means at most one comparison per neighbouring pair, n - 1 in
                        // all.
                        EXPECT_LE(calls, n - 1) << what;
                        std::vector<uint32_t> want = input;
                        std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
                            const int c = descending ? Key_Of(b) - Key_Of(a) : Key_Of(a) - Key_Of(b);
                            // want is stable by key in the chosen direction; with Ties_By_Value
                            // equal keys are ordered by item value, otherwise they stay in input
                            // order.
                            return c < 0 || (c == 0 && by_value && a < b);
                        });
                        if (done) {
                            EXPECT_EQ(calls, n - 1) << what;
                            EXPECT_EQ(slot, want) << what;
                        } else {
                            // When the items were not ordered, the slots must still hold the same
                            // items in some order.
                            std::sort(slot.begin(), slot.end());
                            std::sort(want.begin(), want.end());
                            EXPECT_EQ(slot, want) << what << ": not a permutation";
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
