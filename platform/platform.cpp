// Platform services of every library: clock ticks, cube roots, the library
// entry point and, on the Windows build, the few memory routines the
// compiler may call (the libraries import no C runtime).
#include "platform/platform.hpp"

#if !defined(_WIN32)
#include <time.h>
#endif

namespace platform {

namespace {
// Milliseconds of the system's monotonic clock, modulo 2^32.
uint32_t Milliseconds() {
#if defined(_WIN32)
    // The shared user data page is mapped read-only into every process at
    // this address; its tick count and multiplier give GetTickCount without
    // an import.
    const volatile uint8_t* shared = reinterpret_cast<const volatile uint8_t*>(0x7FFE0000u);
    const uint32_t multiplier = *reinterpret_cast<const volatile uint32_t*>(shared + 0x004);
    const uint32_t low = *reinterpret_cast<const volatile uint32_t*>(shared + 0x320);
    const uint32_t high = *reinterpret_cast<const volatile uint32_t*>(shared + 0x324);
    return uint32_t((uint64_t(low) * multiplier) >> 24) + ((high * multiplier) << 8);
#else
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(t.tv_sec) * 1000u + uint32_t(t.tv_nsec / 1000000);
#endif
}
}  // namespace

uint32_t Clock_Ticks() {
    // 18.2 ticks per second: ms * 0.0182, as a 32.32 fixed-point product.
    return uint32_t((uint64_t(Milliseconds()) * 78168405u) >> 32);
}

namespace {
constexpr double One_Third_Below = 0x1.5555555555555p-2;  // the double nearest to 1/3
}

uint32_t Truncated_Cube_Root(uint32_t n, uint16_t sorting_word) {
    const int64_t count = n;
    const uint16_t truncating = Truncating_Word;
    int64_t root;
    asm volatile(
        "fldcw %[tw]\n\t"
        "fldl %[c]\n\t"
        "fildll %[n]\n\t"
        "fyl2x\n\t"                 // y = c * log2 n
        "fld %%st(0)\n\t"
        "frndint\n\t"               // integer part, truncated
        "fxch %%st(1)\n\t"
        "fsub %%st(1), %%st\n\t"    // fraction
        "f2xm1\n\t"
        "fld1\n\t"
        "faddp\n\t"                 // 2^fraction
        "fscale\n\t"                // * 2^integer
        "fstp %%st(1)\n\t"
        "fistpll %[r]\n\t"          // truncated to an integer
        "fldcw %[sw]\n\t"
        : [r] "=m"(root)
        : [tw] "m"(truncating), [c] "m"(One_Third_Below), [n] "m"(count), [sw] "m"(sorting_word)
        : "memory", "st", "st(1)", "st(2)");
    return uint32_t(root);
}

int32_t Scaled_Cube_Root(uint32_t n, double factor, uint16_t sorting_word) {
    const int64_t count = n;
    const uint16_t truncating = Truncating_Word;
    int64_t result;
    asm volatile(
        "fldcw %[tw]\n\t"
        "fldl %[c]\n\t"
        "fildll %[n]\n\t"
        "fyl2x\n\t"
        "fld %%st(0)\n\t"
        "frndint\n\t"
        "fxch %%st(1)\n\t"
        "fsub %%st(1), %%st\n\t"
        "f2xm1\n\t"
        "fld1\n\t"
        "faddp\n\t"
        "fscale\n\t"
        "fstp %%st(1)\n\t"
        "fmull %[f]\n\t"            // still rounding toward zero
        "fldcw %[sw]\n\t"
        "fistpll %[r]\n\t"          // rounded to nearest, ties to even
        : [r] "=m"(result)
        : [tw] "m"(truncating), [c] "m"(One_Third_Below), [n] "m"(count), [f] "m"(factor),
          [sw] "m"(sorting_word)
        : "memory", "st", "st(1)", "st(2)");
    // The product is at most 3 * 2^(32/3) < 2^32: it fits.
    return int32_t(result);
}

}  // namespace platform

// platform_call_compare(callback, first, second), cdecl.  The four registers
// the caller expects kept are pushed; the stack is aligned to 16 below them
// and the stack pointer to return to lies at the top of the aligned block,
// where a callback that leaves its arguments behind (or removes them) cannot
// reach it: either way rounding the stack pointer down to 16 finds it again.
#if defined(_WIN32)
#  define PLATFORM_CALL_COMPARE_TYPE ""
#else
#  define PLATFORM_CALL_COMPARE_TYPE \
    "\t.hidden platform_call_compare\n\t.type platform_call_compare, @function\n"
#endif
asm("\t.text\n\t.globl platform_call_compare\n" PLATFORM_CALL_COMPARE_TYPE
    "\t.p2align 4\n"
    "platform_call_compare:\n"
    "\tpushl %ebp\n\tpushl %ebx\n\tpushl %esi\n\tpushl %edi\n"
    "\tmovl %esp, %eax\n"
    "\tandl $-16, %esp\n"
    "\tpushl %eax\n"           // A - 4: the stack pointer to return to
    "\tsubl $4, %esp\n"
    "\tpushl 28(%eax)\n"       // second
    "\tpushl 24(%eax)\n"       // first; the stack is aligned at the call
    "\tcall *20(%eax)\n"
    "\tcld\n"
    "\tandl $-16, %esp\n"      // A - 16 whether or not the arguments were removed
    "\tmovl 12(%esp), %esp\n"  // eax, the result, is not touched from here on
    "\tpopl %edi\n\tpopl %esi\n\tpopl %ebx\n\tpopl %ebp\n"
    "\tret\n");

// The library entry point: success on process attach, nothing else.
extern "C" __attribute__((stdcall, used)) int32_t Dll_Entry(void*, uint32_t reason, void*) {
    (void)reason;  // attach: success; the result of the other reasons is ignored
    return 1;
}

#if defined(_WIN32)
// The compiler may emit calls to these for block moves and clears.
extern "C" {
__attribute__((used)) void* memcpy(void* d, const void* s, unsigned n) {
    auto* dp = static_cast<uint8_t*>(d);
    auto* sp = static_cast<const uint8_t*>(s);
    while (n--) *dp++ = *sp++;
    return d;
}
__attribute__((used)) void* memmove(void* d, const void* s, unsigned n) {
    auto* dp = static_cast<uint8_t*>(d);
    auto* sp = static_cast<const uint8_t*>(s);
    if (dp < sp) {
        while (n--) *dp++ = *sp++;
    } else {
        while (n--) dp[n] = sp[n];
    }
    return d;
}
__attribute__((used)) void* memset(void* d, int v, unsigned n) {
    auto* dp = static_cast<uint8_t*>(d);
    while (n--) *dp++ = uint8_t(v);
    return d;
}
}
#endif
