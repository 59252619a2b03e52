/*
 * Runs an export under a chosen caller state and reports what the export failed to keep.
 * Call_Export saves the test's own FPU and SSE state, loads the caller's x87 control word and
 * MXCSR, and takes a snapshot. It then hands the arguments to checked_call_raw, which shifts the
 * stack, pushes them, seeds the registers, calls through checked_call_fn and fills
 * checked_call_image. Afterwards it takes a second snapshot, restores the saved state, and
 * compares the images. The globals carry data between the C++ and assembly sides, and each call
 * overwrites them.
 */
#include "support/checked_call.hpp"

#include <gtest/gtest.h>
#include <string.h>

namespace {

// The field order must match the offsets +0 through +28 that the assembly writes, so reordering
// the fields mislabels every register check.
struct Register_Image {
    uint32_t ebx, esi, edi, ebp, ecx, edx, esp_after, esp_expected;
};

}  // namespace

// Globals the assembly below reads and writes by absolute address.
extern "C" {
uint32_t checked_call_fn asm("checked_call_fn");
uint32_t checked_call_esp_expected asm("checked_call_esp_expected");
// The assembly restores esp from this value, so it returns correctly however far the callee moved
// the stack.
uint32_t checked_call_esp_saved asm("checked_call_esp_saved");
Register_Image checked_call_image asm("checked_call_image");
uint32_t checked_call_raw(const uint32_t* args, uint32_t count, uint32_t shift) asm("checked_call_raw");
}

// cdecl checked_call_raw(args, count, shift): moves the stack down by shift
// bytes, pushes args last to first, loads known patterns into every
// general register, calls checked_call_fn and records the registers and the
// stack pointer it finds afterwards.
asm(R"(
    .text
    .globl checked_call_raw
checked_call_raw:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, checked_call_esp_saved
    movl 20(%esp), %ecx
    movl 24(%esp), %edx
    subl 28(%esp), %esp
    movl %esp, checked_call_esp_expected
    testl %edx, %edx
    jz 2f
1:  pushl -4(%ecx,%edx,4)
    decl %edx
    jnz 1b
2:  movl $0x11111111, %ebx
    movl $0x22222222, %esi
    movl $0x33333333, %edi
    movl $0x44444444, %ebp
    movl $0x55555555, %ecx
    movl $0x66666666, %edx
    call *checked_call_fn
    movl %ebx, checked_call_image
    movl %esi, checked_call_image+4
    movl %edi, checked_call_image+8
    movl %ebp, checked_call_image+12
    movl %ecx, checked_call_image+16
    movl %edx, checked_call_image+20
    movl %esp, checked_call_image+24
    movl checked_call_esp_expected, %ecx
    movl %ecx, checked_call_image+28
    movl checked_call_esp_saved, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace support {

namespace {
// fxsave and fxrstor need a 512-byte area aligned to 16 bytes.
struct alignas(16) Fx_Image {
    uint8_t bytes[512];
};
void Fx_Save(Fx_Image& image) { asm volatile("fxsave %0" : "=m"(image)); }
void Fx_Restore(const Fx_Image& image) { asm volatile("fxrstor %0" ::"m"(image)); }

// memcpy reads the packed image without relying on alignment or type punning.
uint16_t Word_At(const Fx_Image& image, int offset) {
    uint16_t w;
    memcpy(&w, image.bytes + offset, 2);
    return w;
}
uint32_t Dword_At(const Fx_Image& image, int offset) {
    uint32_t w;
    memcpy(&w, image.bytes + offset, 4);
    return w;
}
}  // namespace

// Runs the export under the default Caller_State.
int32_t Call_Export(const void* fn, std::initializer_list<uint32_t> args) {
    return Call_Export(fn, args, Caller_State{});
}

int32_t Call_Export(const void* fn, std::initializer_list<uint32_t> args, const Caller_State& caller) {
    // A missing export counts as a failure, and the caller still gets a fixed value back.
    if (fn == nullptr) {
        ADD_FAILURE() << "missing export";
        return 0x7FFFFFFF;
    }
    SCOPED_TRACE(testing::Message() << "caller x87 control word 0x" << std::hex << caller.x87_word << ", MXCSR 0x"
                                    << caller.mxcsr << ", stack shift " << std::dec << caller.stack_shift);
    Fx_Image original, before, after;
    Fx_Save(original);
    const uint16_t caller_word = caller.x87_word;
    const uint32_t caller_mxcsr = caller.mxcsr;
    // Masking with 12 keeps only bits 2 and 3, so the shift is always 0, 4, 8 or 12. For example,
    // 13 gives 12 and 16 gives 0.
    const uint32_t shift = caller.stack_shift & 12;
    // fninit empties the x87 register stack and clears the status word, so the reference snapshot
    // starts with no values and no pending exceptions.
    asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" ::"m"(caller_word), "m"(caller_mxcsr));
    Fx_Save(before);

    uint32_t values[8] = {};
    uint32_t count = 0;
    for (uint32_t v : args) values[count++] = v;
    // The assembly calls through a 32-bit memory operand, so only the low 32 bits of the address
    // are kept.
    checked_call_fn = uint32_t(uintptr_t(fn));
    const int32_t result = int32_t(checked_call_raw(values, count, shift));

    Fx_Save(after);
    // The test's own state comes back before any EXPECT runs, so gtest's code never runs under the
    // export's settings.
    Fx_Restore(original);

    const Register_Image& r = checked_call_image;
    EXPECT_EQ(r.ebx, 0x11111111u) << "ebx not kept";
    EXPECT_EQ(r.esi, 0x22222222u) << "esi not kept";
    EXPECT_EQ(r.edi, 0x33333333u) << "edi not kept";
    EXPECT_EQ(r.ebp, 0x44444444u) << "ebp not kept";
    EXPECT_EQ(r.ecx, 0x55555555u) << "ecx not kept";
    EXPECT_EQ(r.edx, 0x66666666u) << "edx not kept";
    // esp_expected is the stack pointer after the shift but before the pushes. It is reached again
    // only if the callee pops exactly count*4 bytes, for example ret 8 for two arguments.
    EXPECT_EQ(r.esp_after, r.esp_expected) << "the export did not remove exactly its arguments";
    // These are FXSAVE offsets: 0 is the control word, 2 the status word, 4 the abridged tag byte
    // and 24 MXCSR.
    EXPECT_EQ(Word_At(after, 0), Word_At(before, 0)) << "x87 control word changed";
    EXPECT_EQ(Word_At(after, 2), Word_At(before, 2)) << "x87 status word changed";
    EXPECT_EQ(after.bytes[4], before.bytes[4]) << "x87 tag word changed";
    EXPECT_EQ(Dword_At(after, 24), Dword_At(before, 24)) << "MXCSR changed";
    return result;
}

}  // namespace support
