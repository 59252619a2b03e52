// The two-block record sorts Duokey_<T1>_<T2>_<Dir> and the matrix row sorts
// Lattix_<T>_<Dir>: one table of members, each held against a stable sort
// of record (row) numbers with a field-by-field comparison written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/record_tables.hpp"
#include "support/sort_call.hpp"

using namespace support;
using namespace support::numeric_keys;
using namespace support::record_tables;

// The libraries' thresholds: up to Small_Limit records the bucket pass is
// sized to the count; buckets of Presorted_Least or more are scanned for
// order; buckets of Split_Least .. Split_Most records of the short pass are
// split again on their first keys.
constexpr uint32_t Small_Limit = 65536, Presorted_Least = 8, Split_Least = 16, Split_Most = 16384;

// ---- the differential tests -----------------------------------------------------------

TEST(RowRecord, EveryMemberMatchesStableSort) {
    uint32_t seed = 1;
    for (const Member& m : Members()) {
        bool first_shape = true;
        for (const auto& [a, b] : Shapes(m)) {
            const Layout layout = Layout_Of(m, a, b);
            for (Fill fill : {Fill::Ties, Fill::Edges, Fill::Random_Bits, Fill::Small_First}) {
                // The first shape: every leaf sorter with ties, a run-table
                // size and a bucket past the cut-off with every fill.  The
                // deeper shapes: the fills that reach their late fields.
                std::vector<uint32_t> sizes;
                if (first_shape)
                    sizes = fill == Fill::Ties ? std::vector<uint32_t>{2, 3, 4, 5, 40, 700} : std::vector<uint32_t>{40, 700};
                else if (fill != Fill::Random_Bits)
                    sizes = fill == Fill::Ties ? std::vector<uint32_t>{5, 700} : std::vector<uint32_t>{700};
                for (uint32_t n : sizes) {
                    const Table table = Make_Table(layout, n, fill, ++seed);
                    Expect_Sorted(m, table, Fill_Name(fill));
                }
            }
            first_shape = false;
        }
    }
}

TEST(RowRecord, GuardPagesOnBothSides) {
    // Fields are read at negative offsets from the items: with the data
    // against the page before it, a read before record 0 faults.
    uint32_t seed = 500;
    for (const Member& m : Members()) {
        const auto [a, b] = Shapes(m)[1];
        const Table table = Make_Table(Layout_Of(m, a, b), 300, Fill::Ties, ++seed);
        Expect_Sorted(m, table, "data at its page start", Placement::Against_Start);
    }
}

TEST(RowRecord, LargerBucketsGoThroughTheQuicksort) {
    // Few leading values: buckets of thousands of records, many of them equal.
    uint32_t seed = 900;
    for (const Member& m : Members()) {
        const auto [a, b] = Shapes(m)[0];
        Expect_Sorted(m, Make_Table(Layout_Of(m, a, b), 9000, Fill::Ties, ++seed), "ties");
    }
}

TEST(RowRecord, OneBucketAboveTheCubeRootSize) {
    // 262,145 records of one first key: the cut-off becomes the cube root.
    const Member inc{"Duokey_Real4_Real8_Inc", false, Type::Real4, Type::Real8, false};
    const Member dec{"Duokey_Real4_Real8_Dec", false, Type::Real4, Type::Real8, true};
    Layout layout{Type::Real4, Type::Real8, 2, 1};
    Table table{layout, 262145, std::vector<uint8_t>(size_t(262145) * layout.Width())};
    std::mt19937 random(77);
    for (uint32_t r = 0; r < table.n; ++r) {
        const float first[2] = {1.5f, float(random() % 3)};
        const double second = double(random() % 1000);
        std::memcpy(table.bytes.data() + size_t(r) * 16, first, 8);
        std::memcpy(table.bytes.data() + size_t(r) * 16 + 8, &second, 8);
    }
    Expect_Sorted(inc, table, "one bucket");
    Expect_Sorted(dec, table, "one bucket");
}

// ---- order already in the input ----------------------------------------------------------

namespace {

Member Find_Member(const std::string& name) {
    for (const Member& m : Members())
        if (m.name == name) return m;
    ADD_FAILURE() << name << " is not a member";
    return Member{};
}

enum class Arrangement { Sorted, Reversed, Organ_Pipe, Sorted_Buckets, Reversed_Buckets };
const char* Arrangement_Name(Arrangement a) {
    switch (a) {
        case Arrangement::Sorted: return "sorted";
        case Arrangement::Reversed: return "reversed";
        case Arrangement::Organ_Pipe: return "organ pipe";
        case Arrangement::Sorted_Buckets: return "sorted but the first field";
        case Arrangement::Reversed_Buckets: return "reversed but the first field";
    }
    return "?";
}

// The table's records in ascending record order (equal records keep their
// order), in reverse, rising then falling, or sorted (reversed) and then
// given first fields from a few values drawn at random, so that every
// bucket is in order (in reverse order) by the fields after the first.
Table Arranged(const Table& table, Arrangement arrangement, uint32_t seed) {
    std::vector<uint32_t> order = Reference(table, false);
    if (arrangement == Arrangement::Reversed || arrangement == Arrangement::Reversed_Buckets)
        std::reverse(order.begin(), order.end());
    if (arrangement == Arrangement::Organ_Pipe) {
        std::vector<uint32_t> pipe;
        for (size_t k = 0; k < order.size(); k += 2) pipe.push_back(order[k]);
        for (size_t k = order.size() - 1 - (order.size() % 2 == 0 ? 0 : 1); k < order.size(); k -= 2) pipe.push_back(order[k]);
        order = pipe;
    }
    const uint32_t w = table.layout.Width();
    Table out{table.layout, table.n, std::vector<uint8_t>(table.bytes.size())};
    for (uint32_t r = 0; r < table.n; ++r)
        std::memcpy(out.bytes.data() + size_t(r) * w, table.bytes.data() + size_t(order[r]) * w, w);
    if ((arrangement == Arrangement::Sorted_Buckets || arrangement == Arrangement::Reversed_Buckets) && table.n > 0) {
        std::mt19937 random(seed);
        const uint32_t size = Info(table.layout.t1).size;
        for (uint32_t r = 0; r < table.n; ++r)
            std::memcpy(out.bytes.data() + size_t(r) * w, table.bytes.data() + size_t(random() % std::min(table.n, 5u)) * w, size);
    }
    return out;
}

// Every leading field of every record equal to record 0's: the order is
// decided by the later fields alone.
Table Equal_Leading_Fields(Table table, uint32_t fields) {
    const uint32_t w = table.layout.Width();
    const uint32_t bytes = table.layout.Offset(std::min(fields, table.layout.Fields() - 1));
    for (uint32_t r = 1; r < table.n; ++r) std::memcpy(table.bytes.data() + size_t(r) * w, table.bytes.data(), bytes);
    return table;
}

}  // namespace

TEST(RowRecord, PresortedInputEveryMember) {
    // Record sizes around the bucket scan's least size and the split's
    // least, ties in every field, both placements of the guard pages.
    uint32_t seed = 1300;
    for (const Member& m : Members()) {
        const auto [a, b] = Shapes(m)[1];
        for (uint32_t n : {2u, Presorted_Least - 1, Presorted_Least, Split_Least - 1, Split_Least, 300u}) {
            const Table base = Make_Table(Layout_Of(m, a, b), n, n % 2 ? Fill::Ties : Fill::Edges, ++seed);
            for (Arrangement arrangement : {Arrangement::Sorted, Arrangement::Reversed, Arrangement::Organ_Pipe,
                                            Arrangement::Sorted_Buckets, Arrangement::Reversed_Buckets}) {
                const Table table = Arranged(base, arrangement, seed);
                Expect_Sorted(m, table, Arrangement_Name(arrangement),
                              n % 3 ? Placement::Against_End : Placement::Against_Start);
            }
            Expect_Sorted(m, Equal_Leading_Fields(base, a), "equal leading fields");
            Expect_Sorted(m, Arranged(Equal_Leading_Fields(base, a), Arrangement::Reversed, seed),
                          "equal leading fields, reversed");
        }
    }
}

TEST(RowRecord, AroundTheShortPassLimit) {
    // Integer, floating and Byte first keys in each direction, on both
    // sides of the count-sized pass: random, reversed (for Dec: sorted) and
    // organ-pipe input.
    const char* names[] = {"Duokey_Int8_Real8", "Duokey_Byte_Int4", "Lattix_Real4"};
    uint32_t seed = 1700;
    for (const char* stem : names)
        for (uint32_t n : {Small_Limit, Small_Limit + 1}) {
            const Member inc = Find_Member(std::string(stem) + "_Inc");
            const auto [a, b] = Shapes(inc)[0];
            const Table base = Make_Table(Layout_Of(inc, a, b), n, Fill::Ties, ++seed);
            const Table reversed = Arranged(base, Arrangement::Reversed, seed);
            const Table pipe = Arranged(base, Arrangement::Organ_Pipe, seed);
            for (const Member& m : {inc, Find_Member(std::string(stem) + "_Dec")}) {
                Expect_Sorted(m, base, "ties");
                Expect_Sorted(m, reversed, "reversed", Placement::Against_Start);
                Expect_Sorted(m, pipe, "organ pipe", Placement::Against_Start);
            }
        }
}

TEST(RowRecord, ShortPassSplitsCrowdedBuckets) {
    // Floating first keys of one exponent fill few counters of the short
    // pass: buckets on both sides of the split's bounds, split or sorted
    // whole; ties in the later fields.
    std::mt19937 random(31);
    for (const char* stem : {"Lattix_Real8", "Duokey_Real4_Real8"})
        for (uint32_t crowd : {Split_Least - 1, Split_Least, Split_Most, Split_Most + 1})
            for (const char* dir : {"_Inc", "_Dec"}) {
                const Member m = Find_Member(std::string(stem) + dir);
                const Layout layout = Layout_Of(m, 2, 1);
                // crowd records of [1, 2) among values spread far apart.
                const uint32_t n = crowd + 40;
                Table table{layout, n, std::vector<uint8_t>(size_t(n) * layout.Width())};
                for (uint32_t r = 0; r < n; ++r) {
                    const double first = r < crowd ? 1.0 + double(random() % 1000) / 1000.0 : std::ldexp(1.0, int(random() % 600) - 300);
                    const double later = double(random() % 3);
                    for (uint32_t f = 0; f < layout.Fields(); ++f) {
                        uint8_t* p = table.bytes.data() + size_t(r) * layout.Width() + layout.Offset(f);
                        const double v = f == 0 ? first : later;
                        if (layout.Field_Type(f) == Type::Real4) {
                            const float x = float(v);
                            std::memcpy(p, &x, 4);
                        } else {
                            std::memcpy(p, &v, 8);
                        }
                    }
                }
                Expect_Sorted(m, table, "crowded bucket of " + std::to_string(crowd));
            }
}

// ---- the check tables --------------------------------------------------------------------

namespace {

// Fabricated addresses: the checks compare them and touch no memory.
constexpr uint32_t Ws = 0x10000000u, Data = 0x20000010u, Index = 0x30000000u, N = 100;

struct Call_Args {
    uint32_t ws = Ws;
    bool shape = true;
    uint32_t n = N, a = 0, b = 0;  // rows: a = columns
    uint32_t data = Data, index = Index;
};

struct Check {
    std::string what;
    Call_Args args;
    int32_t code;
    bool low_bits_written;
};

// The checks of the data and index pointers, the same for records and rows:
// each row passes every earlier check and fails its own; the last rows show
// what the table accepts by failing a later check.  width: the record width
// of the defaults, m: the data alignment.
void Add_Pointer_Checks(std::vector<Check>& rows, const Call_Args& d, uint32_t width, uint32_t m) {
    auto with = [&](auto change) {
        Call_Args a = d;
        change(a);
        return a;
    };
    const uint32_t page = 0x1000;
    const std::vector<Check> more = {
        {"data null", with([](Call_Args& a) { a.data = 0; }), Status_Null_Pointer, false},
        {"data end wraps", with([&](Call_Args& a) { a.data = 0u - page; a.n = page / width + 1; }), Status_Data_End, false},
        {"index null (data ending at 2^32 passes)", with([&](Call_Args& a) { a.data = 0u - N * width; a.index = 0; }),
         Status_Null_Pointer, true},
        {"data misaligned", with([&](Call_Args& a) { a.data += m / 2; a.index = 0; }), Status_Data_Misaligned, true},
        {"index null", with([](Call_Args& a) { a.index = 0; }), Status_Null_Pointer, true},
        {"index misaligned", with([](Call_Args& a) { a.index += 2; }), Status_Output_Misaligned, true},
        {"index end wraps", with([](Call_Args& a) { a.index = 0xFFFFFF00u; a.n = 0x41; }), Status_Output_End, true},
        {"index starts inside data", with([&](Call_Args& a) { a.index = Data + N * width - 4; }),
         Status_Data_Output_Overlap, true},
        {"data starts inside index", with([&](Call_Args& a) { a.data = Index + 4 * N - 16; }),
         Status_Data_Output_Overlap, true},
        {"workspace overlaps data", with([&](Call_Args& a) { a.data = Ws + 0x280000 - 16; a.index = 0x40000000u; }),
         Status_Workspace_Data_Overlap, true},
        {"data reaches into workspace", with([&](Call_Args& a) { a.data = Ws - 16; a.n = std::max(2u, 16 / width + 1); }),
         Status_Workspace_Data_Overlap, true},
        {"workspace overlaps index", with([](Call_Args& a) { a.index = Ws + 0x27FFFC; }),
         Status_Workspace_Output_Overlap, true},
        {"workspace ending at 2^32", with([](Call_Args& a) { a.ws = 0xFFD80000u; a.index += 2; }),
         Status_Output_Misaligned, true},
        {"index right after data", with([&](Call_Args& a) { a.data = Index - N * width; a.ws = Index + 4 * N - 16; }),
         Status_Workspace_Output_Overlap, true},
        {"index ending at 2^32", with([](Call_Args& a) { a.index = 0u - 4 * N; a.ws = 0xFFD80000u; }),
         Status_Workspace_Output_Overlap, true},
    };
    rows.insert(rows.end(), more.begin(), more.end());
}

// The checks before the shape's own: workspace, shape, count.
void Add_Count_Checks(std::vector<Check>& rows, const Call_Args& d) {
    auto with = [&](auto change) {
        Call_Args a = d;
        change(a);
        return a;
    };
    const std::vector<Check> more = {
        {"workspace null", with([](Call_Args& a) { a.ws = 0; }), Status_Null_Pointer, false},
        {"workspace misaligned", with([](Call_Args& a) { a.ws = Ws + 8; }), Status_Workspace_Misaligned, false},
        {"workspace end wraps", with([](Call_Args& a) { a.ws = 0xFFD80010u; }), Status_Workspace_End, false},
        {"shape null", with([](Call_Args& a) { a.shape = false; }), Status_Null_Pointer, false},
        {"count zero", with([](Call_Args& a) { a.n = 0; }), Status_Zero_Count, false},
        {"count one, index null", with([](Call_Args& a) { a.n = 1; a.index = 0; }), Status_Null_Pointer, false},
        {"count above 0x3FFFFFFF, before the fields", with([](Call_Args& a) { a.n = 0x40000000u; a.a = 0; a.b = 0; }),
         Status_Count_Limit, false},
    };
    rows.insert(rows.end(), more.begin(), more.end());
}

std::vector<Check> Check_Table(const Member& m) {
    std::vector<Check> rows;
    const uint32_t s1 = Info(m.t1).size, s2 = Info(m.t2).size;
    Call_Args d;
    d.a = Unit_A(m);
    d.b = m.rows ? 0 : Unit_B(m);
    auto with = [&](auto change) {
        Call_Args a = d;
        change(a);
        return a;
    };
    Add_Count_Checks(rows, d);
    if (m.rows) {
        const uint32_t limit = 0x80000000u / s1;
        rows.push_back({"columns zero (the count limit passes)", with([](Call_Args& a) { a.n = 0x3FFFFFFF; a.a = 0; }),
                        Status_Zero_Count, false});
        if (m.t1 == Type::Byte)
            rows.push_back({"columns not a multiple of 4, before the limit", with([](Call_Args& a) { a.a = 0x80000006u; }),
                            Status_Width_Not_Multiple, false});
        rows.push_back({"columns above the limit", with([&](Call_Args& a) { a.a = limit + (m.t1 == Type::Byte ? 4 : 1); }),
                        Status_Width_Too_Large, false});
        rows.push_back({"columns at the limit pass, size beyond 32 bits", with([&](Call_Args& a) { a.n = 2; a.a = limit; }),
                        Status_Size_Overflow, false});
    } else {
        const uint32_t ua = Unit_A(m), ub = Unit_B(m);
        const uint32_t l1 = Info(m.t1).limit, l2 = Info(m.t2).limit;
        rows.push_back({"first count zero (the count limit passes)", with([](Call_Args& a) { a.n = 0x3FFFFFFF; a.a = 0; }),
                        Status_Zero_Field_Count, false});
        rows.push_back({"first count above its limit", with([&](Call_Args& a) { a.a = l1 + 1; }),
                        Status_Field_Count_Too_Large, false});
        rows.push_back({"second count zero (the first limit passes)", with([&](Call_Args& a) { a.a = l1; a.b = 0; }),
                        Status_Zero_Field_Count, false});
        rows.push_back({"second count above its limit", with([&](Call_Args& a) { a.b = l2 + 1; }),
                        Status_Field_Count_Too_Large, false});
        if (ua > 1)
            rows.push_back({"first block not whole units", with([&](Call_Args& a) { a.a = ua + ua / 2; }),
                            Status_Blocks_Incompatible, false});
        if (ub > 1)
            rows.push_back({"second block not whole units", with([&](Call_Args& a) { a.b = ub + ub / 2; }),
                            Status_Blocks_Incompatible, false});
        rows.push_back({"width above 2^31", with([&](Call_Args& a) { a.a = l1 / ua * ua; a.b = l2 / ub * ub; }),
                        Status_Width_Too_Large, false});
        rows.push_back({"width 2^31 passes, size beyond 32 bits",
                        with([&](Call_Args& a) { a.n = 2; a.a = 0x40000000u / s1; a.b = 0x40000000u / s2; }),
                        Status_Size_Overflow, false});
        rows.push_back({"size beyond 32 bits", with([](Call_Args& a) { a.n = 0x3FFFFFFF; }), Status_Size_Overflow, false});
    }
    const uint32_t width = m.rows ? d.a * s1 : d.a * s1 + d.b * s2;
    Add_Pointer_Checks(rows, d, width, Alignment(m));
    return rows;
}

int32_t Call_With(const Member& m, Sort_Control& control, const Call_Args& args) {
    Record_Shape record{args.n, args.a, args.b};
    Row_Shape row{args.n, args.a};
    const uint32_t shape = !args.shape ? 0u : m.rows ? Address(&row) : Address(&record);
    return Call_Export(Find_Export(m.name, m.name), {Address(&control), shape, args.data, args.index});
}

}  // namespace

TEST(RowRecord, CheckTablesInOrder) {
    for (const Member& m : Members()) {
        for (const Check& row : Check_Table(m)) {
            SCOPED_TRACE(m.name + ": " + row.what);
            Sort_Control control = Fresh_Control(row.args.ws, 0);
            const int32_t code = Call_With(m, control, row.args);
            Expect_Failure(control, code, row.code);
            EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (row.args.data & 15) : Untouched);
        }
    }
}

TEST(RowRecord, NullControlStoresNothing) {
    for (const Member& m : Members()) {
        Record_Shape shape{5, 4, 4};
        EXPECT_EQ(Call_Export(Find_Export(m.name, m.name), {0u, Address(&shape), Data, Index}), Status_Null_Pointer)
            << m.name;
    }
}

TEST(RowRecord, CountOneShortcutReadsNothingElse) {
    // Neither the field counts (0 here), the data (null) nor the index's
    // alignment is looked at; the workspace checks still apply.
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.name);
        Guarded_Array<uint32_t> index(2);
        index[0] = 77;
        index[1] = 78;
        Call_Args args;
        args.n = 1;
        args.data = 0;
        args.index = index.address() + 2;  // misaligned, written anyway
        Sort_Control control = Fresh_Control(Ws, 0);
        EXPECT_EQ(Call_With(m, control, args), 0);
        uint32_t first;
        std::memcpy(&first, index.data() + 2, 4);
        EXPECT_EQ(first, 0u);
        Expect_Shortcut(control, 0);
        control = Fresh_Control(Ws + 4, 0);
        Expect_Failure(control, Call_With(m, control, args), Status_Workspace_Misaligned);
    }
}

// ---- the bucket maps, read back from the counters ---------------------------------------
//
// After a successful call every counter holds the end of its bucket, so a
// call on two equal records shows which counter their first key went to:
// its end is index + 8 and the end before it is index.

namespace {

// One counter per value below 2^(k + 1), then the leading bit's position and
// the k bits after it.
uint32_t Log_Index(uint64_t u, int k) {
    if (u < (uint64_t(2) << k)) return uint32_t(u);
    int p = 63;
    while (!((u >> p) & 1)) --p;
    return uint32_t((p - (k - 1)) * (1u << k) + ((u >> (p - k)) & ((1u << k) - 1)));
}

uint32_t Float_Counter(bool negative, uint32_t e, uint32_t t, uint32_t e_low, uint32_t e_high, bool nan_like) {
    if (nan_like || e > e_high) return negative ? 0 : 520194;
    if (e < e_low) return 260097;
    const uint32_t q = (e - e_low) * 1024 + t;
    return negative ? 260096 - q : 260098 + q;
}

struct Expected_Counter {
    uint32_t counter, counters;
};

// The ascending counter of a first key at p.
Expected_Counter Counter_Of(Type t, const uint8_t* p) {
    switch (t) {
        case Type::Byte: {
            const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            return {Log_Index(v, 15), 589824};
        }
        case Type::Int4: {
            const int32_t v = Read<int32_t>(p);
            const int64_t i = v == INT32_MIN ? -294912 : v >= 0 ? Log_Index(uint64_t(v), 14) : -int64_t(Log_Index(uint64_t(-int64_t(v)), 14));
            return {uint32_t(294912 + i), 589824};
        }
        case Type::Uint4: return {Log_Index(Read<uint32_t>(p), 14), 311296};
        case Type::Int8: {
            const int64_t v = Read<int64_t>(p);
            const int64_t i = v == INT64_MIN ? -212992 : v >= 0 ? Log_Index(uint64_t(v), 12) : -int64_t(Log_Index(uint64_t(-v), 12));
            return {uint32_t(212992 + i), 425984};
        }
        case Type::Real4: {
            const uint32_t bits = Read<uint32_t>(p);
            return {Float_Counter(bits >> 31, (bits >> 23) & 0xFF, (bits >> 13) & 0x3FF, 1, 254, false), 520195};
        }
        case Type::Real8: {
            const uint64_t bits = Read<uint64_t>(p);
            return {Float_Counter(bits >> 63, uint32_t(bits >> 52) & 0x7FF, uint32_t(bits >> 42) & 0x3FF, 0x381, 0x47E, false),
                    520195};
        }
        case Type::Real10: {
            const Real10_Slot v = Read<Real10_Slot>(p);
            const uint32_t e = v.sign_exponent & 0x7FFF;
            // NaN-like encodings (unnormals, pseudo-infinities, pseudo-NaNs) at the outer end of their sign.
            const bool nan_like = e != 0 && !(v.significand >> 63);
            return {Float_Counter(v.sign_exponent >> 15, e, uint32_t(v.significand >> 53) & 0x3FF, 0x3F81, 0x407E, nan_like),
                    520195};
        }
    }
    return {0, 0};
}

// First keys to place: the pool of the type; Byte first blocks: four-byte
// prefixes on the region edges.
std::vector<Value> First_Keys(Type t) {
    if (t != Type::Byte) return Pool(t);
    std::vector<Value> keys;
    for (uint32_t v : {0u, 1u, 0xFFFFu, 0x10000u, 0x12345u, 0xFFFFFFu, 0x1000000u, 0x12345678u, 0x80000000u, 0xFFFFFFFFu})
        keys.push_back(Value{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    return keys;
}

}  // namespace

TEST(RowRecord, BucketMapsAsDefined) {
    // Every first key many times, in one call: each expected counter's
    // bucket holds exactly the records whose keys map to it.
    // One member per first key type and direction: the maps are theirs.
    Workspace ws;
    const uint32_t* counter = ws.as<const uint32_t>();
    std::set<std::pair<Type, bool>> mapped;
    for (const Member& m : Members()) {
        if (!mapped.insert({m.t1, m.descending}).second) continue;
        SCOPED_TRACE(m.name);
        const Layout layout = Layout_Of(m, Unit_A(m), Unit_B(m));
        const std::vector<Value> keys = First_Keys(m.t1);
        // Above the count-sized pass of short inputs: the library's own counters.
        const uint32_t n = Small_Limit + 1;
        Table table{layout, n, std::vector<uint8_t>(size_t(n) * layout.Width())};
        std::map<uint32_t, uint32_t> expected;  // counter -> records
        for (uint32_t r = 0; r < n; ++r) {
            uint8_t* p = table.bytes.data() + size_t(r) * layout.Width();
            const Value& key = keys[r % keys.size()];
            std::memcpy(p, key.data(), key.size());
            const Expected_Counter e = Counter_Of(m.t1, p);
            ASSERT_LT(e.counter, e.counters);
            ++expected[m.descending ? e.counters - 1 - e.counter : e.counter];
        }
        Guarded_Array<uint32_t> index(n);
        Guarded_Block data(table.bytes.size());
        std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
        Sort_Control control = Fresh_Control(ws.address());
        Record_Shape record{n, layout.a, layout.b};
        Row_Shape row{n, layout.a};
        ASSERT_EQ(Call_Export(Find_Export(m.name, m.name),
                              {Address(&control), m.rows ? Address(&row) : Address(&record), data.address(), index.address()}),
                  0);
        for (const auto& [c, count] : expected) {
            const uint32_t start = c > 0 ? counter[c - 1] : index.address();
            EXPECT_EQ(counter[c] - start, 4 * count) << "counter " << c;
        }
        EXPECT_EQ(std::vector<uint32_t>(index.begin(), index.end()), Reference(table, m.descending));
    }
}

TEST(RowRecord, WorkspaceBeyondTheCountersUntouched) {
    const struct {
        Member member;
        uint32_t counter_bytes;
    } cases[] = {{{"Duokey_Byte_Int4_Dec", false, Type::Byte, Type::Int4, true}, 589824 * 4},
                 {{"Duokey_Uint4_Real8_Inc", false, Type::Uint4, Type::Real8, false}, 311296 * 4},
                 {{"Lattix_Int8_Dec", true, Type::Int8, Type::Int8, true}, 425984 * 4},
                 {{"Lattix_Real10_Inc", true, Type::Real10, Type::Real10, false}, 520195 * 4}};
    // Short inputs use the power of two at or above n counters, longer ones
    // the library's whole table.
    Workspace ws;
    for (const auto& c : cases)
        for (const uint32_t n : {1000u, Small_Limit, Small_Limit + 1}) {
            SCOPED_TRACE(c.member.name + " n=" + std::to_string(n));
            std::memset(ws.data(), 0x5A, ws.size());
            const Layout layout = Layout_Of(c.member, Unit_A(c.member) * 2, Unit_B(c.member));
            const Table table = Make_Table(layout, n, Fill::Edges, 5);
            Guarded_Block data(table.bytes.size());
            std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
            Guarded_Array<uint32_t> index(n);
            Sort_Control control = Fresh_Control(ws.address());
            Record_Shape record{n, layout.a, layout.b};
            Row_Shape row{n, layout.a};
            ASSERT_EQ(Call_Export(Find_Export(c.member.name, c.member.name),
                                  {Address(&control), c.member.rows ? Address(&row) : Address(&record), data.address(),
                                   index.address()}),
                      0);
            const uint32_t counter_bytes = n <= Small_Limit ? 4 * std::bit_ceil(n) : c.counter_bytes;
            const uint8_t* rest = ws.data() + ((counter_bytes + 15) & ~15u);
            EXPECT_TRUE(
                std::all_of(rest, static_cast<const uint8_t*>(ws.data() + ws.size()), [](uint8_t b) { return b == 0x5A; }));
            EXPECT_NE(rest[-1], 0x5A);
        }
}

// ---- edge cases, one record list each ----------------------------------------------------

namespace {

template <class T>
Value V(T v) {
    Value bytes(sizeof v);
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}
Value Prefix(uint32_t v, size_t bytes = 4) {
    Value p(bytes, 0);
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (24 - 8 * k));
    return p;
}

// A table whose records are given field by field (Byte blocks as one value
// of a bytes); every record is repeated `copies` times in a shuffled order
// so equal records must keep input order.
Table Of_Records(const Layout& layout, const std::vector<std::vector<Value>>& records, uint32_t copies, uint32_t seed) {
    std::vector<uint32_t> order;
    for (uint32_t c = 0; c < copies; ++c)
        for (uint32_t r = 0; r < records.size(); ++r) order.push_back(r);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    Table table{layout, uint32_t(order.size()), std::vector<uint8_t>(order.size() * layout.Width())};
    for (size_t i = 0; i < order.size(); ++i) {
        uint8_t* p = table.bytes.data() + i * layout.Width();
        for (const Value& v : records[order[i]]) {
            std::memcpy(p, v.data(), v.size());
            p += v.size();
        }
    }
    return table;
}

void Expect_Both(const std::string& stem, const Layout& layout, const std::vector<std::vector<Value>>& records,
                 const std::string& what, uint32_t copies = 3) {
    const Table table = Of_Records(layout, records, copies, 99);
    for (const char* dir : {"_Inc", "_Dec"}) Expect_Sorted(Find_Member(stem + dir), table, what);
}

}  // namespace

TEST(RowRecord, IntegerFirstKeysAtTheExactRangeEdges) {
    // Inside the exact counters the comparisons start at the second field.
    const int64_t min8 = INT64_MIN;
    std::vector<std::vector<Value>> int8;
    for (int64_t k : {min8, min8 + 1, int64_t(-8192), int64_t(-8191), int64_t(0), int64_t(8191), int64_t(8192),
                      int64_t(1) << 62, (int64_t(1) << 62) + 1})
        for (double second : {2.0, -1.0}) int8.push_back({V(k), V(int64_t(k % 5)), V(second)});
    Expect_Both("Duokey_Int8_Real8", Layout{Type::Int8, Type::Real8, 2, 1}, int8, "Int8 edges");
    std::vector<std::vector<Value>> int4, uint4;
    for (int32_t k : {INT32_MIN, INT32_MIN + 1, -32768, -32767, 0, 32767, 32768})
        for (int32_t second : {1, -1}) int4.push_back({V(k), V(second), V(1.0f), V(float(second))});
    Expect_Both("Duokey_Int4_Real4", Layout{Type::Int4, Type::Real4, 2, 2}, int4, "Int4 edges");
    for (uint32_t k : {0u, 1u, 32767u, 32768u, 0xFFFFFFFFu})
        for (uint32_t second : {7u, 3u}) uint4.push_back({V(k), V(second), V(int32_t(second) - 5)});
    Expect_Both("Duokey_Uint4_Int4", Layout{Type::Uint4, Type::Int4, 2, 1}, uint4, "Uint4 edges");
    // One column: the exact buckets are final after the scatter.
    std::vector<std::vector<Value>> column;
    for (int32_t k : {-32767, 32767, 32768, INT32_MIN}) column.push_back({V(k)});
    Expect_Both("Lattix_Int4", Layout{Type::Int4, Type::Int4, 1, 0}, column, "one column", 5);
    std::vector<std::vector<Value>> ucolumn;
    for (uint32_t k : {0u, 32767u, 32768u, 0xFFFFFFFFu}) ucolumn.push_back({V(k)});
    Expect_Both("Lattix_Uint4", Layout{Type::Uint4, Type::Uint4, 1, 0}, ucolumn, "one column", 5);
    // -2^63 first in Inc, last in Dec.
    const Table ends = Of_Records(Layout{Type::Int8, Type::Int8, 1, 0}, {{V(min8 + 1)}, {V(int64_t(0))}, {V(min8)}}, 1, 1);
    EXPECT_EQ(ends.bytes.size(), 24u);
    const std::vector<uint32_t> inc = Sort_With(Find_Member("Lattix_Int8_Inc"), ends);
    const std::vector<uint32_t> dec = Sort_With(Find_Member("Lattix_Int8_Dec"), ends);
    EXPECT_EQ(Read<int64_t>(ends.Field(inc[0], 0)), min8);
    EXPECT_EQ(Read<int64_t>(ends.Field(inc[1], 0)), min8 + 1);
    EXPECT_EQ(Read<int64_t>(ends.Field(dec[2], 0)), min8);
    EXPECT_EQ(Read<int64_t>(ends.Field(dec[1], 0)), min8 + 1);
}

TEST(RowRecord, FloatingFirstKeysShareTheirCounters) {
    // -0 and +0 equal; 1e300 and +infinity in the top counter; 1e-300 and 0
    // in the zero counter; NaNs of both signs beyond the infinities.
    const double inf = __builtin_inf();
    std::vector<std::vector<Value>> real8;
    for (double k : {0.0, -0.0, 1e-300, -1e-300, 1e300, inf, -inf, __builtin_nan(""), -__builtin_nan("")})
        for (double second : {0.5, -0.5}) real8.push_back({V(k), V(second), V(Real10_Slot::From(1.0L))});
    Expect_Both("Duokey_Real8_Real10", Layout{Type::Real8, Type::Real10, 2, 1}, real8, "Real8 first keys");
    std::vector<std::vector<Value>> column;
    for (double k : {0.0, -0.0}) column.push_back({V(k)});
    Expect_Both("Lattix_Real8", Layout{Type::Real8, Type::Real8, 1, 0}, column, "zeros", 6);
    std::vector<std::vector<Value>> r10;
    for (long double k : {1e300L, (long double)inf, 0x1p-127L, 0.0L, -0.0L})
        r10.push_back({V(Real10_Slot::From(k))});
    r10.push_back({V(Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull))});  // unnormal
    r10.push_back({V(Real10_Slot::Raw(0x8000, 0x8000000000000001ull))});  // negative pseudo-denormal
    r10.push_back({V(Real10_Slot::Raw(0x7FFF, 0))});                      // pseudo-infinity
    Expect_Both("Lattix_Real10", Layout{Type::Real10, Type::Real10, 1, 0}, r10, "Real10 first keys", 4);
}

TEST(RowRecord, BytePrefixRegions) {
    // Prefixes on both sides of each region edge; with a = 4 the exact
    // buckets are decided by the second block, with a = 8 by bytes 4 to 7.
    const uint32_t prefixes[] = {0u, 1u, 0xFFFFu, 0x10000u, 0xFFFFFFu, 0x1000000u, 0xFFFFFFFFu};
    for (uint32_t a : {4u, 8u}) {
        std::vector<std::vector<Value>> records;
        for (uint32_t p : prefixes)
            for (int32_t second : {5, -5}) {
                Value first = Prefix(p, a);
                if (a == 8) first[5] = uint8_t(second & 0xFF);
                records.push_back({first, V(second)});
            }
        Expect_Both("Duokey_Byte_Int4", Layout{Type::Byte, Type::Int4, a, 1}, records, "prefix regions");
    }
    for (uint32_t columns : {4u, 8u}) {
        std::vector<std::vector<Value>> rows;
        for (uint32_t p : prefixes)
            for (uint8_t last : {uint8_t(9), uint8_t(200)}) {
                Value row = Prefix(p, columns);
                row[columns - 1] ^= last;
                rows.push_back({row});
            }
        Expect_Both("Lattix_Byte", Layout{Type::Byte, Type::Byte, columns, 0}, rows, "prefix regions");
    }
    // All first four bytes equal: one bucket, decided by the second block.
    std::vector<std::vector<Value>> same;
    for (double second : {3.0, -3.0, 0.0, -0.0}) same.push_back({Prefix(0x01020304u, 8), V(second)});
    Expect_Both("Duokey_Byte_Real8", Layout{Type::Byte, Type::Real8, 8, 1}, same, "one prefix", 40);
}
