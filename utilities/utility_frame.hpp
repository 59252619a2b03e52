// The frame every utility export shares: the optional save of the caller's
// floating-point and vector state (before any check, with the known MXCSR
// loaded, restored on every way out), the null control record that returns
// -1 and stores nothing, and the status store at +0x08 of Utility_Control.
// The utilities take no workspace and do no timing.
#pragma once
#include <stdint.h>

#include "include/sortlib.h"
#include "kernel/frame.hpp"
#include "platform/platform.hpp"

namespace utilities {

using kernel::At;

// Library-wide state: the save area of the caller's floating-point state
// while a call that uses the unit runs.
struct Utility_State {
    platform::Fp_State fp_state;
};
inline constinit Utility_State state{};

// How an export treats the floating-point unit.
enum class Fp_Use {
    None,        // integer work only: the caller's state is never touched
    Save,        // 64-bit and vector moves: saved and restored, not reinitialised
    Save_Reset,  // widening and rounding on the x87 unit: saved, reinitialised, restored
};

// Runs body(control record) for an export and finishes the call: the status
// goes to +0x08 and is returned.  A null control record returns -1 at once
// (after the save, which every exit undoes).
template <Fp_Use Use, class Body>
inline int32_t Utility_Call(uint32_t control, Body body) {
    if constexpr (Use != Fp_Use::None) {
        platform::Save_Fp_State(state.fp_state);
        platform::Load_Known_Mxcsr();
    }
    // All exceptions masked, 64-bit precision, round to nearest.
    if constexpr (Use == Fp_Use::Save_Reset) platform::Reset_Fpu(platform::Callback_Word);
    int32_t code = Status_Null_Pointer;
    if (control != 0) {
        Utility_Control* record = At<Utility_Control>(control);
        code = body(record);
        record->status = code;
    }
    if constexpr (Use != Fp_Use::None) platform::Restore_Fp_State(state.fp_state);
    return code;
}

// An end is start + size: a sum of exactly 2^32 passes, one beyond it fails.
// size is a full product here (up to 64 bits), never wrapped.
inline bool End_Beyond(uint32_t start, uint64_t size) { return uint64_t(start) + size > 0x100000000ull; }

// Whether a 32-bit product overflows.
inline bool Product_Overflows(uint32_t a, uint32_t b) { return uint64_t(a) * b > 0xFFFFFFFFull; }

}  // namespace utilities
