// Bucket_Quicksort and Sort_Address_Bucket against a stable sort of the keys.
#include <gtest/gtest.h>

#include "kernel/bucket_quicksort.hpp"
#include "kernel/run_cutoff.hpp"
#include "kernel_test_sets.hpp"

using namespace kernel_test;

namespace {

class Bucket_Quicksort_Test : public testing::Test {
protected:
    void SetUp() override { saved_ = platform::Read_Control_Word(); }
    void TearDown() override { platform::Load_Control_Word(saved_); }
    uint16_t saved_ = 0;
};

// Sorts the key addresses of `keys` (given in `items` order) and compares the
// result with the stable order; the slots around the range must stay as they were.
template <bool Descending>
void Expect_Stable(std::vector<uint32_t> items, uint32_t cutoff,
                   const std::string& what) {
    using Set = Int_Key_Addresses<1024, Descending>;
    const uint32_t n = uint32_t(items.size());
    const std::vector<uint32_t> expected = Stable_Reference<Descending>(items);
    items.insert(items.begin(), 0xC0FFEE00u);
    items.push_back(0xC0FFEE01u);
    kernel::Bucket_Quicksort<Set>(items.data() + 1, items.data() + n, cutoff);
    ASSERT_EQ(items.front(), 0xC0FFEE00u) << what;
    ASSERT_EQ(items.back(), 0xC0FFEE01u) << what;
    for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(items[k + 1], expected[k]) << what << " at " << k;
}

TEST_F(Bucket_Quicksort_Test, MatchesAStableSortAcrossTheCutoffs) {
    const uint32_t sizes[] = {65, 100, 257, 1000, 1025, 4000, 8184, 8185, 20000, 100000, 262145, 300000};
    for (Pattern p : All_Patterns) {
        for (uint32_t n : sizes) {
            const std::vector<int32_t> keys = Make_Keys(p, n, n + 11);
            const uint32_t cutoff = kernel::Run_Cutoff_Bucket(n, 3);
            const std::string what = Name(p) + " n=" + std::to_string(n);
            Expect_Stable<false>(Addresses(keys), cutoff, what + " inc");
            Expect_Stable<true>(Addresses(keys), cutoff, what + " dec");
            if (HasFatalFailure()) return;
        }
    }
}

// Tiny cut-offs make every range partition down to a few items, which
// exercises the zone moves on every shape of side.
TEST_F(Bucket_Quicksort_Test, SmallCutoffsPartitionDownToTinyRanges) {
    std::mt19937 rng(5);
    for (uint32_t cutoff : {1u, 2u, 3u, 7u, 63u}) {
        for (uint32_t n = 3; n <= 400; n += (n < 80 ? 1 : 13)) {
            for (Pattern p : All_Patterns) {
                const std::vector<int32_t> keys = Make_Keys(p, n, n * 3 + cutoff);
                std::vector<uint32_t> items = Addresses(keys);
                const std::string what = Name(p) + " n=" + std::to_string(n) + " cutoff " + std::to_string(cutoff);
                Expect_Stable<false>(items, cutoff, what);
                std::shuffle(items.begin(), items.end(), rng);
                Expect_Stable<true>(items, cutoff, what + " shuffled dec");
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Keys with a handful of values in large equal blocks, items out of address
// order: each block must come back in address order.
TEST_F(Bucket_Quicksort_Test, EqualBlocksComeOutInAddressOrder) {
    std::mt19937 rng(8);
    for (uint32_t distinct : {1u, 2u, 3u, 10u}) {
        for (uint32_t n : {70u, 300u, 5000u, 50000u}) {
            std::vector<int32_t> keys(n);
            for (auto& k : keys) k = int32_t(rng() % distinct);
            std::vector<uint32_t> items = Addresses(keys);
            std::shuffle(items.begin(), items.end(), rng);
            Expect_Stable<false>(items, 63, "distinct " + std::to_string(distinct) + " n=" + std::to_string(n));
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Bucket_Quicksort_Test, SortAddressBucketPicksRunTableOrQuicksort) {
    using Set = Int_Key_Addresses<1024>;
    for (uint32_t n : {2u, 3u, 64u, 65u, 512u, 513u, 8184u, 8185u, 262145u}) {
        for (unsigned shift : {3u, 4u}) {
            const std::vector<int32_t> keys = Make_Keys(Pattern::Few_Distinct, n, n);
            std::vector<uint32_t> items = Addresses(keys);
            const std::vector<uint32_t> expected = Stable_Reference<false>(items);
            kernel::Sort_Address_Bucket<Set>(Address_Of(items.data()), n, shift);
            ASSERT_EQ(items, expected) << "n=" << n << " shift " << shift;
        }
    }
}

}  // namespace
