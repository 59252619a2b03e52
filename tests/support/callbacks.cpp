// The callbacks of support/callbacks.hpp.
#include "support/callbacks.hpp"

// The result is settled in eax before the clobbering starts, so eax is the only register the
// callback leaves meaningful. ret $8 pops both 4-byte arguments itself, as a stdcall callee must.
asm(R"(
    .data
    .p2align 2
clobbering_control_word:
    .short 0x0F40
    .p2align 2
clobbering_mxcsr:
    .long 0x5F80
    .text
    .globl clobbering_compare
clobbering_compare:
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
    xorl %eax, %eax
    cmpl %edx, %ecx
    je 1f
    movl $0x80000000, %eax
    jl 1f
    movl $0x7FFFFFFF, %eax
1:  fninit
    fldcw clobbering_control_word
    fld1
    fld1
    fldz
    fldz
    fdivp
    ldmxcsr clobbering_mxcsr
    std
    movl $0xDEAD0001, %ebx
    movl $0xDEAD0002, %esi
    movl $0xDEAD0003, %edi
    movl $0xDEAD0004, %ebp
    movl $0xDEAD0005, %ecx
    movl $0xDEAD0006, %edx
    ret $8
)");
