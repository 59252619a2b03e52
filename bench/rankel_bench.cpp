// The numeric permutation builders (Rankel_<key>_Inc, and _Dec with --dec)
// against stable permutations built by library sorts of the same keys:
//   stable_sort  std::stable_sort of an index array with a key comparator
//   spinsort     boost::sort::spinsort of the same (stable)
//   pdqsort      boost::sort::pdqsort of (key, index) pairs, index breaking ties
// Every peer time covers building the permutation from the keys (index
// array or pairs included), as our call does.
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spinsort/spinsort.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

#include "bench.hpp"
#include "bench_keys.hpp"
#include "include/sortlib.h"

namespace {

using Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, uint32_t*);

using bench::Distribution;
using bench::Generate;
using bench::Info;
using bench::Name;
using bench::Real10;
using bench::Value;

template <class Key>
void Bench_Key(const bench::Options& options, bench::Table& table) {
    const std::vector<Distribution> distributions = bench::Distributions<Key>();
    for (bool descending : {false, true}) {
        if (descending && !options.descending) continue;
        const std::string library = std::string("Rankel_") + Info<Key>::Name + (descending ? "_Dec" : "_Inc");
        for (Distribution d : distributions) {
            const std::string label = std::string("rankel ") + library.substr(7) + " " + Name(d);
            if (!options.Selected(label)) continue;
            const Export ours = reinterpret_cast<Export>(bench::Find_Export(library, library));
            if (ours == nullptr) return;
            for (uint32_t n : options.sizes) {
                const std::vector<Key> keys = Generate<Key>(d, n);
                const int reps = options.Repetitions(n);
                auto before = [&](uint32_t a, uint32_t b) {
                    return descending ? Value(keys[b]) < Value(keys[a]) : Value(keys[a]) < Value(keys[b]);
                };
                std::vector<uint32_t> out(n), reference(n);

                Sort_Control control{};
                const Array_Shape shape{n};
                bool ok = true;
                const double t_ours = bench::Best_Time(reps, [] {}, [&] {
                    control = Sort_Control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                    ok &= ours(&control, &shape, keys.data(), out.data()) == 0;
                });

                if (options.ours_only) {
                    table.Add(bench::Row{"rankel", library.substr(7), Name(d), n, t_ours, {0, 0, 0}, ok});
                    continue;
                }
                const double t_stable = bench::Best_Time(reps, [] {}, [&] {
                    std::iota(reference.begin(), reference.end(), 0u);
                    std::stable_sort(reference.begin(), reference.end(), before);
                });
                const bool agrees = ok && out == reference;

                std::vector<uint32_t> index(n);
                const double t_spin = bench::Best_Time(reps, [] {}, [&] {
                    std::iota(index.begin(), index.end(), 0u);
                    boost::sort::spinsort(index.begin(), index.end(), before);
                });

                struct Pair {
                    typename Info<Key>::Value key;
                    uint32_t index;
                };
                std::vector<Pair> pairs(n);
                const double t_pdq = bench::Best_Time(reps, [] {}, [&] {
                    for (uint32_t i = 0; i < n; ++i) pairs[i] = Pair{Value(keys[i]), i};
                    boost::sort::pdqsort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) {
                        if (descending ? b.key < a.key : a.key < b.key) return true;
                        if (a.key < b.key || b.key < a.key) return false;
                        return a.index < b.index;
                    });
                    for (uint32_t i = 0; i < n; ++i) index[i] = pairs[i].index;
                });
                table.Add(bench::Row{"rankel", library.substr(7), Name(d), n, t_ours, {t_stable, t_spin, t_pdq},
                                     agrees && index == reference});
            }
        }
    }
}

void Rankel_Numeric_Suite(const bench::Options& options, bench::Table& table) {
    table.peer_names = {"stable_sort", "spinsort", "pdqsort"};
    Bench_Key<int32_t>(options, table);
    Bench_Key<uint32_t>(options, table);
    Bench_Key<int64_t>(options, table);
    Bench_Key<float>(options, table);
    Bench_Key<double>(options, table);
    Bench_Key<Real10>(options, table);
}

}  // namespace

BENCH_SUITE("rankel", Rankel_Numeric_Suite);
