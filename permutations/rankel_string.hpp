// Stable sort permutations of string keys: the first byte of every string
// distributes the key addresses into `out`, each bucket is sorted from the
// second byte on (equal strings by key address, that is input order), and
// the final pass turns the addresses into element numbers.
#pragma once
#include <stdint.h>

#include "kernel/final_pass.hpp"
#include "kernel/first_byte_pass.hpp"
#include "kernel/frame.hpp"
#include "kernel/string_order.hpp"
#include "permutations/permutation_checks.hpp"
#include "groups/group_families.hpp"

namespace permutations {

template <kernel::Direction D>
struct Rankel_String {
    using Pass = kernel::First_Byte_Pass<D>;
    using Set = kernel::Address_Set<kernel::String_Keys<kernel::String_From::Byte_1, kernel::String_Item::Key_Address, D>>;
    static constexpr uint32_t Count_Limit = 0x3FFFFFFF;

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t keys, uint32_t out) {
        using kernel::At;
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::Before_Checks);
        const uint32_t workspace = At<Sort_Control>(control)->workspace;
        if (int32_t checks = Permutation_Checks<4, Count_Limit, Status_Size_Overflow>(workspace, shape, keys, out))
            return kernel::Frame_After_Checks(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        uint32_t* const counter = At<uint32_t>(workspace);
        const uint32_t* const strings = At<const uint32_t>(keys);
        if (!Pass::template Distribute_And_Sort<kernel::String_Item::Key_Address, Set>(counter, strings, n, out))
            return kernel::Frame_Fail(Status_Null_Pointer);
        kernel::Record_Numbers_From_Pointers(At<uint32_t>(out), n, keys, 2);
        return kernel::Frame_Succeed();
    }
};

// The group tables and lookups: the sort's order from byte 0, with no
// address tie-break.  Equal strings are equal bytes, an equivalence, and a
// key loads as its string's address.  A null key fails the call with -1
// before anything is written, as in the sort: C_ checks every key, B_ every
// query key and the first key of every reference group, S_ the first keys
// of both tables' groups (a group naming no item of its table gives -10
// there, before any result is written).
template <kernel::Direction D>
struct String_Group_Order {
    using Keys = kernel::String_Keys<kernel::String_From::Byte_0, kernel::String_Item::Key_Address, D>;
    static constexpr bool Transitive = true;
    using Loaded = uint32_t;
    static Loaded Load(const kernel::Compared_Fields&, uint32_t item) { return Keys::String_Of(item); }
    static bool Loaded_Equal(Loaded s, Loaded t) { return kernel::String_Compare(s, t) == 0; }
    static int Loaded_Compare(Loaded s, Loaded t) { return Keys::Compare_In_Order(s, t); }
    static int Compare(const kernel::Compared_Fields&, uint32_t a, uint32_t b) { return Keys::Compare_Keys(a, b); }
    static bool Equal(const kernel::Compared_Fields&, uint32_t a, uint32_t b) {
        return kernel::String_Compare(Keys::String_Of(a), Keys::String_Of(b)) == 0;
    }

    // Keys 0 to count - 1 of a table: -1 at a null one.
    static int32_t Check_Items(uint32_t data, uint32_t count) {
        const uint32_t* key = kernel::At<const uint32_t>(data);
        uint32_t null = 0;
        for (uint32_t i = 0; i < count; ++i) null |= uint32_t(key[i] == 0);
        return null ? Status_Null_Pointer : Status_Ok;
    }
    // The first keys of a table's groups.
    static int32_t Check_Groups(const kernel::Walk_Table& w) {
        const Group_Entry* group = kernel::At<const Group_Entry>(w.groups);
        const uint32_t* key = kernel::At<const uint32_t>(w.data);
        for (uint32_t j = 0; j < w.group_count; ++j) {
            const uint32_t e = group[j].first_item;
            if (e >= w.item_count) return Status_Data_End;
            if (key[e] == 0) return Status_Null_Pointer;
        }
        return Status_Ok;
    }
    static int32_t Check_Keys(const kernel::Walk_Table& w) { return Check_Items(w.data, w.item_count); }
    static int32_t Check_Lookup_Keys(const kernel::Walk_Table& rw, const kernel::Walk_Table& qw) {
        if (int32_t code = Check_Groups(rw)) return code;
        return qw.groups != 0 ? Check_Groups(qw) : Check_Items(qw.data, qw.item_count);  // S_ : B_
    }
};

template <kernel::Direction D>
using String_Groups = lookups::Key_Groups<String_Group_Order<D>, Key_String, D>;

}  // namespace permutations
