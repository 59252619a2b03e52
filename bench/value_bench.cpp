// The numeric value sorts against library sorts of the same keys.
//
// Suite "plainsort": Plainsort_<key>_Inc (and _Dec with --dec) writes the
// sorted keys to a destination; its peers copy the keys into one and sort
// the copy there (the copy is part of every peer time):
//   std::sort    std::sort
//   pdqsort      boost::sort::pdqsort
//   spreadsort   boost::sort::spreadsort (integer_sort for integers,
//                float_sort for Real4 and Real8; none for Real10)
//
// Suite "homesort": Homesort_<key>_Inc (and _Dec with --dec) sorts in place
// with cut-off factor 1.0 against in-place std::sort and pdqsort; the input
// is copied back, untimed, before every run.
//
// Every row is checked against std::sort of the same keys: sorted, and equal
// value for value (Real10: bytes 0-9 of each slot).
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/float_sort.hpp>
#include <boost/sort/spreadsort/integer_sort.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

#include "bench.hpp"
#include "bench_keys.hpp"
#include "include/sortlib.h"

namespace {

using Plain_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, void*);
using Home_Export = int32_t(__attribute__((stdcall)) *)(const double*, Sort_Control*, const Array_Shape*, void*);

using bench::Distribution;
using bench::Generate;
using bench::Info;
using bench::Name;
using bench::Real10;
using bench::Value;

// The cut-off factor the homesort rows pass.
constexpr double Home_Factor = 1.0;

// The order of a row as a comparator: the standard ones for arithmetic keys
// (the peers' preferred form), a value comparison for Real10 slots.
template <class Key, bool Descending>
struct Order {
    using Type = std::conditional_t<Descending, std::greater<Key>, std::less<Key>>;
};
template <bool Descending>
struct Order<Real10, Descending> {
    struct Type {
        bool operator()(const Real10& a, const Real10& b) const { return Descending ? b.v < a.v : a.v < b.v; }
    };
};

template <class Key, bool Descending>
void Spreadsort(std::vector<Key>& keys) {
    static_assert(!std::is_same_v<Key, Real10>, "no spreadsort of Real10");
    // Descending: the ascending sort of the reversed range.
    if constexpr (Info<Key>::Floating) {
        if constexpr (Descending)
            boost::sort::spreadsort::float_sort(keys.rbegin(), keys.rend());
        else
            boost::sort::spreadsort::float_sort(keys.begin(), keys.end());
    } else {
        if constexpr (Descending)
            boost::sort::spreadsort::integer_sort(keys.rbegin(), keys.rend());
        else
            boost::sort::spreadsort::integer_sort(keys.begin(), keys.end());
    }
}

// Whether `result` is sorted and holds the reference's values in order.
template <class Key, bool Descending>
bool Agrees(const std::vector<Key>& result, const std::vector<Key>& reference) {
    if (!std::is_sorted(result.begin(), result.end(), typename Order<Key, Descending>::Type{})) return false;
    if constexpr (std::is_same_v<Key, Real10>) {
        for (size_t i = 0; i < result.size(); ++i)
            if (std::memcmp(&result[i], &reference[i], 10) != 0) return false;
        return true;
    } else {
        return result == reference;
    }
}

template <class Key, bool Descending>
void Plain_Key(const bench::Options& options, bench::Table& table) {
    using Less = typename Order<Key, Descending>::Type;
    const std::string name = std::string(Info<Key>::Name) + (Descending ? "_Dec" : "_Inc");
    const std::string library = "Plainsort_" + name;
    for (Distribution d : bench::Distributions<Key>()) {
        if (!options.Selected("plainsort " + name + " " + Name(d))) continue;
        const Plain_Export ours = reinterpret_cast<Plain_Export>(bench::Find_Export(library, library));
        if (ours == nullptr) return;
        for (uint32_t n : options.sizes) {
            const std::vector<Key> keys = Generate<Key>(d, n);
            const int reps = options.Repetitions(n);
            std::vector<Key> reference = keys;
            std::sort(reference.begin(), reference.end(), Less{});

            std::vector<Key> out(n);
            Sort_Control control{};
            const Array_Shape shape{n};
            bool ok = true;
            const double t_ours = bench::Best_Time(reps, [] {}, [&] {
                control = Sort_Control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                ok &= ours(&control, &shape, keys.data(), out.data()) == 0;
            });
            const bool agrees = ok && Agrees<Key, Descending>(out, reference);
            if (options.ours_only) {
                table.Add(bench::Row{"plainsort", name, Name(d), n, t_ours, {0, 0, 0}, agrees});
                continue;
            }

            std::vector<Key> work(n);
            const double t_std = bench::Best_Time(reps, [] {}, [&] {
                std::copy(keys.begin(), keys.end(), work.begin());
                std::sort(work.begin(), work.end(), Less{});
            });
            const double t_pdq = bench::Best_Time(reps, [] {}, [&] {
                std::copy(keys.begin(), keys.end(), work.begin());
                boost::sort::pdqsort(work.begin(), work.end(), Less{});
            });
            double t_spread = 0;  // not measured
            if constexpr (!std::is_same_v<Key, Real10>) {
                t_spread = bench::Best_Time(reps, [] {}, [&] {
                    std::copy(keys.begin(), keys.end(), work.begin());
                    Spreadsort<Key, Descending>(work);
                });
            }
            table.Add(bench::Row{"plainsort", name, Name(d), n, t_ours, {t_std, t_pdq, t_spread}, agrees});
        }
    }
}

template <class Key, bool Descending>
void Home_Key(const bench::Options& options, bench::Table& table) {
    using Less = typename Order<Key, Descending>::Type;
    const std::string name = std::string(Info<Key>::Name) + (Descending ? "_Dec" : "_Inc");
    const std::string library = "Homesort_" + name;
    for (Distribution d : bench::Distributions<Key>()) {
        if (!options.Selected("homesort " + name + " " + Name(d))) continue;
        const Home_Export ours = reinterpret_cast<Home_Export>(bench::Find_Export(library, library));
        if (ours == nullptr) return;
        for (uint32_t n : options.sizes) {
            const std::vector<Key> keys = Generate<Key>(d, n);
            const int reps = options.Repetitions(n);
            std::vector<Key> reference = keys;
            std::sort(reference.begin(), reference.end(), Less{});

            std::vector<Key> work(n);
            const auto refill = [&] { std::copy(keys.begin(), keys.end(), work.begin()); };
            Sort_Control control{};
            const Array_Shape shape{n};
            const double factor = Home_Factor;
            bool ok = true;
            const double t_ours = bench::Best_Time(reps, refill, [&] {
                control = Sort_Control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                ok &= ours(&factor, &control, &shape, work.data()) == 0;
            });
            const bool agrees = ok && Agrees<Key, Descending>(work, reference);
            if (options.ours_only) {
                table.Add(bench::Row{"homesort", name, Name(d), n, t_ours, {0, 0}, agrees});
                continue;
            }

            const double t_std = bench::Best_Time(reps, refill, [&] { std::sort(work.begin(), work.end(), Less{}); });
            const double t_pdq =
                bench::Best_Time(reps, refill, [&] { boost::sort::pdqsort(work.begin(), work.end(), Less{}); });
            table.Add(bench::Row{"homesort", name, Name(d), n, t_ours, {t_std, t_pdq}, agrees});
        }
    }
}

template <class Key>
void Plain_Both(const bench::Options& options, bench::Table& table) {
    Plain_Key<Key, false>(options, table);
    if (options.descending) Plain_Key<Key, true>(options, table);
}

template <class Key>
void Home_Both(const bench::Options& options, bench::Table& table) {
    Home_Key<Key, false>(options, table);
    if (options.descending) Home_Key<Key, true>(options, table);
}

void Plainsort_Suite(const bench::Options& options, bench::Table& table) {
    table.peer_names = {"std::sort", "pdqsort", "spreadsort"};
    Plain_Both<int32_t>(options, table);
    Plain_Both<uint32_t>(options, table);
    Plain_Both<int64_t>(options, table);
    Plain_Both<float>(options, table);
    Plain_Both<double>(options, table);
    Plain_Both<Real10>(options, table);
}

void Homesort_Suite(const bench::Options& options, bench::Table& table) {
    table.peer_names = {"std::sort", "pdqsort"};
    Home_Both<int32_t>(options, table);
    Home_Both<uint32_t>(options, table);
    Home_Both<int64_t>(options, table);
    Home_Both<float>(options, table);
    Home_Both<double>(options, table);
    Home_Both<Real10>(options, table);
}

}  // namespace

BENCH_SUITE("plainsort", Plainsort_Suite);
BENCH_SUITE("homesort", Homesort_Suite);
