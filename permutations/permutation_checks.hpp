// The check list of the permutation builders that take a workspace, in
// order, with the status code of each check.  Keys of s bytes each (s = 1:
// no alignment check), count limit L failing with limit_code; out holds
// 4-byte element numbers.  0 = all passed; the count-1 shortcut has already
// been taken when it answers kernel::Shortcut_Taken.
#pragma once
#include <stdint.h>

#include "kernel/frame.hpp"

namespace permutations {

// From the shape through the overlap of keys and out: the part of the list
// that the builders without a workspace share.
template <uint32_t Slot, uint32_t Limit, int32_t Limit_Code>
int32_t Index_Checks(uint32_t shape, uint32_t keys, uint32_t out) {
    using namespace kernel;
    if (shape == 0) return Status_Null_Pointer;
    const uint32_t n = At<Array_Shape>(shape)->count;
    if (n == 0) return Status_Zero_Count;
    if (n == 1) return Index_Shortcut(out);
    if (n > Limit) return Limit_Code;
    if (keys == 0) return Status_Null_Pointer;
    const uint32_t key_bytes = n * Slot;  // the limit keeps it within 32 bits
    if (End_Beyond(keys, key_bytes)) return Status_Data_End;
    Report_Data_Bits(keys);
    if constexpr (Slot > 1)
        if (keys & (Slot - 1)) return Status_Data_Misaligned;
    if (out == 0) return Status_Null_Pointer;
    if (out & 3) return Status_Output_Misaligned;
    if (End_Beyond(out, 4 * n)) return Status_Output_End;
    if (Data_Output_Overlap(keys, keys + key_bytes, out, out + 4 * n)) return Status_Data_Output_Overlap;
    return Status_Ok;
}

template <uint32_t Slot, uint32_t Limit, int32_t Limit_Code>
int32_t Permutation_Checks(uint32_t workspace, uint32_t shape, uint32_t keys, uint32_t out) {
    using namespace kernel;
    if (int32_t code = Check_Workspace(workspace)) return code;  // -1, -9, -12
    if (int32_t code = Index_Checks<Slot, Limit, Limit_Code>(shape, keys, out)) return code;
    const uint32_t n = At<Array_Shape>(shape)->count;
    const uint32_t key_bytes = n * Slot;
    if (Workspace_Overlaps(workspace, keys, keys + key_bytes)) return Status_Workspace_Data_Overlap;
    if (Workspace_Overlaps(workspace, out, out + 4 * n)) return Status_Workspace_Output_Overlap;
    return Status_Ok;
}

}  // namespace permutations
