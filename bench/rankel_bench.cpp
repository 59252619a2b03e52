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
#include "include/sortlib.h"

namespace {

using Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, uint32_t*);

// An x87 extended value in a 16-byte slot.
struct alignas(16) Real10 {
    long double v;
};
static_assert(sizeof(Real10) == 16, "Real10 slot");

template <class Key> struct Info;
template <> struct Info<int32_t>  { static constexpr const char* Name = "Int4";   static constexpr bool Floating = false; using Value = int32_t; };
template <> struct Info<uint32_t> { static constexpr const char* Name = "Uint4";  static constexpr bool Floating = false; using Value = uint32_t; };
template <> struct Info<int64_t>  { static constexpr const char* Name = "Int8";   static constexpr bool Floating = false; using Value = int64_t; };
template <> struct Info<float>    { static constexpr const char* Name = "Real4";  static constexpr bool Floating = true;  using Value = float; };
template <> struct Info<double>   { static constexpr const char* Name = "Real8";  static constexpr bool Floating = true;  using Value = double; };
template <> struct Info<Real10>   { static constexpr const char* Name = "Real10"; static constexpr bool Floating = true;  using Value = long double; };

template <class Key> typename Info<Key>::Value Value(const Key& k) { return k; }
template <> long double Value<Real10>(const Real10& k) { return k.v; }

template <class Key> Key Make(long double x);
template <> int32_t Make<int32_t>(long double x) { return int32_t(x); }
template <> uint32_t Make<uint32_t>(long double x) { return uint32_t(x); }
template <> int64_t Make<int64_t>(long double x) { return int64_t(x); }
template <> float Make<float>(long double x) { return float(x); }
template <> double Make<double>(long double x) { return double(x); }
template <> Real10 Make<Real10>(long double x) { return Real10{x}; }

enum class Distribution { Uniform, Sorted, Reversed, Distinct16, Normal };
const char* Name(Distribution d) {
    switch (d) {
        case Distribution::Uniform: return "uniform";
        case Distribution::Sorted: return "sorted";
        case Distribution::Reversed: return "reversed";
        case Distribution::Distinct16: return "16-values";
        case Distribution::Normal: return "normal";
    }
    return "?";
}

// Integers: uniform over the whole type; floating keys: uniform in [0, 1).
template <class Key>
Key Uniform(std::mt19937_64& r) {
    if constexpr (Info<Key>::Floating) {
        return Make<Key>((long double)r() * 0x1p-64L);
    } else {
        return Key(r());
    }
}

template <class Key>
std::vector<Key> Generate(Distribution d, uint32_t n) {
    std::mt19937_64 r(n * 31 + uint32_t(d));
    std::vector<Key> keys(n);
    auto less = [](const Key& a, const Key& b) { return Value(a) < Value(b); };
    switch (d) {
        case Distribution::Uniform:
        case Distribution::Sorted:
        case Distribution::Reversed:
            for (Key& k : keys) k = Uniform<Key>(r);
            if (d == Distribution::Sorted) std::sort(keys.begin(), keys.end(), less);
            if (d == Distribution::Reversed) std::sort(keys.rbegin(), keys.rend(), less);
            break;
        case Distribution::Distinct16: {
            Key pool[16];
            for (Key& k : pool) k = Uniform<Key>(r);
            for (Key& k : keys) k = pool[r() % 16];
            break;
        }
        case Distribution::Normal: {
            std::normal_distribution<double> normal;
            for (Key& k : keys) k = Make<Key>(normal(r));
            break;
        }
    }
    return keys;
}

template <class Key>
void Bench_Key(const bench::Options& options, bench::Table& table) {
    std::vector<Distribution> distributions = {Distribution::Uniform, Distribution::Sorted, Distribution::Reversed,
                                               Distribution::Distinct16};
    if (Info<Key>::Floating) distributions.push_back(Distribution::Normal);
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
