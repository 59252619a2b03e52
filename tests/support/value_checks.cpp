/*
 * Runs the check tables of the value sorts against loaded exports. Each row starts from default
 * arguments that pass every check (fabricated addresses, count 100), applies its change for the
 * given item size, and calls the export with a fresh control record whose tick flag is 0. The call
 * must return the row's status with zero timing fields. Field 0x0C must hold the data address's
 * low four bits only for rows that fail after the data end check, and stay Untouched otherwise.
 * Walk_Plain runs the failing rows and then the accepted edges; Walk_Home adds the factor and,
 * when given, a callback argument.
 */
#include "support/value_checks.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>

#include "support/loader.hpp"
#include "support/sort_call.hpp"

namespace support {

namespace {

// Defaults pass every check; shape false passes 0 instead of the shape record's address.
struct Plain_Args {
    uint32_t ws = Ws;
    bool shape = true;
    uint32_t n = N;
    uint32_t source = Src;
    uint32_t destination = Dst;
};

// change edits the defaults for the item size; low_bits_written says whether field 0x0C is
// expected to hold source & 15.
struct Plain_Row {
    const char* what;
    void (*change)(Plain_Args&, uint32_t size);
    int32_t code;
    bool low_bits_written;
};

// The largest count whose byte size still fits 32 bits: size 8 gives 0x1FFFFFFF, and one more
// overflows.
uint32_t Limit(uint32_t size) { return 0xFFFFFFFFu / size; }

// Each row in the order the export checks. With size 4, "source end wraps" puts source at 2^32 -
// 0x400, so 0x101 elements need 0x404 bytes and end 4 bytes past 2^32. The destination null row
// uses 0x100 elements, which end exactly at 2^32 and so pass.
const Plain_Row Plain_Check_Table[] = {
    {"workspace null", [](Plain_Args& a, uint32_t) { a.ws = 0; }, Status_Null_Pointer, false},
    {"workspace misaligned", [](Plain_Args& a, uint32_t) { a.ws = Ws + 8; }, Status_Workspace_Misaligned, false},
    {"workspace end wraps", [](Plain_Args& a, uint32_t) { a.ws = 0xFFD80010u; }, Status_Workspace_End, false},
    {"shape null", [](Plain_Args& a, uint32_t) { a.shape = false; }, Status_Null_Pointer, false},
    {"count zero", [](Plain_Args& a, uint32_t) { a.n = 0; }, Status_Zero_Count, false},
    {"count above the limit", [](Plain_Args& a, uint32_t s) { a.n = Limit(s) + 1; }, Status_Size_Overflow, false},
    {"source null (largest count passes)", [](Plain_Args& a, uint32_t s) { a.n = Limit(s); a.source = 0; },
     Status_Null_Pointer, false},
    {"source end wraps", [](Plain_Args& a, uint32_t s) { a.source = 0u - 0x100 * s; a.n = 0x101; },
     Status_Data_End, false},
    {"source misaligned", [](Plain_Args& a, uint32_t s) { a.source = Src + (s == 4 ? 2 : 4); },
     Status_Data_Misaligned, true},
    {"destination null (source ending at 2^32 passes)",
     [](Plain_Args& a, uint32_t s) { a.source = 0u - 0x100 * s; a.n = 0x100; a.destination = 0; },
     Status_Null_Pointer, true},
    {"destination misaligned", [](Plain_Args& a, uint32_t s) { a.destination = Dst + (s == 4 ? 2 : 4); },
     Status_Output_Misaligned, true},
    {"destination end wraps", [](Plain_Args& a, uint32_t s) { a.destination = 0u - 0x40 * s; a.n = 0x41; },
     Status_Output_End, true},
    {"destination is the source", [](Plain_Args& a, uint32_t) { a.destination = Src; },
     Status_Data_Output_Overlap, true},
    {"destination starts on the source's last element",
     [](Plain_Args& a, uint32_t s) { a.destination = Src + (N - 1) * s; }, Status_Data_Output_Overlap, true},
    {"source starts on the destination's last element",
     [](Plain_Args& a, uint32_t s) { a.source = Dst + (N - 1) * s; }, Status_Data_Output_Overlap, true},
    {"workspace overlaps the source",
     [](Plain_Args& a, uint32_t s) { a.source = Ws + 0x280000 - s; a.n = 1000; a.destination = 0x40000000u; },
     Status_Workspace_Data_Overlap, true},
    {"source reaches into the workspace", [](Plain_Args& a, uint32_t s) { a.source = Ws - 16; a.n = 16 / s + 1; },
     Status_Workspace_Data_Overlap, true},
    {"workspace overlaps the destination", [](Plain_Args& a, uint32_t) { a.destination = Ws + 0x27FFF0; },
     Status_Workspace_Output_Overlap, true},
    {"destination reaches into the workspace",
     [](Plain_Args& a, uint32_t s) { a.destination = Ws - 16; a.n = 16 / s + 1; }, Status_Workspace_Output_Overlap,
     true},
};

// Rows that get past a check to fail a later one: what the table accepts.
const Plain_Row Plain_Accepted_Edges[] = {
    {"workspace ending at 2^32", [](Plain_Args& a, uint32_t) { a.ws = 0xFFD80000u; a.destination = Dst + 2; },
     Status_Output_Misaligned, true},
    {"destination ending at 2^32",
     [](Plain_Args& a, uint32_t s) { a.destination = 0u - 0x40 * s; a.n = 0x40; a.source = a.destination - 16 * s; },
     Status_Data_Output_Overlap, true},
};

void Walk_Plain_Rows(const std::string& library, uint32_t size, const Plain_Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Plain_Row& row = rows[i];
        // The library and row name appear in every failure message from this iteration.
        SCOPED_TRACE(library + ": " + row.what);
        Plain_Args a;
        row.change(a, size);
        // The row's workspace goes into the record; the tick flag is 0.
        Sort_Control control = Fresh_Control(a.ws, 0);
        Array_Shape shape{a.n};
        // Argument order: control, shape, source, destination. The export is looked up under the
        // library's own name.
        const int32_t code = Call_Export(Find_Export(library, library),
                                         {Address(&control), a.shape ? Address(&shape) : 0u, a.source, a.destination});
        Expect_Failure(control, code, row.code);
        // Rows failing before the data end check expect Untouched. Later rows expect the source's
        // low bits, e.g. a misaligned source Src + 2 gives 2.
        EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (a.source & 15) : Untouched);
    }
}

// Homesort: the factor is a real double (it is read once the other checks
// pass); the data address is fabricated.
struct Home_Args {
    // factor false passes a null factor address. factor_value stays in this struct, so its address
    // is valid for the whole call.
    bool factor = true;
    double factor_value = 1.0;
    bool shape = true;
    uint32_t n = N;
    uint32_t data = Src;
};

// Same fields as Plain_Row, over the in-place arguments.
struct Home_Row {
    const char* what;
    void (*change)(Home_Args&, uint32_t size);
    int32_t code;
    bool low_bits_written;
};

// The factor rows come last: the factor is read only after the data checks pass, so their data
// address must pass those checks.
const Home_Row Home_Check_Table[] = {
    {"shape null", [](Home_Args& a, uint32_t) { a.shape = false; }, Status_Null_Pointer, false},
    {"count zero", [](Home_Args& a, uint32_t) { a.n = 0; }, Status_Zero_Count, false},
    {"count above the limit", [](Home_Args& a, uint32_t s) { a.n = Limit(s) + 1; }, Status_Size_Overflow, false},
    {"data null (largest count passes)", [](Home_Args& a, uint32_t s) { a.n = Limit(s); a.data = 0; },
     Status_Null_Pointer, false},
    {"data end wraps", [](Home_Args& a, uint32_t s) { a.data = 0u - 0x100 * s; a.n = 0x101; }, Status_Data_End, false},
    {"data misaligned", [](Home_Args& a, uint32_t s) { a.data = Src + (s == 4 ? 2 : 4); }, Status_Data_Misaligned,
     true},
    {"factor address null (data ending at 2^32 passes)",
     [](Home_Args& a, uint32_t s) { a.data = 0u - 0x100 * s; a.n = 0x100; a.factor = false; }, Status_Null_Pointer,
     true},
    {"factor NaN", [](Home_Args& a, uint32_t) { a.factor_value = std::numeric_limits<double>::quiet_NaN(); },
     Status_Factor_Not_Finite, true},
    {"factor +infinity", [](Home_Args& a, uint32_t) { a.factor_value = std::numeric_limits<double>::infinity(); },
     Status_Factor_Not_Finite, true},
    {"factor -infinity", [](Home_Args& a, uint32_t) { a.factor_value = -std::numeric_limits<double>::infinity(); },
     Status_Factor_Not_Finite, true},
    {"factor NaN with sign and payload", [](Home_Args& a, uint32_t) {
         // Sign set, exponent all ones, fraction 1: a NaN with a sign and payload, rejected like
         // the quiet NaN.
         const uint64_t bits = 0xFFF0000000000001ull;
         std::memcpy(&a.factor_value, &bits, 8);
     }, Status_Factor_Not_Finite, true},
};

}  // namespace

// callback 0 means the export takes no callback; otherwise callback goes in as the second
// argument.
void Walk_Home(const std::string& library, uint32_t size, uint32_t callback) {
    for (const Home_Row& row : Home_Check_Table) {
        SCOPED_TRACE(library + ": " + row.what);
        Home_Args a;
        row.change(a, size);
        Sort_Control control = Fresh_Control(Ws, 0);
        Array_Shape shape{a.n};
        const uint32_t factor = a.factor ? Address(&a.factor_value) : 0u;
        const uint32_t shape_address = a.shape ? Address(&shape) : 0u;
        // Argument order: factor, [callback,] control, shape, data.
        const int32_t code =
            callback == 0
                ? Call_Export(Find_Export(library, library), {factor, Address(&control), shape_address, a.data})
                : Call_Export(Find_Export(library, library),
                              {factor, callback, Address(&control), shape_address, a.data});
        Expect_Failure(control, code, row.code);
        EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (a.data & 15) : Untouched);
    }
}

void Walk_Plain(const std::string& library, uint32_t size) {
    // The failing rows first, then the edges the checks must let through.
    Walk_Plain_Rows(library, size, Plain_Check_Table, std::size(Plain_Check_Table));
    Walk_Plain_Rows(library, size, Plain_Accepted_Edges, std::size(Plain_Accepted_Edges));
}

}  // namespace support
