// Run_Table against std::sort / std::stable_sort for every count, in place and
// out of place, with value sets and address sets of every largest run.
#include <gtest/gtest.h>

#include "kernel/address_sort.hpp"
#include "kernel/run_table.hpp"
#include "kernel_test_sets.hpp"

using namespace kernel_test;

namespace {

// Canary items fill eight slots on each side of the range under test, so any write before or after
// the n items changes one of them.
constexpr uint32_t Canary_Items = 8;

// Sorts `input` with Run_Table<Set> both out of place (into a destination
// framed by canaries) and in place; returns false and reports on the first
// difference from `expected`.
template <class Set, class Same>
void Expect_Sorts(const std::vector<typename Set::Item>& input, const std::vector<typename Set::Item>& expected,
                  const typename Set::Item& canary, Same same, const std::string& what) {
    using Item = typename Set::Item;
    const uint32_t n = uint32_t(input.size());

    // A copy is sorted so the out-of-place call can be checked afterwards for leaving its input
    // untouched.
    std::vector<Item> source = input;
    std::vector<Item> frame(n + 2 * Canary_Items, canary);
    Item* destination = frame.data() + Canary_Items;
    // Out of place: distinct source and destination, with the destination framed by canaries.
    kernel::Run_Table<Set>::Sort(source.data(), destination, n);
    for (uint32_t k = 0; k < n; ++k)
        ASSERT_TRUE(same(destination[k], expected[k])) << what << " out of place, n=" << n << " at " << k;
    for (uint32_t k = 0; k < Canary_Items; ++k) {
        ASSERT_TRUE(same(frame[k], canary)) << what << " wrote before the destination, n=" << n;
        ASSERT_TRUE(same(frame[Canary_Items + n + k], canary)) << what << " wrote after the destination, n=" << n;
    }
    for (uint32_t k = 0; k < n; ++k) ASSERT_TRUE(same(source[k], input[k])) << what << " changed the source, n=" << n;

    // In place: the same framed pointer is both source and destination, so the canaries also catch
    // the in-place path writing past either end.
    std::vector<Item> in_place(n + 2 * Canary_Items, canary);
    std::copy(input.begin(), input.end(), in_place.begin() + Canary_Items);
    kernel::Run_Table<Set>::Sort(in_place.data() + Canary_Items, in_place.data() + Canary_Items, n);
    for (uint32_t k = 0; k < n; ++k)
        ASSERT_TRUE(same(in_place[Canary_Items + k], expected[k])) << what << " in place, n=" << n << " at " << k;
    for (uint32_t k = 0; k < Canary_Items; ++k) {
        ASSERT_TRUE(same(in_place[k], canary)) << what << " in place wrote before the range, n=" << n;
        ASSERT_TRUE(same(in_place[Canary_Items + n + k], canary)) << what << " in place wrote after, n=" << n;
    }
}

template <uint32_t Largest>
void Check_Int_Values() {
    using Set = Int_Values<Largest>;
    for (Pattern p : All_Patterns) {
        for (uint32_t n = 2; n <= Largest; ++n) {
            const std::vector<int32_t> input = Make_Keys(p, n, n * 7 + 1);
            std::vector<int32_t> expected = input;
            // Equal int values cannot be told apart, so std::sort's unstable order is a valid
            // reference here.
            std::sort(expected.begin(), expected.end());
            Expect_Sorts<Set>(input, expected, int32_t(0x5A5A5A5A), std::equal_to<int32_t>(),
                              "int values " + Name(p));
            // An ASSERT failure inside Expect_Sorts returns only from that helper, so the loop
            // checks for it and stops rather than reporting every later count too.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Key addresses, given in ascending address order and, for the patterns with
// repeated keys, also shuffled: equal keys must come out by ascending address.
template <uint32_t Largest, bool Descending>
void Check_Key_Addresses() {
    using Set = Int_Key_Addresses<Largest, Descending>;
    // One fixed-seed engine serves every pattern and count, so the shuffles repeat from run to
    // run.
    std::mt19937 shuffle(99);
    for (Pattern p : All_Patterns) {
        for (uint32_t n = 2; n <= Largest; ++n) {
            const std::vector<int32_t> keys = Make_Keys(p, n, n * 13 + 5);
            // Items are the keys' addresses in ascending address order; the reference orders by
            // key in the set's direction and equal keys by ascending address, whatever order they
            // arrive in.
            std::vector<uint32_t> items = Addresses(keys);
            const std::vector<uint32_t> expected = Stable_Reference<Descending>(items);
            const std::string what = std::string("key addresses ") + (Descending ? "dec " : "inc ") + Name(p);
            Expect_Sorts<Set>(items, expected, 0xDEADBEEFu, std::equal_to<uint32_t>(), what);
            if (p == Pattern::Few_Distinct || p == Pattern::Random || p == Pattern::All_Equal) {
                // After a shuffle the input order no longer matches address order, so ties left in
                // input order would fail the reference.
                std::shuffle(items.begin(), items.end(), shuffle);
                Expect_Sorts<Set>(items, expected, 0xDEADBEEFu, std::equal_to<uint32_t>(), what + " shuffled");
            }
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Each test covers every count from 2 up to the set's largest run.
TEST(Run_Table, IntValuesEveryCountTo1024) { Check_Int_Values<1024>(); }
TEST(Run_Table, IntValuesEveryCountTo2048) { Check_Int_Values<2048>(); }
TEST(Run_Table, KeyAddressesEveryCountTo1024Ascending) { Check_Key_Addresses<1024, false>(); }
TEST(Run_Table, KeyAddressesEveryCountTo1024Descending) { Check_Key_Addresses<1024, true>(); }
TEST(Run_Table, KeyAddressesEveryCountTo2048) { Check_Key_Addresses<2048, false>(); }

TEST(Run_Table, AddressTableEveryCountTo256) {
    std::mt19937 rng(3);
    for (uint32_t n = 2; n <= 256; ++n) {
        std::vector<uint32_t> input(n);
        // A quarter of the values carry bit 31 and the rest lie in 0..49, so values must compare
        // as unsigned, 0x80000000 after 49, and the narrow ranges force many duplicates.
        for (auto& v : input) v = rng() % 4 == 0 ? 0x80000000u + rng() % 50 : rng() % 50;
        std::vector<uint32_t> expected = input;
        std::sort(expected.begin(), expected.end());
        Expect_Sorts<kernel::Unsigned_Items>(input, expected, 0x12345678u, std::equal_to<uint32_t>(), "unsigned");
        if (HasFatalFailure()) return;
    }
}

// Value items whose order ignores half of each item: equal keys may come out
// in any order, but the output is ordered and each item appears once.
TEST(Run_Table, TaggedValuesComeOutAsASortedPermutation) {
    // Tagged_Values orders by descending key only, so the check is that keys never rise, each tag
    // appears once and each key is the one its tag started with.
    for (Pattern p : {Pattern::All_Equal, Pattern::Few_Distinct, Pattern::Random, Pattern::Reversed}) {
        for (uint32_t n = 2; n <= 1024; ++n) {
            const std::vector<int32_t> keys = Make_Keys(p, n, n);
            std::vector<Tagged> items(n);
            for (uint32_t k = 0; k < n; ++k) items[k] = {keys[k], k};
            for (bool in_place : {false, true}) {
                // The fill tag equals no valid tag, so a slot never written fails the range check.
                std::vector<Tagged> out(n, Tagged{0, 0xFFFFFFFFu});
                std::vector<Tagged> source = items;
                kernel::Run_Table<Tagged_Values>::Sort(source.data(), in_place ? source.data() : out.data(), n);
                const std::vector<Tagged>& result = in_place ? source : out;
                std::vector<bool> seen(n, false);
                for (uint32_t k = 0; k < n; ++k) {
                    ASSERT_LT(result[k].tag, n) << Name(p) << " n=" << n;
                    ASSERT_FALSE(seen[result[k].tag]) << Name(p) << " n=" << n << " duplicates an item";
                    seen[result[k].tag] = true;
                    ASSERT_EQ(result[k].key, keys[result[k].tag]);
                    if (k) {
                        ASSERT_GE(result[k - 1].key, result[k].key) << Name(p) << " n=" << n << " at " << k;
                    }
                }
            }
        }
    }
}

// A set that moves only bytes 0 to 9 of its 16-byte items: the kernel must
// write every item through the set, so bytes 10 to 15 of the destination keep
// whatever they held.
TEST(Run_Table, SixteenByteItemsAreWrittenOnlyThroughTheSet) {
    // Every count from 2 to 40, then every 37th count up to 1002.
    for (uint32_t n = 2; n <= 1024; n += (n < 40 ? 1 : 37)) {
        const std::vector<int32_t> keys = Make_Keys(Pattern::Few_Distinct, n, n);
        std::vector<Slot> source(n);
        for (uint32_t k = 0; k < n; ++k) {
            // Key, tag and extra lie in bytes 0 to 9, which Move copies; the padding in bytes 10
            // to 15 is set to 0x11 so any copying of it would show.
            source[k] = Slot{keys[k], k, uint16_t(k * 3), {}};
            memset(source[k].pad, 0x11, sizeof source[k].pad);
        }
        for (bool in_place : {false, true}) {
            std::vector<Slot> out(n);
            // Out of place the destination padding starts as 0xEE and must stay so; in place it is
            // the source's 0x11, which must stay too.
            for (auto& s : out) memset(&s, 0xEE, sizeof s);
            std::vector<Slot> work = source;
            Slot* destination = in_place ? work.data() : out.data();
            kernel::Run_Table<Slot_Values>::Sort(work.data(), destination, n);
            std::vector<bool> seen(n, false);
            for (uint32_t k = 0; k < n; ++k) {
                const Slot& s = destination[k];
                ASSERT_LT(s.tag, n);
                ASSERT_FALSE(seen[s.tag]);
                seen[s.tag] = true;
                ASSERT_EQ(s.key, keys[s.tag]);
                ASSERT_EQ(s.extra, uint16_t(s.tag * 3));
                if (k) {
                    ASSERT_LE(destination[k - 1].key, s.key) << "n=" << n;
                }
                for (uint8_t b : s.pad) {
                    ASSERT_EQ(b, in_place ? 0x11 : 0xEE) << "n=" << n << " slot " << k;
                }
            }
        }
    }
}

// Leaves and the smallest members see every order of distinct keys.
TEST(Run_Table, EveryPermutationUpToSeven) {
    // Every order of n distinct keys, 5040 orders at n = 7; the canary -1 differs from every key
    // 0..6.
    for (uint32_t n = 2; n <= 7; ++n) {
        std::vector<int32_t> perm(n);
        for (uint32_t k = 0; k < n; ++k) perm[k] = int32_t(k);
        do {
            std::vector<int32_t> expected = perm;
            std::sort(expected.begin(), expected.end());
            Expect_Sorts<Int_Values<1024>>(perm, expected, -1, std::equal_to<int32_t>(), "permutation");
            if (HasFatalFailure()) return;
        } while (std::next_permutation(perm.begin(), perm.end()));
    }
}

// Counts each Move in a static counter that the test resets before each case.
struct Counting {
    using Item = int32_t;
    static constexpr uint32_t Largest_Run = 1024;
    static inline int moves = 0;
    static bool Before(const Item& a, const Item& b) { return a < b; }
    static void Move(Item& d, const Item& s) {
        ++moves;
        d = s;
    }
};

// Run_Sort_2 in place writes nothing when the pair is already in order.
TEST(Run_Table, TwoItemsInOrderAreNotWritten) {
    const struct {
        int32_t a, b;
        int moves;
    } cases[] = {{1, 2, 0}, {3, 3, 0}, {5, 4, 2}};
    for (const auto& c : cases) {
        int32_t pair[2] = {c.a, c.b};
        Counting::moves = 0;
        kernel::Run_Table<Counting>::Sort(pair, pair, 2);
        EXPECT_EQ(Counting::moves, c.moves) << c.a << "," << c.b;
        EXPECT_LE(pair[0], pair[1]);
    }
}

}  // namespace
