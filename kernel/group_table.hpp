// The group table behind every C_ entry point: one walk along a sorted index
// that cuts it into runs of items equal on the compared fields, and either
// counts the runs (count mode, capacity 0) or writes one Group_Entry per run
// (fill mode).  Also the frame the group-table and lookup entry points share:
// the caller's floating-point state, the status byte of a Table_Record.
//
// A family plugs in with a group-family struct of static members (the
// lookups of row_record_sorts/group_lookups.hpp read the same struct):
//
//   static constexpr Group_Fp Fp;            how the caller's FP state is treated
//   static int32_t Group_Checks(const Table_Record&, Walk_Table&, Compared_Fields&);
//       the C_ check table in its order: 0, or the first failing code; on
//       success the walk's table and the compared fields are filled in
//   static void Group_Write_Back(Table_Record&);   shape fields set on success
//   static bool Equal(const Compared_Fields&, uint32_t a, uint32_t b);
//       items at addresses a and b equal on the compared fields: exactly the
//       equality of the library's sort
//   static int Compare(const Compared_Fields&, uint32_t a, uint32_t b);
//       the sort's order on the compared fields, direction applied: negative
//       when a comes first, 0 when equal, positive when b comes first
//   static int32_t Bisect_Checks(const Table_Record& reference, const Table_Record& query,
//                                Walk_Table& reference_walk, Walk_Table& query_walk, Compared_Fields&);
//   static int32_t Merge_Checks(same arguments);
//   static int32_t Check_Keys(const Walk_Table&);   (optional) C_: a check of
//       the keys themselves after the table checks (null string keys: -1)
//   static int32_t Check_Lookup_Keys(const Walk_Table& reference, const Walk_Table& query);
//       (optional) the same for B_ and S_
//   Transitive, Loaded, Load, Loaded_Equal, Loaded_Compare (optional): see
//       row_record_sorts/group_families.hpp
//
// kernel/table_checks.hpp and row_record_sorts/lookup_checks.hpp hold the
// check tables of the three table shapes (keys, rows, records) as templates;
// a family normally only supplies Equal and Compare (its order struct) and
// names its types.
#pragma once
#include <stdint.h>

#include "include/sortlib.h"
#include "kernel/frame.hpp"
#include "platform/platform.hpp"

namespace kernel {

// How a group-table or lookup entry point treats the caller's FP state.
enum class Group_Fp {
    Untouched,  // Byte, Int4, Uint4 and String keys: the unit is never used
    Sorting,    // Int8 and floating keys: saved first, reinitialised, restored on every exit
    Callback,   // callback keys: saved once the callback has passed its null check;
                // C_ keeps the caller's settings, B_ and S_ load the default control
};

// The fields two items are compared on, set by the check table.
struct Compared_Fields {
    uint32_t first;     // leading first-block fields (records) or columns (rows)
    uint32_t second;    // leading second-block fields (records), 0 = none
    uint32_t second_offset;  // byte offset of the second block when second is not 0
    uint32_t callback;  // Compare_Callback of the callback libraries
};

// One table as a walk reads it, after the checks.
struct Walk_Table {
    uint32_t data;         // items, item e at data + e * width
    uint32_t width;        // bytes per item
    uint32_t item_count;   // items of the table (the group checks compare first_item with it)
    uint32_t index;        // C_: the sorted index
    uint32_t groups;       // Group_Entry array
    uint32_t group_count;  // C_: capacity (0 = count mode); lookups: entries
    uint32_t result;       // lookups: the query's result array
};

// The caller's floating-point state, saved into the library's save area and
// restored when the scope ends, on every way out.
class Fp_Scope {
public:
    Fp_Scope() = default;
    Fp_Scope(const Fp_Scope&) = delete;
    ~Fp_Scope() {
        if (saved_) platform::Restore_Fp_State(frame.fp_state);
    }
    void Save() {
        platform::Save_Fp_State(frame.fp_state);
        saved_ = true;
    }
    void Save_And_Reset(uint16_t control_word) {
        Save();
        platform::Reset_Fpu(control_word);
    }

private:
    bool saved_ = false;
};

// The status of a C_, B_ or S_ call goes into the status byte of its table
// (C_: the table, lookups: the query) and back to the caller.
inline int32_t Table_Status(Table_Record& table, int32_t code) {
    table.status = int8_t(code);
    return code;
}

// End of count items of size bytes from start, without wrapping arithmetic:
// beyond the address space unless it ends at 2^32 or below.
inline bool Items_End_Beyond(uint32_t start, uint32_t count, uint32_t size) {
    return uint64_t(start) + uint64_t(count) * size > 0x100000000ull;
}

// Whether count items of width bytes fit 32 bits.
inline bool Size_Overflows(uint32_t count, uint32_t width) { return uint64_t(count) * width > 0xFFFFFFFFull; }

// Whether some index entry names no item: the walk would read outside the data.
inline bool Index_Out_Of_Range(const Walk_Table& w) {
    const uint32_t* index = At<const uint32_t>(w.index);
    uint32_t bad = 0;
    for (uint32_t p = 0; p < w.item_count; ++p) bad |= uint32_t(index[p] >= w.item_count);
    return bad != 0;
}

// Items a walk asks for ahead of the one it compares: the index sends it
// to keys all over the data, and asking early lets those misses overlap.
// The walk runs step(p) for p = 1 .. n - 1 until a step answers false, and
// answers whether it got to the end; it asks for item p + distance while
// there is one (a loop of its own for the tail: a prefetch under a
// branch may be dropped, and a clamp costs registers the walk needs).
constexpr uint32_t Prefetch_Distance = 16;

template <class Step>
__attribute__((always_inline)) inline bool Walk_Index(const Walk_Table& w, Step step) {
    const uint32_t* index = At<const uint32_t>(w.index);
    const uint32_t n = w.item_count;
    uint32_t p = 1;
    for (; p + Prefetch_Distance < n; ++p) {
        __builtin_prefetch(At<const void>(w.data + index[p + Prefetch_Distance] * w.width));
        if (!step(p)) return false;
    }
    for (; p < n; ++p)
        if (!step(p)) return false;
    return true;
}

// The item each item is compared with: the first item of its group, as
// the walk is defined.  A family whose equality is an equivalence (every
// family but the callback ones: equal is equal images or bytes) may declare
// `static constexpr bool Transitive = true`; comparing with the previous
// item then cuts the same groups, and the walk no longer waits for each
// comparison to learn which item the next one compares with.
template <class Family>
constexpr bool Compares_With_Previous() {
    if constexpr (requires { Family::Transitive; })
        return Family::Transitive;
    else
        return false;
}

// A family whose keys the walks may load once and keep (see
// row_record_sorts/group_families.hpp).
template <class Family>
constexpr bool Has_Loaded_Group_Keys() {
    return Compares_With_Previous<Family>() && requires(const Compared_Fields& f) {
        Family::Loaded_Equal(Family::Load(f, 0u), Family::Load(f, 0u));
    };
}

// The group cut along the index: whether an item differs from the one it
// is compared with (the first of its group, or the previous item), keeping
// what the next comparison needs.
template <class Family, bool Loaded = Has_Loaded_Group_Keys<Family>()>
struct Group_Cut {
    const Compared_Fields& fields;
    uint32_t first;
    Group_Cut(const Compared_Fields& f, uint32_t item) : fields(f), first(item) {}
    uint32_t Differs(uint32_t item) {
        const uint32_t differ = !Family::Equal(fields, first, item);
        if constexpr (Compares_With_Previous<Family>())
            first = item;
        else
            first ^= (first ^ item) & (0u - differ);
        return differ;
    }
};

template <class Family>
struct Group_Cut<Family, true> {
    const Compared_Fields& fields;
    typename Family::Loaded previous;
    Group_Cut(const Compared_Fields& f, uint32_t item) : fields(f), previous(Family::Load(f, item)) {}
    uint32_t Differs(uint32_t item) {
        const typename Family::Loaded key = Family::Load(fields, item);
        const uint32_t differ = !Family::Loaded_Equal(previous, key);
        previous = key;
        return differ;
    }
};

// Count mode: the number of runs of equal items along the index.  Group
// ends come at random, so the walk takes no branch on them.
template <class Family>
uint32_t Count_Groups(const Walk_Table& w, const Compared_Fields& fields) {
    const uint32_t* index = At<const uint32_t>(w.index);
    Group_Cut<Family> cut(fields, w.data + index[0] * w.width);
    uint32_t groups = 1;
    Walk_Index(w, [&](uint32_t p) __attribute__((always_inline)) {
        groups += cut.Differs(w.data + index[p] * w.width);
        return true;
    });
    return groups;
}

// Fill mode: one entry per run.  The walk only marks where each group
// opens, without a branch on the group ends: every step writes the first
// position of the group its item belongs to, which is a new one exactly when
// the item differs, so no entry is touched that does not belong to a group.
// A second pass over the groups then completes each entry from its first
// position and the next one's.  A group that would open at the capacity
// ends the walk with -16: nothing is written at or beyond it.
template <class Family>
int32_t Fill_Groups(const Walk_Table& w, const Compared_Fields& fields) {
    const uint32_t* index = At<const uint32_t>(w.index);
    Group_Entry* const group = At<Group_Entry>(w.groups);
    uint32_t j = 0;     // the open group
    uint32_t open = 0;  // position of its first item
    Group_Cut<Family> cut(fields, w.data + index[0] * w.width);
    group[0].first_position = 0;
    const bool fits = Walk_Index(w, [&](uint32_t p) __attribute__((always_inline)) {
        const uint32_t differ = cut.Differs(w.data + index[p] * w.width);
        j += differ;
        if (j == w.group_count) return false;
        open ^= (open ^ p) & (0u - differ);
        group[j].first_position = open;
        return true;
    });
    if (!fits) return Status_Group_Capacity;
    for (uint32_t k = 0; k <= j; ++k) {
        const uint32_t start = group[k].first_position;
        const uint32_t end = k < j ? group[k + 1].first_position : w.item_count;
        group[k].count = end - start;
        group[k].first_item = index[start];
        group[k].last_item = index[end - 1];
    }
    return Status_Ok;
}

// Group_Table_Build: the body of every C_ entry point.  callback is 0 but in
// the callback libraries.
template <class Family>
int32_t Group_Table_Build(uint32_t callback, uint32_t table_address) {
    Fp_Scope fp;
    if constexpr (Family::Fp == Group_Fp::Sorting) fp.Save_And_Reset(platform::Sorting_Word);
    if (table_address == 0) return Status_Null_Pointer;
    Table_Record& table = *At<Table_Record>(table_address);
    if constexpr (Family::Fp == Group_Fp::Callback) {
        if (callback == 0) return Table_Status(table, Status_Null_Pointer);
        fp.Save();  // the callback runs under the caller's own settings
    }
    Walk_Table w{};
    Compared_Fields fields{};
    fields.callback = callback;
    if (int32_t code = Family::Group_Checks(table, w, fields)) return Table_Status(table, code);
    if (Index_Out_Of_Range(w)) return Table_Status(table, Status_Data_End);
    if constexpr (requires { Family::Check_Keys(w); })  // e.g. null string keys
        if (int32_t code = Family::Check_Keys(w)) return Table_Status(table, code);
    if (w.group_count == 0) {
        const uint32_t groups = Count_Groups<Family>(w, fields);
        Family::Group_Write_Back(table);
        table.group_count = groups;
    } else {
        if (int32_t code = Fill_Groups<Family>(w, fields)) return Table_Status(table, code);
        Family::Group_Write_Back(table);
    }
    return Table_Status(table, Status_Ok);
}

// The C_ export of the libraries without a callback.
template <class Family>
int32_t Group_Table_Entry(uint32_t table) {
    return Group_Table_Build<Family>(0, table);
}

}  // namespace kernel
