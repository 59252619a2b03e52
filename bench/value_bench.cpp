// The numeric value sorts against their peers on the same keys.
//
// Suite "plainsort": Plainsort_<key>_Inc (_Dec with --dec) writes the sorted
// keys of a source array to a destination; each peer copies the keys there
// and sorts the copy (the copy is part of its time), the radix sort reads
// the source in its first pass.
// Suite "homesort": Homesort_<key>_Inc (_Dec with --dec) sorts in place with
// cut-off factor 1.0; each peer sorts the same array in place (the radix
// sort with an array of the same size beside it).  The input is copied back
// before every call, untimed (or timed alone and taken off, for small n).
//
// Peers:
//   std::sort     std::sort with std::less / std::greater
//   pdqsort       boost::sort::pdqsort (its branch-free form for these)
//   vqsort        Highway's vqsort (when the build has it)
//   radix         the LSD radix sort of values of peers.hpp
//   spreadsort    boost::sort::spreadsort (integer_sort, float_sort)
//   spinsort      boost::sort::spinsort (runs detected)
//   flat_stable   boost::sort::flat_stable_sort (runs detected)
//   memcpy        a copy of the keys: our time in copies of the key array
// Every result must equal std::sort of the same keys, value for value.
#include <boost/sort/flat_stable_sort/flat_stable_sort.hpp>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spinsort/spinsort.hpp>
#include <boost/sort/spreadsort/float_sort.hpp>
#include <boost/sort/spreadsort/integer_sort.hpp>

#include <algorithm>
#include <cstring>
#include <functional>

#include "bench.hpp"
#include "bench_keys.hpp"
#include "include/sortlib.h"
#include "peers.hpp"

namespace {

using Plain_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, void*);
using Home_Export = int32_t(__attribute__((stdcall)) *)(const double*, Sort_Control*, const Array_Shape*, void*);

using bench::Info;
using bench::Input;

// The cut-off factor the homesort rows pass.
constexpr double Home_Factor = 1.0;

template <class Key>
void Spreadsort(Key* first, Key* last, bool descending) {
    using Reverse = std::reverse_iterator<Key*>;
    if constexpr (Info<Key>::Floating) {
        if (descending)
            boost::sort::spreadsort::float_sort(Reverse(last), Reverse(first));
        else
            boost::sort::spreadsort::float_sort(first, last);
    } else {
        if (descending)
            boost::sort::spreadsort::integer_sort(Reverse(last), Reverse(first));
        else
            boost::sort::spreadsort::integer_sort(first, last);
    }
}

template <class Key, class Less>
void Peers(const bench::Options& options, bench::Table& table, bench::Row& row, bool in_place,
           const std::vector<Key>& keys, std::vector<Key>& out, const std::function<bool()>& check) {
    const uint32_t n = uint32_t(keys.size());
    const bool dec = options.descending;
    Key* const o = out.data();
    Key* const first = o;
    Key* const last = o + n;
    // Out of place: the copy is timed; in place: the copy restores the input.
    const auto copy = [&] { memcpy(o, keys.data(), n * sizeof(Key)); };
    const auto time = [&](int column, const std::function<void()>& sort) {
        std::fill(out.begin(), out.end(), Key(1));
        if (in_place)
            bench::Measure(options, row, column, table.columns[column].name, copy, sort, check);
        else
            bench::Measure(options, row, column, table.columns[column].name, nullptr,
                           [&] {
                               copy();
                               sort();
                           },
                           check);
    };
    time(0, [&] { std::sort(first, last, Less()); });
    time(1, [&] { boost::sort::pdqsort(first, last, Less()); });
#ifdef BENCH_HAVE_VQSORT
    time(2, [&] { bench::Vqsort(o, n, dec); });
#endif
    {
        std::vector<Key> scratch(n);
        std::fill(out.begin(), out.end(), Key(1));
        const auto radix = [&] { bench::Radix_Values(in_place ? o : keys.data(), o, scratch.data(), n, dec); };
        bench::Measure(options, row, 3, "radix", in_place ? std::function<void()>(copy) : nullptr, radix, check);
    }
    time(4, [&] { Spreadsort(first, last, dec); });
    time(5, [&] { boost::sort::spinsort(first, last, Less()); });
    time(6, [&] { boost::sort::flat_stable_sort(first, last, Less()); });
    {
        std::vector<Key> copy_to(n);
        bench::Measure(options, row, 7, "memcpy", nullptr,
                       [&] { memcpy(copy_to.data(), keys.data(), n * sizeof(Key)); }, [] { return true; });
    }
}

template <class Key>
void Value_Key(const bench::Options& options, bench::Table& table, bool in_place, bool in_default_set) {
    if (!options.Key_Selected(Info<Key>::Name, in_default_set)) return;
    const bool dec = options.descending;
    const std::string family = in_place ? "Homesort" : "Plainsort";
    const std::string suite = in_place ? "homesort" : "plainsort";
    const std::string library = family + "_" + Info<Key>::Name + (dec ? "_Dec" : "_Inc");
    for (Input d : options.inputs) {
        for (uint32_t n : options.sizes) {
            if (!options.Selected(suite + " " + library + " " + bench::Name(d), d, n)) continue;
            void* const ours = bench::Find_Export(library, library);
            if (ours == nullptr) return;
            const std::vector<Key> keys = bench::Generate<Key>(d, n);
            std::vector<Key> reference = keys;
            std::sort(reference.begin(), reference.end(),
                      [&](Key a, Key b) { return bench::Image(a, dec) < bench::Image(b, dec); });
            std::vector<Key> out(n);
            const auto check = [&] { return memcmp(out.data(), reference.data(), n * sizeof(Key)) == 0; };
            bench::Row row{suite, library, bench::Name(d), n, 0, std::vector<double>(table.columns.size()), ""};

            int32_t status = 0;
            const Array_Shape shape{n};
            const auto call = [&] {
                Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                if (in_place)
                    status |= reinterpret_cast<Home_Export>(ours)(&Home_Factor, &control, &shape, out.data());
                else
                    status |= reinterpret_cast<Plain_Export>(ours)(&control, &shape, keys.data(), out.data());
            };
            const auto restore = [&] { memcpy(out.data(), keys.data(), n * sizeof(Key)); };
            bench::Measure(options, row, -1, "ours", in_place ? std::function<void()>(restore) : nullptr, call,
                           check);
            if (status != 0) row.failures += "ours (status)";
            if (!options.ours_only) {
                if (dec)
                    Peers<Key, std::greater<Key>>(options, table, row, in_place, keys, out, check);
                else
                    Peers<Key, std::less<Key>>(options, table, row, in_place, keys, out, check);
            }
            table.Add(row);
        }
    }
}

void Columns(bench::Table& table) {
    table.columns = {{"std::sort"}, {"pdqsort"},  {"vqsort"},      {"radix"},
                     {"spreadsort"}, {"spinsort"}, {"flat_stable"}, {"memcpy", true}};
}

}  // namespace

namespace bench_suites {

void Plainsort_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "Out-of-place value sorts (peers sort a copy)";
    Columns(table);
    Value_Key<int32_t>(options, table, false, true);
    Value_Key<uint32_t>(options, table, false, false);
    Value_Key<float>(options, table, false, true);
    Value_Key<int64_t>(options, table, false, false);
    Value_Key<double>(options, table, false, true);
}

void Homesort_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "In-place value sorts, cut-off factor 1.0 (peers sort in place)";
    Columns(table);
    Value_Key<int32_t>(options, table, true, true);
    Value_Key<uint32_t>(options, table, true, false);
    Value_Key<float>(options, table, true, true);
    Value_Key<int64_t>(options, table, true, true);
    Value_Key<double>(options, table, true, true);
}

}  // namespace bench_suites
