// Group tables (C_), bisect lookups (B_) and merge lookups (S_) of the
// permutation libraries (numeric, Byte, String and Call keys), held against
// a plain walk over a reference sort and against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include <deque>

#include "support/callbacks.hpp"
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

// String keys: addresses of NUL-terminated strings, kept alive here.
using String_Key = const char*;
const char* Keep_String(const std::string& s) {
    static std::deque<std::string> strings;
    strings.push_back(s);
    return strings.back().c_str();
}

// Callback keys: 4-byte items whose order is the callback's.  Shift 0: the
// register-changing callback of support/callbacks.hpp (signed values);
// shift 8: items equal when their values agree but for the low byte.
template <int Shift>
struct Call_Item {
    static constexpr int Shift_Of = Shift;
    uint32_t v;
};
int32_t SORTLIB_CALL Coarse_Compare(uint32_t a, uint32_t b) {
    const int32_t x = int32_t(a) >> 8, y = int32_t(b) >> 8;
    return x < y ? -7 : x > y ? 0x10000 : 0;
}
template <class Key> constexpr bool Is_Call = false;
template <int Shift> constexpr bool Is_Call<Call_Item<Shift>> = true;
template <class Key> constexpr bool Is_Numeric = !std::is_same_v<Key, uint8_t> && !std::is_same_v<Key, String_Key> && !Is_Call<Key>;

// The callback of a key type, and the one the next calls pass (a test may
// put another there).
uint32_t callback_in_use = 0;
template <class Key>
uint32_t Callback_Of() {
    if constexpr (std::is_same_v<Key, Call_Item<0>>)
        return uint32_t(uintptr_t(&Clobbering_Compare));
    else
        return uint32_t(uintptr_t(&Coarse_Compare));
}

template <class Key> constexpr Key_Type Type_Code = Key_Byte;
template <> constexpr Key_Type Type_Code<int32_t> = Key_Int4;
template <> constexpr Key_Type Type_Code<uint32_t> = Key_Uint4;
template <> constexpr Key_Type Type_Code<int64_t> = Key_Int8;
template <> constexpr Key_Type Type_Code<float> = Key_Real4;
template <> constexpr Key_Type Type_Code<double> = Key_Real8;
template <> constexpr Key_Type Type_Code<Real10_Slot> = Key_Real10;
template <> constexpr Key_Type Type_Code<String_Key> = Key_String;
template <> constexpr Key_Type Type_Code<Call_Item<0>> = Key_Call;
template <> constexpr Key_Type Type_Code<Call_Item<8>> = Key_Call;

template <class Key>
std::string Type_Name() {
    if constexpr (std::is_same_v<Key, uint8_t>)
        return "Byte";
    else if constexpr (std::is_same_v<Key, String_Key>)
        return "String";
    else if constexpr (Is_Call<Key>)
        return "Call";
    else
        return Key_Info<Key>::Name;
}

template <class Key>
std::string Library(bool descending) {
    return "Rankel_" + Type_Name<Key>() + (descending ? "_Dec" : "_Inc");
}

// Calls an entry point of a library with its arguments, the callback first
// in the callback libraries.
template <class Key>
int32_t Call_Entry(const std::string& library, const std::string& prefix, std::initializer_list<uint32_t> args) {
    const void* fn = Find_Export(library, prefix + library);
    if constexpr (Is_Call<Key>) {
        const std::vector<uint32_t> a(args);
        return a.size() == 1 ? Call_Export(fn, {callback_in_use, a[0]}) : Call_Export(fn, {callback_in_use, a[0], a[1]});
    } else {
        return Call_Export(fn, args);
    }
}

// The libraries' order: the numeric total order, bytes and string bytes
// unsigned, callback items as their callback orders them.
template <class Key>
bool Before(const Key& a, const Key& b) {
    if constexpr (std::is_same_v<Key, uint8_t>)
        return a < b;
    else if constexpr (std::is_same_v<Key, String_Key>)
        return std::strcmp(a, b) < 0;  // unsigned bytes
    else if constexpr (Is_Call<Key>)
        return (int32_t(a.v) >> Key::Shift_Of) < (int32_t(b.v) >> Key::Shift_Of);
    else
        return Less(a, b);
}
template <class Key>
bool Same(const Key& a, const Key& b) { return !Before(a, b) && !Before(b, a); }

template <class Key>
std::vector<uint32_t> Reference_Order(const std::vector<Key>& keys, bool descending) {
    if constexpr (!Is_Numeric<Key>) {
        std::vector<uint32_t> order(keys.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return descending ? Before(keys[b], keys[a]) : Before(keys[a], keys[b]);
        });
        return order;
    } else {
        return Stable_Order(keys, descending);
    }
}

// Strings with long shared prefixes, proper prefixes of one another, the
// empty string and bytes above 0x7F.
std::string Random_String(std::mt19937& random) {
    static const char* const prefixes[] = {"", "a", "ab", "https://www.example.com/items/", "\xC3\xA9t\xC3\xA9"};
    std::string s = prefixes[random() % 5];
    const uint32_t length = random() % 4;
    for (uint32_t i = 0; i < length; ++i) s += char(1 + random() % 3 + (random() % 4 == 0 ? 0x90 : 0x60));
    return s;
}

// `distinct` values, edge values among them, drawn n times.
template <class Key>
std::vector<Key> Pool(size_t distinct, uint32_t seed) {
    std::vector<Key> pool;
    if constexpr (std::is_same_v<Key, uint8_t>) {
        for (uint32_t v = 0; v < 256; ++v) pool.push_back(uint8_t(v));
        std::shuffle(pool.begin(), pool.end(), std::mt19937(seed));
    } else if constexpr (std::is_same_v<Key, String_Key>) {
        std::mt19937 random(seed);
        std::vector<std::string> seen;
        for (size_t tries = 0; seen.size() < distinct && tries < 20 * distinct; ++tries) {
            const std::string s = Random_String(random);
            if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
        }
        for (const std::string& s : seen) pool.push_back(Keep_String(s));
    } else if constexpr (Is_Call<Key>) {
        std::mt19937 random(seed);
        for (uint32_t v : {0x80000000u, 0x7FFFFFFFu, 0u, 0xFFFFFFFFu}) pool.push_back(Key{v});
        while (pool.size() < distinct) pool.push_back(Key{uint32_t(random())});
        std::shuffle(pool.begin(), pool.end(), random);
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

// Keys that are one key to the library but differ otherwise: Real10 values
// in slot bytes 10 to 15 (Scramble_Padding of support/numeric_keys), strings
// in their address (a copy elsewhere), callback items in the bits their
// callback ignores; bytes have nothing of the kind.
template <class Key>
void Scramble(std::vector<Key>& keys, uint32_t seed) {
    std::mt19937 random(seed);
    if constexpr (std::is_same_v<Key, String_Key>) {
        for (Key& k : keys)
            if (random() % 2) k = Keep_String(k);
    } else if constexpr (Is_Call<Key>) {
        for (Key& k : keys) k.v ^= random() & ((1u << Key::Shift_Of) - 1);
    } else if constexpr (!std::is_same_v<Key, uint8_t>) {
        Scramble_Padding(keys, seed);
    }
}

using support::numeric_keys::Describe;
std::string Describe(String_Key s) { return std::string("\"") + s + "\""; }
template <int Shift>
std::string Describe(Call_Item<Shift> item) { return std::to_string(int32_t(item.v)); }

// The library's sort of the keys (the callback sorts with factor 1).
template <class Key>
std::vector<uint32_t> Sort_Index(const std::string& library, const std::vector<Key>& keys) {
    if constexpr (Is_Call<Key>) {
        static Workspace ws;
        const double factor = 1.0;
        Guarded_Array<uint32_t> items(keys.size()), out(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) items[i] = keys[i].v;
        Sort_Control control = Fresh_Control(ws.address(), 1);
        Array_Shape shape{uint32_t(keys.size())};
        EXPECT_EQ(Call_Export(Find_Export(library, library), {Address(&factor), callback_in_use, Address(&control),
                                                               Address(&shape), items.address(), out.address()}),
                  0);
        return std::vector<uint32_t>(out.begin(), out.end());
    } else {
        return Sort_Permutation(library, keys);
    }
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
        EXPECT_EQ(Call_Entry<Key>(library, "C_", {table.address()}), 0);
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
        const std::vector<uint32_t> order = k.size() == 1 ? std::vector<uint32_t>{0} : Sort_Index(lib, k);
        EXPECT_EQ(order, Reference_Order(k, descending));
        std::copy(order.begin(), order.end(), index.begin());
        keys = k;
        std::copy(keys.begin(), keys.end(), data.begin());
        Table_Record t = Describe_Table(descending);
        t.first_fields = 0;  // 0 or 1; C_ leaves 1
        t.first_compared = 9;
        t.second_compared = 9;
        EXPECT_EQ(Call_Entry<Key>(lib, "C_", {Address(&t)}), 0);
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

    Expect_Capacities([&] { return Call_Entry<Key>(library, "C_", {g.table.address()}); }, t, want);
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
    EXPECT_EQ(Call_Entry<Key>(library, "B_", {g.table.address(), q.table.address()}), 0);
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
    EXPECT_EQ(Call_Entry<Key>(library, "S_", {reference.table.address(), Address(&q)}), 0);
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
    if constexpr (Is_Call<Key>) callback_in_use = Callback_Of<Key>();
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
TEST(GroupLookup, StringTablesAndLookups) { Whole_Family<String_Key>(800); }
TEST(GroupLookup, CallTablesAndLookupsWithRegisterChangingCallback) { Whole_Family<Call_Item<0>>(900); }
TEST(GroupLookup, CallTablesAndLookupsEqualByCallback) { Whole_Family<Call_Item<8>>(1000); }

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
    {"Rankel_String_Inc", Key_String, 4, 0x3FFFFFFF, false}, {"Rankel_String_Dec", Key_String, 4, 0x3FFFFFFF, true},
    {"Rankel_Call_Inc", Key_Call, 4, 0x3FFFFFFF, false},     {"Rankel_Call_Dec", Key_Call, 4, 0x3FFFFFFF, true},
};

// Calls an entry point of a member, the callback libraries with a callback
// first (never called: every row fails a check).
int32_t Call_Member(const Member& m, const std::string& prefix, std::initializer_list<uint32_t> args) {
    if (m.type == Key_Call) {
        callback_in_use = uint32_t(uintptr_t(&Coarse_Compare));
        return Call_Entry<Call_Item<8>>(m.name, prefix, args);
    }
    return Call_Entry<uint8_t>(m.name, prefix, args);
}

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
        EXPECT_EQ(Call_Member(m, "C_", {Address(&t)}), row.code);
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
        EXPECT_EQ(Call_Member(m, entry.substr(0, 2), {Address(&r), Address(&q)}), row.code);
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
        EXPECT_EQ(Call_Member(m, "C_", {0u}), Status_Null_Pointer);
        for (const char* prefix : {"B_", "S_"}) {
            Table_Record t = Valid_Table(m), q = Valid_Query(m, true);
            const Table_Record t_before = t, q_before = q;
            EXPECT_EQ(Call_Member(m, prefix, {Address(&t), 0u}), Status_Null_Pointer);
            EXPECT_EQ(std::memcmp(&t, &t_before, sizeof t), 0);
            EXPECT_EQ(Call_Member(m, prefix, {0u, Address(&q)}), Status_Null_Pointer);
            Expect_Only_Status(q, q_before, Status_Null_Pointer);
        }
    }
}

TEST(GroupLookup, NullCallbacks) {
    // A null callback: -1 in the status of the table (C_) or the query (B_,
    // S_), nothing else written, the caller's FP state untouched (checked by
    // the call itself).
    for (const Member& m : Members) {
        if (m.type != Key_Call) continue;
        SCOPED_TRACE(m.name);
        Table_Record t = Valid_Table(m);
        Table_Record before = t;
        EXPECT_EQ(Call_Export(Find_Export(m.name, std::string("C_") + m.name), {0u, Address(&t)}), Status_Null_Pointer);
        Expect_Only_Status(t, before, Status_Null_Pointer);
        for (const char* prefix : {"B_", "S_"}) {
            Table_Record r = Valid_Table(m), q = Valid_Query(m, true);
            const Table_Record r_before = r, q_before = q;
            EXPECT_EQ(Call_Export(Find_Export(m.name, prefix + std::string(m.name)), {0u, Address(&r), Address(&q)}),
                      Status_Null_Pointer);
            Expect_Only_Status(q, q_before, Status_Null_Pointer);
            EXPECT_EQ(std::memcmp(&r, &r_before, sizeof r), 0);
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

// The same at every place of a large index, in tables large enough for
// every form of the walk: the first entry, both sides of a check block, the
// middle and the last; an entry just at the item count and the largest one.
template <class Key>
void Expect_Index_Failures(const std::string& library) {
    const uint32_t n = 300000;  // over a megabyte of keys
    Guarded_Array<Key> keys(n);
    for (uint32_t i = 0; i < n; ++i) keys[i] = Key(i / 3);
    Guarded_Array<uint32_t> index(n);
    Guarded_Array<Group_Entry> groups(n);
    for (uint32_t place : {0u, 1u, 511u, 512u, 1024u, n / 2, n - 2, n - 1}) {
        for (uint32_t bad : {n, 0xFFFFFFFFu}) {
            for (uint32_t capacity : {0u, n}) {
                SCOPED_TRACE(library + " place " + std::to_string(place) + " entry " + std::to_string(bad) +
                             " capacity " + std::to_string(capacity));
                for (uint32_t i = 0; i < n; ++i) index[i] = i;
                index[place] = bad;
                std::memset(groups.begin(), 0x5A, n * sizeof(Group_Entry));
                Table_Record t{};
                t.data = keys.address();
                t.index = index.address();
                t.groups = groups.address();
                t.group_count = capacity;
                t.item_count = n;
                t.key_type = Type_Code<Key>;
                t.direction = library.ends_with("_Dec") ? Direction_Dec : Direction_Inc;
                const Table_Record before = t;
                EXPECT_EQ(Call_Export(Find_Export(library, "C_" + library), {Address(&t)}), Status_Data_End);
                Expect_Only_Status(t, before, Status_Data_End);
                const uint8_t* b = reinterpret_cast<const uint8_t*>(groups.begin());
                const uint8_t* end = reinterpret_cast<const uint8_t*>(groups.end());
                ASSERT_TRUE(std::all_of(b, end, [](uint8_t x) { return x == 0x5A; })) << "a group entry was written";
            }
        }
    }
}

TEST(GroupLookup, IndexEntriesNamingNoItemFailAnywhere) {
    Expect_Index_Failures<int32_t>("Rankel_Int4_Inc");
    Expect_Index_Failures<double>("Rankel_Real8_Dec");
}

// Tables large enough for the walks to ask for keys ahead: the same groups
// and answers as a plain walk.
TEST(GroupLookup, LargeTablesAndLookups) {
    for (bool descending : {false, true}) {
        Expect_Groups(Draw(Pool<int32_t>(100000, 11), 300000, 12), descending);
        Expect_Groups(Draw(Pool<double>(16, 13), 300000, 14), descending);
    }
    Grouped<double> g("Rankel_Real8_Inc", Draw(Pool<double>(3000, 15), 12000, 16), false);
    Grouped<double> other("Rankel_Real8_Inc", Draw(Pool<double>(3000, 17), 9000, 18), false);
    Expect_Merge(g, g);
    Expect_Merge(g, other);
    Expect_Merge(other, g);
}

// A stale group far along a merge, in either table: the walk answers every
// query group before it, then fails with -10 without reading its item.
TEST(GroupLookup, StaleGroupFarAlongTheMerge) {
    std::vector<int32_t> values(1000);
    for (int32_t i = 0; i < 1000; ++i) values[i] = i * 7 - 3000;
    Grouped<int32_t> g("Rankel_Int4_Inc", values, false);
    ASSERT_EQ(g.groups.size(), 1000u);
    for (uint32_t place : {0u, 63u, 64u, 700u, 999u}) {
        for (bool in_query : {false, true}) {
            SCOPED_TRACE("place " + std::to_string(place) + (in_query ? " query" : " reference"));
            Guarded_Array<uint32_t> result(1000);
            std::fill(result.begin(), result.end(), 0xDEADBEEFu);
            Table_Record reference = g.table[0], query = g.table[0];
            query.result = result.address();
            Guarded_Array<Group_Entry> stale(1000);
            std::copy(g.groups.begin(), g.groups.end(), stale.begin());
            stale[place].first_item = 1000 + place;
            (in_query ? query : reference).groups = stale.address();
            const Table_Record before = query;
            EXPECT_EQ(Call_Export(Find_Export(g.library, "S_" + g.library), {Address(&reference), Address(&query)}),
                      Status_Data_End);
            Expect_Only_Status(query, before, Status_Data_End);
            for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(result[i], i < place ? i : 0xDEADBEEFu) << i;
        }
    }
}

// A stale group table whose first item lies beyond its table's items:
// B_ and S_ fail with -10 when they come to it, read nothing outside the
// keys (against a guard page) and write no result past the query they were
// answering (the string libraries check every group before any result).
template <class Key>
void Expect_Stale_Groups_Fail(const std::vector<Key>& values) {
    const std::string library = Library<Key>(false);
    Grouped<Key> g(library, values, false);
    ASSERT_EQ(g.groups.size(), 3u);
    Query<Key> q(values, 4);
    for (bool merge : {false, true}) {
        for (bool in_query : {false, true}) {
            if (in_query && !merge) continue;  // B_ reads no query groups
            SCOPED_TRACE(library + (merge ? " S_" : " B_") + (in_query ? " query" : " reference"));
            Table_Record reference = g.table[0];
            Table_Record query = merge ? g.table[0] : q.table[0];
            query.result = q.result.address();
            Guarded_Array<Group_Entry> stale(3);
            std::copy(g.groups.begin(), g.groups.end(), stale.begin());
            stale[2].first_item = 4;
            (in_query ? query : reference).groups = stale.address();
            const Table_Record before = query;
            EXPECT_EQ(Call_Entry<Key>(library, merge ? "S_" : "B_", {Address(&reference), Address(&query)}),
                      Status_Data_End);
            Expect_Only_Status(query, before, Status_Data_End);
            EXPECT_EQ(q.result[3], 0xDEADBEEFu);
            if constexpr (std::is_same_v<Key, String_Key>)
                for (uint32_t r : q.result) EXPECT_EQ(r, 0xDEADBEEFu);
        }
    }
}

TEST(GroupLookup, GroupEntriesNamingNoItemFail) {
    Expect_Stale_Groups_Fail<double>({1, 2, 2, 3});
    Expect_Stale_Groups_Fail<String_Key>({Keep_String("a"), Keep_String("b"), Keep_String("b"), Keep_String("c")});
    callback_in_use = Callback_Of<Call_Item<0>>();
    Expect_Stale_Groups_Fail<Call_Item<0>>({{1}, {2}, {2}, {3}});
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

// ---- the callback libraries: argument orders and FP settings, through the libraries -----------

namespace {

struct Logged_Call {
    uint32_t first, second;
    uint16_t x87_word;
    uint32_t mxcsr;
    bool operator==(const Logged_Call&) const = default;
};
std::vector<Logged_Call> call_log;

// Signed values, each question logged with the settings it ran under.
int32_t SORTLIB_CALL Logging_Compare(uint32_t a, uint32_t b) {
    uint16_t word;
    uint32_t mxcsr;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(word), "=m"(mxcsr));
    call_log.push_back({a, b, word, mxcsr});
    return int32_t(a) < int32_t(b) ? -1 : int32_t(a) > int32_t(b) ? 1 : 0;
}

// The questions each entry point must ask, in order: the walks as the
// libraries' callers are promised them, on a callback of signed values
// (Dec reading its signs the other way round).  x87_word: the control word
// the callbacks run under (C_ the caller's, the lookups the callback word);
// MXCSR always the caller's (Call_Export loads 0x9FC0).
struct Call_Model {
    bool descending;
    uint16_t x87_word;
    std::vector<Logged_Call> log;

    // Negative: a comes first in the library's direction.
    int Ask(uint32_t a, uint32_t b) {
        log.push_back({a, b, x87_word, 0x9FC0u});
        const int s = int32_t(a) < int32_t(b) ? -1 : int32_t(a) > int32_t(b) ? 1 : 0;
        return descending ? -s : s;
    }
    void Group(const std::vector<uint32_t>& items, const std::vector<uint32_t>& index) {
        uint32_t first = index[0];
        for (size_t p = 1; p < index.size(); ++p)
            if (Ask(items[first], items[index[p]]) != 0) first = index[p];
    }
    void Bisect(const std::vector<uint32_t>& items, const std::vector<Group_Entry>& groups,
                const std::vector<uint32_t>& queries) {
        for (uint32_t q : queries) {
            uint32_t lo = 0, hi = uint32_t(groups.size()) - 1;
            for (;;) {
                const uint32_t mid = (lo + hi) / 2;
                const int c = Ask(q, items[groups[mid].first_item]);
                if (c == 0 || (c < 0 && mid == lo) || (c > 0 && mid == hi)) break;
                (c < 0 ? hi : lo) = c < 0 ? mid - 1 : mid + 1;
            }
        }
    }
    void Merge(const std::vector<uint32_t>& r_items, const std::vector<Group_Entry>& r_groups,
               const std::vector<uint32_t>& q_items, const std::vector<Group_Entry>& q_groups) {
        size_t i = 0, j = 0;
        bool reference_first = false;
        while (i < q_groups.size() && j < r_groups.size()) {
            const uint32_t q = q_items[q_groups[i].first_item], r = r_items[r_groups[j].first_item];
            const int c = reference_first ? Ask(r, q) : -Ask(q, r);  // below 0: the reference first
            reference_first = c < 0;
            if (c < 0) {
                ++j;
            } else {
                ++i;
                if (c == 0) ++j;
            }
        }
    }
};

std::vector<uint32_t> Values(const std::vector<Call_Item<0>>& keys) {
    std::vector<uint32_t> v;
    for (const Call_Item<0>& k : keys) v.push_back(k.v);
    return v;
}

}  // namespace

TEST(GroupLookup, CallbackArgumentOrdersAndSettings) {
    callback_in_use = uint32_t(uintptr_t(&Logging_Compare));
    using Item = Call_Item<0>;
    for (bool descending : {false, true}) {
        const std::string library = Library<Item>(descending);
        SCOPED_TRACE(library);
        const std::vector<Item> pool = Pool<Item>(12, 5);
        const std::vector<Item> a = Draw(pool, 40, 6), b = Draw(pool, 25, 7);
        const std::vector<Item> c = Draw(Pool<Item>(6, 8), 10, 9);  // mostly keys a lacks
        call_log.clear();
        Grouped<Item> ga(library, a, descending);
        Grouped<Item> gb(library, b, descending), gc(library, c, descending);
        const std::vector<uint32_t> va = Values(a), vb = Values(b), vc = Values(c);

        // C_ (one fill-mode call; the count-mode one asks the same).
        {
            Call_Model model{descending, 0x027F, {}};
            model.Group(va, std::vector<uint32_t>(ga.index.begin(), ga.index.end()));
            call_log.clear();
            EXPECT_EQ(Call_Entry<Item>(library, "C_", {ga.table.address()}), 0);
            EXPECT_EQ(model.log.size(), a.size() - 1);
            EXPECT_EQ(call_log, model.log);
        }
        // B_ with queries present and absent, at both ends.
        {
            std::vector<Item> queries = Draw(pool, 30, 10);
            for (uint32_t v : {0x80000000u, 0x7FFFFFFFu, 0x12345678u}) queries.push_back(Item{v});
            Query<Item> q(queries, queries.size());
            Call_Model model{descending, 0x037F, {}};
            model.Bisect(va, ga.groups, Values(queries));
            call_log.clear();
            EXPECT_EQ(Call_Entry<Item>(library, "B_", {ga.table.address(), q.table.address()}), 0);
            EXPECT_GT(model.log.size(), queries.size());
            EXPECT_EQ(call_log, model.log);
        }
        // S_ of tables against each other and against themselves.
        const std::pair<const Grouped<Item>*, const std::vector<uint32_t>*> tables[] = {{&ga, &va}, {&gb, &vb}, {&gc, &vc}};
        for (const auto& [r, rv] : tables) {
            for (const auto& [q, qv] : tables) {
                Guarded_Array<uint32_t> result(q->groups.size());
                Table_Record query = q->table[0];
                query.result = result.address();
                Call_Model model{descending, 0x037F, {}};
                model.Merge(*rv, r->groups, *qv, q->groups);
                call_log.clear();
                EXPECT_EQ(Call_Entry<Item>(library, "S_", {r->table.address(), Address(&query)}), 0);
                EXPECT_FALSE(model.log.empty());
                EXPECT_EQ(call_log, model.log);
                for (uint32_t i = 0; i < q->groups.size(); ++i)  // the answers, by brute force
                    EXPECT_EQ(result[i], Find_Group(r->keys, r->groups, q->keys[q->groups[i].first_item]));
            }
        }
    }
}

TEST(GroupLookup, NullStringKeysFailWithNothingWritten) {
    // As in the string sorts: a null key gives -1 and nothing is written
    // but the status; C_ checks every key, B_ every query key and the first
    // keys of the reference groups, S_ the first keys of both tables' groups.
    const std::vector<String_Key> keys{Keep_String("b"), Keep_String("a"), Keep_String("b"), Keep_String("")};
    for (bool descending : {false, true}) {
        const std::string library = Library<String_Key>(descending);
        SCOPED_TRACE(library);
        Grouped<String_Key> g(library, keys, descending);
        ASSERT_EQ(g.groups.size(), 3u);
        const uint32_t first = g.groups[1].first_item;

        // C_ in count and fill mode, the null key anywhere in the data.
        for (uint32_t at = 0; at < keys.size(); ++at) {
            for (uint32_t capacity : {0u, 3u}) {
                Guarded_Array<Group_Entry> groups(3);
                std::memset(groups.begin(), 0x5A, 3 * sizeof(Group_Entry));
                Table_Record t = g.table[0];
                t.groups = groups.address();
                t.group_count = capacity;
                g.data[at] = nullptr;
                const Table_Record before = t;
                EXPECT_EQ(Call_Entry<String_Key>(library, "C_", {Address(&t)}), Status_Null_Pointer);
                Expect_Only_Status(t, before, Status_Null_Pointer);
                for (const uint8_t* b = groups.data(); b != groups.data() + groups.size(); ++b) ASSERT_EQ(*b, 0x5A);
                g.data[at] = keys[at];
            }
        }
        // B_: a null query key (the last one), a null first key of a reference group.
        for (bool in_query : {true, false}) {
            std::vector<String_Key> queries{Keep_String("a"), Keep_String("zz"), Keep_String("b")};
            if (in_query) queries.back() = nullptr;
            Query<String_Key> q(queries, queries.size());
            if (!in_query) g.data[first] = nullptr;
            const Table_Record before = q.table[0];
            EXPECT_EQ(Call_Entry<String_Key>(library, "B_", {g.table.address(), q.table.address()}),
                      Status_Null_Pointer);
            Expect_Only_Status(q.table[0], before, Status_Null_Pointer);
            for (uint32_t r : q.result) EXPECT_EQ(r, 0xDEADBEEFu);
            g.data[first] = keys[first];
        }
        // S_: a null first key of a group, in the reference or the query.
        for (bool in_query : {true, false}) {
            Grouped<String_Key> other(library, keys, descending);
            Guarded_Array<uint32_t> result(3);
            std::fill(result.begin(), result.end(), 0xDEADBEEFu);
            Table_Record query = other.table[0];
            query.result = result.address();
            (in_query ? other : g).data[first] = nullptr;
            const Table_Record before = query;
            EXPECT_EQ(Call_Entry<String_Key>(library, "S_", {g.table.address(), Address(&query)}), Status_Null_Pointer);
            Expect_Only_Status(query, before, Status_Null_Pointer);
            for (uint32_t r : result) EXPECT_EQ(r, 0xDEADBEEFu);
            g.data[first] = keys[first];
        }
    }
}
