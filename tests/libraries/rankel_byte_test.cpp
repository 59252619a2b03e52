// The byte counting permutation builders, Rankel_Byte_Inc and Rankel_Byte_Dec.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "support/loader.hpp"
#include "support/sort_call.hpp"

using namespace support;

namespace {

const char* const Libraries[] = {"Rankel_Byte_Inc", "Rankel_Byte_Dec"};

// Fabricated addresses: the checks compare them and touch no memory.
constexpr uint32_t Ws = 0x10000000u, Keys = 0x20000003u, Out = 0x30000000u, N = 100;

struct Args {
    uint32_t ws = Ws;
    bool shape = true;
    uint32_t n = N;
    uint32_t keys = Keys;
    uint32_t out = Out;
};

struct Row {
    const char* what;
    Args args;
    int32_t code;
    bool low_bits_written;
};

Args With(void (*change)(Args&)) {
    Args a;
    change(a);
    return a;
}

// Walks the check table in order: each row passes every earlier check and
// fails exactly its own.
const Row Check_Table[] = {
    {"workspace null", With([](Args& a) { a.ws = 0; }), Status_Null_Pointer, false},
    {"workspace misaligned", With([](Args& a) { a.ws = Ws + 8; }), Status_Workspace_Misaligned, false},
    {"workspace end wraps", With([](Args& a) { a.ws = 0xFFD80010u; }), Status_Workspace_End, false},
    {"shape null", With([](Args& a) { a.shape = false; }), Status_Null_Pointer, false},
    {"count zero", With([](Args& a) { a.n = 0; }), Status_Zero_Count, false},
    {"count one, out null", With([](Args& a) { a.n = 1; a.out = 0; }), Status_Null_Pointer, false},
    {"count above 0x3FFFFFFF", With([](Args& a) { a.n = 0x40000000u; }), Status_Count_Limit, false},
    {"keys null (largest count passes)", With([](Args& a) { a.n = 0x3FFFFFFFu; a.keys = 0; }), Status_Null_Pointer, false},
    {"keys end wraps", With([](Args& a) { a.keys = 0xFFFFFF00u; a.n = 0x101; }), Status_Data_End, false},
    {"out null (keys ending at 2^32 pass)", With([](Args& a) { a.keys = 0xFFFFFF00u; a.n = 0x100; a.out = 0; }), Status_Null_Pointer, true},
    {"out misaligned", With([](Args& a) { a.out = Out + 2; }), Status_Output_Misaligned, true},
    {"out end wraps", With([](Args& a) { a.out = 0xFFFFFF00u; a.n = 0x41; }), Status_Output_End, true},
    {"out starts inside keys", With([](Args& a) { a.out = (Keys + N - 1) & ~3u; }), Status_Data_Output_Overlap, true},
    {"keys start inside out", With([](Args& a) { a.keys = Out + 4 * N - 1; }), Status_Data_Output_Overlap, true},
    {"workspace overlaps keys", With([](Args& a) { a.keys = Ws + 0x27FFFF; a.n = 1000; a.out = 0x40000000u; }), Status_Workspace_Data_Overlap, true},
    {"keys reach into workspace", With([](Args& a) { a.keys = Ws - 10; a.n = 11; }), Status_Workspace_Data_Overlap, true},
    {"workspace overlaps out", With([](Args& a) { a.out = Ws + 0x27FFFC; }), Status_Workspace_Output_Overlap, true},
};

// Rows that pass every check except a later one show what the table
// accepts: the workspace ending at 2^32, keys ending where out or the
// workspace begin.
const Row Accepted_Edges[] = {
    {"workspace ending at 2^32", With([](Args& a) { a.ws = 0xFFD80000u; a.out = Ws + 2; }), Status_Output_Misaligned, true},
    {"out right after keys", With([](Args& a) { a.out = Keys + N + 1; a.ws = 0x3; }), Status_Workspace_Misaligned, false},
    {"workspace right after keys", With([](Args& a) { a.keys = Ws - 10; a.n = 10; a.out = Ws + 1; }), Status_Output_Misaligned, true},
};

int32_t Call(const char* library, Sort_Control* control, const Args& a, Array_Shape& shape) {
    shape.count = a.n;
    control->workspace = a.ws;
    return Call_Export(Find_Export(library, library),
                       {Address(control), a.shape ? Address(&shape) : 0u, a.keys, a.out});
}

void Walk(const char* library, const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(library) + ": " + row.what);
        Sort_Control control = Fresh_Control(0, 0);
        Array_Shape shape{};
        const int32_t code = Call(library, &control, row.args, shape);
        Expect_Failure(control, code, row.code);
        EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (row.args.keys & 15) : Untouched);
    }
}

std::vector<uint32_t> Reference(const std::vector<uint8_t>& keys, bool descending) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return descending ? keys[a] > keys[b] : keys[a] < keys[b];
    });
    return order;
}

// Sorts keys with the library into a guarded out array and returns it.
std::vector<uint32_t> Sort(const char* library, const std::vector<uint8_t>& keys, uint32_t tick_flag = 1) {
    Workspace ws;
    Guarded_Array<uint8_t> key_array(keys.size());
    std::copy(keys.begin(), keys.end(), key_array.begin());
    Guarded_Array<uint32_t> out(keys.size());
    Sort_Control control = Fresh_Control(ws.address(), tick_flag);
    Array_Shape shape{uint32_t(keys.size())};
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&control), Address(&shape), key_array.address(), out.address()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control.status, 0);
    EXPECT_EQ(control.data_low_bits, key_array.address() & 15);
    if (tick_flag != 0) EXPECT_EQ(control.ticks, 0u);
    EXPECT_TRUE(control.cycles_low != 0 || control.cycles_high != 0);
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), key_array.begin())) << "keys were changed";
    return std::vector<uint32_t>(out.begin(), out.end());
}

}  // namespace

TEST(RankelByte, CheckTableInOrder) {
    for (const char* library : Libraries) {
        Walk(library, Check_Table, std::size(Check_Table));
        Walk(library, Accepted_Edges, std::size(Accepted_Edges));
    }
}

TEST(RankelByte, NullControlStoresNothing) {
    for (const char* library : Libraries) {
        Array_Shape shape{5};
        EXPECT_EQ(Call_Export(Find_Export(library, library), {0u, Address(&shape), Keys, Out}), Status_Null_Pointer);
    }
}

TEST(RankelByte, CountOneShortcutReadsNothingElse) {
    for (const char* library : Libraries) {
        // Keys null and the workspace range covering out: neither is examined.
        Workspace ws;
        Guarded_Array<uint32_t> out(1);
        out[0] = 77;
        Sort_Control control = Fresh_Control(ws.address(), 0);
        Array_Shape shape{1};
        const int32_t code =
            Call_Export(Find_Export(library, library), {Address(&control), Address(&shape), 0u, out.address()});
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out[0], 0u);
        EXPECT_EQ(control.status, 0);
        EXPECT_EQ(control.cycles_low, 0u);
        EXPECT_EQ(control.cycles_high, 0u);
        EXPECT_EQ(control.ticks, 0u);
        EXPECT_EQ(control.data_low_bits, Untouched);
    }
}

TEST(RankelByte, Examples) {
    EXPECT_EQ(Sort("Rankel_Byte_Inc", {3, 1, 3, 0}), (std::vector<uint32_t>{3, 1, 0, 2}));
    EXPECT_EQ(Sort("Rankel_Byte_Dec", {3, 1, 3, 0}), (std::vector<uint32_t>{0, 2, 1, 3}));
    for (const char* library : Libraries) {
        std::vector<uint32_t> identity(1000);
        std::iota(identity.begin(), identity.end(), 0u);
        EXPECT_EQ(Sort(library, std::vector<uint8_t>(1000, 42)), identity) << library;
    }
}

TEST(RankelByte, MatchesStableSort) {
    std::mt19937 random(12345);
    for (uint32_t n : {2u, 3u, 17u, 255u, 256u, 1000u, 65537u, 1000000u}) {
        for (int shape = 0; shape < 4; ++shape) {
            std::vector<uint8_t> keys(n);
            for (uint32_t i = 0; i < n; ++i) {
                switch (shape) {
                    case 0: keys[i] = uint8_t(random()); break;            // uniform
                    case 1: keys[i] = uint8_t(i * 256 / n); break;         // sorted
                    case 2: keys[i] = uint8_t(255 - i * 256 / n); break;   // reversed
                    case 3: keys[i] = uint8_t(random() % 3 * 100); break;  // few distinct
                }
            }
            for (int d = 0; d < 2; ++d) {
                SCOPED_TRACE(std::string(Libraries[d]) + " n=" + std::to_string(n) + " shape=" + std::to_string(shape));
                EXPECT_EQ(Sort(Libraries[d], keys), Reference(keys, d == 1));
            }
        }
    }
}

TEST(RankelByte, TicksMeasuredWhenAsked) {
    // With the tick flag 0 the tick field holds exit minus entry: a short
    // call spans at most a tick or two.
    std::vector<uint8_t> keys(5000, 9);
    Workspace ws;
    Guarded_Array<uint8_t> key_array(keys.size());
    Guarded_Array<uint32_t> out(keys.size());
    Sort_Control control = Fresh_Control(ws.address(), 0);
    Array_Shape shape{uint32_t(keys.size())};
    EXPECT_EQ(Call_Export(Find_Export("Rankel_Byte_Inc", "Rankel_Byte_Inc"),
                          {Address(&control), Address(&shape), key_array.address(), out.address()}),
              0);
    EXPECT_LE(control.ticks, 2u);
}
