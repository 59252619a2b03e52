// Stable sort permutations of two-block records (Duokey_<T1>_<T2>_<Dir>) and
// of matrix rows (Lattix_<T>_<Dir>).  The records or rows are only read: the
// items sorted are their addresses (a record's second block, a row's last
// element).  One bucket pass on the first key scatters the items into the
// index, the bucket walk sorts every bucket that needs it by the record or
// row order of row_record_sorts/field_order.hpp and then by address, and
// the final pass turns the items into record or row numbers.
//
// Input already in the library's order, or in its reverse, costs one read
// pass: the record or row numbers are written at once.  Up to Small_Limit
// items the bucket pass is sized to the count (the first keys' range spread
// over the power of two at or above n), so a short call does not clear the
// library's whole counter table.  A bucket already in order needs nothing; one
// in reverse order is reversed with its runs of equal items kept in address
// order.
//
// Inside a bucket whose items share their leading key fields the
// comparisons start further on (Start_Field_Offset): one field higher over
// the counters of the integer maps that hold one value each, and for Byte
// first keys by the region of the four-byte prefix.
#pragma once
#include <stdint.h>

#include "kernel/bucket_pass.hpp"
#include "kernel/bucket_quicksort.hpp"
#include "kernel/bucket_split.hpp"
#include "kernel/bucket_walk.hpp"
#include "kernel/comparator_set.hpp"
#include "kernel/final_pass.hpp"
#include "kernel/frame.hpp"
#include "kernel/input_order.hpp"
#include "kernel/presorted.hpp"
#include "row_record_sorts/field_order.hpp"
#include "row_record_sorts/first_key_buckets.hpp"

namespace row_record_sorts {

using kernel::Walk_Form;

// Library-wide state of the comparisons: set by the main routine before its
// bucket pass, Start_Field_Offset moved by the walk between buckets.
struct Compare_State {
    int32_t start_field_offset;    // from an item to the first element compared
    uint32_t second_block_length;  // records: b s2, the end of the second-block run
    int32_t first_key_offset;      // from an item to its first key
};

// The comparator of the record sorts: first-block fields from the start
// offset, then the whole second block.
template <class F1, class F2, Direction D>
struct Record_Keys {
    static constexpr uint32_t Largest_Run = 1024;
    static inline constinit Compare_State state{};
    static int Compare_Keys(uint32_t a, uint32_t b) {
        return Record_Order<F1, F2, D>::Compare(a, b, state.start_field_offset, 0, state.second_block_length);
    }
};

// The comparator of the row sorts: columns from the start offset to the last.
template <class F, Direction D>
struct Row_Keys {
    static constexpr uint32_t Largest_Run = 1024;
    static inline constinit Compare_State state{};
    static int Compare_Keys(uint32_t a, uint32_t b) {
        return Row_Order<F, D>::Compare(a, b, state.start_field_offset, int32_t(F::Size));
    }
};

// An item seen through the library's order (its direction included), for
// the order scans: < is "before", == "equal keys".
template <class Keys>
struct Ordered_Item {
    uint32_t item;
    bool operator<(const Ordered_Item& other) const { return Keys::Compare_Keys(item, other.item) < 0; }
    bool operator==(const Ordered_Item& other) const { return Keys::Compare_Keys(item, other.item) == 0; }
};

// A bucket of at least Presorted_Least items whose keys are already in order
// (its addresses ascend after the scatter) needs nothing; one in reverse
// order is reversed with its runs of equal keys kept in address order.
constexpr uint32_t Presorted_Least = 8;
template <class Keys>
bool Bucket_Presorted(uint32_t* item, uint32_t count) {
    if (count < Presorted_Least) return false;
    const kernel::Order_Scan scan =
        kernel::Scan_Order(count, [item](uint32_t i) { return Ordered_Item<Keys>{item[i]}; });
    if (scan.up) return true;
    if (!scan.down) return false;
    kernel::Reverse_Items_Keeping_Ties(item, count,
                                       [](uint32_t a, uint32_t b) { return Keys::Compare_Keys(a, b) == 0; });
    return true;
}

// The walk's sort_bucket.  The bucket's items point anywhere in the data and
// its first comparisons would meet each record as a cache miss, one after
// the other; asking for all of them first lets the misses overlap.
template <class Keys>
void Prefetch_Items(const uint32_t* item, uint32_t count) {
    const uint32_t offset = uint32_t(Keys::state.start_field_offset);
    for (uint32_t k = 0; k < count; ++k) __builtin_prefetch(At<const void>(item[k] + offset));
}

template <class Keys>
void Sort_Bucket(uint32_t first, uint32_t count) {
    uint32_t* const item = At<uint32_t>(first);
    Prefetch_Items<Keys>(item, count);
    if (Bucket_Presorted<Keys>(item, count)) return;
    kernel::Sort_Address_Bucket<kernel::Address_Set<Keys>>(first, count, 3);
}

// The bucket pass on the first key of n records or rows of width bytes from
// data: item = record start + item_offset.
template <class F, Direction D>
struct First_Key_Pass {
    using Map = First_Key<F>;
    static constexpr uint32_t Counters = Map::Counters;
    static constexpr uint32_t Counter_Bytes = (Counters * 4 + 15) & ~15u;
    static_assert(Counter_Bytes <= kernel::Workspace_Bytes, "the counters fit the workspace");

    // The exact range in this direction's numbering.
    static constexpr uint32_t Exact_First = D == Direction::Inc ? Map::Exact_First : Counters - 1 - Map::Exact_Last;
    static constexpr uint32_t Exact_Last = D == Direction::Inc ? Map::Exact_Last : Counters - 1 - Map::Exact_First;

    static uint32_t Counter(uint32_t key) {
        const uint32_t c = Map::Counter(key);
        return D == Direction::Inc ? c : Counters - 1 - c;
    }

    // The library's own counters.
    static void Distribute(uint32_t workspace, uint32_t data, uint32_t n, uint32_t width, uint32_t item_offset,
                           uint32_t out) {
        kernel::Scatter_Addresses(workspace, Counters, data, n, width, item_offset, out, Counter);
    }

    // Up to Small_Limit items: the counters sized to the count.  The items'
    // first-key prefixes between the smallest and the largest spread over
    // the power of two at or above n; a bucket may hold several first keys,
    // so every bucket is sorted from the first field (the Keys' start offset
    // as the caller set it).
    static constexpr unsigned Small_Bits = 16;
    static constexpr uint32_t Small_Limit = 1u << Small_Bits;
    static_assert((4u << Small_Bits) <= Counter_Bytes);

    template <class Keys>
    static void Small_Pass(uint32_t workspace, uint32_t data, uint32_t n, uint32_t width, uint32_t item_offset,
                           uint32_t out) {
        using Prefix = decltype(Map::Order_Prefix(0u));
        const unsigned bits = kernel::Counter_Bits(n, Small_Bits);
        const uint32_t count = 1u << bits;
        const auto map = kernel::Range_Buckets<Prefix>::Over(
            n, bits, [=](uint32_t i) { return Map::Order_Prefix(data + i * width); });
        auto bucket = [&map](uint32_t key) {
            const Prefix p = Map::Order_Prefix(key);
            return D == Direction::Inc ? map.Up(p) : map.Down(p);
        };
        kernel::Scatter_Addresses(workspace, count, data, n, width, item_offset, out, bucket);
        kernel::Bucket_Walk(At<const uint32_t>(workspace), count, out, out + 4 * n, 4, Walk_Form::Plain, 0, 0, Sort_Small_Bucket<Keys>);
    }

    // A bucket of the count-sized pass may hold first keys far apart in
    // order but close in their prefix range (floating keys of one exponent
    // share a few counters): one of Split_Least .. Split_Most items gets a
    // second distribution pass on its first-key prefixes, which leaves equal
    // keys in their order; the parts are sorted like any bucket.
    static constexpr uint32_t Split_Least = 16, Split_Most = 16384;
    using Split = kernel::Bucket_Split<decltype(Map::Order_Prefix(0u)), Split_Most>;

    template <class Keys>
    static void Sort_Small_Bucket(uint32_t first, uint32_t count) {
        uint32_t* const item = At<uint32_t>(first);
        if (count >= Split_Least && count <= Split_Most) {
            Prefetch_Items<Keys>(item, count);
            if (Bucket_Presorted<Keys>(item, count)) return;
            const int32_t key_offset = Keys::state.first_key_offset;
            if (Split::Split(
                    item, count, D == Direction::Inc,
                    [key_offset](uint32_t x) { return Map::Order_Prefix(x + uint32_t(key_offset)); },
                    [](uint32_t* part, uint32_t k) { Sort_Bucket<Keys>(uint32_t(uintptr_t(part)), k); }))
                return;
            kernel::Sort_Address_Bucket<kernel::Address_Set<Keys>>(first, count, 3);
            return;
        }
        Sort_Bucket<Keys>(first, count);
    }

    // What the walk does over the exact range of the integer maps, whose
    // buckets hold one first-key value each.
    enum class Exact { Compare_All, Raise, Final };

    // The walk of the integer and floating maps.  Over the exact range:
    // Compare_All (records with a = 1) sorts its buckets from the first field
    // like any other; Raise compares them from raise_step bytes further on;
    // Final (one-column rows) leaves them as the scatter put them.  Maps
    // without an exact range walk every counter.
    template <class Keys>
    static void Walk(uint32_t counters, uint32_t out, uint32_t n, Exact exact, int32_t raise_step) {
        Walk_Form form = Walk_Form::Plain;
        if constexpr (Map::Has_Exact) {
            if (exact == Exact::Compare_All)
                form = Walk_Form::Plain;
            else if (exact == Exact::Raise)
                form = Walk_Form::Raise;
            else if (Map::Exact_First != 0)
                form = Walk_Form::Skip;
            else
                form = D == Direction::Inc ? Walk_Form::Edge_Start : Walk_Form::Edge_End;
        }
        kernel::Bucket_Walk(
            At<const uint32_t>(counters), Counters, out, out + 4 * n, 4, form, Exact_First, Exact_Last,
            Sort_Bucket<Keys>, [=] { Keys::state.start_field_offset += raise_step; },
            [=] { Keys::state.start_field_offset -= raise_step; });
    }

    // The walk of the Byte prefix.  Every bucket fixes at least the first two
    // bytes, those of 2^16 .. 2^24 - 1 the first three, the exact ones all
    // four: the comparisons start at that byte (start byte s, offset
    // s - back from the item).  exact_start: the start byte of the exact
    // region, 0 when its buckets are already final and are not visited.
    template <class Keys>
    static void Walk_Prefix_Regions(uint32_t counters, uint32_t out, uint32_t n, int32_t back, int32_t exact_start)
        requires(__is_same(F, Byte_Field))
    {
        struct Region {
            uint32_t first, end;
            int32_t start_byte;
        };
        constexpr uint32_t Three = Map::Three_Byte_First, Two = Map::Two_Byte_First;
        const Region inc[3] = {{0, Three, exact_start}, {Three, Two, 3}, {Two, Counters, 2}};
        const Region dec[3] = {{0, Counters - Two, 2}, {Counters - Two, Counters - Three, 3},
                               {Counters - Three, Counters, exact_start}};
        const Region* const regions = D == Direction::Inc ? inc : dec;
        const uint32_t* const counter = At<const uint32_t>(counters);
        const uint32_t end = out + 4 * n;
        for (int r = 0; r < 3; ++r) {
            const Region& region = regions[r];
            // Each counter holds the end of its bucket, so the end held by
            // the counter before a region is where its first bucket starts.
            const uint32_t position = region.first == 0 ? out : counter[region.first - 1];
            if (position == end) return;
            if (region.start_byte == 0) continue;
            Keys::state.start_field_offset = region.start_byte - back;
            kernel::Bucket_Walk(counter + region.first, region.end - region.first, position, end, 4, Walk_Form::Plain,
                                0, 0, Sort_Bucket<Keys>);
        }
    }
};

// Data and index (or out) checks shared by records and rows, after the
// shape's own: data null -1, data end -10, (field 0x0C reported), data
// alignment -5, index null -1, alignment -6, end -11, then the overlaps of
// data and index -13, workspace and data -14, workspace and index -15.
inline int32_t Data_Index_Checks(uint32_t workspace, uint32_t data, uint32_t data_bytes, uint32_t data_alignment,
                                 uint32_t index, uint32_t n) {
    using namespace kernel;
    if (data == 0) return Status_Null_Pointer;
    if (End_Beyond(data, data_bytes)) return Status_Data_End;
    Report_Data_Bits(data);
    if (data & (data_alignment - 1)) return Status_Data_Misaligned;
    if (index == 0) return Status_Null_Pointer;
    if (index & 3) return Status_Output_Misaligned;
    if (End_Beyond(index, 4 * n)) return Status_Output_End;
    if (Data_Output_Overlap(data, data + data_bytes, index, index + 4 * n)) return Status_Data_Output_Overlap;
    if (Workspace_Overlaps(workspace, data, data + data_bytes)) return Status_Workspace_Data_Overlap;
    if (Workspace_Overlaps(workspace, index, index + 4 * n)) return Status_Workspace_Output_Overlap;
    return Status_Ok;
}

// Workspace -1/-9/-12, shape null -1, count 0 -2, count 1 the shortcut,
// count above 0x3FFFFFFF -19.  The count is in the shape's first field.
inline int32_t Count_Checks(uint32_t workspace, uint32_t shape, uint32_t index) {
    using namespace kernel;
    if (int32_t code = Check_Workspace(workspace)) return code;
    if (shape == 0) return Status_Null_Pointer;
    const uint32_t n = *At<const uint32_t>(shape);
    if (n == 0) return Status_Zero_Count;
    if (n == 1) return Index_Shortcut(index);
    if (n > 0x3FFFFFFF) return Status_Count_Limit;
    return Status_Ok;
}

// What a library's shape gives the common road of one call: n items, each
// record or row width bytes from data, its item item_offset bytes into it
// (the comparisons start there at -item_offset: the first field or
// column); the second-block length of records; the final pass's unit.
struct Item_Plan {
    uint32_t n, width, item_offset, second_block_length, unit;
};

// One call of a record or row library: frame, the library's check list,
// the bucket pass on the first key, the walk in the library's form, the
// final pass from items to record or row numbers.
template <class Library>
int32_t Sort_Items(uint32_t control, uint32_t shape, uint32_t data, uint32_t index) {
    if (control == 0) return Status_Null_Pointer;
    kernel::Frame_Enter(control, kernel::Fp_Save::Before_Checks);
    const uint32_t workspace = At<Sort_Control>(control)->workspace;
    if (int32_t checks = Library::Checks(workspace, shape, data, index)) return kernel::Frame_After_Checks(checks);

    using Keys = typename Library::Keys;
    const Item_Plan plan = Library::Plan(shape);
    Keys::state = Compare_State{-int32_t(plan.item_offset), plan.second_block_length, -int32_t(plan.item_offset)};
    platform::Reset_Fpu(platform::Sorting_Word);
    // Ordered_Item compares in the library's direction: its "ascending" is
    // the library's order.
    const uint32_t first_item = data + plan.item_offset;
    if (kernel::Presorted_Permutation<Direction::Inc>(
            plan.n, [=](uint32_t i) { return Ordered_Item<Keys>{first_item + i * plan.width}; }, At<uint32_t>(index)))
        return kernel::Frame_Succeed();
    if (plan.n <= Library::Pass::Small_Limit) {
        Library::Pass::template Small_Pass<Keys>(workspace, data, plan.n, plan.width, plan.item_offset, index);
    } else {
        Library::Pass::Distribute(workspace, data, plan.n, plan.width, plan.item_offset, index);
        Library::Walk(workspace, index, shape);
    }
    kernel::Record_Numbers_From_Pointers(At<uint32_t>(index), plan.n, data + plan.item_offset,
                                         unsigned(__builtin_ctz(plan.unit)), plan.width / plan.unit);
    return kernel::Frame_Succeed();
}

// ---- the two-block record sort ---------------------------------------------------

template <class F1, class F2, Direction D>
struct Duokey {
    using Keys = Record_Keys<F1, F2, D>;
    using Pass = First_Key_Pass<F1, D>;
    static constexpr uint32_t S1 = F1::Size, S2 = F2::Size;
    static constexpr uint32_t M = S1 > S2 ? S1 : S2;  // the data alignment and final-pass unit

    static int32_t Checks(uint32_t workspace, uint32_t shape, uint32_t data, uint32_t index) {
        if (int32_t code = Count_Checks(workspace, shape, index)) return code;
        const Record_Shape& s = *At<const Record_Shape>(shape);
        const uint32_t n = s.count, a = s.first_fields, b = s.second_fields;
        if (a == 0) return Status_Zero_Field_Count;
        if (a > F1::Limit) return Status_Field_Count_Too_Large;
        if (b == 0) return Status_Zero_Field_Count;
        if (b > F2::Limit) return Status_Field_Count_Too_Large;
        // Block_Alignment: the block of the smaller fields fills whole units
        // of the larger, so every field of aligned data lies on its own size.
        if constexpr (S2 > S1)
            if (a % (S2 / S1) != 0) return Status_Blocks_Incompatible;
        if constexpr (S1 > S2)
            if (b % (S1 / S2) != 0) return Status_Blocks_Incompatible;
        const uint32_t width = a * S1 + b * S2;  // each term below 2^31
        if (width > 0x80000000u) return Status_Width_Too_Large;
        const uint64_t bytes = uint64_t(n) * width;
        if (bytes >> 32) return Status_Size_Overflow;
        return Data_Index_Checks(workspace, data, uint32_t(bytes), M, index, n);
    }

    static Item_Plan Plan(uint32_t shape) {
        const Record_Shape& s = *At<const Record_Shape>(shape);
        const uint32_t first_bytes = s.first_fields * S1, second_bytes = s.second_fields * S2;
        return Item_Plan{s.count, first_bytes + second_bytes, first_bytes, second_bytes, M};
    }

    static void Walk(uint32_t workspace, uint32_t index, uint32_t shape) {
        const Record_Shape& s = *At<const Record_Shape>(shape);
        const uint32_t a = s.first_fields;
        if constexpr (__is_same(F1, Byte_Field)) {
            // a = 4: the first-block run must keep byte 3, the last one.
            Pass::template Walk_Prefix_Regions<Keys>(workspace, index, s.count, int32_t(a), a == 4 ? 3 : 4);
        } else {
            // a = 1: the first field is compared even where it is known equal.
            Pass::template Walk<Keys>(workspace, index, s.count,
                                      a >= 2 ? Pass::Exact::Raise : Pass::Exact::Compare_All, int32_t(S1));
        }
    }

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t data, uint32_t index) {
        return Sort_Items<Duokey>(control, shape, data, index);
    }
};

// ---- the matrix row sort -----------------------------------------------------------

template <class F, Direction D>
struct Lattix {
    using Keys = Row_Keys<F, D>;
    using Pass = First_Key_Pass<F, D>;
    static constexpr uint32_t S = F::Size;
    static constexpr bool Byte_Rows = __is_same(F, Byte_Field);
    static constexpr uint32_t Alignment = Byte_Rows ? 4 : S;
    static constexpr uint32_t Column_Limit = 0x80000000u / S;

    static int32_t Checks(uint32_t workspace, uint32_t shape, uint32_t data, uint32_t out) {
        if (int32_t code = Count_Checks(workspace, shape, out)) return code;
        const Row_Shape& s = *At<const Row_Shape>(shape);
        const uint32_t rows = s.rows, columns = s.columns;
        if (columns == 0) return Status_Zero_Count;
        if constexpr (Byte_Rows)
            if (columns % 4 != 0) return Status_Width_Not_Multiple;
        if (columns > Column_Limit) return Status_Width_Too_Large;
        const uint64_t bytes = uint64_t(rows) * (columns * S);
        if (bytes >> 32) return Status_Size_Overflow;
        return Data_Index_Checks(workspace, data, uint32_t(bytes), Alignment, out, rows);
    }

    static Item_Plan Plan(uint32_t shape) {
        const Row_Shape& s = *At<const Row_Shape>(shape);
        return Item_Plan{s.rows, s.columns * S, (s.columns - 1) * S, 0, S};
    }

    static void Walk(uint32_t workspace, uint32_t out, uint32_t shape) {
        const Row_Shape& s = *At<const Row_Shape>(shape);
        const uint32_t columns = s.columns;
        if constexpr (Byte_Rows) {
            // Four columns: the exact buckets hold rows equal in every column.
            Pass::template Walk_Prefix_Regions<Keys>(workspace, out, s.rows, int32_t(columns - 1), columns == 4 ? 0 : 4);
        } else {
            // One column: the exact buckets hold equal rows, already final.
            Pass::template Walk<Keys>(workspace, out, s.rows,
                                      columns >= 2 ? Pass::Exact::Raise : Pass::Exact::Final, int32_t(S));
        }
    }

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t data, uint32_t out) {
        return Sort_Items<Lattix>(control, shape, data, out);
    }
};

}  // namespace row_record_sorts
