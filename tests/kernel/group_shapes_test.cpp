// The group table build and the lookups over the row and record shapes and
// the callback form, with stand-in orders: the check tables of every shape
// in their order, grouping on a prefix of the compared fields, and the
// argument order of the callback comparisons.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "row_record_sorts/group_families.hpp"

using kernel::Compared_Fields;
using kernel::Direction;
using kernel::Walk_Table;

namespace {

// ---- stand-in orders --------------------------------------------------------------------

// Int4 columns (or first-block fields) 0 .. first - 1, then Int4 second-block
// fields 0 .. second - 1 from second_offset; ascending.
struct Int_Fields_Order {
    static int Compare(const Compared_Fields& f, uint32_t a, uint32_t b) {
        for (uint32_t k = 0; k < f.first + f.second; ++k) {
            const uint32_t offset = k < f.first ? 4 * k : f.second_offset + 4 * (k - f.first);
            const int32_t x = *kernel::At<const int32_t>(a + offset), y = *kernel::At<const int32_t>(b + offset);
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    static bool Equal(const Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
};

using Rows = lookups::Row_Groups<Int_Fields_Order, Key_Int4, Direction::Inc>;
using Records = lookups::Record_Groups<Int_Fields_Order, Key_Int4, Key_Int4, Direction::Inc>;

// Callback keys: the callback is a plain function of two keys here.
struct Logged_Call {
    uint32_t first, second;
};
std::vector<Logged_Call> call_log;
int32_t Compare_Keys(uint32_t a, uint32_t b) {
    call_log.push_back({a, b});
    return a < b ? -1 : a > b ? 1 : 0;
}
struct Callback_Order {
    static int Compare(const Compared_Fields& f, uint32_t a, uint32_t b) {
        auto callback = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(uintptr_t(f.callback));
        return callback(*kernel::At<const uint32_t>(a), *kernel::At<const uint32_t>(b));
    }
    static bool Equal(const Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
};
using Calls = lookups::Key_Groups<Callback_Order, Key_Call, Direction::Inc>;

// String-like keys that must not be null: the optional key checks.
struct Pointer_Order {
    static int Compare(const Compared_Fields&, uint32_t a, uint32_t b) {
        const uint32_t x = *kernel::At<const uint32_t>(a), y = *kernel::At<const uint32_t>(b);
        return x < y ? -1 : x > y;
    }
    static bool Equal(const Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
    static int32_t No_Null(uint32_t data, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (kernel::At<const uint32_t>(data)[i] == 0) return Status_Null_Pointer;
        return Status_Ok;
    }
    static int32_t Check_Keys(const Walk_Table& w) { return No_Null(w.data, w.item_count); }
    static int32_t Check_Lookup_Keys(const Walk_Table&, const Walk_Table& q) { return No_Null(q.data, q.item_count); }
};
using Pointers = lookups::Key_Groups<Pointer_Order, Key_String, Direction::Inc>;

template <class T>
uint32_t Address(const T* p) { return uint32_t(uintptr_t(p)); }

// ---- check tables -------------------------------------------------------------------------

struct Row {
    std::string what;
    std::function<void(Table_Record& r, Table_Record& q)> change;
    int32_t code;
};

using Checks = std::function<int32_t(const Table_Record&, const Table_Record&)>;

void Walk(const std::string& name, Table_Record r0, Table_Record q0, Checks checks, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(name + ": " + row.what);
        Table_Record r = r0, q = q0;
        row.change(r, q);
        EXPECT_EQ(checks(r, q), row.code);
    }
}

Checks Group_Checks(int32_t (*checks)(const Table_Record&, Walk_Table&, Compared_Fields&)) {
    return [checks](const Table_Record& t, const Table_Record&) {
        Walk_Table w{};
        Compared_Fields f{};
        return checks(t, w, f);
    };
}

Checks Lookup_Checks(int32_t (*checks)(const Table_Record&, const Table_Record&, Walk_Table&, Walk_Table&,
                                       Compared_Fields&)) {
    return [checks](const Table_Record& r, const Table_Record& q) {
        Walk_Table rw{}, qw{};
        Compared_Fields f{};
        return checks(r, q, rw, qw, f);
    };
}

Table_Record Fabricated(uint8_t type, uint32_t a, uint32_t b, uint8_t second_type) {
    Table_Record t{};
    t.data = 0x20000000u;
    t.index = 0x30000000u;
    t.groups = 0x40000000u;
    t.group_count = 50;
    t.result = 0x60000000u;
    t.item_count = 100;
    t.first_fields = a;
    t.second_fields = b;
    t.first_compared = 2;
    t.key_type = type;
    t.second_key_type = second_type;
    return t;
}

using R = Table_Record;

TEST(GroupShapes, RowGroupChecksInOrder) {
    Walk("C_ Int4 rows", Fabricated(Key_Int4, 8, 0, 99), {},
         Group_Checks(kernel::Row_Table_Checks<Key_Int4, Direction::Inc>),
         {{"key type", [](R& t, R&) { t.key_type = Key_Uint4; }, Status_Key_Type_Mismatch},
          {"second fields", [](R& t, R&) { t.second_fields = 1; }, Status_Table_Shape_Invalid},
          {"direction", [](R& t, R&) { t.direction = 1; }, Status_Direction_Mismatch},
          {"no rows", [](R& t, R&) { t.item_count = 0; }, Status_Zero_Count},
          {"rows above 0x3FFFFFFF", [](R& t, R&) { t.item_count = 0x40000000u; }, Status_Count_Limit},
          {"no columns", [](R& t, R&) { t.first_fields = 0; }, Status_Zero_Count},
          {"columns above 0x20000000", [](R& t, R&) { t.first_fields = 0x20000001u; }, Status_Width_Too_Large},
          {"data null (0x20000000 columns pass)", [](R& t, R&) { t.first_fields = 0x20000000u; t.data = 0; },
           Status_Null_Pointer},
          {"data misaligned", [](R& t, R&) { t.data += 2; }, Status_Data_Misaligned},
          {"size overflows", [](R& t, R&) { t.item_count = 0x20000000u; t.first_fields = 8; }, Status_Size_Overflow},
          {"data end beyond 2^32", [](R& t, R&) { t.data = 0u - 0x1000; t.item_count = 0x81; }, Status_Data_End},
          {"index null (data ending at 2^32)", [](R& t, R&) { t.data = 0u - 0x1000; t.item_count = 0x80; t.index = 0; },
           Status_Null_Pointer},
          {"index misaligned", [](R& t, R&) { t.index += 1; }, Status_Output_Misaligned},
          {"index end", [](R& t, R&) { t.index = 0xFFFFFF00u; t.item_count = 0x41; }, Status_Output_End},
          {"capacity", [](R& t, R&) { t.group_count = 0x10000000u; }, Status_Group_Capacity},
          {"groups null", [](R& t, R&) { t.groups = 0; }, Status_Null_Pointer},
          {"groups misaligned", [](R& t, R&) { t.groups += 2; }, Status_Groups_Misaligned},
          {"groups end", [](R& t, R&) { t.groups = 0xFFFFFF00u; t.group_count = 0x11; }, Status_Group_Capacity},
          {"count mode skips the groups", [](R& t, R&) { t.groups = 3; t.group_count = 0; t.first_compared = 0; },
           Status_First_Compared_Invalid},
          {"no compared columns", [](R& t, R&) { t.first_compared = 0; }, Status_First_Compared_Invalid},
          {"more compared columns than columns", [](R& t, R&) { t.first_compared = 9; }, Status_First_Compared_Invalid},
          {"valid", [](R&, R&) {}, Status_Ok}});
    Walk("C_ Byte rows", Fabricated(Key_Byte, 8, 0, 99), {},
         Group_Checks(kernel::Row_Table_Checks<Key_Byte, Direction::Dec>),
         {{"columns not a multiple of 4", [](R& t, R&) { t.direction = 1; t.first_fields = 6; }, Status_Width_Not_Multiple},
          {"data not on 4 bytes", [](R& t, R&) { t.direction = 1; t.data += 2; }, Status_Data_Misaligned},
          {"valid", [](R& t, R&) { t.direction = 1; }, Status_Ok}});
}

TEST(GroupShapes, RecordGroupChecksInOrder) {
    // Int8 first block, Real4 second: b must be even.
    Walk("C_ Int8/Real4 records", Fabricated(Key_Int8, 2, 4, Key_Real4), {},
         Group_Checks(kernel::Record_Table_Checks<Key_Int8, Key_Real4, Direction::Inc>),
         {{"key type", [](R& t, R&) { t.key_type = Key_Real8; }, Status_Key_Type_Mismatch},
          {"direction", [](R& t, R&) { t.direction = 1; }, Status_Direction_Mismatch},
          {"no records", [](R& t, R&) { t.item_count = 0; }, Status_Zero_Count},
          {"records above 0x3FFFFFFF", [](R& t, R&) { t.item_count = 0x40000000u; }, Status_Count_Limit},
          {"no first fields", [](R& t, R&) { t.first_fields = 0; }, Status_Zero_Field_Count},
          {"first fields above the Int8 limit", [](R& t, R&) { t.first_fields = 0x10000000u; }, Status_Field_Count_Too_Large},
          {"no second fields", [](R& t, R&) { t.second_fields = 0; }, Status_Zero_Field_Count},
          {"second fields above the Real4 limit", [](R& t, R&) { t.second_fields = 0x20000000u; },
           Status_Field_Count_Too_Large},
          {"second type", [](R& t, R&) { t.second_key_type = Key_Real8; }, Status_Second_Type_Mismatch},
          {"blocks break the alignment", [](R& t, R&) { t.second_fields = 3; }, Status_Blocks_Incompatible},
          {"data null", [](R& t, R&) { t.data = 0; }, Status_Null_Pointer},
          {"data misaligned", [](R& t, R&) { t.data += 4; }, Status_Data_Misaligned},
          {"record above 0x80000000 bytes", [](R& t, R&) { t.first_fields = 0x0FFFFFFF; t.second_fields = 4; },
           Status_Width_Too_Large},
          {"record of 0x80000000 bytes passes", [](R& t, R&) { t.first_fields = 0x0FFFFFFF; t.second_fields = 2; },
           Status_Size_Overflow},
          {"data end", [](R& t, R&) { t.data = 0u - 0x1000; t.item_count = 0x81; }, Status_Data_End},
          {"index null", [](R& t, R&) { t.index = 0; }, Status_Null_Pointer},
          {"groups end", [](R& t, R&) { t.groups = 0xFFFFFF00u; t.group_count = 0x11; }, Status_Group_Capacity},
          {"no compared fields", [](R& t, R&) { t.first_compared = 0; }, Status_First_Compared_Invalid},
          {"more compared than first fields", [](R& t, R&) { t.first_compared = 3; }, Status_First_Compared_Invalid},
          {"second compared with a first prefix", [](R& t, R&) { t.first_compared = 1; t.second_compared = 1; },
           Status_First_Compared_Invalid},
          {"more second compared than fields", [](R& t, R&) { t.second_compared = 5; }, Status_Second_Compared_Invalid},
          {"valid", [](R& t, R&) { t.second_compared = 4; }, Status_Ok}});
    // Uint4 first block, Real10 second: a must be a multiple of 4.
    Walk("C_ Uint4/Real10 records", Fabricated(Key_Uint4, 6, 1, Key_Real10), {},
         Group_Checks(kernel::Record_Table_Checks<Key_Uint4, Key_Real10, Direction::Dec>),
         {{"a = 6", [](R& t, R&) { t.direction = 1; }, Status_Blocks_Incompatible},
          {"a = 8", [](R& t, R&) { t.direction = 1; t.first_fields = 8; }, Status_Ok}});
}

TEST(GroupShapes, LookupChecksInOrder) {
    Table_Record ref = Fabricated(Key_Int4, 8, 0, 99), query = Fabricated(Key_Int4, 4, 0, 99);
    query.data = 0x50000000u;
    query.direction = 1;  // ignored by B_
    Walk("B_ Int4 rows", ref, query, Lookup_Checks(Rows::Bisect_Checks),
         {{"reference key type", [](R& r, R&) { r.key_type = 0; }, Status_Key_Type_Mismatch},
          {"query key type", [](R&, R& q) { q.key_type = 0; }, Status_Key_Type_Mismatch},
          {"query second fields first", [](R& r, R& q) { q.second_fields = 1; r.second_fields = 1; r.direction = 1; },
           Status_Table_Shape_Invalid},
          {"reference second fields", [](R& r, R&) { r.second_fields = 1; }, Status_Table_Shape_Invalid},
          {"reference direction", [](R& r, R&) { r.direction = 1; }, Status_Direction_Mismatch},
          {"no query rows", [](R&, R& q) { q.item_count = 0; q.data = 0; }, Status_Zero_Count},
          {"query rows above 0x3FFFFFFF", [](R&, R& q) { q.item_count = 0x40000000u; }, Status_Size_Overflow},
          {"reference columns", [](R& r, R&) { r.first_fields = 0; }, Status_Zero_Count},
          {"query columns", [](R&, R& q) { q.first_fields = 0x20000001u; }, Status_Width_Too_Large},
          {"compared above the query columns", [](R& r, R&) { r.first_compared = 5; }, Status_First_Compared_Invalid},
          {"query data null", [](R&, R& q) { q.data = 0; }, Status_Null_Pointer},
          {"query size overflows", [](R&, R& q) { q.item_count = 0x10000000u; q.first_fields = 16; },
           Status_Size_Overflow},
          {"query data misaligned", [](R&, R& q) { q.data += 2; }, Status_Data_Misaligned},
          {"query data end", [](R&, R& q) { q.data = 0u - 0x1000; q.item_count = 0x101; }, Status_Data_End},
          {"reference data null", [](R& r, R&) { r.data = 0; }, Status_Null_Pointer},
          {"reference groups null", [](R& r, R&) { r.groups = 0; }, Status_Null_Pointer},
          {"reference without groups", [](R& r, R&) { r.group_count = 0; }, Status_Empty_Group_Table},
          {"reference groups above 0x0FFFFFFF", [](R& r, R&) { r.group_count = 0x10000000u; }, Status_Group_Capacity},
          {"result null", [](R&, R& q) { q.result = 0; }, Status_Null_Pointer},
          {"result misaligned", [](R&, R& q) { q.result += 1; }, Status_Result_Misaligned},
          {"result end", [](R&, R& q) { q.result = 0u - 4 * 99; }, Status_Result_End},
          {"valid", [](R&, R&) {}, Status_Ok}});
    Walk("S_ Int4 rows", ref, Fabricated(Key_Int4, 2, 0, 99), Lookup_Checks(Rows::Merge_Checks),
         {{"query direction", [](R&, R& q) { q.direction = 1; }, Status_Direction_Mismatch},
          {"compared counts differ", [](R&, R& q) { q.first_compared = 1; }, Status_First_Compared_Invalid},
          {"query data null", [](R&, R& q) { q.data = 0; }, Status_Null_Pointer},
          {"query without groups", [](R&, R& q) { q.group_count = 0; }, Status_Empty_Group_Table},
          {"result end of the query groups", [](R&, R& q) { q.result = 0u - 4 * 49; }, Status_Result_End},
          {"valid", [](R&, R&) {}, Status_Ok}});

    // Records: Byte first block, Int4 second.
    Table_Record rec = Fabricated(Key_Byte, 4, 1, Key_Int4), rq = Fabricated(Key_Byte, 1, 0, 99);
    rec.first_compared = 1;
    rq.data = 0x50000001u;  // a Byte first block needs no alignment with first fields only compared
    auto bisect = Lookup_Checks(lookups::Record_Bisect_Checks<Key_Byte, Key_Int4, Direction::Inc>);
    Walk("B_ Byte/Int4 records", rec, rq, bisect,
         {{"reference second type above Int8", [](R& r, R&) { r.second_key_type = 7; }, Status_Second_Type_Invalid},
          {"query second type ignored without second fields", [](R&, R&) {}, Status_Ok},
          {"query second type above Int8", [](R&, R& q) { q.second_fields = 1; q.second_key_type = 9; },
           Status_Second_Type_Invalid},
          {"reference record above 0x80000000 bytes",
           [](R& r, R&) { r.first_fields = 0x7FFFFFFF; r.second_fields = 1; }, Status_Width_Too_Large},
          {"compared above the query's first fields", [](R& r, R&) { r.first_compared = 2; },
           Status_First_Compared_Invalid},
          {"second compared above the query's",
           [](R& r, R& q) { r.first_compared = 4; r.second_compared = 1; q.first_fields = 4; },
           Status_Second_Compared_Invalid},
          {"second compared: query data on 4 bytes",
           [](R& r, R& q) { r.first_compared = 4; r.second_compared = 1; q.first_fields = 4; q.second_fields = 1;
                            q.second_key_type = Key_Int4; }, Status_Data_Misaligned},
          {"second compared: the query's second type",
           [](R& r, R& q) { r.first_compared = 4; r.second_compared = 1; q.first_fields = 4; q.second_fields = 1;
                            q.second_key_type = Key_Uint4; q.data = 0x50000000u; }, Status_Second_Type_Mismatch},
          {"second compared: the query's blocks",
           [](R& r, R& q) { r.first_compared = 4; r.second_compared = 1; q.first_fields = 5; q.second_fields = 1;
                            q.second_key_type = Key_Int4; q.data = 0x50000000u; r.first_fields = 5; r.first_compared = 5; },
           Status_Blocks_Incompatible},
          // 2^30 one-byte records: the result end is 2^32 past a nonzero start.
          {"result end without wrapping", [](R&, R& q) { q.item_count = 0x40000000u; q.data = 0x10000000u; },
           Status_Result_End},
          {"valid", [](R&, R&) {}, Status_Ok}});
    rq.first_compared = 1;
    rq.data = 0x50000000u;
    Walk("S_ Byte/Int4 records", rec, rq, Lookup_Checks(lookups::Record_Merge_Checks<Key_Byte, Key_Int4, Direction::Inc>),
         {{"query direction", [](R&, R& q) { q.direction = 1; }, Status_Direction_Mismatch},
          {"first compared differ", [](R&, R& q) { q.first_compared = 2; }, Status_First_Compared_Invalid},
          {"second compared differ", [](R&, R& q) { q.second_compared = 0; q.second_fields = 1; q.second_key_type = 2;
                                                    q.first_compared = 1; q.second_compared = 1; },
           Status_Second_Compared_Invalid},
          {"valid", [](R&, R&) {}, Status_Ok}});
}

// ---- grouping on compared prefixes ------------------------------------------------------

// Rows of three Int4 columns; the index is the row order already sorted on all of them.
TEST(GroupShapes, RowsGroupOnTheirComparedColumns) {
    const int32_t rows[6][3] = {{1, 1, 1}, {1, 1, 2}, {1, 2, 0}, {2, 0, 0}, {2, 0, 0}, {3, 9, 9}};
    const uint32_t index[6] = {0, 1, 2, 3, 4, 5};
    Group_Entry groups[6];
    for (uint32_t k1 : {1u, 2u, 3u}) {
        Table_Record t{};
        t.data = Address(&rows[0][0]);
        t.index = Address(index);
        t.item_count = 6;
        t.first_fields = 3;
        t.first_compared = k1;
        t.key_type = Key_Int4;
        ASSERT_EQ(kernel::Group_Table_Entry<Rows>(Address(&t)), 0);
        const uint32_t want[] = {0, 3, 4, 5};
        EXPECT_EQ(t.group_count, want[k1]);
        t.groups = Address(groups);
        ASSERT_EQ(kernel::Group_Table_Entry<Rows>(Address(&t)), 0);
        if (k1 == 1) {
            EXPECT_EQ(groups[0].count, 3u);
            EXPECT_EQ(groups[1].first_position, 3u);
            EXPECT_EQ(groups[1].last_item, 4u);
        }
        // The table against itself, and B_ of the rows themselves.
        uint32_t result[6];
        Table_Record q = t;
        q.result = Address(result);
        ASSERT_EQ(lookups::Merge_Entry<Rows>(Address(&t), Address(&q)), 0);
        for (uint32_t j = 0; j < t.group_count; ++j) EXPECT_EQ(result[j], j);
        ASSERT_EQ(lookups::Bisect_Entry<Rows>(Address(&t), Address(&q)), 0);
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(groups[result[i]].first_item <= i, true);
        EXPECT_EQ(t.second_compared, 0u);
    }
}

// Records of two Int4 first-block fields and two second-block ones.
TEST(GroupShapes, RecordsGroupOnTheirComparedFields) {
    const int32_t records[5][4] = {{1, 1, 5, 0}, {1, 1, 5, 1}, {1, 1, 6, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}};
    const uint32_t index[5] = {0, 1, 2, 3, 4};
    struct Case {
        uint32_t k1, k2, groups;
    } cases[] = {{1, 0, 2}, {2, 0, 3}, {2, 1, 4}, {2, 2, 5}};
    for (const Case& c : cases) {
        Table_Record t{};
        t.data = Address(&records[0][0]);
        t.index = Address(index);
        t.item_count = 5;
        t.first_fields = 2;
        t.second_fields = 2;
        t.first_compared = c.k1;
        t.second_compared = c.k2;
        t.key_type = Key_Int4;
        t.second_key_type = Key_Int4;
        ASSERT_EQ(kernel::Group_Table_Entry<Records>(Address(&t)), 0);
        EXPECT_EQ(t.group_count, c.groups) << c.k1 << "/" << c.k2;
    }
}

TEST(GroupShapes, KeyChecksOfTheFamily) {
    uint32_t keys[3] = {5, 0, 7};
    const uint32_t index[3] = {1, 0, 2};
    Table_Record t{};
    t.data = Address(keys);
    t.index = Address(index);
    t.item_count = 3;
    t.key_type = Key_String;
    EXPECT_EQ(kernel::Group_Table_Entry<Pointers>(Address(&t)), Status_Null_Pointer);
    EXPECT_EQ(t.group_count, 0u);
    keys[1] = 3;
    ASSERT_EQ(kernel::Group_Table_Entry<Pointers>(Address(&t)), 0);
    EXPECT_EQ(t.group_count, 3u);
    Group_Entry groups[3];
    t.groups = Address(groups);
    ASSERT_EQ(kernel::Group_Table_Entry<Pointers>(Address(&t)), 0);
    uint32_t queries[2] = {7, 0}, result[2] = {9, 9};
    Table_Record q{};
    q.data = Address(queries);
    q.result = Address(result);
    q.item_count = 2;
    q.key_type = Key_String;
    EXPECT_EQ(lookups::Bisect_Entry<Pointers>(Address(&t), Address(&q)), Status_Null_Pointer);
    EXPECT_EQ(result[0], 9u);
    queries[1] = 4;
    ASSERT_EQ(lookups::Bisect_Entry<Pointers>(Address(&t), Address(&q)), 0);
    EXPECT_EQ(result[0], 2u);
    EXPECT_EQ(result[1], 0xFFFFFFFFu);
}

// ---- the callback argument orders ---------------------------------------------------------

TEST(GroupShapes, CallbackArgumentOrders) {
    // Keys are their own values; C_ calls (first of group, item being placed).
    const uint32_t keys[6] = {10, 10, 20, 30, 30, 40};
    const uint32_t index[6] = {0, 1, 2, 3, 4, 5};
    Group_Entry groups[4];
    Table_Record t{};
    t.data = Address(keys);
    t.index = Address(index);
    t.item_count = 6;
    t.key_type = Key_Call;
    t.groups = Address(groups);
    t.group_count = 4;
    const uint32_t callback = uint32_t(uintptr_t(&Compare_Keys));
    EXPECT_EQ(kernel::Group_Table_Build<Calls>(0, Address(&t)), Status_Null_Pointer);
    EXPECT_EQ(t.status, Status_Null_Pointer);
    call_log.clear();
    ASSERT_EQ(kernel::Group_Table_Build<Calls>(callback, Address(&t)), 0);
    ASSERT_EQ(call_log.size(), 5u);
    EXPECT_EQ(call_log[0].first, 10u);
    EXPECT_EQ(call_log[0].second, 10u);
    EXPECT_EQ(call_log[2].first, 20u);
    EXPECT_EQ(call_log[2].second, 30u);

    // S_: query 5, 20, 25, 40, 50 against reference 10, 20, 30, 40.
    const uint32_t qkeys[5] = {5, 20, 25, 40, 50};
    Group_Entry qgroups[5];
    for (uint32_t i = 0; i < 5; ++i) qgroups[i] = Group_Entry{1, i, i, i};
    uint32_t result[5];
    Table_Record q{};
    q.data = Address(qkeys);
    q.groups = Address(qgroups);
    q.group_count = 5;
    q.item_count = 5;
    q.result = Address(result);
    q.key_type = Key_Call;
    call_log.clear();
    ASSERT_EQ(lookups::Merge_Lookup<Calls>(callback, Address(&t), Address(&q)), 0);
    const uint32_t want[5] = {0xFFFFFFFFu, 1, 0xFFFFFFFFu, 3, 0xFFFFFFFFu};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(result[i], want[i]);
    // (query, reference) at the start, after an answer and after a match;
    // (reference, query) after a reference group was passed over.
    const std::vector<std::pair<uint32_t, uint32_t>> calls = {
        {5, 10}, {20, 10}, {20, 20}, {25, 30}, {40, 30}, {40, 40}};
    ASSERT_EQ(call_log.size(), calls.size());  // 50 is never compared: the reference ran out
    for (size_t k = 0; k < call_log.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(call_log[k].first, calls[k].first);
        EXPECT_EQ(call_log[k].second, calls[k].second);
    }
    // B_: (query, reference).
    call_log.clear();
    q.item_count = 1;
    ASSERT_EQ(lookups::Bisect_Lookup<Calls>(callback, Address(&t), Address(&q)), 0);
    ASSERT_FALSE(call_log.empty());
    EXPECT_EQ(call_log[0].first, 5u);
}

}  // namespace
