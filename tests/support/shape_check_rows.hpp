// The check tables of the row and record group tables, C_, B_ and S_, as
// walks: valid tables at fabricated addresses (the checks compare addresses
// and touch no memory) and rows, each breaking the one check it names and
// passing every earlier one.  The kernel tests walk them through the check
// templates, the library tests through the exports of the named libraries.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "include/sortlib.h"

namespace support::shape_checks {

// The change edits the reference (first argument) and the query (second) so that the named check
// fails; code is the status that check is expected to return.
struct Check_Row {
    std::string what;
    // Both records are passed even to C_ rows, whose query is a default-constructed record that
    // the change leaves alone.
    std::function<void(Table_Record& r, Table_Record& q)> change;
    int32_t code;
};

// One walk: the entry ("C_", "B_" or "S_"), the library whose check table it
// is, the valid reference (C_: the table) and query, and the rows in order.
struct Check_Walk {
    // entry selects which export family is called, and library names the member whose limits the
    // rows are written against.
    std::string entry, library;
    // For C_ walks the query stays empty; B_ and S_ walks check the reference and the query as a
    // pair.
    Table_Record reference, query;
    std::vector<Check_Row> rows;
};

// Builds a table that passes every check of its walk: each pointer sits in its own
// 0x10000000-aligned region, so no two ranges overlap. Because of t{} every field not set here
// starts at 0, direction included, so Dec walks must set direction = 1 in every row.
inline Table_Record Fabricated(uint8_t type, uint32_t a, uint32_t b, uint8_t second_type) {
    Table_Record t{};
    t.data = 0x20000000u;
    t.index = 0x30000000u;
    // The 50 groups sit at 0x40000000, between index and result, so moving one pointer never makes
    // it reach another.
    t.groups = 0x40000000u;
    t.group_count = 50;
    t.result = 0x60000000u;
    // 100 items of 8 Int4 columns take 3200 bytes, far from every region boundary.
    t.item_count = 100;
    t.first_fields = a;
    t.second_fields = b;
    // Two compared fields fit every fabricated reference; rows that break this check move it to 0
    // or above the field count.
    t.first_compared = 2;
    t.key_type = type;
    // Row tables pass 99 here: a value that the row checks and the second-type checks accept as
    // long as second_fields is 0.
    t.second_key_type = second_type;
    return t;
}

inline std::vector<Check_Walk> Shape_Check_Walks() {
    using R = Table_Record;
    std::vector<Check_Walk> walks;
    // The row order is the check order. Worked ends: 0x20000000 rows × 8 columns × 4 bytes is 2^32
    // and overflows; data at 2^32 − 0x1000 with 0x81 rows needs 0x1020 bytes and fails, while 0x80
    // rows end exactly at 2^32 and pass. 0x41 index entries of 4 bytes from 0xFFFFFF00 need 0x104
    // bytes. The count-mode row shows that group_count 0 skips the groups pointer entirely, even a
    // misaligned 3.
    walks.push_back({"C_", "Lattix_Int4_Inc", Fabricated(Key_Int4, 8, 0, 99), {},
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
          {"valid", [](R&, R&) {}, Status_Ok}}});
    // A byte row table is accepted only with columns in multiples of 4 and data on 4 bytes; each
    // row also sets direction = 1 so that the Dec member reaches these later checks.
    walks.push_back({"C_", "Lattix_Byte_Dec", Fabricated(Key_Byte, 8, 0, 99), {},
         {{"columns not a multiple of 4", [](R& t, R&) { t.direction = 1; t.first_fields = 6; }, Status_Width_Not_Multiple},
          {"data not on 4 bytes", [](R& t, R&) { t.direction = 1; t.data += 2; }, Status_Data_Misaligned},
          {"valid", [](R& t, R&) { t.direction = 1; }, Status_Ok}}});

    // Int8 first block, Real4 second: b must be even.
    walks.push_back({"C_", "Duokey_Int8_Real4_Inc", Fabricated(Key_Int8, 2, 4, Key_Real4), {},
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
          {"valid", [](R& t, R&) { t.second_compared = 4; }, Status_Ok}}});
    // Uint4 first block, Real10 second: a must be a multiple of 4.
    walks.push_back({"C_", "Duokey_Uint4_Real10_Dec", Fabricated(Key_Uint4, 6, 1, Key_Real10), {},
         {{"a = 6", [](R& t, R&) { t.direction = 1; }, Status_Blocks_Incompatible},
          {"a = 8", [](R& t, R&) { t.direction = 1; t.first_fields = 8; }, Status_Ok}}});

    // The query has 4 columns, so the reference's 2 compared columns fit it; the reference's 8
    // columns are checked separately.
    Table_Record ref = Fabricated(Key_Int4, 8, 0, 99), query = Fabricated(Key_Int4, 4, 0, 99);
    // The query data gets its own region so that its end and alignment checks are independent of
    // the reference's.
    query.data = 0x50000000u;
    query.direction = 1;  // ignored by B_
    // The query's shape is checked before the reference's shape and direction. An empty query
    // fails on its count before its null data is examined. Too many query rows report a size
    // overflow here, unlike C_, which has a count limit. A reference without groups is rejected
    // outright. The result holds one 4-byte entry per query row: 100 entries from 2^32 − 396
    // overrun by 4 bytes.
    walks.push_back({"B_", "Lattix_Int4_Inc", ref, query,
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
          {"valid", [](R&, R&) {}, Status_Ok}}});
    // S_ checks the query's direction, requires the query to compare exactly the reference's
    // count, and sizes the result by the query's groups: 50 entries from 2^32 − 196 overrun by 4
    // bytes.
    walks.push_back({"S_", "Lattix_Int4_Inc", ref, Fabricated(Key_Int4, 2, 0, 99),
         {{"query direction", [](R&, R& q) { q.direction = 1; }, Status_Direction_Mismatch},
          {"compared counts differ", [](R&, R& q) { q.first_compared = 1; }, Status_First_Compared_Invalid},
          {"query data null", [](R&, R& q) { q.data = 0; }, Status_Null_Pointer},
          {"query without groups", [](R&, R& q) { q.group_count = 0; }, Status_Empty_Group_Table},
          {"result end of the query groups", [](R&, R& q) { q.result = 0u - 4 * 49; }, Status_Result_End},
          {"valid", [](R&, R&) {}, Status_Ok}}});

    // Records: Byte first block, Int4 second.
    Table_Record rec = Fabricated(Key_Byte, 4, 1, Key_Int4), rq = Fabricated(Key_Byte, 1, 0, 99);
    // Only the first of the four byte fields is compared, which allows a query of one byte field.
    rec.first_compared = 1;
    rq.data = 0x50000001u;  // a Byte first block needs no alignment with first fields only compared
    // A reference record of 0x7FFFFFFF bytes plus one Int4 field needs 0x80000003 bytes and fails
    // the width check. Moving query data to 0x10000000 lets 2^30 one-byte records end inside the
    // address space, so only the result end can fail.
    walks.push_back({"B_", "Duokey_Byte_Int4_Inc", rec, rq,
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
                            // q.data is still 0x50000001, inherited from rq, which fails once a
                            // second Int4 block takes part in the comparison.
                            q.second_key_type = Key_Int4; }, Status_Data_Misaligned},
          {"second compared: the query's second type",
           [](R& r, R& q) { r.first_compared = 4; r.second_compared = 1; q.first_fields = 4; q.second_fields = 1;
                            // With data on 4 bytes the alignment passes, and a Uint4 second block
                            // no longer matches the reference's Int4.
                            q.second_key_type = Key_Uint4; q.data = 0x50000000u; }, Status_Second_Type_Mismatch},
          {"second compared: the query's blocks",
           [](R& r, R& q) { r.first_compared = 4; r.second_compared = 1; q.first_fields = 5; q.second_fields = 1;
                            // Five one-byte first fields put the Int4 block at offset 5, off its
                            // alignment; the reference is widened to 5 as well, so the compared
                            // counts still pass.
                            q.second_key_type = Key_Int4; q.data = 0x50000000u; r.first_fields = 5; r.first_compared = 5; },
           Status_Blocks_Incompatible},
          // 2^30 one-byte records: the result end is 2^32 past a nonzero start.
          {"result end without wrapping", [](R&, R& q) { q.item_count = 0x40000000u; q.data = 0x10000000u; },
           Status_Result_End},
          {"valid", [](R&, R&) {}, Status_Ok}}});
    // S_ requires equal compared counts, so the query now compares one field like the reference.
    rq.first_compared = 1;
    // The query data moves back onto 4 bytes, so only direction and compared counts are left to
    // fail.
    rq.data = 0x50000000u;
    walks.push_back({"S_", "Duokey_Byte_Int4_Inc", rec, rq,
         {{"query direction", [](R&, R& q) { q.direction = 1; }, Status_Direction_Mismatch},
          {"first compared differ", [](R&, R& q) { q.first_compared = 2; }, Status_First_Compared_Invalid},
          {"second compared differ", [](R&, R& q) { q.second_compared = 0; q.second_fields = 1; q.second_key_type = 2;
                                                    // The query gains a one-field second block and
                                                    // compares it, while the reference's second_compared
                                                    // stays 0.
                                                    q.first_compared = 1; q.second_compared = 1; },
           Status_Second_Compared_Invalid},
          {"valid", [](R&, R&) {}, Status_Ok}}});
    return walks;
}

}  // namespace support::shape_checks
