// The fuzzer's numeric families: the permutation builders Rankel_Byte and
// Rankel_<numeric>, the out-of-place sorts Plainsort_<numeric> and the
// in-place sorts Homesort_<numeric>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fuzz/fuzz.hpp"
#include "fuzz/numeric_keys_gen.hpp"
#include "support/loader.hpp"
#include "support/sort_call.hpp"

namespace fuzz {

using support::Address;
using support::Guarded_Array;

bool Expect_Permutation(const uint32_t* out, uint32_t n) {
    std::vector<uint8_t> seen(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (out[i] >= n || seen[out[i]]) {
            ADD_FAILURE() << "not a permutation: entry " << i << " is " << out[i];
            return false;
        }
        seen[out[i]] = 1;
    }
    return true;
}

namespace {

support::Workspace& Shared_Workspace() {
    static support::Workspace ws;
    return ws;
}

// Runs fn(Key{}) with the C++ type of a key type name.
template <class Fn>
void With_Key_Type(const std::string& key, Fn fn) {
    if (key == "Byte") fn(uint8_t{});
    else if (key == "Int4") fn(int32_t{});
    else if (key == "Uint4") fn(uint32_t{});
    else if (key == "Int8") fn(int64_t{});
    else if (key == "Real4") fn(float{});
    else if (key == "Real8") fn(double{});
    else if (key == "Real10") fn(Real10_Slot{});
    else ADD_FAILURE() << "no numeric key type " << key;
}

// ---- properties ------------------------------------------------------------------

// A permutation output: every element number exactly once, adjacent entries
// in key order, equal keys in input order.
template <class Key>
void Expect_Stable_Permutation(const std::vector<Key>& keys, const uint32_t* out, bool descending) {
    const uint32_t n = uint32_t(keys.size());
    if (!Expect_Permutation(out, n)) return;
    for (uint32_t i = 1; i < n; ++i) {
        const Key& a = keys[out[i - 1]];
        const Key& b = keys[out[i]];
        if (Before(b, a, descending)) {
            ADD_FAILURE() << "entries " << i - 1 << " and " << i << " out of order: " << Describe_Key(a) << " then "
                          << Describe_Key(b);
            return;
        }
        if (Equal_Keys(a, b) && out[i - 1] > out[i]) {
            ADD_FAILURE() << "equal keys out of input order at entries " << i - 1 << " and " << i << ": elements "
                          << out[i - 1] << " then " << out[i];
            return;
        }
    }
}

template <class Key>
int Compare_Bytes(const Key& a, const Key& b) { return std::memcmp(&a, &b, Value_Bytes<Key>); }

// A value output: in order, and a bit-pattern permutation of the input.
// Within a block of equal keys an element may come out as a copy of another
// of its block (the sign of a zero, another encoding of an equal Real10
// value): every pattern of the output is one of its block's input patterns,
// and a block of one pattern comes out exactly.
template <class Key>
void Expect_Sorted_Values(const std::vector<Key>& in, const Key* out, bool descending) {
    const size_t n = in.size();
    for (size_t i = 1; i < n; ++i) {
        if (Before(out[i], out[i - 1], descending)) {
            ADD_FAILURE() << "positions " << i - 1 << " and " << i << " out of order: " << Describe_Key(out[i - 1])
                          << " then " << Describe_Key(out[i]);
            return;
        }
    }
    // Mostly the patterns are exactly the input's: compared by bytes alone,
    // that is quick; the block rule is checked only when they are not.
    auto by_bytes = [](const Key& x, const Key& y) { return Compare_Bytes(x, y) < 0; };
    std::vector<Key> a = in, b(out, out + n);
    std::sort(a.begin(), a.end(), by_bytes);
    std::sort(b.begin(), b.end(), by_bytes);
    bool exact = true;
    for (size_t i = 0; i < n && exact; ++i) exact = Compare_Bytes(a[i], b[i]) == 0;
    if (exact) return;
    auto by_key_then_bytes = [](const Key& a, const Key& b) {
        if (Key_Less(a, b)) return true;
        if (Key_Less(b, a)) return false;
        return Compare_Bytes(a, b) < 0;
    };
    std::sort(a.begin(), a.end(), by_key_then_bytes);
    std::sort(b.begin(), b.end(), by_key_then_bytes);
    size_t block = 0, end = 0;  // the block of equal input keys [block, end) around i
    for (size_t i = 0; i < n; ++i) {
        if (i == end) {
            block = i;
            for (end = i + 1; end < n && Equal_Keys(a[end], a[i]);) ++end;
        }
        if (!Equal_Keys(a[i], b[i])) {
            ADD_FAILURE() << "the output's keys are not the input's: sorted position " << i << " has "
                          << Describe_Key(b[i]) << " for " << Describe_Key(a[i]);
            return;
        }
        const bool found = std::binary_search(a.begin() + block, a.begin() + end, b[i],
                                              [](const Key& x, const Key& y) { return Compare_Bytes(x, y) < 0; });
        if (!found) {
            ADD_FAILURE() << "output bit pattern " << Describe_Key(b[i]) << " is not among the input's equal keys";
            return;
        }
    }
}

template <class Key>
void Expect_Unchanged(const std::vector<Key>& keys, const Key* now, const char* what) {
    if (!keys.empty() && std::memcmp(keys.data(), now, keys.size() * sizeof(Key)) != 0)
        ADD_FAILURE() << what << " was changed";
}

// The frame's fields after a call with n elements that returned code.
void Expect_Frame(const Sort_Control& control, int32_t code, int32_t expected, uint32_t n, uint32_t data) {
    EXPECT_EQ(code, expected);
    EXPECT_EQ(control.status, expected);
    if (expected == Status_Ok && n > 1) {
        EXPECT_EQ(control.data_low_bits, data & 15);
        if (control.tick_flag != 0) EXPECT_EQ(control.ticks, 0u);
    }
    if (expected != Status_Ok || n == 1) EXPECT_EQ(control.cycles_low | control.cycles_high | control.ticks, 0u);
}

// ---- the families --------------------------------------------------------------------

// The families with a workspace: (control, shape, keys, out), the keys
// unchanged by the call, property(keys, out) holding afterwards.  shortcut:
// whether a count of 1 ends the call early (the permutation builders) or is
// timed like any other (the out-of-place sorts).
template <class Key, class Out, class Property>
void Workspace_Case(const Row& row, const Case& c, bool shortcut, Property property) {
    Random r(c.seed);
    const std::vector<Key> keys = Generate_Keys<Key>(c.shape, c.n, r);
    Guarded_Array<Key> source(c.n, c.placement);
    std::copy(keys.begin(), keys.end(), source.begin());
    Guarded_Array<Out> out(c.n, c.placement);
    if (c.n > 0) std::memset(static_cast<void*>(out.begin()), 0xEE, c.n * sizeof(Out));
    Sort_Control control = support::Fresh_Control(Shared_Workspace().address(), c.tick_flag);
    Array_Shape shape{c.n};
    const int32_t code = support::Call_Export(support::Find_Export(row.name, row.name),
                                              {Address(&control), Address(&shape), source.address(), out.address()},
                                              c.caller);
    const uint32_t timed = c.n == 1 && !shortcut ? 2 : c.n;
    Expect_Frame(control, code, c.n == 0 ? Status_Zero_Count : Status_Ok, timed, source.address());
    Expect_Unchanged(keys, source.begin(), "the key array");
    if (c.n > 0 && code == Status_Ok) property(keys, out.begin());
}

template <class Key>
void Permutation_Case(const Row& row, const Case& c) {
    Workspace_Case<Key, uint32_t>(row, c, true, [&](const std::vector<Key>& keys, const uint32_t* out) {
        Expect_Stable_Permutation(keys, out, row.descending());
    });
}

template <class Key>
void Plainsort_Case(const Row& row, const Case& c) {
    Workspace_Case<Key, Key>(row, c, false, [&](const std::vector<Key>& keys, const Key* out) {
        Expect_Sorted_Values(keys, out, row.descending());
    });
}

// Cut-off factors: ordinary ones, the clamped ranges, and the denormals that
// meet the factor's arithmetic hardest.
const double Factors[] = {1.0, 0.0, -0.0, 0.5, 2.0, 3.0, 1.5, -1.0, 1e300, -1e300,
                          4.9e-324, 1e-310, -1e-310, 2.2250738585072009e-308, 0.9999999999999999};

template <class Key>
void Homesort_Call(const Row& row, const Case& c, double factor_value) {
    Random r(c.seed);
    const std::vector<Key> keys = Generate_Keys<Key>(c.shape, c.n, r);
    Guarded_Array<Key> data(c.n, c.placement);
    std::copy(keys.begin(), keys.end(), data.begin());
    Guarded_Array<double> factor(1, c.placement);
    factor[0] = factor_value;
    Sort_Control control = support::Fresh_Control(0x12345670u, c.tick_flag);
    Array_Shape shape{c.n};
    const int32_t code = support::Call_Export(support::Find_Export(row.name, row.name),
                                              {factor.address(), Address(&control), Address(&shape), data.address()},
                                              c.caller);
    SCOPED_TRACE(testing::Message() << "cut-off factor " << factor_value);
    const bool finite = std::isfinite(factor_value);
    const int32_t expected = c.n == 0 ? Status_Zero_Count
                             : c.n == 1 ? Status_Ok
                             : finite  ? Status_Ok
                                       : Status_Factor_Not_Finite;
    Expect_Frame(control, code, expected, c.n, data.address());
    EXPECT_EQ(control.workspace, 0x12345670u);
    if (expected != Status_Ok || c.n == 1) Expect_Unchanged(keys, data.begin(), "the data");
    else if (code == Status_Ok) Expect_Sorted_Values(keys, data.begin(), row.descending());
}

template <class Key>
void Homesort_Case(const Row& row, const Case& c) {
    Random r(c.seed ^ 0xFAC7FAC7u);
    double factor = Factors[r.below(sizeof Factors / sizeof Factors[0])];
    if (r.chance(25)) factor = double(r.below(1 << 20)) / (1 << 18);  // 0 to 4
    if (r.chance(4)) {
        const double odd[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
        factor = odd[r.below(4)];
    }
    Homesort_Call<Key>(row, c, factor);
}

}  // namespace

void Run_Rankel_Byte(const Row& row, const Case& c) { Permutation_Case<uint8_t>(row, c); }

void Run_Rankel_Numeric(const Row& row, const Case& c) {
    With_Key_Type(row.key, [&](auto key) { Permutation_Case<decltype(key)>(row, c); });
}

void Run_Plainsort(const Row& row, const Case& c) {
    With_Key_Type(row.key, [&](auto key) { Plainsort_Case<decltype(key)>(row, c); });
}

void Run_Homesort(const Row& row, const Case& c) {
    With_Key_Type(row.key, [&](auto key) { Homesort_Case<decltype(key)>(row, c); });
}

// Every factor of the list, the denormal ones above all, under the case's
// unmasked caller state.
void Unmasked_Homesort(const Row& row, const Case& c) {
    With_Key_Type(row.key, [&](auto key) {
        for (double factor : Factors) Homesort_Call<decltype(key)>(row, c, factor);
    });
}

}  // namespace fuzz
