// The group table build and the lookups over the row and record shapes and
// the callback form, with stand-in orders: the check tables of every shape
// in their order, grouping on a prefix of the compared fields, and the
// argument order of the callback comparisons.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "groups/group_families.hpp"
#include "support/shape_check_rows.hpp"

using kernel::Compared_Fields;
using kernel::Direction;
using kernel::Walk_Table;

namespace {

// ---- stand-in orders --------------------------------------------------------------------

// Int4 columns (or first-block fields) 0 .. first - 1, then Int4 second-block
// fields 0 .. second - 1 from second_offset; ascending.
struct Int_Fields_Order {
    // Fields are compared in turn, and the first one that differs decides the result. Example:
    // first = 2, second = 1, second_offset = 16 reads offsets 0, 4, then 16.
    static int Compare(const Compared_Fields& f, uint32_t a, uint32_t b) {
        for (uint32_t k = 0; k < f.first + f.second; ++k) {
            const uint32_t offset = k < f.first ? 4 * k : f.second_offset + 4 * (k - f.first);
            // Items are 32-bit addresses, and At turns such an address into a pointer to read
            // through.
            const int32_t x = *kernel::At<const int32_t>(a + offset), y = *kernel::At<const int32_t>(b + offset);
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    // Equal is Compare's zero case, so both always agree.
    static bool Equal(const Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
};

using Rows = lookups::Row_Groups<Int_Fields_Order, Key_Int4, Direction::Inc>;
using Records = lookups::Record_Groups<Int_Fields_Order, Key_Int4, Key_Int4, Direction::Inc>;

// Callback keys: the callback is a plain function of two keys here.
struct Logged_Call {
    // The two keys are kept in the order the callback received them.
    uint32_t first, second;
};
// This log is shared by every callback test; each test clears it before the calls it inspects.
std::vector<Logged_Call> call_log;
// Each call is logged before the keys are compared as unsigned values.
int32_t Compare_Keys(uint32_t a, uint32_t b) {
    call_log.push_back({a, b});
    return a < b ? -1 : a > b ? 1 : 0;
}
struct Callback_Order {
    static int Compare(const Compared_Fields& f, uint32_t a, uint32_t b) {
        // The callback arrives as an integer in f.callback and is cast back to a function of two
        // keys.
        auto callback = reinterpret_cast<int32_t (*)(uint32_t, uint32_t)>(uintptr_t(f.callback));
        // The key at a goes first and the key at b second, so the log shows the order in which the
        // library passes its items.
        return callback(*kernel::At<const uint32_t>(a), *kernel::At<const uint32_t>(b));
    }
    static bool Equal(const Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
};
using Calls = lookups::Key_Groups<Callback_Order, Key_Call, Direction::Inc>;

// String-like keys that must not be null: the optional key checks.
struct Pointer_Order {
    static int Compare(const Compared_Fields&, uint32_t a, uint32_t b) {
        const uint32_t x = *kernel::At<const uint32_t>(a), y = *kernel::At<const uint32_t>(b);
        // x > y gives 1 or 0, so the result is -1, 0 or 1.
        return x < y ? -1 : x > y;
    }
    static bool Equal(const Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
    // Scans count words from data and returns Status_Null_Pointer at the first zero, or Status_Ok
    // if none is found.
    static int32_t No_Null(uint32_t data, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (kernel::At<const uint32_t>(data)[i] == 0) return Status_Null_Pointer;
        return Status_Ok;
    }
    // The reference check covers only the table's own keys; the lookup check covers only the query
    // keys.
    static int32_t Check_Keys(const Walk_Table& w) { return No_Null(w.data, w.item_count); }
    static int32_t Check_Lookup_Keys(const Walk_Table&, const Walk_Table& q) { return No_Null(q.data, q.item_count); }
};
using Pointers = lookups::Key_Groups<Pointer_Order, Key_String, Direction::Inc>;

// Only the low 32 bits of the pointer are kept.
template <class T>
uint32_t Address(const T* p) { return uint32_t(uintptr_t(p)); }

// ---- check tables -------------------------------------------------------------------------

using support::shape_checks::Check_Row;
using support::shape_checks::Check_Walk;
using Checks = std::function<int32_t(const Table_Record&, const Table_Record&)>;

// Each row is applied to fresh copies of r0 and q0, so changes never carry over from row to row;
// the row's code is the status the checks must return.
void Walk(const std::string& name, Table_Record r0, Table_Record q0, Checks checks, const std::vector<Check_Row>& rows) {
    for (const Check_Row& row : rows) {
        SCOPED_TRACE(name + ": " + row.what);
        Table_Record r = r0, q = q0;
        row.change(r, q);
        EXPECT_EQ(checks(r, q), row.code);
    }
}

// Adapts a group-table check to the two-record shape by ignoring the second record; each call gets
// a zeroed Walk_Table and Compared_Fields.
Checks Group_Checks(int32_t (*checks)(const Table_Record&, Walk_Table&, Compared_Fields&)) {
    return [checks](const Table_Record& t, const Table_Record&) {
        Walk_Table w{};
        Compared_Fields f{};
        return checks(t, w, f);
    };
}

// Lookup checks see both the reference and the query record, each with its own zeroed walk table.
Checks Lookup_Checks(int32_t (*checks)(const Table_Record&, const Table_Record&, Walk_Table&, Walk_Table&,
                                       Compared_Fields&)) {
    return [checks](const Table_Record& r, const Table_Record& q) {
        Walk_Table rw{}, qw{};
        Compared_Fields f{};
        return checks(r, q, rw, qw, f);
    };
}

// The check templates of the library each walk names.
Checks Template_Checks(const Check_Walk& w) {
    // The name joins entry and library, for example "C_" with "Lattix_Int4_Inc".
    const std::string name = w.entry + w.library;
    if (name == "C_Lattix_Int4_Inc") return Group_Checks(kernel::Row_Table_Checks<Key_Int4, Direction::Inc>);
    if (name == "C_Lattix_Byte_Dec") return Group_Checks(kernel::Row_Table_Checks<Key_Byte, Direction::Dec>);
    if (name == "C_Duokey_Int8_Real4_Inc")
        return Group_Checks(kernel::Record_Table_Checks<Key_Int8, Key_Real4, Direction::Inc>);
    if (name == "C_Duokey_Uint4_Real10_Dec")
        return Group_Checks(kernel::Record_Table_Checks<Key_Uint4, Key_Real10, Direction::Dec>);
    if (name == "B_Lattix_Int4_Inc") return Lookup_Checks(Rows::Bisect_Checks);
    if (name == "S_Lattix_Int4_Inc") return Lookup_Checks(Rows::Merge_Checks);
    if (name == "B_Duokey_Byte_Int4_Inc")
        return Lookup_Checks(lookups::Record_Bisect_Checks<Key_Byte, Key_Int4, Direction::Inc>);
    if (name == "S_Duokey_Byte_Int4_Inc")
        return Lookup_Checks(lookups::Record_Merge_Checks<Key_Byte, Key_Int4, Direction::Inc>);
    // An unknown name fails the test, and the returned check answers 1 for every row.
    ADD_FAILURE() << "no check templates for " << name;
    return [](const Table_Record&, const Table_Record&) { return 1; };
}

// The walks of one entry and library family ("Lattix", "Duokey").
void Walk_All(const std::string& entries, const std::string& family) {
    // A walk is kept when its entry occurs within the entries string (so "B_S_" matches both "B_"
    // and "S_") and its library starts with family.
    for (const Check_Walk& w : support::shape_checks::Shape_Check_Walks())
        if (entries.find(w.entry) != std::string::npos && w.library.rfind(family, 0) == 0)
            Walk(w.entry + w.library, w.reference, w.query, Template_Checks(w), w.rows);
}

// Group-table checks of the row library walks.
TEST(GroupShapes, RowGroupChecksInOrder) { Walk_All("C_", "Lattix"); }
// The same checks for the record library walks.
TEST(GroupShapes, RecordGroupChecksInOrder) { Walk_All("C_", "Duokey"); }
// Bisect and merge lookup checks, for both families.
TEST(GroupShapes, LookupChecksInOrder) {
    Walk_All("B_S_", "Lattix");
    Walk_All("B_S_", "Duokey");
}

// ---- grouping on compared prefixes ------------------------------------------------------

// Rows of three Int4 columns; the index is the row order already sorted on all of them.
TEST(GroupShapes, RowsGroupOnTheirComparedColumns) {
    // Grouping on the first k1 columns: k1 = 1 gives 1,1,1 | 2,2 | 3, so 3 groups; k1 = 2 splits
    // {1,2} off, giving 4; k1 = 3 leaves only rows 3 and 4 equal, giving 5.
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
        // The first call has no groups array (t is zeroed), so it only counts groups into
        // group_count; the second call, with groups set, fills them.
        ASSERT_EQ(kernel::Group_Table_Entry<Rows>(Address(&t)), 0);
        const uint32_t want[] = {0, 3, 4, 5};
        EXPECT_EQ(t.group_count, want[k1]);
        t.groups = Address(groups);
        ASSERT_EQ(kernel::Group_Table_Entry<Rows>(Address(&t)), 0);
        // With k1 = 1 the first group holds items 0..2, and the second starts at position 3 and
        // ends at item 4.
        if (k1 == 1) {
            EXPECT_EQ(groups[0].count, 3u);
            EXPECT_EQ(groups[1].first_position, 3u);
            EXPECT_EQ(groups[1].last_item, 4u);
        }
        // The table against itself, and B_ of the rows themselves.
        uint32_t result[6];
        // The query is the table itself, with a result array added.
        Table_Record q = t;
        q.result = Address(result);
        // Matching the table against itself must send each group j to reference group j.
        ASSERT_EQ(lookups::Merge_Entry<Rows>(Address(&t), Address(&q)), 0);
        for (uint32_t j = 0; j < t.group_count; ++j) EXPECT_EQ(result[j], j);
        // Every item i must land in a group starting at or before it.
        ASSERT_EQ(lookups::Bisect_Entry<Rows>(Address(&t), Address(&q)), 0);
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(groups[result[i]].first_item <= i, true);
        // Rows have no second block, so second_compared stays 0.
        EXPECT_EQ(t.second_compared, 0u);
    }
}

// Records of two Int4 first-block fields and two second-block ones.
TEST(GroupShapes, RecordsGroupOnTheirComparedFields) {
    // First block fields 1,1,1,1,2; with k1 = 2 the pairs (1,1) x3, (1,2), (2,0) give 3 groups;
    // adding the third field (5,5,6) gives 4; adding the fourth (0,1) gives 5.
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
    // keys[1] is zero, so the Check_Keys of Pointer_Order must reject it.
    uint32_t keys[3] = {5, 0, 7};
    const uint32_t index[3] = {1, 0, 2};
    Table_Record t{};
    t.data = Address(keys);
    t.index = Address(index);
    t.item_count = 3;
    t.key_type = Key_String;
    // The failed check leaves group_count at 0.
    EXPECT_EQ(kernel::Group_Table_Entry<Pointers>(Address(&t)), Status_Null_Pointer);
    EXPECT_EQ(t.group_count, 0u);
    // With no null the keys 3, 5, 7 are all distinct, so there are 3 groups.
    keys[1] = 3;
    ASSERT_EQ(kernel::Group_Table_Entry<Pointers>(Address(&t)), 0);
    EXPECT_EQ(t.group_count, 3u);
    Group_Entry groups[3];
    t.groups = Address(groups);
    ASSERT_EQ(kernel::Group_Table_Entry<Pointers>(Address(&t)), 0);
    // Results start as 9, so any write made despite the null query would show; queries[1] is null.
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
    // Sorted reference keys are 3, 5, 7, so query 7 matches group 2 and query 4 matches none
    // (0xFFFFFFFF).
    EXPECT_EQ(result[0], 2u);
    EXPECT_EQ(result[1], 0xFFFFFFFFu);
}

// ---- the callback argument orders ---------------------------------------------------------

TEST(GroupShapes, CallbackArgumentOrders) {
    // Keys are their own values; C_ calls (first of group, item being placed).
    const uint32_t keys[6] = {10, 10, 20, 30, 30, 40};
    // Keys 10,10,20,30,30,40 form 4 groups, and group_count is set to that capacity.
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
    // A zero callback fails both in the return value and in t.status.
    EXPECT_EQ(kernel::Group_Table_Build<Calls>(0, Address(&t)), Status_Null_Pointer);
    EXPECT_EQ(t.status, Status_Null_Pointer);
    call_log.clear();
    ASSERT_EQ(kernel::Group_Table_Build<Calls>(callback, Address(&t)), 0);
    // Six items give five comparisons, one for each item after the first. Call 0 is (10, 10); call
    // 2 is (20, 30), the first of group 20 against item 3.
    ASSERT_EQ(call_log.size(), 5u);
    EXPECT_EQ(call_log[0].first, 10u);
    EXPECT_EQ(call_log[0].second, 10u);
    EXPECT_EQ(call_log[2].first, 20u);
    EXPECT_EQ(call_log[2].second, 30u);

    // S_: query 5, 20, 25, 40, 50 against reference 10, 20, 30, 40.
    const uint32_t qkeys[5] = {5, 20, 25, 40, 50};
    Group_Entry qgroups[5];
    // Each query item is its own one-item group.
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
    // 20 matches reference group 1 and 40 matches group 3; 5, 25 and 50 match nothing.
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
    // With one item only query 5 is looked up, so the first call must start with it.
    q.item_count = 1;
    ASSERT_EQ(lookups::Bisect_Lookup<Calls>(callback, Address(&t), Address(&q)), 0);
    ASSERT_FALSE(call_log.empty());
    EXPECT_EQ(call_log[0].first, 5u);
}

TEST(GroupShapes, CallbackNotCalledForABadIndex) {
    // An index entry naming no item, far along an index longer than the
    // blocks the walk checks at a time: -10 in both modes before any call.
    std::vector<uint32_t> keys(3000), index(3000);
    // Keys i / 2 pair up items; index[2999] = 3000 names an item past the end.
    for (uint32_t i = 0; i < 3000; ++i) keys[i] = i / 2, index[i] = i;
    index[2999] = 3000;
    std::vector<Group_Entry> groups(3000, Group_Entry{7, 7, 7, 7});
    const uint32_t callback = uint32_t(uintptr_t(&Compare_Keys));
    // Both a count-only pass (capacity 0) and a filling pass must reject the index.
    for (uint32_t capacity : {0u, 3000u}) {
        Table_Record t{};
        t.data = Address(keys.data());
        t.index = Address(index.data());
        t.item_count = 3000;
        t.key_type = Key_Call;
        t.groups = Address(groups.data());
        t.group_count = capacity;
        call_log.clear();
        // Status_Data_End comes back before any callback, group_count keeps its input value, and
        // no group entry changes from its count of 7.
        EXPECT_EQ(kernel::Group_Table_Build<Calls>(callback, Address(&t)), Status_Data_End);
        EXPECT_TRUE(call_log.empty());
        EXPECT_EQ(t.group_count, capacity);
        for (const Group_Entry& g : groups) ASSERT_EQ(g.count, 7u);
    }
}

}  // namespace
