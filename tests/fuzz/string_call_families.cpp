// The fuzzer's string and callback families: the permutation builders
// Rankel_String and Rankel_Call, the out-of-place Plainsort_String, the
// in-place Homesort_String and Homesort_Call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fuzz/fuzz.hpp"
#include "fuzz/numeric_keys_gen.hpp"
#include "fuzz/string_call_keys.hpp"
#include "support/loader.hpp"
#include "support/sort_call.hpp"

namespace fuzz {

using support::Address;
using support::Guarded_Array;

namespace {

// ---- properties --------------------------------------------------------------------

// A permutation output: every element number once, adjacent entries in key
// order, equal keys in input order.  compare(i, j): the sign of element i's
// key against element j's in the library's direction.
template <class Compare>
void Expect_Stable_Permutation(uint32_t n, const uint32_t* out, bool check_order, Compare compare) {
    if (!Expect_Permutation(n, out)) return;
    if (!check_order) return;
    for (uint32_t i = 1; i < n; ++i) {
        const int c = compare(out[i - 1], out[i]);
        if (c > 0 || (c == 0 && out[i - 1] > out[i])) {
            ADD_FAILURE() << "entries " << i - 1 << " and " << i << " (elements " << out[i - 1] << ", " << out[i]
                          << ") out of " << (c > 0 ? "key" : "input") << " order";
            return;
        }
    }
}

// A value output of 4-byte items: the input's items, adjacent ones in key
// order and equal ones by ascending value (loose_tie(a): a tie of a with
// whatever follows it keeps any order).
template <class Compare, class Loose_Tie>
void Expect_Sorted_Items(const std::vector<uint32_t>& in, const uint32_t* out, bool check_order, Compare compare,
                         Loose_Tie loose_tie) {
    std::vector<uint32_t> a = in, b(out, out + in.size());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) {
        ADD_FAILURE() << "the output's items are not the input's";
        return;
    }
    if (!check_order) return;
    for (size_t i = 1; i < in.size(); ++i) {
        const int c = compare(out[i - 1], out[i]);
        if (c > 0 || (c == 0 && out[i - 1] > out[i] && !loose_tie(out[i - 1]))) {
            ADD_FAILURE() << "positions " << i - 1 << " and " << i << " (items 0x" << std::hex << out[i - 1] << ", 0x"
                          << out[i] << std::dec << ") out of " << (c > 0 ? "key" : "value") << " order";
            return;
        }
    }
}

void Expect_Unchanged(const std::vector<uint32_t>& items, const uint32_t* now, const char* what) {
    if (!items.empty() && !std::equal(items.begin(), items.end(), now)) ADD_FAILURE() << what << " was changed";
}

int Directed(int sign, bool descending) { return descending ? -sign : sign; }

// ---- strings ---------------------------------------------------------------------------

// The out-of-place families' call: (control, shape, source, out) with a
// workspace; shortcut: whether a count of 1 ends the call early.
template <class Property>
void String_Workspace_Case(const Row& row, const Case& c, bool shortcut, Property property) {
    Random r(c.seed);
    String_Set strings;
    strings.Generate(c.shape, c.n, r, c.placement);
    const std::vector<uint32_t>& items = strings.items();
    Guarded_Array<uint32_t> source(c.n, c.placement), out(c.n, c.placement);
    std::copy(items.begin(), items.end(), source.begin());
    std::fill(out.begin(), out.end(), 0xEEEEEEEEu);
    Sort_Control control = support::Fresh_Control(Shared_Workspace().address(), c.tick_flag);
    Array_Shape shape{c.n};
    const int32_t code = support::Call_Export(support::Find_Export(row.name, row.name),
                                              {Address(&control), Address(&shape), source.address(), out.address()},
                                              c.caller);
    Expect_Frame(control, code, c.n == 0 ? Status_Zero_Count : Status_Ok, c.n == 1 && !shortcut ? 2 : c.n,
                 source.address());
    Expect_Unchanged(items, source.begin(), "the source array");
    EXPECT_TRUE(strings.Unchanged()) << "a string was changed";
    if (c.n > 0 && code == Status_Ok) property(items, out.begin());
}

void Homesort_String_Call(const Row& row, const Case& c, double factor_value) {
    Random r(c.seed);
    String_Set strings;
    strings.Generate(c.shape, c.n, r, c.placement);
    const std::vector<uint32_t>& items = strings.items();
    Guarded_Array<uint32_t> data(c.n, c.placement);
    std::copy(items.begin(), items.end(), data.begin());
    SCOPED_TRACE(testing::Message() << "cut-off factor " << factor_value);
    int32_t expected;
    const int32_t code = Call_With_Factor(row, c, factor_value, 0, data.address(), 0, expected);
    EXPECT_TRUE(strings.Unchanged()) << "a string was changed";
    if (expected != Status_Ok || c.n == 1) {
        Expect_Unchanged(items, data.begin(), "the data");
    } else if (code == Status_Ok) {
        const bool descending = row.descending();
        Expect_Sorted_Items(
            items, data.begin(), true, [&](uint32_t a, uint32_t b) { return Directed(String_Order(a, b), descending); },
            [](uint32_t) { return false; });
    }
}

// ---- callbacks -----------------------------------------------------------------------------

// The callback of a case: mostly a consistent comparison, else random answers.
Callback_Setup Case_Callback(Random& r, const std::vector<uint32_t>& items, std::vector<uint32_t>& sorted_items) {
    Callback_Setup setup;
    setup.mode = r.chance(75) ? Compare_Mode(r.below(Consistent_Modes)) : Compare_Mode::Random;
    setup.random_state = uint32_t(r.next());
    setup.control_word = 0x037F;
    if (items.size() <= 4096) {
        sorted_items = items;
        std::sort(sorted_items.begin(), sorted_items.end());
        setup.items = &sorted_items;
    }
    return setup;
}

// Rankel_Call (out = true: a permutation into out) and Homesort_Call (in
// place): (factor, callback, control, shape, data[, out]).
void Callback_Case(const Row& row, const Case& c, bool permutation, double factor_value) {
    Random r(c.seed);
    const std::vector<uint32_t> items = Generate_Keys<uint32_t>(c.shape, c.n, r);
    std::vector<uint32_t> sorted_items;
    Random choice(c.seed ^ 0xCA11BAC4u);
    const Callback_Setup setup = Case_Callback(choice, items, sorted_items);
    SCOPED_TRACE(testing::Message() << "callback " << Compare_Mode_Name(setup.mode) << ", cut-off factor "
                                    << factor_value);
    Guarded_Array<uint32_t> data(c.n, c.placement), out(permutation ? c.n : 0, c.placement);
    std::copy(items.begin(), items.end(), data.begin());
    std::fill(out.begin(), out.end(), 0xEEEEEEEEu);
    Callback_Setup with_caller_mxcsr = setup;  // the callbacks run under the caller's MXCSR
    with_caller_mxcsr.check_mxcsr = true;
    with_caller_mxcsr.mxcsr = c.caller.mxcsr;
    Set_Callback(with_caller_mxcsr);
    int32_t expected;
    const int32_t code = Call_With_Factor(row, c, factor_value, Fuzz_Compare_Address(), data.address(),
                                          permutation ? out.address() : 0, expected);
    EXPECT_EQ(Callback_Control_Faults(), 0u) << "the callback ran under another x87 control word or MXCSR";
    EXPECT_EQ(Callback_Stray_Arguments(), 0u) << "the callback was handed something that is none of the items";
    if (expected != Status_Ok || c.n == 1) EXPECT_EQ(Callback_Calls(), 0u) << "the callback was called";
    if (permutation || expected != Status_Ok || c.n == 1) Expect_Unchanged(items, data.begin(), "the item array");
    if (expected != Status_Ok || code != Status_Ok || c.n == 0) return;
    const bool consistent = setup.mode != Compare_Mode::Random;
    const bool descending = row.descending();
    const Compare_Mode mode = setup.mode;
    if (permutation) {
        Expect_Stable_Permutation(c.n, out.begin(), consistent, [&](uint32_t i, uint32_t j) {
            return Directed(Reference_Compare(mode, items[i], items[j]), descending);
        });
    } else {
        Expect_Sorted_Items(
            items, data.begin(), consistent,
            [&](uint32_t a, uint32_t b) { return Directed(Reference_Compare(mode, a, b), descending); },
            [](uint32_t) { return false; });
    }
}

}  // namespace

void Run_Rankel_String(const Row& row, const Case& c) {
    const bool descending = row.descending();
    String_Workspace_Case(row, c, true, [&](const std::vector<uint32_t>& keys, const uint32_t* out) {
        Expect_Stable_Permutation(uint32_t(keys.size()), out, true, [&](uint32_t i, uint32_t j) {
            return Directed(String_Order(keys[i], keys[j]), descending);
        });
    });
}

// Equal strings by ascending pointer, but the empty strings keep their
// source order (first in Inc, last in Dec, which the string order gives).
void Run_Plainsort_String(const Row& row, const Case& c) {
    const bool descending = row.descending();
    String_Workspace_Case(row, c, false, [&](const std::vector<uint32_t>& items, const uint32_t* out) {
        Expect_Sorted_Items(
            items, out, true, [&](uint32_t a, uint32_t b) { return Directed(String_Order(a, b), descending); },
            Empty_String);
        std::vector<uint32_t> empty_in, empty_out;
        for (uint32_t p : items)
            if (Empty_String(p)) empty_in.push_back(p);
        for (size_t i = 0; i < items.size(); ++i)
            if (Empty_String(out[i])) empty_out.push_back(out[i]);
        EXPECT_TRUE(empty_in == empty_out) << "the empty strings left their source order";
    });
}

void Run_Homesort_String(const Row& row, const Case& c) {
    Random r(c.seed ^ 0xFAC7FAC7u);
    Homesort_String_Call(row, c, Random_Factor(r));
}

void Unmasked_Homesort_String(const Row& row, const Case& c) {
    for (double factor : Cutoff_Factors) Homesort_String_Call(row, c, factor);
}

void Run_Rankel_Call(const Row& row, const Case& c) {
    Random r(c.seed ^ 0xFAC7FAC7u);
    Callback_Case(row, c, true, Random_Factor(r));
}

void Run_Homesort_Call(const Row& row, const Case& c) {
    Random r(c.seed ^ 0xFAC7FAC7u);
    Callback_Case(row, c, false, Random_Factor(r));
}

// Every factor of the list: both callback families (told apart by the
// family name of the row).
void Unmasked_Call(const Row& row, const Case& c) {
    for (double factor : Cutoff_Factors) Callback_Case(row, c, row.family == "rankel_call", factor);
}

}  // namespace fuzz
