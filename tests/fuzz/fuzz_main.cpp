// The fuzzer's driver: one test per built library of the deliverable table.
//
//   fuzz_tests [gtest options] [--cases=N] [--seconds=S] [--seed=X|time] [--replay=CASE_SEED]
//              [--report] [--trace]
//
//   Fuzz.<Library>         random cases: N per library (default 150), or as
//                          many as fit in S seconds per library;
//   Groups.<Library>       the same for the group tables and lookups (C_, B_,
//                          S_) of every library whose row lists C_@;
//   Known_State.<Library>  fixed cases under a caller that unmasks every
//                          floating-point exception (x87 control word 0x0340,
//                          MXCSR 0x0000 and 0x1E80), with denormal and NaN
//                          inputs: every call returns normally, rightly, with
//                          the caller's state kept.
//
// --seed picks the base seed of the case seeds (default 1, so a test run
// repeats itself; "time" draws one and prints it).  A failing case prints its
// case seed; --replay=CASE_SEED with --gtest_filter=Fuzz.<Library> runs that
// one case again.  --report prints the number of cases per library, --trace
// every case with its time.  A Known_State test runs the library's families,
// its group tables included.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <map>
#include <sstream>

#include "fuzz/fuzz.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fuzz {

extern const char* const Deliverable_Table;
extern const char* const Built_Libraries;

namespace {

// ---- the families ----------------------------------------------------------------
//
// The fuzzer knows a family by its template name, the family column of the
// deliverable table.  To add a family when it lands:
//   1. write its generator and properties in one file of tests/fuzz (as
//      numeric_families.cpp does): a function that builds the case's input
//      from the Case (its seed, size, shape; the caller state and guard
//      placement to be used for the call), calls the library through
//      support::Call_Export(fn, args, c.caller) with its arrays in
//      support::Guarded_Array(n, c.placement), and reports every broken
//      property with ADD_FAILURE / EXPECT_*;
//   2. declare it in fuzz.hpp and add its line below, with a known-state
//      function when the family takes floating arguments of its own (as the
//      cut-off factor of Homesort), else nullptr: the known-state test then
//      runs the family's function on its special inputs.
// Built libraries of a family without a line are skipped with a note.
struct Family {
    const char* name;
    Family_Run run;
    Family_Unmasked unmasked;
};
const Family Families[] = {
    {"rankel_byte", Run_Rankel_Byte, nullptr},
    {"rankel_numeric", Run_Rankel_Numeric, nullptr},
    {"plainsort", Run_Plainsort, nullptr},
    {"duokey", Run_Records, nullptr}, {"lattix", Run_Records, nullptr},
    {"homesort", Run_Homesort, Unmasked_Homesort},
    {"utilities", Run_Utilities, nullptr},
    {"rankel_string", Run_Rankel_String, nullptr},
    {"plainsort_string", Run_Plainsort_String, nullptr},
    {"homesort_string", Run_Homesort_String, Unmasked_Homesort_String},
    {"rankel_call", Run_Rankel_Call, Unmasked_Call},
    {"homesort_call", Run_Homesort_Call, Unmasked_Call},
    // records and rows: here.
};

// ---- group tables and lookups ------------------------------------------------------
//
// Every built library whose row of the deliverable table lists C_@ gets a
// Groups test, with the group function of its family below: the family's
// sort, then C_, B_ and S_ against a plain walk (group_families.cpp).  A
// family whose keys the fuzzer cannot make yet has nullptr: its Groups test
// is skipped with a note.  The records and rows (lattix, duokey) add a key
// kind of records or rows in group_families.cpp (its Grouped, Expect_Bisect
// and Expect_Merge take any kind with Keys, Related, Compare and Sort) and
// their function here.
struct Group_Family {
    const char* name;
    Family_Run run;
};
const Group_Family Group_Families[] = {
    {"rankel_byte", Run_Groups_Numeric},
    {"rankel_numeric", Run_Groups_Numeric},
    {"rankel_string", Run_Groups_String},
    {"rankel_call", Run_Groups_Call},
    {"lattix", nullptr},
    {"duokey", nullptr},
};

// ---- options -----------------------------------------------------------------------

struct Options {
    uint64_t cases = 150;
    double seconds = 0;
    uint64_t seed = 1;
    bool replay = false;
    uint64_t replay_seed = 0;
    bool report = false;
    bool trace = false;
} options;

std::map<std::string, uint64_t> cases_run;

// ---- the case being run, for a crash report ------------------------------------------

char current_case[512];

void Crash_Report() {
    static const char head[] = "\nfuzz: the process faulted in ";
    const size_t length = strlen(current_case);
    if (length == 0) return;
#if defined(_WIN32)
    fputs(head, stderr);
    fputs(current_case, stderr);
    fputs("\n", stderr);
    fflush(stderr);
#else
    if (write(2, head, sizeof head - 1) < 0 || write(2, current_case, length) < 0 || write(2, "\n", 1) < 0) {}
#endif
}

#if defined(_WIN32)
LONG CALLBACK On_Exception(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    const bool fault = code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
                       code == EXCEPTION_STACK_OVERFLOW || code == EXCEPTION_PRIV_INSTRUCTION ||
                       (code >= 0xC000008Cu && code <= 0xC0000096u) ||  // floating-point and integer faults
                       code == 0xC00002B4u || code == 0xC00002B5u;      // SSE floating-point faults
    if (fault && current_case[0] != 0) {
        fprintf(stderr, "\nfuzz: exception 0x%08lX", (unsigned long)code);
        Crash_Report();
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
void Install_Crash_Report() { AddVectoredExceptionHandler(1, On_Exception); }
#else
void On_Signal(int signal_number) {
    Crash_Report();
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}
void Install_Crash_Report() {
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, On_Signal);
}
#endif

// ---- case seeds ----------------------------------------------------------------------

uint64_t Mix(uint64_t x) {
    x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDull;
    x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}

uint64_t Name_Hash(const std::string& s) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char ch : s) h = (h ^ ch) * 0x100000001B3ull;
    return h;
}

// Case i of a library: random, with its low bit the parity of i, which puts
// the guard page after and before the arrays in turn.
uint64_t Case_Seed(const std::string& library, uint64_t i) {
    return (Mix(options.seed ^ Mix(Name_Hash(library) + i)) & ~uint64_t(1)) | (i & 1);
}

std::string Hex(uint64_t x) {
    char text[24];
    snprintf(text, sizeof text, "0x%016llX", (unsigned long long)x);
    return text;
}

void Set_Current(const std::string& test, const Case& c) {
    snprintf(current_case, sizeof current_case, "%s, %s", test.c_str(), Describe(c).c_str());
}

// ---- the tests -------------------------------------------------------------------------

class Fuzz_Test : public testing::Test {
public:
    Fuzz_Test(Row row, Family_Run run, std::string suite) : row_(std::move(row)), run_(run), suite_(std::move(suite)) {}
    void TestBody() override {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::duration<double>(options.seconds);
        const bool timed = options.seconds > 0 && !options.replay;
        uint64_t i = 0;
        for (;; ++i) {
            if (options.replay) {
                if (i == 1) break;
            } else if (timed ? (i > 0 && clock::now() >= deadline) : i >= options.cases) {
                break;
            }
            const uint64_t seed = options.replay ? options.replay_seed : Case_Seed(row_.name, i);
            const Case c = Case_From_Seed(seed);
            Set_Current(suite_ + "." + row_.name, c);
            {
                SCOPED_TRACE(Describe(c));
                const auto t0 = clock::now();
                run_(row_, c);
                if (options.trace) printf("%s %.3f s\n", Describe(c).c_str(), std::chrono::duration<double>(clock::now() - t0).count());
            }
            if (HasFailure()) {
                ADD_FAILURE() << "failing case of " << row_.name << ": " << Describe(c)
                              << "\n  replay: fuzz_tests --gtest_filter=" << suite_ << "." << row_.name
                              << " --replay=" << Hex(seed);
                ++i;
                break;
            }
        }
        current_case[0] = 0;
        cases_run[suite_ == "Fuzz" ? row_.name : row_.name + " (" + suite_ + ")"] = i;
    }

private:
    Row row_;
    Family_Run run_;
    std::string suite_;
};

class Known_State_Test : public testing::Test {
public:
    // family or groups may be null.
    Known_State_Test(Row row, const Family* family, Family_Run groups)
        : row_(std::move(row)), family_(family), groups_(groups) {}
    void TestBody() override {
        uint64_t seed = 0;
        for (uint32_t mxcsr : {0x0000u, 0x1E80u}) {
            for (uint32_t n : {1u, 2u, 3u, 17u, 300u, 5000u}) {
                for (int repeat = 0; repeat < 6; ++repeat, ++seed) {
                    const Case c = Unmasked_Case(seed, n, Shape::Specials, mxcsr);
                    Set_Current("Known_State." + row_.name, c);
                    SCOPED_TRACE(Describe(c));
                    if (family_ != nullptr) {
                        if (family_->unmasked != nullptr && repeat == 0) family_->unmasked(row_, c);
                        family_->run(row_, c);
                    }
                    if (groups_ != nullptr && !HasFailure()) groups_(row_, c);
                    if (HasFailure()) return;
                }
            }
        }
        current_case[0] = 0;
    }

private:
    Row row_;
    const Family* family_;
    Family_Run groups_;
};

std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::vector<Row> Table() {
    std::vector<Row> rows;
    std::istringstream in(Deliverable_Table);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        std::string exports;
        if (!(fields >> row.name >> row.family >> row.key >> row.key2 >> row.direction >> exports)) continue;
        for (std::string& e : Split(exports, ',')) {
            const size_t at = e.find('@');
            if (at != std::string::npos) e.replace(at, 1, row.name);
            row.exports.push_back(e);
        }
        rows.push_back(row);
    }
    return rows;
}

// A test that only says why it does not run.
void Register_Skip(const char* suite, const std::string& name, const std::string& note) {
    testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, __FILE__, __LINE__, [note]() -> testing::Test* {
        struct Skip : testing::Test {
            std::string note;
            void TestBody() override { GTEST_SKIP() << note; }
        };
        auto* t = new Skip;
        t->note = note;
        return t;
    });
}

void Register_Tests() {
    const std::vector<std::string> built = Split(Built_Libraries, ' ');
    for (const Row& row : Table()) {
        if (std::find(built.begin(), built.end(), row.name) == built.end()) continue;  // not built here
        const Family* family = nullptr;
        for (const Family& f : Families)
            if (row.family == f.name) family = &f;
        if (family == nullptr) {
            Register_Skip("Fuzz", row.name, "no fuzzer for the family " + row.family);
        } else {
            testing::RegisterTest("Fuzz", row.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                  [row, run = family->run]() -> testing::Test* { return new Fuzz_Test(row, run, "Fuzz"); });
        }
        Family_Run groups = nullptr;
        if (std::find(row.exports.begin(), row.exports.end(), "C_" + row.name) != row.exports.end()) {
            for (const Group_Family& g : Group_Families)
                if (row.family == g.name) groups = g.run;
            if (groups == nullptr) {
                Register_Skip("Groups", row.name, "no group-table fuzzer for the family " + row.family);
            } else {
                testing::RegisterTest("Groups", row.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                      [row, groups]() -> testing::Test* { return new Fuzz_Test(row, groups, "Groups"); });
            }
        }
        if (family != nullptr || groups != nullptr)
            testing::RegisterTest("Known_State", row.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                  [row, family, groups]() -> testing::Test* {
                                      return new Known_State_Test(row, family, groups);
                                  });
    }
}

bool Parse_Option(const char* arg) {
    auto value = [&](const char* name) -> const char* {
        const size_t n = strlen(name);
        return strncmp(arg, name, n) == 0 ? arg + n : nullptr;
    };
    if (const char* v = value("--cases=")) options.cases = strtoull(v, nullptr, 0);
    else if (const char* v = value("--seconds=")) options.seconds = atof(v);
    else if (const char* v = value("--seed=")) {
        if (strcmp(v, "time") == 0) {
            options.seed = Mix(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
            printf("fuzz: base seed %s\n", Hex(options.seed).c_str());
        } else {
            options.seed = strtoull(v, nullptr, 0);
        }
    } else if (const char* v = value("--replay=")) {
        options.replay = true;
        options.replay_seed = strtoull(v, nullptr, 0);
    } else if (strcmp(arg, "--report") == 0) {
        options.report = true;
    } else if (strcmp(arg, "--trace") == 0) {
        options.trace = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- cases ------------------------------------------------------------------------------

const char* Shape_Name(Shape shape) {
    static const char* const names[Shape_Count] = {"uniform",  "random-bits", "all-equal",  "two-values",
                                                   "few-distinct", "sorted",  "reversed",   "organ-pipe",
                                                   "sawtooth", "one-bucket",  "specials"};
    return names[int(shape)];
}

namespace {
// Caller states: the x87 control word and MXCSR the library finds.
struct Fp_Setting {
    uint16_t x87_word;
    uint32_t mxcsr;
};
const Fp_Setting Caller_Settings[] = {
    {0x037F, 0x1F80},  // the usual defaults
    {0x0340, 0x0000},  // every exception unmasked in both units
    {0x027F, 0x9FC0},  // 53-bit precision; flush-to-zero and denormals-are-zero
    {0x007F, 0x1E80},  // 24-bit precision; the denormal exception unmasked
    {0x0F7F, 0x7F80},  // rounding toward zero in both units
    {0x077F, 0x3F80},  // rounding down
    {0x0B7F, 0x5F80},  // rounding up
    {0x0040, 0x8040},  // 24-bit precision, all unmasked; denormals-are-zero and flush-to-zero, all unmasked
    {0x037F, 0x1FBF},  // every MXCSR exception flag already set
};
}  // namespace

Case Case_From_Seed(uint64_t seed) {
    Random r(seed);
    Case c{};
    c.seed = seed;
    const uint32_t size_class = r.below(1000);
    if (size_class < 10) c.n = 0;
    else if (size_class < 400) c.n = 1 + r.below(16);
    else if (size_class < 650) c.n = 17 + r.below(240);
    else if (size_class < 850) c.n = 257 + r.below(3840);
    else if (size_class < 975) c.n = 4097 + r.below(61440);
    else c.n = 65537 + r.below(250000);
    c.shape = Shape(r.below(Shape_Count));
    const Fp_Setting& s = Caller_Settings[r.below(sizeof Caller_Settings / sizeof Caller_Settings[0])];
    c.caller.x87_word = s.x87_word;
    c.caller.mxcsr = s.mxcsr;
    c.caller.stack_shift = 4 * r.below(4);
    c.placement = (seed & 1) ? support::Placement::Against_Start : support::Placement::Against_End;
    c.tick_flag = r.below(2);
    return c;
}

Case Unmasked_Case(uint64_t seed, uint32_t n, Shape shape, uint32_t mxcsr) {
    Case c{};
    c.seed = Mix(seed + 0x5EED);
    c.n = n;
    c.shape = shape;
    c.caller.x87_word = 0x0340;
    c.caller.mxcsr = mxcsr;
    c.caller.stack_shift = 4 * uint32_t(seed & 3);
    c.placement = (seed & 1) ? support::Placement::Against_Start : support::Placement::Against_End;
    c.tick_flag = uint32_t(seed >> 1) & 1;
    return c;
}

std::string Describe(const Case& c) {
    char text[256];
    snprintf(text, sizeof text,
             "case seed %s: n %u, %s keys, caller x87 word 0x%04X, MXCSR 0x%04X, stack shift %u, guard %s, tick flag %u",
             Hex(c.seed).c_str(), c.n, Shape_Name(c.shape), c.caller.x87_word, c.caller.mxcsr, c.caller.stack_shift,
             c.placement == support::Placement::Against_End ? "after" : "before", c.tick_flag);
    return text;
}

}  // namespace fuzz

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (!fuzz::Parse_Option(argv[i])) {
            fprintf(stderr, "fuzz_tests: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    fuzz::Install_Crash_Report();
    fuzz::Register_Tests();
    const int result = RUN_ALL_TESTS();
    uint64_t total = 0;
    for (const auto& [library, count] : fuzz::cases_run) {
        total += count;
        if (fuzz::options.report) printf("fuzz: %-26s %llu cases\n", library.c_str(), (unsigned long long)count);
    }
    printf("fuzz: %llu random cases in %zu libraries\n", (unsigned long long)total, fuzz::cases_run.size());
    return result;
}
