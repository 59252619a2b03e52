// The lookups of every family against grouped tables (see
// groups/group_table.hpp for the group-family struct they are built on):
//
// Bisect_Lookup (B_): for every item of an unsorted query table, a bisection
// over the reference's groups; the answer is the group's position or -1.
// Merge_Lookup (S_): one merge walk over two grouped tables in sort order;
// for every query group, the position of the equal reference group or -1.
//
// Both compare items with the family's Compare on the compared fields, in
// the library's direction, with no address tie-break: equal keys are a hit.
#pragma once
#include <stdint.h>

#include "groups/group_table.hpp"
#include "include/sortlib.h"
#include "kernel/frame.hpp"

namespace lookups {

using kernel::At;
using kernel::Compared_Fields;
using kernel::Group_Fp;
using kernel::Walk_Table;

constexpr uint32_t No_Group = 0xFFFFFFFFu;

// The frame both lookups share: the caller's FP state, the null checks, the
// family's check table, then the walk, which answers 0 or -10 (a group entry
// naming no item of its table).  callback is 0 but in the callback libraries.
template <class Family, class Checks, class Walk>
int32_t Lookup_Frame(uint32_t callback, uint32_t reference_address, uint32_t query_address, Checks checks, Walk walk) {
    kernel::Fp_Scope fp;
    if constexpr (Family::Fp == Group_Fp::Sorting) fp.Save_And_Reset(platform::Sorting_Word);
    if (query_address == 0) return Status_Null_Pointer;
    Table_Record& query = *At<Table_Record>(query_address);
    if constexpr (Family::Fp == Group_Fp::Callback) {
        if (callback == 0) return kernel::Table_Status(query, Status_Null_Pointer);
        fp.Save_And_Reset(platform::Callback_Word);
    }
    if (reference_address == 0) return kernel::Table_Status(query, Status_Null_Pointer);
    const Table_Record& reference = *At<const Table_Record>(reference_address);
    Walk_Table rw{}, qw{};
    Compared_Fields fields{};
    fields.callback = callback;
    if (int32_t code = checks(reference, query, rw, qw, fields)) return kernel::Table_Status(query, code);
    if constexpr (requires { Family::Check_Lookup_Keys(rw, qw); })  // e.g. null string keys
        if (int32_t code = Family::Check_Lookup_Keys(rw, qw)) return kernel::Table_Status(query, code);
    return kernel::Table_Status(query, walk(rw, qw, fields));
}

// The item of group j.
inline uint32_t Group_Item(const Walk_Table& w, const Group_Entry* group, uint32_t j) {
    return w.data + group[j].first_item * w.width;
}

// A stale or foreign group table would send a walk outside the data: every
// group a walk compares is checked first, and the walk ends with -10 at the
// first whose first item is no item of its table (results written before
// it stay written).
inline bool Names_No_Item(const Walk_Table& w, const Group_Entry* group, uint32_t j) {
    return group[j].first_item >= w.item_count;
}

constexpr uint32_t Bad_Group = 0xFFFFFFFEu;  // Bisect's answer for such a group

// The groups of one table as the merge walk meets them, in order.  The
// groups' first items lie anywhere in the data, so the stream reads each
// group's entry Stream_Ahead groups before the walk gets there, asks for its
// item and keeps the item's address until then: the misses of many groups
// overlap, and the walk itself reads no group entry.  Reading stops at the
// first group whose first item names no item of its table; the walk fails
// there with -10 once it gets to that group, exactly where a check of every
// group it compares would fail.
constexpr uint32_t Stream_Ahead = 256;  // a power of two

struct Group_Stream {
    const Group_Entry* group;
    uint32_t data, width, item_count;
    uint32_t next;  // the next group to read
    uint32_t end;   // reading stops here: the group count, or the first group naming no item
    uint32_t item[Stream_Ahead];

    Group_Stream(const Walk_Table& w)
        : group(At<const Group_Entry>(w.groups)), data(w.data), width(w.width), item_count(w.item_count), next(0),
          end(w.group_count) {
        while (next < end && next < Stream_Ahead) Read();
    }
    __attribute__((always_inline)) void Read() {
        const uint32_t e = group[next].first_item;
        if (e >= item_count) {
            end = next;
            return;
        }
        const uint32_t address = data + e * width;
        __builtin_prefetch(At<const void>(address));
        item[next & (Stream_Ahead - 1)] = address;
        ++next;
    }
    // The walk has left a group behind: read one more ahead.
    __attribute__((always_inline)) void Advance() {
        if (next < end) Read();
    }
    // Group g, which the walk has got to: read already unless it names no item.
    bool Ready(uint32_t g) const { return g < next; }
    uint32_t Item(uint32_t g) const { return item[g & (Stream_Ahead - 1)]; }
};

// One query item against the reference groups: the position of the equal
// group, or -1.  Every query starts afresh over all groups.
template <class Family>
uint32_t Bisect(const Walk_Table& rw, const Group_Entry* group, const Compared_Fields& fields, uint32_t q) {
    uint32_t lo = 0, hi = rw.group_count - 1;  // at most 0x0FFFFFFE: lo + hi cannot wrap
    for (;;) {
        const uint32_t mid = (lo + hi) >> 1;
        if (Names_No_Item(rw, group, mid)) return Bad_Group;
        const int c = Family::Compare(fields, q, Group_Item(rw, group, mid));
        if (c < 0) {
            if (mid == lo) return No_Group;
            hi = mid - 1;
        } else if (c > 0) {
            if (mid == hi) return No_Group;
            lo = mid + 1;
        } else {
            return mid;
        }
    }
}

// Queries a bisection runs side by side.
constexpr uint32_t Bisect_Batch = 16;

// A batch of up to Bisect_Batch query items, from q on, against the
// reference groups.  Each query narrows [base, base + span) to the last
// group not after it, in ceil(log2 G) steps without a branch on the
// answers, then compares once for equality; every query of the batch takes
// the same steps, so their cache misses overlap instead of following one
// another.  The result is the one equal group, or -1, as the step-by-step
// search finds it; only the number of comparisons differs, which no
// comparison of keys can tell.  false: a group entry names no item.
template <class Family>
bool Bisect_Batch_Of(const Walk_Table& rw, const Group_Entry* group, const Compared_Fields& fields, uint32_t q,
                     uint32_t width, uint32_t count, uint32_t* result) {
    uint32_t base[Bisect_Batch] = {};
    uint32_t bad = 0;
    const uint32_t last_item = rw.item_count - 1;  // the caller made sure it exists
    auto item_of = [&](uint32_t j) __attribute__((always_inline)) {
        const uint32_t e = group[j].first_item;
        bad |= uint32_t(e > last_item);
        return rw.data + (e > last_item ? 0 : e) * rw.width;
    };
    // Query k against reference item r, its key loaded once where the
    // family allows it.
    auto compare = [&]() __attribute__((always_inline)) {
        if constexpr (kernel::Has_Loaded_Group_Keys<Family>()) {
            struct Loaded_Queries {
                typename Family::Loaded key[Bisect_Batch];
                int operator()(uint32_t k, uint32_t r, const Compared_Fields& f) const {
                    return Family::Loaded_Compare(key[k], Family::Load(f, r));
                }
            } queries{};
            for (uint32_t k = 0; k < count; ++k) queries.key[k] = Family::Load(fields, q + k * width);
            return queries;
        } else {
            struct Queries {
                uint32_t q, width;
                int operator()(uint32_t k, uint32_t r, const Compared_Fields& f) const {
                    return Family::Compare(f, q + k * width, r);
                }
            };
            return Queries{q, width};
        }
    }();
    for (uint32_t span = rw.group_count; span > 1;) {
        const uint32_t half = span >> 1;
        const uint32_t next_half = (span - half) >> 1;  // the next step's, 0 at the last
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t probe = base[k] + half;
            // Whichever way this step goes, the group entry the next one
            // reads is asked for now: only the key misses wait on a
            // comparison.
            __builtin_prefetch(group + base[k] + next_half);
            __builtin_prefetch(group + probe + next_half);
            const int c = compare(k, item_of(probe), fields);
            base[k] = c >= 0 ? probe : base[k];
        }
        span -= half;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const int c = compare(k, item_of(base[k]), fields);
        result[k] = c == 0 ? base[k] : No_Group;
    }
    return bad == 0;
}

// Bisect_Lookup: the body of every B_ entry point.  The callback libraries
// search step by step, as their callers can count the calls; the others in
// batches.
template <class Family>
int32_t Bisect_Lookup(uint32_t callback, uint32_t reference, uint32_t query) {
    return Lookup_Frame<Family>(
        callback, reference, query, [](auto&... a) { return Family::Bisect_Checks(a...); },
        [](const Walk_Table& rw, const Walk_Table& qw, const Compared_Fields& fields) -> int32_t {
            const Group_Entry* group = At<const Group_Entry>(rw.groups);
            uint32_t* result = At<uint32_t>(qw.result);
            uint32_t q = qw.data;
            if constexpr (Family::Fp == Group_Fp::Callback) {
                for (uint32_t i = 0; i < qw.item_count; ++i, q += qw.width) {
                    const uint32_t answer = Bisect<Family>(rw, group, fields, q);
                    if (answer == Bad_Group) return Status_Data_End;
                    result[i] = answer;
                }
            } else {
                if (rw.item_count == 0) return Status_Data_End;  // no group can name an item
                uint32_t buffer[Bisect_Batch];
                for (uint32_t i = 0; i < qw.item_count; i += Bisect_Batch, q += Bisect_Batch * qw.width) {
                    const uint32_t count = qw.item_count - i < Bisect_Batch ? qw.item_count - i : Bisect_Batch;
                    if (!Bisect_Batch_Of<Family>(rw, group, fields, q, qw.width, count, buffer)) return Status_Data_End;
                    for (uint32_t k = 0; k < count; ++k) result[i + k] = buffer[k];
                }
            }
            return Status_Ok;
        });
}

// The merge walk of two grouped tables.  The comparison keeps the argument
// order the callback libraries promise: the query item first at the start,
// after a query group has been answered and after a match; the reference
// item first after a reference group has been passed over.
template <class Family>
int32_t Merge(const Walk_Table& rw, const Walk_Table& qw, const Compared_Fields& fields) {
    Group_Stream query(qw), reference(rw);
    uint32_t* result = At<uint32_t>(qw.result);
    uint32_t i = 0, j = 0;
    bool reference_first = false;
    for (;;) {
        if (!query.Ready(i) | !reference.Ready(j)) return Status_Data_End;
        const uint32_t q = query.Item(i), r = reference.Item(j);
        // Below 0: the reference group comes first; above 0: the query group.
        // A family without a callback answers the same in either order.
        int c;
        if constexpr (kernel::Compares_With_Previous<Family>()) {
            c = Family::Compare(fields, r, q);
        } else if (reference_first) {
            c = Family::Compare(fields, r, q);
        } else {
            const int d = Family::Compare(fields, q, r);
            c = (d < 0) - (d > 0);
        }
        if (c < 0) {  // pass over the reference group
            reference_first = true;
            reference.Advance();
            if (++j == rw.group_count) break;
            continue;
        }
        reference_first = false;
        query.Advance();
        if (c > 0) {  // no reference group for this query group
            result[i] = No_Group;
            if (++i == qw.group_count) return Status_Ok;
            continue;
        }
        result[i] = j;
        if (++i == qw.group_count) return Status_Ok;
        reference.Advance();
        if (++j == rw.group_count) break;
    }
    // Reference groups used up: the rest of the query has no match.
    for (; i < qw.group_count; ++i) result[i] = No_Group;
    return Status_Ok;
}

// Merge_Lookup: the body of every S_ entry point.
template <class Family>
int32_t Merge_Lookup(uint32_t callback, uint32_t reference, uint32_t query) {
    return Lookup_Frame<Family>(
        callback, reference, query, [](auto&... a) { return Family::Merge_Checks(a...); },
        [](const Walk_Table& rw, const Walk_Table& qw, const Compared_Fields& fields) {
            return Merge<Family>(rw, qw, fields);
        });
}

// The B_ and S_ exports of the libraries without a callback.
template <class Family>
int32_t Bisect_Entry(uint32_t reference, uint32_t query) {
    return Bisect_Lookup<Family>(0, reference, query);
}
template <class Family>
int32_t Merge_Entry(uint32_t reference, uint32_t query) {
    return Merge_Lookup<Family>(0, reference, query);
}

}  // namespace lookups
