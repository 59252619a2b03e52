// The utility library Quillon_Utilities: gather, link and transpose, the
// float scans and census, and the LexiFloat conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string.h>

#include "support/loader.hpp"
#include "support/sort_call.hpp"

using namespace support;

namespace {

// Tests the Quillon_Utilities exports: the argument checks of every export, the float scans and
// the census of float classes, the LexiFloat encoders and decoders, Reorder_Array, Link_Array and
// the four transposes. Each call goes through Invoke, which puts a control record's address before
// the other arguments. Fresh fills that record with Untouched, so a test can see which fields a
// call wrote. Walk runs check tables in which each row must fail with exactly its own status and
// leave every other field as it was. Real buffers come from Guarded_Block and Guarded_Array, so a
// read or write past an array's end reaches a guard page.
const char* const Lib = "Quillon_Utilities";

// Looks up an export of the utility library by name; every call in these tests gets its function
// from here.
const void* Export(const std::string& name) { return Find_Export(Lib, name); }

// A control record whose every field but the list pointer shows whether the
// call wrote it.
Utility_Control Fresh(uint32_t list = 0) {
    Utility_Control c;
    // Treats the record as 12 consecutive 32-bit words and sets each to Untouched, so any field
    // that holds something else after a call was written by that call.
    uint32_t* field = reinterpret_cast<uint32_t*>(&c);
    for (int i = 0; i < 12; ++i) field[i] = Untouched;
    // Set after the fill, so the default 0 means no list; a nonzero list pointer puts CleanFloat
    // into list mode, as CensusCountsEveryClass shows.
    c.nan_index_list = list;
    return c;
}

// Calls an export with the control record's address first, through the
// register and floating-point state checks.
int32_t Invoke(const std::string& name, uint32_t control, const std::vector<uint32_t>& rest) {
    // The control address always goes first, so an export given two further arguments is called
    // with three in all.
    std::vector<uint32_t> a{control};
    a.insert(a.end(), rest.begin(), rest.end());
    const void* fn = Export(name);
    // Call_Export takes a fixed argument list, so each total from 3 to 6 has its own case; the
    // exports tested here take between 3 and 6, as the counts in NullControlStoresNothing show.
    switch (a.size()) {
        case 3: return Call_Export(fn, {a[0], a[1], a[2]});
        case 4: return Call_Export(fn, {a[0], a[1], a[2], a[3]});
        case 5: return Call_Export(fn, {a[0], a[1], a[2], a[3], a[4]});
        case 6: return Call_Export(fn, {a[0], a[1], a[2], a[3], a[4], a[5]});
    }
    // Any other total is a mistake in a table; it fails the test and returns 0 without calling
    // anything.
    ADD_FAILURE() << "argument count";
    return 0;
}

int32_t Invoke(const std::string& name, Utility_Control& control, const std::vector<uint32_t>& rest) {
    // Passes the record's own address, so the library writes into the caller's record and the test
    // can read it back.
    return Invoke(name, Address(&control), rest);
}

// One row of a check table: the arguments after the control record, the
// list pointer put into the record, and the code expected.
struct Row {
    // Label shown through SCOPED_TRACE when this row fails.
    std::string what;
    // Arguments after the control address, in the export's own order.
    std::vector<uint32_t> args;
    // Status expected both as the return value and in control.status.
    int32_t code;
    // Copied into nan_index_list by Fresh; only the CleanFloat rows set it.
    uint32_t list = 0;
};

// Walks a table in order: each row passes every earlier check and fails
// exactly its own; the status alone is written.
void Walk(const std::string& name, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(name + ": " + row.what);
        // A new record for each row, so a field written by an earlier row cannot hide a write by
        // this one.
        Utility_Control control = Fresh(row.list);
        // Copy taken before the call, the baseline for the check on the other fields.
        const Utility_Control before = control;
        EXPECT_EQ(Invoke(name, control, row.args), row.code);
        EXPECT_EQ(control.status, row.code);
        // Copying the result and putting back the old status lets one memcmp over the whole record
        // show that only status changed.
        Utility_Control rest = control;
        rest.status = before.status;
        EXPECT_EQ(memcmp(&rest, &before, sizeof rest), 0) << "a field other than the status was written";
    }
}

// ---- element images ---------------------------------------------------------

struct R10 {
    // The 64-bit significand; its top bit is the explicit integer bit, Int_Bit.
    uint64_t m;
    // Sign in bit 15 and the exponent in the low 15 bits, as the masks 0x8000 and 0x7FFF used
    // throughout show.
    uint16_t w;
};

// A 16-byte Real10 slot; bytes 10-15 carry a marker the library must not touch.
struct Slot {
    // Bytes 0-7 take R10::m and bytes 8-9 take R10::w.
    uint8_t b[16];
};

Slot Make_Slot(R10 v, uint8_t marker = 0xEE) {
    Slot s;
    // Filling all 16 bytes first leaves the marker in bytes 10-15, which later checks compare
    // after the library has run.
    memset(s.b, marker, 16);
    memcpy(s.b, &v.m, 8);
    memcpy(s.b + 8, &v.w, 2);
    return s;
}

// Reads back only the ten value bytes and ignores the marker.
R10 Slot_Value(const Slot& s) {
    R10 v;
    memcpy(&v.m, s.b, 8);
    memcpy(&v.w, s.b + 8, 2);
    return v;
}

// Bit images through memcpy, so F4(1.0f) + 1 is the image of the float just above 1.0.
uint32_t F4(float f) { uint32_t b; memcpy(&b, &f, 4); return b; }
uint64_t F8(double d) { uint64_t b; memcpy(&b, &d, 8); return b; }
float To_F4(uint32_t b) { float f; memcpy(&f, &b, 4); return f; }
double To_F8(uint64_t b) { double d; memcpy(&d, &b, 8); return d; }

// Top bit of the Real10 significand; set with exponent 0 it gives the pseudo-denormals the tests
// build.
constexpr uint64_t Int_Bit = 0x8000000000000000ull;

long double To_Long(R10 v) {
    // The image is zero-filled past byte 10, so this relies on long double holding the 80-bit
    // extended format in its first ten bytes, as on x86 targets.
    uint8_t image[sizeof(long double)] = {};
    memcpy(image, &v.m, 8);
    memcpy(image + 8, &v.w, 2);
    long double x;
    memcpy(&x, image, sizeof x);
    return x;
}

using Lexi = std::array<uint8_t, 12>;

// Puts up to 12 values, each cut to its low byte, at the front of a code; later bytes stay 0.
Lexi Bytes(std::initializer_list<int> list) {
    Lexi l{};
    int i = 0;
    for (int v : list) l[i++] = uint8_t(v);
    return l;
}

std::string Hex(const Lexi& l) {
    char text[40];
    char* p = text;
    // Each byte prints as two hex digits and a space; the limit of 4 leaves room for the
    // terminating NUL, and 12 bytes take 36 characters plus that NUL out of 40.
    for (uint8_t b : l) p += snprintf(p, 4, "%02X ", b);
    // p - 1 drops the trailing space, so a code prints in the same form as the expected strings.
    return std::string(text, p - 1);
}

// ---- the three element types ------------------------------------------------

struct Type_Info {
    std::string name;
    // stride is the slot size in bytes (16 for Real10, whose value uses 10), limit the largest
    // count the scans accept, key_limit the largest key-count magnitude of the composite scan,
    // align the alignment a decoder destination needs.
    uint32_t stride, limit, key_limit, align;
};
// stride times limit is just under 2^32 for each type: 4 * 0x3FFFFFFF = 0xFFFFFFFC, 8 * 0x1FFFFFFF
// = 0xFFFFFFF8, 16 * 0x0FFFFFFF = 0xFFFFFFF0.
const Type_Info Types[] = {
    {"Real4", 4, 0x3FFFFFFF, 0x1FFFFFFF, 4},
    {"Real8", 8, 0x1FFFFFFF, 0x0FFFFFFF, 8},
    {"Real10", 16, 0x0FFFFFFF, 0x07FFFFFF, 16},
};

// Bare addresses, used only in rows that must fail; each is 16-aligned, so an offset added to it
// alone decides the alignment.
constexpr uint32_t Data = 0x20000000u, Out = 0x30000000u, List = 0x40000000u;

// ---- check tables -----------------------------------------------------------

std::vector<Row> Vector_Rows(const Type_Info& t) {
    // Rows follow the export's check order: null, alignment, zero count, count limit, end-address
    // wrap.
    const uint32_t s = t.stride;
    // In the last row, 0x100 / s + 1 elements from 0xFFFFFF00 span 0x104, 0x108 or 0x110 bytes for
    // strides 4, 8 and 16, so the end passes 2^32.
    return {
        {"data null", {0, 10}, Status_Null_Pointer},
        {"data misaligned", {Data + 2, 10}, Status_Data_Misaligned},
        {"count zero", {Data, 0}, Status_Zero_Count},
        {"count above the limit", {Data, t.limit + 1}, Status_Size_Overflow},
        {"data end wraps", {0xFFFFFF00u, 0x100 / s + 1}, Status_Data_End},
    };
}

std::vector<Row> Clean_Rows(const Type_Info& t) {
    std::vector<Row> rows = Vector_Rows(t);
    // Data at address stride with count at the limit ends at exactly 2^32 (4 + 4 * 0x3FFFFFFF =
    // 0x100000000, and likewise for 8 and 16), so that end is accepted and the list pointer at
    // List + 2 is what fails; the next row's list at List + 1 fails the same way.
    rows.push_back({"list misaligned (count at the limit, data ending at 2^32 pass)", {t.stride, t.limit},
                    Status_Data_Misaligned, List + 2});
    // Data 4-aligned only (Real8 and Real10 included) passes.
    rows.push_back({"list misaligned, data 4-aligned", {Data + 4, 1}, Status_Data_Misaligned, List + 1});
    return rows;
}

std::vector<Row> Composite_Rows(const Type_Info& t) {
    // k is the key-count limit; a record of 4 * s bytes holds 4 elements, so key counts 5 and -5
    // are wider than the record.
    const uint32_t s = t.stride, k = t.key_limit;
    // Worked ends: 2 * 0x80000000 and 0x10000 * 0x10000 are both exactly 2^32, which must fail
    // although 32 bits would wrap them to 0; 0xFFFFF000 + 3 * 0x800 passes 2^32 by 0x800; in the
    // last row 2 * k * s is 0xFFFFFFF8, 0xFFFFFFF8 and 0xFFFFFFE0, so from 0x40 the end passes
    // 2^32 while key count -k is accepted. Sizes 6, 12 and 44 are not multiples of 4, 8 and 16.
    return {
        {"data null", {0, 10, 4 * s, 1}, Status_Null_Pointer},
        {"data misaligned", {Data + 1, 10, 4 * s, 1}, Status_Data_Misaligned},
        {"record count zero", {Data, 0, 4 * s, 1}, Status_Zero_Count},
        {"record size zero", {Data, 10, 0, 0}, Status_Zero_Count},
        {"record size above 0x80000000", {Data, 10, 0x80000000u + s, 1}, Status_Width_Too_Large},
        {"record size not a multiple", {Data, 10, s == 4 ? 6u : s == 8 ? 12u : 44u, 1}, Status_Width_Not_Multiple},
        {"key count zero", {Data, 10, 4 * s, 0}, Status_Zero_Field_Count},
        {"key count above the limit", {Data, 10, 4 * s, k + 1}, Status_Field_Count_Too_Large},
        {"negative key count above the limit", {Data, 10, 4 * s, uint32_t(-int32_t(k + 1))}, Status_Field_Count_Too_Large},
        {"key count -2^31", {Data, 10, 4 * s, 0x80000000u}, Status_Field_Count_Too_Large},
        {"keys wider than the record", {Data, 10, 4 * s, 5}, Status_Blocks_Incompatible},
        {"last keys wider than the record", {Data, 10, 4 * s, uint32_t(-5)}, Status_Blocks_Incompatible},
        {"size overflows (record 0x80000000 passes)", {Data, 2, 0x80000000u, 1}, Status_Size_Overflow},
        {"size overflows (keys filling the record pass)", {Data, 0x10000, 0x10000, 0x10000 / s}, Status_Size_Overflow},
        {"data end wraps", {0xFFFFF000u, 3, 0x800, 1}, Status_Data_End},
        {"data end wraps (key count at the limit passes)", {0x40, 2, k * s, uint32_t(-int32_t(k))}, Status_Data_End},
    };
}

std::vector<Row> Decoder_Rows(const Type_Info& t) {
    // Sources are 12-byte codes: 22 codes from 0xFFFFFF00 need 0x108 bytes, and 10 codes from
    // 0xFFFFFF88 take 0x78 bytes, ending at exactly 2^32, which passes. In the last row the source
    // from 4 also ends at 2^32 (12 * 0x15555555 = 0xFFFFFFFC); the destination at 0xB0000000
    // passes 2^32 for strides 4 and 8, while for Real10 16 * 0x15555555 = 0x155555550 overflows on
    // its own and its low 32 bits added to 0x100 would not wrap.
    return {
        {"source null", {0, Out, 10}, Status_Null_Pointer},
        {"source misaligned", {Data + 2, Out, 10}, Status_Data_Misaligned},
        {"count zero", {Data, Out, 0}, Status_Zero_Count},
        {"source end wraps", {0xFFFFFF00u, Out, 0x100 / 12 + 1}, Status_Data_End},
        // 12 * 0x15555556 = 2^32 + 8: the full product fails, a wrapped one would pass.
        {"source end, full product", {0x10, Out, 0x15555556u}, Status_Data_End},
        {"destination null (source ending at 2^32)", {0xFFFFFF88u, 0, 10}, Status_Null_Pointer},
        {"destination misaligned", {Data, Out + t.align / 2, 10}, Status_Data_Misaligned},
        {"destination end wraps", {Data, 0xFFFFFF00u, 0x100 / t.stride + 1}, Status_Data_End},
        // 16 * 0x15555555 passes 2^32: only the full product fails for Real10.
        {"destination end (source ending at 2^32)", {4, t.stride == 16 ? 0x100u : 0xB0000000u, 0x15555555u},
         Status_Data_End},
    };
}

std::vector<Row> Reorder_Rows() {
    // source, destination, index, n, esize
    const uint32_t S = 0x20000000u, D = 0x30000000u, I = 0x40000000u;
    // The order is element size, the three pointers, count, index end, total size, destination
    // end, then alignment; so esize 6 fails on width although source and destination are off by 1.
    // Index 4 with 0x3FFFFFFF entries ends at 2^32 and passes before 0x3FFFFFFF * 8 overflows;
    // 0xFFFFFE70 + 100 * 4 = 0x100000000, so the destination passes and the misaligned index
    // fails.
    return {
        {"esize zero", {S, D, I, 100, 0}, Status_Zero_Count},
        {"esize above 0x80000000", {S, D, I, 100, 0x80000001u}, Status_Width_Too_Large},
        {"source null", {0, D, I, 100, 4}, Status_Null_Pointer},
        {"destination null", {S, 0, I, 100, 4}, Status_Null_Pointer},
        {"index null", {S, D, 0, 100, 4}, Status_Null_Pointer},
        {"count zero", {S, D, I, 0, 4}, Status_Zero_Count},
        {"count above 0x3FFFFFFF", {S, D, I, 0x40000000u, 4}, Status_Count_Limit},
        {"index end wraps", {S, D, 0xFFFFFF00u, 0x41, 4}, Status_Output_End},
        {"size overflows (index ending at 2^32)", {S, D, 4, 0x3FFFFFFF, 8}, Status_Size_Overflow},
        {"size overflows (esize 0x80000000 passes)", {S, D, I, 2, 0x80000000u}, Status_Size_Overflow},
        {"destination end wraps", {S, 0xFFFFFF00u, I, 0x41, 4}, Status_Data_End},
        {"index misaligned (destination ending at 2^32)", {S, 0xFFFFFE70u, I + 2, 100, 4}, Status_Output_Misaligned},
        {"esize not a multiple of 4", {S + 1, D + 1, I, 100, 6}, Status_Width_Not_Multiple},
        {"source misaligned", {S + 2, D, I, 100, 8}, Status_Data_Misaligned},
        {"destination misaligned", {S, D + 2, I, 100, 8}, Status_Data_Misaligned},
    };
}

std::vector<Row> Link_Rows() {
    // n, ngroups, index, groups, out
    const uint32_t I = 0x20000000u, G = 0x30000000u, O = 0x40000000u;
    // Checks run count, index, group count, groups, out. 0x41 four-byte entries from 0xFFFFFF00
    // take 0x104 bytes and wrap; index 4 with 0x3FFFFFFF entries ends at 2^32 and passes before
    // the zero group count fails. G + 6 lies off a 4-byte boundary.
    return {
        {"count zero", {0, 10, I, G, O}, Status_Zero_Count},
        {"count above 0x3FFFFFFF", {0x40000000u, 10, I, G, O}, Status_Output_End},
        {"index null", {100, 10, 0, G, O}, Status_Null_Pointer},
        {"index misaligned", {100, 10, I + 2, G, O}, Status_Output_Misaligned},
        {"index end wraps", {0x41, 10, 0xFFFFFF00u, G, O}, Status_Output_End},
        {"group count zero (index ending at 2^32)", {0x3FFFFFFF, 0, 4, G, O}, Status_Zero_Count},
        {"group count above 0x0FFFFFFF", {100, 0x10000000u, I, G, O}, Status_Group_Capacity},
        {"groups null", {100, 10, I, 0, O}, Status_Null_Pointer},
        {"groups misaligned", {100, 10, I, G + 4 + 2, O}, Status_Groups_Misaligned},
        {"groups end wraps", {100, 0x11, I, 0xFFFFFF00u, O}, Status_Group_Capacity},
        {"out null (groups ending at 2^32)", {100, 0x0FFFFFFF, I, 0x10, 0}, Status_Null_Pointer},
        {"out misaligned", {100, 10, I, G, O + 1}, Status_Result_Misaligned},
        {"out end wraps", {0x41, 10, I, G, 0xFFFFFF00u}, Status_Result_End},
    };
}

struct Transpose_Member {
    std::string name;
    // size is the element size in bytes, align the alignment checked for both arrays, limit the
    // largest column count; size * limit is 2^31 for every member.
    uint32_t size, align, limit;
};
const Transpose_Member Transposes[] = {
    {"Byte_Transpose", 1, 1, 0x80000000u},
    {"Dword_Transpose", 4, 4, 0x20000000u},
    {"Qword_Transpose", 8, 8, 0x10000000u},
    {"DQword_Transpose", 16, 16, 0x08000000u},
};

std::vector<Row> Transpose_Rows(const Transpose_Member& m) {
    // source, destination, rows, cols
    const uint32_t S = 0x20000000u, D = 0x30000000u;
    // Rows are built in check order; the alignment rows are left out for Byte_Transpose, and its
    // destination-null row uses a source at offset 3, which it accepts.
    std::vector<Row> rows;
    rows.push_back({"source null", {0, D, 4, 4}, Status_Null_Pointer});
    if (m.align > 1) rows.push_back({"source misaligned", {S + m.align / 2, D, 4, 4}, Status_Data_Misaligned});
    rows.push_back({"destination null", {S + (m.align == 1 ? 3 : 0), 0, 4, 4}, Status_Null_Pointer});
    if (m.align > 1) rows.push_back({"destination misaligned", {S, D + m.align / 2, 4, 4}, Status_Data_Misaligned});
    rows.push_back({"rows zero", {S, D, 0, 4}, Status_Zero_Count});
    rows.push_back({"cols zero", {S, D, 4, 0}, Status_Zero_Count});
    rows.push_back({"cols above the limit", {S, D, 1, m.limit + 1}, Status_Width_Too_Large});
    // Two rows of limit columns make 2 * 2^31 = 2^32 bytes, which must fail although limit alone
    // passes.
    rows.push_back({"size overflows (cols at the limit pass)", {S, D, 2, m.limit}, Status_Size_Overflow});
    // One row of 0x100 / size + 1 elements from 0xFFFFFF00 needs 0x100 + size bytes, past 2^32.
    rows.push_back({"source end wraps", {0xFFFFFF00u, D, 1, 0x100 / m.size + 1}, Status_Data_End});
    // 0x100 / size rows of one column fill 0x100 bytes, so the source ends at 2^32 and passes,
    // while the same size from 0xFFFFFF10 wraps.
    rows.push_back({"destination end wraps (source ending at 2^32)", {0xFFFFFF00u, 0xFFFFFF10u, 0x100 / m.size, 1}, Status_Data_End});
    return rows;
}

}  // namespace

// ==== check tables ===========================================================

TEST(QuillonUtilities, CheckTablesInOrder) {
    // The same tables serve each type, so a change to one type's check order shows up under that
    // type's trace.
    for (const Type_Info& t : Types) {
        Walk("ScanFloat_Vector_" + t.name, Vector_Rows(t));
        Walk("CleanFloat_" + t.name, Clean_Rows(t));
        Walk("ScanFloat_Composite_" + t.name, Composite_Rows(t));
        Walk("LexiFloat_to_" + t.name, Decoder_Rows(t));
        // The encoders run the scan's checks first, on the source.
        std::vector<Row> encoder = Vector_Rows(t);
        // Inserting Out after the source turns {data, count} into {data, Out, count}, the
        // encoders' argument order.
        for (Row& row : encoder) row.args.insert(row.args.begin() + 1, Out);
        Walk(t.name + "_to_LexiFloat", encoder);
    }
    Walk("Reorder_Array", Reorder_Rows());
    Walk("Link_Array", Link_Rows());
    for (const Transpose_Member& m : Transposes) Walk(m.name, Transpose_Rows(m));
}

// Destination checks of the encoders, run on a real source of valid values so that the scan passes
// first.
TEST(QuillonUtilities, EncoderDestinationChecksFollowTheScan) {
    for (const Type_Info& t : Types) {
        SCOPED_TRACE(t.name);
        // Four valid values (1.0) in a real source: the scan passes.
        const uint32_t n = 4;
        // 16 spare bytes leave room to round the start up to a 16-byte boundary, which Real10 data
        // needs.
        Guarded_Block source(n * t.stride + 16);
        // aligned is the first 16-aligned address in the block; p is the same place as a host
        // pointer.
        const uint32_t aligned = (source.address() + 15) & ~15u;
        uint8_t* p = source.data() + (aligned - source.address());
        for (uint32_t i = 0; i < n; ++i) {
            if (t.stride == 4) { const float v = 1.0f; memcpy(p + 4 * i, &v, 4); }
            if (t.stride == 8) { const double v = 1.0; memcpy(p + 8 * i, &v, 8); }
            if (t.stride == 16) { const Slot v = Make_Slot({Int_Bit, 0x3FFF}); memcpy(p + 16 * i, &v, 16); }
        }
        const std::string name = t.name + "_to_LexiFloat";
        std::vector<Row> rows = {
            {"destination null", {aligned, 0, n}, Status_Null_Pointer},
            {"destination misaligned", {aligned, Out + 2, n}, Status_Data_Misaligned},
            {"destination end wraps", {aligned, 0xFFFFFFF0u, n}, Status_Data_End},
        };
        // 0xFFFFFFF0 with four 12-byte codes needs 48 bytes and wraps.
        Walk(name, rows);
        // Only Real8 and Real10 have an alignment above 4 to test.
        if (t.stride > 4) {
            // A source aligned to 4 only (n * stride + 4 bytes against the
            // guard page): the scan accepts it, then -5.
            Guarded_Block shifted(n * t.stride + 4);
            // The block placement must leave the start off the type's alignment, or the row below
            // would test nothing.
            ASSERT_NE(shifted.address() & (t.align - 1), 0u);
            memcpy(shifted.data(), p, n * t.stride);
            // 0xFFFFFFD0 + 4 * 12 = 2^32, so the destination passes its end check and the source
            // alignment is what fails.
            Walk(name, {{"source aligned to 4 only (destination ending at 2^32)",
                         {shifted.address(), 0xFFFFFFD0u, n}, Status_Data_Misaligned}});
        }
    }
}

// A null control address must give Status_Null_Pointer from each of the 21 exports, with every
// other argument a plain nonzero value.
TEST(QuillonUtilities, NullControlStoresNothing) {
    const char* names[] = {"Reorder_Array", "Link_Array", "Byte_Transpose", "Dword_Transpose", "Qword_Transpose",
                           "DQword_Transpose", "Real4_to_LexiFloat", "Real8_to_LexiFloat", "Real10_to_LexiFloat",
                           "LexiFloat_to_Real4", "LexiFloat_to_Real8", "LexiFloat_to_Real10", "CleanFloat_Real4",
                           "CleanFloat_Real8", "CleanFloat_Real10", "ScanFloat_Vector_Real4", "ScanFloat_Vector_Real8",
                           "ScanFloat_Vector_Real10", "ScanFloat_Composite_Real4", "ScanFloat_Composite_Real8",
                           "ScanFloat_Composite_Real10"};
    // counts[i] is the total argument count of names[i], the control included, so rest holds one
    // fewer.
    const size_t counts[] = {6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 5, 5, 5};
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        std::vector<uint32_t> rest(counts[i] - 1, 0x50000000u);
        EXPECT_EQ(Invoke(names[i], 0u, rest), Status_Null_Pointer);
    }
}

// ==== float scans and census ================================================

namespace {

// Element images of every class, per type, with the census field each one
// lands in (0 NaN ... 7 -0, 8 not counted).
struct Sample {
    Slot image;  // the element's bytes (first 4, 8 or 16 used)
    // Census field 0-7 counted from nan_count, or 8 for values no count covers; fields 0 and 1 are
    // the classes the scans reject.
    int field;
};

// The whole slot is zeroed first, so bytes beyond the element are defined.
Slot Image4(uint32_t bits) { Slot s{}; memcpy(s.b, &bits, 4); return s; }
Slot Image8(uint64_t bits) { Slot s{}; memcpy(s.b, &bits, 8); return s; }

std::vector<Sample> Samples(const Type_Info& t) {
    // Real4 and Real8 have no samples in fields 1 and 5: those classes exist only in a format with
    // an explicit integer bit.
    if (t.stride == 4) {
        return {{Image4(0x7FC00000u), 0}, {Image4(0xFF800001u), 0}, {Image4(0x7F800001u), 0},
                {Image4(0x7F800000u), 2}, {Image4(0xFF800000u), 3}, {Image4(0x00000001u), 4},
                {Image4(0x807FFFFFu), 4}, {Image4(0x00000000u), 6}, {Image4(0x80000000u), 7},
                {Image4(F4(1.5f)), 8},    {Image4(F4(-3e38f)), 8},  {Image4(0x00800000u), 8}};
    }
    if (t.stride == 8) {
        return {{Image8(0x7FF8000000000000ull), 0}, {Image8(0xFFF0000000000001ull), 0},
                {Image8(0x7FF0000100000000ull), 0}, {Image8(0x7FF0000000000000ull), 2},
                {Image8(0xFFF0000000000000ull), 3}, {Image8(0x0000000000000001ull), 4},
                {Image8(0x800FFFFFFFFFFFFFull), 4}, {Image8(0), 6},
                {Image8(0x8000000000000000ull), 7}, {Image8(F8(-2.5)), 8},
                {Image8(0x0010000000000000ull), 8}, {Image8(0x7FEFFFFFFFFFFFFFull), 8}};
    }
    // The Real10 list has 17 samples; only here do fields 1 and 5 occur.
    return {
        {Make_Slot({0xC000000000000000ull, 0x7FFF}), 0},   // quiet NaN
        {Make_Slot({0x8000000000000001ull, 0xFFFF}), 0},   // signalling NaN, sign 1
        {Make_Slot({0x4000000000000000ull, 0x3FFF}), 1},   // unnormal
        {Make_Slot({0x0000000000000001ull, 0x8001}), 1},   // unnormal, lowest exponent
        {Make_Slot({0x0000000000000000ull, 0x7FFF}), 1},   // pseudo-infinity
        {Make_Slot({0x1234000000000000ull, 0xFFFF}), 1},   // pseudo-NaN
        {Make_Slot({Int_Bit, 0x7FFF}), 2},
        {Make_Slot({Int_Bit, 0xFFFF}), 3},
        {Make_Slot({0x0000000000000001ull, 0x0000}), 4},   // denormals
        {Make_Slot({0x7FFFFFFFFFFFFFFFull, 0x8000}), 4},
        {Make_Slot({Int_Bit, 0x0000}), 5},                  // pseudo-denormals
        {Make_Slot({0xFFFFFFFFFFFFFFFFull, 0x8000}), 5},
        {Make_Slot({0, 0x0000}), 6},
        {Make_Slot({0, 0x8000}), 7},
        {Make_Slot({Int_Bit, 0x3FFF}), 8},
        {Make_Slot({0xFFFFFFFFFFFFFFFFull, 0xFFFE}), 8},
        {Make_Slot({Int_Bit, 0x0001}), 8},
    };
}

// An array of n elements of a type against a guard page, 4-aligned but,
// for the wider types, deliberately not 8-aligned when misalign is set.
struct Float_Array {
    Guarded_Block block;
    uint32_t stride;
    uint8_t* base;
    // The extra 4 bytes set the start 4 bytes away from an 8-byte boundary in a block that ends
    // against its guard page; the check reports a placement that came out 8-aligned.
    Float_Array(uint32_t n, uint32_t stride_, bool misalign = false)
        : block(n * stride_ + (misalign ? 4 : 0)), stride(stride_), base(block.data()) {
        if (misalign && (block.address() & 7) == 0) ADD_FAILURE() << "block not shifted";
    }
    // The 32-bit address the exports take.
    uint32_t address() const { return uint32_t(uintptr_t(base)); }
    // Element i at i * stride bytes from base, without a bounds check.
    uint8_t* at(uint32_t i) const { return base + i * stride; }
};

}  // namespace

// Fills arrays with random samples and checks CleanFloat in both modes: list mode lists rejected
// indices and writes nothing else, census mode counts each class and rewrites pseudo-denormals.
TEST(QuillonUtilities, CensusCountsEveryClass) {
    // Fixed seed, so a failing element index repeats from run to run.
    std::mt19937 random(7);
    for (const Type_Info& t : Types) {
        for (bool misalign : {false, true}) {
            // Real4's alignment is 4, so it has no separate 4-aligned case.
            if (misalign && t.stride == 4) continue;
            SCOPED_TRACE(t.name + (misalign ? " 4-aligned" : ""));
            const std::vector<Sample> samples = Samples(t);
            const uint32_t n = 3000;
            Float_Array data(n, t.stride, misalign);
            std::vector<int> field(n);
            uint32_t expected[8] = {};
            std::vector<uint32_t> rejected;
            for (uint32_t i = 0; i < n; ++i) {
                const Sample& s = samples[random() % samples.size()];
                memcpy(data.at(i), s.image.b, t.stride);
                field[i] = s.field;
                // Field 8 adds to no count.
                if (s.field < 8) ++expected[s.field];
                // Indices in ascending order are what list mode must write, for fields 0 and 1
                // alike.
                if (s.field <= 1) rejected.push_back(i);
            }
            // Snapshot to show that list mode leaves the data alone and census mode changes only
            // pseudo-denormals.
            std::vector<uint8_t> original(data.base, data.base + n * t.stride);

            // List mode first: nothing fixed, counts untouched; the list is
            // bounded by the counts of a census, so put them in.
            Guarded_Array<uint32_t> list(rejected.size());
            Utility_Control control = Fresh(list.address());
            // These two counts bound the list; set to the true totals they let it fill exactly.
            control.nan_count = expected[0];
            control.unnormal_count = expected[1];
            EXPECT_EQ(Invoke("CleanFloat_" + t.name, control, {data.address(), n}), Status_Ok);
            EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), rejected);
            EXPECT_EQ(control.nan_count, expected[0]);
            // Untouched in a count field shows list mode wrote no census.
            EXPECT_EQ(control.plus_inf_count, Untouched);
            EXPECT_TRUE(std::equal(original.begin(), original.end(), data.base)) << "list mode wrote the data";

            // Census mode.
            control = Fresh();
            // Census mode returns Status_NaN_Found when the data holds rejected classes, as the
            // draws here do.
            EXPECT_EQ(Invoke("CleanFloat_" + t.name, control, {data.address(), n}), Status_NaN_Found);
            // Reads the eight counts as an array from nan_count, so their order in the record must
            // stay nan, unnormal, +inf, -inf, denormal, pseudo-denormal, +0, -0.
            const uint32_t* counts = &control.nan_count;
            for (int k = 0; k < 8; ++k) EXPECT_EQ(counts[k], expected[k]) << "field " << k;
            // The words beside the counts stay Untouched, and the list pointer stays 0.
            EXPECT_EQ(control.unused_0, Untouched);
            EXPECT_EQ(control.unused_4, Untouched);
            EXPECT_EQ(control.nan_index_list, 0u);
            // Pseudo-denormals now have exponent field 1; everything else is as it was.
            for (uint32_t i = 0; i < n; ++i) {
                std::vector<uint8_t> want(original.begin() + i * t.stride, original.begin() + (i + 1) * t.stride);
                // Byte 8 is the low byte of the sign-and-exponent word: exponent 0 becomes 1 with
                // sign and significand kept, e.g. {Int_Bit, 0x8000} becomes {Int_Bit, 0x8001}.
                if (field[i] == 5) want[8] |= 1;
                ASSERT_EQ(memcmp(data.at(i), want.data(), t.stride), 0) << "element " << i;
            }
        }
    }
}

// Without fields 0 and 1 the census returns Status_Ok and still counts every other class.
TEST(QuillonUtilities, CensusWithoutNanReturnsZero) {
    for (const Type_Info& t : Types) {
        SCOPED_TRACE(t.name);
        std::vector<Sample> samples = Samples(t);
        std::vector<Sample> clean;
        // Keeps fields 2-8 only.
        for (const Sample& s : samples) if (s.field > 1) clean.push_back(s);
        Float_Array data(uint32_t(clean.size()), t.stride);
        for (size_t i = 0; i < clean.size(); ++i) memcpy(data.at(uint32_t(i)), clean[i].image.b, t.stride);
        Utility_Control control = Fresh();
        EXPECT_EQ(Invoke("CleanFloat_" + t.name, control, {data.address(), uint32_t(clean.size())}), Status_Ok);
        EXPECT_EQ(control.nan_count, 0u);
        EXPECT_EQ(control.unnormal_count, 0u);
        // Only the Real10 samples include the two pseudo-denormals.
        EXPECT_EQ(control.pseudo_denormals_fixed, t.stride == 16 ? 2u : 0u);
        // Each type's samples hold one +0, one -0 and two denormals.
        EXPECT_EQ(control.plus_zero_count, 1u);
        EXPECT_EQ(control.minus_zero_count, 1u);
        EXPECT_EQ(control.denormal_count, 2u);
    }
}

// The list is guarded right after two entries, so a third write would hit the guard page.
TEST(QuillonUtilities, ListShorterThanItsNeedIsNeverOverrun) {
    // The counts in the record bound the list: with room for 2 of 3 NaNs the
    // first two are listed and the call reports -11.
    for (const Type_Info& t : Types) {
        SCOPED_TRACE(t.name);
        // Samples(t)[0] is a quiet NaN image for each type.
        const Sample nan = Samples(t)[0];
        Float_Array data(10, t.stride);
        memset(data.base, 0, 10 * t.stride);
        // NaNs at 2, 5 and 9 in otherwise zero data.
        for (uint32_t i : {2u, 5u, 9u}) memcpy(data.at(i), nan.image.b, t.stride);
        Guarded_Array<uint32_t> list(2);
        Utility_Control control = Fresh(list.address());
        control.nan_count = 2;
        control.unnormal_count = t.stride == 16 ? 0 : 1000;  // not a bound for Real4 and Real8
        // The third NaN ends the call with Status_Output_End instead of a third list entry.
        EXPECT_EQ(Invoke("CleanFloat_" + t.name, control, {data.address(), 10}), Status_Output_End);
        EXPECT_EQ(list[0], 2u);
        EXPECT_EQ(list[1], 5u);
    }
}

// The vector scan stops at the first rejected element, rewriting pseudo-denormals only up to that
// point.
TEST(QuillonUtilities, VectorScanStopsAtTheFirstNan) {
    for (const Type_Info& t : Types) {
        SCOPED_TRACE(t.name);
        const std::vector<Sample> samples = Samples(t);
        const uint32_t n = 64;
        // Real8 and Real10 arrays are only 4-aligned, which the scan accepts.
        Float_Array data(n, t.stride, t.stride > 4);
        // 1.0 for each type; the Real10 image is Int_Bit with exponent 0x3FFF.
        const Slot one = t.stride == 4 ? Image4(F4(1.0f)) : t.stride == 8 ? Image8(F8(1.0)) : Make_Slot({Int_Bit, 0x3FFF});
        for (uint32_t i = 0; i < n; ++i) memcpy(data.at(i), one.b, t.stride);
        Utility_Control control = Fresh();
        EXPECT_EQ(Invoke("ScanFloat_Vector_" + t.name, control, {data.address(), n}), Status_Ok);

        // Every rejected class at position 40; a pseudo-denormal before it
        // is fixed, one after it is not.
        for (const Sample& s : samples) {
            if (s.field > 1) continue;
            // Resets the array each round, since the previous round's rejected element and
            // rewritten words are still there.
            for (uint32_t i = 0; i < n; ++i) memcpy(data.at(i), one.b, t.stride);
            // Int_Bit | 5 with word 0x8000 is a negative pseudo-denormal; rewritten, its word
            // becomes 0x8001.
            const Slot pseudo = Make_Slot({Int_Bit | 5, 0x8000});
            if (t.stride == 16) {
                memcpy(data.at(10), pseudo.b, 16);
                memcpy(data.at(50), pseudo.b, 16);
            }
            memcpy(data.at(40), s.image.b, t.stride);
            control = Fresh();
            EXPECT_EQ(Invoke("ScanFloat_Vector_" + t.name, control, {data.address(), n}), Status_NaN_Found);
            // The vector scan writes only status, never a count.
            EXPECT_EQ(control.nan_count, Untouched);
            if (t.stride == 16) {
                EXPECT_EQ(Slot_Value(*reinterpret_cast<Slot*>(data.at(10))).w, 0x8001);
                EXPECT_EQ(Slot_Value(*reinterpret_cast<Slot*>(data.at(50))).w, 0x8000);
                // Byte 10 is the first marker byte Make_Slot left.
                EXPECT_EQ(data.at(10)[10], 0xEE);  // bytes 10-15 untouched
            }
        }
        // Infinities, denormals and zeros pass the scan.
        for (const Sample& s : samples) {
            if (s.field <= 1) continue;
            memcpy(data.at(7), s.image.b, t.stride);
            control = Fresh();
            // Count 8 limits the scan to elements 0-7, so the element left at 40 and the
            // pseudo-denormals at 10 and 50 are out of range.
            EXPECT_EQ(Invoke("ScanFloat_Vector_" + t.name, control, {data.address(), 8}), Status_Ok);
        }
    }
}

// The composite scan reads only the key block of each record: the first k elements for a positive
// key count, the last |k| for a negative one.
TEST(QuillonUtilities, CompositeScanReadsOnlyTheKeyBlocks) {
    for (const Type_Info& t : Types) {
        SCOPED_TRACE(t.name);
        const Sample nan = Samples(t)[0];
        // Records of 5 elements; 100 records; the array ends at its guard page.
        const uint32_t per = 5, records = 100, size = per * t.stride;
        // records * per elements, only 4-aligned for the wider types, ending at the guard page.
        Float_Array data(records * per, t.stride, t.stride > 4);
        memset(data.base, 0, records * size);
        // NaNs in the middle element of every record: outside blocks of 2.
        for (uint32_t r = 0; r < records; ++r) memcpy(data.at(r * per + 2), nan.image.b, t.stride);
        const std::string name = "ScanFloat_Composite_" + t.name;
        for (int32_t k : {1, 2, -1, -2}) {
            Utility_Control control = Fresh();
            EXPECT_EQ(Invoke(name, control, {data.address(), records, size, uint32_t(k)}), Status_Ok) << k;
        }
        for (int32_t k : {3, -3, 5, -5}) {
            Utility_Control control = Fresh();
            EXPECT_EQ(Invoke(name, control, {data.address(), records, size, uint32_t(k)}), Status_NaN_Found) << k;
            EXPECT_EQ(control.status, Status_NaN_Found);
        }
        // Key count -1 looks at the last element only.
        memset(data.base, 0, records * size);
        // Only element 4 of the last record is a NaN: key count -1 reads element 4, key count 4
        // reads elements 0-3.
        memcpy(data.at(99 * per + 4), nan.image.b, t.stride);
        Utility_Control control = Fresh();
        EXPECT_EQ(Invoke(name, control, {data.address(), records, size, uint32_t(-1)}), Status_NaN_Found);
        EXPECT_EQ(Invoke(name, control, {data.address(), records, size, 4u}), Status_Ok);
        if (t.stride == 16) {
            // Pseudo-denormals in the key block are fixed, outside it not.
            const Slot pseudo = Make_Slot({Int_Bit, 0x0000});
            // Element 0 lies in the key block of 2 elements, element 3 outside it.
            memcpy(data.at(3 * per + 0), pseudo.b, 16);
            memcpy(data.at(3 * per + 3), pseudo.b, 16);
            EXPECT_EQ(Invoke(name, control, {data.address(), records, size, 2u}), Status_Ok);
            // Exponent 0 becomes 1 only where the scan reads.
            EXPECT_EQ(Slot_Value(*reinterpret_cast<Slot*>(data.at(3 * per))).w, 1);
            EXPECT_EQ(Slot_Value(*reinterpret_cast<Slot*>(data.at(3 * per + 3))).w, 0);
        }
    }
}

// ==== LexiFloat ===============================================================

namespace {

std::vector<Lexi> Encode_Real4(const std::vector<float>& v) {
    // Guarded source and output, so an encoder reading or writing past n elements faults; each
    // code takes 12 bytes.
    Guarded_Array<float> source(v.size());
    std::copy(v.begin(), v.end(), source.begin());
    Guarded_Block out(12 * v.size());
    Utility_Control control = Fresh();
    // 0 is expected, since the callers pass no NaN.
    EXPECT_EQ(Invoke("Real4_to_LexiFloat", control, {source.address(), out.address(), uint32_t(v.size())}), 0);
    std::vector<Lexi> result(v.size());
    memcpy(result.data(), out.data(), 12 * v.size());
    return result;
}

std::vector<Lexi> Encode_Real8(const std::vector<double>& v) {
    Guarded_Array<double> source(v.size());
    std::copy(v.begin(), v.end(), source.begin());
    Guarded_Block out(12 * v.size());
    Utility_Control control = Fresh();
    EXPECT_EQ(Invoke("Real8_to_LexiFloat", control, {source.address(), out.address(), uint32_t(v.size())}), 0);
    std::vector<Lexi> result(v.size());
    memcpy(result.data(), out.data(), 12 * v.size());
    return result;
}

// Encodes Real10 values; the source after the call comes back in source_after.
std::vector<Lexi> Encode_Real10(const std::vector<R10>& v, std::vector<R10>* source_after = nullptr) {
    Guarded_Array<Slot> source(v.size());
    // Each value goes into a 16-byte slot with the 0xEE marker.
    for (size_t i = 0; i < v.size(); ++i) source[i] = Make_Slot(v[i]);
    Guarded_Block out(12 * v.size());
    Utility_Control control = Fresh();
    EXPECT_EQ(Invoke("Real10_to_LexiFloat", control, {source.address(), out.address(), uint32_t(v.size())}), 0);
    std::vector<Lexi> result(v.size());
    memcpy(result.data(), out.data(), 12 * v.size());
    // The source is read back after the call, because the encoder rewrites pseudo-denormals in
    // place.
    if (source_after) {
        source_after->clear();
        for (size_t i = 0; i < v.size(); ++i) source_after->push_back(Slot_Value(source[i]));
    }
    return result;
}

template <class T>
std::vector<T> Decode(const char* name, const std::vector<Lexi>& codes, int32_t expected_status,
                      Utility_Control* result_control = nullptr) {
    Guarded_Block source(12 * codes.size());
    memcpy(source.data(), codes.data(), 12 * codes.size());
    Guarded_Array<T> out(codes.size());
    memset(out.data(), 0xEE, out.size());
    Utility_Control control = Fresh(List + 4);  // set: the decoder clears it
    EXPECT_EQ(Invoke(name, control, {source.address(), out.address(), uint32_t(codes.size())}), expected_status);
    // Each decoder call is expected to leave nan_index_list 0, whatever was put in.
    EXPECT_EQ(control.nan_index_list, 0u);
    // The whole record is handed back so callers can check the census the decoder leaves in it.
    if (result_control) *result_control = control;
    return std::vector<T>(out.begin(), out.end());
}

// The reverse of To_Long: takes the first ten bytes of a long double's image, on the same platform
// assumption.
R10 Widen(long double x) {
    R10 v;
    uint8_t image[sizeof(long double)];
    memcpy(image, &x, sizeof x);
    memcpy(&v.m, image, 8);
    memcpy(&v.w, image + 8, 2);
    return v;
}

}  // namespace

// Checks the exact 12-byte codes of values exact in all three formats, their order, and decoding
// them back.
TEST(QuillonUtilities, LexiFloatExamplesByteForByte) {
    struct Example {
        double value;
        Lexi code;
    };
    // Every value is exact in float, double and the Real10 format, so all three encoders must give
    // the same bytes.
    const Example examples[] = {
        {+0.0, Bytes({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {-0.0, Bytes({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {1.0, Bytes({0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {2.0, Bytes({0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {INFINITY, Bytes({0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {-1.5, Bytes({0x40, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {-3.0, Bytes({0x3F, 0xFF, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {-1.0, Bytes({0x40, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00})},
        {-2.0, Bytes({0x3F, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00})},
        {-INFINITY, Bytes({0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00})},
        {-0.5, Bytes({0x40, 0x01, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00})},
    };
    std::vector<float> v4;
    std::vector<double> v8;
    std::vector<R10> v10;
    for (const Example& e : examples) {
        v4.push_back(float(e.value));
        v8.push_back(e.value);
        v10.push_back(Widen(e.value));
    }
    const std::vector<Lexi> c4 = Encode_Real4(v4), c8 = Encode_Real8(v8), c10 = Encode_Real10(v10);
    for (size_t i = 0; i < std::size(examples); ++i) {
        SCOPED_TRACE(examples[i].value);
        EXPECT_EQ(Hex(c4[i]), Hex(examples[i].code));
        EXPECT_EQ(Hex(c8[i]), Hex(examples[i].code));
        EXPECT_EQ(Hex(c10[i]), Hex(examples[i].code));
    }
    // The special form of -2.0 sorts below the regular -1.5 and above -3.0.
    EXPECT_LT(c8[6], c8[8]);
    EXPECT_LT(c8[8], c8[5]);
    // Decoding the table gives the values back (-0 as +0).
    const std::vector<double> back = Decode<double>("LexiFloat_to_Real8", c8, Status_Ok);
    for (size_t i = 0; i < std::size(examples); ++i) {
        // Compares bit images, so -0.0 must come back as +0.0 and not merely compare equal to it.
        EXPECT_EQ(F8(back[i]), F8(examples[i].value == 0 ? 0.0 : examples[i].value)) << examples[i].value;
    }
}

namespace {

float Random_Real4(std::mt19937& random) {
    for (;;) {
        // Half the draws keep raw bits; the others force zeros and denormals, infinities, exact
        // powers of two, and zeros or tiny denormals with only the two low fraction bits.
        uint32_t bits = random();
        switch (random() % 8) {
            case 0: bits &= 0x807FFFFFu; break;                                  // denormals and zeros
            case 1: bits = (bits & 0x80000000u) | 0x7F800000u; break;           // infinities
            case 2: bits = (bits & 0x80000000u) | (bits & 0x7F800000u); break;  // powers of two
            case 3: bits &= 0x80000003u; break;
        }
        // Exponent all ones with a nonzero fraction is a NaN, which the encoders refuse, so it is
        // drawn again; a zero fraction stays as an infinity.
        if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu)) continue;  // no NaN
        return To_F4(bits);
    }
}

double Random_Real8(std::mt19937& random) {
    for (;;) {
        // Two 32-bit draws give 64 random bits.
        uint64_t bits = (uint64_t(random()) << 32) | random();
        switch (random() % 8) {
            case 0: bits &= 0x800FFFFFFFFFFFFFull; break;
            case 1: bits = (bits & 0x8000000000000000ull) | 0x7FF0000000000000ull; break;
            // Keeps sign and exponent with a zero fraction: powers of two, or zeros and infinities
            // at the ends of the range.
            case 2: bits &= 0xFFF0000000000000ull; break;
            case 3: bits &= 0x8000000000000007ull; break;
        }
        if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull)) continue;
        return To_F8(bits);
    }
}

// Valid Real10 values: normals, denormals, zeros, infinities (no NaN, no
// unnormal; pseudo-denormals only when asked).
R10 Random_Real10(std::mt19937& random, bool pseudo = false) {
    // The sign sits in bit 15 of the exponent word.
    const uint16_t sign = uint16_t(random() & 0x8000u);
    uint64_t m = (uint64_t(random()) << 32) | random();
    // The pseudo-denormal case, the eighth choice, is drawn only when asked for.
    switch (random() % (pseudo ? 8 : 7)) {
        // m >> 1 clears the integer bit, so with exponent 0 this gives a denormal or zero.
        case 0: return {m >> 1, sign};                                  // denormal (or 0)
        case 1: return {Int_Bit, uint16_t(sign | 0x7FFF)};              // infinity
        // random() % 0x7FFE + 1 gives exponents 1 to 0x7FFE, all in the normal range.
        case 2: return {Int_Bit, uint16_t(sign | (random() % 0x7FFE + 1))};  // power of two
        case 3: return {m & 3, sign};                                   // tiny denormals, zeros
        case 4: return {Int_Bit | m, uint16_t(sign | (random() % 4 + 1))};  // smallest normals
        // Only the low 16 significand bits are random: values with long runs of trailing zeros.
        case 5: return {Int_Bit | (m & 0xFFFF), uint16_t(sign | (random() % 0x7FFE + 1))};
        case 6: return {Int_Bit | m, uint16_t(sign | (random() % 0x7FFE + 1))};
        default: return {Int_Bit | m, sign};                            // pseudo-denormal
    }
}

}  // namespace

// Random values of each type are encoded, decoded and compared bit for bit, along with the census
// the decoder leaves.
TEST(QuillonUtilities, LexiFloatRoundTrips) {
    std::mt19937 random(99);
    const uint32_t n = 20000;
    {
        std::vector<float> v(n);
        for (float& x : v) x = Random_Real4(random);
        Utility_Control control;
        // Encode then decode; control receives the decoder's census.
        const std::vector<float> back = Decode<float>("LexiFloat_to_Real4", Encode_Real4(v), Status_Ok, &control);
        uint32_t zeros = 0, denormals = 0, plus_inf = 0, minus_inf = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // -0 is expected back as +0.
            const uint32_t want = F4(v[i]) == 0x80000000u ? 0u : F4(v[i]);
            ASSERT_EQ(F4(back[i]), want) << std::hexfloat << v[i];
            // v[i] == 0 counts both zeros, since both decode to +0, which is why minus_zero_count
            // is 0.
            zeros += v[i] == 0;
            denormals += std::fpclassify(v[i]) == FP_SUBNORMAL;
            plus_inf += std::isinf(v[i]) && v[i] > 0;
            minus_inf += std::isinf(v[i]) && v[i] < 0;
        }
        EXPECT_EQ(control.plus_zero_count, zeros);
        EXPECT_EQ(control.minus_zero_count, 0u);
        EXPECT_EQ(control.denormal_count, denormals);
        EXPECT_EQ(control.plus_inf_count, plus_inf);
        EXPECT_EQ(control.minus_inf_count, minus_inf);
        EXPECT_EQ(control.nan_count, 0u);
    }
    {
        std::vector<double> v(n);
        for (double& x : v) x = Random_Real8(random);
        Utility_Control control;
        const std::vector<double> back = Decode<double>("LexiFloat_to_Real8", Encode_Real8(v), Status_Ok, &control);
        uint32_t denormals = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t want = F8(v[i]) == 0x8000000000000000ull ? 0u : F8(v[i]);
            ASSERT_EQ(F8(back[i]), want) << std::hexfloat << v[i];
            denormals += std::fpclassify(v[i]) == FP_SUBNORMAL;
        }
        EXPECT_EQ(control.denormal_count, denormals);
    }
    {
        // Real10, negative denormals and pseudo-denormals of both signs included.
        std::vector<R10> v(n);
        for (R10& x : v) x = Random_Real10(random, true);
        // Fixed entries at the front make sure the boundary denormals and pseudo-denormals of both
        // signs occur whatever the draws give.
        v[0] = {1, 0x8000};                         // the smallest negative denormal
        v[1] = {0x7FFFFFFFFFFFFFFFull, 0x8000};     // the largest negative denormal
        v[2] = {Int_Bit, 0x8000};                   // negative pseudo-denormal
        v[3] = {0xFFFFFFFFFFFFFFFFull, 0x0000};     // positive pseudo-denormal
        v[4] = {12345, 0x0000};                     // positive denormal
        std::vector<R10> fixed_source;
        const std::vector<Lexi> codes = Encode_Real10(v, &fixed_source);
        EXPECT_EQ(Hex(codes[4]), "80 00 00 00 00 00 00 00 30 39 00 00");
        Guarded_Block in(12 * n);
        memcpy(in.data(), codes.data(), 12 * n);
        Guarded_Array<Slot> out(n);
        // The 0xC3 fill shows which bytes of each 16-byte output slot the decoder writes.
        for (uint32_t i = 0; i < n; ++i) memset(out[i].b, 0xC3, 16);
        Utility_Control control = Fresh(List);
        EXPECT_EQ(Invoke("LexiFloat_to_Real10", control, {in.address(), out.address(), n}), Status_Ok);
        // The code already holds the rewritten form, so the decoder finds nothing to rewrite.
        EXPECT_EQ(control.pseudo_denormals_fixed, 0u);  // the encoder fixed them in its source
        for (uint32_t i = 0; i < n; ++i) {
            R10 want = v[i];
            // A pseudo-denormal is expected back with exponent 1, its sign and significand kept.
            if ((want.w & 0x7FFF) == 0 && (want.m >> 63)) want.w |= 1;  // pseudo-denormal: fixed form
            if (want.w == 0x8000 && want.m == 0) want.w = 0;             // -0 comes back as +0
            const R10 got = Slot_Value(out[i]);
            ASSERT_EQ(got.m, want.m) << i;
            ASSERT_EQ(got.w, want.w) << i;
            // Bytes 10 and 11 come back 0, while bytes 12-15 keep the fill.
            ASSERT_EQ(out[i].b[10], 0);
            ASSERT_EQ(out[i].b[11], 0);
            for (int k = 12; k < 16; ++k) ASSERT_EQ(out[i].b[k], 0xC3) << "bytes 12-15 are kept";
            const R10 src = fixed_source[i];
            // The encoder's source holds the same rewritten word, and is otherwise unchanged.
            ASSERT_EQ(src.w, ((v[i].w & 0x7FFF) == 0 && (v[i].m >> 63)) ? (v[i].w | 1) : v[i].w) << "source fix";
        }
    }
}

// Codes must sort by memcmp in the numeric order of their values, for every type.
TEST(QuillonUtilities, LexiFloatBytesFollowNumericOrder) {
    std::mt19937 random(2024);
    const uint32_t n = 5000;
    // Sorts indices by value, stably, then compares each adjacent pair of codes: equal values,
    // such as -0 and +0 or a pseudo-denormal and its rewritten form, must share one code, and a
    // smaller value must give a smaller code.
    auto check = [](const std::vector<Lexi>& codes, const std::vector<long double>& values) {
        std::vector<uint32_t> order(values.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
        for (size_t i = 1; i < order.size(); ++i) {
            const uint32_t a = order[i - 1], b = order[i];
            const int c = memcmp(codes[a].data(), codes[b].data(), 12);
            if (values[a] == values[b]) {
                ASSERT_EQ(c, 0) << std::hexfloat << values[a];
            } else {
                ASSERT_LT(c, 0) << std::hexfloat << values[a] << " < " << values[b] << ": " << Hex(codes[a])
                                << " / " << Hex(codes[b]);
            }
        }
    };
    {
        std::vector<float> v(n);
        for (float& x : v) x = Random_Real4(random);
        // float and double widen to long double exactly, so these values keep their true order.
        check(Encode_Real4(v), std::vector<long double>(v.begin(), v.end()));
    }
    {
        std::vector<double> v(n);
        for (double& x : v) x = Random_Real8(random);
        check(Encode_Real8(v), std::vector<long double>(v.begin(), v.end()));
    }
    {
        std::vector<R10> v(n);
        for (R10& x : v) x = Random_Real10(random, true);
        std::vector<long double> values;
        for (const R10& x : v) values.push_back(To_Long(x));  // pseudo-denormals keep their value when fixed
        check(Encode_Real10(v), values);
    }
}

TEST(QuillonUtilities, NegativeReal10DenormalsKeepTheirOwnEncodings) {
    // Each negative denormal has its own encoding between the largest
    // negative normal and -0, and comes back exactly.
    const std::vector<R10> v = {{Int_Bit, 0x8001}, {0x7FFFFFFFFFFFFFFFull, 0x8000}, {0x4000000000000000ull, 0x8000},
                                {1, 0x8000}, {0, 0x8000}};
    // v rises from the negative normal nearest zero, -2^-16382, through negative denormals of
    // falling magnitude to -0, so the codes must rise strictly.
    const std::vector<Lexi> codes = Encode_Real10(v);
    EXPECT_EQ(Hex(codes[1]), "7F FF 80 00 00 00 00 00 00 01 00 00");
    EXPECT_EQ(Hex(codes[3]), "7F FF FF FF FF FF FF FF FF FF 00 00");
    for (size_t i = 1; i < v.size(); ++i) EXPECT_LT(codes[i - 1], codes[i]) << i;
    const std::vector<Slot> back = Decode<Slot>("LexiFloat_to_Real10", codes, Status_Ok);
    // Only the first four: -0 decodes to +0.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Slot_Value(back[i]).m, v[i].m);
        EXPECT_EQ(Slot_Value(back[i]).w, v[i].w);
    }
    // The single encoding other encoders give every negative denormal still
    // decodes: to the pseudo-denormal of the smallest normal magnitude, which
    // the closing census fixes and counts.
    Utility_Control control;
    // Decodes to {Int_Bit, 0x8000}, whose rewriting gives the word 0x8001 checked below.
    const std::vector<Slot> legacy = Decode<Slot>(
        "LexiFloat_to_Real10", {Bytes({0x7F, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00})},
        Status_Ok, &control);
    EXPECT_EQ(Slot_Value(legacy[0]).w, 0x8001);
    EXPECT_EQ(Slot_Value(legacy[0]).m, Int_Bit);
    // The rewriting is counted in pseudo_denormals_fixed.
    EXPECT_EQ(control.pseudo_denormals_fixed, 1u);
}

TEST(QuillonUtilities, LexiFloatDecodingEdges) {
    // Beyond the double range: infinities, counted by the census.
    const Lexi huge = Bytes({0xFF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0});           // +2^16383
    const Lexi minus_huge = Bytes({0x00, 0x01, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00});
    const Lexi tiny = Bytes({0x80, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0});           // 2^-16382
    Utility_Control control;
    // Values past double's range become infinities, and 2^-16382 is below the smallest double
    // denormal, so it becomes +0; the census counts the decoded results.
    const std::vector<double> d = Decode<double>("LexiFloat_to_Real8", {huge, minus_huge, tiny}, Status_Ok, &control);
    EXPECT_EQ(F8(d[0]), F8(INFINITY));
    EXPECT_EQ(F8(d[1]), F8(-INFINITY));
    EXPECT_EQ(F8(d[2]), 0u);
    EXPECT_EQ(control.plus_inf_count, 1u);
    EXPECT_EQ(control.minus_inf_count, 1u);
    EXPECT_EQ(control.plus_zero_count, 1u);
    // Rounding to nearest even: 1 + 2^-24 + 2^-25 rounds up in single precision.
    const Lexi near = Bytes({0xBF, 0xFF, 0x80, 0x00, 0x00, 0xC0, 0, 0, 0, 0, 0, 0});
    const std::vector<float> f = Decode<float>("LexiFloat_to_Real4", {near}, Status_Ok);
    // F4(1.0f) + 1 is the float just above 1.0.
    EXPECT_EQ(F4(f[0]), F4(1.0f) + 1);
    // An unnormal: -64 from the census, the output written in full.
    const Lexi unnormal = Bytes({0x80, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
    const Lexi one = Bytes({0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Decoding goes on past the unnormal, so the 1.0 after it is still written.
    const std::vector<Slot> s = Decode<Slot>("LexiFloat_to_Real10", {unnormal, one}, Status_NaN_Found, &control);
    EXPECT_EQ(control.unnormal_count, 1u);
    EXPECT_EQ(Slot_Value(s[1]).w, 0x3FFF);
    // In double the unnormal comes out as a NaN and is counted as one.
    const std::vector<double> n8 = Decode<double>("LexiFloat_to_Real8", {unnormal, one}, Status_NaN_Found, &control);
    EXPECT_TRUE(std::isnan(n8[0]));
    EXPECT_EQ(n8[1], 1.0);
    EXPECT_EQ(control.nan_count, 1u);
    // Decoding case 3 with nonzero bytes 10-11: the 96-bit negation.
    const Lexi odd = Bytes({0x40, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01});
    const std::vector<Slot> o = Decode<Slot>("LexiFloat_to_Real10", {odd}, Status_Ok);
    EXPECT_EQ(Slot_Value(o[0]).w, 0xBFFF);
    EXPECT_EQ(Slot_Value(o[0]).m, 0xBFFFFFFFFFFFFFFFull);
}

// An encoder that meets a NaN returns Status_NaN_Found and writes no code at all.
TEST(QuillonUtilities, EncoderRefusesNanAndWritesNothing) {
    for (const Type_Info& t : Types) {
        SCOPED_TRACE(t.name);
        const std::vector<Sample> samples = Samples(t);
        Float_Array data(8, t.stride);
        const Slot one = t.stride == 4 ? Image4(F4(1.0f)) : t.stride == 8 ? Image8(F8(1.0)) : Make_Slot({Int_Bit, 0x3FFF});
        for (uint32_t i = 0; i < 8; ++i) memcpy(data.at(i), one.b, t.stride);
        // A positive pseudo-denormal (Int_Bit | 9, exponent 0) at 1, before the NaN at 5.
        const Slot pseudo = Make_Slot({Int_Bit | 9, 0x0000});
        if (t.stride == 16) memcpy(data.at(1), pseudo.b, 16);
        memcpy(data.at(5), samples[0].image.b, t.stride);
        Guarded_Block out(12 * 8);
        // The 0x5A fill shows that no code is written, not even for the valid elements before the
        // NaN.
        memset(out.data(), 0x5A, 12 * 8);
        Utility_Control control = Fresh();
        EXPECT_EQ(Invoke(t.name + "_to_LexiFloat", control, {data.address(), out.address(), 8}), Status_NaN_Found);
        EXPECT_EQ(control.status, Status_NaN_Found);
        for (int i = 0; i < 96; ++i) ASSERT_EQ(out.data()[i], 0x5A);
        // Byte 8 is the low exponent byte: 0 becomes 1.
        if (t.stride == 16) EXPECT_EQ(data.at(1)[8], 1) << "the pseudo-denormal before the NaN is fixed";
    }
}

// ==== Reorder_Array ==========================================================

TEST(QuillonUtilities, ReorderMatchesGatherByEveryPath) {
    std::mt19937 random(5);
    struct Case {
        uint32_t esize, offset;  // offset of both arrays from 16-byte alignment
    };
    // Sizes 1, 4, 8, 16 and other multiples of 4, each at offsets from 16-byte alignment that the
    // checks accept.
    const Case cases[] = {{1, 0}, {1, 3}, {4, 0}, {4, 4}, {8, 0}, {8, 4}, {12, 0}, {12, 4}, {16, 0},
                          {16, 8}, {16, 4}, {20, 0}, {20, 4}, {32, 0}, {32, 4}, {48, 0}, {36, 8}, {64, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE("esize " + std::to_string(c.esize) + " offset " + std::to_string(c.offset));
        // 1500 picks from 700 elements make repeated indices certain.
        const uint32_t count = 700, n = 1500;  // repeated entries
        // 32 spare bytes let the source be rounded to 16 and then moved by its offset; the
        // destination's 16 spare bytes cover its offset.
        Guarded_Block source(count * c.esize + 32), destination(n * c.esize + 16, Placement::Against_Start);
        const uint32_t src = ((source.address() + 15) & ~15u) + c.offset;
        uint8_t* sp = source.data() + (src - source.address());
        const uint32_t dst = destination.address() + c.offset;
        for (uint32_t i = 0; i < count * c.esize; ++i) sp[i] = uint8_t(random());
        Guarded_Array<uint32_t> index(n);
        for (uint32_t i = 0; i < n; ++i) index[i] = random() % count;
        std::vector<uint8_t> before(sp, sp + count * c.esize);
        Utility_Control control = Fresh();
        EXPECT_EQ(Invoke("Reorder_Array", control, {src, dst, index.address(), n, c.esize}), Status_Ok);
        EXPECT_EQ(control.status, Status_Ok);
        const uint8_t* dp = destination.data() + c.offset;
        for (uint32_t i = 0; i < n; ++i) {
            // Gather reference: output element i equals source element index[i].
            ASSERT_EQ(memcmp(dp + i * c.esize, before.data() + index[i] * c.esize, c.esize), 0) << i;
        }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), sp)) << "the source was written";
        // Reorder_Array writes status and no count.
        EXPECT_EQ(control.nan_count, Untouched);
    }
}

TEST(QuillonUtilities, ReorderAgainstGuardPages) {
    // The destination ends at its guard page; the sorted-index use.
    const uint32_t n = 1000;
    Guarded_Array<double> source(n), destination(n);
    Guarded_Array<uint32_t> index(n);
    for (uint32_t i = 0; i < n; ++i) {
        source[i] = double(i) * 1.5;
        // A reversing index, as a descending sort would give.
        index[i] = n - 1 - i;
    }
    Utility_Control control = Fresh();
    // The destination ends at its guard page, so a write past element n - 1 faults.
    EXPECT_EQ(Invoke("Reorder_Array", control, {source.address(), destination.address(), index.address(), n, 8}), 0);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(destination[i], double(n - 1 - i) * 1.5);
}

// ==== Link_Array =============================================================

namespace {

std::vector<uint32_t> Link(const std::vector<uint32_t>& index, const std::vector<uint32_t>& counts, int32_t status,
                           uint32_t fill = 0xFFFFFFFFu) {
    const uint32_t n = uint32_t(index.size());
    Guarded_Array<uint32_t> idx(n), out(n);
    std::copy(index.begin(), index.end(), idx.begin());
    std::fill(out.begin(), out.end(), fill);
    Guarded_Array<Group_Entry> groups(counts.size());
    // Only the first field of each entry is set from counts; the other three hold 0xBAD.
    for (size_t g = 0; g < counts.size(); ++g) groups[g] = Group_Entry{counts[g], 0xBAD, 0xBAD, 0xBAD};
    Utility_Control control = Fresh();
    EXPECT_EQ(Invoke("Link_Array", control, {n, uint32_t(counts.size()), idx.address(), groups.address(), out.address()}),
              status);
    EXPECT_EQ(control.status, status);
    return std::vector<uint32_t>(out.begin(), out.end());
}

}  // namespace

TEST(QuillonUtilities, LinkWritesGroupNumbers) {
    const uint32_t F = 0xFFFFFFFFu;
    // Index 3 1 0 4 2 5, groups {3 1} {0 4 2} {5}.
    EXPECT_EQ(Link({3, 1, 0, 4, 2, 5}, {2, 3, 1}, 0), (std::vector<uint32_t>{1, 0, 1, 0, 1, 2}));
    // One group of n: all 0.
    std::vector<uint32_t> identity(5000);
    std::iota(identity.begin(), identity.end(), 0u);
    EXPECT_EQ(Link(identity, {5000}, 0), std::vector<uint32_t>(5000, 0));
    // Groups of one: numbers in index order.
    std::vector<uint32_t> reversed(identity.rbegin(), identity.rend());
    std::vector<uint32_t> expected(5000);
    for (uint32_t i = 0; i < 5000; ++i) expected[4999 - i] = i;
    // Group i holds only index entry 4999 - i, so out[4999 - i] = i.
    EXPECT_EQ(Link(reversed, std::vector<uint32_t>(5000, 1), 0), expected);
    // Counts adding up to less than n: the unwalked elements keep their contents.
    EXPECT_EQ(Link({2, 0, 1, 3}, {1, 1}, 0), (std::vector<uint32_t>{1, F, 0, F}));
    // A group count of 0 writes nothing and still takes its number.
    EXPECT_EQ(Link({1, 0}, {1, 0, 1}, 0), (std::vector<uint32_t>{2, 0}));
}

TEST(QuillonUtilities, LinkRefusesTablesThatDoNotFitTheIndex) {
    // 1 + 0xFFFFFFFF + 2 would be 2 in 32 bits and fit in 3, so the second case shows the counts
    // are summed without wrapping; in the third case index value 3 equals n = 3 and is refused
    // before anything is written; in {1, 1} with {4, 2} cases the walk covers only as many entries
    // as the counts add up to.
    const uint32_t F = 0xFFFFFFFFu;
    // Counts adding up to more than n: -11, nothing written.
    EXPECT_EQ(Link({0, 1, 2}, {2, 2}, Status_Output_End), std::vector<uint32_t>(3, F));
    EXPECT_EQ(Link({0, 1, 2}, {1, 0xFFFFFFFFu, 2}, Status_Output_End), std::vector<uint32_t>(3, F));
    // An index value of n or more: -17, nothing written.
    EXPECT_EQ(Link({0, 3, 1}, {1, 2}, Status_Result_End), std::vector<uint32_t>(3, F));
    // ...but only the walked part of the index counts.
    EXPECT_EQ(Link({0, 1, 7}, {1, 1}, 0), (std::vector<uint32_t>{0, 1, F}));
}

// ==== transposes =============================================================

TEST(QuillonUtilities, TransposesMatchTheReference) {
    // Fixed seed for reproducible data.
    std::mt19937 random(11);
    // Single rows and columns, a square, and tall and wide shapes.
    const std::pair<uint32_t, uint32_t> shapes[] = {{1, 1}, {1, 37}, {37, 1}, {2, 3}, {64, 64}, {100, 7}, {13, 300}};
    for (const Transpose_Member& m : Transposes) {
        for (auto [rows, cols] : shapes) {
            SCOPED_TRACE(m.name + " " + std::to_string(rows) + "x" + std::to_string(cols));
            const uint32_t bytes = rows * cols * m.size;
            // Byte_Transpose gets unaligned arrays.
            const uint32_t shift = m.size == 1 ? 1 : 0;
            Guarded_Block source(bytes + shift), destination(bytes + shift, Placement::Against_Start);
            uint8_t* sp = source.data() + shift;
            uint8_t* dp = destination.data() + shift;
            for (uint32_t i = 0; i < bytes; ++i) sp[i] = uint8_t(random());
            memset(dp, 0, bytes);
            Utility_Control control = Fresh();
            EXPECT_EQ(Invoke(m.name, control, {uint32_t(uintptr_t(sp)), uint32_t(uintptr_t(dp)), rows, cols}), 0);
            EXPECT_EQ(control.status, 0);
            for (uint32_t r = 0; r < rows; ++r) {
                for (uint32_t c = 0; c < cols; ++c) {
                    // Reference: source element (r, c) at r * cols + c lands at c * rows + r in
                    // the destination.
                    ASSERT_EQ(memcmp(dp + (c * rows + r) * m.size, sp + (r * cols + c) * m.size, m.size), 0)
                        << r << "," << c;
                }
            }
            // With one row or one column the transpose is a straight copy.
            if (rows == 1 || cols == 1) EXPECT_EQ(memcmp(dp, sp, bytes), 0);
        }
    }
}
