// Plainsort of string pointers: the first byte of every string distributes
// the pointers into the destination, and each bucket is sorted from the
// second byte on, equal strings by ascending pointer value.  The empty
// strings' bucket is not sorted: they keep their source order.
#pragma once
#include <stdint.h>

#include "kernel/first_byte_pass.hpp"
#include "kernel/frame.hpp"
#include "kernel/string_order.hpp"
#include "value_sorts/plainsort.hpp"

namespace value_sorts {

template <Direction D>
struct Plainsort_String {
    using Pass = kernel::First_Byte_Pass<D>;
    using Set = kernel::Address_Set<kernel::String_Keys<kernel::String_From::Byte_1, kernel::String_Item::Pointer, D>>;
    // String pointers pass the check list of any 4-byte item with the same limit.
    using Four_Byte_Items = Plainsort<Uint4_Key, D>;

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t source, uint32_t destination) {
        using kernel::At;
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::Before_Checks);
        const uint32_t workspace = At<Sort_Control>(control)->workspace;
        if (int32_t checks = Four_Byte_Items::Checks(workspace, shape, source, destination))
            return kernel::Frame_Fail(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        uint32_t* const counter = At<uint32_t>(workspace);
        const uint32_t* const strings = At<const uint32_t>(source);
        if (!Pass::template Distribute_And_Sort<kernel::String_Item::Pointer, Set>(counter, strings, n, destination))
            return kernel::Frame_Fail(Status_Null_Pointer);
        return kernel::Frame_Succeed();
    }
};

}  // namespace value_sorts
