// Input_Order and Bucket_Split against plain references.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kernel/bucket_split.hpp"
#include "kernel/input_order.hpp"

namespace {

// Draws n keys in 0..distinct-1 from a seeded generator; distinct 1 makes every key equal, while
// 1000000 makes repeats rare.
std::vector<uint32_t> Keys(size_t n, uint32_t distinct, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> keys(n);
    for (auto& k : keys) k = random() % distinct;
    return keys;
}

TEST(InputOrder, ScanOrderMatchesTheDefinition) {
    for (size_t n : {1u, 2u, 3u, 10u, 1000u}) {
        for (uint32_t distinct : {1u, 2u, 5u, 1000000u}) {
            std::vector<uint32_t> keys = Keys(n, distinct, uint32_t(n + distinct));
            // The forms build on each other: raw, then ascending, then descending, then that
            // descending array with its middle and last keys swapped, which stays sorted only if
            // those two keys tie, so the expectations come from std::is_sorted each time.
            for (int form = 0; form < 4; ++form) {
                if (form == 1) std::sort(keys.begin(), keys.end());
                if (form == 2) std::sort(keys.begin(), keys.end(), std::greater<uint32_t>());
                if (form == 3 && n > 2) std::swap(keys[n / 2], keys[n - 1]);
                // Up must mean non-decreasing and down non-increasing, so n = 1 or all-equal keys
                // must report both flags true.
                const kernel::Order_Scan scan = kernel::Scan_Order(uint32_t(n), [&](uint32_t i) { return keys[i]; });
                EXPECT_EQ(scan.up, std::is_sorted(keys.begin(), keys.end())) << n << " " << distinct << " " << form;
                EXPECT_EQ(scan.down, std::is_sorted(keys.begin(), keys.end(), std::greater<uint32_t>()))
                    << n << " " << distinct << " " << form;
            }
        }
    }
}

TEST(InputOrder, ReversalsKeepTiesInOrder) {
    for (size_t n : {1u, 2u, 3u, 17u, 1000u}) {
        for (uint32_t distinct : {1u, 3u, 1000000u}) {
            std::vector<uint32_t> keys = Keys(n, distinct, uint32_t(n * 7 + distinct));
            // The reference is the stable ascending order of positions: keys {5, 3, 3} give {1, 2,
            // 0}, with the tied positions 1 and 2 kept in that order rather than reversed.
            std::sort(keys.begin(), keys.end(), std::greater<uint32_t>());
            // The stable ascending order of positions.
            std::vector<uint32_t> want(n);
            for (uint32_t i = 0; i < n; ++i) want[i] = i;
            std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
            // No valid position has this value, so a slot the callback never writes shows up as a
            // mismatch.
            std::vector<uint32_t> got(n, 0xFFFFFFFFu);
            kernel::Reverse_Keeping_Ties(
                uint32_t(n), [&](uint32_t k, uint32_t m) { got[k] = m; },
                [&](uint32_t a, uint32_t b) { return keys[a] == keys[b]; });
            EXPECT_EQ(got, want) << n << " " << distinct;
            // The same on items that carry their key and position.
            std::vector<uint64_t> items(n);
            // With the key in the high half and the position in the low half, plain integer order
            // is key order with ties by ascending position, so is_sorted checks the reversal and
            // its tie order at once.
            for (uint32_t i = 0; i < n; ++i) items[i] = (uint64_t(keys[i]) << 32) | i;
            kernel::Reverse_Items_Keeping_Ties(items.data(), uint32_t(n),
                                               [](uint64_t a, uint64_t b) { return (a >> 32) == (b >> 32); });
            EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << n << " " << distinct;
        }
    }
}

template <class Prefix>
void Expect_Monotone_Map(uint32_t seed) {
    std::mt19937_64 random(seed);
    for (unsigned bits : {1u, 4u, 16u}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<Prefix> p(200);
            // A random width of 1 to the type's bit count varies the prefix range from a single
            // value to nearly the whole type.
            const unsigned width = unsigned(random() % (sizeof(Prefix) * 8)) + 1;
            for (auto& v : p) v = Prefix(random()) >> (sizeof(Prefix) * 8 - width);
            std::sort(p.begin(), p.end());
            // Along the sorted prefixes Up must never fall and Down must never rise, both staying
            // below 2^bits, with the smallest prefix in Up bucket 0 and the largest in Down bucket
            // 0.
            const auto map = kernel::Range_Buckets<Prefix>::Of(p.front(), p.back(), bits);
            for (size_t i = 0; i < p.size(); ++i) {
                ASSERT_LT(map.Up(p[i]), 1u << bits);
                ASSERT_LT(map.Down(p[i]), 1u << bits);
                if (i > 0) {
                    ASSERT_LE(map.Up(p[i - 1]), map.Up(p[i]));
                    ASSERT_GE(map.Down(p[i - 1]), map.Down(p[i]));
                }
            }
            EXPECT_EQ(map.Up(p.front()), 0u);
            EXPECT_EQ(map.Down(p.back()), 0u);
        }
    }
}

TEST(InputOrder, RangeBucketsAreMonotoneAndInRange) {
    Expect_Monotone_Map<uint32_t>(1);
    Expect_Monotone_Map<uint64_t>(2);
}

TEST(InputOrder, BucketSplitSortsStably) {
    using Split = kernel::Bucket_Split<uint32_t, 1024>;
    for (uint32_t count : {2u, 16u, 100u, 1024u}) {
        for (uint32_t distinct : {1u, 3u, 50u, 1000000u}) {
            for (bool up : {true, false}) {
                const std::vector<uint32_t> keys = Keys(count, distinct, count + distinct + up);
                // Items are positions; their keys are looked up.
                std::vector<uint32_t> items(count);
                for (uint32_t i = 0; i < count; ++i) items[i] = i;
                auto before = [&](uint32_t a, uint32_t b) { return up ? keys[a] < keys[b] : keys[b] < keys[a]; };
                // Split must return false exactly when every key equals the first; the test then
                // stable-sorts the items itself, which matches the reference only if Split left
                // them in position order, since all keys tie.
                const bool split = Split::Split(
                    items.data(), count, up, [&](uint32_t item) { return keys[item]; },
                    [&](uint32_t* part, uint32_t k) { std::stable_sort(part, part + k, before); });
                EXPECT_EQ(split, distinct > 1 && std::count(keys.begin(), keys.end(), keys[0]) != count);
                if (!split) std::stable_sort(items.begin(), items.end(), before);
                std::vector<uint32_t> want(count);
                for (uint32_t i = 0; i < count; ++i) want[i] = i;
                std::stable_sort(want.begin(), want.end(), before);
                EXPECT_EQ(items, want) << count << " " << distinct << " " << up;
            }
        }
    }
}

}  // namespace
