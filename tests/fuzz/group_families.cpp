// The fuzzer's group tables and lookups: for every library whose row lists
// C_@, B_@ and S_@, a case sorts a table with the library, cuts it into
// groups with C_ (count mode, fill mode, a capacity above and one below the
// group count) and answers queries with B_ and S_, each against a plain walk
// over the sorted keys, with every array against a guard page.
//
// A key kind (numeric and Byte keys, String keys, Call keys) says how a case
// makes keys, sorts them and compares them; a family with keys of another
// shape (the records and rows) adds a kind of its own and its line in the
// group table of fuzz_main.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz/fuzz.hpp"
#include "fuzz/numeric_keys_gen.hpp"
#include "fuzz/string_call_keys.hpp"
#include "support/loader.hpp"
#include "support/sort_call.hpp"

namespace fuzz {

using support::Address;
using support::Guarded_Array;

namespace {

constexpr uint32_t No_Group = 0xFFFFFFFFu;

bool Same_Entries(const Group_Entry* a, const Group_Entry* b, size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(Group_Entry)) == 0;
}

// Keys of a case drawn from a few values of its own keys: many equal keys.
template <class Slot, class Copy>
void Crowd(std::vector<Slot>& keys, Random& r, Copy copy) {
    if (keys.size() < 2 || !r.chance(40)) return;
    const uint32_t distinct = 1 + r.below(std::min<uint32_t>(uint32_t(keys.size()), 1 + r.below(64)));
    const std::vector<Slot> pool(keys.begin(), keys.begin() + distinct);
    for (Slot& k : keys) k = copy(pool[r.below(distinct)], r);
}

// ---- key kinds ----------------------------------------------------------------------

// A call of an entry point: with the fuzzer's callback first in the callback
// libraries.
int32_t Call_Entry(bool callback, const void* fn, uint32_t a, const support::Caller_State& caller) {
    return callback ? support::Call_Export(fn, {Fuzz_Compare_Address(), a}, caller)
                    : support::Call_Export(fn, {a}, caller);
}
int32_t Call_Entry(bool callback, const void* fn, uint32_t a, uint32_t b, const support::Caller_State& caller) {
    return callback ? support::Call_Export(fn, {Fuzz_Compare_Address(), a, b}, caller)
                    : support::Call_Export(fn, {a, b}, caller);
}

// The permutation builder's call of the libraries with a workspace.
int32_t Workspace_Sort(const Row& row, const Case& c, uint32_t n, uint32_t data, uint32_t index) {
    Sort_Control control = support::Fresh_Control(Shared_Workspace().address(), c.tick_flag);
    Array_Shape shape{n};
    return support::Call_Export(support::Find_Export(row.name, row.name),
                                {Address(&control), Address(&shape), data, index}, c.caller);
}

template <class Key>
Key Copy_Key(const Key& k, Random& r) {
    Key copy = k;
    if constexpr (sizeof(Key) == 16)
        for (auto& p : copy.padding) p = uint8_t(r.next());  // not part of the value
    return copy;
}

template <class Key>
struct Numeric_Kind {
    using Slot = Key;
    static constexpr bool callback = false;
    Key_Type type;

    explicit Numeric_Kind(const Row&, Random&) {
        if constexpr (sizeof(Key) == 1) type = Key_Byte;
        else if constexpr (std::is_same_v<Key, int32_t>) type = Key_Int4;
        else if constexpr (std::is_same_v<Key, uint32_t>) type = Key_Uint4;
        else if constexpr (std::is_same_v<Key, int64_t>) type = Key_Int8;
        else if constexpr (std::is_same_v<Key, float>) type = Key_Real4;
        else if constexpr (std::is_same_v<Key, double>) type = Key_Real8;
        else type = Key_Real10;
    }
    std::vector<Key> Keys(Shape shape, uint32_t n, Random& r, support::Placement) {
        std::vector<Key> keys = Generate_Keys<Key>(shape, n, r);
        Crowd(keys, r, Copy_Key<Key>);
        return keys;
    }
    // Keys of another array: some equal to keys of base, some of their own.
    std::vector<Key> Related(const std::vector<Key>& base, uint32_t n, Random& r, support::Placement) {
        std::vector<Key> keys = Generate_Keys<Key>(Shape(r.below(Shape_Count)), n, r);
        for (Key& k : keys)
            if (r.chance(50)) k = Copy_Key(base[r.below(uint32_t(base.size()))], r);
        return keys;
    }
    int Compare(const Key& a, const Key& b) const { return Key_Less(a, b) ? -1 : Key_Less(b, a) ? 1 : 0; }
    int32_t Sort(const Row& row, const Case& c, uint32_t n, uint32_t data, uint32_t index) {
        return Workspace_Sort(row, c, n, data, index);
    }
    void Before_Call(const char*, const Case&) {}
    bool Unchanged() const { return true; }
    std::string Describe(const Key& k) const { return Describe_Key(k); }
};

struct String_Kind {
    using Slot = uint32_t;
    static constexpr bool callback = false;
    Key_Type type = Key_String;
    std::vector<std::unique_ptr<String_Set>> sets;

    explicit String_Kind(const Row&, Random&) {}
    std::vector<uint32_t> Keys(Shape shape, uint32_t n, Random& r, support::Placement placement) {
        sets.push_back(std::make_unique<String_Set>());
        sets.back()->Generate(shape, n, r, placement);
        return sets.back()->items();
    }
    // Strings of another array: the same pointers, the same texts stored
    // elsewhere, texts of their own.
    std::vector<uint32_t> Related(const std::vector<uint32_t>& base, uint32_t n, Random& r,
                                  support::Placement placement) {
        std::vector<std::string> texts = String_Texts(Shape(r.below(Shape_Count)), n, r);
        for (std::string& t : texts)
            if (r.chance(50)) t = Text(base[r.below(uint32_t(base.size()))]);
        sets.push_back(std::make_unique<String_Set>());
        sets.back()->Store(texts, r, placement);
        std::vector<uint32_t> keys = sets.back()->items();
        for (uint32_t& k : keys)
            if (r.chance(20)) k = base[r.below(uint32_t(base.size()))];
        return keys;
    }
    int Compare(uint32_t a, uint32_t b) const { return String_Order(a, b); }
    int32_t Sort(const Row& row, const Case& c, uint32_t n, uint32_t data, uint32_t index) {
        return Workspace_Sort(row, c, n, data, index);
    }
    void Before_Call(const char*, const Case&) {}
    bool Unchanged() const {
        for (const auto& s : sets)
            if (!s->Unchanged()) return false;
        return true;
    }
    std::string Describe(uint32_t k) const {
        std::string text = "\"";
        for (const char* p = Text(k); *p != 0 && text.size() < 40; ++p) {
            char hex[8];
            snprintf(hex, sizeof hex, uint8_t(*p) >= 0x20 && uint8_t(*p) < 0x7F ? "%c" : "\\x%02X", uint8_t(*p));
            text += hex;
        }
        return text + "\"";
    }
};

struct Call_Kind {
    using Slot = uint32_t;
    static constexpr bool callback = true;
    Key_Type type = Key_Call;
    Compare_Mode mode;
    double factor;

    explicit Call_Kind(const Row&, Random& r) : mode(Compare_Mode(r.below(Consistent_Modes))) {
        factor = double(r.below(1 << 20)) / (1 << 18);
    }
    std::vector<uint32_t> Keys(Shape shape, uint32_t n, Random& r, support::Placement) {
        std::vector<uint32_t> keys = Generate_Keys<uint32_t>(shape, n, r);
        Crowd(keys, r, [](uint32_t k, Random&) { return k; });
        return keys;
    }
    std::vector<uint32_t> Related(const std::vector<uint32_t>& base, uint32_t n, Random& r, support::Placement) {
        std::vector<uint32_t> keys = Generate_Keys<uint32_t>(Shape(r.below(Shape_Count)), n, r);
        for (uint32_t& k : keys)
            if (r.chance(50)) k = base[r.below(uint32_t(base.size()))];
        return keys;
    }
    int Compare(uint32_t a, uint32_t b) const { return Reference_Compare(mode, a, b); }
    int32_t Sort(const Row& row, const Case& c, uint32_t n, uint32_t data, uint32_t index) {
        Sort_Control control = support::Fresh_Control(0, c.tick_flag);
        Array_Shape shape{n};
        return support::Call_Export(support::Find_Export(row.name, row.name),
                                    {Address(&factor), Fuzz_Compare_Address(), Address(&control), Address(&shape),
                                     data, index},
                                    c.caller);
    }
    // The callback runs under the caller's control word and MXCSR in C_,
    // under the unit's default control word in the sort (with the caller's
    // MXCSR), B_ and S_.
    void Before_Call(const char* entry, const Case& c) {
        Callback_Setup setup;
        setup.mode = mode;
        const bool group = std::strcmp(entry, "C_") == 0;
        setup.control_word = group ? c.caller.x87_word : 0x037F;
        setup.check_mxcsr = group || entry[0] == 0;
        setup.mxcsr = c.caller.mxcsr;
        Set_Callback(setup);
    }
    bool Unchanged() const { return true; }
    std::string Describe(uint32_t k) const {
        char text[16];
        snprintf(text, sizeof text, "0x%08X", k);
        return text;
    }
};

void Expect_Callback_Kept_Its_Promises() {
    EXPECT_EQ(Callback_Control_Faults(), 0u) << "the callback ran under another x87 control word or MXCSR";
}

// ---- one grouped table ------------------------------------------------------------------

template <class Kind>
class Grouped {
public:
    using Slot = typename Kind::Slot;

    Grouped(Kind& kind, const Row& row, const Case& c, std::vector<Slot> keys)
        : kind_(kind), row_(row), c_(c), keys_(std::move(keys)), n_(uint32_t(keys_.size())),
          data_(n_, c.placement), index_(n_, c.placement) {
        std::copy(keys_.begin(), keys_.end(), data_.begin());
    }

    // Sorts the keys with the library and checks the index it gives.
    bool Sort() {
        std::fill(index_.begin(), index_.end(), 0xEEEEEEEEu);
        kind_.Before_Call("", c_);
        const int32_t code = kind_.Sort(row_, c_, n_, data_.address(), index_.address());
        Expect_Callback_Kept_Its_Promises();
        EXPECT_EQ(code, Status_Ok) << "the sort failed";
        if (code != Status_Ok) return false;
        if (!Expect_Permutation(n_, index_.begin())) return false;
        for (uint32_t p = 1; p < n_; ++p) {
            const int order = Directed(kind_.Compare(keys_[index_[p - 1]], keys_[index_[p]]));
            if (order > 0 || (order == 0 && index_[p - 1] > index_[p])) {
                ADD_FAILURE() << "the sort's index is out of order at position " << p;
                return false;
            }
        }
        // The groups of the plain walk: a new one where a key differs from
        // the first key of its group.
        for (uint32_t p = 0; p < n_; ++p) {
            const uint32_t i = index_[p];
            if (groups_.empty() || kind_.Compare(keys_[groups_.back().first_item], keys_[i]) != 0)
                groups_.push_back(Group_Entry{0, p, i, 0});
            ++groups_.back().count;
            groups_.back().last_item = i;
        }
        return true;
    }

    // C_ in count mode, fill mode with the exact capacity, a larger and a
    // smaller one.  Leaves the table grouped.
    bool Group(Random& r) {
        const uint32_t G = uint32_t(groups_.size());
        record_ = Table_Record{};
        record_.data = data_.address();
        record_.index = index_.address();
        record_.result = 0x0BAD0BADu;  // not examined by C_
        record_.item_count = n_;
        record_.first_fields = 1;
        record_.key_type = uint8_t(kind_.type);
        record_.direction = row_.descending() ? 1 : 0;
        record_.status = 77;

        // Count mode: groups not read.
        Table_Record t = record_;
        if (C(t, Status_Ok, "count mode") != Status_Ok) return false;
        EXPECT_EQ(t.group_count, G) << "count mode: the number of groups";
        Expect_Same_Table(t, record_, "count mode", true);
        if (t.group_count != G) return false;

        // Fill mode, the exact capacity.
        group_array_ = std::make_unique<Guarded_Array<Group_Entry>>(G, c_.placement);
        std::memset(static_cast<void*>(group_array_->begin()), 0x5A, G * sizeof(Group_Entry));
        record_.groups = group_array_->address();
        record_.group_count = G;
        t = record_;
        if (C(t, Status_Ok, "fill mode") != Status_Ok) return false;
        Expect_Same_Table(t, record_, "fill mode", false);
        if (!Same_Entries(group_array_->begin(), groups_.data(), G)) {
            for (uint32_t j = 0; j < G; ++j) {
                const Group_Entry& got = (*group_array_)[j];
                const Group_Entry& want = groups_[j];
                if (std::memcmp(&got, &want, sizeof got) != 0) {
                    ADD_FAILURE() << "fill mode: group " << j << " of " << G << " is {" << got.count << ", "
                                  << got.first_position << ", " << got.first_item << ", " << got.last_item
                                  << "}, the plain walk gives {" << want.count << ", " << want.first_position << ", "
                                  << want.first_item << ", " << want.last_item << "}";
                    break;
                }
            }
            return false;
        }

        // A larger capacity: the spare entries keep their contents.
        if (r.chance(50)) {
            const uint32_t spare = 1 + r.below(3);
            Guarded_Array<Group_Entry> bigger(G + spare, c_.placement);
            std::memset(static_cast<void*>(bigger.begin()), 0xA7, (G + spare) * sizeof(Group_Entry));
            t = record_;
            t.groups = bigger.address();
            t.group_count = G + spare;
            const Table_Record before = t;
            C(t, Status_Ok, "a capacity above the group count");
            Expect_Same_Table(t, before, "a capacity above the group count", false);
            EXPECT_TRUE(Same_Entries(bigger.begin(), groups_.data(), G)) << "a capacity above the group count";
            for (uint32_t j = G; j < G + spare; ++j)
                for (uint32_t b = 0; b < sizeof(Group_Entry); ++b)
                    if (reinterpret_cast<const uint8_t*>(&bigger[j])[b] != 0xA7) {
                        ADD_FAILURE() << "a capacity above the group count: spare entry " << j << " was written";
                        j = G + spare;
                        break;
                    }
        }

        // A smaller one: -16, nothing at or beyond the capacity written (a
        // guard page right there, or room up to G that must keep its
        // contents), the record unchanged but its status.
        if (G > 1) {
            const uint32_t capacity = 1 + r.below(G - 1);
            const bool at_guard = r.chance(50);
            Guarded_Array<Group_Entry> smaller(at_guard ? capacity : G, support::Placement::Against_End);
            const size_t bytes = smaller.count() * sizeof(Group_Entry);
            std::memset(static_cast<void*>(smaller.begin()), 0xC3, bytes);
            t = record_;
            t.groups = smaller.address();
            t.group_count = capacity;
            const Table_Record before = t;
            C(t, Status_Group_Capacity, "a capacity below the group count");
            Expect_Same_Table(t, before, "a capacity below the group count", false);
            const uint8_t* b = reinterpret_cast<const uint8_t*>(smaller.begin());
            for (size_t k = capacity * sizeof(Group_Entry); k < bytes; ++k)
                if (b[k] != 0xC3) {
                    ADD_FAILURE() << "a capacity of " << capacity << " below the group count " << G
                                  << ": an entry at or beyond it was written";
                    break;
                }
        }
        return !testing::Test::HasFailure();
    }

    // Checks that nothing of the table has changed: its record (but the
    // status, which the caller checks), keys, index and groups.
    void Expect_Intact(const Table_Record& now, const char* what) const {
        Expect_Same_Table(now, record_, what, false);
        EXPECT_TRUE(std::equal(keys_.begin(), keys_.end(), data_.begin(),
                               [](const Slot& a, const Slot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
            << what << ": the keys were changed";
        EXPECT_TRUE(Same_Entries(group_array_->begin(), groups_.data(), groups_.size()))
            << what << ": the groups were changed";
    }

    int Directed(int order) const { return row_.descending() ? -order : order; }
    const Slot& First_Key(uint32_t j) const { return keys_[groups_[j].first_item]; }
    uint32_t group_count() const { return uint32_t(groups_.size()); }
    const std::vector<Slot>& keys() const { return keys_; }
    const Table_Record& record() const { return record_; }

    // The group whose first key equals key, or No_Group: a linear search
    // while it is short, else a bisection of the groups (which the fill
    // check has shown to be the plain walk's, in key order).
    uint32_t Find(const Slot& key, bool linear) const {
        if (linear) {
            for (uint32_t j = 0; j < groups_.size(); ++j)
                if (kind_.Compare(First_Key(j), key) == 0) return j;
            return No_Group;
        }
        uint32_t low = 0, high = uint32_t(groups_.size());
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (Directed(kind_.Compare(First_Key(mid), key)) < 0) low = mid + 1;
            else high = mid;
        }
        return low < groups_.size() && kind_.Compare(First_Key(low), key) == 0 ? low : No_Group;
    }

private:
    int32_t C(Table_Record& t, int32_t expected, const char* what) {
        kind_.Before_Call("C_", c_);
        const int32_t code =
            Call_Entry(Kind::callback, support::Find_Export(row_.name, "C_" + row_.name), Address(&t), c_.caller);
        Expect_Callback_Kept_Its_Promises();
        EXPECT_EQ(code, expected) << "C_, " << what;
        EXPECT_EQ(t.status, int8_t(expected)) << "C_, " << what;
        return code;
    }

    // The fields C_ may write: the status, the group count in count mode;
    // the first-field and compared-field counts, which it may normalise.
    static void Expect_Same_Table(const Table_Record& now, const Table_Record& before, const char* what,
                                  bool count_mode) {
        Table_Record a = now, b = before;
        a.status = b.status = 0;
        if (count_mode) a.group_count = b.group_count = 0;
        a.first_compared = b.first_compared = a.second_compared = b.second_compared = 0;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ": a field of the table record was changed";
    }

    Kind& kind_;
    const Row& row_;
    const Case& c_;
    std::vector<Slot> keys_;
    uint32_t n_;
    Guarded_Array<Slot> data_;
    Guarded_Array<uint32_t> index_;
    std::vector<Group_Entry> groups_;
    std::unique_ptr<Guarded_Array<Group_Entry>> group_array_;
    Table_Record record_{};
};

// ---- lookups --------------------------------------------------------------------------------

// B_: the queries' results against the search over the groups.
template <class Kind>
void Expect_Bisect(Kind& kind, const Row& row, const Case& c, const Grouped<Kind>& table,
                   const std::vector<typename Kind::Slot>& queries, Random& r) {
    using Slot = typename Kind::Slot;
    const uint32_t q = uint32_t(queries.size());
    Guarded_Array<Slot> data(q, c.placement);
    std::copy(queries.begin(), queries.end(), data.begin());
    Guarded_Array<uint32_t> result(q, c.placement);
    std::fill(result.begin(), result.end(), 0xDEADBEEFu);
    Table_Record query{};
    query.data = data.address();
    query.result = result.address();
    query.item_count = q;
    query.first_fields = r.below(2);
    query.key_type = uint8_t(kind.type);
    query.direction = uint8_t(r.below(2));  // B_ does not read it
    query.status = 77;
    const Table_Record before = query;
    Table_Record reference = table.record();
    kind.Before_Call("B_", c);
    const int32_t code = Call_Entry(Kind::callback, support::Find_Export(row.name, "B_" + row.name),
                                    Address(&reference), Address(&query), c.caller);
    Expect_Callback_Kept_Its_Promises();
    EXPECT_EQ(code, Status_Ok) << "B_";
    EXPECT_EQ(query.status, Status_Ok) << "B_";
    table.Expect_Intact(reference, "B_ reference");
    Table_Record masked = query;
    masked.status = before.status;
    EXPECT_EQ(std::memcmp(&masked, &before, sizeof masked), 0) << "B_: a field of the query record was written";
    EXPECT_TRUE(std::equal(queries.begin(), queries.end(), data.begin(),
                           [](const Slot& a, const Slot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
        << "B_: the query keys were changed";
    if (code != Status_Ok) return;
    const bool linear = uint64_t(q) * table.group_count() <= (1u << 20);
    for (uint32_t i = 0; i < q; ++i) {
        const uint32_t want = table.Find(queries[i], linear);
        if (result[i] != want) {
            ADD_FAILURE() << "B_: query " << i << " of " << q << " (" << kind.Describe(queries[i]) << ") gives "
                          << int32_t(result[i]) << ", the search over the " << table.group_count() << " groups "
                          << int32_t(want);
            return;
        }
    }
}

// S_: every query group's result against a plain merge of the two group
// lists, both in the library's key order.
template <class Kind>
void Expect_Merge(Kind& kind, const Row& row, const Case& c, const Grouped<Kind>& reference_table,
                  const Grouped<Kind>& query_table, const char* what) {
    const uint32_t gq = query_table.group_count(), gr = reference_table.group_count();
    Guarded_Array<uint32_t> result(gq, c.placement);
    std::fill(result.begin(), result.end(), 0xDEADBEEFu);
    Table_Record reference = reference_table.record();
    Table_Record query = query_table.record();
    query.result = result.address();
    const Table_Record before = query;
    kind.Before_Call("S_", c);
    const int32_t code = Call_Entry(Kind::callback, support::Find_Export(row.name, "S_" + row.name),
                                    Address(&reference), Address(&query), c.caller);
    Expect_Callback_Kept_Its_Promises();
    EXPECT_EQ(code, Status_Ok) << "S_, " << what;
    EXPECT_EQ(query.status, Status_Ok) << "S_, " << what;
    reference_table.Expect_Intact(reference, "S_ reference");
    query.status = before.status;
    EXPECT_EQ(std::memcmp(&query, &before, sizeof query), 0) << "S_, " << what << ": the query record was written";
    if (code != Status_Ok) return;
    uint32_t j = 0;
    for (uint32_t i = 0; i < gq; ++i) {
        const auto& key = query_table.First_Key(i);
        while (j < gr && reference_table.Directed(kind.Compare(reference_table.First_Key(j), key)) < 0) ++j;
        const uint32_t want = j < gr && kind.Compare(reference_table.First_Key(j), key) == 0 ? j : No_Group;
        if (result[i] != want) {
            ADD_FAILURE() << "S_, " << what << ": query group " << i << " of " << gq << " ("
                          << kind.Describe(key) << ") gives " << int32_t(result[i]) << ", the plain merge "
                          << int32_t(want);
            return;
        }
    }
}

// An empty table: C_ answers -2 in either mode and writes only its status.
template <class Kind>
void Empty_Table(Kind& kind, const Row& row, const Case& c, Random& r) {
    Guarded_Array<Group_Entry> groups(1, c.placement);
    std::memset(static_cast<void*>(groups.begin()), 0x5A, sizeof(Group_Entry));
    Table_Record t{};
    t.data = 0x10000000u;
    t.index = 0x20000000u;
    t.groups = groups.address();
    t.group_count = r.below(2);
    t.first_fields = 1;
    t.key_type = uint8_t(kind.type);
    t.direction = row.descending() ? 1 : 0;
    const Table_Record before = t;
    kind.Before_Call("C_", c);
    const int32_t code =
        Call_Entry(Kind::callback, support::Find_Export(row.name, "C_" + row.name), Address(&t), c.caller);
    EXPECT_EQ(code, Status_Zero_Count) << "C_ of an empty table";
    Table_Record masked = t;
    masked.status = before.status;
    EXPECT_EQ(t.status, Status_Zero_Count);
    EXPECT_EQ(std::memcmp(&masked, &before, sizeof t), 0) << "C_ of an empty table wrote a field";
}

// Callback libraries: C_ and B_ with a callback that answers at random
// return, write no group beyond the capacity and answer every query with a
// group or -1.
void Inconsistent_Callback(const Row& row, const Case& c, const Grouped<Call_Kind>& table, Random& r) {
    Callback_Setup setup;
    setup.mode = Compare_Mode::Random;
    setup.random_state = uint32_t(r.next());
    setup.control_word = 0;
    Set_Callback(setup);
    Table_Record t = table.record();
    t.groups = 0;
    t.group_count = 0;
    const void* group = support::Find_Export(row.name, "C_" + row.name);
    EXPECT_EQ(Call_Entry(true, group, Address(&t), c.caller), Status_Ok) << "C_ count mode, random answers";
    const uint32_t n = uint32_t(table.keys().size());
    EXPECT_TRUE(t.group_count >= 1 && t.group_count <= n) << "C_ count mode, random answers: " << t.group_count;
    if (t.group_count < 1 || t.group_count > n) return;
    Guarded_Array<Group_Entry> groups(t.group_count, support::Placement::Against_End);
    t.groups = groups.address();
    const int32_t code = Call_Entry(true, group, Address(&t), c.caller);
    EXPECT_TRUE(code == Status_Ok || code == Status_Group_Capacity) << "C_ fill mode, random answers: " << code;

    Guarded_Array<uint32_t> data(n, c.placement), result(n, c.placement);
    std::copy(table.keys().begin(), table.keys().end(), data.begin());
    Table_Record query{};
    query.data = data.address();
    query.result = result.address();
    query.item_count = n;
    query.key_type = Key_Call;
    Table_Record reference = table.record();
    EXPECT_EQ(Call_Entry(true, support::Find_Export(row.name, "B_" + row.name), Address(&reference), Address(&query),
                         c.caller),
              Status_Ok)
        << "B_, random answers";
    for (uint32_t i = 0; i < n; ++i)
        if (result[i] != No_Group && result[i] >= table.group_count()) {
            ADD_FAILURE() << "B_, random answers: query " << i << " gives group " << result[i];
            break;
        }
}

template <class Kind>
void Group_Case(const Row& row, const Case& c) {
    Random r(c.seed ^ 0x6A09E667F3BCC908ull);
    Kind kind(row, r);
    if (c.n == 0) {
        Empty_Table(kind, row, c, r);
        return;
    }
    Grouped<Kind> table(kind, row, c, kind.Keys(c.shape, c.n, r, c.placement));
    if (!table.Sort() || !table.Group(r)) return;

    // B_: keys of the table and others, in a number of their own.
    const uint32_t q = 1 + r.below(r.chance(80) ? 64 : std::min<uint32_t>(4 * c.n + 16, 70000));
    Expect_Bisect(kind, row, c, table, kind.Related(table.keys(), q, r, c.placement), r);

    // S_: the table against itself, against a table of related keys and back.
    Expect_Merge(kind, row, c, table, table, "the table against itself");
    const uint32_t n2 = 1 + r.below(std::min<uint32_t>(2 * c.n, 70000));
    Grouped<Kind> other(kind, row, c, kind.Related(table.keys(), n2, r, c.placement));
    if (other.Sort() && other.Group(r)) {
        Expect_Merge(kind, row, c, table, other, "another table");
        Expect_Merge(kind, row, c, other, table, "against another table");
    }
    EXPECT_TRUE(kind.Unchanged()) << "a string was changed";
    if constexpr (Kind::callback) {
        if (!testing::Test::HasFailure()) Inconsistent_Callback(row, c, table, r);
    }
}

}  // namespace

void Run_Groups_Numeric(const Row& row, const Case& c) {
    if (row.key == "Byte") return Group_Case<Numeric_Kind<uint8_t>>(row, c);
    if (row.key == "Int4") return Group_Case<Numeric_Kind<int32_t>>(row, c);
    if (row.key == "Uint4") return Group_Case<Numeric_Kind<uint32_t>>(row, c);
    if (row.key == "Int8") return Group_Case<Numeric_Kind<int64_t>>(row, c);
    if (row.key == "Real4") return Group_Case<Numeric_Kind<float>>(row, c);
    if (row.key == "Real8") return Group_Case<Numeric_Kind<double>>(row, c);
    if (row.key == "Real10") return Group_Case<Numeric_Kind<Real10_Slot>>(row, c);
    ADD_FAILURE() << "no numeric key type " << row.key;
}

void Run_Groups_String(const Row& row, const Case& c) { Group_Case<String_Kind>(row, c); }

void Run_Groups_Call(const Row& row, const Case& c) { Group_Case<Call_Kind>(row, c); }

}  // namespace fuzz
