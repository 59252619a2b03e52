// Stable sort permutation of unsigned byte keys by one counting pass:
// no comparisons and no floating-point use.
#pragma once
#include "kernel/direction.hpp"
#include "kernel/frame.hpp"

namespace permutations {

using kernel::At;
using kernel::Direction;

template <Direction D>
struct Rankel_Byte {
    static constexpr uint32_t Count_Limit = 0x3FFFFFFF;
    static constexpr uint32_t Counter_Bytes = 256 * 4;

    // The checks, in their order; 0 = all passed.
    static int32_t Checks(uint32_t workspace, uint32_t shape, uint32_t keys, uint32_t out) {
        using namespace kernel;
        if (int32_t code = Check_Workspace(workspace)) return code;                      // -1, -9, -12
        if (shape == 0) return Status_Null_Pointer;
        const uint32_t n = At<Array_Shape>(shape)->count;
        if (n == 0) return Status_Zero_Count;
        if (n == 1) return Index_Shortcut(out);
        if (n > Count_Limit) return Status_Count_Limit;
        if (keys == 0) return Status_Null_Pointer;
        if (End_Beyond(keys, n)) return Status_Data_End;
        Report_Data_Bits(keys);
        if (out == 0) return Status_Null_Pointer;
        if (out & 3) return Status_Output_Misaligned;
        if (End_Beyond(out, 4 * n)) return Status_Output_End;
        if (Data_Output_Overlap(keys, keys + n, out, out + 4 * n)) return Status_Data_Output_Overlap;
        if (Workspace_Overlaps(workspace, keys, keys + n)) return Status_Workspace_Data_Overlap;
        if (Workspace_Overlaps(workspace, out, out + 4 * n)) return Status_Workspace_Output_Overlap;
        return Status_Ok;
    }

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t keys, uint32_t out) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::Never);
        const uint32_t workspace = At<Sort_Control>(control)->workspace;
        if (int32_t checks = Checks(workspace, shape, keys, out)) return kernel::Frame_After_Checks(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        const uint8_t* key = At<const uint8_t>(keys);
        uint32_t* counter = At<uint32_t>(workspace);
        kernel::Clear_Counters(workspace, Counter_Bytes);
        for (uint32_t i = 0; i < n; ++i) ++counter[Counter(key[i])];
        uint32_t* next = At<uint32_t>(out);
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t k = counter[c];
            counter[c] = uint32_t(uintptr_t(next));
            next += k;
        }
        // Element numbers grow, so equal keys keep input order in both directions.
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t& slot = counter[Counter(key[i])];
            *At<uint32_t>(slot) = i;
            slot += 4;
        }
        return kernel::Frame_Succeed();
    }

    static uint32_t Counter(uint8_t key) { return D == Direction::Inc ? key : 255u - key; }
};

}  // namespace permutations
