// Group tables (C_), bisect lookups (B_) and merge lookups (S_) of the
// numeric and Byte permutation libraries, held against a plain walk over a
// reference sort and against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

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

// Real10 values differ in slot bytes 10 to 15 only: they are one key.
template <class Key>
void Scramble_Padding(std::vector<Key>&, uint32_t) {}
template <>
void Scramble_Padding<Real10_Slot>(std::vector<Real10_Slot>& keys, uint32_t seed) {
    std::mt19937 random(seed);
    for (Real10_Slot& k : keys)
        for (uint8_t& b : k.padding) b = uint8_t(random());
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

    // A capacity one more than needed: the spare entry keeps its contents.
    {
        Guarded_Array<Group_Entry> bigger(G + 1);
        const Group_Entry pattern{1, 2, 3, 4};
        std::fill(bigger.begin(), bigger.end(), pattern);
        t.groups = bigger.address();
        t.group_count = G + 1;
        EXPECT_EQ(Call_Export(Find_Export(library, "C_" + library), {g.table.address()}), 0);
        EXPECT_EQ(t.group_count, G + 1);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), bigger.begin()));
        EXPECT_TRUE(bigger[G] == pattern);
    }
    // One less: -16, nothing written at or beyond the capacity (a guard
    // page), the record unchanged but its status.
    if (G > 1) {
        Guarded_Array<Group_Entry> smaller(G - 1);
        t.groups = smaller.address();
        t.group_count = G - 1;
        t.status = 0;
        const Table_Record before = t;
        EXPECT_EQ(Call_Export(Find_Export(library, "C_" + library), {g.table.address()}), Status_Group_Capacity);
        EXPECT_EQ(t.status, Status_Group_Capacity);
        t.status = 0;
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
    }
    t.groups = g.group_array.address();
    t.group_count = G;
}

template <class Key>
std::vector<std::vector<Key>> Table_Inputs(uint32_t seed) {
    std::vector<std::vector<Key>> inputs;
    for (size_t n : {1u, 2u, 7u, 300u, 5000u}) {
        inputs.push_back(Draw(Pool<Key>(5, seed + n), n, seed + 1));         // many duplicates
        inputs.push_back(Draw(Pool<Key>(n * 4, seed + n), n, seed + 2));     // few duplicates
    }
    for (std::vector<Key>& keys : inputs) Scramble_Padding(keys, seed);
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
    Scramble_Padding(queries, seed + 9);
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
