// Stable sort permutations of 4-byte items in the order of a caller's
// comparison callback: `out` is filled with the key addresses and sorted as
// one range with the cut-off from the caller's factor, equal items by key
// address (input order); the final pass turns addresses into element numbers.
// Items already in order or in reverse order are found by one scan first.
#pragma once
#include <stdint.h>

#include "kernel/bucket_quicksort.hpp"
#include "kernel/callback_order.hpp"
#include "kernel/final_pass.hpp"
#include "kernel/frame.hpp"
#include "kernel/ordered_items.hpp"
#include "kernel/run_cutoff.hpp"
#include "permutations/permutation_checks.hpp"
#include "groups/group_families.hpp"

namespace permutations {

template <kernel::Direction D>
struct Rankel_Call {
    using Keys = kernel::Callback_Keys<kernel::Callback_Item::Key_Address, D>;
    using Set = kernel::Address_Set<Keys>;
    static constexpr uint32_t Count_Limit = 0x3FFFFFFF;

    // The checks, in their order; 0 = all passed.
    static int32_t Checks(uint32_t factor, uint32_t callback, uint32_t shape, uint32_t keys, uint32_t out) {
        if (callback == 0) return Status_Null_Pointer;
        if (int32_t code = Index_Checks<4, Count_Limit, Status_Size_Overflow>(shape, keys, out)) return code;
        return kernel::Check_Factor(factor);  // -1, -31
    }

    static int32_t Sort(uint32_t factor, uint32_t callback, uint32_t control, uint32_t shape, uint32_t keys,
                        uint32_t out) {
        using kernel::At;
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::After_Checks);
        if (int32_t checks = Checks(factor, callback, shape, keys, out)) return kernel::Frame_After_Checks(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        kernel::Save_Fp();
        const uint32_t t = kernel::Prepare_Callback_Sort(n, factor);
        uint32_t* const slot = At<uint32_t>(out);
        kernel::callback_state.callback = callback;
        // Items in order or in reverse order cost n - 1 calls when the
        // quicksort would run; shorter arrays go to Run_Table as they come.
        const auto address = [keys](uint32_t i) { return keys + 4 * i; };
        if (n - 1 <= t || !kernel::Sort_If_Ordered(slot, n, address, Keys::Compare_Keys_Forward,
                                                    kernel::Ties_In_Input_Order)) {
            for (uint32_t i = 0; i < n; ++i) slot[i] = address(i);
            kernel::Bucket_Quicksort<Set>(slot, slot + (n - 1), t);  // Run_Table alone when short
        }
        kernel::Record_Numbers_From_Pointers(slot, n, keys, 2);
        return kernel::Frame_Succeed();
    }
};

// The group tables and lookups: the sort's callback order on the 4-byte
// items, through the same register-keeping thunk, with no address
// tie-break.  The callback is asked about (a's item, b's item) in the order
// the caller gives: C_ (first item of the group, item being placed), B_
// (query, reference), S_ either order as its merge says; Dec reads the sign
// the other way round.  Nothing is assumed of the answers: every
// comparison is a call, even of an item with itself.
template <kernel::Direction D>
struct Call_Group_Order {
    static uint32_t Item_Of(uint32_t a) { return *kernel::At<const uint32_t>(a); }
    static int Compare(const kernel::Compared_Fields& f, uint32_t a, uint32_t b) {
        return kernel::Callback_Order<D>(f.callback, Item_Of(a), Item_Of(b));
    }
    static bool Equal(const kernel::Compared_Fields& f, uint32_t a, uint32_t b) {
        return kernel::Callback_Sign(f.callback, Item_Of(a), Item_Of(b)) == 0;
    }
};

template <kernel::Direction D>
using Call_Groups = lookups::Key_Groups<Call_Group_Order<D>, Key_Call, D>;

}  // namespace permutations
