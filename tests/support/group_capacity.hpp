// The capacity rules of a fill-mode C_, the same for every table shape.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstring>
#include <vector>

#include "include/sortlib.h"
#include "support/checked_call.hpp"
#include "support/guard.hpp"

namespace support {

// C_ (c_entry) of a valid table t whose groups are `want`, with a capacity
// one more than the group count: the spare entry keeps its contents and
// group_count stays as given; one less: -16, nothing written at or beyond
// the capacity (a guard page) and the record unchanged but its status.
// The record is called where it lies and left as it came.
// call_c runs C_ on t (with whatever else the export takes, a callback).
template <std::invocable Call_C>
void Expect_Capacities(Call_C call_c, Table_Record& t, const std::vector<Group_Entry>& want) {
    const Table_Record given = t;
    const uint32_t G = uint32_t(want.size());
    {
        Guarded_Array<Group_Entry> bigger(G + 1);
        const Group_Entry pattern{1, 2, 3, 4};
        std::fill(bigger.begin(), bigger.end(), pattern);
        t.groups = bigger.address();
        t.group_count = G + 1;
        EXPECT_EQ(call_c(), 0);
        EXPECT_EQ(t.group_count, G + 1);
        EXPECT_EQ(std::memcmp(bigger.begin(), want.data(), G * sizeof(Group_Entry)), 0);
        EXPECT_EQ(std::memcmp(&bigger[G], &pattern, sizeof pattern), 0);
    }
    if (G > 1) {
        Guarded_Array<Group_Entry> smaller(G - 1);
        t.groups = smaller.address();
        t.group_count = G - 1;
        t.status = 0;
        const Table_Record before = t;
        EXPECT_EQ(call_c(), Status_Group_Capacity);
        EXPECT_EQ(t.status, Status_Group_Capacity);
        t.status = 0;
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
    }
    t = given;
}

inline void Expect_Capacities(const void* c_entry, Table_Record& t, const std::vector<Group_Entry>& want) {
    Expect_Capacities([&] { return Call_Export(c_entry, {Address(&t)}); }, t, want);
}

}  // namespace support
