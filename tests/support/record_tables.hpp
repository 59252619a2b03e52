// Record and row tables of the Duokey and Lattix libraries for the tests:
// field types, pools of edge values, tables drawn from them, the reference
// order (a stable sort of record numbers, field by field), the members and
// the sort call through a library's own export.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/sort_call.hpp"

namespace support::record_tables {

using namespace support::numeric_keys;

// ---- field types -------------------------------------------------------------------

enum class Type { Byte, Int4, Uint4, Int8, Real4, Real8, Real10 };

struct Type_Info {
    const char* name;
    uint32_t size;
    uint32_t limit;  // the largest field count
};

inline const Type_Info& Info(Type t) {
    static const Type_Info infos[] = {{"Byte", 1, 0x7FFFFFFF},  {"Int4", 4, 0x1FFFFFFF},  {"Uint4", 4, 0x1FFFFFFF},
                                      {"Int8", 8, 0x0FFFFFFF},  {"Real4", 4, 0x1FFFFFFF}, {"Real8", 8, 0x0FFFFFFF},
                                      {"Real10", 16, 0x07FFFFFF}};
    return infos[int(t)];
}

template <class Key>
inline Key Read(const uint8_t* p) {
    Key k;
    std::memcpy(&k, p, sizeof k);
    return k;
}

// Ascending order of two elements of type t (numeric_keys' total order).
inline bool Less_At(Type t, const uint8_t* x, const uint8_t* y) {
    switch (t) {
        case Type::Byte: return *x < *y;
        case Type::Int4: return Less(Read<int32_t>(x), Read<int32_t>(y));
        case Type::Uint4: return Less(Read<uint32_t>(x), Read<uint32_t>(y));
        case Type::Int8: return Less(Read<int64_t>(x), Read<int64_t>(y));
        case Type::Real4: return Less(Read<float>(x), Read<float>(y));
        case Type::Real8: return Less(Read<double>(x), Read<double>(y));
        case Type::Real10: return Less(Read<Real10_Slot>(x), Read<Real10_Slot>(y));
    }
    return false;
}

// Encoded values of each type to draw fields from: the edge values of the
// numeric orders (NaNs, malformed Real10 encodings, zeros of both signs,
// the extremes) and values around the edges of the first-key buckets.
using Value = std::vector<uint8_t>;

template <class Key>
inline void Add(std::vector<Value>& pool, const Key& k) {
    Value v(sizeof k);
    std::memcpy(v.data(), &k, sizeof k);
    pool.push_back(v);
}

inline const std::vector<Value>& Pool(Type t) {
    static std::vector<Value> pools[7];
    std::vector<Value>& pool = pools[int(t)];
    if (!pool.empty()) return pool;
    switch (t) {
        case Type::Byte:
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
    uint32_t Width() const { return a * Info(t1).size + b * Info(t2).size; }
    uint32_t Fields() const { return a + b; }
    Type Field_Type(uint32_t f) const { return f < a ? t1 : t2; }
    uint32_t Offset(uint32_t f) const { return f < a ? f * Info(t1).size : a * Info(t1).size + (f - a) * Info(t2).size; }
};

struct Table {
    Layout layout;
    uint32_t n;
    std::vector<uint8_t> bytes;
    const uint8_t* Field(uint32_t r, uint32_t f) const { return bytes.data() + size_t(r) * layout.Width() + layout.Offset(f); }
};

// How fields are drawn.
enum class Fill {
    Ties,         // each field position from two values: most records equal up to late fields, many in every field
    Edges,        // every field from the whole pool
    Random_Bits,  // every byte random (floats: NaNs, infinities, denormals, malformed Real10)
    Small_First,  // first field near the exact counters of the integer maps, the rest from two values
};
inline const char* Fill_Name(Fill f) {
    switch (f) {
        case Fill::Ties: return "ties";
        case Fill::Edges: return "edges";
        case Fill::Random_Bits: return "random bits";
        case Fill::Small_First: return "small first";
    }
    return "?";
}

inline void Write_Small(Type t, std::mt19937& random, uint8_t* p) {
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

inline Table Make_Table(const Layout& layout, uint32_t n, Fill fill, uint32_t seed) {
    std::mt19937 random(seed);
    Table table{layout, n, std::vector<uint8_t>(size_t(n) * layout.Width())};
    // Two pool values per field position for the tie fills.
    std::vector<std::pair<size_t, size_t>> pair(layout.Fields());
    for (uint32_t f = 0; f < layout.Fields(); ++f) {
        const size_t size = Pool(layout.Field_Type(f)).size();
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

// Record x of table tx and record y of table ty (of the same field types)
// in ascending order on first-block fields 0 .. k1 - 1, then second-block
// fields 0 .. k2 - 1: negative, 0 or positive.
inline int Field_Order(const Table& tx, uint32_t x, const Table& ty, uint32_t y, uint32_t k1, uint32_t k2) {
    for (uint32_t f = 0; f < k1 + k2; ++f) {
        const uint32_t fx = f < k1 ? f : tx.layout.a + (f - k1), fy = f < k1 ? f : ty.layout.a + (f - k1);
        const uint8_t* p = tx.Field(x, fx);
        const uint8_t* q = ty.Field(y, fy);
        const Type t = tx.layout.Field_Type(fx);
        if (Less_At(t, p, q)) return -1;
        if (Less_At(t, q, p)) return 1;
    }
    return 0;
}

// The reference: a stable sort of record numbers, field by field.
inline std::vector<uint32_t> Reference(const Table& table, bool descending) {
    std::vector<uint32_t> order(table.n);
    std::iota(order.begin(), order.end(), 0u);
    const Layout& l = table.layout;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const int c = Field_Order(table, x, table, y, l.a, l.b);
        return descending ? c > 0 : c < 0;
    });
    return order;
}

// ---- calls ------------------------------------------------------------------------------

struct Member {
    std::string name;
    bool rows;
    Type t1, t2;
    bool descending;
};

inline std::vector<Member> Members() {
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
inline uint32_t Unit_A(const Member& m) {
    if (m.rows) return m.t1 == Type::Byte ? 4 : 1;
    const uint32_t s1 = Info(m.t1).size, s2 = Info(m.t2).size;
    return s2 > s1 ? s2 / s1 : 1;
}
inline uint32_t Unit_B(const Member& m) {
    const uint32_t s1 = Info(m.t1).size, s2 = Info(m.t2).size;
    return s1 > s2 ? s1 / s2 : 1;
}
inline uint32_t Alignment(const Member& m) {
    if (m.rows) return m.t1 == Type::Byte ? 4 : Info(m.t1).size;
    return std::max(Info(m.t1).size, Info(m.t2).size);
}

inline Workspace& Shared_Workspace() {
    static Workspace ws;
    return ws;
}

// Sorts the table with the member, data and index against guard pages (at
// their ends, or at their starts), and checks the frame fields.
inline std::vector<uint32_t> Sort_With(const Member& m, const Table& table, Placement placement = Placement::Against_End) {
    Guarded_Block data(table.bytes.size(), placement);
    std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
    Guarded_Array<uint32_t> index(table.n, placement);
    Sort_Control control = Fresh_Control(Shared_Workspace().address());
    Record_Shape record{table.n, table.layout.a, table.layout.b};
    Row_Shape row{table.n, table.layout.a};
    const uint32_t shape = m.rows ? Address(&row) : Address(&record);
    const int32_t code =
        Call_Export(Find_Export(m.name, m.name), {Address(&control), shape, data.address(), index.address()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control.status, 0);
    if (table.n > 1) EXPECT_EQ(control.data_low_bits, data.address() & 15);
    EXPECT_EQ(control.ticks, 0u);
    EXPECT_EQ(std::memcmp(data.data(), table.bytes.data(), table.bytes.size()), 0) << "data was changed";
    return std::vector<uint32_t>(index.begin(), index.end());
}

inline std::string Describe_Record(const Table& t, uint32_t r) {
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

inline void Expect_Sorted(const Member& m, const Table& table, const std::string& what,
                   Placement placement = Placement::Against_End) {
    SCOPED_TRACE(m.name + " " + what + " n=" + std::to_string(table.n) + " a=" + std::to_string(table.layout.a) +
                 " b=" + std::to_string(table.layout.b));
    const std::vector<uint32_t> got = Sort_With(m, table, placement);
    const std::vector<uint32_t> want = Reference(table, m.descending);
    if (got == want) return;
    size_t k = 0;
    while (k < got.size() && got[k] == want[k]) ++k;
    ADD_FAILURE() << "first difference at position " << k << ": got " << Describe_Record(table, got[k]) << ", want "
                  << Describe_Record(table, want[k]);
}

inline Layout Layout_Of(const Member& m, uint32_t a, uint32_t b) { return Layout{m.t1, m.t2, a, m.rows ? 0 : b}; }

// The shapes each member is tried with: the smallest aligned one, deeper
// blocks whose width in units is not a power of two (the final pass
// divides) and one that is (it shifts).
inline std::vector<std::pair<uint32_t, uint32_t>> Shapes(const Member& m) {
    const uint32_t ua = Unit_A(m), ub = Unit_B(m);
    if (m.rows) {
        if (m.t1 == Type::Byte) return {{4, 0}, {8, 0}, {12, 0}};
        return {{1, 0}, {2, 0}, {3, 0}, {7, 0}, {12, 0}};
    }
    std::vector<std::pair<uint32_t, uint32_t>> shapes = {{ua, ub}, {3 * ua, 2 * ub}, {2 * ua, ub}};
    if (m.t1 == Type::Byte && ua == 4) shapes.push_back({8, 3});
    return shapes;
}

}  // namespace support::record_tables
