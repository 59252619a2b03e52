// The group tables and lookups of the record and row sorts: their order
// structs are the sorts' own comparisons (field_order.hpp) on the compared
// fields of a table, so grouping and lookups agree with the sort field by
// field: -0 equals +0, a NaN or malformed Real10 value equals only its own
// encoding (a Real10 by its ten value bytes), and no field is ever loaded
// into the floating-point unit.
//
// The group walks give items by the address of their first byte.  The field
// order reads a record from the start of its second block and compares
// first-block fields at negative offsets, so a record of first_fields a
// seen through the first k fields compares [-k s1, 0) from item + k s1,
// then second-block fields [0, second s2) (second != 0 only when k = a, so
// item + k s1 is then the second block).  A row compares columns
// [0, first s) from its first element.
#pragma once
#include <stdint.h>

#include "groups/group_families.hpp"
#include "row_record_sorts/field_order.hpp"

namespace row_record_sorts {

template <class F1, class F2, Direction D>
struct Record_Group_Order {
    static constexpr bool Transitive = true;
    static int Compare(const kernel::Compared_Fields& f, uint32_t a, uint32_t b) {
        const int32_t first = int32_t(f.first * F1::Size);
        return Record_Order<F1, F2, D>::Compare(a + uint32_t(first), b + uint32_t(first), -first, 0,
                                                f.second * F2::Size);
    }
    static bool Equal(const kernel::Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
};

template <class F, Direction D>
struct Row_Group_Order {
    static constexpr bool Transitive = true;
    static int Compare(const kernel::Compared_Fields& f, uint32_t a, uint32_t b) {
        return Row_Order<F, D>::Compare(a, b, 0, int32_t(f.first * F::Size));
    }
    static bool Equal(const kernel::Compared_Fields& f, uint32_t a, uint32_t b) { return Compare(f, a, b) == 0; }
};

template <class F1, class F2, Direction D>
using Record_Groups = lookups::Record_Groups<Record_Group_Order<F1, F2, D>, Key_Type(F1::Key_Type),
                                             Key_Type(F2::Key_Type), D>;

template <class F, Direction D>
using Row_Groups = lookups::Row_Groups<Row_Group_Order<F, D>, Key_Type(F::Key_Type), D>;

}  // namespace row_record_sorts
