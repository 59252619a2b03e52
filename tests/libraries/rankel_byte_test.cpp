// The byte counting permutation builders, Rankel_Byte_Inc and Rankel_Byte_Dec.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "support/loader.hpp"
#include "support/permutation_call.hpp"
#include "support/sort_call.hpp"

using namespace support;

namespace {

// Every test below runs both exports. Index 0 is ascending and index 1 descending, which
// MatchesStableSort relies on through d == 1.
const char* const Libraries[] = {"Rankel_Byte_Inc", "Rankel_Byte_Dec"};

// Builds the expected permutation: position k holds the input index of the k-th key in order.
// stable_sort keeps equal keys in input order, so {3, 1, 3, 0} ascending gives {3, 1, 0, 2}.
std::vector<uint32_t> Reference(const std::vector<uint8_t>& keys, bool descending) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return descending ? keys[a] > keys[b] : keys[a] < keys[b];
    });
    return order;
}

}  // namespace

TEST(RankelByte, CheckTableInOrder) {
    // Key slot of 1 byte and count limit 0x3FFFFFFF; these builders pass Status_Count_Limit where
    // the numeric ones pass Status_Size_Overflow.
    for (const char* library : Libraries) Walk_Permutation_Checks(library, Permutation_Check_Table(1, 0x3FFFFFFF, Status_Count_Limit));
}

TEST(RankelByte, NullControlStoresNothing) {
    for (const char* library : Libraries) {
        Array_Shape shape{5};
        // Only the control argument is zero, and that alone must yield Status_Null_Pointer.
        EXPECT_EQ(Call_Export(Find_Export(library, library), {0u, Address(&shape), 0x20000003u, Check_Out}), Status_Null_Pointer);
    }
}

TEST(RankelByte, CountOneShortcutReadsNothingElse) {
    for (const char* library : Libraries) Expect_Permutation_Shortcut(library);
}

TEST(RankelByte, Examples) {
    // Ascending puts 0 (index 3), then 1 (index 1), then the two 3s in input order (0, 2);
    // descending also keeps the 3s as 0, 2.
    EXPECT_EQ(Sort_Permutation("Rankel_Byte_Inc", std::vector<uint8_t>{3, 1, 3, 0}), (std::vector<uint32_t>{3, 1, 0, 2}));
    EXPECT_EQ(Sort_Permutation("Rankel_Byte_Dec", std::vector<uint8_t>{3, 1, 3, 0}), (std::vector<uint32_t>{0, 2, 1, 3}));
    for (const char* library : Libraries) {
        std::vector<uint32_t> identity(1000);
        std::iota(identity.begin(), identity.end(), 0u);
        // With every key equal, a stable result in either direction is the identity.
        EXPECT_EQ(Sort_Permutation(library, std::vector<uint8_t>(1000, 42)), identity) << library;
    }
}

TEST(RankelByte, MatchesStableSort) {
    std::mt19937 random(12345);
    // Sizes just below and above 256 and 65,536, plus one million.
    for (uint32_t n : {2u, 3u, 17u, 255u, 256u, 1000u, 65537u, 1000000u}) {
        for (int shape = 0; shape < 7; ++shape) {
            std::vector<uint8_t> keys(n);
            for (uint32_t i = 0; i < n; ++i) {
                switch (shape) {
                    case 0: keys[i] = uint8_t(random()); break;            // uniform
                    // i * 256 / n stays within 0..255 for i < n; for n = 1000 and i = 999 it is
                    // 255.
                    case 1: keys[i] = uint8_t(i * 256 / n); break;         // sorted
                    case 2: keys[i] = uint8_t(255 - i * 256 / n); break;   // reversed
                    case 3: keys[i] = uint8_t(random() % 3 * 100); break;  // few distinct
                    // Rises to the middle, then falls.
                    case 4: keys[i] = uint8_t((i < n / 2 ? i : n - i) * 256 / n); break;  // organ pipe
                    case 5: keys[i] = uint8_t((i + n / 3) % n * 256 / n); break;          // rotated
                    case 6: keys[i] = uint8_t(i * 256 / n); break;  // nearly sorted, below
                }
            }
            // About one swap per hundred keys: n = 1000 gets 11 random swaps.
            if (shape == 6)
                for (uint32_t k = 0; k < n / 100 + 1; ++k) std::swap(keys[random() % n], keys[random() % n]);
            for (int d = 0; d < 2; ++d) {
                SCOPED_TRACE(std::string(Libraries[d]) + " n=" + std::to_string(n) + " shape=" + std::to_string(shape));
                EXPECT_EQ(Sort_Permutation(Libraries[d], keys), Reference(keys, d == 1));
            }
        }
    }
}

TEST(RankelByte, TicksMeasuredWhenAsked) {
    // With the tick flag 0 the tick field holds exit minus entry: a short
    // call spans at most a tick or two.
    std::vector<uint8_t> keys(5000, 9);
    Workspace ws;
    Guarded_Array<uint8_t> key_array(keys.size());
    Guarded_Array<uint32_t> out(keys.size());
    const support::Tick_Window window;
    // The second argument 0 is the tick flag that asks for the entry-to-exit span.
    Sort_Control control = Fresh_Control(ws.address(), 0);
    Array_Shape shape{uint32_t(keys.size())};
    EXPECT_EQ(Call_Export(Find_Export("Rankel_Byte_Inc", "Rankel_Byte_Inc"),
                          {Address(&control), Address(&shape), key_array.address(), out.address()}),
              0);
    // The measured span must not exceed the bound the window reports.
    EXPECT_LE(control.ticks, window.Most_Ticks());
}
