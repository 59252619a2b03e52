// The processor and system specifics of every library: time stamps, clock
// ticks, floating-point state, control words, the cube root of the cut-offs
// and the register-keeping export thunks.  Nothing else in the tree uses
// inline assembly.
#pragma once
#include <stdint.h>

namespace platform {

// Time-stamp counter between two serialising fences: brackets a whole call.
inline uint64_t Time_Stamp_Serialised() {
    uint32_t lo, hi;
    asm volatile("mfence\n\tlfence\n\trdtsc\n\tlfence" : "=a"(lo), "=d"(hi)::"memory");
    return (uint64_t(hi) << 32) | lo;
}

// Plain time-stamp read, low half: the pivot choice's source of randomness.
inline uint32_t Time_Stamp_Low() {
    uint32_t lo, hi;
    asm volatile("rdtsc" : "=a"(lo), "=d"(hi));
    return lo;
}

// Clock ticks at 18.2 per second, from the system's monotonic millisecond count.
uint32_t Clock_Ticks();

// Complete 512-byte floating-point and vector state.
struct alignas(16) Fp_State {
    uint8_t image[512];
};
inline void Save_Fp_State(Fp_State& s) { asm volatile("fxsave %0" : "=m"(s)::"memory"); }
inline void Restore_Fp_State(const Fp_State& s) { asm volatile("fxrstor %0" ::"m"(s) : "memory"); }

// The MXCSR of the libraries' own SSE arithmetic: all exceptions masked, round
// to nearest, no flush-to-zero, no denormals-are-zero.  Every export that
// saves the caller's state loads it at once, so no comparison or conversion of
// the library's own runs under the caller's settings (a denormal operand
// under an unmasked denormal exception would trap).
constexpr uint32_t Known_Mxcsr = 0x1F80;
inline void Load_Known_Mxcsr() {
    const uint32_t value = Known_Mxcsr;
    asm volatile("ldmxcsr %0" ::"m"(value) : "memory");
}
// Puts back only the caller's MXCSR from a saved state (bytes 24 to 27 of the
// image): the exit of a call that changed nothing else.
inline void Restore_Mxcsr(const Fp_State& s) { asm volatile("ldmxcsr %0" ::"m"(s.image[24]) : "memory"); }

// Control words of the x87 unit.
constexpr uint16_t Sorting_Word = 0x037E;   // 64-bit precision, nearest, invalid unmasked
constexpr uint16_t Callback_Word = 0x037F;  // 64-bit precision, nearest, all masked
constexpr uint16_t Truncating_Word = 0x0F7E; // as the sorting word, rounding toward zero

// Reinitialise the x87 unit and load a control word.
inline void Reset_Fpu(uint16_t control_word) {
    asm volatile("fninit\n\tfldcw %0" ::"m"(control_word) : "memory");
}
inline void Load_Control_Word(uint16_t control_word) { asm volatile("fldcw %0" ::"m"(control_word) : "memory"); }
inline uint16_t Read_Control_Word() {
    uint16_t w;
    asm volatile("fnstcw %0" : "=m"(w));
    return w;
}

// The cut-offs take a cube root as 2^(log2(n) * c) on the x87 unit at 64-bit
// precision, c the double nearest to 1/3 (just below it), so the root of an
// exact cube k^3 comes out just below k.  The split of the exponent into
// integer and fraction runs under the truncating word.

// Bucket form: the root truncated to an integer (the largest integer whose
// cube is below n); the sorting word is loaded again afterwards.
uint32_t Truncated_Cube_Root(uint32_t n, uint16_t sorting_word);

// Factor form: factor (already clamped) times the root, multiplied under the
// truncating word, then converted rounding to nearest under sorting_word,
// which stays loaded.
int32_t Scaled_Cube_Root(uint32_t n, double factor, uint16_t sorting_word);

// Calls a caller's stdcall comparison callback(first, second) and returns
// its raw 32-bit result.  The callback may change every general register but
// the stack pointer, which it leaves as stdcall does (arguments removed); all
// of them are reloaded after the result is taken, the stack is 16-byte
// aligned at the call and the direction flag is cleared on return.  Nothing
// else is prepared or restored: the x87 and vector state are what the caller
// of this function has loaded.
int32_t Call_Compare(uint32_t callback, uint32_t first, uint32_t second) asm("platform_call_compare");

// The sign of a callback result as -1, 0 or 1: only the sign bit and zero
// count (0x80000000 is negative); the value is never negated.
inline int Result_Sign(int32_t r) { return (r > 0) - (r < 0); }

// Clears the direction flag.
inline void Clear_Direction_Flag() { asm volatile("cld" ::: "memory"); }

}  // namespace platform

// Export thunks.  An export keeps ecx and edx for its caller (the C++ calling
// convention alone does not), copies its N stack arguments onto a stack
// aligned to 16 bytes (a caller owes only 4, the compiled implementation
// assumes 16), calls the stdcall implementation and removes its own
// arguments.  The implementation is named <export>_impl and declared by
// PLATFORM_EXPORT_IMPL.
#define PLATFORM_STR2(x) #x
#define PLATFORM_STR(x) PLATFORM_STR2(x)

#if defined(_WIN32)
// C names carry a leading underscore in Windows objects; the export keeps
// the plain name.
#  define PLATFORM_SYMBOL(name) "_" PLATFORM_STR(name)
#  define PLATFORM_EXPORT_DIRECTIVE(name) \
    ".section .drectve\n\t.ascii \" -export:" PLATFORM_STR(name) "\"\n\t.text\n"
#  define PLATFORM_FUNCTION_TYPE(name) ""
#  define PLATFORM_HIDDEN
#else
#  define PLATFORM_SYMBOL(name) PLATFORM_STR(name)
#  define PLATFORM_EXPORT_DIRECTIVE(name) ""
#  define PLATFORM_FUNCTION_TYPE(name) "\t.type " PLATFORM_STR(name) ", @function\n"
#  define PLATFORM_HIDDEN visibility("hidden"),
#endif

#define PLATFORM_EXPORT_THUNK(name, arg_count)                                      \
    asm(PLATFORM_EXPORT_DIRECTIVE(name)                                             \
        "\t.text\n\t.globl " PLATFORM_SYMBOL(name) "\n" PLATFORM_FUNCTION_TYPE(name) \
        "\t.p2align 4\n" PLATFORM_SYMBOL(name) ":\n"                                    \
        "\tpushl %ebp\n\tmovl %esp, %ebp\n"                                          \
        "\tpushl %ecx\n\tpushl %edx\n"                                              \
        "\tandl $-16, %esp\n"                                                       \
        "\tsubl $((16 - (4 * " PLATFORM_STR(arg_count) ") % 16) % 16), %esp\n"      \
        "\t.set .Lthunk_argument, 4 + 4 * " PLATFORM_STR(arg_count) "\n"             \
        "\t.rept " PLATFORM_STR(arg_count) "\n"                                    \
        "\tpushl .Lthunk_argument(%ebp)\n"                                          \
        "\t.set .Lthunk_argument, .Lthunk_argument - 4\n"                           \
        "\t.endr\n"                                                                 \
        "\tcall " PLATFORM_STR(name) "_impl\n"                                      \
        "\tleal -8(%ebp), %esp\n"                                                   \
        "\tpopl %edx\n\tpopl %ecx\n\tpopl %ebp\n"                                   \
        "\tret $(4 * " PLATFORM_STR(arg_count) ")\n");

// PLATFORM_EXPORT(name, N, function): the export `name`, N 32-bit arguments,
// forwarded to function(uint32_t...) under a fixed assembler name on both builds.
#define PLATFORM_PARAMS_1 uint32_t a
#define PLATFORM_PARAMS_2 PLATFORM_PARAMS_1, uint32_t b
#define PLATFORM_PARAMS_3 PLATFORM_PARAMS_2, uint32_t c
#define PLATFORM_PARAMS_4 PLATFORM_PARAMS_3, uint32_t d
#define PLATFORM_PARAMS_5 PLATFORM_PARAMS_4, uint32_t e
#define PLATFORM_PARAMS_6 PLATFORM_PARAMS_5, uint32_t f
#define PLATFORM_ARGS_1 a
#define PLATFORM_ARGS_2 PLATFORM_ARGS_1, b
#define PLATFORM_ARGS_3 PLATFORM_ARGS_2, c
#define PLATFORM_ARGS_4 PLATFORM_ARGS_3, d
#define PLATFORM_ARGS_5 PLATFORM_ARGS_4, e
#define PLATFORM_ARGS_6 PLATFORM_ARGS_5, f
#define PLATFORM_EXPORT(name, arg_count, function) PLATFORM_EXPORT_(name, arg_count, function)
#define PLATFORM_EXPORT_(name, arg_count, function)                                        \
    extern "C" __attribute__((stdcall, used, PLATFORM_HIDDEN noinline)) int32_t name##_impl(   \
        PLATFORM_PARAMS_##arg_count) asm(PLATFORM_STR(name) "_impl");                      \
    int32_t name##_impl(PLATFORM_PARAMS_##arg_count) { return function(PLATFORM_ARGS_##arg_count); } \
    PLATFORM_EXPORT_THUNK(name, arg_count)
