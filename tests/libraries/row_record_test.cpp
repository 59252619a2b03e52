// The two-block record sorts Duokey_<T1>_<T2>_<Dir> and the matrix row sorts
// Lattix_<T>_<Dir>: one table of members, each held against a stable sort
// of record (row) numbers with a field-by-field comparison written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>

#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/sort_call.hpp"

using namespace support;
using namespace support::numeric_keys;

namespace {

// ---- field types -------------------------------------------------------------------

enum class Type { Byte, Int4, Uint4, Int8, Real4, Real8, Real10 };

// Per-type facts looked up by Info: name is spliced into the export names built in Members, size
// is the byte stride of one field in a record, and limit feeds the field-count rows of
// Check_Table.
struct Type_Info {
    const char* name;
    uint32_t size;
    uint32_t limit;  // the largest field count
};

// Indexed by the enum's integer value, so the table rows must stay in the same order as the Type
// declaration; Real10 takes 16 bytes per field although its comparisons read only 10.
const Type_Info& Info(Type t) {
    static const Type_Info infos[] = {{"Byte", 1, 0x7FFFFFFF},  {"Int4", 4, 0x1FFFFFFF},  {"Uint4", 4, 0x1FFFFFFF},
                                      {"Int8", 8, 0x0FFFFFFF},  {"Real4", 4, 0x1FFFFFFF}, {"Real8", 8, 0x0FFFFFFF},
                                      {"Real10", 16, 0x07FFFFFF}};
    return infos[int(t)];
}

// Copies sizeof(Key) bytes into a local so fields can be read at any offset in the byte buffers,
// whatever their alignment.
template <class Key>
Key Read(const uint8_t* p) {
    Key k;
    std::memcpy(&k, p, sizeof k);
    return k;
}

// Ascending order of two elements of type t (numeric_keys' total order).
bool Less_At(Type t, const uint8_t* x, const uint8_t* y) {
    // Byte fields compare as unsigned bytes; every wider type decodes its bytes and defers to the
    // numeric_keys Less overload for that type, so the reference order is that library's total
    // order.
    switch (t) {
        case Type::Byte: return *x < *y;
        case Type::Int4: return Less(Read<int32_t>(x), Read<int32_t>(y));
        case Type::Uint4: return Less(Read<uint32_t>(x), Read<uint32_t>(y));
        case Type::Int8: return Less(Read<int64_t>(x), Read<int64_t>(y));
        case Type::Real4: return Less(Read<float>(x), Read<float>(y));
        case Type::Real8: return Less(Read<double>(x), Read<double>(y));
        case Type::Real10: return Less(Read<Real10_Slot>(x), Read<Real10_Slot>(y));
    }
    // Reached only for a value outside the seven enumerators.
    return false;
}

// Encoded values of each type to draw fields from: the edge values of the
// numeric orders (NaNs, malformed Real10 encodings, zeros of both signs,
// the extremes) and values around the edges of the first-key buckets.
using Value = std::vector<uint8_t>;

// Appends the raw bytes of k, sizeof k of them, as one pool entry, so each entry's length is the
// size of its key type.
template <class Key>
void Add(std::vector<Value>& pool, const Key& k) {
    Value v(sizeof k);
    std::memcpy(v.data(), &k, sizeof k);
    pool.push_back(v);
}

// Each type's pool is built on first use and cached in a static slot indexed by the enum value;
// later calls return the cached vector, because a non-empty pool skips the switch.
const std::vector<Value>& Pool(Type t) {
    static std::vector<Value> pools[7];
    std::vector<Value>& pool = pools[int(t)];
    if (!pool.empty()) return pool;
    switch (t) {
        case Type::Byte:
            // Zero appears three times out of nine, so uniform draws from the Byte pool pick 0 a
            // third of the time.
            for (uint8_t b : {0, 0, 0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF}) Add(pool, b);
            break;
        case Type::Int4:
            for (int32_t v : Edge_Values<int32_t>()) Add(pool, v);
            for (int32_t v : {32767, -32767, 32768, -32768, 32769, INT32_MIN + 1}) Add(pool, v);
            break;
        case Type::Uint4:
            for (uint32_t v : Edge_Values<uint32_t>()) Add(pool, v);
            for (uint32_t v : {32767u, 32768u, 32769u, 65535u}) Add(pool, v);
            break;
        case Type::Int8:
            for (int64_t v : Edge_Values<int64_t>()) Add(pool, v);
            for (int64_t v : {int64_t(1) << 62, (int64_t(1) << 62) + 1, INT64_MIN + 1}) Add(pool, v);
            break;
        case Type::Real4:
            for (float v : Edge_Values<float>()) Add(pool, v);
            break;
        case Type::Real8:
            for (double v : Edge_Values<double>()) Add(pool, v);
            break;
        case Type::Real10:
            for (const Real10_Slot& v : Edge_Values<Real10_Slot>()) Add(pool, v);
            break;
    }
    return pool;
}

// ---- records and rows -----------------------------------------------------------------

// A record shape: a fields of t1, then b of t2 (rows: b = 0, t2 unused).
struct Layout {
    Type t1, t2;
    uint32_t a, b;
    // Bytes per record: for example Int4 then Int8 with a = 2, b = 1 gives 2 * 4 + 1 * 8 = 16.
    uint32_t Width() const { return a * Info(t1).size + b * Info(t2).size; }
    uint32_t Fields() const { return a + b; }
    // Fields at positions below a belong to the first block; with b = 0 every field is t1.
    Type Field_Type(uint32_t f) const { return f < a ? t1 : t2; }
    // Byte offset of field f inside a record; with Int4 a = 2 and Int8 b = 1, field 2 starts at 2
    // * 4 + 0 * 8 = 8.
    uint32_t Offset(uint32_t f) const { return f < a ? f * Info(t1).size : a * Info(t1).size + (f - a) * Info(t2).size; }
};

// n records stored back to back, each layout.Width() bytes long, with no padding between them.
struct Table {
    Layout layout;
    uint32_t n;
    std::vector<uint8_t> bytes;
    // The record number is widened to size_t before multiplying, so large tables do not wrap the
    // 32-bit product.
    const uint8_t* Field(uint32_t r, uint32_t f) const { return bytes.data() + size_t(r) * layout.Width() + layout.Offset(f); }
};

// How fields are drawn.
enum class Fill {
    Ties,         // each field position from two values: most records equal up to late fields, many in every field
    Edges,        // every field from the whole pool
    Random_Bits,  // every byte random (floats: NaNs, infinities, denormals, malformed Real10)
    Small_First,  // first field near the exact counters of the integer maps, the rest from two values
};
// Used only to label failures in the scoped traces.
const char* Fill_Name(Fill f) {
    switch (f) {
        case Fill::Ties: return "ties";
        case Fill::Edges: return "edges";
        case Fill::Random_Bits: return "random bits";
        case Fill::Small_First: return "small first";
    }
    return "?";
}

// Writes one small first-field value of type t at p: v falls in [-40000, 39999], Uint4 shifts it
// to [0, 79999], Int8 stores v / 4, Byte draws 0 to 2, and the float types take v % 7, which C++
// truncation keeps in [-6, 6], so negative values and many ties occur.
void Write_Small(Type t, std::mt19937& random, uint8_t* p) {
    // For example a draw whose remainder is 12345 gives v = -27655, stored as -27655 in Int4,
    // 12345 in Uint4, -6913 in Int8 and -5.0 (since -27655 % 7 = -5) in the float types.
    const int32_t v = int32_t(random() % 80000) - 40000;
    switch (t) {
        case Type::Byte: *p = uint8_t(random() % 3); break;
        case Type::Int4: std::memcpy(p, &v, 4); break;
        case Type::Uint4: { const uint32_t u = uint32_t(v + 40000); std::memcpy(p, &u, 4); break; }
        case Type::Int8: { const int64_t w = v / 4; std::memcpy(p, &w, 8); break; }
        case Type::Real4: { const float f = float(v % 7); std::memcpy(p, &f, 4); break; }
        case Type::Real8: { const double d = double(v % 7); std::memcpy(p, &d, 8); break; }
        case Type::Real10: { const Real10_Slot s = Real10_Slot::From(v % 7); std::memcpy(p, &s, 16); break; }
    }
}

// Fills n records deterministically from seed. Every field position first gets two candidate pool
// indices, which the tie paths share across all records; then each field takes one of four paths
// depending on the fill.
Table Make_Table(const Layout& layout, uint32_t n, Fill fill, uint32_t seed) {
    std::mt19937 random(seed);
    Table table{layout, n, std::vector<uint8_t>(size_t(n) * layout.Width())};
    // Two pool values per field position for the tie fills.
    std::vector<std::pair<size_t, size_t>> pair(layout.Fields());
    for (uint32_t f = 0; f < layout.Fields(); ++f) {
        const size_t size = Pool(layout.Field_Type(f)).size();
        // Both indices may coincide, and then every record takes the same value in that field.
        pair[f] = {random() % size, random() % size};
    }
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t f = 0; f < layout.Fields(); ++f) {
            const Type t = layout.Field_Type(f);
            uint8_t* p = table.bytes.data() + size_t(r) * layout.Width() + layout.Offset(f);
            const std::vector<Value>& pool = Pool(t);
            // Byte first blocks: the leading bytes mostly 0, so that the
            // four-byte prefixes reach every region.
            const bool leading_byte = t == Type::Byte && f < 4 && f < layout.a;
            // Random bits: every byte of the field is random, and a leading Byte is zeroed half
            // the time.
            if (fill == Fill::Random_Bits) {
                for (uint32_t k = 0; k < Info(t).size; ++k) p[k] = uint8_t(random());
                if (leading_byte && random() % 2) *p = 0;
            } else if (fill == Fill::Edges || (leading_byte && fill != Fill::Ties && random() % 2)) {
                const Value& v = pool[random() % pool.size()];
                std::memcpy(p, v.data(), v.size());
            } else if (fill == Fill::Small_First && f == 0) {
                Write_Small(t, random, p);
            } else {
                const Value& v = pool[random() % 2 ? pair[f].first : pair[f].second];
                std::memcpy(p, v.data(), v.size());
            }
            // The unused bytes of Real10 slots carry noise that no comparison reads.
            if (t == Type::Real10) for (uint32_t k = 10; k < 16; ++k) p[k] = uint8_t(random());
        }
    }
    return table;
}

// The reference: a stable sort of record numbers, field by field.
std::vector<uint32_t> Reference(const Table& table, bool descending) {
    // Starts from record numbers 0..n-1 in input order, so the stable sort leaves equal records in
    // ascending record number.
    std::vector<uint32_t> order(table.n);
    std::iota(order.begin(), order.end(), 0u);
    const Layout& l = table.layout;
    // Compares field by field and stops at the first field where one record is strictly less.
    // Records equal in every field make the comparator return false both ways, so input order is
    // kept in both directions.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        for (uint32_t f = 0; f < l.Fields(); ++f) {
            const uint8_t* p = table.Field(x, f);
            const uint8_t* q = table.Field(y, f);
            const Type t = l.Field_Type(f);
            // For descending, x < y returns false, and the swapped call (y, x) returns true from
            // the next check; with x = 1 and y = 2 in field 0, y therefore sorts first.
            if (Less_At(t, p, q)) return !descending;
            if (Less_At(t, q, p)) return descending;
        }
        return false;
    });
    return order;
}

// ---- calls ------------------------------------------------------------------------------

struct Member {
    // The export's name, looked up through Find_Export.
    std::string name;
    // True for the Lattix members, which receive a Row_Shape of n and the column count; false for
    // the Duokey members, which receive a Record_Shape with both block counts.
    bool rows;
    Type t1, t2;
    bool descending;
};

// Each direction yields 7 Lattix members plus 24 Duokey pairs (6 + 4 + 6 + 6 + 1 + 1), all _Inc
// members before any _Dec.
std::vector<Member> Members() {
    std::vector<Member> m;
    const std::pair<Type, std::vector<Type>> pairs[] = {
        {Type::Int8, {Type::Real4, Type::Real8, Type::Uint4, Type::Int4, Type::Real10, Type::Byte}},
        {Type::Int4, {Type::Real10, Type::Int8, Type::Real8, Type::Real4}},
        {Type::Uint4, {Type::Real8, Type::Real10, Type::Byte, Type::Int8, Type::Real4, Type::Int4}},
        {Type::Byte, {Type::Int4, Type::Int8, Type::Real10, Type::Real4, Type::Real8, Type::Uint4}},
        {Type::Real4, {Type::Real8}},
        {Type::Real8, {Type::Real10}},
    };
    for (bool descending : {false, true}) {
        const char* dir = descending ? "_Dec" : "_Inc";
        for (Type t : {Type::Byte, Type::Int4, Type::Uint4, Type::Int8, Type::Real4, Type::Real8, Type::Real10})
            m.push_back({std::string("Lattix_") + Info(t).name + dir, true, t, t, descending});
        for (const auto& p : pairs)
            for (Type t2 : p.second)
                m.push_back({std::string("Duokey_") + Info(p.first).name + "_" + Info(t2).name + dir, false, p.first,
                             t2, descending});
    }
    return m;
}

// The smallest first and second field counts that keep the blocks aligned.
uint32_t Unit_A(const Member& m) {
    // Byte rows need whole groups of 4 columns; other rows need 1. For records the first block
    // must cover a whole number of second-type fields, for example Int4 then Real10 gives 16 / 4 =
    // 4.
    if (m.rows) return m.t1 == Type::Byte ? 4 : 1;
    const uint32_t s1 = Info(m.t1).size, s2 = Info(m.t2).size;
    return s2 > s1 ? s2 / s1 : 1;
}
// The mirror rule for the second block, for example Int8 then Byte gives 8 / 1 = 8. For rows the
// result is not used as a count, because Layout_Of zeroes b.
uint32_t Unit_B(const Member& m) {
    const uint32_t s1 = Info(m.t1).size, s2 = Info(m.t2).size;
    return s1 > s2 ? s1 / s2 : 1;
}
// Data alignment the checks expect: 4 for Byte rows, otherwise the larger field size, for example
// 16 for Byte with Real10.
uint32_t Alignment(const Member& m) {
    if (m.rows) return m.t1 == Type::Byte ? 4 : Info(m.t1).size;
    return std::max(Info(m.t1).size, Info(m.t2).size);
}

// One workspace, created on first use, shared by every Sort_With call.
Workspace& Shared_Workspace() {
    static Workspace ws;
    return ws;
}

// Sorts the table with the member, data and index against guard pages (at
// their ends, or at their starts), and checks the frame fields.
std::vector<uint32_t> Sort_With(const Member& m, const Table& table, Placement placement = Placement::Against_End) {
    // The data is copied into a guarded block so reads past the table's end (or before its start)
    // fault, and the copy is later compared against the original to prove the sort did not write
    // the data.
    Guarded_Block data(table.bytes.size(), placement);
    std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
    Guarded_Array<uint32_t> index(table.n, placement);
    // The control block carries the workspace address into the call and receives status, the data
    // address's low bits and ticks back.
    Sort_Control control = Fresh_Control(Shared_Workspace().address());
    // Both shape structs are built; only the one matching the member's kind is passed by its
    // 32-bit address.
    Record_Shape record{table.n, table.layout.a, table.layout.b};
    Row_Shape row{table.n, table.layout.a};
    const uint32_t shape = m.rows ? Address(&row) : Address(&record);
    const int32_t code =
        Call_Export(Find_Export(m.name, m.name), {Address(&control), shape, data.address(), index.address()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control.status, 0);
    // With n <= 1 the low-bits field is not compared.
    if (table.n > 1) EXPECT_EQ(control.data_low_bits, data.address() & 15);
    EXPECT_EQ(control.ticks, 0u);
    EXPECT_EQ(std::memcmp(data.data(), table.bytes.data(), table.bytes.size()), 0) << "data was changed";
    // The index holds one record number per position, which is what Reference produces for
    // comparison.
    return std::vector<uint32_t>(index.begin(), index.end());
}

// A faulty index can hold any number, so record numbers past the table are reported instead of
// read.
std::string Describe_Record(const Table& t, uint32_t r) {
    if (r >= t.n) return "out of range";
    std::string s = "record " + std::to_string(r) + ":";
    for (uint32_t f = 0; f < t.layout.Fields(); ++f) {
        const uint8_t* p = t.Field(r, f);
        s += " ";
        switch (t.layout.Field_Type(f)) {
            case Type::Byte: s += std::to_string(*p); break;
            case Type::Int4: s += Describe(Read<int32_t>(p)); break;
            case Type::Uint4: s += Describe(Read<uint32_t>(p)); break;
            case Type::Int8: s += Describe(Read<int64_t>(p)); break;
            case Type::Real4: s += Describe(Read<float>(p)); break;
            case Type::Real8: s += Describe(Read<double>(p)); break;
            case Type::Real10: s += Describe(Read<Real10_Slot>(p)); break;
        }
    }
    return s;
}

// Sorts with the member and with the reference and reports only the first differing position, with
// both records' fields decoded.
void Expect_Sorted(const Member& m, const Table& table, const std::string& what,
                   Placement placement = Placement::Against_End) {
    SCOPED_TRACE(m.name + " " + what + " n=" + std::to_string(table.n) + " a=" + std::to_string(table.layout.a) +
                 " b=" + std::to_string(table.layout.b));
    const std::vector<uint32_t> got = Sort_With(m, table, placement);
    const std::vector<uint32_t> want = Reference(table, m.descending);
    if (got == want) return;
    // Both vectors have n entries and differ, so the scan stops before the end.
    size_t k = 0;
    while (k < got.size() && got[k] == want[k]) ++k;
    ADD_FAILURE() << "first difference at position " << k << ": got " << Describe_Record(table, got[k]) << ", want "
                  << Describe_Record(table, want[k]);
}

// Rows ignore b and always get 0, so one (a, b) pair from Shapes serves both kinds.
Layout Layout_Of(const Member& m, uint32_t a, uint32_t b) { return Layout{m.t1, m.t2, a, m.rows ? 0 : b}; }

// The shapes each member is tried with: the smallest aligned one, deeper
// blocks whose width in units is not a power of two (the final pass
// divides) and one that is (it shifts).
std::vector<std::pair<uint32_t, uint32_t>> Shapes(const Member& m) {
    // Row shapes list column counts, which for Byte rows are multiples of 4. Record shapes are
    // multiples of the units, so with Byte then Int4 (units 4 and 1) they are (4, 1), (12, 2), (8,
    // 1) and the extra (8, 3).
    const uint32_t ua = Unit_A(m), ub = Unit_B(m);
    if (m.rows) {
        if (m.t1 == Type::Byte) return {{4, 0}, {8, 0}, {12, 0}};
        return {{1, 0}, {2, 0}, {3, 0}, {7, 0}, {12, 0}};
    }
    std::vector<std::pair<uint32_t, uint32_t>> shapes = {{ua, ub}, {3 * ua, 2 * ub}, {2 * ua, ub}};
    if (m.t1 == Type::Byte && ua == 4) shapes.push_back({8, 3});
    return shapes;
}

}  // namespace

// ---- the differential tests -----------------------------------------------------------

TEST(RowRecord, EveryMemberMatchesStableSort) {
    // Each table takes the next seed, so every table differs and each failure can be reproduced.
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
                // Later shapes skip Random_Bits entirely, because sizes stays empty for that fill.
                if (first_shape)
                    sizes = fill == Fill::Ties ? std::vector<uint32_t>{2, 3, 4, 5, 40, 700} : std::vector<uint32_t>{40, 700};
                else if (fill != Fill::Random_Bits)
                    sizes = fill == Fill::Ties ? std::vector<uint32_t>{5, 700} : std::vector<uint32_t>{700};
                for (uint32_t n : sizes) {
                    // Tables are built inside the loop, so each size gets its own seed and data.
                    const Table table = Make_Table(layout, n, fill, ++seed);
                    Expect_Sorted(m, table, Fill_Name(fill));
                }
            }
            first_shape = false;
        }
    }
}

// The data and the index each sit against the start of their guarded region; 300 records of ties
// in the second shape of each member.
TEST(RowRecord, GuardPagesOnBothSides) {
    // Fields are read at negative offsets from the items: with the data
    // against the page before it, a read before record 0 faults.
    uint32_t seed = 500;
    for (const Member& m : Members()) {
        // Shapes always returns at least three entries, so index 1 exists for rows and records.
        const auto [a, b] = Shapes(m)[1];
        const Table table = Make_Table(Layout_Of(m, a, b), 300, Fill::Ties, ++seed);
        Expect_Sorted(m, table, "data at its page start", Placement::Against_Start);
    }
}

// The smallest shape with 9000 records of the tie fill, for every member.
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
    // 262145 records of 16 bytes: two Real4 fields at offset 0, then the Real8 at offset 8.
    Table table{layout, 262145, std::vector<uint8_t>(size_t(262145) * layout.Width())};
    std::mt19937 random(77);
    for (uint32_t r = 0; r < table.n; ++r) {
        // The first field is 1.5 in every record; the second Real4 takes 0 to 2 and the Real8 0 to
        // 999, so later fields decide the order and many records tie.
        const float first[2] = {1.5f, float(random() % 3)};
        const double second = double(random() % 1000);
        std::memcpy(table.bytes.data() + size_t(r) * 16, first, 8);
        std::memcpy(table.bytes.data() + size_t(r) * 16 + 8, &second, 8);
    }
    Expect_Sorted(inc, table, "one bucket");
    Expect_Sorted(dec, table, "one bucket");
}

// ---- the check tables --------------------------------------------------------------------

namespace {

// Fabricated addresses: the checks compare them and touch no memory.
constexpr uint32_t Ws = 0x10000000u, Data = 0x20000010u, Index = 0x30000000u, N = 100;

// The four call arguments plus the shape's counts. The defaults are the fabricated addresses, N
// records and counts of 0 that Check_Table replaces with the member's units; shape = false passes
// a null shape pointer.
struct Call_Args {
    uint32_t ws = Ws;
    bool shape = true;
    uint32_t n = N, a = 0, b = 0;  // rows: a = columns
    uint32_t data = Data, index = Index;
};

// One expected failure: the arguments, the status code the call must return, and whether the sort
// stores the data's low four address bits in the control before stopping.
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
    // Each row starts from the defaults d and applies one lambda, so a row differs from d only in
    // the fields its lambda sets.
    auto with = [&](auto change) {
        Call_Args a = d;
        change(a);
        return a;
    };
    // From these rows, data and index at 2^32 - 4 * N or 2^32 - N * width with an adjacent next
    // region pass, and the workspace is taken to span 0x280000 bytes: 0xFFD80000 + 0x280000 is
    // exactly 2^32.
    const uint32_t page = 0x1000;
    // Worked spans: "data end wraps" with width 8 gives n = 513 records, 4104 bytes from 2^32 -
    // 4096; "index end wraps" puts 65 entries (260 bytes) at 0xFFFFFF00, 4 past 2^32; "index
    // starts inside data" starts the index at the data's last 4 bytes, and "data starts inside
    // index" starts the data 16 bytes before the index's end.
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
    // The rows are appended after whatever the caller has already added, keeping the table in
    // check order.
    rows.insert(rows.end(), more.begin(), more.end());
}

// The checks before the shape's own: workspace, shape, count.
void Add_Count_Checks(std::vector<Check>& rows, const Call_Args& d) {
    // Copies the defaults and applies one change per row.
    auto with = [&](auto change) {
        Call_Args a = d;
        change(a);
        return a;
    };
    // Ws + 8 counts as misaligned; 0xFFD80010 plus the 0x280000 workspace span runs 16 bytes past
    // 2^32; count one with a null index still fails; a count of 0x40000000 with zero field counts
    // fails the count limit before any field count is looked at.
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

// Builds the member's rows in call order: count checks, then either the row or the record shape
// checks, then the pointer checks with the default record width.
std::vector<Check> Check_Table(const Member& m) {
    std::vector<Check> rows;
    const uint32_t s1 = Info(m.t1).size, s2 = Info(m.t2).size;
    Call_Args d;
    // Defaults to one unit per block, so the unaltered arguments pass every shape check.
    d.a = Unit_A(m);
    d.b = m.rows ? 0 : Unit_B(m);
    auto with = [&](auto change) {
        Call_Args a = d;
        change(a);
        return a;
    };
    Add_Count_Checks(rows, d);
    if (m.rows) {
        // The largest column count whose row is at most 2^31 bytes, for example 0x10000000 for
        // Int8.
        const uint32_t limit = 0x80000000u / s1;
        rows.push_back({"columns zero (the count limit passes)", with([](Call_Args& a) { a.n = 0x3FFFFFFF; a.a = 0; }),
                        Status_Zero_Count, false});
        // Byte rows check the multiple-of-4 rule before the size limit: 0x80000006 is above both
        // but must fail as not a multiple.
        if (m.t1 == Type::Byte)
            rows.push_back({"columns not a multiple of 4, before the limit", with([](Call_Args& a) { a.a = 0x80000006u; }),
                            Status_Width_Not_Multiple, false});
        // Adding 4 for Byte keeps the count a multiple of 4, so only the limit can fail.
        rows.push_back({"columns above the limit", with([&](Call_Args& a) { a.a = limit + (m.t1 == Type::Byte ? 4 : 1); }),
                        Status_Width_Too_Large, false});
        // At the limit a row is 2^31 bytes, and two rows make 2^32, one past the 32-bit range.
        rows.push_back({"columns at the limit pass, size beyond 32 bits", with([&](Call_Args& a) { a.n = 2; a.a = limit; }),
                        Status_Size_Overflow, false});
    } else {
        const uint32_t ua = Unit_A(m), ub = Unit_B(m);
        const uint32_t l1 = Info(m.t1).limit, l2 = Info(m.t2).limit;
        rows.push_back({"first count zero (the count limit passes)", with([](Call_Args& a) { a.n = 0x3FFFFFFF; a.a = 0; }),
                        Status_Zero_Field_Count, false});
        rows.push_back({"first count above its limit", with([&](Call_Args& a) { a.a = l1 + 1; }),
                        Status_Field_Count_Too_Large, false});
        // a = l1 shows the limit itself is accepted before the zero second count fails.
        rows.push_back({"second count zero (the first limit passes)", with([&](Call_Args& a) { a.a = l1; a.b = 0; }),
                        Status_Zero_Field_Count, false});
        rows.push_back({"second count above its limit", with([&](Call_Args& a) { a.b = l2 + 1; }),
                        Status_Field_Count_Too_Large, false});
        // A unit of 4 gives a = 6, which is not a whole number of units.
        if (ua > 1)
            rows.push_back({"first block not whole units", with([&](Call_Args& a) { a.a = ua + ua / 2; }),
                            Status_Blocks_Incompatible, false});
        if (ub > 1)
            rows.push_back({"second block not whole units", with([&](Call_Args& a) { a.b = ub + ub / 2; }),
                            Status_Blocks_Incompatible, false});
        // The largest counts that are whole units and within their limits; for Int4 then Int8 that
        // is a = 0x1FFFFFFE and b = 0x0FFFFFFF, which gives 0x7FFFFFF8 + 0x7FFFFFF8 bytes, above
        // 2^31.
        rows.push_back({"width above 2^31", with([&](Call_Args& a) { a.a = l1 / ua * ua; a.b = l2 / ub * ub; }),
                        Status_Width_Too_Large, false});
        // Each block is exactly 2^30 bytes, so the width is 2^31 and two records are 2^32.
        rows.push_back({"width 2^31 passes, size beyond 32 bits",
                        with([&](Call_Args& a) { a.n = 2; a.a = 0x40000000u / s1; a.b = 0x40000000u / s2; }),
                        Status_Size_Overflow, false});
        // The default width is twice the larger field size, at least 8, so 0x3FFFFFFF records
        // exceed 2^32 bytes.
        rows.push_back({"size beyond 32 bits", with([](Call_Args& a) { a.n = 0x3FFFFFFF; }), Status_Size_Overflow, false});
    }
    // Matches Layout::Width for the default counts and is used to place regions just past or
    // inside the data.
    const uint32_t width = m.rows ? d.a * s1 : d.a * s1 + d.b * s2;
    Add_Pointer_Checks(rows, d, width, Alignment(m));
    return rows;
}

int32_t Call_With(const Member& m, Sort_Control& control, const Call_Args& args) {
    Record_Shape record{args.n, args.a, args.b};
    Row_Shape row{args.n, args.a};
    // A false shape flag passes address 0; otherwise the struct matching the member's kind is
    // passed.
    const uint32_t shape = !args.shape ? 0u : m.rows ? Address(&row) : Address(&record);
    return Call_Export(Find_Export(m.name, m.name), {Address(&control), shape, args.data, args.index});
}

}  // namespace

TEST(RowRecord, CheckTablesInOrder) {
    for (const Member& m : Members()) {
        for (const Check& row : Check_Table(m)) {
            SCOPED_TRACE(m.name + ": " + row.what);
            // The control starts with the row's workspace address, so workspace rows test the
            // value taken from the control.
            Sort_Control control = Fresh_Control(row.args.ws, 0);
            const int32_t code = Call_With(m, control, row.args);
            Expect_Failure(control, code, row.code);
            // Untouched marks a low-bits field that the failing call must not have written.
            EXPECT_EQ(control.data_low_bits, row.low_bits_written ? (row.args.data & 15) : Untouched);
        }
    }
}

TEST(RowRecord, NullControlStoresNothing) {
    for (const Member& m : Members()) {
        // Record_Shape is passed even to row members; a null control must be reported before any
        // shape is read.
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
        // Two entries, so the misaligned 4-byte write at offset 2 stays inside the guarded array.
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
        // Reads the entry at the misaligned address; the single record's number, 0, must be stored
        // there.
        std::memcpy(&first, index.data() + 2, 4);
        EXPECT_EQ(first, 0u);
        Expect_Shortcut(control, 0);
        // The same arguments with a workspace 4 bytes off fail, so the workspace checks come
        // before the count-one shortcut.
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
    // Below 2^(k+1) each value is its own counter. Above it, for k = 14, 32768 gives leading bit
    // 15 and (15 - 13) * 16384 + 0 = 32768, which continues the exact range. 32769 drops its
    // lowest bit and shares that counter, and 2^32 - 1 reaches 18 * 16384 + 16383 = 311295, the
    // last of the Uint4 counters.
    if (u < (uint64_t(2) << k)) return uint32_t(u);
    int p = 63;
    while (!((u >> p) & 1)) --p;
    return uint32_t((p - (k - 1)) * (1u << k) + ((u >> (p - k)) & ((1u << k) - 1)));
}

// NaN-like keys and exponents above e_high go to the outermost counter of their sign (0 or
// 520194), and exponents below e_low to the middle counter 260097. Otherwise q combines the
// exponent offset with 10 mantissa bits, mirrored below the middle for negatives. For Real4 the
// largest finite q is 253 * 1024 + 1023 = 260095, which gives counters 1 and 520193.
uint32_t Float_Counter(bool negative, uint32_t e, uint32_t t, uint32_t e_low, uint32_t e_high, bool nan_like) {
    if (nan_like || e > e_high) return negative ? 0 : 520194;
    if (e < e_low) return 260097;
    const uint32_t q = (e - e_low) * 1024 + t;
    return negative ? 260096 - q : 260098 + q;
}

// The counter a key maps to in ascending order, and how many counters its type uses; descending
// members mirror the index as counters - 1 - counter.
struct Expected_Counter {
    uint32_t counter, counters;
};

// The ascending counter of a first key at p.
Expected_Counter Counter_Of(Type t, const uint8_t* p) {
    switch (t) {
        case Type::Byte: {
            // The first four bytes are read most significant first, so the prefix order equals
            // unsigned byte order; with k = 15, 0xFFFFFFFF maps to 17 * 32768 + 32767 = 589823.
            const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            return {Log_Index(v, 15), 589824};
        }
        case Type::Int4: {
            const int32_t v = Read<int32_t>(p);
            // Negatives mirror the magnitude's index around 294912, the magnitude being taken in
            // 64 bits; INT32_MIN takes counter 0 and 2^31 - 1 the last, 589823.
            const int64_t i = v == INT32_MIN ? -294912 : v >= 0 ? Log_Index(uint64_t(v), 14) : -int64_t(Log_Index(uint64_t(-int64_t(v)), 14));
            return {uint32_t(294912 + i), 589824};
        }
        case Type::Uint4: return {Log_Index(Read<uint32_t>(p), 14), 311296};
        case Type::Int8: {
            const int64_t v = Read<int64_t>(p);
            // The same mirroring with k = 12 around 212992; INT64_MIN is handled first so -v never
            // overflows, and 2^63 - 1 maps to 212991 + 212992 = 425983.
            const int64_t i = v == INT64_MIN ? -212992 : v >= 0 ? Log_Index(uint64_t(v), 12) : -int64_t(Log_Index(uint64_t(-v), 12));
            return {uint32_t(212992 + i), 425984};
        }
        case Type::Real4: {
            const uint32_t bits = Read<uint32_t>(p);
            // Sign, 8-bit exponent and the top 10 fraction bits; exponent 255 (infinities and
            // NaNs) lies above e_high, and zeros and denormals below e_low.
            return {Float_Counter(bits >> 31, (bits >> 23) & 0xFF, (bits >> 13) & 0x3FF, 1, 254, false), 520195};
        }
        case Type::Real8: {
            const uint64_t bits = Read<uint64_t>(p);
            // Exponents 0x381 to 0x47E span the same 254 values as Real4's 1 to 254, so 1e300 and
            // infinity both land in the top counter.
            return {Float_Counter(bits >> 63, uint32_t(bits >> 52) & 0x7FF, uint32_t(bits >> 42) & 0x3FF, 0x381, 0x47E, false),
                    520195};
        }
        case Type::Real10: {
            const Real10_Slot v = Read<Real10_Slot>(p);
            const uint32_t e = v.sign_exponent & 0x7FFF;
            // NaN-like encodings (unnormals, pseudo-infinities, pseudo-NaNs) at the outer end of their sign.
            const bool nan_like = e != 0 && !(v.significand >> 63);
            // The 10 bits below the explicit integer bit 63 play the fraction's role, and the
            // exponent window again spans 254 values.
            return {Float_Counter(v.sign_exponent >> 15, e, uint32_t(v.significand >> 53) & 0x3FF, 0x3F81, 0x407E, nan_like),
                    520195};
        }
    }
    return {0, 0};
}

// First keys to place: the pool of the type; Byte first blocks: four-byte
// prefixes on the region edges.
std::vector<Value> First_Keys(Type t) {
    // Non-Byte types reuse the sort pools, including their NaNs and extremes.
    if (t != Type::Byte) return Pool(t);
    std::vector<Value> keys;
    for (uint32_t v : {0u, 1u, 0xFFFFu, 0x10000u, 0x12345u, 0xFFFFFFu, 0x1000000u, 0x12345678u, 0x80000000u, 0xFFFFFFFFu})
        keys.push_back(Value{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    return keys;
}

}  // namespace

TEST(RowRecord, BucketMapsAsDefined) {
    // Every first key twice, in one call: each expected counter's bucket
    // holds exactly the records whose keys map to it.
    Workspace ws;
    // The counters are read back from the start of this test's own workspace as 32-bit words after
    // the call.
    const uint32_t* counter = ws.as<const uint32_t>();
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.name);
        // One unit per block keeps records small; all fields after the first key stay zero, so
        // both copies of a key are equal records.
        const Layout layout = Layout_Of(m, Unit_A(m), Unit_B(m));
        const std::vector<Value> keys = First_Keys(m.t1);
        const uint32_t n = uint32_t(2 * keys.size());
        Table table{layout, n, std::vector<uint8_t>(size_t(n) * layout.Width())};
        std::map<uint32_t, uint32_t> expected;  // counter -> records
        for (uint32_t r = 0; r < n; ++r) {
            uint8_t* p = table.bytes.data() + size_t(r) * layout.Width();
            // Record r gets key r / 2, so each key fills two consecutive records.
            std::memcpy(p, keys[r / 2].data(), keys[r / 2].size());
            const Expected_Counter e = Counter_Of(m.t1, p);
            ASSERT_LT(e.counter, e.counters);
            // Counts records per expected counter; keys sharing a counter add up, for example two
            // keys in one counter expect 4 records.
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
            // A counter's bucket runs from the previous counter's end (or the index start for
            // counter 0) to its own end; the values are index addresses, 4 bytes per entry.
            const uint32_t start = c > 0 ? counter[c - 1] : index.address();
            EXPECT_EQ(counter[c] - start, 4 * count) << "counter " << c;
        }
        // The full order must also match, so the counters are checked on a correct sort.
        EXPECT_EQ(std::vector<uint32_t>(index.begin(), index.end()), Reference(table, m.descending));
    }
}

TEST(RowRecord, WorkspaceBeyondTheCountersUntouched) {
    // Four members with the number of counter bytes their first-key type uses (the counter counts
    // times 4).
    const struct {
        Member member;
        uint32_t counter_bytes;
    } cases[] = {{{"Duokey_Byte_Int4_Dec", false, Type::Byte, Type::Int4, true}, 589824 * 4},
                 {{"Duokey_Uint4_Real8_Inc", false, Type::Uint4, Type::Real8, false}, 311296 * 4},
                 {{"Lattix_Int8_Dec", true, Type::Int8, Type::Int8, true}, 425984 * 4},
                 {{"Lattix_Real10_Inc", true, Type::Real10, Type::Real10, false}, 520195 * 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member.name);
        Workspace ws;
        // 0x5A marks every workspace byte, so any write shows up as a changed byte.
        std::memset(ws.data(), 0x5A, ws.size());
        const Layout layout = Layout_Of(c.member, Unit_A(c.member) * 2, Unit_B(c.member));
        const Table table = Make_Table(layout, 1000, Fill::Edges, 5);
        Guarded_Block data(table.bytes.size());
        std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
        Guarded_Array<uint32_t> index(1000);
        Sort_Control control = Fresh_Control(ws.address());
        Record_Shape record{1000, layout.a, layout.b};
        Row_Shape row{1000, layout.a};
        ASSERT_EQ(Call_Export(Find_Export(c.member.name, c.member.name),
                              {Address(&control), c.member.rows ? Address(&row) : Address(&record), data.address(),
                               index.address()}),
                  0);
        // The counter area rounded up to 16 bytes: 520195 * 4 = 2080780 rounds to 2080784.
        const uint8_t* rest = ws.data() + ((c.counter_bytes + 15) & ~15u);
        // Nothing past the rounded counter area may have been written.
        EXPECT_TRUE(std::all_of(rest, static_cast<const uint8_t*>(ws.data() + ws.size()), [](uint8_t b) { return b == 0x5A; }));
        // The byte just before that point must have changed, so the counted area really reaches up
        // to it.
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
// Writes v's four bytes most significant first, then zeros to the requested length; bytes must be
// at least 4.
Value Prefix(uint32_t v, size_t bytes = 4) {
    Value p(bytes, 0);
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (24 - 8 * k));
    return p;
}

// A table whose records are given field by field (Byte blocks as one value
// of a bytes); every record is repeated `copies` times in a shuffled order
// so equal records must keep input order.
Table Of_Records(const Layout& layout, const std::vector<std::vector<Value>>& records, uint32_t copies, uint32_t seed) {
    // Every record index appears copies times and is shuffled, so equal records sit at scattered
    // input positions and stability is observable.
    std::vector<uint32_t> order;
    for (uint32_t c = 0; c < copies; ++c)
        for (uint32_t r = 0; r < records.size(); ++r) order.push_back(r);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    Table table{layout, uint32_t(order.size()), std::vector<uint8_t>(order.size() * layout.Width())};
    for (size_t i = 0; i < order.size(); ++i) {
        uint8_t* p = table.bytes.data() + i * layout.Width();
        // A record's Values are written back to back; together they must fill exactly
        // layout.Width() bytes.
        for (const Value& v : records[order[i]]) {
            std::memcpy(p, v.data(), v.size());
            p += v.size();
        }
    }
    return table;
}

// Linear search of Members(); a missing name records a failure and returns a default Member with
// an empty name.
Member Find_Member(const std::string& name) {
    for (const Member& m : Members())
        if (m.name == name) return m;
    ADD_FAILURE() << name << " is not a member";
    return Member{};
}

void Expect_Both(const std::string& stem, const Layout& layout, const std::vector<std::vector<Value>>& records,
                 const std::string& what, uint32_t copies = 3) {
    // One shuffled table, seed 99, sorted by both the _Inc and the _Dec member of the stem.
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
    // Three one-column Int8 rows, 8 bytes each.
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
    // Each first key appears with seconds 0.5 and -0.5; the Real10 block is 1.0 in every record.
    for (double k : {0.0, -0.0, 1e-300, -1e-300, 1e300, inf, -inf, __builtin_nan(""), -__builtin_nan("")})
        for (double second : {0.5, -0.5}) real8.push_back({V(k), V(second), V(Real10_Slot::From(1.0L))});
    Expect_Both("Duokey_Real8_Real10", Layout{Type::Real8, Type::Real10, 2, 1}, real8, "Real8 first keys");
    std::vector<std::vector<Value>> column;
    for (double k : {0.0, -0.0}) column.push_back({V(k)});
    Expect_Both("Lattix_Real8", Layout{Type::Real8, Type::Real8, 1, 0}, column, "zeros", 6);
    std::vector<std::vector<Value>> r10;
    for (long double k : {1e300L, (long double)inf, 0x1p-127L, 0.0L, -0.0L})
        r10.push_back({V(Real10_Slot::From(k))});
    // Raw encodings given by sign-and-exponent and significand, bypassing From.
    r10.push_back({V(Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull))});  // unnormal
    r10.push_back({V(Real10_Slot::Raw(0x8000, 0x8000000000000001ull))});  // negative pseudo-denormal
    r10.push_back({V(Real10_Slot::Raw(0x7FFF, 0))});                      // pseudo-infinity
    Expect_Both("Lattix_Real10", Layout{Type::Real10, Type::Real10, 1, 0}, r10, "Real10 first keys", 4);
}

TEST(RowRecord, BytePrefixRegions) {
    // Prefixes on both sides of each region edge; with a = 4 the exact
    // buckets are decided by the second block, with a = 8 by bytes 4 to 7.
    const uint32_t prefixes[] = {0u, 1u, 0xFFFFu, 0x10000u, 0xFFFFFFu, 0x1000000u, 0xFFFFFFFFu};
    // a = 8 makes the first block 8 bytes, bytes 4 to 7 after the 4-byte prefix.
    for (uint32_t a : {4u, 8u}) {
        std::vector<std::vector<Value>> records;
        for (uint32_t p : prefixes)
            for (int32_t second : {5, -5}) {
                Value first = Prefix(p, a);
                // Byte 5 receives second's low byte, 5 or 251, so the late bytes differ wherever
                // the Int4 does.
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
                // With 4 columns the XOR changes the prefix's last byte; with 8 it changes a byte
                // after the prefix.
                row[columns - 1] ^= last;
                rows.push_back({row});
            }
        Expect_Both("Lattix_Byte", Layout{Type::Byte, Type::Byte, columns, 0}, rows, "prefix regions");
    }
    // All first four bytes equal: one bucket, decided by the second block.
    std::vector<std::vector<Value>> same;
    // Forty copies of four records that share the 8-byte first block and differ only in the Real8.
    for (double second : {3.0, -3.0, 0.0, -0.0}) same.push_back({Prefix(0x01020304u, 8), V(second)});
    Expect_Both("Duokey_Byte_Real8", Layout{Type::Byte, Type::Real8, 8, 1}, same, "one prefix", 40);
}
