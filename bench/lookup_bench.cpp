// Suite "lookups": the group tables and lookups of the permutation
// libraries against plain loops over the same sorted keys:
//   C_ (count mode, then fill mode)  vs  gather-walk: a walk that gathers the
//                                        keys through the index and counts
//                                        unequal neighbours
//   B_ (every key of a second array) vs  lower_bound: std::lower_bound over an
//                                        array of the group keys (built
//                                        outside the timing), with an
//                                        equality test
//   S_ (two grouped tables)          vs  merge: a merge of two sorted
//                                        group-key arrays (built outside the
//                                        timing)
// Keys: Int4 and Real8 by default; the index comes from the library's own
// sort, outside the timing.  Inputs: uniform keys drawn from n/4 values
// (groups of about four keys, row input "groups-4") and 16-values.  Every
// result, ours and each peer's, is checked against the others.
#include <algorithm>
#include <cstring>
#include <random>

#include "bench.hpp"
#include "bench_keys.hpp"
#include "include/sortlib.h"

namespace {

using Sort_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, uint32_t*);
using Group_Export = int32_t(__attribute__((stdcall)) *)(Table_Record*);
using Lookup_Export = int32_t(__attribute__((stdcall)) *)(const Table_Record*, Table_Record*);

using bench::Info;
using bench::Input;

constexpr uint8_t Type_Code(int32_t) { return Key_Int4; }
constexpr uint8_t Type_Code(double) { return Key_Real8; }

uint32_t Address(const void* p) { return uint32_t(uintptr_t(p)); }

// A table of keys, sorted and grouped by the library; false in ok when a
// call failed.
template <class Key>
struct Grouped {
    std::vector<Key> keys;
    std::vector<uint32_t> index;
    std::vector<Group_Entry> groups;
    Table_Record record{};
    std::vector<Key> group_keys;  // the peers' sorted keys, one per group
    bool ok = true;

    Grouped(const std::string& library, std::vector<Key> k) : keys(std::move(k)), index(keys.size()) {
        const uint32_t n = uint32_t(keys.size());
        Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
        const Array_Shape shape{n};
        const auto sort = reinterpret_cast<Sort_Export>(bench::Find_Export(library, library));
        ok &= sort(&control, &shape, keys.data(), index.data()) == 0;
        record.data = Address(keys.data());
        record.index = Address(index.data());
        record.item_count = n;
        record.key_type = Type_Code(Key());
        const auto group = reinterpret_cast<Group_Export>(bench::Find_Export(library, "C_" + library));
        ok &= group(&record) == 0;
        groups.resize(record.group_count);
        record.groups = Address(groups.data());
        ok &= group(&record) == 0;
        for (const Group_Entry& g : groups) group_keys.push_back(keys[g.first_item]);
    }
};

// The keys of a row: n/4 distinct values for the uniform input, else the
// shared inputs of bench_keys.hpp.
template <class Key>
std::vector<Key> Keys(Input d, uint32_t n, uint32_t seed) {
    if (d != Input::Uniform) return bench::Generate<Key>(d, n);
    std::mt19937 random(seed);
    std::vector<Key> keys(n);
    for (Key& k : keys) k = Key(int32_t(random() % std::max(1u, n / 4)) - int32_t(n / 8));
    return keys;
}

const char* Input_Name(Input d) { return d == Input::Uniform ? "groups-4" : bench::Name(d); }

template <class Key>
void Lookup_Key(const bench::Options& options, bench::Table& table) {
    if (!options.Key_Selected(Info<Key>::Name, true)) return;
    const std::string library = std::string("Rankel_") + Info<Key>::Name + "_Inc";
    const auto group = reinterpret_cast<Group_Export>(bench::Find_Export(library, "C_" + library));
    const auto bisect = reinterpret_cast<Lookup_Export>(bench::Find_Export(library, "B_" + library));
    const auto merge = reinterpret_cast<Lookup_Export>(bench::Find_Export(library, "S_" + library));
    if (group == nullptr || bisect == nullptr || merge == nullptr) return;
    for (Input d : {Input::Uniform, Input::Distinct16}) {
        const std::string input = Input_Name(d);
        for (uint32_t n : options.sizes) {
            const auto selected = [&](const std::string& entry) {
                return options.Selected("lookups " + entry + library + " " + input, d, n);
            };
            if (!selected("C_") && !selected("B_") && !selected("S_")) continue;
            Grouped<Key> t(library, Keys<Key>(d, n, 1));
            const auto row_of = [&](const std::string& entry) {
                bench::Row row{"lookups", entry + library, input, n, 0, std::vector<double>(table.columns.size()), ""};
                if (!t.ok) row.failures = "ours (sort or C_ status)";
                return row;
            };
            const bool peers = !options.ours_only;

            // C_: count, then fill, against the gather-and-count walk.
            if (selected("C_")) {
                bench::Row row = row_of("C_");
                std::vector<Group_Entry> out(t.groups.size());
                int32_t status = 0;
                bool counted = true;
                bench::Measure(options, row, -1, "ours", nullptr, [&] {
                    Table_Record r = t.record;
                    r.group_count = 0;
                    status |= group(&r);
                    counted &= r.group_count == out.size();
                    r.groups = Address(out.data());
                    status |= group(&r);
                }, [&] {
                    return status == 0 && counted &&
                           std::memcmp(out.data(), t.groups.data(), out.size() * sizeof(Group_Entry)) == 0;
                });
                uint32_t count = 0;
                if (peers)
                    bench::Measure(options, row, 0, "gather-walk", nullptr, [&] {
                        Key previous = t.keys[t.index[0]];
                        uint32_t c = 1;
                        for (uint32_t p = 1; p < n; ++p) {
                            const Key k = t.keys[t.index[p]];
                            c += k != previous;
                            previous = k;
                        }
                        count = c;
                    }, [&] { return count == t.groups.size(); });
                table.Add(row);
            }

            // B_: every key of another array of the same input.
            if (selected("B_")) {
                bench::Row row = row_of("B_");
                const std::vector<Key> queries = Keys<Key>(d, n, 2);
                std::vector<uint32_t> result(n, 0), reference(n, 1);
                Table_Record q{};
                q.data = Address(queries.data());
                q.result = Address(result.data());
                q.item_count = n;
                q.key_type = Type_Code(Key());
                int32_t status = 0;
                const auto lower = [&] {
                    const Key* begin = t.group_keys.data();
                    const Key* end = begin + t.group_keys.size();
                    for (uint32_t i = 0; i < n; ++i) {
                        const Key* at = std::lower_bound(begin, end, queries[i]);
                        reference[i] = at != end && *at == queries[i] ? uint32_t(at - begin) : 0xFFFFFFFFu;
                    }
                };
                lower();  // the answer ours is checked against
                bench::Measure(options, row, -1, "ours", nullptr, [&] { status |= bisect(&t.record, &q); },
                               [&] { return status == 0 && result == reference; });
                if (peers) bench::Measure(options, row, 1, "lower_bound", nullptr, lower, [&] { return result == reference; });
                table.Add(row);
            }

            // S_: two grouped tables against a merge of their group keys.
            if (selected("S_")) {
                bench::Row row = row_of("S_");
                Grouped<Key> other(library, Keys<Key>(d, n, 3));
                if (!other.ok) row.failures = "ours (sort or C_ status)";
                std::vector<uint32_t> result(other.groups.size(), 0), reference(other.groups.size(), 1);
                Table_Record q = other.record;
                q.result = Address(result.data());
                int32_t status = 0;
                const auto walk = [&] {
                    const std::vector<Key>& a = t.group_keys;
                    const std::vector<Key>& b = other.group_keys;
                    size_t j = 0;
                    for (size_t i = 0; i < b.size(); ++i) {
                        while (j < a.size() && a[j] < b[i]) ++j;
                        reference[i] = j < a.size() && a[j] == b[i] ? uint32_t(j) : 0xFFFFFFFFu;
                    }
                };
                walk();
                bench::Measure(options, row, -1, "ours", nullptr, [&] { status |= merge(&t.record, &q); },
                               [&] { return status == 0 && result == reference; });
                if (peers) bench::Measure(options, row, 2, "merge", nullptr, walk, [&] { return result == reference; });
                table.Add(row);
            }
        }
    }
}

}  // namespace

namespace bench_suites {

void Lookup_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "Group tables and lookups (peers on the same sorted keys)";
    table.columns = {{"gather-walk"}, {"lower_bound"}, {"merge"}};
    Lookup_Key<int32_t>(options, table);
    Lookup_Key<double>(options, table);
}

}  // namespace bench_suites
