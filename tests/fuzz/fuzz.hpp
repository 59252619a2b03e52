// The differential fuzzer: random cases against every built library of the
// deliverable table, checked by properties of the result (a permutation, in
// order, stable, the same bit patterns, the caller's registers and
// floating-point state kept) rather than by a second implementation.
//
// A case is fully determined by its 64-bit case seed: the size, the input
// shape, the caller's floating-point state and stack alignment, the guard
// placement and the keys all come from it, so a failing case is replayed by
// its seed alone (see fuzz_main.cpp for the command line).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "include/sortlib.h"
#include "support/checked_call.hpp"
#include "support/guard.hpp"

namespace support {
class Workspace;
}

namespace fuzz {

// One row of the deliverable table.
struct Row {
    std::string name;       // library file name, also the main export
    std::string family;     // template name: libraries/<family>.cpp.in
    std::string key;        // Byte, Int4, Uint4, Int8, Real4, Real8, Real10, String, Call or -
    std::string key2;       // second key type of two-key families, or -
    std::string direction;  // Inc, Dec or -
    std::vector<std::string> exports;
    bool descending() const { return direction == "Dec"; }
};

// A small, fast generator (splitmix64): every random choice of a case.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return uint32_t((next() >> 32) * n >> 32); }  // 0..n-1
    bool chance(uint32_t percent) { return below(100) < percent; }
    // For std::shuffle.
    using result_type = uint64_t;
    static constexpr uint64_t min() { return 0; }
    static constexpr uint64_t max() { return ~uint64_t(0); }
    uint64_t operator()() { return next(); }

private:
    uint64_t state_;
};

// How the keys of a case are laid out.
enum class Shape {
    Uniform,       // uniform over the type (floats: a wide range)
    Random_Bits,   // every bit pattern (NaNs, denormals, malformed Real10 included)
    All_Equal,
    Two_Values,
    Few_Distinct,  // a handful of values, edges among them
    Sorted,
    Reversed,
    Organ_Pipe,    // ascending, then descending
    Sawtooth,      // short ascending runs
    One_Bucket,    // every key close together: one bucket of the library's map
    Specials,      // NaNs of both signs with payloads, -0/+0, denormals, infinities, edges
};
constexpr int Shape_Count = 11;
const char* Shape_Name(Shape shape);

// Everything one case needs besides its keys.
struct Case {
    uint64_t seed;                    // the case seed; also seeds the keys
    uint32_t n;                       // element count (or the family's own size measure)
    Shape shape;
    support::Caller_State caller;
    support::Placement placement;     // guard page after (Against_End) or before the arrays
    uint32_t tick_flag;
};

// The case of a seed: sizes weighted to small with a few large ones, one of
// the caller states, every stack alignment, the guard placement alternating.
Case Case_From_Seed(uint64_t seed);

// A fixed caller state that unmasks everything: the known-state test.
Case Unmasked_Case(uint64_t seed, uint32_t n, Shape shape, uint32_t mxcsr);

std::string Describe(const Case& c);

// A family's fuzz routine: generates the case's input for the library of the
// row, calls it, and reports every broken property as a test failure.
using Family_Run = void (*)(const Row& row, const Case& c);

// The known-state test of a family: the inputs that meet the libraries' own
// floating-point work hardest (denormals, NaNs, and the family's own
// floating arguments such as the cut-off factor), under the given caller
// state; every call must return normally with the right result.
using Family_Unmasked = void (*)(const Row& row, const Case& c);

// ---- shared by the families (numeric_families.cpp) -------------------------------

// One workspace for every call that needs one.
support::Workspace& Shared_Workspace();

// The frame's fields after a sort call with n elements that returned code.
void Expect_Frame(const Sort_Control& control, int32_t code, int32_t expected, uint32_t n, uint32_t data);

// Whether out holds every number below n once; a failure says where not.
bool Expect_Permutation(uint32_t n, const uint32_t* out);

// The call of an in-place sort with a cut-off factor: (factor, [callback,]
// control, shape, data[, out]), without the callback and out when they are 0,
// the factor against a guard page.  Checks the frame's fields against the
// status the call must give (expected) and returns the code.
int32_t Call_With_Factor(const Row& row, const Case& c, double factor, uint32_t callback, uint32_t data, uint32_t out,
                         int32_t& expected);

// Cut-off factors: ordinary ones, the clamped ranges, and the denormals that
// meet the factor's arithmetic hardest; Random_Factor draws among them, from
// 0 to 4 and now and then an infinite or NaN one.
constexpr size_t Cutoff_Factor_Count = 15;
extern const double Cutoff_Factors[Cutoff_Factor_Count];
double Random_Factor(Random& r);

// ---- the families ---------------------------------------------------------------
// Each family's generator and properties live in one file of tests/fuzz and
// are registered in the table of fuzz_main.cpp.
void Run_Rankel_Byte(const Row& row, const Case& c);
void Run_Rankel_Numeric(const Row& row, const Case& c);
void Run_Records(const Row& row, const Case& c);  // Duokey_ and Lattix_
void Run_Plainsort(const Row& row, const Case& c);
void Run_Homesort(const Row& row, const Case& c);
void Unmasked_Homesort(const Row& row, const Case& c);
void Run_Utilities(const Row& row, const Case& c);
// string_call_families.cpp
void Run_Rankel_String(const Row& row, const Case& c);
void Run_Plainsort_String(const Row& row, const Case& c);
void Run_Homesort_String(const Row& row, const Case& c);
void Unmasked_Homesort_String(const Row& row, const Case& c);
void Run_Rankel_Call(const Row& row, const Case& c);
void Run_Homesort_Call(const Row& row, const Case& c);
void Unmasked_Call(const Row& row, const Case& c);

// ---- group tables and lookups -------------------------------------------------------
// Every library whose row lists C_@ (with B_@ and S_@) gets these cases:
// its sort, then C_ in count and fill mode, capacities above and below the
// group count, B_ and S_ (group_families.cpp).  The key kind comes from the
// row: numeric and Byte keys, String and Call keys.
void Run_Groups_Numeric(const Row& row, const Case& c);
void Run_Groups_String(const Row& row, const Case& c);
void Run_Groups_Call(const Row& row, const Case& c);

}  // namespace fuzz
