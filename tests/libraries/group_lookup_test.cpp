// Group tables (C_), bisect lookups (B_) and merge lookups (S_) of the
// numeric and Byte permutation libraries, held against a plain walk over a
// reference sort and against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "support/group_capacity.hpp"
#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/permutation_call.hpp"
#include "support/sort_call.hpp"

using namespace support;
using namespace support::numeric_keys;

static bool operator==(const Group_Entry& a, const Group_Entry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace {

// ---- keys of every library ------------------------------------------------------------

template <class Key> constexpr Key_Type Type_Code = Key_Byte;
template <> constexpr Key_Type Type_Code<int32_t> = Key_Int4;
template <> constexpr Key_Type Type_Code<uint32_t> = Key_Uint4;
template <> constexpr Key_Type Type_Code<int64_t> = Key_Int8;
template <> constexpr Key_Type Type_Code<float> = Key_Real4;
template <> constexpr Key_Type Type_Code<double> = Key_Real8;
template <> constexpr Key_Type Type_Code<Real10_Slot> = Key_Real10;

template <class Key>
std::string Type_Name() {
    if constexpr (std::is_same_v<Key, uint8_t>)
        return "Byte";
    else
        return Key_Info<Key>::Name;
}

template <class Key>
std::string Library(bool descending) {
    return "Rankel_" + Type_Name<Key>() + (descending ? "_Dec" : "_Inc");
}

// The libraries' order: the numeric total order, bytes unsigned.
template <class Key>
bool Before(const Key& a, const Key& b) {
    if constexpr (std::is_same_v<Key, uint8_t>)
        return a < b;
    else
        return Less(a, b);
}
template <class Key>
bool Same(const Key& a, const Key& b) { return !Before(a, b) && !Before(b, a); }

template <class Key>
std::vector<uint32_t> Reference_Order(const std::vector<Key>& keys, bool descending) {
    if constexpr (std::is_same_v<Key, uint8_t>) {
        std::vector<uint32_t> order(keys.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
        return order;
    } else {
        return Stable_Order(keys, descending);
    }
}

// `distinct` values, edge values among them, drawn n times.
template <class Key>
std::vector<Key> Pool(size_t distinct, uint32_t seed) {
    std::vector<Key> pool;
    if constexpr (std::is_same_v<Key, uint8_t>) {
        for (uint32_t v = 0; v < 256; ++v) pool.push_back(uint8_t(v));
        std::shuffle(pool.begin(), pool.end(), std::mt19937(seed));
    } else {
        pool = Edge_Values<Key>();
        const std::vector<Key> more = Generate<Key>(Shape::Uniform, distinct, seed);
        pool.insert(pool.end(), more.begin(), more.end());
        std::shuffle(pool.begin(), pool.end(), std::mt19937(seed));
    }
    pool.resize(std::min(pool.size(), distinct));
    return pool;
}

template <class Key>
std::vector<Key> Draw(const std::vector<Key>& pool, size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Key> keys;
    for (size_t i = 0; i < n; ++i) keys.push_back(pool[random() % pool.size()]);
    return keys;
}

// Real10 values differ in slot bytes 10 to 15 only: they are one key
// (Scramble_Padding of support/numeric_keys); bytes have no padding.
template <class Key>
void Scramble(std::vector<Key>& keys, uint32_t seed) {
    if constexpr (!std::is_same_v<Key, uint8_t>) Scramble_Padding(keys, seed);
}

// ---- a grouped table -----------------------------------------------------------------------

// Groups of a sorted index by a plain walk: a new group wherever a key
// differs from the group's first key.
template <class Key>
std::vector<Group_Entry> Reference_Groups(const std::vector<Key>& keys, const std::vector<uint32_t>& index) {
    std::vector<Group_Entry> groups;
    for (uint32_t p = 0; p < index.size(); ++p) {
        if (groups.empty() || !Same(keys[groups.back().first_item], keys[index[p]]))
            groups.push_back(Group_Entry{0, p, index[p], 0});
        ++groups.back().count;
        groups.back().last_item = index[p];
    }
    return groups;
}

// Keys, their index from the library's own sort and their groups from its
// C_, every array against a guard page.
template <class Key>
struct Grouped {
    std::string library;
    std::vector<Key> keys;
    Guarded_Array<Key> data;
    Guarded_Array<uint32_t> index;
    std::vector<Group_Entry> groups;  // as C_ wrote them
    Guarded_Array<Group_Entry> group_array;
    Guarded_Array<Table_Record> table{1};

    Grouped(const std::string& lib, const std::vector<Key>& k, bool descending)
        : library(lib), keys(k), data(k.size()), index(k.size()), group_array(Count(lib, k, descending)) {
        std::copy(keys.begin(), keys.end(), data.begin());
        table[0] = Describe_Table(descending);
        table[0].groups = group_array.address();
        table[0].group_count = uint32_t(group_array.count());
        EXPECT_EQ(Call_Export(Find_Export(library, "C_" + library), {table.address()}), 0);
        EXPECT_EQ(table[0].status, 0);
        groups.assign(group_array.begin(), group_array.end());
    }

    Table_Record Describe_Table(bool descending) {
        Table_Record t{};
        t.data = data.address();
        t.index = index.address();
        t.item_count = uint32_t(keys.size());
        t.key_type = uint8_t(Type_Code<Key>);
        t.direction = descending ? 1 : 0;
        t.status = 77;
        return t;
    }

    // Sorts with the library, checks the count mode of C_ and answers G.
    uint32_t Count(const std::string& lib, const std::vector<Key>& k, bool descending) {
        // One key takes the sort's count-1 shortcut, which the permutation tests cover.
        const std::vector<uint32_t> order = k.size() == 1 ? std::vector<uint32_t>{0} : Sort_Permutation(lib, k);
        EXPECT_EQ(order, Reference_Order(k, descending));
        std::copy(order.begin(), order.end(), index.begin());
        keys = k;
        std::copy(keys.begin(), keys.end(), data.begin());
        Table_Record t = Describe_Table(descending);
        t.first_fields = 0;  // 0 or 1; C_ leaves 1
        t.first_compared = 9;
        t.second_compared = 9;
        EXPECT_EQ(Call_Export(Find_Export(lib, "C_" + lib), {Address(&t)}), 0);
        EXPECT_EQ(t.status, 0);
        EXPECT_EQ(t.first_fields, 1u);
        EXPECT_EQ(t.first_compared, 1u);
        EXPECT_EQ(t.second_compared, 0u);
        const std::vector<Group_Entry> want = Reference_Groups(k, order);
        EXPECT_EQ(t.group_count, want.size());
        return uint32_t(want.size());
    }
};

// A query table over keys against guard pages, with its result array.
template <class Key>
struct Query {
    Guarded_Array<Key> data;
    Guarded_Array<uint32_t> result;
    Guarded_Array<Table_Record> table{1};

    Query(const std::vector<Key>& keys, size_t results) : data(keys.size()), result(results) {
        std::copy(keys.begin(), keys.end(), data.begin());
        std::fill(result.begin(), result.end(), 0xDEADBEEFu);
        Table_Record& t = table[0];
        t = Table_Record{};
        t.data = data.address();
        t.result = result.address();
        t.item_count = uint32_t(keys.size());
        t.key_type = uint8_t(Type_Code<Key>);
        t.direction = 1;  // B_ ignores the query's direction
        t.status = 77;
    }
};

// ---- C_ -------------------------------------------------------------------------------------

template <class Key>
void Expect_Groups(const std::vector<Key>& keys, bool descending) {
    const std::string library = Library<Key>(descending);
    SCOPED_TRACE(library + " n=" + std::to_string(keys.size()));
    Grouped<Key> g(library, keys, descending);
    const std::vector<uint32_t> index(g.index.begin(), g.index.end());
    const std::vector<Group_Entry> want = Reference_Groups(keys, index);
    EXPECT_TRUE(g.groups == want) << "fill mode differs from the plain walk";
    const uint32_t G = uint32_t(want.size());
    Table_Record& t = g.table[0];
    EXPECT_EQ(t.group_count, G) << "fill mode keeps the capacity";

    Expect_Capacities(Find_Export(library, "C_" + library), t, want);
}

template <class Key>
std::vector<std::vector<Key>> Table_Inputs(uint32_t seed) {
    std::vector<std::vector<Key>> inputs;
    for (size_t n : {1u, 2u, 7u, 300u, 5000u}) {
        inputs.push_back(Draw(Pool<Key>(5, seed + n), n, seed + 1));         // many duplicates
        inputs.push_back(Draw(Pool<Key>(n * 4, seed + n), n, seed + 2));     // few duplicates
    }
    for (std::vector<Key>& keys : inputs) Scramble(keys, seed);
    return inputs;
}

// ---- B_ and S_ ---------------------------------------------------------------------------------

// Brute force: the group whose first key equals the query key, or -1.
template <class Key>
uint32_t Find_Group(const std::vector<Key>& keys, const std::vector<Group_Entry>& groups, const Key& q) {
    for (uint32_t j = 0; j < groups.size(); ++j)
        if (Same(keys[groups[j].first_item], q)) return j;
    return 0xFFFFFFFFu;
}

template <class Key>
void Expect_Bisect(const Grouped<Key>& g, const std::vector<Key>& queries) {
    Query<Key> q(queries, queries.size());
    const std::string library = g.library;
    EXPECT_EQ(Call_Export(Find_Export(library, "B_" + library), {g.table.address(), q.table.address()}), 0);
    EXPECT_EQ(q.table[0].status, 0);
    for (uint32_t i = 0; i < queries.size(); ++i) {
        const uint32_t want = Find_Group(g.keys, g.groups, queries[i]);
        if (q.result[i] != want) {
            ADD_FAILURE() << "query " << i << " = " << Describe(queries[i]) << ": got " << int32_t(q.result[i])
                          << ", want " << int32_t(want);
            return;
        }
    }
}

template <class Key>
void Expect_Merge(const Grouped<Key>& reference, const Grouped<Key>& query) {
    const std::string library = reference.library;
    Guarded_Array<uint32_t> result(query.groups.size());
    Table_Record q = query.table[0];
    q.result = result.address();
    EXPECT_EQ(Call_Export(Find_Export(library, "S_" + library), {reference.table.address(), Address(&q)}), 0);
    EXPECT_EQ(q.status, 0);
    for (uint32_t i = 0; i < query.groups.size(); ++i) {
        const uint32_t want = Find_Group(reference.keys, reference.groups, query.keys[query.groups[i].first_item]);
        if (result[i] != want) {
            ADD_FAILURE() << "query group " << i << ": got " << int32_t(result[i]) << ", want " << int32_t(want);
            return;
        }
    }
}

// Queries: keys of the table (repeated), the first and last group's keys,
// keys that are absent, edge values.
template <class Key>
std::vector<Key> Queries(const Grouped<Key>& g, uint32_t seed) {
    std::vector<Key> queries = Draw(g.keys, 50, seed);
    queries.push_back(g.keys[g.groups.front().first_item]);
    queries.push_back(g.keys[g.groups.back().first_item]);
    queries.push_back(g.keys[g.groups.back().last_item]);
    const std::vector<Key> others = Draw(Pool<Key>(1000, seed + 7), 60, seed + 8);
    queries.insert(queries.end(), others.begin(), others.end());
    queries.push_back(g.keys[g.groups.front().first_item]);
    Scramble(queries, seed + 9);
    return queries;
}

template <class Key>
void Whole_Family(uint32_t seed) {
    for (bool descending : {false, true}) {
        const std::string library = Library<Key>(descending);
        const std::vector<std::vector<Key>> inputs = Table_Inputs<Key>(seed);
        for (const std::vector<Key>& keys : inputs) Expect_Groups(keys, descending);
        for (size_t k = 0; k + 1 < inputs.size(); ++k) {
            SCOPED_TRACE(library + " table " + std::to_string(k));
            Grouped<Key> g(library, inputs[k], descending);
            Expect_Bisect(g, Queries(g, seed + uint32_t(k)));
            Expect_Merge(g, g);  // itself: every group finds itself
            Grouped<Key> other(library, inputs[k + 1], descending);
            Expect_Merge(g, other);
            Expect_Merge(other, g);
        }
    }
}

}  // namespace

TEST(GroupLookup, ByteTablesAndLookups) { Whole_Family<uint8_t>(100); }
TEST(GroupLookup, Int4TablesAndLookups) { Whole_Family<int32_t>(200); }
TEST(GroupLookup, Uint4TablesAndLookups) { Whole_Family<uint32_t>(300); }
TEST(GroupLookup, Int8TablesAndLookups) { Whole_Family<int64_t>(400); }
TEST(GroupLookup, Real4TablesAndLookups) { Whole_Family<float>(500); }
TEST(GroupLookup, Real8TablesAndLookups) { Whole_Family<double>(600); }
TEST(GroupLookup, Real10TablesAndLookups) { Whole_Family<Real10_Slot>(700); }

// ---- check tables, walked in order with fabricated pointers ---------------------------------

namespace {

struct Member {
    const char* name;
    Key_Type type;
    uint32_t slot;
    uint32_t limit;  // query and table count limit of the key type (-18 above)
    bool descending;
};

const Member Members[] = {
    {"Rankel_Byte_Inc", Key_Byte, 1, 0x3FFFFFFF, false},    {"Rankel_Byte_Dec", Key_Byte, 1, 0x3FFFFFFF, true},
    {"Rankel_Int4_Inc", Key_Int4, 4, 0x3FFFFFFF, false},    {"Rankel_Int4_Dec", Key_Int4, 4, 0x3FFFFFFF, true},
    {"Rankel_Uint4_Inc", Key_Uint4, 4, 0x3FFFFFFF, false},  {"Rankel_Uint4_Dec", Key_Uint4, 4, 0x3FFFFFFF, true},
    {"Rankel_Int8_Inc", Key_Int8, 8, 0x1FFFFFFF, false},    {"Rankel_Int8_Dec", Key_Int8, 8, 0x1FFFFFFF, true},
    {"Rankel_Real4_Inc", Key_Real4, 4, 0x3FFFFFFF, false},  {"Rankel_Real4_Dec", Key_Real4, 4, 0x3FFFFFFF, true},
    {"Rankel_Real8_Inc", Key_Real8, 8, 0x1FFFFFFF, false},  {"Rankel_Real8_Dec", Key_Real8, 8, 0x1FFFFFFF, true},
    {"Rankel_Real10_Inc", Key_Real10, 16, 0x0FFFFFFF, false}, {"Rankel_Real10_Dec", Key_Real10, 16, 0x0FFFFFFF, true},
};

// One row: a change to valid tables (the reference, then the query; C_
// has only the first) and the code of the one check it breaks.
struct Table_Row {
    std::string what;
    std::function<void(Table_Record& r, Table_Record& q)> change;
    int32_t code;
};

// A valid table of the member at fabricated addresses: checks compare
// addresses and touch no memory.
Table_Record Valid_Table(const Member& m) {
    Table_Record t{};
    t.data = 0x20000000u;
    t.index = 0x30000000u;
    t.groups = 0x40000000u;
    t.group_count = 50;
    t.item_count = 100;
    t.first_fields = 1;
    t.first_compared = 7;     // not examined by key tables
    t.second_compared = 7;    // not examined
    t.second_key_type = 99;   // not examined
    t.result = 0x60000001u;   // not examined by C_
    t.key_type = uint8_t(m.type);
    t.direction = m.descending ? 1 : 0;
    return t;
}

uint8_t Other_Direction(const Member& m) { return m.descending ? 0 : 1; }

// Rows shared by the data checks: null, misaligned, end beyond 2^32 (an end
// of exactly 2^32 passes and the next check fails).
void Add_Data_Rows(std::vector<Table_Row>& rows, const Member& m, bool query,
                   std::function<void(Table_Record&, Table_Record&)> next_fails, int32_t next_code) {
    auto table = [query](Table_Record& r, Table_Record& q) -> Table_Record& { return query ? q : r; };
    const uint32_t s = m.slot;
    rows.push_back({"data null (the count limit passes)", [=](Table_Record& r, Table_Record& q) {
                        table(r, q).item_count = m.limit;
                        table(r, q).data = 0;
                    }, Status_Null_Pointer});
    if (s > 1)
        rows.push_back({"data misaligned", [=](Table_Record& r, Table_Record& q) { table(r, q).data += s / 2; },
                        Status_Data_Misaligned});
    rows.push_back({"data end beyond 2^32", [=](Table_Record& r, Table_Record& q) {
                        table(r, q).data = 0u - 0x1000;
                        table(r, q).item_count = 0x1000 / s + 1;
                    }, Status_Data_End});
    rows.push_back({"data ending at 2^32 passes", [=](Table_Record& r, Table_Record& q) {
                        table(r, q).data = 0u - 0x1000;
                        table(r, q).item_count = 0x1000 / s;
                        next_fails(r, q);
                    }, next_code});
}

std::vector<Table_Row> Group_Rows(const Member& m) {
    using R = Table_Record;
    std::vector<Table_Row> rows = {
        {"key type", [&](R& t, R&) { t.key_type = uint8_t(m.type == Key_Int4 ? Key_Uint4 : Key_Int4); },
         Status_Key_Type_Mismatch},
        {"direction", [&](R& t, R&) { t.direction = Other_Direction(m); }, Status_Direction_Mismatch},
        {"direction 2", [&](R& t, R&) { t.direction = 2; }, Status_Direction_Mismatch},
        {"two first fields", [](R& t, R&) { t.first_fields = 2; }, Status_Table_Shape_Invalid},
        {"second fields", [](R& t, R&) { t.second_fields = 1; }, Status_Table_Shape_Invalid},
        {"no items", [](R& t, R&) { t.item_count = 0; }, Status_Zero_Count},
        {"items above 0x3FFFFFFF", [](R& t, R&) { t.item_count = 0x40000000u; }, Status_Count_Limit},
    };
    if (m.limit < 0x3FFFFFFF)
        rows.push_back({"items above the key limit", [&](R& t, R&) { t.item_count = m.limit + 1; }, Status_Size_Overflow});
    Add_Data_Rows(rows, m, false, [](R& t, R&) { t.index = 0; }, Status_Null_Pointer);
    const std::vector<Table_Row> tail = {
        {"index null", [](R& t, R&) { t.index = 0; }, Status_Null_Pointer},
        {"index misaligned", [](R& t, R&) { t.index += 2; }, Status_Output_Misaligned},
        {"index end beyond 2^32", [](R& t, R&) { t.index = 0xFFFFFF00u; t.item_count = 0x41; }, Status_Output_End},
        {"index ending at 2^32 passes", [](R& t, R&) { t.index = 0xFFFFFF00u; t.item_count = 0x40; t.groups = 0; },
         Status_Null_Pointer},
        {"capacity above 0x0FFFFFFF", [](R& t, R&) { t.group_count = 0x10000000u; }, Status_Group_Capacity},
        {"groups null", [](R& t, R&) { t.groups = 0; }, Status_Null_Pointer},
        {"groups misaligned", [](R& t, R&) { t.groups += 2; }, Status_Groups_Misaligned},
        {"groups end beyond 2^32", [](R& t, R&) { t.groups = 0xFFFFFF00u; t.group_count = 0x11; }, Status_Group_Capacity},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// The query of B_ and S_: C_ fields it must not examine hold nonsense.
Table_Record Valid_Query(const Member& m, bool merge) {
    Table_Record q = Valid_Table(m);
    q.data = 0x50000000u;
    q.result = 0x60000000u;
    q.groups = merge ? 0x70000000u : 0;
    q.group_count = merge ? 20 : 0;
    q.index = 0;
    q.first_fields = 0;
    q.direction = merge ? q.direction : Other_Direction(m);  // B_ ignores it
    return q;
}

std::vector<Table_Row> Shape_Rows(const Member& m) {
    using R = Table_Record;
    const uint8_t other = uint8_t(m.type == Key_Int4 ? Key_Uint4 : Key_Int4);
    return {
        {"reference key type", [=](R& r, R&) { r.key_type = other; }, Status_Key_Type_Mismatch},
        {"query key type", [=](R&, R& q) { q.key_type = other; }, Status_Key_Type_Mismatch},
        {"query first fields", [](R&, R& q) { q.first_fields = 2; }, Status_Table_Shape_Invalid},
        {"reference first fields", [](R& r, R&) { r.first_fields = 2; }, Status_Table_Shape_Invalid},
        {"query second fields", [](R&, R& q) { q.second_fields = 1; }, Status_Table_Shape_Invalid},
        {"reference second fields", [](R& r, R&) { r.second_fields = 1; }, Status_Table_Shape_Invalid},
        {"reference direction", [&](R& r, R&) { r.direction = Other_Direction(m); }, Status_Direction_Mismatch},
    };
}

std::vector<Table_Row> Bisect_Rows(const Member& m) {
    using R = Table_Record;
    std::vector<Table_Row> rows = Shape_Rows(m);
    const std::vector<Table_Row> counts = {
        {"no query items (before any pointer)", [](R& r, R& q) { q.item_count = 0; q.data = 0; q.result = 0; r.data = 0; },
         Status_Zero_Count},
        {"query items above the limit", [&](R&, R& q) { q.item_count = m.limit + 1; }, Status_Size_Overflow},
    };
    rows.insert(rows.end(), counts.begin(), counts.end());
    Add_Data_Rows(rows, m, true, [](R& r, R&) { r.data = 0; }, Status_Null_Pointer);
    const std::vector<Table_Row> tail = {
        {"reference data null", [](R& r, R&) { r.data = 0; }, Status_Null_Pointer},
        {"reference groups null", [](R& r, R&) { r.groups = 0; }, Status_Null_Pointer},
        {"reference without groups", [](R& r, R&) { r.group_count = 0; }, Status_Empty_Group_Table},
        {"reference groups above 0x0FFFFFFF", [](R& r, R&) { r.group_count = 0x10000000u; }, Status_Group_Capacity},
        {"result null", [](R&, R& q) { q.result = 0; }, Status_Null_Pointer},
        {"result misaligned", [](R&, R& q) { q.result += 2; }, Status_Result_Misaligned},
        {"result end beyond 2^32", [](R&, R& q) { q.result = 0u - 4 * 100 + 4; }, Status_Result_End},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

std::vector<Table_Row> Merge_Rows(const Member& m) {
    using R = Table_Record;
    std::vector<Table_Row> rows = Shape_Rows(m);
    const std::vector<Table_Row> tail = {
        {"query direction", [&](R&, R& q) { q.direction = Other_Direction(m); }, Status_Direction_Mismatch},
        {"reference data null", [](R& r, R&) { r.data = 0; }, Status_Null_Pointer},
        {"query data null", [](R&, R& q) { q.data = 0; }, Status_Null_Pointer},
        {"reference groups null", [](R& r, R&) { r.groups = 0; }, Status_Null_Pointer},
        {"reference without groups", [](R& r, R&) { r.group_count = 0; }, Status_Empty_Group_Table},
        {"reference groups above 0x0FFFFFFF", [](R& r, R&) { r.group_count = 0x10000000u; }, Status_Group_Capacity},
        {"query groups null", [](R&, R& q) { q.groups = 0; }, Status_Null_Pointer},
        {"query without groups", [](R&, R& q) { q.group_count = 0; }, Status_Empty_Group_Table},
        {"query groups above 0x0FFFFFFF", [](R&, R& q) { q.group_count = 0x10000000u; }, Status_Group_Capacity},
        {"result null", [](R&, R& q) { q.result = 0; }, Status_Null_Pointer},
        {"result misaligned", [](R&, R& q) { q.result += 2; }, Status_Result_Misaligned},
        {"result end beyond 2^32", [](R&, R& q) { q.result = 0u - 4 * 20 + 4; }, Status_Result_End},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// A failed call stores its code in the status byte and changes nothing else.
void Expect_Only_Status(const Table_Record& after, const Table_Record& before, int32_t code) {
    EXPECT_EQ(after.status, int8_t(code));
    Table_Record masked = after;
    masked.status = before.status;
    EXPECT_EQ(std::memcmp(&masked, &before, sizeof masked), 0) << "a field besides the status was written";
}

void Walk_Group_Rows(const Member& m) {
    for (const Table_Row& row : Group_Rows(m)) {
        SCOPED_TRACE(std::string("C_") + m.name + ": " + row.what);
        Table_Record t = Valid_Table(m), unused{};
        row.change(t, unused);
        const Table_Record before = t;
        EXPECT_EQ(Call_Export(Find_Export(m.name, std::string("C_") + m.name), {Address(&t)}), row.code);
        Expect_Only_Status(t, before, row.code);
    }
}

void Walk_Lookup_Rows(const Member& m, bool merge) {
    const std::string entry = std::string(merge ? "S_" : "B_") + m.name;
    for (const Table_Row& row : merge ? Merge_Rows(m) : Bisect_Rows(m)) {
        SCOPED_TRACE(entry + ": " + row.what);
        Table_Record r = Valid_Table(m), q = Valid_Query(m, merge);
        row.change(r, q);
        const Table_Record r_before = r, q_before = q;
        EXPECT_EQ(Call_Export(Find_Export(m.name, entry), {Address(&r), Address(&q)}), row.code);
        Expect_Only_Status(q, q_before, row.code);
        EXPECT_EQ(std::memcmp(&r, &r_before, sizeof r), 0) << "the reference was written";
    }
}

}  // namespace

TEST(GroupLookup, GroupCheckTableInOrder) {
    for (const Member& m : Members) Walk_Group_Rows(m);
}

TEST(GroupLookup, BisectCheckTableInOrder) {
    for (const Member& m : Members) Walk_Lookup_Rows(m, false);
}

TEST(GroupLookup, MergeCheckTableInOrder) {
    for (const Member& m : Members) Walk_Lookup_Rows(m, true);
}

TEST(GroupLookup, NullTables) {
    for (const Member& m : Members) {
        SCOPED_TRACE(m.name);
        const std::string name = m.name;
        EXPECT_EQ(Call_Export(Find_Export(name, "C_" + name), {0u}), Status_Null_Pointer);
        for (const char* prefix : {"B_", "S_"}) {
            Table_Record t = Valid_Table(m), q = Valid_Query(m, true);
            const Table_Record t_before = t, q_before = q;
            EXPECT_EQ(Call_Export(Find_Export(name, prefix + name), {Address(&t), 0u}), Status_Null_Pointer);
            EXPECT_EQ(std::memcmp(&t, &t_before, sizeof t), 0);
            EXPECT_EQ(Call_Export(Find_Export(name, prefix + name), {0u, Address(&q)}), Status_Null_Pointer);
            Expect_Only_Status(q, q_before, Status_Null_Pointer);
        }
    }
}

// ---- stale tables and the floating keys ----------------------------------------------------------

TEST(GroupLookup, IndexEntriesNamingNoItemFail) {
    // An index entry at or above the item count: -10 in both modes, nothing
    // read outside the keys (against a guard page) and nothing written.
    Guarded_Array<int32_t> keys(4);
    for (int i = 0; i < 4; ++i) keys[i] = i;
    Guarded_Array<uint32_t> index(4);
    const uint32_t entries[4] = {0, 1, 4, 2};
    std::copy(entries, entries + 4, index.begin());
    Guarded_Array<Group_Entry> groups(4);
    std::memset(groups.begin(), 0x5A, 4 * sizeof(Group_Entry));
    for (uint32_t capacity : {0u, 4u}) {
        Table_Record t{};
        t.data = keys.address();
        t.index = index.address();
        t.groups = groups.address();
        t.group_count = capacity;
        t.item_count = 4;
        t.key_type = Key_Int4;
        const Table_Record before = t;
        EXPECT_EQ(Call_Export(Find_Export("Rankel_Int4_Inc", "C_Rankel_Int4_Inc"), {Address(&t)}), Status_Data_End);
        Expect_Only_Status(t, before, Status_Data_End);
        for (const uint8_t* b = groups.data(); b != groups.data() + groups.size(); ++b) ASSERT_EQ(*b, 0x5A);
    }
}

TEST(GroupLookup, GroupEntriesNamingNoItemFail) {
    // A stale group table whose first item lies beyond its table's items:
    // B_ and S_ fail with -10 when they come to it, read nothing outside the
    // keys (against a guard page) and write no result past the query they
    // were answering.
    std::vector<double> values{1, 2, 2, 3};
    Grouped<double> g("Rankel_Real8_Inc", values, false);
    ASSERT_EQ(g.groups.size(), 3u);
    Query<double> q(values, 4);
    for (bool merge : {false, true}) {
        for (bool in_query : {false, true}) {
            if (in_query && !merge) continue;  // B_ reads no query groups
            SCOPED_TRACE(std::string(merge ? "S_" : "B_") + (in_query ? " query" : " reference"));
            Table_Record reference = g.table[0];
            Table_Record query = merge ? g.table[0] : q.table[0];
            query.result = q.result.address();
            Guarded_Array<Group_Entry> stale(3);
            std::copy(g.groups.begin(), g.groups.end(), stale.begin());
            stale[2].first_item = 4;
            (in_query ? query : reference).groups = stale.address();
            const Table_Record before = query;
            const std::string entry = std::string(merge ? "S_" : "B_") + g.library;
            EXPECT_EQ(Call_Export(Find_Export(g.library, entry), {Address(&reference), Address(&query)}),
                      Status_Data_End);
            Expect_Only_Status(query, before, Status_Data_End);
            EXPECT_EQ(q.result[3], 0xDEADBEEFu);
        }
    }
}

template <class Float, class Bits>
Float Float_Bits(Bits bits) {
    Float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(GroupLookup, ZerosMeetNansKeepTheirEncoding) {
    // -0 and +0 are one group; a NaN groups only with its own encoding,
    // signalling NaNs included (no load may quieten one); a -0 query finds
    // the zeros, a NaN query only its own encoding.
    const uint64_t quiet = 0x7FF8000000000001ull, other = 0x7FF8000000000002ull, signalling = 0x7FF0000000000001ull;
    const std::vector<double> keys{0.0, Float_Bits<double>(quiet), -0.0, Float_Bits<double>(signalling),
                                   Float_Bits<double>(quiet), 1.0, Float_Bits<double>(quiet | (1ull << 63))};
    for (bool descending : {false, true}) {
        const std::string library = Library<double>(descending);
        SCOPED_TRACE(library);
        Grouped<double> g(library, keys, descending);
        ASSERT_EQ(g.groups.size(), 5u);  // zeros, 1, the three NaN encodings
        const std::vector<double> queries{-0.0, Float_Bits<double>(quiet), Float_Bits<double>(other),
                                          Float_Bits<double>(signalling), 0.0};
        Query<double> q(queries, queries.size());
        EXPECT_EQ(Call_Export(Find_Export(library, "B_" + library), {g.table.address(), q.table.address()}), 0);
        auto group_of = [&](uint32_t item) {
            for (uint32_t j = 0; j < g.groups.size(); ++j)
                if (g.keys[g.groups[j].first_item] == g.keys[item] ||
                    std::memcmp(&g.keys[g.groups[j].first_item], &g.keys[item], 8) == 0)
                    return j;
            return 0xFFFFFFFFu;
        };
        EXPECT_EQ(q.result[0], group_of(0));
        EXPECT_EQ(q.result[4], group_of(0));
        EXPECT_EQ(q.result[1], group_of(1));
        EXPECT_EQ(q.result[2], 0xFFFFFFFFu);
        EXPECT_EQ(q.result[3], group_of(3));
        const Group_Entry zeros = g.groups[group_of(0)], nans = g.groups[group_of(1)];
        EXPECT_EQ(zeros.count, 2u);
        EXPECT_EQ(nans.count, 2u);
    }
    // Real10: only the ten value bytes count; an unnormal and a pseudo-NaN
    // group with their own encodings.
    std::vector<Real10_Slot> r10{Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull, 1),
                                 Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull, 2),
                                 Real10_Slot::Raw(0x7FFF, 0x0000000000000001ull, 3),
                                 Real10_Slot::Raw(0x8000, 0, 4), Real10_Slot::Raw(0, 0, 5)};
    Grouped<Real10_Slot> g10("Rankel_Real10_Inc", r10, false);
    EXPECT_EQ(g10.groups.size(), 3u);
}

TEST(GroupLookup, CallerStatusWordComesBack) {
    // The caller's own x87 exception flags (a division by zero here) are in
    // its status word after every way out of the entry points that save and
    // reinitialise the unit: the null table, a failed check, success.
    using One = int32_t(__attribute__((stdcall)) *)(uint32_t);
    using Two = int32_t(__attribute__((stdcall)) *)(uint32_t, uint32_t);
    const std::vector<double> values{1, 2, 2};
    Grouped<double> g("Rankel_Real8_Inc", values, false);
    [[maybe_unused]] Query<double> q(values, 3);
    const One group = reinterpret_cast<One>(Find_Export(g.library, "C_" + g.library));
    [[maybe_unused]] const Two bisect = reinterpret_cast<Two>(Find_Export(g.library, "B_" + g.library));
    [[maybe_unused]] const Two merge = reinterpret_cast<Two>(Find_Export(g.library, "S_" + g.library));
    Table_Record wrong_type = g.table[0];
    wrong_type.key_type = Key_Real4;
    std::vector<std::pair<std::string, std::function<int32_t()>>> calls = {
        {"C_ null table", [&] { return group(0); }},
        {"C_ failed check", [&] { return group(Address(&wrong_type)); }},
        {"C_ success", [&] { return group(g.table.address()); }},
    };
#if !defined(__SANITIZE_ADDRESS__)
    // Called straight from C++, an export of two arguments reaches its body
    // with the stack 8 bytes off the 16 the Linux compiler assumes there,
    // which AddressSanitizer's stack frames cannot take; the other builds
    // do not care.
    calls.push_back({"B_ null query", [&] { return bisect(g.table.address(), 0); }});
    calls.push_back({"B_ success", [&] { return bisect(g.table.address(), q.table.address()); }});
    calls.push_back({"S_ failed check", [&] { return merge(Address(&wrong_type), g.table.address()); }});
#endif
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        uint16_t before = 0, after = 0;
        asm volatile("fninit\n\tfldz\n\tfld1\n\tfdivp\n\tfstp %%st(0)\n\tfnstsw %0" : "=m"(before));
        call();
        asm volatile("fnstsw %0\n\tfninit" : "=m"(after));
        EXPECT_NE(before & 4, 0) << "the division by zero set no flag";
        EXPECT_EQ(after, before);
    }
}
