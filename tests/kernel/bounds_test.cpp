// Every routine stays inside its range, even when the comparison answers at
// random (a broken callback): the range lies flush against an inaccessible
// page on either side, so any access beyond it faults.
#include <gtest/gtest.h>

#include "kernel/address_sort.hpp"
#include "kernel/bucket_quicksort.hpp"
#include "kernel/run_table.hpp"
#include "kernel_test_sets.hpp"

using namespace kernel_test;

namespace {

// A value set whose Before answers at random (the merge's tie-rule path).
struct Chaos_Values {
    using Item = int32_t;
    // Largest_Run equals the largest n that the Run_Table test sorts with this set (2048).
    static constexpr uint32_t Largest_Run = 2048;
    // Both items are ignored and the low bit of Chaos_Source's next draw decides, so the same pair
    // can answer differently on two calls; no order holds, and only the multiset of the result can
    // be checked.
    static bool Before(const Item&, const Item&) { return Chaos_Source()() & 1; }
    static void Move(Item& d, const Item& s) { d = s; }
};

// Items 0x1000 + 4k with some repeats, so the zones have equal values too.
std::vector<uint32_t> Items(uint32_t n) {
    std::vector<uint32_t> v(n);
    // Example: k = 2 and k = 5 both give 0x1000 + 8 = 0x1008, a repeat; k = 7 gives 0x1000 + 28
    // with the top bit set, 0x8000101C; k = 0 gives 0x80001000.
    for (uint32_t k = 0; k < n; ++k) v[k] = 0x1000 + 4 * (k % 5 == 0 ? k / 2 : k) + (k % 7 == 0 ? 0x80000000u : 0);
    return v;
}

// n items placed at the low edge or against the high edge of a guarded block.
template <class T>
T* Place(const Guarded_Block& block, uint32_t n, bool high_edge) {
    // With high_edge the pointer is moved back n items from High(), so the last item ends exactly
    // at High(); otherwise the first item starts at Low().
    return high_edge ? reinterpret_cast<T*>(block.High()) - n : reinterpret_cast<T*>(block.Low());
}

template <class T>
bool Same_Multiset(const T* got, std::vector<T> expected) {
    // Only expected.size() items are read from got, and expected is taken by value, so sorting it
    // leaves the caller's vector as it was.
    std::vector<T> result(got, got + expected.size());
    std::sort(result.begin(), result.end());
    std::sort(expected.begin(), expected.end());
    return result == expected;
}

TEST(Bounds, BucketQuicksortWithARandomComparison) {
    // Sized for the largest n in the loop below, 60000 four-byte items.
    Guarded_Block block(60000 * 4);
    ASSERT_TRUE(block.Ok());
    for (uint32_t cutoff : {1u, 7u, 63u, 1023u}) {
        for (uint32_t n : {3u, 4u, 9u, 65u, 300u, 1025u, 5000u, 60000u}) {
            for (bool high_edge : {false, true}) {
                const std::vector<uint32_t> input = Items(n);
                uint32_t* range = Place<uint32_t>(block, n, high_edge);
                std::copy(input.begin(), input.end(), range);
                // The range is given by its first and last item (range + n - 1), not one past the
                // end.
                kernel::Bucket_Quicksort<Chaos_Addresses<1024>>(range, range + n - 1, cutoff);
                ASSERT_TRUE(Same_Multiset(range, input)) << "n=" << n << " cutoff " << cutoff;
            }
        }
    }
}

TEST(Bounds, RunTableWithARandomComparison) {
    // Each block holds the largest n, 2048 items, so either edge placement fits.
    Guarded_Block source_block(2048 * 4), destination_block(2048 * 4);
    ASSERT_TRUE(source_block.Ok() && destination_block.Ok());
    for (uint32_t n = 2; n <= 2048; ++n) {
        const std::vector<uint32_t> input = Items(n);
        for (bool high_edge : {false, true}) {
            uint32_t* range = Place<uint32_t>(source_block, n, high_edge);
            std::copy(input.begin(), input.end(), range);
            // The same pointer as source and destination sorts in place.
            kernel::Run_Table<Chaos_Addresses<2048>>::Sort(range, range, n);
            ASSERT_TRUE(Same_Multiset(range, input)) << "in place n=" << n;

            std::copy(input.begin(), input.end(), range);
            // The destination sits at the opposite edge from the source, so both pairings of edges
            // are covered.
            uint32_t* destination = Place<uint32_t>(destination_block, n, !high_edge);
            kernel::Run_Table<Chaos_Addresses<2048>>::Sort(range, destination, n);
            ASSERT_TRUE(Same_Multiset(destination, input)) << "out of place n=" << n;

            // The same source memory is reused as int32_t items at the same edge.
            int32_t* values = Place<int32_t>(source_block, n, high_edge);
            for (uint32_t k = 0; k < n; ++k) values[k] = int32_t(input[k]);
            kernel::Run_Table<Chaos_Values>::Sort(values, values, n);
            // The conversion matches the one in the fill loop, so items with the top bit set
            // compare equal on both sides.
            std::vector<int32_t> expected(input.begin(), input.end());
            ASSERT_TRUE(Same_Multiset(values, expected)) << "values n=" << n;
        }
    }
}

TEST(Bounds, AddressQuicksortAtThePageEdges) {
    Guarded_Block block(100000 * 4);
    ASSERT_TRUE(block.Ok());
    // A fixed seed keeps every run's inputs the same.
    std::mt19937 rng(4);
    for (uint32_t n : {2u, 256u, 257u, 258u, 1000u, 100000u}) {
        for (bool high_edge : {false, true}) {
            // Shape 0 is random, shape 1 is strictly descending from 0xFFFFFFFF, and shape 2 holds
            // only 0 and 0x80000000, because 2 << 31 wraps to 0 in 32 bits.
            for (int shape = 0; shape < 3; ++shape) {
                std::vector<uint32_t> input(n);
                for (uint32_t k = 0; k < n; ++k)
                    input[k] = shape == 0 ? rng() : shape == 1 ? 0xFFFFFFFFu - k : uint32_t(rng() % 3) << 31;
                uint32_t* range = Place<uint32_t>(block, n, high_edge);
                std::copy(input.begin(), input.end(), range);
                // The real order applies here, so the whole sorted sequence is compared, not just
                // the multiset.
                kernel::Address_Quicksort(range, range + n - 1);
                std::sort(input.begin(), input.end());
                ASSERT_TRUE(std::equal(input.begin(), input.end(), range)) << "n=" << n << " shape " << shape;
            }
        }
    }
}

}  // namespace
