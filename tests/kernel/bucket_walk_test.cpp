// Bucket_Walk in every form over small hand-made counter arrays, and the
// final pass Record_Numbers_From_Pointers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bucket_walk.hpp"
#include "kernel/final_pass.hpp"

namespace {

using kernel::Walk_Form;

// Counter ends from bucket sizes, the first bucket starting at `start`.
std::vector<uint32_t> Ends(uint32_t start, uint32_t item_size, const std::vector<uint32_t>& sizes) {
    std::vector<uint32_t> ends;
    uint32_t position = start;
    for (uint32_t s : sizes) ends.push_back(position += s * item_size);
    return ends;
}

// What the walk did, as text: "first:count" per sorted bucket, "R" and "L"
// for the raise and lower calls.
std::string Walk(const std::vector<uint32_t>& counters, uint32_t start, uint32_t end, uint32_t item_size,
                 Walk_Form form, uint32_t exact_first, uint32_t exact_last) {
    std::string log;
    auto note = [&](const std::string& s) { log += (log.empty() ? "" : " ") + s; };
    kernel::Bucket_Walk(
        counters.data(), uint32_t(counters.size()), start, end, item_size, form, exact_first, exact_last,
        [&](uint32_t first, uint32_t count) { note(std::to_string(first - start) + ":" + std::to_string(count)); },
        [&] { note("R"); }, [&] { note("L"); });
    return log;
}

TEST(Bucket_Walk, Forms) {
    // Buckets by counter:       0  1  2  3  4  5  6  7  8  9
    const std::vector<uint32_t> sizes = {3, 0, 1, 2, 4, 0, 2, 1, 5, 0};
    const uint32_t base = 0x10000;
    const struct {
        const char* name;
        uint32_t item_size;
        Walk_Form form;
        uint32_t exact_first, exact_last;
        const char* expected;  // byte offsets from the start : item counts
    } cases[] = {
        {"plain", 4, Walk_Form::Plain, 0, 0, "0:3 16:2 24:4 40:2 52:5"},
        {"plain 8-byte items", 8, Walk_Form::Plain, 0, 0, "0:3 32:2 48:4 80:2 104:5"},
        {"plain 16-byte items", 16, Walk_Form::Plain, 0, 0, "0:3 64:2 96:4 160:2 208:5"},
        {"skip 3..6", 4, Walk_Form::Skip, 3, 6, "0:3 52:5"},
        {"skip 1..1", 4, Walk_Form::Skip, 1, 1, "0:3 16:2 24:4 40:2 52:5"},
        {"skip to the end", 4, Walk_Form::Skip, 4, 9, "0:3 16:2"},
        {"edge start 0..3", 4, Walk_Form::Edge_Start, 0, 3, "24:4 40:2 52:5"},
        {"edge start 0..0", 4, Walk_Form::Edge_Start, 0, 0, "16:2 24:4 40:2 52:5"},
        {"edge end 6..9", 4, Walk_Form::Edge_End, 6, 9, "0:3 16:2 24:4"},
        {"edge end 8..9", 4, Walk_Form::Edge_End, 8, 9, "0:3 16:2 24:4 40:2"},
        {"raise 3..6", 4, Walk_Form::Raise, 3, 6, "0:3 R 16:2 24:4 40:2 L 52:5"},
        {"raise 8..9", 4, Walk_Form::Raise, 8, 9, "0:3 16:2 24:4 40:2 R 52:5 L"},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> counters = Ends(base, c.item_size, sizes);
        EXPECT_EQ(Walk(counters, base, counters.back(), c.item_size, c.form, c.exact_first, c.exact_last),
                  c.expected)
            << c.name;
    }
}

// The walk stops reading at the output end: counters after it may hold anything.
TEST(Bucket_Walk, StopsAtTheOutputEnd) {
    const uint32_t base = 0x2000;
    std::vector<uint32_t> counters = Ends(base, 4, {2, 0, 3});
    const uint32_t end = counters.back();
    counters.insert(counters.end(), {0xFFFFFFF0u, 0x10u, end + 400});
    EXPECT_EQ(Walk(counters, base, end, 4, Walk_Form::Plain, 0, 0), "0:2 8:3");
    // The walk is over before the exact range: raise is never called.
    EXPECT_EQ(Walk(counters, base, end, 4, Walk_Form::Raise, 3, 4), "0:2 8:3");
    // An output that ends inside the exact range still lowers on the way out.
    EXPECT_EQ(Walk(counters, base, end, 4, Walk_Form::Raise, 1, 4), "0:2 R 8:3 L");
    // Nothing to walk at all.
    EXPECT_EQ(Walk(counters, base, base, 4, Walk_Form::Plain, 0, 0), "");
    // Skip whose range ends at the output end.
    EXPECT_EQ(Walk(counters, base, end, 4, Walk_Form::Skip, 1, 2), "0:2");
}

// Buckets of one item and empty buckets are passed over; an output that ends
// at the top of the address space (end 0) is walked to its end.
TEST(Bucket_Walk, SingletonsAndTheTopOfTheAddressSpace) {
    const uint32_t base = 0xFFFFFF00u;
    const std::vector<uint32_t> counters = Ends(base, 4, {1, 1, 0, 0, 59, 1, 2});
    ASSERT_EQ(counters.back(), 0u);
    EXPECT_EQ(Walk(counters, base, 0, 4, Walk_Form::Plain, 0, 0), "8:59 248:2");
}

TEST(Record_Numbers_From_Pointers, PermutationForm) {
    for (unsigned shift : {2u, 3u, 4u}) {
        const uint32_t base = 0x400000;
        std::vector<uint32_t> out = {5, 0, 3, 1000000, 2};
        std::vector<uint32_t> expected = out;
        for (auto& slot : out) slot = base + (slot << shift);
        kernel::Record_Numbers_From_Pointers(out.data(), uint32_t(out.size()), base, shift);
        EXPECT_EQ(out, expected) << "shift " << shift;
    }
}

TEST(Record_Numbers_From_Pointers, RowAndRecordForm) {
    const struct {
        unsigned unit_shift;
        uint32_t width_units;
    } cases[] = {{0, 3}, {2, 3}, {3, 5}, {2, 4}, {3, 1}, {0, 1024}, {2, 7}, {4, 12}};
    for (const auto& c : cases) {
        const uint32_t base = 0x100008;  // data start plus the offset the items point to
        const uint32_t width_bytes = c.width_units << c.unit_shift;
        std::vector<uint32_t> expected = {0, 7, 2, 1, 99, 12345};
        std::vector<uint32_t> out;
        for (uint32_t number : expected) out.push_back(base + number * width_bytes);
        kernel::Record_Numbers_From_Pointers(out.data(), uint32_t(out.size()), base, c.unit_shift, c.width_units);
        EXPECT_EQ(out, expected) << "unit 2^" << c.unit_shift << " width " << c.width_units;
    }
}

}  // namespace
