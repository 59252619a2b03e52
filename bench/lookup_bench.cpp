// The group tables and lookups of the permutation libraries against plain
// loops over the same sorted keys:
//   C_ (count mode, then fill mode)  vs  a walk that gathers the keys through
//                                        the index and counts equal neighbours
//   B_ (every key of a second array) vs  std::lower_bound over an array of the
//                                        group keys (built outside the timing)
//   S_ (two grouped tables)          vs  a merge of two sorted group-key arrays
// Keys: Int4 and Real8; the index comes from the library's own sort, outside
// the timing.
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

using bench::Distribution;
using bench::Info;
using bench::Name;

constexpr uint8_t Type_Code(int32_t) { return Key_Int4; }
constexpr uint8_t Type_Code(double) { return Key_Real8; }

// A table of keys, sorted and grouped by the library.
template <class Key>
struct Table {
    std::vector<Key> keys;
    std::vector<uint32_t> index;
    std::vector<Group_Entry> groups;
    Table_Record record{};
    std::vector<Key> group_keys;  // the peers' sorted keys, one per group

    Table(const std::string& library, std::vector<Key> k) : keys(std::move(k)), index(keys.size()) {
        const uint32_t n = uint32_t(keys.size());
        Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
        const Array_Shape shape{n};
        reinterpret_cast<Sort_Export>(bench::Find_Export(library, library))(&control, &shape, keys.data(), index.data());
        record.data = uint32_t(uintptr_t(keys.data()));
        record.index = uint32_t(uintptr_t(index.data()));
        record.item_count = n;
        record.key_type = Type_Code(Key());
        const auto group = reinterpret_cast<Group_Export>(bench::Find_Export(library, "C_" + library));
        group(&record);
        groups.resize(record.group_count);
        record.groups = uint32_t(uintptr_t(groups.data()));
        group(&record);
        for (const Group_Entry& g : groups) group_keys.push_back(keys[g.first_item]);
    }
};

template <class Key>
std::vector<Key> Keys(Distribution d, uint32_t n, uint32_t seed) {
    if (d == Distribution::Distinct16) return bench::Generate<Key>(d, n);
    // n / 4 distinct values: groups of about four keys.
    std::mt19937 random(seed);
    std::vector<Key> keys(n);
    for (Key& k : keys) k = Key(int32_t(random() % std::max(1u, n / 4)) - int32_t(n / 8));
    return keys;
}

template <class Key>
void Bench_Key(const bench::Options& options, bench::Table& table) {
    const std::string library = std::string("Rankel_") + Info<Key>::Name + "_Inc";
    for (Distribution d : {Distribution::Uniform, Distribution::Distinct16}) {
        const std::string input = d == Distribution::Uniform ? "groups-4" : Name(d);
        for (uint32_t n : options.sizes) {
            const int reps = options.Repetitions(n);
            Table<Key> t(library, Keys<Key>(d, n, 1));

            // C_: count, then fill, against the gather-and-count walk.
            if (options.Selected("lookups C_ " + std::string(Info<Key>::Name) + " " + input)) {
                const auto group = reinterpret_cast<Group_Export>(bench::Find_Export(library, "C_" + library));
                std::vector<Group_Entry> out(t.groups.size());
                bool ok = true;
                const double ours = bench::Best_Time(reps, [] {}, [&] {
                    Table_Record r = t.record;
                    r.group_count = 0;
                    ok &= group(&r) == 0 && r.group_count == out.size();
                    r.groups = uint32_t(uintptr_t(out.data()));
                    ok &= group(&r) == 0;
                });
                uint32_t count = 0;
                const double walk = bench::Best_Time(reps, [] {}, [&] {
                    Key first = t.keys[t.index[0]];
                    uint32_t c = 1;
                    for (uint32_t p = 1; p < n; ++p) {
                        const Key k = t.keys[t.index[p]];
                        c += k != first;
                        first = k;
                    }
                    count = c;
                });
                table.Add(bench::Row{"lookups", std::string("C_ ") + Info<Key>::Name, input, n, ours, {walk, 0, 0},
                                     ok && count == out.size() && std::memcmp(out.data(), t.groups.data(), out.size() * 16) == 0});
            }

            // B_: every key of another array of the same distribution.
            if (options.Selected("lookups B_ " + std::string(Info<Key>::Name) + " " + input)) {
                const auto bisect = reinterpret_cast<Lookup_Export>(bench::Find_Export(library, "B_" + library));
                const std::vector<Key> queries = Keys<Key>(d, n, 2);
                std::vector<uint32_t> result(n), reference(n);
                Table_Record q{};
                q.data = uint32_t(uintptr_t(queries.data()));
                q.result = uint32_t(uintptr_t(result.data()));
                q.item_count = n;
                q.key_type = Type_Code(Key());
                bool ok = true;
                const double ours = bench::Best_Time(reps, [] {}, [&] { ok &= bisect(&t.record, &q) == 0; });
                const double lower = bench::Best_Time(reps, [] {}, [&] {
                    const Key* begin = t.group_keys.data();
                    const Key* end = begin + t.group_keys.size();
                    for (uint32_t i = 0; i < n; ++i) {
                        const Key* at = std::lower_bound(begin, end, queries[i]);
                        reference[i] = at != end && *at == queries[i] ? uint32_t(at - begin) : 0xFFFFFFFFu;
                    }
                });
                table.Add(bench::Row{"lookups", std::string("B_ ") + Info<Key>::Name, input, n, ours, {0, lower, 0},
                                     ok && result == reference});
            }

            // S_: two grouped tables against a merge of their group keys.
            if (options.Selected("lookups S_ " + std::string(Info<Key>::Name) + " " + input)) {
                const auto merge = reinterpret_cast<Lookup_Export>(bench::Find_Export(library, "S_" + library));
                Table<Key> other(library, Keys<Key>(d, n, 3));
                std::vector<uint32_t> result(other.groups.size()), reference(other.groups.size());
                Table_Record q = other.record;
                q.result = uint32_t(uintptr_t(result.data()));
                bool ok = true;
                const double ours = bench::Best_Time(reps, [] {}, [&] { ok &= merge(&t.record, &q) == 0; });
                const double walk = bench::Best_Time(reps, [] {}, [&] {
                    const std::vector<Key>& a = t.group_keys;
                    const std::vector<Key>& b = other.group_keys;
                    size_t j = 0;
                    for (size_t i = 0; i < b.size(); ++i) {
                        while (j < a.size() && a[j] < b[i]) ++j;
                        reference[i] = j < a.size() && a[j] == b[i] ? uint32_t(j) : 0xFFFFFFFFu;
                    }
                });
                table.Add(bench::Row{"lookups", std::string("S_ ") + Info<Key>::Name, input, n, ours, {0, 0, walk},
                                     ok && result == reference});
            }
        }
    }
}

void Lookups_Suite(const bench::Options& options, bench::Table& table) {
    table.peer_names = {"gather-walk", "lower_bound", "merge"};
    Bench_Key<int32_t>(options, table);
    Bench_Key<double>(options, table);
}

}  // namespace

BENCH_SUITE("lookups", Lookups_Suite);
