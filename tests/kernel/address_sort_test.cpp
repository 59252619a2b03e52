// Address_Quicksort and Pivot_Pick.
#include <gtest/gtest.h>

#include "kernel/address_sort.hpp"
#include "kernel/pivot.hpp"
#include "kernel_test_sets.hpp"

using namespace kernel_test;

namespace {

// Pivot_From_Stamp must return an inner position, 1 to m - 2, for every m from 3 up, whatever the
// stamp.
TEST(Pivot_Pick, NeverTheFirstOrTheLastItem) {
    std::mt19937 rng(1);
    for (uint32_t m = 3; m <= 5000; ++m) {
        for (int k = 0; k < 64; ++k) {
            const uint32_t p = kernel::Pivot_From_Stamp(m, rng());
            ASSERT_GE(p, 1u) << "m=" << m;
            ASSERT_LE(p, m - 2) << "m=" << m;
        }
    }
    // Extreme sizes up to 0xFFFFFFFF, paired with extreme stamps, probe whether scaling a stamp to
    // the range can step outside it.
    const uint32_t extremes[] = {3, 4, 0x40000000u, 0x40000001u, 0xFFFFFFFFu};
    for (uint32_t m : extremes) {
        for (uint32_t stamp : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            const uint32_t p = kernel::Pivot_From_Stamp(m, stamp);
            EXPECT_GE(p, 1u);
            EXPECT_LE(p, m - 2);
        }
    }
    for (int k = 0; k < 1000; ++k) {
        // Pivot_Pick draws its own stamp, so only its range can be checked here.
        const uint32_t p = kernel::Pivot_Pick(1000);
        ASSERT_GE(p, 1u);
        ASSERT_LE(p, 998u);
    }
}

// The low stamp bits reach every inner position of a small range.
TEST(Pivot_Pick, ReachesEveryInnerPosition) {
    for (uint32_t m = 3; m <= 70; ++m) {
        std::vector<bool> hit(m, false);
        // For each m, 256 consecutive stamps must land on every one of the m - 2 inner positions;
        // m = 70 needs all 68.
        for (uint32_t stamp = 0; stamp < 256; ++stamp) hit[kernel::Pivot_From_Stamp(m, stamp)] = true;
        for (uint32_t p = 1; p + 1 < m; ++p) EXPECT_TRUE(hit[p]) << "m=" << m << " p=" << p;
    }
}

enum class Block { Ascending, Descending, Two_Runs, Random, High_Values, Duplicates };

std::vector<uint32_t> Make_Block(Block b, uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    for (uint32_t k = 0; k < n; ++k) {
        switch (b) {
            case Block::Ascending: v[k] = 0x1000 + 4 * k; break;
            case Block::Descending: v[k] = 0xFFFFFFF0u - 4 * k; break;
            // Two interleaved ascending runs: for n = 4 the values are 0x100, 0x108, 0x104, 0x10C.
            case Block::Two_Runs: v[k] = k < n / 2 ? 0x100 + 8 * k : 0x104 + 8 * (k - n / 2); break;
            case Block::Random: v[k] = rng(); break;
            // Values lie on both sides of 0x80000000, so a signed comparison would put the high
            // half first.
            case Block::High_Values: v[k] = (rng() & 1 ? 0x80000000u : 0u) + rng() % 1000; break;
            // Five small values alternate with five near the top, giving many duplicates at both
            // ends of the range.
            case Block::Duplicates: v[k] = rng() % 5 + (k % 2 ? 0xFFFFFFF0u : 0u); break;
        }
    }
    return v;
}

TEST(Address_Quicksort, SortsBlocksAscendingByUnsignedValue) {
    std::vector<uint32_t> sizes;
    for (uint32_t n = 2; n <= 600; ++n) sizes.push_back(n);
    for (uint32_t n : {1000u, 1023u, 1024u, 1025u, 4095u, 4096u, 4097u, 20000u, 100000u}) sizes.push_back(n);
    for (Block b : {Block::Ascending, Block::Descending, Block::Two_Runs, Block::Random, Block::High_Values,
                    Block::Duplicates}) {
        for (uint32_t n : sizes) {
            const std::vector<uint32_t> input = Make_Block(b, n, n);
            std::vector<uint32_t> expected = input;
            std::sort(expected.begin(), expected.end());
            // One sentinel slot on each side catches any write outside the n items.
            std::vector<uint32_t> work(n + 2, 0xA5A5A5A5u);
            std::copy(input.begin(), input.end(), work.begin() + 1);
            // The second argument is the last item itself, not one past it: the items start at
            // data() + 1, so the last is at data() + n.
            kernel::Address_Quicksort(work.data() + 1, work.data() + n);
            ASSERT_EQ(work.front(), 0xA5A5A5A5u) << "block " << int(b) << " n=" << n;
            ASSERT_EQ(work.back(), 0xA5A5A5A5u) << "block " << int(b) << " n=" << n;
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), work.begin() + 1))
                << "block " << int(b) << " n=" << n;
        }
    }
}

}  // namespace
