// The Key_Type table and the C_ check tables of the three table shapes:
// key tables (the permutation libraries), row tables (matrix rows) and
// record tables (two-block records).  Each check table is one ordered list,
// one line per check with its code; on success it fills in the walk's table
// and the compared fields.  Nothing here compares items.
#pragma once
#include <stdint.h>

#include "groups/group_table.hpp"
#include "include/sortlib.h"
#include "kernel/direction.hpp"
#include "kernel/frame.hpp"

namespace kernel {

// Bytes per field or key of a Key_Type code (0 to 8).
constexpr uint32_t Key_Size(uint32_t code) {
    constexpr uint32_t sizes[9] = {1, 4, 4, 4, 8, 16, 8, 4, 4};
    return code < 9 ? sizes[code] : 0;
}

// Largest field count of a type: 0x7FFFFFFF shifted right by log2 of its size.
constexpr uint32_t Field_Limit(uint32_t code) { return 0x7FFFFFFFu >> __builtin_ctz(Key_Size(code)); }

// Whether the compares of a type are floating-point or 64-bit integer work,
// whose entry points save the caller's state and load the sorting control.
constexpr bool Uses_Fpu(Key_Type t) { return t == Key_Int8 || t == Key_Real4 || t == Key_Real8 || t == Key_Real10; }

constexpr Group_Fp Fp_Of(Key_Type t) {
    return t == Key_Call ? Group_Fp::Callback : Uses_Fpu(t) ? Group_Fp::Sorting : Group_Fp::Untouched;
}

// Item count limits of the key tables: -18 above it.
constexpr uint32_t Key_Count_Limit(Key_Type t) {
    return Key_Size(t) == 8 ? 0x1FFFFFFFu : Key_Size(t) == 16 ? 0x0FFFFFFFu : 0x3FFFFFFFu;
}

constexpr uint32_t Item_Count_Limit = 0x3FFFFFFF;   // -19 above it
constexpr uint32_t Group_Count_Limit = 0x0FFFFFFF;  // -16 above it
constexpr uint32_t Item_Width_Limit = 0x80000000;   // -20 above it

constexpr bool Is(uint8_t direction, Direction d) { return direction == (d == Direction::Inc ? 0 : 1); }

// The index and group-array checks every C_ table ends with (the record
// table's steps 16 to 22).  With capacity 0 the group array is not examined.
inline int32_t Check_Index_And_Groups(const Table_Record& t, Walk_Table& w) {
    if (t.index == 0) return Status_Null_Pointer;
    if (t.index & 3) return Status_Output_Misaligned;
    if (Items_End_Beyond(t.index, t.item_count, 4)) return Status_Output_End;
    const uint32_t capacity = t.group_count;
    if (capacity != 0) {
        if (capacity > Group_Count_Limit) return Status_Group_Capacity;
        if (t.groups == 0) return Status_Null_Pointer;
        if (t.groups & 3) return Status_Groups_Misaligned;
        if (Items_End_Beyond(t.groups, capacity, sizeof(Group_Entry))) return Status_Group_Capacity;
    }
    w.index = t.index;
    w.groups = t.groups;
    w.group_count = capacity;
    w.item_count = t.item_count;
    return Status_Ok;
}

// C_ of a key table: one key of type T per item.
template <Key_Type T, Direction D>
int32_t Key_Table_Checks(const Table_Record& t, Walk_Table& w, Compared_Fields&) {
    constexpr uint32_t s = Key_Size(T);
    if (t.key_type != T) return Status_Key_Type_Mismatch;
    if (!Is(t.direction, D)) return Status_Direction_Mismatch;
    if (t.first_fields > 1) return Status_Table_Shape_Invalid;
    if (t.second_fields != 0) return Status_Table_Shape_Invalid;
    const uint32_t n = t.item_count;
    if (n == 0) return Status_Zero_Count;
    if (n > Item_Count_Limit) return Status_Count_Limit;
    if (n > Key_Count_Limit(T)) return Status_Size_Overflow;
    if (t.data == 0) return Status_Null_Pointer;
    if (t.data & (s - 1)) return Status_Data_Misaligned;  // Byte keys: no test
    if (Items_End_Beyond(t.data, n, s)) return Status_Data_End;
    w.data = t.data;
    w.width = s;
    return Check_Index_And_Groups(t, w);
}

// What C_ of a key table sets on success: one key per item, compared whole.
inline void Key_Table_Write_Back(Table_Record& t) {
    t.first_fields = 1;
    t.second_fields = 0;
    t.first_compared = 1;
    t.second_compared = 0;
}

// Columns of a row of type T: at most 0x80000000 bytes.
template <Key_Type T>
constexpr uint32_t Column_Limit = Item_Width_Limit / Key_Size(T);

// C_ of a row table: first_fields columns of type T per row.
template <Key_Type T, Direction D>
int32_t Row_Table_Checks(const Table_Record& t, Walk_Table& w, Compared_Fields& f) {
    constexpr uint32_t s = Key_Size(T);
    constexpr uint32_t alignment = T == Key_Byte ? 4 : s;
    if (t.key_type != T) return Status_Key_Type_Mismatch;
    if (t.second_fields != 0) return Status_Table_Shape_Invalid;
    if (!Is(t.direction, D)) return Status_Direction_Mismatch;
    const uint32_t n = t.item_count, columns = t.first_fields;
    if (n == 0) return Status_Zero_Count;
    if (n > Item_Count_Limit) return Status_Count_Limit;
    if (columns == 0) return Status_Zero_Count;
    if (columns > Column_Limit<T>) return Status_Width_Too_Large;
    if (T == Key_Byte && (columns & 3)) return Status_Width_Not_Multiple;
    if (t.data == 0) return Status_Null_Pointer;
    if (t.data & (alignment - 1)) return Status_Data_Misaligned;
    const uint32_t width = columns * s;
    if (Size_Overflows(n, width)) return Status_Size_Overflow;
    if (Items_End_Beyond(t.data, n, width)) return Status_Data_End;
    w.data = t.data;
    w.width = width;
    if (int32_t code = Check_Index_And_Groups(t, w)) return code;
    if (t.first_compared == 0 || t.first_compared > columns) return Status_First_Compared_Invalid;
    f.first = t.first_compared;
    return Status_Ok;
}

inline void Row_Table_Write_Back(Table_Record& t) { t.second_compared = 0; }

// Block_Alignment: the block of the smaller type fills whole units of the
// larger size, so every field of an aligned record lies on its own size.
template <Key_Type T1, Key_Type T2>
bool Blocks_Aligned(uint32_t a, uint32_t b) {
    constexpr uint32_t s1 = Key_Size(T1), s2 = Key_Size(T2);
    if constexpr (s2 > s1) return a % (s2 / s1) == 0;
    if constexpr (s1 > s2) return b % (s1 / s2) == 0;
    return true;
}

// Record width a * s1 + b * s(second type): each product is at most
// 0x7FFFFFFF under the field limits, so the sum fits 32 bits.
inline uint32_t Record_Width(uint32_t a, uint32_t s1, uint32_t b, uint32_t s2) { return a * s1 + b * s2; }

// C_ of a record table: a first-block fields of T1, then b of T2.
template <Key_Type T1, Key_Type T2, Direction D>
int32_t Record_Table_Checks(const Table_Record& t, Walk_Table& w, Compared_Fields& f) {
    constexpr uint32_t s1 = Key_Size(T1), s2 = Key_Size(T2), m = s1 > s2 ? s1 : s2;
    const uint32_t n = t.item_count, a = t.first_fields, b = t.second_fields;
    if (t.key_type != T1) return Status_Key_Type_Mismatch;
    if (!Is(t.direction, D)) return Status_Direction_Mismatch;
    if (n == 0) return Status_Zero_Count;
    if (n > Item_Count_Limit) return Status_Count_Limit;
    if (a == 0) return Status_Zero_Field_Count;
    if (a > Field_Limit(T1)) return Status_Field_Count_Too_Large;
    if (b == 0) return Status_Zero_Field_Count;
    if (b > Field_Limit(T2)) return Status_Field_Count_Too_Large;
    if (t.second_key_type != T2) return Status_Second_Type_Mismatch;
    if (!Blocks_Aligned<T1, T2>(a, b)) return Status_Blocks_Incompatible;
    if (t.data == 0) return Status_Null_Pointer;
    if (t.data & (m - 1)) return Status_Data_Misaligned;
    const uint32_t width = Record_Width(a, s1, b, s2);
    if (width > Item_Width_Limit) return Status_Width_Too_Large;
    if (Size_Overflows(n, width)) return Status_Size_Overflow;
    if (Items_End_Beyond(t.data, n, width)) return Status_Data_End;
    w.data = t.data;
    w.width = width;
    if (int32_t code = Check_Index_And_Groups(t, w)) return code;
    const uint32_t k1 = t.first_compared, k2 = t.second_compared;
    if (k1 == 0 || k1 > a) return Status_First_Compared_Invalid;
    if (k2 != 0 && k1 != a) return Status_First_Compared_Invalid;
    if (k2 > b) return Status_Second_Compared_Invalid;
    f.first = k1;
    f.second = k2;
    f.second_offset = a * s1;
    return Status_Ok;
}

inline void Record_Table_Write_Back(Table_Record&) {}

}  // namespace kernel
