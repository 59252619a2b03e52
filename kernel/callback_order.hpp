// The order of the callback libraries: a caller's stdcall Compare_Callback
// judges two 4-byte items, and only the sign of its result counts (negative:
// the first argument comes first in ascending order).  Shared by the sorts,
// group tables and lookups of those libraries.
#pragma once
#include <stdint.h>

#include "kernel/direction.hpp"
#include "kernel/frame.hpp"
#include "kernel/run_cutoff.hpp"
#include "platform/platform.hpp"

namespace kernel {

// Library-wide state: the callback of the running call.
struct Callback_State {
    uint32_t callback;
};
inline constinit Callback_State callback_state{};

// After the checks of a callback sort (the caller's state already saved):
// the direction flag cleared and the x87 unit reinitialised under the
// callback control word, which stays loaded for the callbacks; returns the
// cut-off, the factor clamped to 0..3 and the cut-off to 63..2047.  The
// cut-off is the library's last floating-point work: the caller's MXCSR goes
// back in before the first callback, which sees it as the caller left it.
inline uint32_t Prepare_Callback_Sort(uint32_t n, uint32_t factor) {
    platform::Clear_Direction_Flag();
    platform::Reset_Fpu(platform::Callback_Word);
    const uint32_t cutoff = uint32_t(Run_Cutoff_Factor(n, Read_Factor(factor), 3.0, 2047, platform::Callback_Word));
    platform::Restore_Mxcsr(frame.fp_state);
    return cutoff;
}

// A callback's verdict on (first, second) as -1, 0 or 1; without a
// callback, that of the running call.
inline int Callback_Sign(uint32_t callback, uint32_t first, uint32_t second) {
    return platform::Result_Sign(platform::Call_Compare(callback, first, second));
}
inline int Callback_Sign(uint32_t first, uint32_t second) {
    return Callback_Sign(callback_state.callback, first, second);
}

// The same with the library's direction: negative when first comes first.
// Dec reads the sign the other way round; the result itself is never negated.
template <Direction D>
inline int Callback_Order(uint32_t callback, uint32_t first, uint32_t second) {
    const int s = Callback_Sign(callback, first, second);
    return D == Direction::Inc ? s : -s;
}
template <Direction D>
inline int Callback_Order(uint32_t first, uint32_t second) {
    return Callback_Order<D>(callback_state.callback, first, second);
}

// What an item is: the 4-byte value itself, or the address of a key slot
// holding it.
enum class Callback_Item { Value, Key_Address };

// The keys of kernel::Address_Set for callback items; ties go by ascending
// value or address.  Compare_Keys(a, b) asks the callback about (b's item,
// a's item): the kernel asks Compare_Keys(x, pivot) in its partition, so the
// pivot is the first argument there, and its leaves and merges, told by
// Reversed_Arguments, put the earlier item (the current item of the run that
// supplied the last output) first.  An item against itself (the pivot's own
// slot, or the same value twice) is equal without a call: whatever the
// callback answers, that slot stops both partition scans.
template <Callback_Item What, Direction D>
struct Callback_Keys {
    static constexpr uint32_t Largest_Run = 2048;
    static constexpr bool Reversed_Arguments = true;

    static uint32_t Item_Of(uint32_t item) {
        if constexpr (What == Callback_Item::Key_Address)
            return *At<const uint32_t>(item);
        else
            return item;
    }
    static int Compare_Keys(uint32_t a, uint32_t b) {
        if (a == b) return 0;
        return -Callback_Order<D>(Item_Of(b), Item_Of(a));
    }
    // The same comparison asked the other way round, a's item first: the
    // ordered-input scan asks about the earlier of two neighbours first.
    static int Compare_Keys_Forward(uint32_t a, uint32_t b) {
        if (a == b) return 0;
        return Callback_Order<D>(Item_Of(a), Item_Of(b));
    }
};

}  // namespace kernel
