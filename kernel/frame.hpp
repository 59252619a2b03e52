// The call frame every sort entry point follows: timing, the floating-point
// state save, the Sort_Control writes on every way out, the end and overlap
// tests and the count-1 shortcut.  Families list their checks with these
// steps; nothing here knows keys or items.
#pragma once
#include <stdint.h>

#include "include/sortlib.h"
#include "platform/platform.hpp"

namespace kernel {

// Returned by a check list that ended the call through the count-1 shortcut.
constexpr int32_t Shortcut_Taken = 1;

// Bytes of the caller's workspace.
constexpr uint32_t Workspace_Bytes = SORTLIB_WORKSPACE_BYTES;

template <class T>
inline T* At(uint32_t address) { return reinterpret_cast<T*>(uintptr_t(address)); }

// An end is start + size in 32-bit arithmetic: a sum of exactly 2^32 passes,
// one that wraps further fails.
inline bool End_Beyond(uint32_t start, uint32_t size) {
    const uint32_t end = start + size;
    return end < start && end != 0;
}

// Whether the half-open byte ranges [a_start, a_end) and [b_start, b_end)
// share a byte; an end of 0 stands for 2^32.  Neither range is empty.
inline bool Ranges_Overlap(uint32_t a_start, uint32_t a_end, uint32_t b_start, uint32_t b_end) {
    if (a_start < b_start) return a_end - 1 >= b_start;
    return a_start <= b_end - 1;
}

// Library-wide state of the frame: one per loaded library.
struct Frame_State {
    Sort_Control* control;
    uint64_t entry_stamp;
    uint32_t entry_ticks;
    bool fp_saved;
    platform::Fp_State fp_state;
};
inline constinit Frame_State frame{};

// Saves the caller's floating-point and vector state and loads the known
// MXCSR for the library's own SSE arithmetic; the success exit restores the
// state, the error exit the caller's MXCSR.
inline void Save_Fp() {
    platform::Save_Fp_State(frame.fp_state);
    platform::Load_Known_Mxcsr();
    frame.fp_saved = true;
}

enum class Fp_Save { Before_Checks, After_Checks, Never };

// Entry steps 2 to 4: ticks, serialised time stamp and, for the families that
// save before their checks, the floating-point state.  control is not null.
inline void Frame_Enter(uint32_t control_address, Fp_Save save) {
    Sort_Control* control = At<Sort_Control>(control_address);
    frame.control = control;
    if (control->tick_flag == 0) frame.entry_ticks = platform::Clock_Ticks();
    frame.entry_stamp = platform::Time_Stamp_Serialised();
    frame.fp_saved = false;
    if (save == Fp_Save::Before_Checks) Save_Fp();
}

// The error exit: the code and zero timing fields; of the floating-point
// state only the MXCSR has been changed yet (by the save), and it goes back.
inline int32_t Frame_Fail(int32_t code) {
    if (frame.fp_saved) platform::Restore_Mxcsr(frame.fp_state);
    Sort_Control* control = frame.control;
    control->status = code;
    control->cycles_low = 0;
    control->cycles_high = 0;
    control->ticks = 0;
    return code;
}

// The count-1 shortcut's exit: status and timing fields 0, field 0x0C untouched.
inline int32_t Frame_Shortcut() { return Frame_Fail(Status_Ok); }

// Ends a call after its check list: failure, shortcut, or 0 to go on sorting.
inline int32_t Frame_After_Checks(int32_t checks) {
    if (checks == Shortcut_Taken) return Frame_Shortcut();
    return Frame_Fail(checks);
}

// The success exit: restore the saved state, store the elapsed cycles and ticks.
inline int32_t Frame_Succeed() {
    if (frame.fp_saved) platform::Restore_Fp_State(frame.fp_state);
    const uint64_t cycles = platform::Time_Stamp_Serialised() - frame.entry_stamp;
    Sort_Control* control = frame.control;
    control->cycles_low = uint32_t(cycles);
    control->cycles_high = uint32_t(cycles >> 32);
    control->ticks = control->tick_flag == 0 ? platform::Clock_Ticks() - frame.entry_ticks : 0;
    control->status = Status_Ok;
    return Status_Ok;
}

// Reusable steps of the check lists.

// Workspace null -1, not 16-byte aligned -9, end beyond the address space -12.
inline int32_t Check_Workspace(uint32_t workspace) {
    if (workspace == 0) return Status_Null_Pointer;
    if (workspace & 15) return Status_Workspace_Misaligned;
    if (End_Beyond(workspace, Workspace_Bytes)) return Status_Workspace_End;
    return Status_Ok;
}

// The count-1 shortcut of the families with an output index: a null index
// fails, otherwise its first slot gets element 0.  The index's alignment is
// not tested here, so the store may be unaligned.
inline int32_t Index_Shortcut(uint32_t out) {
    if (out == 0) return Status_Null_Pointer;
    const uint32_t zero = 0;
    __builtin_memcpy(At<uint8_t>(out), &zero, 4);
    return Shortcut_Taken;
}

// Once the data pointer has passed its null and end checks its low bits are
// reported, whatever fails later.
inline void Report_Data_Bits(uint32_t data) { frame.control->data_low_bits = data & 15; }

// Data [data, data_end) against output [out, out_end): -13 when they share a byte.
inline bool Data_Output_Overlap(uint32_t data, uint32_t data_end, uint32_t out, uint32_t out_end) {
    return Ranges_Overlap(data, data_end, out, out_end);
}

// The workspace against a data (-14) or output (-15) range.
inline bool Workspace_Overlaps(uint32_t workspace, uint32_t start, uint32_t end) {
    return Ranges_Overlap(workspace, workspace + Workspace_Bytes, start, end);
}

// Clears the first bytes of the workspace (a multiple of 16) with 16-byte stores.
inline void Clear_Counters(uint32_t workspace, uint32_t bytes) {
    typedef int32_t Vector __attribute__((vector_size(16)));
    Vector* p = At<Vector>(workspace);
    const Vector zero = {0, 0, 0, 0};
    for (uint32_t i = 0; i < (bytes + 15) / 16; ++i) p[i] = zero;
}

}  // namespace kernel
