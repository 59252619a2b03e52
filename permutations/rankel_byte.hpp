// Stable sort permutation of unsigned byte keys by one counting pass:
// no comparisons and no floating-point use.
#pragma once
#include "kernel/direction.hpp"
#include "kernel/frame.hpp"
#include "kernel/presorted.hpp"
#include "permutations/permutation_checks.hpp"

namespace permutations {

using kernel::At;
using kernel::Direction;

template <Direction D>
struct Rankel_Byte {
    // The limit keeps 4 * n, the byte size of out, within 32 bits.
    static constexpr uint32_t Count_Limit = 0x3FFFFFFF;
    // One 4-byte counter per possible byte value, cleared in the workspace before each counting
    // pass.
    static constexpr uint32_t Counter_Bytes = 256 * 4;

    static int32_t Sort(uint32_t control, uint32_t shape, uint32_t keys, uint32_t out) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::Never);
        const uint32_t workspace = At<Sort_Control>(control)->workspace;
        if (int32_t checks = Permutation_Checks<1, Count_Limit, Status_Count_Limit>(workspace, shape, keys, out)) return kernel::Frame_After_Checks(checks);

        const uint32_t n = At<Array_Shape>(shape)->count;
        const uint8_t* key = At<const uint8_t>(keys);
        // When the keys are already in order or in reverse order, this fills out itself and the
        // counting pass is skipped.
        if (kernel::Presorted_Permutation<D>(n, [key](uint32_t i) { return key[i]; }, At<uint32_t>(out)))
            return kernel::Frame_Succeed();
        uint32_t* counter = At<uint32_t>(workspace);
        kernel::Clear_Counters(workspace, Counter_Bytes);
        for (uint32_t i = 0; i < n; ++i) ++counter[Counter(key[i])];
        uint32_t* next = At<uint32_t>(out);
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t k = counter[c];
            // Each count becomes the address in out where its bucket starts. For example, counts
            // 3, 0, 2 for counters 0, 1, 2 give out, out + 12, out + 12.
            counter[c] = uint32_t(uintptr_t(next));
            next += k;
        }
        // Element numbers grow, so equal keys keep input order in both directions.
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t& slot = counter[Counter(key[i])];
            *At<uint32_t>(slot) = i;
            // The counter moves on by one 4-byte slot, so it ends at its bucket's end.
            slot += 4;
        }
        return kernel::Frame_Succeed();
    }

    // Dec numbers the counters from the other end: key 200 uses counter 55, so larger bytes come
    // first.
    static uint32_t Counter(uint8_t key) { return D == Direction::Inc ? key : 255u - key; }
};

}  // namespace permutations
