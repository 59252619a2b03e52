// Calls an export as a stdcall caller does and checks what it must keep:
// every general register but eax (ecx and edx included), the stack pointer
// (the callee removes its own arguments), and the caller's x87 control and
// status words, tag word and MXCSR.
#pragma once
#include <stdint.h>

#include <initializer_list>

namespace support {

// The caller's floating-point settings and stack position during one call.
// The default is a state of its own that no library would choose: 53-bit
// precision, flush-to-zero and denormals-are-zero.
struct Caller_State {
    uint16_t x87_word = 0x027F;
    uint32_t mxcsr = 0x9FC0;
    // Bytes (0, 4, 8 or 12) by which the arguments start below their usual
    // place: the four values give the four stack alignments a caller may
    // have.  (The Linux build's own code expects its ABI's 16-byte
    // alignment: the sanitizers rely on it.)
    uint32_t stack_shift = 0;
};

// Calls fn(args...) and returns eax; any register or floating-point state
// the call did not keep is reported as a test failure.
int32_t Call_Export(const void* fn, std::initializer_list<uint32_t> args);
int32_t Call_Export(const void* fn, std::initializer_list<uint32_t> args, const Caller_State& caller);

template <class T>
uint32_t Address(T* p) { return uint32_t(uintptr_t(p)); }

}  // namespace support
