// The fuzzer's record and row families: the two-block record sorts
// Duokey_<T1>_<T2>_<Dir> and the matrix row sorts Lattix_<T>_<Dir>.
//
// A case draws a shape (records: a first-block and b second-block field
// counts that keep the blocks aligned, a = 1 and deep blocks among them;
// rows: 1 to 12 columns, Byte rows a multiple of 4) and fills the table one
// field position at a time: the positions before a "deciding" one are mostly
// tied (one value, two values, or equal values of different encodings such
// as -0/+0 or Real10 slots with garbage in bytes 10 to 15), so that ties
// often run to the last field of the second block; the deciding position and
// those after it take the case's key shape (NaNs of both signs, denormals,
// infinities, malformed Real10 encodings, every bit pattern ...).  Sorted,
// reversed, organ-pipe and sawtooth inputs order whole records.  Byte first
// blocks often lead with zero bytes, so that their four-byte prefixes fall
// into every region of the prefix map.
//
// Properties: the index is a permutation of 0..n-1; adjacent records are in
// order field by field under the total order of the numeric keys (floats:
// -0 equal to +0, NaNs beyond the infinities of their sign, malformed Real10
// like NaNs; descending mirrored); equal records in input order; the data
// unchanged; the frame's fields and the caller's registers and
// floating-point state as they must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <type_traits>

#include "fuzz/fuzz.hpp"
#include "fuzz/numeric_keys_gen.hpp"
#include "support/loader.hpp"
#include "support/sort_call.hpp"

namespace fuzz {

using support::Address;
using support::Guarded_Array;
using support::Guarded_Block;

namespace {

// ---- field types ---------------------------------------------------------------------

// What the fuzzer needs of a field type: its size, the order of two encoded
// fields, a printable form, and a column generator.
struct Field_Type {
    std::string name;
    uint32_t size;
    uint32_t value_bytes;  // the bytes that carry the value: Real10 10 of its 16
    bool (*less)(const uint8_t* x, const uint8_t* y);
    std::string (*describe)(const uint8_t* p);
    // n values of the shape into p, p + stride, ...
    void (*column)(Shape shape, uint32_t n, Random& r, uint8_t* p, size_t stride);
    // n values all equal under the order, in several encodings where the
    // type has them (zeros of both signs, Real10 bytes 10 to 15).
    void (*equal_column)(uint32_t n, Random& r, uint8_t* p, size_t stride);
    void (*small_column)(uint32_t n, Random& r, uint8_t* p, size_t stride);
};

template <class Key>
Key Read(const uint8_t* p) {
    Key k;
    std::memcpy(&k, p, sizeof k);
    return k;
}

template <class Key>
bool Less_At(const uint8_t* x, const uint8_t* y) { return Key_Less(Read<Key>(x), Read<Key>(y)); }

template <class Key>
std::string Describe_At(const uint8_t* p) { return Describe_Key(Read<Key>(p)); }

template <class Key>
void Column(Shape shape, uint32_t n, Random& r, uint8_t* p, size_t stride) {
    const std::vector<Key> keys = Generate_Keys<Key>(shape, n, r);
    for (uint32_t i = 0; i < n; ++i) std::memcpy(p + i * stride, &keys[i], sizeof(Key));
}

template <class Key>
void Equal_Column(uint32_t n, Random& r, uint8_t* p, size_t stride) {
    Key k = Generate_Keys<Key>(r.chance(50) ? Shape::Specials : Shape::Uniform, 1, r)[0];
    const bool zeros = r.chance(50);
    for (uint32_t i = 0; i < n; ++i) {
        Key v = k;
        if constexpr (sizeof(Key) == 16) {
            if (zeros) v = Real10_Slot::Raw(r.chance(50) ? 0x8000 : 0, 0);
            for (auto& b : v.padding) b = uint8_t(r.next());
        } else if constexpr (std::is_floating_point_v<Key>) {
            if (zeros) v = r.chance(50) ? Key(0.0) : Key(-0.0);
        }
        std::memcpy(p + i * stride, &v, sizeof(Key));
    }
}

// Values near zero: integer first fields in and around the counters that
// hold one key value each (|v| up to 2^13 for Int8, 2^15 for Int4 and
// Uint4), small whole numbers for the floating types.
template <class Key>
void Small_Column(uint32_t n, Random& r, uint8_t* p, size_t stride) {
    for (uint32_t i = 0; i < n; ++i) {
        Key v;
        if constexpr (sizeof(Key) == 16) v = Real10_Slot::From((long double)(int32_t(r.below(15)) - 7));
        else if constexpr (std::is_floating_point_v<Key>) v = Key(int32_t(r.below(15)) - 7);
        else if constexpr (sizeof(Key) == 1) v = Key(r.below(3));
        else if constexpr (std::is_unsigned_v<Key>) v = Key(r.below(0x8000 + 40));
        else if constexpr (sizeof(Key) == 8) v = Key(int32_t(r.below(2 * 0x2000 + 41)) - 0x2000 - 20);
        else v = Key(int32_t(r.below(2 * 0x8000 + 41)) - 0x8000 - 20);
        std::memcpy(p + i * stride, &v, sizeof(Key));
    }
}

template <class Key>
Field_Type Make_Type(const char* name) {
    return {name, uint32_t(sizeof(Key)), uint32_t(Value_Bytes<Key>), Less_At<Key>,
            Describe_At<Key>, Column<Key>, Equal_Column<Key>, Small_Column<Key>};
}

const Field_Type* Type_Named(const std::string& name) {
    static const Field_Type types[] = {Make_Type<uint8_t>("Byte"),     Make_Type<int32_t>("Int4"),
                                       Make_Type<uint32_t>("Uint4"),   Make_Type<int64_t>("Int8"),
                                       Make_Type<float>("Real4"),      Make_Type<double>("Real8"),
                                       Make_Type<Real10_Slot>("Real10")};
    for (const Field_Type& t : types)
        if (t.name == name) return &t;
    ADD_FAILURE() << "no field type " << name;
    return nullptr;
}

// ---- layouts and tables --------------------------------------------------------------

// a fields of t1, then b fields of t2 (rows: a columns, b = 0).
struct Layout {
    const Field_Type* t1;
    const Field_Type* t2;
    uint32_t a, b;
    uint32_t Fields() const { return a + b; }
    uint32_t Width() const { return a * t1->size + b * t2->size; }
    const Field_Type& Type(uint32_t f) const { return f < a ? *t1 : *t2; }
    uint32_t Offset(uint32_t f) const { return f < a ? f * t1->size : a * t1->size + (f - a) * t2->size; }
};

// A field count: mostly one or two units, sometimes a few, now and then a
// deep block.
uint32_t Units(Random& r) {
    const uint32_t pick = r.below(100);
    if (pick < 45) return 1;
    if (pick < 70) return 2;
    if (pick < 93) return 3 + r.below(4);
    return 7 + r.below(18);
}

Layout Draw_Layout(const Row& row, Random& r) {
    const Field_Type* t1 = Type_Named(row.key);
    if (row.family == "lattix") {
        // Rows of 1 to 12 columns (Byte rows: 4, 8 or 12), now and then more.
        const bool byte = t1->size == 1;
        uint32_t columns = byte ? 4 * (1 + r.below(3)) : 1 + r.below(12);
        if (r.chance(5)) columns = byte ? 4 * (4 + r.below(8)) : 13 + r.below(20);
        return {t1, t1, columns, 0};
    }
    const Field_Type* t2 = Type_Named(row.key2);
    // The smaller type fills whole units of the larger one.
    const uint32_t unit_a = t2->size > t1->size ? t2->size / t1->size : 1;
    const uint32_t unit_b = t1->size > t2->size ? t1->size / t2->size : 1;
    return {t1, t2, unit_a * Units(r), unit_b * Units(r)};
}

struct Table {
    Layout layout;
    uint32_t n;
    std::vector<uint8_t> bytes;
    const uint8_t* Record(uint32_t i) const { return bytes.data() + size_t(i) * layout.Width(); }
};

// The order of two records, field by field: negative when x comes first in
// the library's direction, 0 when they are equal.
int Compare_Records(const Layout& l, const uint8_t* x, const uint8_t* y, bool descending) {
    for (uint32_t f = 0; f < l.Fields(); ++f) {
        const Field_Type& t = l.Type(f);
        const uint8_t* p = x + l.Offset(f);
        const uint8_t* q = y + l.Offset(f);
        if (std::memcmp(p, q, t.value_bytes) == 0) continue;  // the same encoding: equal
        if (t.less(p, q)) return descending ? 1 : -1;
        if (t.less(q, p)) return descending ? -1 : 1;
    }
    return 0;
}

std::string Describe_Record(const Table& t, uint32_t i) {
    if (i >= t.n) return "record " + std::to_string(i) + " (out of range)";
    std::string s = "record " + std::to_string(i) + ":";
    for (uint32_t f = 0; f < t.layout.Fields(); ++f) {
        if (f == t.layout.a && t.layout.b > 0) s += " |";
        s += " " + t.layout.Type(f).describe(t.Record(i) + t.layout.Offset(f));
    }
    return s;
}

// Records of the case's shape (see the head of the file).
Table Make_Table(const Layout& l, uint32_t n, Shape shape, Random& r) {
    Table table{l, n, std::vector<uint8_t>(size_t(n) * l.Width())};
    const uint32_t fields = l.Fields();
    const bool ordered = shape == Shape::Sorted || shape == Shape::Reversed || shape == Shape::Organ_Pipe ||
                         shape == Shape::Sawtooth;
    // The position that decides: mostly the last field, so that ties run
    // through both blocks.
    const uint32_t pick = r.below(100);
    const uint32_t deciding = pick < 55 ? fields - 1 : pick < 70 ? 0 : r.below(fields);
    const Shape open = ordered ? (r.chance(50) ? Shape::Few_Distinct : Shape::Uniform) : shape;
    for (uint32_t f = 0; f < fields; ++f) {
        const Field_Type& t = l.Type(f);
        uint8_t* p = table.bytes.data() + l.Offset(f);
        const size_t stride = l.Width();
        if (shape == Shape::All_Equal) {
            t.equal_column(n, r, p, stride);
        } else if (f < deciding) {
            const uint32_t kind = r.below(100);
            if (kind < 55) t.equal_column(n, r, p, stride);
            else if (kind < 80) t.column(Shape::Two_Values, n, r, p, stride);
            else t.column(Shape::Few_Distinct, n, r, p, stride);
        } else {
            // After the deciding position, now and then another tied field.
            if (f > deciding && r.chance(30)) t.equal_column(n, r, p, stride);
            else if (f == 0 && r.chance(40)) t.small_column(n, r, p, stride);
            else t.column(f == deciding || r.chance(50) ? open : Shape(r.below(Shape_Count)), n, r, p, stride);
        }
    }
    // Byte first blocks and Byte rows: leading zero bytes, so that the
    // prefixes reach the exact (two zeros), three-byte (one zero) and
    // two-byte regions.
    if (l.t1->size == 1 && shape != Shape::All_Equal && r.chance(55)) {
        const uint32_t most = 1 + r.below(3);
        for (uint32_t i = 0; i < n; ++i) std::memset(table.bytes.data() + size_t(i) * l.Width(), 0, r.below(most + 1));
    }
    if (ordered && n > 1) {
        std::vector<uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        auto sort = [&](uint32_t from, uint32_t to, bool descending) {
            std::stable_sort(order.begin() + from, order.begin() + to, [&](uint32_t x, uint32_t y) {
                return Compare_Records(l, table.Record(x), table.Record(y), descending) < 0;
            });
        };
        if (shape == Shape::Sorted) sort(0, n, false);
        if (shape == Shape::Reversed) sort(0, n, true);
        if (shape == Shape::Organ_Pipe) {
            sort(0, n, false);
            sort(n / 2, n, true);
        }
        if (shape == Shape::Sawtooth) {
            const uint32_t tooth = 2 + r.below(64);
            for (uint32_t i = 0; i < n; i += tooth) sort(i, std::min(n, i + tooth), false);
        }
        std::vector<uint8_t> bytes(table.bytes.size());
        for (uint32_t i = 0; i < n; ++i) std::memcpy(&bytes[size_t(i) * l.Width()], table.Record(order[i]), l.Width());
        table.bytes.swap(bytes);
    }
    return table;
}

// ---- properties ------------------------------------------------------------------

void Expect_Stable_Order(const Table& t, const uint32_t* out, bool descending) {
    const uint32_t n = t.n;
    if (!Expect_Permutation(n, out)) return;
    for (uint32_t i = 1; i < n; ++i) {
        const int c = Compare_Records(t.layout, t.Record(out[i - 1]), t.Record(out[i]), descending);
        if (c > 0) {
            ADD_FAILURE() << "entries " << i - 1 << " and " << i << " out of order:\n  " << Describe_Record(t, out[i - 1])
                          << "\n  " << Describe_Record(t, out[i]);
            return;
        }
        if (c == 0 && out[i - 1] > out[i]) {
            ADD_FAILURE() << "equal records out of input order at entries " << i - 1 << " and " << i << ":\n  "
                          << Describe_Record(t, out[i - 1]) << "\n  " << Describe_Record(t, out[i]);
            return;
        }
    }
}

// The frame's fields after a call with n records that returned code.
void Expect_Frame(const Sort_Control& control, int32_t code, uint32_t n, uint32_t data) {
    const int32_t expected = n == 0 ? Status_Zero_Count : Status_Ok;
    EXPECT_EQ(code, expected);
    EXPECT_EQ(control.status, expected);
    if (expected == Status_Ok && n > 1) {
        EXPECT_EQ(control.data_low_bits, data & 15);
        if (control.tick_flag != 0) EXPECT_EQ(control.ticks, 0u);
    } else {
        // Failures and the count-1 shortcut: field 0x0C untouched, no timing.
        EXPECT_EQ(control.data_low_bits, support::Untouched);
        EXPECT_EQ(control.cycles_low | control.cycles_high | control.ticks, 0u);
    }
}

// The record count of a case: the case's size, but only one in eight of the
// large sizes (above 4096) is kept as it is, the others come down to a
// medium size, so that a case costs about what a numeric case does; and the
// table stays within 4 MiB, which still holds buckets above the cube-root
// threshold in the narrow layouts.
uint32_t Record_Count(const Case& c, Random& r, uint32_t width) {
    uint32_t n = c.n;
    if (n > 4096 && !r.chance(12)) n = 257 + n % 3840;
    return uint32_t(std::min<size_t>(n, (4u << 20) / width));
}

}  // namespace

void Run_Records(const Row& row, const Case& c) {
    Random r(c.seed ^ 0x5EC0D5EC0D5ull);
    const Layout layout = Draw_Layout(row, r);
    if (layout.t1 == nullptr || layout.t2 == nullptr) return;
    const uint32_t n = Record_Count(c, r, layout.Width());
    SCOPED_TRACE(testing::Message() << "records " << n << ", a " << layout.a << ", b " << layout.b << ", width "
                                    << layout.Width());
    const Table table = Make_Table(layout, n, c.shape, r);

    Guarded_Block data(table.bytes.size(), c.placement);
    if (n > 0) std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
    Guarded_Array<uint32_t> index(n, c.placement);
    if (n > 0) std::memset(static_cast<void*>(index.begin()), 0xEE, n * sizeof(uint32_t));
    Sort_Control control = support::Fresh_Control(Shared_Workspace().address(), c.tick_flag);
    Record_Shape record{n, layout.a, layout.b};
    Row_Shape rows{n, layout.a};
    const uint32_t shape = row.family == "lattix" ? Address(&rows) : Address(&record);
    const int32_t code = support::Call_Export(support::Find_Export(row.name, row.name),
                                              {Address(&control), shape, data.address(), index.address()}, c.caller);
    Expect_Frame(control, code, n, data.address());
    if (n > 0 && std::memcmp(data.data(), table.bytes.data(), table.bytes.size()) != 0)
        ADD_FAILURE() << "the data was changed";
    if (n > 0 && code == Status_Ok) Expect_Stable_Order(table, index.begin(), row.descending());
}

}  // namespace fuzz
