// Shared by the tests of the permutation builders: the check table of a
// builder with a workspace, its walk, and a sort through a library whose
// frame fields are checked on the way.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/loader.hpp"
#include "support/sort_call.hpp"

namespace support {

// Fabricated addresses: the checks compare them and touch no memory.
constexpr uint32_t Check_Ws = 0x10000000u, Check_Out = 0x30000000u, Check_N = 100;

struct Permutation_Args {
    uint32_t ws = Check_Ws;
    bool shape = true;
    uint32_t n = Check_N;
    uint32_t keys = 0;
    uint32_t out = Check_Out;
};

struct Permutation_Row {
    std::string what;
    Permutation_Args args;
    int32_t code;
    bool low_bits_written;
};

// The check table of a builder whose keys have slot size s (1 for bytes:
// no alignment check) and count limit L, failing above it with limit_code:
// each row passes every earlier check and fails exactly its own; the last
// rows show what the table accepts by failing a later check.
std::vector<Permutation_Row> Permutation_Check_Table(uint32_t s, uint32_t L, int32_t limit_code);

// Calls library with each row and checks the code, the timing fields and field 0x0C.
void Walk_Permutation_Checks(const std::string& library, const std::vector<Permutation_Row>& rows);

// The count-1 shortcut of a permutation builder: element 0 goes into out,
// and neither the keys (null) nor the workspace (covering out) is examined.
void Expect_Permutation_Shortcut(const std::string& library);

// Sorts keys with a permutation builder, keys and out against guard pages,
// and checks the frame fields of a successful call.
// placement: which end of keys and out touches a guard page.
template <class Key>
std::vector<uint32_t> Sort_Permutation(const std::string& library, const std::vector<Key>& keys,
                                       uint32_t tick_flag = 1, Placement placement = Placement::Against_End) {
    static Workspace ws;
    Guarded_Array<Key> key_array(keys.size(), placement);
    std::copy(keys.begin(), keys.end(), key_array.begin());
    Guarded_Array<uint32_t> out(keys.size(), placement);
    Sort_Control control = Fresh_Control(ws.address(), tick_flag);
    Array_Shape shape{uint32_t(keys.size())};
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&control), Address(&shape), key_array.address(), out.address()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control.status, 0);
    EXPECT_EQ(control.data_low_bits, key_array.address() & 15);
    if (tick_flag != 0) EXPECT_EQ(control.ticks, 0u);
    EXPECT_TRUE(control.cycles_low != 0 || control.cycles_high != 0);
    EXPECT_EQ(std::memcmp(keys.data(), key_array.begin(), keys.size() * sizeof(Key)), 0) << "keys were changed";
    return std::vector<uint32_t>(out.begin(), out.end());
}

}  // namespace support
