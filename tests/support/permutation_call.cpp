/*
 * Drives a library's permutation export, found under the library's own name, through its argument
 * checks. A table of argument rows, each paired with the status its failing check should return,
 * is built for a key size and a count limit. The table is then walked one call per row, each with
 * a fresh control record. A separate call with count one and null keys checks the shortcut path.
 */
#include "support/permutation_call.hpp"

namespace support {

// Builds the rows for key size s in bytes and count limit L; limit_code is the status expected for
// L + 1. Each row starts from default arguments with only the keys address set, then changes what
// its name says. The flag records whether the control should already hold the key address low bits
// when the call fails.
std::vector<Permutation_Row> Permutation_Check_Table(uint32_t s, uint32_t L, int32_t limit_code) {
    using Args = Permutation_Args;
    constexpr uint32_t Ws = Check_Ws, Out = Check_Out, N = Check_N;
    // Byte keys need no alignment: an odd key address passes every row.
    const uint32_t keys = s == 1 ? 0x20000003u : 0x20000010u;
    auto with = [keys](auto change) {
        Args a;
        a.keys = keys;
        change(a);
        return a;
    };
    const uint32_t page = 0x1000;
    // The wrap rows put keys at 2^32 - 4096. With s = 4, n = 1025 keys end 4 bytes past 2^32 and
    // fail the data end check, while n = 1024 ends exactly at 2^32 and goes on to the out check.
    std::vector<Permutation_Row> rows = {
        {"workspace null", with([](Args& a) { a.ws = 0; }), Status_Null_Pointer, false},
        {"workspace misaligned", with([](Args& a) { a.ws = Ws + 8; }), Status_Workspace_Misaligned, false},
        {"workspace end wraps", with([](Args& a) { a.ws = 0xFFD80010u; }), Status_Workspace_End, false},
        {"shape null", with([](Args& a) { a.shape = false; }), Status_Null_Pointer, false},
        {"count zero", with([](Args& a) { a.n = 0; }), Status_Zero_Count, false},
        {"count one, out null", with([](Args& a) { a.n = 1; a.out = 0; }), Status_Null_Pointer, false},
        {"count above the limit", with([&](Args& a) { a.n = L + 1; }), limit_code, false},
        {"keys null (the limit itself passes)", with([&](Args& a) { a.n = L; a.keys = 0; }), Status_Null_Pointer, false},
        {"keys end wraps", with([&](Args& a) { a.keys = 0u - page; a.n = page / s + 1; }), Status_Data_End, false},
        {"out null (keys ending at 2^32 pass)", with([&](Args& a) { a.keys = 0u - page; a.n = page / s; a.out = 0; }),
         Status_Null_Pointer, true},
        {"out null", with([](Args& a) { a.out = 0; }), Status_Null_Pointer, true},
        {"out misaligned", with([](Args& a) { a.out = Out + 2; }), Status_Output_Misaligned, true},
        {"out end wraps", with([](Args& a) { a.out = 0xFFFFFF00u; a.n = 0x41; }), Status_Output_End, true},
        {"out starts inside keys", with([&](Args& a) { a.out = (a.keys + N * s - 1) & ~3u; }), Status_Data_Output_Overlap, true},
        {"keys start inside out", with([&](Args& a) { a.keys = Out + 4 * N - s; }), Status_Data_Output_Overlap, true},
        {"workspace overlaps keys", with([&](Args& a) { a.keys = Ws + 0x280000 - s; a.n = 1000; a.out = 0x40000000u; }),
         Status_Workspace_Data_Overlap, true},
        {"keys reach into workspace", with([&](Args& a) { a.keys = Ws - 16; a.n = 16 / s + 1; }),
         Status_Workspace_Data_Overlap, true},
        {"workspace overlaps out", with([](Args& a) { a.out = Ws + 0x27FFFC; }), Status_Workspace_Output_Overlap, true},
        // Rows that show what the table accepts: each fails a later check.
        {"workspace ending at 2^32", with([](Args& a) { a.ws = 0xFFD80000u; a.out = Out + 2; }), Status_Output_Misaligned, true},
        {"out right after keys", with([&](Args& a) { a.keys = Out - N * s; a.ws = Out + 4 * N - 16; }),
         Status_Workspace_Output_Overlap, true},
        {"workspace right after keys", with([&](Args& a) { a.keys = Ws - 32; a.n = 32 / s; a.out = Ws + 0x100; }),
         Status_Workspace_Output_Overlap, true},
        {"out ending at 2^32", with([](Args& a) { a.out = 0u - 4 * N; a.ws = 0xFFD80000u; }),
         Status_Workspace_Output_Overlap, true},
    };
    // Inserting at index 10 places this row just after the out-null row whose keys end at 2^32.
    // The offset misaligns the 16-aligned base: +1 for s = 2, +2 for s = 4, +4 for s = 8.
    if (s > 1) {
        // The alignment check stands between the data end check and the out checks.
        rows.insert(rows.begin() + 10, {"keys misaligned", with([&](Args& a) { a.keys += s == 4 ? 2 : s / 2; }),
                                        Status_Data_Misaligned, true});
    }
    return rows;
}

void Expect_Permutation_Shortcut(const std::string& library) {
    SCOPED_TRACE(library);
    // A guarded one-element output preset to 77, so the test can see whether the export writes
    // index 0 there.
    Guarded_Array<uint32_t> out(1);
    out[0] = 77;
    // The workspace is the output address rounded down to a multiple of 16; the call passes count
    // 1 with null keys.
    Sort_Control control = Fresh_Control(out.address() & ~15u, 0);
    Array_Shape shape{1};
    const int32_t code =
        Call_Export(Find_Export(library, library), {Address(&control), Address(&shape), 0u, out.address()});
    EXPECT_EQ(out[0], 0u);
    Expect_Shortcut(control, code);
}

void Walk_Permutation_Checks(const std::string& library, const std::vector<Permutation_Row>& rows) {
    for (const Permutation_Row& row : rows) {
        SCOPED_TRACE(library + ": " + row.what);
        // A fresh control for every row, so no status or low bits from one row carry over into the
        // next.
        Sort_Control control = Fresh_Control(0, 0);
        control.workspace = row.args.ws;
        Array_Shape shape{row.args.n};
        const int32_t code = Call_Export(Find_Export(library, library),
                                         {Address(&control), row.args.shape ? Address(&shape) : 0u, row.args.keys,
                                          row.args.out});
        Expect_Failure(control, code, row.code);
        // Rows flagged as past the early checks expect the low four bits of the key address in the
        // control; all other rows expect the field untouched.
        EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (row.args.keys & 15) : Untouched);
    }
}

}  // namespace support
