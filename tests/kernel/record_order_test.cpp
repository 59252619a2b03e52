// The record and row order taken apart: field runs of every type with their
// start and end offsets, as the sorts and (with prefixes) the group tables
// use them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "row_record_sorts/field_order.hpp"

using namespace row_record_sorts;
using kernel::Direction;

namespace {

uint32_t Address(const void* p) { return uint32_t(uintptr_t(p)); }

// Records of two Int4 fields then three Real8 fields; items point at the
// second block.
struct Record {
    int32_t first[2];
    double second[3];
};
static_assert(sizeof(Record) == 32);

int Compare(const Record& x, const Record& y, int32_t first_from, int32_t first_to, uint32_t second_to,
            bool descending = false) {
    const uint32_t a = Address(&x.second), b = Address(&y.second);
    return descending ? Record_Order<Int4_Field, Real8_Field, Direction::Dec>::Compare(a, b, first_from, first_to, second_to)
                      : Record_Order<Int4_Field, Real8_Field, Direction::Inc>::Compare(a, b, first_from, first_to, second_to);
}

}  // namespace

TEST(RecordOrder, PrefixesOfBothBlocks) {
    const Record x{{1, 5}, {1.0, 2.0, 3.0}};
    const Record y{{1, 6}, {1.0, 2.0, 4.0}};
    EXPECT_EQ(Compare(x, y, -8, 0, 24), -1);            // the whole record: field 1 decides
    EXPECT_EQ(Compare(x, y, -8, 0, 24, true), 1);       // descending mirrors the field
    EXPECT_EQ(Compare(x, y, -8, -4, 16), 0);            // first field and two second-block fields
    EXPECT_EQ(Compare(x, y, -8, -4, 24), -1);           // the third second-block field decides
    EXPECT_EQ(Compare(y, x, -4, 0, 0), 1);              // from the second field on, no second block
    EXPECT_EQ(Compare(x, y, 0, 0, 0), 0);               // nothing compared
}

TEST(RecordOrder, FloatingFieldsByTheTotalOrder) {
    // Ascending: NaN with the sign bit < -inf < -1 < -0 = +0 < denormal < +inf < NaN.
    const double inf = INFINITY, nan = std::nan("");
    const double order[] = {-nan, -inf, -1.0, -0.0, 4.9e-324, inf, nan};
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 7; ++j) {
            const Record x{{0, 0}, {order[i], 0, 0}}, y{{0, 0}, {order[j], 0, 0}};
            const int want = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(Compare(x, y, -8, 0, 8), want) << i << " " << j;
            EXPECT_EQ(Compare(x, y, -8, 0, 8, true), -want) << i << " " << j;
        }
    const Record zero{{0, 0}, {0.0, 0, 0}}, minus_zero{{0, 0}, {-0.0, 0, 0}};
    EXPECT_EQ(Compare(zero, minus_zero, -8, 0, 24), 0);
}

TEST(RecordOrder, ByteRunsOfEveryLengthAndStart) {
    // Four bytes at a time and the rest one by one agree with a byte-by-byte compare.
    std::mt19937 random(3);
    uint8_t x[24], y[24];
    for (int trial = 0; trial < 2000; ++trial) {
        for (int k = 0; k < 24; ++k) {
            x[k] = uint8_t(random() % 3 == 0 ? random() : 7);
            y[k] = uint8_t(random() % 3 == 0 ? random() : 7);
        }
        const int32_t from = -int32_t(random() % 12), to = int32_t(random() % 12);
        int want = 0;
        for (int32_t o = from; o < to && want == 0; ++o) want = x[12 + o] < y[12 + o] ? -1 : x[12 + o] > y[12 + o] ? 1 : 0;
        using Inc = Field_Run<Byte_Field, Direction::Inc>;
        using Dec = Field_Run<Byte_Field, Direction::Dec>;
        EXPECT_EQ(Inc::Compare(Address(x + 12), Address(y + 12), from, to), want);
        EXPECT_EQ(Dec::Compare(Address(x + 12), Address(y + 12), from, to), -want);
    }
}

TEST(RecordOrder, RowsFromAStartColumn) {
    const int64_t x[3] = {INT64_MIN, 1LL << 62, 5}, y[3] = {INT64_MIN + 1, (1LL << 62) + 1, 5};
    using Rows = Row_Order<Int8_Field, Direction::Inc>;
    EXPECT_EQ(Rows::Compare(Address(x + 2), Address(y + 2), -16, 8), -1);  // column 0 decides
    EXPECT_EQ(Rows::Compare(Address(x + 2), Address(y + 2), -8, 8), -1);   // 2^62 before 2^62 + 1
    EXPECT_EQ(Rows::Compare(Address(x + 2), Address(y + 2), 0, 8), 0);     // the last column alone
    EXPECT_EQ(Rows::Compare(Address(x + 2), Address(y + 2), -16, -8), -1); // a prefix of one column
}
