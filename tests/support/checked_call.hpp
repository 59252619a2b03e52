// Calls an export as a stdcall caller does and checks what it must keep:
// every general register but eax (ecx and edx included), the stack pointer
// (the callee removes its own arguments), and the caller's x87 control and
// status words, tag word and MXCSR.
#pragma once
#include <stdint.h>

#include <initializer_list>

namespace support {

// Calls fn(args...) and returns eax; any register or floating-point state
// the call did not keep is reported as a test failure.
int32_t Call_Export(const void* fn, std::initializer_list<uint32_t> args);

template <class T>
uint32_t Address(T* p) { return uint32_t(uintptr_t(p)); }

}  // namespace support
