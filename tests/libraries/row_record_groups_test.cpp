// Group tables (C_), bisect lookups (B_) and merge lookups (S_) of the
// record and row libraries Duokey_<T1>_<T2>_<Dir> and Lattix_<T>_<Dir>: groups
// of the library's own sort held against a plain walk over the reference
// sort, lookups against brute force, on whole keys and on compared prefixes.
// A representative set of members gets the deep tests, every member one
// round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <set>

#include "support/group_capacity.hpp"
#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/record_tables.hpp"
#include "support/shape_check_rows.hpp"
#include "support/sort_call.hpp"

using namespace support;
using namespace support::numeric_keys;
using namespace support::record_tables;

namespace {

bool Same_Entries(const Group_Entry* a, const Group_Entry* b, size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(Group_Entry)) == 0;
}

uint8_t Code(Type t) {
    switch (t) {
        case Type::Byte: return Key_Byte;
        case Type::Int4: return Key_Int4;
        case Type::Uint4: return Key_Uint4;
        case Type::Int8: return Key_Int8;
        case Type::Real4: return Key_Real4;
        case Type::Real8: return Key_Real8;
        case Type::Real10: return Key_Real10;
    }
    return 0xFF;
}

// Compared fields: rows compare columns 0 .. first - 1 (second 0); records
// first-block fields 0 .. first - 1, then second-block fields 0 .. second - 1.
struct Compared {
    uint32_t first, second;
};

std::string Describe_Compared(const Compared& k) {
    return " compared " + std::to_string(k.first) + "+" + std::to_string(k.second);
}

// A table described for the group entry points (no index, groups or result yet).
Table_Record Describe(const Member& m, const Table& table, uint32_t data, const Compared& k) {
    Table_Record t{};
    t.data = data;
    t.item_count = table.n;
    t.first_fields = table.layout.a;
    t.second_fields = table.layout.b;
    t.key_type = Code(m.t1);
    t.second_key_type = m.rows ? 0 : Code(m.t2);
    t.direction = m.descending ? 1 : 0;
    t.first_compared = k.first;
    t.second_compared = k.second;
    t.status = 77;
    return t;
}

int32_t Call(const Member& m, const char* prefix, std::initializer_list<uint32_t> args) {
    return Call_Export(Find_Export(m.name, prefix + m.name), args);
}

// The plain walk: a new group wherever a record differs from the first of its group.
std::vector<Group_Entry> Reference_Groups(const Table& table, const std::vector<uint32_t>& index, const Compared& k) {
    std::vector<Group_Entry> groups;
    for (uint32_t p = 0; p < index.size(); ++p) {
        if (groups.empty() || Field_Order(table, groups.back().first_item, table, index[p], k.first, k.second) != 0)
            groups.push_back(Group_Entry{0, p, index[p], 0});
        ++groups.back().count;
        groups.back().last_item = index[p];
    }
    return groups;
}

// A table sorted by its library and grouped by its C_, every array against a
// guard page.
struct Grouped {
    Member m;
    Table table;
    Compared k;
    Guarded_Block data;
    Guarded_Array<uint32_t> index;
    std::vector<Group_Entry> want;  // the plain walk's groups
    std::unique_ptr<Guarded_Array<Group_Entry>> groups;
    Table_Record record;

    Grouped(const Member& member, const Table& t, const std::vector<uint32_t>& sorted, const Compared& compared)
        : m(member), table(t), k(compared), data(t.bytes.size()), index(t.n) {
        std::memcpy(data.data(), table.bytes.data(), table.bytes.size());
        std::copy(sorted.begin(), sorted.end(), index.begin());
        want = Reference_Groups(table, sorted, k);
        const uint32_t G = uint32_t(want.size());
        record = Describe(m, table, data.address(), k);
        record.index = index.address();
        // Count mode: the group count, nothing else but the status (and a row
        // table's second_compared) written.
        Table_Record count = record;
        count.second_compared = m.rows ? 5 : k.second;
        EXPECT_EQ(Call(m, "C_", {Address(&count)}), 0);
        Table_Record expected = record;
        expected.group_count = G;
        expected.status = 0;
        EXPECT_EQ(std::memcmp(&count, &expected, sizeof count), 0) << "count mode: " << count.group_count << " groups, want " << G;
        // Fill mode with the capacity G.
        groups = std::make_unique<Guarded_Array<Group_Entry>>(G);
        record.groups = groups->address();
        record.group_count = G;
        EXPECT_EQ(Call(m, "C_", {Address(&record)}), 0);
        EXPECT_EQ(record.status, 0);
        EXPECT_EQ(record.group_count, G);
        EXPECT_TRUE(Same_Entries(groups->begin(), want.data(), G)) << "fill mode differs from the plain walk";
    }

    const Group_Entry& Group(uint32_t j) const { return (*groups)[j]; }
    uint32_t Count() const { return uint32_t(want.size()); }

    // Brute force: the group whose first record equals record r of t on the
    // compared fields, or -1.
    uint32_t Find(const Table& t, uint32_t r) const {
        for (uint32_t j = 0; j < want.size(); ++j)
            if (Field_Order(table, want[j].first_item, t, r, k.first, k.second) == 0) return j;
        return 0xFFFFFFFFu;
    }
};

// B_ of every record of the query table against brute force.
void Expect_Bisect(const Grouped& g, const Table& queries) {
    Guarded_Block data(queries.bytes.size());
    std::memcpy(data.data(), queries.bytes.data(), queries.bytes.size());
    Guarded_Array<uint32_t> result(queries.n);
    std::fill(result.begin(), result.end(), 0xDEADBEEFu);
    Table_Record q = Describe(g.m, queries, data.address(), Compared{99, 99});
    q.result = result.address();
    q.direction ^= 1;  // B_ ignores the query's direction
    EXPECT_EQ(Call(g.m, "B_", {Address(&g.record), Address(&q)}), 0);
    EXPECT_EQ(q.status, 0);
    for (uint32_t i = 0; i < queries.n; ++i) {
        const uint32_t want = g.Find(queries, i);
        if (result[i] != want) {
            ADD_FAILURE() << "query " << Describe_Record(queries, i) << ": got " << int32_t(result[i]) << ", want "
                          << int32_t(want);
            return;
        }
    }
}

// S_ of the query's groups against brute force.
void Expect_Merge(const Grouped& reference, const Grouped& query) {
    Guarded_Array<uint32_t> result(query.Count());
    Table_Record q = query.record;
    q.result = result.address();
    EXPECT_EQ(Call(reference.m, "S_", {Address(&reference.record), Address(&q)}), 0);
    EXPECT_EQ(q.status, 0);
    for (uint32_t i = 0; i < query.Count(); ++i) {
        const uint32_t want = reference.Find(query.table, query.want[i].first_item);
        if (result[i] != want) {
            ADD_FAILURE() << "query group " << i << ": got " << int32_t(result[i]) << ", want " << int32_t(want);
            return;
        }
    }
}

// Zeros of floating fields take the other sign and Real10 slots new bytes
// 10 to 15: the record keeps its key.
void Mirror_Zeros(Table& t, uint32_t r, std::mt19937& random) {
    for (uint32_t f = 0; f < t.layout.Fields(); ++f) {
        uint8_t* p = const_cast<uint8_t*>(t.Field(r, f));
        const Type type = t.layout.Field_Type(f);
        const uint32_t sign_byte = type == Type::Real4 ? 3 : type == Type::Real8 ? 7 : 9;
        if (type == Type::Real10)
            for (uint32_t b = 10; b < 16; ++b) p[b] = uint8_t(random());
        if (type != Type::Real4 && type != Type::Real8 && type != Type::Real10) continue;
        bool zero = (p[sign_byte] & 0x7F) == 0;
        for (uint32_t b = 0; b < sign_byte; ++b) zero = zero && p[b] == 0;
        if (zero) p[sign_byte] ^= 0x80;
    }
}

// Queries: records of the table (repeated), the first and the last record
// of its order, records of another table (mostly absent), zeros of the
// other sign.
Table Queries(const Grouped& g, uint32_t seed) {
    const Table other = Make_Table(g.table.layout, 60, Fill::Random_Bits, seed);
    std::vector<std::pair<const Table*, uint32_t>> picks;
    std::mt19937 random(seed);
    for (int i = 0; i < 50; ++i) picks.push_back({&g.table, uint32_t(random() % g.table.n)});
    picks.push_back({&g.table, g.want.front().first_item});
    picks.push_back({&g.table, g.want.back().last_item});
    for (uint32_t r = 0; r < other.n; ++r) picks.push_back({&other, r});
    picks.push_back({&g.table, g.want.front().first_item});
    const uint32_t width = g.table.layout.Width();
    Table q{g.table.layout, uint32_t(picks.size()), std::vector<uint8_t>(picks.size() * width)};
    for (uint32_t i = 0; i < q.n; ++i) {
        std::memcpy(q.bytes.data() + size_t(i) * width, picks[i].first->bytes.data() + size_t(picks[i].second) * width,
                    width);
        if (i % 2) Mirror_Zeros(q, i, random);
    }
    return q;
}

// ---- the members ---------------------------------------------------------------------

// The deep tests: every Lattix type, and Duokey pairs covering every first
// type, every second type and both directions.
bool Deep(const Member& m) {
    static const std::set<std::string> duokeys = {
        "Duokey_Int8_Real8_Inc",  "Duokey_Byte_Real10_Dec", "Duokey_Real4_Real8_Dec", "Duokey_Uint4_Byte_Inc",
        "Duokey_Int4_Int8_Dec",   "Duokey_Real8_Real10_Inc", "Duokey_Uint4_Int4_Dec", "Duokey_Int8_Real4_Inc",
        "Duokey_Byte_Uint4_Inc"};
    if (m.rows) return m.descending == (m.t1 == Type::Real8 || m.t1 == Type::Real10 || m.t1 == Type::Byte);
    return duokeys.count(m.name) != 0;
}

// The compared prefixes a deep member is grouped on: rows, one column, all
// but one, all; records, one first field, all first fields, those plus one
// second field, everything.
std::vector<Compared> Prefixes(const Member& m, const Layout& l) {
    if (m.rows) return {{1, 0}, {l.a - 1, 0}, {l.a, 0}};
    return {{1, 0}, {l.a, 0}, {l.a, 1}, {l.a, l.b}};
}

Layout Deep_Layout(const Member& m) {
    const auto [a, b] = m.rows ? Shapes(m)[2] : Shapes(m)[1];  // rows: 3 columns (Byte 12); records a >= 3, b >= 2
    return Layout_Of(m, a, b);
}

}  // namespace

TEST(RowRecordGroups, DeepMembersAgainstReferenceAndBruteForce) {
    uint32_t seed = 10;
    for (const Member& m : Members()) {
        if (!Deep(m)) continue;
        const Layout layout = Deep_Layout(m);
        // Many duplicates (two values per field), edge values, few duplicates.
        for (const auto& [fill, n] : {std::pair{Fill::Ties, 400u}, {Fill::Edges, 200u}, {Fill::Random_Bits, 150u}}) {
            const Table table = Make_Table(layout, n, fill, ++seed);
            const Table second = Make_Table(layout, n / 2, fill, ++seed);
            const std::vector<uint32_t> order = Sort_With(m, table), second_order = Sort_With(m, second);
            EXPECT_EQ(order, Reference(table, m.descending)) << m.name;
            EXPECT_EQ(second_order, Reference(second, m.descending)) << m.name;
            for (const Compared& k : Prefixes(m, layout)) {
                SCOPED_TRACE(m.name + " " + Fill_Name(fill) + Describe_Compared(k));
                Grouped g(m, table, order, k);
                Expect_Capacities(Find_Export(m.name, "C_" + m.name), g.record, g.want);
                Expect_Bisect(g, Queries(g, ++seed));
                Expect_Merge(g, g);  // itself: every group finds itself
                Grouped other(m, second, second_order, k);
                Expect_Merge(g, other);
                Expect_Merge(other, g);
            }
        }
    }
}

TEST(RowRecordGroups, EveryMemberRoundTrip) {
    // Each library: a small table grouped on all its fields, each record
    // looked up, the table merged with itself.
    uint32_t seed = 3000;
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.name);
        const auto [a, b] = Shapes(m)[0];
        const Table table = Make_Table(Layout_Of(m, a, b), 60, Fill::Ties, ++seed);
        Grouped g(m, table, Sort_With(m, table), Compared{table.layout.a, table.layout.b});
        Expect_Bisect(g, table);
        Expect_Merge(g, g);
    }
}

TEST(RowRecordGroups, LargeGroupCounts) {
    // Thousands of groups, so the bisection and the merge take many steps.
    for (const char* name : {"Lattix_Int4_Inc", "Duokey_Real8_Real10_Dec"}) {
        for (const Member& m : Members()) {
            if (m.name != name) continue;
            SCOPED_TRACE(m.name);
            const auto [a, b] = Shapes(m)[0];
            const Table table = Make_Table(Layout_Of(m, a, b), 5000, Fill::Random_Bits, 77);
            Grouped g(m, table, Sort_With(m, table), Compared{table.layout.a, table.layout.b});
            Expect_Bisect(g, Queries(g, 78));
            Expect_Merge(g, g);
        }
    }
}

// ---- check tables, walked in order with fabricated pointers ----------------------------------

TEST(RowRecordGroups, CheckTablesInOrder) {
    // A failed check stores its code in the status byte of the table (C_) or
    // the query (B_, S_) and writes nothing else.
    for (const support::shape_checks::Check_Walk& w : support::shape_checks::Shape_Check_Walks()) {
        const std::string entry = w.entry + w.library;
        const void* fn = Find_Export(w.library, entry);
        ASSERT_NE(fn, nullptr) << entry;
        for (const support::shape_checks::Check_Row& row : w.rows) {
            if (row.code == Status_Ok) continue;  // a valid table would be walked at its fabricated addresses
            SCOPED_TRACE(entry + ": " + row.what);
            Table_Record r = w.reference, q = w.query;
            row.change(r, q);
            const Table_Record r_before = r, q_before = q;
            if (w.entry == "C_") {
                EXPECT_EQ(Call_Export(fn, {Address(&r)}), row.code);
                Table_Record masked = r;
                masked.status = r_before.status;
                EXPECT_EQ(r.status, int8_t(row.code));
                EXPECT_EQ(std::memcmp(&masked, &r_before, sizeof r), 0) << "a field besides the status was written";
            } else {
                EXPECT_EQ(Call_Export(fn, {Address(&r), Address(&q)}), row.code);
                Table_Record masked = q;
                masked.status = q_before.status;
                EXPECT_EQ(q.status, int8_t(row.code));
                EXPECT_EQ(std::memcmp(&masked, &q_before, sizeof q), 0) << "a field besides the status was written";
                EXPECT_EQ(std::memcmp(&r, &r_before, sizeof r), 0) << "the reference was written";
            }
        }
    }
}

TEST(RowRecordGroups, NullTables) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(Call(m, "C_", {0u}), Status_Null_Pointer);
        Table_Record t{};
        t.status = 5;
        for (const char* prefix : {"B_", "S_"}) {
            EXPECT_EQ(Call(m, prefix, {Address(&t), 0u}), Status_Null_Pointer);
            EXPECT_EQ(Call(m, prefix, {0u, Address(&t)}), Status_Null_Pointer);
            EXPECT_EQ(t.status, Status_Null_Pointer);
            t.status = 5;
        }
    }
}

// ---- stale tables and the floating fields ------------------------------------------------------

namespace {

const Member& Member_Named(const std::string& name) {
    static const std::vector<Member> members = Members();
    for (const Member& m : members)
        if (m.name == name) return m;
    ADD_FAILURE() << "no member " << name;
    return members.front();
}

template <class T>
Table Rows_Of(const Member& m, const std::vector<std::vector<T>>& rows) {
    const uint32_t columns = uint32_t(rows[0].size());
    Table t{Layout_Of(m, columns, 0), uint32_t(rows.size()), std::vector<uint8_t>(rows.size() * columns * sizeof(T))};
    for (size_t r = 0; r < rows.size(); ++r) std::memcpy(&t.bytes[r * columns * sizeof(T)], rows[r].data(), columns * sizeof(T));
    return t;
}


}  // namespace

TEST(RowRecordGroups, IndexEntriesNamingNoItemFail) {
    // An index entry at or above the row count: -10 in both modes, nothing
    // read outside the rows (against a guard page) and nothing written.
    const Member& m = Member_Named("Lattix_Int4_Inc");
    const Table table = Rows_Of<int32_t>(m, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    Grouped g(m, table, {0, 1, 2, 3}, Compared{2, 0});
    g.index[2] = 4;
    std::memset(g.groups->begin(), 0x5A, g.Count() * sizeof(Group_Entry));
    for (uint32_t capacity : {0u, g.Count()}) {
        Table_Record t = g.record;
        t.group_count = capacity;
        const Table_Record before = t;
        EXPECT_EQ(Call(m, "C_", {Address(&t)}), Status_Data_End);
        EXPECT_EQ(t.status, Status_Data_End);
        t.status = before.status;
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
        for (const uint8_t* b = g.groups->data(); b != g.groups->data() + g.groups->size(); ++b) ASSERT_EQ(*b, 0x5A);
    }
}

TEST(RowRecordGroups, GroupEntriesNamingNoItemFail) {
    // A stale group table whose first item lies beyond its table's records:
    // B_ and S_ fail with -10 and read nothing outside the records.
    const Member& m = Member_Named("Duokey_Int4_Real8_Inc");
    Table table{Layout_Of(m, 2, 1), 4, std::vector<uint8_t>(4 * 16)};
    for (uint32_t r = 0; r < 4; ++r) {
        const int32_t first[2] = {int32_t(r / 2), 0};
        const double second = r;
        std::memcpy(&table.bytes[r * 16], first, 8);
        std::memcpy(&table.bytes[r * 16 + 8], &second, 8);
    }
    Grouped g(m, table, Reference(table, false), Compared{1, 0});
    ASSERT_EQ(g.Count(), 2u);
    Guarded_Array<uint32_t> result(4);
    for (bool merge : {false, true}) {
        for (bool in_query : {false, true}) {
            if (in_query && !merge) continue;  // B_ reads no query groups
            SCOPED_TRACE(std::string(merge ? "S_" : "B_") + (in_query ? " query" : " reference"));
            Table_Record reference = g.record, query = g.record;
            query.result = result.address();
            Guarded_Array<Group_Entry> stale(2);
            std::copy(g.groups->begin(), g.groups->begin() + 2, stale.begin());
            stale[1].first_item = 4;
            (in_query ? query : reference).groups = stale.address();
            const Table_Record before = query;
            EXPECT_EQ(Call(m, merge ? "S_" : "B_", {Address(&reference), Address(&query)}), Status_Data_End);
            EXPECT_EQ(query.status, Status_Data_End);
            query.status = before.status;
            EXPECT_EQ(std::memcmp(&query, &before, sizeof query), 0);
        }
    }
}

TEST(RowRecordGroups, ZerosMeetNansKeepTheirEncoding) {
    // -0 and +0 are one group; a NaN groups only with its own encoding,
    // signalling NaNs included; a -0 query finds the zeros, a NaN query only
    // its own encoding.  Rows of one Real8 column, and records whose Real8
    // second field holds the same values.
    const uint64_t quiet = 0x7FF8000000000001ull, other = 0x7FF8000000000002ull, signalling = 0x7FF0000000000001ull;
    const std::vector<double> values{0.0, std::bit_cast<double>(quiet), -0.0, std::bit_cast<double>(signalling),
                                     std::bit_cast<double>(quiet), 1.0, std::bit_cast<double>(quiet | (1ull << 63))};
    const std::vector<double> queries{-0.0, std::bit_cast<double>(quiet), std::bit_cast<double>(other),
                                      std::bit_cast<double>(signalling), 0.0};
    for (const char* name : {"Lattix_Real8_Inc", "Lattix_Real8_Dec", "Duokey_Uint4_Real8_Inc", "Duokey_Uint4_Real8_Dec"}) {
        const Member& m = Member_Named(name);
        SCOPED_TRACE(m.name);
        // Rows: the value alone; records: two Uint4 fields of 7, then the value.
        const auto make = [&](const std::vector<double>& v) {
            Table t{Layout_Of(m, m.rows ? 1 : 2, 1), uint32_t(v.size()), {}};
            for (double d : v) {
                if (!m.rows) {
                    const uint32_t sevens[2] = {7, 7};
                    t.bytes.insert(t.bytes.end(), reinterpret_cast<const uint8_t*>(sevens),
                                   reinterpret_cast<const uint8_t*>(sevens) + 8);
                }
                t.bytes.insert(t.bytes.end(), reinterpret_cast<const uint8_t*>(&d), reinterpret_cast<const uint8_t*>(&d) + 8);
            }
            return t;
        };
        const Table table = make(values), query = make(queries);
        const Compared all{table.layout.a, table.layout.b};
        Grouped g(m, table, Sort_With(m, table), all);
        ASSERT_EQ(g.Count(), 5u);  // zeros, 1, the three NaN encodings
        const auto group_of = [&](uint32_t record) {
            for (uint32_t j = 0; j < g.Count(); ++j) {
                const uint32_t first = g.Group(j).first_item;
                if (values[first] == values[record] || std::memcmp(&values[first], &values[record], 8) == 0) return j;
            }
            return 0xFFFFFFFFu;
        };
        EXPECT_EQ(g.Group(group_of(0)).count, 2u);
        EXPECT_EQ(g.Group(group_of(1)).count, 2u);
        Guarded_Block data(query.bytes.size());
        std::memcpy(data.data(), query.bytes.data(), query.bytes.size());
        Guarded_Array<uint32_t> result(query.n);
        Table_Record q = Describe(m, query, data.address(), all);
        q.result = result.address();
        EXPECT_EQ(Call(m, "B_", {Address(&g.record), Address(&q)}), 0);
        EXPECT_EQ(result[0], group_of(0));
        EXPECT_EQ(result[1], group_of(1));
        EXPECT_EQ(result[2], 0xFFFFFFFFu);
        EXPECT_EQ(result[3], group_of(3));
        EXPECT_EQ(result[4], group_of(0));
    }
}

TEST(RowRecordGroups, Real10ByItsTenValueBytes) {
    // Slots that differ in bytes 10 to 15 only are one key; an unnormal, a
    // pseudo-NaN and a zero each group with their own encodings only.
    const std::vector<std::vector<Real10_Slot>> rows{
        {Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull, 1)}, {Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull, 2)},
        {Real10_Slot::Raw(0x7FFF, 0x0000000000000001ull, 3)}, {Real10_Slot::Raw(0x8000, 0, 4)},
        {Real10_Slot::Raw(0, 0, 5)},                          {Real10_Slot::Raw(0x7FFF, 0x0000000000000001ull, 6)}};
    for (const char* name : {"Lattix_Real10_Inc", "Lattix_Real10_Dec"}) {
        const Member& m = Member_Named(name);
        SCOPED_TRACE(m.name);
        const Table table = Rows_Of(m, rows);
        Grouped g(m, table, Sort_With(m, table), Compared{1, 0});
        EXPECT_EQ(g.Count(), 3u);
        Expect_Bisect(g, table);
    }
}
