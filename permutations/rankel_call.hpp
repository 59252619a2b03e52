// Stable sort permutations of 4-byte items in the order of a caller's
// comparison callback: `out` is filled with the key addresses and sorted as
// one range with the cut-off from the caller's factor, equal items by key
// address (input order); the final pass turns addresses into element numbers.
#pragma once
#include <stdint.h>

#include "kernel/bucket_quicksort.hpp"
#include "kernel/callback_order.hpp"
#include "kernel/final_pass.hpp"
#include "kernel/frame.hpp"
#include "kernel/run_cutoff.hpp"

namespace permutations {

template <kernel::Direction D>
struct Rankel_Call {
    using Set = kernel::Address_Set<kernel::Callback_Keys<kernel::Callback_Item::Key_Address, D>>;
    static constexpr uint32_t Count_Limit = 0x3FFFFFFF;
    // The factor scales the cube root of the count into the cut-off: at most
    // 3, and the cut-off stays within 63..2047.
    static constexpr double Factor_Max = 3.0;
    static constexpr int32_t Cutoff_Max = 2047;

    // The checks, in their order; 0 = all passed.
    static int32_t Checks(uint32_t factor, uint32_t callback, uint32_t shape, uint32_t keys, uint32_t out) {
        using namespace kernel;
        if (callback == 0) return Status_Null_Pointer;
        if (shape == 0) return Status_Null_Pointer;
        const uint32_t n = At<Array_Shape>(shape)->count;
        if (n == 0) return Status_Zero_Count;
        if (n == 1) return Index_Shortcut(out);
        if (n > Count_Limit) return Status_Size_Overflow;
        if (keys == 0) return Status_Null_Pointer;
        if (End_Beyond(keys, 4 * n)) return Status_Data_End;
        Report_Data_Bits(keys);
        if (keys & 3) return Status_Data_Misaligned;
        if (out == 0) return Status_Null_Pointer;
        if (out & 3) return Status_Output_Misaligned;
        if (End_Beyond(out, 4 * n)) return Status_Output_End;
        if (Data_Output_Overlap(keys, keys + 4 * n, out, out + 4 * n)) return Status_Data_Output_Overlap;
        return Check_Factor(factor);  // -1, -31
    }

    static int32_t Sort(uint32_t factor, uint32_t callback, uint32_t control, uint32_t shape, uint32_t keys,
                        uint32_t out) {
        using kernel::At;
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::After_Checks);
        if (int32_t checks = Checks(factor, callback, shape, keys, out)) return kernel::Frame_After_Checks(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        kernel::Save_Fp();
        platform::Clear_Direction_Flag();
        platform::Reset_Fpu(platform::Callback_Word);
        const int32_t t = kernel::Run_Cutoff_Factor(n, kernel::Read_Factor(factor), Factor_Max, Cutoff_Max,
                                                    platform::Callback_Word);
        uint32_t* const slot = At<uint32_t>(out);
        for (uint32_t i = 0; i < n; ++i) slot[i] = keys + 4 * i;
        kernel::callback_state.callback = callback;
        kernel::Bucket_Quicksort<Set>(slot, slot + (n - 1), uint32_t(t));  // Run_Table alone when short
        kernel::Record_Numbers_From_Pointers(slot, n, keys, 2);
        return kernel::Frame_Succeed();
    }
};

}  // namespace permutations
