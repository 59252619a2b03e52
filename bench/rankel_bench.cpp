// Suite "rankel": the numeric permutation builders Rankel_<key>_Inc (_Dec
// with --dec) against the same stable permutation built by its peers, each
// in its fastest form.  Every peer time covers building its pairs from the
// keys and writing the element numbers out, as our call does.
//
// For 1- and 4-byte keys a pair is one 64-bit integer, order image << 32 |
// element number, so the plain integer sorts take their fast paths and the
// unique pairs make any sort stable.  For 8-byte keys a pair is a 12-byte
// (image, element number) record sorted with a branch-free comparison of
// its three 32-bit words, the fastest of the forms tried (vqsort: a 128-bit
// integer, image high, number low).
//   std::sort     std::sort of the pairs
//   pdqsort       boost::sort::pdqsort_branchless of the pairs
//   vqsort        Highway's vqsort of the pairs (when the build has it)
//   radix         the LSD radix sort of (image, element number) of peers.hpp
//   spinsort      boost::sort::spinsort of the pairs (runs detected)
//   flat_stable   boost::sort::flat_stable_sort of the pairs (runs detected)
//   memcpy        a copy of the keys: our time in copies of the key array
// Every result must be the unique stable permutation: checked element by
// element (a permutation, keys in order, equal keys in input order).
#include <boost/sort/flat_stable_sort/flat_stable_sort.hpp>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spinsort/spinsort.hpp>

#include <algorithm>
#include <cstring>
#include <functional>

#include "bench.hpp"
#include "bench_keys.hpp"
#include "include/sortlib.h"
#include "peers.hpp"

namespace {

using Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, uint32_t*);

using bench::Image;
using bench::Info;
using bench::Input;

// The pairs of the comparison sorts (see the head of the file).
template <class Key, bool Wide = sizeof(Key) == 8>
struct Packed {
    using Type = uint64_t;
    static Type Make(Key key, uint32_t i, bool descending) { return uint64_t(Image(key, descending)) << 32 | i; }
    static uint32_t Index(Type p) { return uint32_t(p); }
    using Less = std::less<uint64_t>;
    using Stable_Less = std::less<uint64_t>;
};
template <class Key>
struct Packed<Key, true> {
    using Type = bench::Pair<uint64_t>;
    static Type Make(Key key, uint32_t i, bool descending) { return Type{Image(key, descending), i}; }
    static uint32_t Index(const Type& p) { return p.index; }
    struct Less {
        // Three 32-bit words compared in order, without branches.
        bool operator()(const Type& a, const Type& b) const {
            const uint32_t ah = uint32_t(a.image >> 32), bh = uint32_t(b.image >> 32);
            const uint32_t al = uint32_t(a.image), bl = uint32_t(b.image);
            return (ah < bh) | ((ah == bh) & ((al < bl) | ((al == bl) & (a.index < b.index))));
        }
    };
    // The stable sorts keep equal images in input order by themselves.
    struct Stable_Less {
        bool operator()(const Type& a, const Type& b) const { return a.image < b.image; }
    };
};

// Whether out is the stable sort permutation of the keys.
template <class Key>
bool Is_Stable_Permutation(const std::vector<Key>& keys, const std::vector<uint32_t>& out, bool descending) {
    const uint32_t n = uint32_t(keys.size());
    std::vector<bool> seen(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (out[i] >= n || seen[out[i]]) return false;
        seen[out[i]] = true;
        if (i == 0) continue;
        const auto a = Image(keys[out[i - 1]], descending), b = Image(keys[out[i]], descending);
        if (a > b || (a == b && out[i - 1] > out[i])) return false;
    }
    return true;
}

template <class Key>
void Rankel_Key(const bench::Options& options, bench::Table& table, bool in_default_set) {
    if (!options.Key_Selected(Info<Key>::Name, in_default_set)) return;
    using P = Packed<Key>;
    const bool dec = options.descending;
    const std::string library = std::string("Rankel_") + Info<Key>::Name + (dec ? "_Dec" : "_Inc");
    for (Input d : options.inputs) {
        for (uint32_t n : options.sizes) {
            if (!options.Selected("rankel " + library + " " + bench::Name(d), d, n)) continue;
            const Export ours = reinterpret_cast<Export>(bench::Find_Export(library, library));
            if (ours == nullptr) return;
            const std::vector<Key> keys = bench::Generate<Key>(d, n);
            const Key* k = keys.data();
            std::vector<uint32_t> out(n);
            bench::Row row{"rankel", library, bench::Name(d), n, 0, std::vector<double>(table.columns.size()), ""};
            const auto check = [&] { return Is_Stable_Permutation(keys, out, dec); };
            const auto time = [&](int column, const std::function<void()>& run) {
                std::fill(out.begin(), out.end(), ~0u);
                bench::Measure(options, row, column, column < 0 ? "ours" : table.columns[column].name, nullptr,
                               run, check);
            };

            int32_t status = 0;
            time(-1, [&] {
                Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                const Array_Shape shape{n};
                status |= ours(&control, &shape, k, out.data());
            });
            if (status != 0) row.failures += "ours (status)";
            if (options.ours_only) {
                table.Add(row);
                continue;
            }
            {
                std::vector<typename P::Type> pairs(n);
                const auto make = [&] {
                    for (uint32_t i = 0; i < n; ++i) pairs[i] = P::Make(k[i], i, dec);
                };
                const auto unpack = [&] {
                    for (uint32_t i = 0; i < n; ++i) out[i] = P::Index(pairs[i]);
                };
                time(0, [&] {
                    make();
                    std::sort(pairs.begin(), pairs.end(), typename P::Less());
                    unpack();
                });
                time(1, [&] {
                    make();
                    boost::sort::pdqsort_branchless(pairs.begin(), pairs.end(), typename P::Less());
                    unpack();
                });
                time(4, [&] {
                    make();
                    boost::sort::spinsort(pairs.begin(), pairs.end(), typename P::Stable_Less());
                    unpack();
                });
                time(5, [&] {
                    make();
                    boost::sort::flat_stable_sort(pairs.begin(), pairs.end(), typename P::Stable_Less());
                    unpack();
                });
            }
#ifdef BENCH_HAVE_VQSORT
            if constexpr (sizeof(Key) == 8) {
                std::vector<hwy::uint128_t> wide(n);
                time(2, [&] {
                    for (uint32_t i = 0; i < n; ++i) wide[i] = hwy::uint128_t{i, Image(k[i], dec)};
                    bench::Vqsort(wide.data(), n, false);
                    for (uint32_t i = 0; i < n; ++i) out[i] = uint32_t(wide[i].lo);
                });
            } else {
                std::vector<uint64_t> pairs(n);
                time(2, [&] {
                    for (uint32_t i = 0; i < n; ++i) pairs[i] = Packed<Key>::Make(k[i], i, dec);
                    bench::Vqsort(pairs.data(), n, false);
                    for (uint32_t i = 0; i < n; ++i) out[i] = uint32_t(pairs[i]);
                });
            }
#endif
            {
                std::vector<bench::Pair<bench::Image_Of<Key>>> a(n), b(n);
                time(3, [&] { bench::Radix_Permutation(k, out.data(), a.data(), b.data(), n, dec); });
            }
            {
                std::vector<Key> copy(n);
                bench::Measure(options, row, 6, "memcpy", nullptr,
                               [&] { memcpy(copy.data(), k, n * sizeof(Key)); }, [] { return true; });
            }
            table.Add(row);
        }
    }
}

}  // namespace

namespace bench_suites {

void Rankel_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "Permutation builders (peers build the same stable permutation)";
    table.columns = {{"std::sort"}, {"pdqsort"},     {"vqsort"},        {"radix"},
                     {"spinsort"},  {"flat_stable"}, {"memcpy", true}};
    Rankel_Key<uint8_t>(options, table, true);
    Rankel_Key<int32_t>(options, table, true);
    Rankel_Key<uint32_t>(options, table, false);
    Rankel_Key<float>(options, table, true);
    Rankel_Key<int64_t>(options, table, true);
    Rankel_Key<double>(options, table, true);
}

}  // namespace bench_suites
