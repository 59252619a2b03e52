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

}  // namespace permutations
