// Run_Cutoff in both forms and the cube roots behind them.
#include <gtest/gtest.h>

#include <random>

#include "kernel/run_cutoff.hpp"
#include "platform/platform.hpp"

namespace {

// The cut-offs leave the sorting control word loaded (invalid operation
// unmasked); the test process gets its own word back after each test.
class Cube_Roots : public testing::Test {
protected:
    // Each test records the current control word and gets it back afterwards, even on failure,
    // because the cube-root helpers load the sorting or callback word and leave it loaded.
    void SetUp() override { saved_ = platform::Read_Control_Word(); }
    void TearDown() override { platform::Load_Control_Word(saved_); }
    uint16_t saved_ = 0;
};

// The largest k with k^3 < n, by integer arithmetic.
uint32_t Largest_Cube_Below(uint32_t n) {
    // A 64-bit k keeps (k+1)^3 from overflowing; n = 27 stops at k = 2, since 3^3 is not below 27.
    uint64_t k = 0;
    while ((k + 1) * (k + 1) * (k + 1) < n) ++k;
    return uint32_t(k);
}

TEST_F(Cube_Roots, TruncatedRootIsTheLargestIntegerWhoseCubeIsBelowN) {
    // Every cube in range, with its neighbourhood.
    for (uint64_t k = 64; k <= 1024; ++k) {
        const uint64_t cube = k * k * k;
        for (int64_t d = -40; d <= 40; ++d) {
            const int64_t n = int64_t(cube) + d;
            if (n < 262145 || n > (int64_t(1) << 30)) continue;
            // n = k^3 + d has root k - 1 when d is at most 0 and k otherwise; the bounds keep n
            // within 64^3 + 1 = 262145 through 2^30, e.g. 274625 = 65^3 gives 64.
            const uint32_t expected = uint32_t(d <= 0 ? k - 1 : k);
            ASSERT_EQ(platform::Truncated_Cube_Root(uint32_t(n), platform::Sorting_Word), expected) << "n=" << n;
        }
    }
    // And everywhere in between.
    std::mt19937 rng(7);
    for (int s = 0; s < 20000; ++s) {
        const uint32_t n = 262145 + rng() % ((1u << 30) - 262144);
        ASSERT_EQ(platform::Truncated_Cube_Root(n, platform::Sorting_Word), Largest_Cube_Below(n)) << "n=" << n;
    }
    EXPECT_EQ(platform::Truncated_Cube_Root(65 * 65 * 65, platform::Sorting_Word), 64u);
    EXPECT_EQ(platform::Truncated_Cube_Root(65 * 65 * 65 + 1, platform::Sorting_Word), 65u);
    EXPECT_EQ(platform::Truncated_Cube_Root(1u << 30, platform::Sorting_Word), 1023u);
    // The masked bits show that the helper left Sorting_Word loaded.
    EXPECT_EQ(platform::Read_Control_Word() & 0x1F3F, platform::Sorting_Word & 0x1F3F);
}

TEST_F(Cube_Roots, BucketForm) {
    const struct {
        uint32_t n;
        unsigned shift;
        uint32_t cutoff;
    } cases[] = {
        {2, 3, 63},        {64, 3, 63},        {512, 3, 64},          {8183, 3, 1022},
        {8184, 3, 1023},   {262144, 3, 1023},  {262145, 3, 64},       {274625, 3, 64},  // 65^3
        {274626, 3, 65},   {1u << 30, 3, 1023}, {16367, 4, 1022},     {16368, 4, 1023},
        {262144, 4, 1023}, {262145, 4, 64},     {1000, 4, 63},        {0x3FFFFFFF, 3, 1023},
        {1000000, 3, 99},  {1000001, 3, 100},
    };
    // Below 262145 the expected cutoffs equal n >> shift held between 63 and 1023, e.g. 8184 >> 3
    // = 1023 but 8183 gives 1022; above it they equal the truncated cube root, e.g. 1000000 gives
    // 99 and 1000001 gives 100.
    for (const auto& c : cases)
        EXPECT_EQ(kernel::Run_Cutoff_Bucket(c.n, c.shift), c.cutoff) << "n=" << c.n << " shift " << c.shift;
}

TEST_F(Cube_Roots, FactorForm) {
    const double inf_like = 1e300;
    const struct {
        uint32_t n;
        double factor, factor_max;
        int32_t t_max, cutoff;
    } cases[] = {
        {32005, 2.0, 2.0, 1023, 63},          {32006, 2.0, 2.0, 1023, 64},
        {1000000, 0.0, 2.0, 1023, 63},        {1000000, -5.0, 2.0, 1023, 63},
        {1000000, -0.0, 2.0, 1023, 63},       {1000000, 1.0, 2.0, 1023, 100},
        {1000000, 1.5, 2.0, 1023, 150},       {1u << 30, inf_like, 2.0, 1023, 1023},
        {1u << 30, 2.0, 2.0, 1023, 1023},     {1u << 30, inf_like, 3.0, 2047, 2047},
        {8000000, inf_like, 3.0, 2047, 600},  {8000000, inf_like, 2.0, 1023, 400},
        {3, 1.0, 2.0, 1023, 63},
    };
    // The expected cutoffs equal cbrt(n) times the factor capped at factor_max, rounded, capped at
    // t_max and at least 63: 32005 and 32006 fall on either side of 2·cbrt(n) = 63.5, 8000000
    // gives 200·3 = 600 or 200·2 = 400, and factors of zero or below give 63.
    for (const auto& c : cases)
        EXPECT_EQ(kernel::Run_Cutoff_Factor(c.n, c.factor, c.factor_max, c.t_max, platform::Sorting_Word), c.cutoff)
            << "n=" << c.n << " factor " << c.factor;
    // The factor form leaves the given sorting word loaded.
    kernel::Run_Cutoff_Factor(1000, 1.0, 3.0, 2047, platform::Callback_Word);
    // Called with Callback_Word, the factor form must leave that word loaded instead.
    EXPECT_EQ(platform::Read_Control_Word() & 0x1F3F, platform::Callback_Word & 0x1F3F);
}

}  // namespace
