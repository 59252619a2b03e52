// The group table behind every C_ entry point: one walk along a sorted index
// that cuts it into runs of items equal on the compared fields, and either
// counts the runs (count mode, capacity 0) or writes one Group_Entry per run
// (fill mode).  Also the frame the group-table and lookup entry points share:
// the caller's floating-point state, the status byte of a Table_Record.
//
// A family plugs in with a group-family struct of static members (the
// lookups of groups/group_lookups.hpp read the same struct):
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
//   Transitive, Loaded, Load, Loaded_Equal, Loaded_Compare, Cut_Key
//       (optional): see groups/group_families.hpp
//
// groups/table_checks.hpp and groups/lookup_checks.hpp hold the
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

// Whether one of count index entries names no item: the walk would read
// outside the data.  Four entries to a vector compare (unsigned, so no
// entry escapes by wrapping), the rest one by one.
inline bool Index_Out_Of_Range(const uint32_t* index, uint32_t count, uint32_t item_count) {
    typedef uint32_t Lanes __attribute__((vector_size(16)));
    const Lanes limit = {item_count, item_count, item_count, item_count};
    Lanes bad = {0, 0, 0, 0};
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        Lanes entries;
        __builtin_memcpy(&entries, index + k, sizeof entries);
        bad |= Lanes(entries >= limit);
    }
    uint32_t rest = (bad[0] | bad[1]) | (bad[2] | bad[3]);
    for (; k < count; ++k) rest |= uint32_t(index[k] >= item_count);
    return rest != 0;
}

// The width of the items, known when the family's tables hold one key per
// item (then the address arithmetic is a scaled index, no multiply).
template <class Family>
__attribute__((always_inline)) inline uint32_t Item_Width(const Walk_Table& w) {
    if constexpr (requires { Family::Key_Width; })
        if constexpr (Family::Key_Width != 0) return Family::Key_Width;
    return w.width;
}

// The walk along the index checks its entries a block at a time, a block
// ahead of the positions it reads, so the entries it checks are still in
// the cache when it gets to them and no prefetch reaches an unchecked one.
constexpr uint32_t Index_Block = 512;

// Items a walk asks for ahead of the one it compares, when the data is too
// large for the caches: the index sends it to keys all over the data, and
// asking early lets those misses overlap.  Over smaller data a prefetch
// only costs instructions.
constexpr uint32_t Prefetch_Distance = 16;
constexpr uint32_t Prefetch_Above = 0x100000;  // bytes of data

// The walk: step(p, item address) for p = 1 .. n - 1 until a step answers
// false.  Entries from `checked` on are checked before use (a caller that
// checked them all passes n).  Answers Status_Ok at the end, 1 when a step
// stopped the walk, or Status_Data_End at a block holding an entry that
// names no item, before any item of that block is read.
template <bool Prefetch, class Step>
__attribute__((always_inline)) inline int32_t Walk_Index_Of(const Walk_Table& w, uint32_t width, uint32_t checked,
                                                            Step step) {
    const uint32_t* index = At<const uint32_t>(w.index);
    const uint32_t n = w.item_count, data = w.data;
    for (uint32_t p = 1; p < n;) {
        const uint32_t segment_end = n - p > Index_Block ? p + Index_Block : n;
        while (checked < n && checked < segment_end + Index_Block) {  // checked up to a block beyond
            const uint32_t next = n - checked > Index_Block ? checked + Index_Block : n;
            if (Index_Out_Of_Range(index + checked, next - checked, n)) return Status_Data_End;
            checked = next;
        }
        if constexpr (Prefetch) {
            const uint32_t limit = checked > Prefetch_Distance ? checked - Prefetch_Distance : 0;
            const uint32_t ahead = limit < segment_end ? limit : segment_end;
            for (; p < ahead; ++p) {
                __builtin_prefetch(At<const void>(data + index[p + Prefetch_Distance] * width));
                if (!step(p, data + index[p] * width)) return 1;
            }
        }
        for (; p < segment_end; ++p)
            if (!step(p, data + index[p] * width)) return 1;
    }
    return Status_Ok;
}

template <class Family, class Step>
__attribute__((always_inline)) inline int32_t Walk_Index(const Walk_Table& w, uint32_t checked, Step step) {
    const uint32_t width = Item_Width<Family>(w);
    if (uint64_t(w.item_count) * width > Prefetch_Above) return Walk_Index_Of<true>(w, width, checked, step);
    return Walk_Index_Of<false>(w, width, checked, step);
}

// The entries a walk may take as checked from the start: the first block,
// which holds the first item (or, in fill mode, all of them); n + 1 when
// one of them names no item.
inline uint32_t Checked_Ahead(const Walk_Table& w, uint32_t count) {
    const uint32_t n = w.item_count;
    count = count < n ? count : n;
    return Index_Out_Of_Range(At<const uint32_t>(w.index), count, n) ? n + 1 : count;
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
// groups/group_families.hpp).
template <class Family>
constexpr bool Has_Loaded_Group_Keys() {
    return Compares_With_Previous<Family>() && requires(const Compared_Fields& f) {
        Family::Loaded_Equal(Family::Load(f, 0u), Family::Load(f, 0u));
    };
}

// A family whose keys the group cut may compare as plain values, equal
// exactly when Equal answers true (optional `Cut_Key(fields, item)`):
// cheaper than the order image where that takes work to form.
template <class Family>
constexpr bool Has_Cut_Keys() {
    return Compares_With_Previous<Family>() &&
           requires(const Compared_Fields& f) { bool(Family::Cut_Key(f, 0u) == Family::Cut_Key(f, 0u)); };
}

enum class Cut_Form { Items, Loaded, Cut_Keys };

template <class Family>
constexpr Cut_Form Cut_Form_Of() {
    return Has_Cut_Keys<Family>() ? Cut_Form::Cut_Keys
           : Has_Loaded_Group_Keys<Family>() ? Cut_Form::Loaded
                                              : Cut_Form::Items;
}

// The group cut along the index: whether an item differs from the one it
// is compared with (the first of its group, or the previous item), keeping
// what the next comparison needs.
template <class Family, Cut_Form Form = Cut_Form_Of<Family>()>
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
struct Group_Cut<Family, Cut_Form::Loaded> {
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

template <class Family>
struct Group_Cut<Family, Cut_Form::Cut_Keys> {
    using Key = decltype(Family::Cut_Key(Compared_Fields{}, 0u));
    const Compared_Fields& fields;
    Key previous;
    Group_Cut(const Compared_Fields& f, uint32_t item) : fields(f), previous(Family::Cut_Key(f, item)) {}
    uint32_t Differs(uint32_t item) {
        const Key key = Family::Cut_Key(fields, item);
        const uint32_t differ = key != previous;
        previous = key;
        return differ;
    }
};

// Count mode: the number of runs of equal items along the index, or
// Status_Data_End for an index entry that names no item (nothing is written
// before the count is known).  Group ends come at random, so the walk takes
// no branch on them.
template <class Family>
int32_t Count_Groups(const Walk_Table& w, const Compared_Fields& fields, uint32_t& count) {
    // A callback is not called at all for an index that fails.
    const uint32_t checked = Checked_Ahead(w, Compares_With_Previous<Family>() ? Index_Block : w.item_count);
    if (checked > w.item_count) return Status_Data_End;
    const uint32_t* index = At<const uint32_t>(w.index);
    Group_Cut<Family> cut(fields, w.data + index[0] * Item_Width<Family>(w));
    uint32_t groups = 1;
    const int32_t code = Walk_Index<Family>(w, checked, [&](uint32_t, uint32_t item) __attribute__((always_inline)) {
        groups += cut.Differs(item);
        return true;
    });
    count = groups;
    return code;
}

// Items per group from which the fill takes a branch on the group ends.
constexpr uint32_t Long_Groups = 16;

// Fill mode: one entry per run, after a check of the whole index (a failed
// fill leaves every entry as it was).  Every step writes the whole entry of
// the group its item belongs to as if the group ended there, which is a new
// group exactly when the item differs: an entry's last writing is its final
// contents, the walk takes no branch on the group ends, and no entry is
// touched that does not belong to a group.  A group that would open at the
// capacity ends the walk with -16: nothing is written at or beyond it.
template <class Family>
int32_t Fill_Groups(const Walk_Table& w, const Compared_Fields& fields) {
    if (Checked_Ahead(w, w.item_count) > w.item_count) return Status_Data_End;
    const uint32_t* index = At<const uint32_t>(w.index);
    Group_Entry* const group = At<Group_Entry>(w.groups);
    // Few registers carry from step to step (the open group's entry and
    // first position, and the key the cut keeps): the first item is read
    // again from the index, where it is at hand.
    Group_Entry* entry = group;
    Group_Entry* const last = group + (w.group_count - 1);
    uint32_t open = 0;
    Group_Cut<Family> cut(fields, w.data + index[0] * Item_Width<Family>(w));
    *entry = Group_Entry{1, 0, index[0], index[0]};
    // A capacity far below the item count promises long groups (the caller
    // sets it to the count of groups): a branch on the group ends then
    // guesses right, and an entry is written once per group.
    if (w.item_count / Long_Groups >= w.group_count) {
        const int32_t walk = Walk_Index<Family>(w, w.item_count, [&](uint32_t p, uint32_t item) __attribute__((always_inline)) {
            if (!cut.Differs(item)) return true;
            entry->count = p - open;
            entry->last_item = index[p - 1];
            if (entry == last) return false;
            ++entry;
            open = p;
            entry->first_position = p;
            entry->first_item = index[p];
            return true;
        });
        entry->count = w.item_count - open;
        entry->last_item = index[w.item_count - 1];
        return walk == Status_Ok ? Status_Ok : Status_Group_Capacity;
    }
    const int32_t walk = Walk_Index<Family>(w, w.item_count, [&](uint32_t p, uint32_t item) __attribute__((always_inline)) {
        const uint32_t differ = cut.Differs(item);
        entry += differ;
        if (entry > last) return false;
        open ^= (open ^ p) & (0u - differ);
        entry->count = p + 1 - open;
        entry->first_position = open;
        entry->first_item = index[open];
        entry->last_item = index[p];
        return true;
    });
    return walk == Status_Ok ? Status_Ok : Status_Group_Capacity;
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
    if constexpr (requires { Family::Check_Keys(w); }) {  // e.g. null string keys
        if (Checked_Ahead(w, w.item_count) > w.item_count) return Table_Status(table, Status_Data_End);
        if (int32_t code = Family::Check_Keys(w)) return Table_Status(table, code);
    }
    if (w.group_count == 0) {
        uint32_t groups = 0;
        if (int32_t code = Count_Groups<Family>(w, fields, groups)) return Table_Status(table, code);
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
