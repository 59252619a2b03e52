// The callback sorts: Rankel_Call_<Dir> (stable permutation of 4-byte items
// in the order of a caller's Compare_Callback) and Homesort_Call_<Dir> (the
// items sorted in place, equal ones by unsigned value).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/callbacks.hpp"
#include "support/loader.hpp"
#include "support/sort_call.hpp"
#include "support/value_checks.hpp"

using namespace support;

namespace {

// Largest item count Rankel_Call accepts: the check table expects a count of exactly Limit to get
// past the count check and Limit + 1 to fail with Status_Size_Overflow.
constexpr uint32_t Limit = 0x3FFFFFFF;

// Builds the export name from an operation and a direction, e.g. ("Homesort", true) gives
// "Homesort_Call_Dec"; the same string serves as library and entry name in Find_Export.
std::string Library(const char* operation, bool descending) {
    return std::string(operation) + (descending ? "_Call_Dec" : "_Call_Inc");
}

// ---- callbacks --------------------------------------------------------------------

uint32_t calls = 0;

// Collapses any int32_t answer to -1, 0 or +1, so the references read only the sign, as the
// libraries do; e.g. 0x80000000 gives -1.
int Sign(int32_t r) { return (r > 0) - (r < 0); }

// Compares the items as signed values and counts every call in the shared counter; 0xFFFFFFFF (-1)
// comes before 1.
int32_t SORTLIB_CALL Signed_Compare(uint32_t a, uint32_t b) {
    ++calls;
    return int32_t(int32_t(a) > int32_t(b)) - int32_t(int32_t(a) < int32_t(b));
}

int32_t SORTLIB_CALL Low_Byte_Compare(uint32_t a, uint32_t b) {
    ++calls;
    // Only the low bytes count, so 0x0101 and 0x0001 are equal; the difference stays within
    // -255..255 and cannot overflow.
    return int32_t(a & 0xFF) - int32_t(b & 0xFF);
}

int32_t SORTLIB_CALL Zero_Compare(uint32_t, uint32_t) {
    ++calls;
    return 0;
}

// Random answers, non-zero for an item with itself: no order at all.
uint32_t random_state = 1;
// Shares random_state with the tests, which reset it before each sort so that a run asks the same
// questions every time.
int32_t SORTLIB_CALL Random_Compare(uint32_t, uint32_t) {
    ++calls;
    random_state = random_state * 1103515245u + 12345u;
    // The shifted state is at most 0xFFFF and so non-negative, and % 3 - 1 yields -1, 0 or +1 with
    // no regard to the arguments.
    return int32_t(random_state >> 16) % 3 - 1;
}

// Checks what a callback is promised: x87 control word 0x037F and an empty
// register stack, the caller's MXCSR (Call_Export loads 0x9FC0), the
// direction flag clear (it returns with the flag set).
struct alignas(16) Fx_Image {
    // fxsave stores 512 bytes and needs a 16-byte aligned target, hence the size and the alignas
    // on the type.
    uint8_t bytes[512];
};
// A global, so the asm writes its image to a fixed memory operand that the checks below read back.
Fx_Image seen;
// Counts the calls that saw a wrong state; the state test expects it to stay zero over whole
// sorts.
uint32_t state_faults = 0;
int32_t SORTLIB_CALL State_Checking_Compare(uint32_t a, uint32_t b) {
    uint32_t flags;
    // Saves the x87/SSE image, then copies EFLAGS through the stack into a register, all before
    // the callback does any work of its own.
    asm volatile("fxsave %0\n\tpushfl\n\tpopl %1" : "=m"(seen), "=r"(flags));
    uint16_t control_word;
    uint32_t mxcsr;
    // In the fxsave image the control word sits at offset 0, the abridged tag byte at 4 (0: every
    // register empty) and MXCSR at 24.
    std::memcpy(&control_word, seen.bytes, 2);
    std::memcpy(&mxcsr, seen.bytes + 24, 4);
    // 0x400 is the direction flag bit of EFLAGS; a call that breaks any of the promises counts as
    // one fault, however many it breaks.
    if (control_word != 0x037F || seen.bytes[4] != 0 || mxcsr != 0x9FC0u || (flags & 0x400) != 0) ++state_faults;
    const int32_t r = Signed_Compare(a, b);
    // Returning with the flag set means a library that never cleared it would be caught at its
    // next callback call; the flag would otherwise start clear and prove nothing.
    asm volatile("std");  // the library clears it again before the next call
    return r;
}

using Callback = int32_t(SORTLIB_CALL*)(uint32_t, uint32_t);

// The libraries take the callback as a 32-bit argument, so the pointer is narrowed to fit the
// argument list of Call_Export.
uint32_t Address_Of(Callback f) { return uint32_t(uintptr_t(f)); }

// The references: the callback's order (Dec the other way round), ties by
// input position (Rankel) or unsigned value (Homesort).
std::vector<uint32_t> Rankel_Reference(const std::vector<uint32_t>& items, Callback compare, bool descending) {
    // Sorts input positions rather than items, so the result is the permutation Rankel writes to
    // out; for {5, 3, 5, 1} Inc it is {3, 1, 0, 2}.
    std::vector<uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0u);
    // stable_sort keeps equal items in input order, which is the tie rule Rankel must follow; for
    // Dec only the comparison flips, so ties still keep input order.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int s = Sign(compare(items[a], items[b]));
        return descending ? s > 0 : s < 0;
    });
    return order;
}

std::vector<uint32_t> Home_Reference(std::vector<uint32_t> items, Callback compare, bool descending) {
    // Equal items are identical bit patterns once ties fall back to unsigned value, so an unstable
    // std::sort gives the one expected result.
    std::sort(items.begin(), items.end(), [&](uint32_t a, uint32_t b) {
        const int s = Sign(compare(a, b));
        // Callback ties go to the lower unsigned value in both directions; e.g. with Zero_Compare,
        // {0xFFFFFFFF, 1} becomes {1, 0xFFFFFFFF}.
        return (descending ? s > 0 : s < 0) || (s == 0 && a < b);
    });
    return items;
}

// ---- calls ------------------------------------------------------------------------

std::vector<uint32_t> Rankel(const std::string& library, const std::vector<uint32_t>& items, Callback compare,
                             double factor = 1.0, Placement placement = Placement::Against_End) {
    // Both arrays are placed by the caller's choice so that tests can put either end of them
    // against a guard.
    Guarded_Array<uint32_t> keys(items.size(), placement), out(items.size(), placement);
    std::copy(items.begin(), items.end(), keys.begin());
    Sort_Control control = Fresh_Control(0);
    Array_Shape shape{uint32_t(items.size())};
    // Argument order of the Rankel exports: factor address, callback, control, shape, keys, out;
    // Homesort has the same without out.
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&factor), Address_Of(compare), Address(&control), Address(&shape),
                                      keys.address(), out.address()});
    // Expect_Success also takes the keys address, so the control block can be checked against it.
    Expect_Success(control, code, keys.address());
    // Rankel may only read its keys; any write to them fails here even when out is right.
    EXPECT_TRUE(std::equal(items.begin(), items.end(), keys.begin())) << "keys were changed";
    return std::vector<uint32_t>(out.begin(), out.end());
}

std::vector<uint32_t> Homesort(const std::string& library, const std::vector<uint32_t>& items, Callback compare,
                               double factor = 1.0, Placement placement = Placement::Against_End) {
    Guarded_Array<uint32_t> data(items.size(), placement);
    std::copy(items.begin(), items.end(), data.begin());
    Sort_Control control = Fresh_Control(0);
    Array_Shape shape{uint32_t(items.size())};
    // Data is both input and output: the sort works in place and the helper returns what is left
    // in the array.
    const int32_t code = Call_Export(Find_Export(library, library), {Address(&factor), Address_Of(compare),
                                                                     Address(&control), Address(&shape), data.address()});
    Expect_Success(control, code, data.address());
    return std::vector<uint32_t>(data.begin(), data.end());
}

// Both libraries with compare against the references, which order by
// reference (a callback that keeps no registers cannot be called from here).
void Expect_Both_Sorted(const std::vector<uint32_t>& items, Callback compare, double factor, const std::string& what,
                        Callback reference = nullptr) {
    // A callback the reference cannot call from C++ is replaced by one that orders the items the
    // same way, such as Signed_Compare standing in for Clobbering_Compare.
    if (reference == nullptr) reference = compare;
    for (bool descending : {false, true}) {
        SCOPED_TRACE(what + (descending ? " Dec" : " Inc"));
        // Each direction runs both libraries on the same items, so a failure message names the
        // shape, factor and direction through the trace.
        EXPECT_EQ(Rankel(Library("Rankel", descending), items, compare, factor),
                  Rankel_Reference(items, reference, descending));
        EXPECT_EQ(Homesort(Library("Homesort", descending), items, compare, factor),
                  Home_Reference(items, reference, descending));
    }
}

enum class Shape { Random, All_Equal, Few_Distinct, Sorted, Reversed, Extremes };

// Seeded per call, so each shape and size gives the same items on every run.
std::vector<uint32_t> Generate(Shape shape, uint32_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> items(n);
    for (uint32_t i = 0; i < n; ++i) {
        switch (shape) {
            case Shape::Random: items[i] = random(); break;
            case Shape::All_Equal: items[i] = 0x12345678u; break;
            // Values -2..2 stored as unsigned, e.g. -2 becomes 0xFFFFFFFE, so signed and unsigned
            // order disagree on them.
            case Shape::Few_Distinct: items[i] = uint32_t(int32_t(random() % 5) - 2); break;
            case Shape::Sorted: items[i] = i * 3; break;
            // Strictly decreasing from 3n down to 3, e.g. n = 4 gives {12, 9, 6, 3}.
            case Shape::Reversed: items[i] = (n - i) * 3; break;
            case Shape::Extremes: {
                // Signed and unsigned extremes and their neighbours, the values where a signed
                // comparison and an unsigned tie-break differ most.
                const uint32_t edge[] = {0x80000000u, 0x7FFFFFFFu, 0u, 0xFFFFFFFFu, 1u};
                items[i] = edge[random() % 5];
                break;
            }
        }
    }
    return items;
}

// ---- the check table of Rankel_Call ------------------------------------------------

constexpr uint32_t Fake_Callback = 0x00401000u;

// Default arguments of one check-table call; each row edits a copy of them before the call is
// made.
struct Call_Args {
    bool factor = true;
    double factor_value = 1.0;
    // An address that is passed but, since every row expects a failure code, is not meant to be
    // called.
    uint32_t callback = Fake_Callback;
    bool shape = true;
    uint32_t n = N;
    uint32_t keys = Src;
    uint32_t out = Dst;
};

// One row: a name for the trace, an edit to the defaults, the expected status and whether the
// control's data_low_bits must hold keys & 15 or stay Untouched.
struct Call_Row {
    const char* what;
    void (*change)(Call_Args&);
    int32_t code;
    bool low_bits_written;
};

// Rows follow the order of the library's checks; several rows also set a boundary that must pass
// an earlier check, e.g. keys at 2^32 - 0x400 with n = 0x100 ends exactly at 2^32 and passes,
// while n = 0x101 overruns by 4 bytes and fails with Status_Data_End.
const Call_Row Rankel_Call_Check_Table[] = {
    {"callback null", [](Call_Args& a) { a.callback = 0; a.shape = false; }, Status_Null_Pointer, false},
    {"shape null", [](Call_Args& a) { a.shape = false; }, Status_Null_Pointer, false},
    {"count zero", [](Call_Args& a) { a.n = 0; }, Status_Zero_Count, false},
    {"count one, out null", [](Call_Args& a) { a.n = 1; a.out = 0; }, Status_Null_Pointer, false},
    {"count above the limit", [](Call_Args& a) { a.n = Limit + 1; }, Status_Size_Overflow, false},
    {"keys null (the limit itself passes)", [](Call_Args& a) { a.n = Limit; a.keys = 0; }, Status_Null_Pointer, false},
    {"keys end wraps", [](Call_Args& a) { a.keys = 0u - 0x400; a.n = 0x101; }, Status_Data_End, false},
    {"keys misaligned", [](Call_Args& a) { a.keys = Src + 2; }, Status_Data_Misaligned, true},
    {"out null (keys ending at 2^32 pass)", [](Call_Args& a) { a.keys = 0u - 0x400; a.n = 0x100; a.out = 0; },
     Status_Null_Pointer, true},
    {"out misaligned", [](Call_Args& a) { a.out = Dst + 2; }, Status_Output_Misaligned, true},
    {"out end wraps", [](Call_Args& a) { a.out = 0xFFFFFF00u; a.n = 0x41; }, Status_Output_End, true},
    {"out starts on the keys' last item", [](Call_Args& a) { a.out = Src + 4 * (N - 1); }, Status_Data_Output_Overlap,
     true},
    {"keys start on out's last slot", [](Call_Args& a) { a.keys = Dst + 4 * (N - 1); }, Status_Data_Output_Overlap, true},
    {"factor address null (out ending at 2^32 passes)", [](Call_Args& a) { a.out = 0u - 4 * N; a.factor = false; },
     Status_Null_Pointer, true},
    {"factor NaN", [](Call_Args& a) { a.factor_value = std::numeric_limits<double>::quiet_NaN(); },
     Status_Factor_Not_Finite, true},
    {"factor +infinity", [](Call_Args& a) { a.factor_value = std::numeric_limits<double>::infinity(); },
     Status_Factor_Not_Finite, true},
    {"factor -infinity (keys right before out)",
     [](Call_Args& a) { a.keys = Dst - 4 * N; a.factor_value = -std::numeric_limits<double>::infinity(); },
     Status_Factor_Not_Finite, true},
};

}  // namespace

// ---- checks -------------------------------------------------------------------------

TEST(CallbackSorts, CheckTablesInOrder) {
    for (bool descending : {false, true}) {
        const std::string rankel = Library("Rankel", descending);
        for (const Call_Row& row : Rankel_Call_Check_Table) {
            SCOPED_TRACE(rankel + ": " + row.what);
            Call_Args a;
            // The edit runs on fresh defaults each time, so no row inherits the change of the row
            // before it.
            row.change(a);
            Sort_Control control = Fresh_Control(0, 0);
            Array_Shape shape{a.n};
            const int32_t code = Call_Export(Find_Export(rankel, rankel),
                                             {a.factor ? Address(&a.factor_value) : 0u, a.callback, Address(&control),
                                              a.shape ? Address(&shape) : 0u, a.keys, a.out});
            // Expect_Failure compares the returned code with the row's expected one and checks the
            // control against it.
            Expect_Failure(control, code, row.code);
            // Rows from "keys misaligned" on expect the low four bits of the keys address stored;
            // the earlier rows fail before that store and must leave the field untouched.
            EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (a.keys & 15) : Untouched);
        }

        const std::string home = Library("Homesort", descending);
        {
            SCOPED_TRACE(home + ": callback null");
            Sort_Control control = Fresh_Control(0, 0);
            double factor = 1.0;
            // Homesort with a null callback and null shape and data still reports
            // Status_Null_Pointer and stores no low bits.
            const int32_t code =
                Call_Export(Find_Export(home, home), {Address(&factor), 0u, Address(&control), 0u, 0u});
            Expect_Failure(control, code, Status_Null_Pointer);
            EXPECT_EQ(control.data_low_bits, Untouched);
        }
        // The rest of the Homesort checks are walked by a shared helper with the same unused
        // callback address.
        Walk_Home(home, 4, Fake_Callback);
    }
}

// With a null control block there is nowhere to store a status, so the return value is the only
// report.
TEST(CallbackSorts, NullControlStoresNothing) {
    for (bool descending : {false, true}) {
        Array_Shape shape{5};
        double factor = 1.0;
        const std::string rankel = Library("Rankel", descending), home = Library("Homesort", descending);
        EXPECT_EQ(Call_Export(Find_Export(rankel, rankel), {Address(&factor), Fake_Callback, 0u, Address(&shape), Src, Dst}),
                  Status_Null_Pointer);
        EXPECT_EQ(Call_Export(Find_Export(home, home), {Address(&factor), Fake_Callback, 0u, Address(&shape), Src}),
                  Status_Null_Pointer);
    }
}

// One item: the callback is never called and the factor never read.
TEST(CallbackSorts, CountOneShortcuts) {
    for (bool descending : {false, true}) {
        // The shared counter is reset per direction so that the final check sees only this
        // iteration's calls.
        calls = 0;
        const std::string rankel = Library("Rankel", descending), home = Library("Homesort", descending);
        Guarded_Array<uint32_t> out(1);
        out[0] = 77;
        Array_Shape shape{1};
        Sort_Control control = Fresh_Control(0, 0);
        // The factor address and the keys address are both 0 here, yet the call succeeds: with one
        // item neither is read.
        Expect_Shortcut(control, Call_Export(Find_Export(rankel, rankel),
                                             {0u, Address_Of(Signed_Compare), Address(&control), Address(&shape), 0u,
                                              out.address()}));
        // The only possible permutation of one item is {0}; the preset 77 proves it was actually
        // written.
        EXPECT_EQ(out[0], 0u);
        control = Fresh_Control(0, 0);
        Expect_Shortcut(control, Call_Export(Find_Export(home, home), {0u, Address_Of(Signed_Compare),
                                                                       Address(&control), Address(&shape), 0u}));
        // Neither library called the callback for a single item.
        EXPECT_EQ(calls, 0u);
    }
}

// ---- results ------------------------------------------------------------------------

TEST(CallbackSorts, Examples) {
    // Inc gives the positions of 1, 3, 5, 5; the two 5s keep input order 0 then 2, and Dec keeps
    // them in that order too.
    EXPECT_EQ(Rankel("Rankel_Call_Inc", {5, 3, 5, 1}, Signed_Compare), (std::vector<uint32_t>{3, 1, 0, 2}));
    EXPECT_EQ(Rankel("Rankel_Call_Dec", {5, 3, 5, 1}, Signed_Compare), (std::vector<uint32_t>{0, 2, 1, 3}));
    EXPECT_EQ(Homesort("Homesort_Call_Inc", {7, 2, 7, 5}, Signed_Compare), (std::vector<uint32_t>{2, 5, 7, 7}));
    EXPECT_EQ(Homesort("Homesort_Call_Dec", {7, 2, 7, 5}, Signed_Compare), (std::vector<uint32_t>{7, 7, 5, 2}));
    // 3000 random items, with their identity permutation and their ascending order as the expected
    // answers for an all-equal callback.
    std::vector<uint32_t> identity(3000), items(3000);
    std::iota(identity.begin(), identity.end(), 0u);
    std::mt19937 random(5);
    for (uint32_t& x : items) x = random();
    std::vector<uint32_t> ascending = items;
    std::sort(ascending.begin(), ascending.end());
    for (bool descending : {false, true}) {
        const std::string rankel = Library("Rankel", descending), home = Library("Homesort", descending);
        // Equal to the callback: lower unsigned value first, in both directions.
        EXPECT_EQ(Homesort(home, {0x0101, 0x0001}, Low_Byte_Compare), (std::vector<uint32_t>{0x0001, 0x0101}));
        EXPECT_EQ(Homesort(home, {0xFFFFFFFFu, 1}, Zero_Compare), (std::vector<uint32_t>{1, 0xFFFFFFFFu}));
        // A callback that finds everything equal: input order, or ascending values.
        EXPECT_EQ(Rankel(rankel, items, Zero_Compare, 0.0), identity);
        EXPECT_EQ(Homesort(home, items, Zero_Compare, 0.0), ascending);
    }
}

TEST(CallbackSorts, MatchReferenceOnAllShapes) {
    // Small sizes cover the sorts of two to five items; the larger ones give inputs of many runs.
    for (uint32_t n : {2u, 3u, 4u, 5u, 17u, 64u, 65u, 1000u, 2048u, 2049u, 9000u}) {
        for (Shape shape : {Shape::Random, Shape::All_Equal, Shape::Few_Distinct, Shape::Sorted, Shape::Reversed}) {
            // Seed n + shape gives each pair of size and shape its own items.
            const std::vector<uint32_t> items = Generate(shape, n, n + uint32_t(shape));
            for (double factor : {0.0, 1.0, 3.0})
                Expect_Both_Sorted(items, Signed_Compare, factor,
                                   "n=" + std::to_string(n) + " shape=" + std::to_string(int(shape)) +
                                       " factor=" + std::to_string(factor));
        }
    }
}

// The callback answers 0x80000000 and 0x7FFFFFFF (only the sign counts), and
// changes every register and state it may between calls.
TEST(CallbackSorts, ExtremeResultsAndClobberedState) {
    // Clobbering_Compare sorts, Signed_Compare gives the expected order, so only the library's
    // handling of extreme answers and changed registers is tested.
    for (uint32_t n : {4u, 100u, 5000u})
        for (Shape shape : {Shape::Random, Shape::Extremes})
            for (double factor : {0.0, 3.0})
                Expect_Both_Sorted(Generate(shape, n, n), Clobbering_Compare, factor,
                                   "n=" + std::to_string(n) + " shape=" + std::to_string(int(shape)),
                                   Signed_Compare);
}

TEST(CallbackSorts, CallbacksSeeTheirPromisedState) {
    // Both counters are reset so that the result checks count only this test's calls.
    state_faults = 0;
    calls = 0;
    const std::vector<uint32_t> items = Generate(Shape::Random, 3000, 11);
    Expect_Both_Sorted(items, State_Checking_Compare, 0.0, "state", Signed_Compare);
    // Proves the checking callback actually ran; zero faults would prove nothing otherwise.
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(state_faults, 0u);
}

// Random answers: the call returns, stays inside the arrays (guard pages on
// either side) and leaves a permutation.
TEST(CallbackSorts, InconsistentCallbackLeavesAPermutation) {
    // No order exists, so only the shape of the result is checked: a permutation, with no access
    // outside the arrays.
    for (uint32_t n : {2u, 3u, 4u, 7u, 33u, 300u, 2048u, 2049u, 20000u}) {
        for (Shape shape : {Shape::Random, Shape::Few_Distinct, Shape::All_Equal}) {
            const std::vector<uint32_t> items = Generate(shape, n, n * 7);
            std::vector<uint32_t> identity(n), sorted_items = items;
            std::iota(identity.begin(), identity.end(), 0u);
            std::sort(sorted_items.begin(), sorted_items.end());
            for (Placement placement : {Placement::Against_End, Placement::Against_Start}) {
                for (bool descending : {false, true}) {
                    SCOPED_TRACE("n=" + std::to_string(n) + " shape=" + std::to_string(int(shape)));
                    // Restarting the random answers per run makes a failing case reproducible on
                    // its own.
                    random_state = n;
                    std::vector<uint32_t> order =
                        Rankel(Library("Rankel", descending), items, Random_Compare, 0.0, placement);
                    // Sorting the returned indices must give 0..n-1 exactly once each; a lost or
                    // repeated index fails.
                    std::sort(order.begin(), order.end());
                    EXPECT_EQ(order, identity);
                    std::vector<uint32_t> result =
                        Homesort(Library("Homesort", descending), items, Random_Compare, 0.0, placement);
                    std::sort(result.begin(), result.end());
                    EXPECT_EQ(result, sorted_items);
                }
            }
        }
    }
}

// ---- the argument order of the callback in the leaves and merges -------------------

namespace {

std::vector<std::pair<uint32_t, uint32_t>> call_log;
int32_t SORTLIB_CALL Logging_Compare(uint32_t a, uint32_t b) {
    call_log.emplace_back(a, b);
    return Signed_Compare(a, b);
}

// The small sorts as a caller sees them: every question names the earlier
// item of a leaf first; a merge asks with the current item of the run that
// gave the last output first (the first run at the start).
struct Leaf_Model {
    // Inverts the sign reading, as the libraries do for Dec.
    bool descending;
    std::vector<std::pair<uint32_t, uint32_t>> log;

    // Logs the question in the argument order the library must use and answers whether x goes
    // first.
    bool First_First(uint32_t x, uint32_t y) {
        log.emplace_back(x, y);
        const int s = Sign(Signed_Compare(x, y));
        // Items are distinct in the test, so a 0 answer never occurs and the model needs no tie
        // rule.
        return descending ? s > 0 : s < 0;  // distinct items: never 0
    }
    std::vector<uint32_t> Sort_2(uint32_t x, uint32_t y) {
        return First_First(x, y) ? std::vector<uint32_t>{x, y} : std::vector<uint32_t>{y, x};
    }
    // Sorts the last two items first, then inserts the first by asking against p[0] and then p[1].
    std::vector<uint32_t> Sort_3(uint32_t x0, uint32_t x1, uint32_t x2) {
        const std::vector<uint32_t> p = Sort_2(x1, x2);
        if (First_First(x0, p[0])) return {x0, p[0], p[1]};
        if (First_First(x0, p[1])) return {p[0], x0, p[1]};
        return {p[0], p[1], x0};
    }
    // Sorts both pairs, then merges them: A against C first, then the questions that place the
    // remaining two.
    std::vector<uint32_t> Sort_4(const uint32_t* x) {
        const std::vector<uint32_t> ab = Sort_2(x[0], x[1]), cd = Sort_2(x[2], x[3]);
        const uint32_t A = ab[0], B = ab[1], C = cd[0], D = cd[1];
        if (First_First(A, C)) {
            if (First_First(B, C)) return {A, B, C, D};
            return First_First(B, D) ? std::vector<uint32_t>{A, C, B, D} : std::vector<uint32_t>{A, C, D, B};
        }
        // If D goes before A, both of C and D precede the pair A, B and no further question is
        // asked.
        if (!First_First(A, D)) return {C, D, A, B};
        return First_First(B, D) ? std::vector<uint32_t>{C, A, B, D} : std::vector<uint32_t>{C, A, D, B};
    }
    // Models the merge's argument order; the returned items are unused by the test except as input
    // to the next merge.
    std::vector<uint32_t> Merge(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        std::vector<uint32_t> out;
        size_t i = 0, j = 0;
        // Starts false, so the first question names the first run's item first.
        bool last_second = false;
        while (i < a.size() && j < b.size()) {
            // After the second run gave output, its item is asked first and the answer is inverted
            // to mean the same choice.
            const bool take_first = last_second ? !First_First(b[j], a[i]) : First_First(a[i], b[j]);
            out.push_back(take_first ? a[i++] : b[j++]);
            last_second = !take_first;
        }
        // Once a run is empty the rest of the other is appended without questions.
        out.insert(out.end(), a.begin() + i, a.end());
        out.insert(out.end(), b.begin() + j, b.end());
        return out;
    }
};

}  // namespace

// Every permutation of 2 to 5 distinct items in both directions: the logged questions must equal
// the model's exactly, in number, order and argument order.
TEST(CallbackSorts, ArgumentOrderInLeavesAndMerges) {
    for (uint32_t n : {2u, 3u, 4u, 5u}) {
        std::vector<uint32_t> items(n);
        // Distinct consecutive values starting at 10; next_permutation then walks all orders of
        // them.
        std::iota(items.begin(), items.end(), 10u);
        do {
            for (bool descending : {false, true}) {
                Leaf_Model model{descending, {}};
                const uint32_t* x = items.data();
                switch (n) {
                    case 2: model.Sort_2(x[0], x[1]); break;
                    case 3: model.Sort_3(x[0], x[1], x[2]); break;
                    case 4: model.Sort_4(x); break;
                    // Five items: a sorted pair and a sorted triple, then one merge of the two.
                    case 5: {
                        const std::vector<uint32_t> first = model.Sort_2(x[0], x[1]);
                        model.Merge(first, model.Sort_3(x[2], x[3], x[4]));
                        break;
                    }
                }
                for (const char* operation : {"Rankel", "Homesort"}) {
                    const std::string library = Library(operation, descending);
                    SCOPED_TRACE(library + " n=" + std::to_string(n));
                    call_log.clear();
                    // The first letter picks the operation; both must ask the same questions as
                    // the model.
                    if (operation[0] == 'R')
                        Rankel(library, items, Logging_Compare);
                    else
                        Homesort(library, items, Logging_Compare);
                    EXPECT_EQ(call_log, model.log);
                }
            }
        } while (std::next_permutation(items.begin(), items.end()));
    }
}

// ---- work bound: callbacks that are no order cost O(n log n) calls ---------------

namespace {

// The comma expression counts the call and then answers +1 whatever the items.
int32_t SORTLIB_CALL Always_After(uint32_t, uint32_t) { return ++calls, 1; }
int32_t SORTLIB_CALL Always_Before(uint32_t, uint32_t) { return ++calls, -1; }
// Never answers 0, so equal items get contradictory answers depending on argument order.
int32_t SORTLIB_CALL Never_Equal(uint32_t a, uint32_t b) { return ++calls, a < b ? -1 : 1; }
// A first answer against all the others: the ordered-input scan gives up at
// once and the quicksort meets a constant answer.
int32_t SORTLIB_CALL After_Once_Then_Before(uint32_t, uint32_t) { return ++calls == 1 ? 1 : -1; }
// The mirror of the row above: -1 first, then +1 for every later call.
int32_t SORTLIB_CALL Before_Once_Then_After(uint32_t, uint32_t) { return ++calls == 1 ? -1 : 1; }

struct Bad_Callback_Row {
    const char* what;
    Callback callback;
    Shape items;
};

// Each row pairs a callback with the shape of its items; the test reaches the last two rows by
// index, so their order matters.
const Bad_Callback_Row Bad_Callback_Rows[] = {
    {"always +1", Always_After, Shape::Random},
    {"always -1", Always_Before, Shape::Random},
    {"never 0, all items equal", Never_Equal, Shape::All_Equal},
    {"never 0, two values", Never_Equal, Shape::Few_Distinct},
    {"random signs", Random_Compare, Shape::Random},
    {"-1 once, then +1", Before_Once_Then_After, Shape::Random},
    {"+1 once, then -1", After_Once_Then_Before, Shape::Random},
};

// Calls of one sort of the items with the callback: status 0 (checked by
// the call helpers) and a permutation of the input.
uint64_t Counted_Calls(bool rankel, bool descending, const std::vector<uint32_t>& items, Callback compare,
                       double factor) {
    calls = 0;
    // Random_Compare's state is seeded by the item count so that the counted run is reproducible.
    random_state = uint32_t(items.size());
    if (rankel) {
        std::vector<uint32_t> order = Rankel(Library("Rankel", descending), items, compare, factor);
        // The count is taken before anything else could call back into the counter.
        const uint64_t count = calls;
        std::sort(order.begin(), order.end());
        for (uint32_t i = 0; i < order.size(); ++i)
            if (order[i] != i) return ADD_FAILURE() << "not a permutation", count;
        return count;
    }
    std::vector<uint32_t> result = Homesort(Library("Homesort", descending), items, compare, factor);
    const uint64_t count = calls;
    std::vector<uint32_t> expected = items;
    std::sort(result.begin(), result.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(result, expected) << "not a permutation";
    return count;
}

void Expect_Bounded(const Bad_Callback_Row& row, uint32_t n, bool rankel, bool descending, double factor) {
    std::vector<uint32_t> items = Generate(row.items, n, n + 3);
    // Masking the values -2..2 to their low bit leaves two values, 0 and 1.
    if (row.items == Shape::Few_Distinct)
        for (uint32_t& x : items) x &= 1;  // two values
    const uint64_t count = Counted_Calls(rankel, descending, items, row.callback, factor);
    // The bound is 4 n log2 n; for n = 20000 that is about 1.14 million calls, for a million items
    // about 79.7 million.
    EXPECT_LE(double(count), 4.0 * n * std::log2(double(n)))
        << row.what << (rankel ? " Rankel" : " Homesort") << (descending ? " Dec" : " Inc") << " n=" << n
        << " factor " << factor;
}

}  // namespace

TEST(CallbackSorts, AnyCallbackCostsAtMostFourNLog2NCalls) {
    for (const Bad_Callback_Row& row : Bad_Callback_Rows)
        for (bool rankel : {true, false})
            for (bool descending : {false, true})
                for (double factor : {0.0, 3.0}) Expect_Bounded(row, 20000, rankel, descending, factor);
    // A million items for the two answers the scan cannot cut short.
    Expect_Bounded(Bad_Callback_Rows[5], 1000000, true, false, 3.0);
    Expect_Bounded(Bad_Callback_Rows[6], 1000000, false, true, 0.0);
}

// ---- items already in order or in reverse order: n - 1 calls --------------------

namespace {

enum class Order_Shape { Ascending, Descending, All_Equal, Last_Pair_Swapped };

// Items whose low byte is the key of Low_Byte_Compare: the other bytes make
// equal keys different items, in random order within their run.
std::vector<uint32_t> Ordered_Items(Order_Shape shape, uint32_t n, uint32_t distinct, bool descending) {
    // Seeded by size and key count, so each case is reproducible.
    std::mt19937 random(n + distinct);
    std::vector<uint32_t> items(n);
    for (uint32_t& x : items)
        x = (random() & 0xFFFFFF00u) | (shape == Order_Shape::All_Equal ? 9 : random() % distinct);
    const auto by_key = [](uint32_t a, uint32_t b) { return (a & 0xFF) < (b & 0xFF); };
    // True for Ascending under Inc and for Descending under Dec: Ascending is always already in
    // the library's order, Descending exactly against it.
    const bool up = (shape == Order_Shape::Descending) == descending;
    if (up)
        std::stable_sort(items.begin(), items.end(), by_key);
    else
        std::stable_sort(items.rbegin(), items.rend(), by_key);
    // Swapping the middle and last item breaks the order in one place; only the results are
    // checked for this shape, not the call count.
    if (shape == Order_Shape::Last_Pair_Swapped) std::swap(items[n / 2], items[n - 1]);
    return items;
}

}  // namespace

// Ordered or exactly reversed input must cost at most n - 1 callback calls, e.g. 64 for n = 65,
// while the results still match the references.
TEST(CallbackSorts, OrderedInputCostsOneCallPerPair) {
    for (Order_Shape shape :
         {Order_Shape::Ascending, Order_Shape::Descending, Order_Shape::All_Equal, Order_Shape::Last_Pair_Swapped}) {
        for (uint32_t n : {65u, 3000u, 100000u}) {
            for (uint32_t distinct : {3u, 256u}) {
                for (bool descending : {false, true}) {
                    const std::vector<uint32_t> items = Ordered_Items(shape, n, distinct, descending);
                    SCOPED_TRACE("shape " + std::to_string(int(shape)) + " n=" + std::to_string(n) + " distinct " +
                                 std::to_string(distinct) + (descending ? " Dec" : " Inc"));
                    calls = 0;
                    // Factor 0.0 is used for both calls; each call count is read right after its
                    // own sort.
                    const std::vector<uint32_t> order =
                        Rankel(Library("Rankel", descending), items, Low_Byte_Compare, 0.0);
                    const uint32_t rankel_calls = calls;
                    calls = 0;
                    const std::vector<uint32_t> sorted =
                        Homesort(Library("Homesort", descending), items, Low_Byte_Compare, 0.0);
                    const uint32_t home_calls = calls;
                    EXPECT_EQ(order, Rankel_Reference(items, Low_Byte_Compare, descending));
                    EXPECT_EQ(sorted, Home_Reference(items, Low_Byte_Compare, descending));
                    // The swapped shape is checked for correct results only, with no bound on its
                    // calls.
                    if (shape != Order_Shape::Last_Pair_Swapped) {
                        EXPECT_LE(rankel_calls, n - 1);
                        EXPECT_LE(home_calls, n - 1);
                    }
                }
            }
        }
    }
}
