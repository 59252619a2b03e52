// The group families of the three table shapes: what C_, B_ and S_ need of
// a library, assembled from its order struct and its types.  A family's
// order struct has two static members, both on items given by address and
// both exactly the comparison its sort uses on the compared fields:
//
//   static bool Equal(const kernel::Compared_Fields&, uint32_t a, uint32_t b);
//   static int Compare(const kernel::Compared_Fields&, uint32_t a, uint32_t b);
//       negative: a comes first in the library's direction; 0: equal;
//       positive: b comes first.  Only the sign counts.
//   static constexpr bool Transitive = true;   (optional) Equal is an
//       equivalence, so the group cut may compare neighbours (see
//       groups/group_table.hpp); not for callbacks.
//   using Loaded = ...;   (optional, with Transitive) a key as loaded once:
//   static Loaded Load(const kernel::Compared_Fields&, uint32_t item);
//   static bool Loaded_Equal(const Loaded&, const Loaded&);
//   static int Loaded_Compare(const Loaded&, const Loaded&);
//       the same comparisons on loaded keys; the walks then load each key
//       once (one-key tables; a row or record order need not have them).
//   static Value Cut_Key(const kernel::Compared_Fields&, uint32_t item);
//       (optional, with Transitive) a plain value (an integer) that is equal
//       for two items exactly when Equal answers true: the group cut then
//       compares these values.
//
// Compared_Fields holds what the check table validated: rows compare
// columns 0 to first - 1; records compare first-block fields 0 to first - 1
// and, when second is not 0, second-block fields 0 to second - 1 from
// second_offset (first is then the whole first block); key tables compare
// the one key; the callback libraries find their Compare_Callback in
// callback (C_ calls Equal(first item of the group, item being placed), B_
// Compare(query item, reference item), S_ either order, as the merge says).
#pragma once
#include <stdint.h>

#include "groups/group_lookups.hpp"
#include "groups/group_table.hpp"
#include "groups/lookup_checks.hpp"
#include "groups/table_checks.hpp"
#include "include/sortlib.h"
#include "kernel/direction.hpp"

namespace lookups {

using kernel::Group_Fp;

// A group family from its order struct, its FP treatment and the check
// tables and write-backs of its table shape.
// Width is the bytes per item when every table of the shape has the same
// (key tables: the key size), else 0.
template <class Order, Group_Fp F, auto Group, auto Write_Back, auto Bisect, auto Merge, uint32_t Width = 0>
struct Table_Groups : Order {
    static constexpr Group_Fp Fp = F;
    static constexpr uint32_t Key_Width = Width;
    static int32_t Group_Checks(const Table_Record& t, Walk_Table& w, Compared_Fields& f) { return Group(t, w, f); }
    static void Group_Write_Back(Table_Record& t) { Write_Back(t); }
    static int32_t Bisect_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                                 Compared_Fields& f) {
        return Bisect(r, q, rw, qw, f);
    }
    static int32_t Merge_Checks(const Table_Record& r, const Table_Record& q, Walk_Table& rw, Walk_Table& qw,
                                Compared_Fields& f) {
        return Merge(r, q, rw, qw, f);
    }
};

// Key tables (the Rankel libraries): one key of type T per item.
template <class Order, Key_Type T, Direction D>
using Key_Groups = Table_Groups<Order, kernel::Fp_Of(T), kernel::Key_Table_Checks<T, D>, kernel::Key_Table_Write_Back,
                                Key_Bisect_Checks<T, D>, Key_Merge_Checks<T, D>, kernel::Key_Size(T)>;

// Row tables (the Lattix libraries): first_fields columns of type T.
template <class Order, Key_Type T, Direction D>
using Row_Groups = Table_Groups<Order, kernel::Fp_Of(T), kernel::Row_Table_Checks<T, D>, kernel::Row_Table_Write_Back,
                                Row_Bisect_Checks<T, D>, Row_Merge_Checks<T, D>>;

// Record tables (the Duokey libraries): a fields of T1, then b of T2.
template <class Order, Key_Type T1, Key_Type T2, Direction D>
using Record_Groups =
    Table_Groups<Order, kernel::Uses_Fpu(T1) || kernel::Uses_Fpu(T2) ? Group_Fp::Sorting : Group_Fp::Untouched,
                 kernel::Record_Table_Checks<T1, T2, D>, kernel::Record_Table_Write_Back,
                 Record_Bisect_Checks<T1, T2, D>, Record_Merge_Checks<T1, T2, D>>;

}  // namespace lookups

// The three group exports of a library without a callback: C_<name>,
// B_<name> and S_<name> from its group family.
#define GROUP_EXPORTS(name, family)                                      \
    PLATFORM_EXPORT(C_##name, 1, kernel::Group_Table_Entry<family>)      \
    PLATFORM_EXPORT(B_##name, 2, lookups::Bisect_Entry<family>)          \
    PLATFORM_EXPORT(S_##name, 2, lookups::Merge_Entry<family>)

// The same for the callback libraries: the callback comes first.
#define GROUP_CALLBACK_EXPORTS(name, family)                             \
    PLATFORM_EXPORT(C_##name, 2, kernel::Group_Table_Build<family>)      \
    PLATFORM_EXPORT(B_##name, 3, lookups::Bisect_Lookup<family>)         \
    PLATFORM_EXPORT(S_##name, 3, lookups::Merge_Lookup<family>)
