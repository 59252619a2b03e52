// The check tables of the lookups B_ (bisect) and S_ (merge) for the three
// table shapes: key tables, row tables and record tables.  One ordered list
// per entry point, one line per check with its code, conditions within a
// line tested left to right.  On success the walks' tables and the compared
// fields are filled in; the lookup frame then checks the group entries.
#pragma once
#include <stdint.h>

#include "groups/group_table.hpp"
#include "groups/table_checks.hpp"
#include "include/sortlib.h"
#include "kernel/direction.hpp"

namespace lookups {

using kernel::Compared_Fields;
using kernel::Direction;
using kernel::Is;
using kernel::Items_End_Beyond;
using kernel::Key_Size;
using kernel::Walk_Table;

// A table's group array: null -1, no groups -3, more than any table has -16.
inline int32_t Check_Groups(const Table_Record& t, Walk_Table& w) {
    if (t.groups == 0) return Status_Null_Pointer;
    if (t.group_count == 0) return Status_Empty_Group_Table;
    if (t.group_count > kernel::Group_Count_Limit) return Status_Group_Capacity;
    w.groups = t.groups;
    w.group_count = t.group_count;
    w.item_count = t.item_count;
    return Status_Ok;
}

// The query's result array of count entries: null -1, misaligned -8, end -17.
inline int32_t Check_Result(const Table_Record& q, uint32_t count, Walk_Table& qw) {
    if (q.result == 0) return Status_Null_Pointer;
    if (q.result & 3) return Status_Result_Misaligned;
    if (Items_End_Beyond(q.result, count, 4)) return Status_Result_End;
    qw.result = q.result;
    return Status_Ok;
}

// The end of every B_ table (record steps 21 to 26): the reference's data
// and groups, the query's result.
inline int32_t Bisect_Tail(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw) {
    if (r.data == 0) return Status_Null_Pointer;
    rw.data = r.data;
    if (int32_t code = Check_Groups(r, rw)) return code;
    return Check_Result(q, q.item_count, qw);
}

// The end of every S_ table (record steps 13 to 18): both data, both group
// arrays, the query's result of one entry per query group.
inline int32_t Merge_Tail(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw) {
    if (r.data == 0) return Status_Null_Pointer;
    if (q.data == 0) return Status_Null_Pointer;
    rw.data = r.data;
    qw.data = q.data;
    if (int32_t code = Check_Groups(r, rw)) return code;
    if (int32_t code = Check_Groups(q, qw)) return code;
    return Check_Result(q, q.group_count, qw);
}

// ---- key tables ------------------------------------------------------------------

// Steps 1 and 2 of both key tables: the library's key type, one key per item.
template <Key_Type T>
int32_t Key_Table_Shapes(const Table_Record& r, const Table_Record& q) {
    if (r.key_type != T) return Status_Key_Type_Mismatch;
    if (q.key_type != T) return Status_Key_Type_Mismatch;
    if (q.first_fields > 1) return Status_Table_Shape_Invalid;
    if (r.first_fields > 1) return Status_Table_Shape_Invalid;
    if (q.second_fields != 0) return Status_Table_Shape_Invalid;
    if (r.second_fields != 0) return Status_Table_Shape_Invalid;
    return Status_Ok;
}

template <Key_Type T, Direction D>
int32_t Key_Bisect_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                          Compared_Fields&) {
    constexpr uint32_t s = Key_Size(T);
    if (int32_t code = Key_Table_Shapes<T>(r, q)) return code;
    if (!Is(r.direction, D)) return Status_Direction_Mismatch;
    const uint32_t n = q.item_count;
    if (n == 0) return Status_Zero_Count;
    if (n > kernel::Key_Count_Limit(T)) return Status_Size_Overflow;
    if (q.data == 0) return Status_Null_Pointer;
    if (q.data & (s - 1)) return Status_Data_Misaligned;  // Byte keys: no test
    if (Items_End_Beyond(q.data, n, s)) return Status_Data_End;
    qw.data = q.data;
    qw.width = rw.width = s;
    qw.item_count = n;
    return Bisect_Tail(r, q, rw, qw);
}

template <Key_Type T, Direction D>
int32_t Key_Merge_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                         Compared_Fields&) {
    if (int32_t code = Key_Table_Shapes<T>(r, q)) return code;
    if (!Is(r.direction, D)) return Status_Direction_Mismatch;
    if (!Is(q.direction, D)) return Status_Direction_Mismatch;
    qw.width = rw.width = Key_Size(T);
    return Merge_Tail(r, q, rw, qw);
}

// ---- row tables --------------------------------------------------------------------

// Steps 1 and 2 of both row tables: the element type, then no second block.
template <Key_Type T>
int32_t Row_Table_Types(const Table_Record& r, const Table_Record& q) {
    if (r.key_type != T) return Status_Key_Type_Mismatch;
    if (q.key_type != T) return Status_Key_Type_Mismatch;
    if (q.second_fields != 0) return Status_Table_Shape_Invalid;
    if (r.second_fields != 0) return Status_Table_Shape_Invalid;
    return Status_Ok;
}

// A table's columns: none -2, a row above 0x80000000 bytes -20.
template <Key_Type T>
int32_t Check_Columns(const Table_Record& t, Walk_Table& w) {
    if (t.first_fields == 0) return Status_Zero_Count;
    if (t.first_fields > kernel::Column_Limit<T>) return Status_Width_Too_Large;
    w.width = t.first_fields * Key_Size(T);
    return Status_Ok;
}

template <Key_Type T, Direction D>
int32_t Row_Bisect_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                          Compared_Fields& f) {
    constexpr uint32_t s = Key_Size(T);
    if (int32_t code = Row_Table_Types<T>(r, q)) return code;
    if (!Is(r.direction, D)) return Status_Direction_Mismatch;
    const uint32_t n = q.item_count;
    if (n == 0) return Status_Zero_Count;
    if (n > kernel::Item_Count_Limit) return Status_Size_Overflow;
    if (int32_t code = Check_Columns<T>(r, rw)) return code;
    if (int32_t code = Check_Columns<T>(q, qw)) return code;
    const uint32_t k1 = r.first_compared;
    if (k1 == 0 || k1 > r.first_fields || k1 > q.first_fields) return Status_First_Compared_Invalid;
    if (q.data == 0) return Status_Null_Pointer;
    if (kernel::Size_Overflows(n, qw.width)) return Status_Size_Overflow;
    if (q.data & (s - 1)) return Status_Data_Misaligned;  // Byte rows: no test
    if (Items_End_Beyond(q.data, n, qw.width)) return Status_Data_End;
    qw.data = q.data;
    qw.item_count = n;
    f.first = k1;
    return Bisect_Tail(r, q, rw, qw);
}

template <Key_Type T, Direction D>
int32_t Row_Merge_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                         Compared_Fields& f) {
    if (int32_t code = Row_Table_Types<T>(r, q)) return code;
    if (!Is(r.direction, D)) return Status_Direction_Mismatch;
    if (!Is(q.direction, D)) return Status_Direction_Mismatch;
    if (int32_t code = Check_Columns<T>(r, rw)) return code;
    if (int32_t code = Check_Columns<T>(q, qw)) return code;
    const uint32_t k1 = r.first_compared;
    if (k1 == 0 || k1 != q.first_compared || k1 > r.first_fields || k1 > q.first_fields)
        return Status_First_Compared_Invalid;
    f.first = k1;
    return Merge_Tail(r, q, rw, qw);
}

// ---- record tables -----------------------------------------------------------------

// A table's first block: none -4, above the field limit of T1 -22.
template <Key_Type T1>
int32_t Check_First_Block(const Table_Record& t) {
    if (t.first_fields == 0) return Status_Zero_Field_Count;
    if (t.first_fields > kernel::Field_Limit(T1)) return Status_Field_Count_Too_Large;
    return Status_Ok;
}

// A table's second block, if it has one: a type beyond Int8 -24, above that
// type's field limit -22.  Each table's second block may be of its own type
// as long as only first-block fields are compared.
inline int32_t Check_Second_Block(const Table_Record& t) {
    if (t.second_fields == 0) return Status_Ok;
    if (t.second_key_type > Key_Int8) return Status_Second_Type_Invalid;
    if (t.second_fields > kernel::Field_Limit(t.second_key_type)) return Status_Field_Count_Too_Large;
    return Status_Ok;
}

// A table's record width from its own shape: above 0x80000000 bytes -20.
template <Key_Type T1>
int32_t Check_Record_Width(const Table_Record& t, Walk_Table& w) {
    const uint32_t second_size = t.second_fields == 0 ? 0 : Key_Size(t.second_key_type);
    const uint32_t width = kernel::Record_Width(t.first_fields, Key_Size(T1), t.second_fields, second_size);
    if (width > kernel::Item_Width_Limit) return Status_Width_Too_Large;
    w.width = width;
    return Status_Ok;
}

// Steps shared by both record tables: types, blocks, widths.
template <Key_Type T1>
int32_t Record_Blocks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw) {
    if (int32_t code = Check_First_Block<T1>(r)) return code;
    if (int32_t code = Check_First_Block<T1>(q)) return code;
    if (int32_t code = Check_Second_Block(r)) return code;
    if (int32_t code = Check_Second_Block(q)) return code;
    if (int32_t code = Check_Record_Width<T1>(r, rw)) return code;
    return Check_Record_Width<T1>(q, qw);
}

// With second-block fields compared: the library's second type in both
// tables -26 (order of the checks left to the caller).
template <Key_Type T2>
bool Second_Types_Match(const Table_Record& r, const Table_Record& q) {
    return r.second_key_type == T2 && q.second_key_type == r.second_key_type;
}

template <Key_Type T1, Key_Type T2, Direction D>
int32_t Record_Bisect_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                             Compared_Fields& f) {
    constexpr uint32_t s1 = Key_Size(T1), s2 = Key_Size(T2), m = s1 > s2 ? s1 : s2;
    if (r.key_type != T1) return Status_Key_Type_Mismatch;
    if (q.key_type != T1) return Status_Key_Type_Mismatch;
    if (!Is(r.direction, D)) return Status_Direction_Mismatch;
    const uint32_t n = q.item_count;
    if (n == 0) return Status_Zero_Count;
    if (int32_t code = Record_Blocks<T1>(r, q, rw, qw)) return code;
    const uint32_t k1 = r.first_compared, k2 = r.second_compared;
    if (k1 == 0 || k1 > r.first_fields || k1 > q.first_fields) return Status_First_Compared_Invalid;
    if (k2 > r.second_fields || k2 > q.second_fields) return Status_Second_Compared_Invalid;
    if (q.data == 0) return Status_Null_Pointer;
    if (k2 == 0 && (q.data & (s1 - 1))) return Status_Data_Misaligned;  // Byte first blocks: no test
    if (k2 != 0 && (q.data & (m - 1))) return Status_Data_Misaligned;
    if (k2 != 0 && (k1 != r.first_fields || k1 != q.first_fields)) return Status_First_Compared_Invalid;
    if (k2 != 0 && !Second_Types_Match<T2>(r, q)) return Status_Second_Type_Mismatch;
    if (k2 != 0 && !kernel::Blocks_Aligned<T1, T2>(q.first_fields, q.second_fields)) return Status_Blocks_Incompatible;
    if (kernel::Size_Overflows(n, qw.width)) return Status_Size_Overflow;
    if (Items_End_Beyond(q.data, n, qw.width)) return Status_Data_End;
    qw.data = q.data;
    qw.item_count = n;
    f.first = k1;
    f.second = k2;
    f.second_offset = k1 * s1;
    return Bisect_Tail(r, q, rw, qw);
}

template <Key_Type T1, Key_Type T2, Direction D>
int32_t Record_Merge_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                            Compared_Fields& f) {
    if (r.key_type != T1) return Status_Key_Type_Mismatch;
    if (q.key_type != T1) return Status_Key_Type_Mismatch;
    if (!Is(r.direction, D)) return Status_Direction_Mismatch;
    if (!Is(q.direction, D)) return Status_Direction_Mismatch;
    if (int32_t code = Record_Blocks<T1>(r, q, rw, qw)) return code;
    const uint32_t k1 = r.first_compared, k2 = r.second_compared;
    if (k1 == 0 || k1 > r.first_fields || k1 > q.first_fields || k1 != q.first_compared)
        return Status_First_Compared_Invalid;
    if (k2 > r.second_fields || k2 > q.second_fields || k2 != q.second_compared)
        return Status_Second_Compared_Invalid;
    if (k2 != 0 && !Second_Types_Match<T2>(r, q)) return Status_Second_Type_Mismatch;
    if (k2 != 0 && (k1 != r.first_fields || k1 != q.first_fields)) return Status_First_Compared_Invalid;
    f.first = k1;
    f.second = k2;
    f.second_offset = k1 * Key_Size(T1);
    return Merge_Tail(r, q, rw, qw);
}

}  // namespace lookups
