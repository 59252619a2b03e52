// Strings and callbacks.
//
// "strings": Rankel_String_Inc, Plainsort_String_Inc and Homesort_String_Inc
// (and _Dec with --dec) against library sorts of the same string pointers:
//   stable_sort  std::stable_sort by strcmp (Rankel: of an index array)
//   sort         std::sort by strcmp, the pointer breaking ties
//   string_sort  boost::sort::spreadsort::string_sort of the pointers
// Sizes 10^4 to 10^6 (those of --sizes within that range).
//
// "callbacks": what a caller pays is the number of callback calls.  Counts
// for Rankel_Call_Inc and Homesort_Call_Inc at factors 0, 1 and 3 on random
// distinct items, next to std::sort and std::stable_sort with a counting
// comparator and log2(n!).
#include <boost/sort/spreadsort/string_sort.hpp>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>

#include "bench.hpp"
#include "include/sortlib.h"

namespace {

enum class Words { Random_Words, Url_Like, Few_Distinct };
const char* Name(Words w) {
    switch (w) {
        case Words::Random_Words: return "words";
        case Words::Url_Like: return "urls";
        case Words::Few_Distinct: return "distinct16";
    }
    return "?";
}

// The strings live in one pool; the items are pointers into it.
struct String_Set {
    std::vector<char> pool;
    std::vector<const char*> items;
};

String_Set Make_Strings(Words w, uint32_t n) {
    std::mt19937 random(n * 3 + uint32_t(w));
    std::vector<std::string> text(n);
    std::vector<std::string> sixteen;
    for (int k = 0; k < 16; ++k) sixteen.push_back("token-" + std::to_string(k * 7919));
    for (uint32_t i = 0; i < n; ++i) {
        std::string s;
        switch (w) {
            case Words::Random_Words: {
                const uint32_t length = 3 + random() % 8;
                for (uint32_t k = 0; k < length; ++k) s += char('a' + random() % 26);
                break;
            }
            case Words::Url_Like:
                s = "https://www.example.com/catalogue/items/" + std::to_string(random() % 1000) + "/" +
                    std::to_string(random());
                break;
            case Words::Few_Distinct: s = sixteen[random() % 16]; break;
        }
        text[i] = s;
    }
    String_Set set;
    size_t bytes = 0;
    for (const std::string& s : text) bytes += s.size() + 1;
    set.pool.resize(bytes);
    std::vector<size_t> offsets(n);
    size_t at = 0;
    for (uint32_t i = 0; i < n; ++i) {
        offsets[i] = at;
        memcpy(set.pool.data() + at, text[i].c_str(), text[i].size() + 1);
        at += text[i].size() + 1;
    }
    // Pool order is not input order: shuffle the item order once.
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    for (uint32_t i = 0; i < n; ++i) set.items.push_back(set.pool.data() + offsets[order[i]]);
    return set;
}

bool Less_Then_Pointer(const char* a, const char* b, bool descending) {
    const int c = descending ? strcmp(b, a) : strcmp(a, b);
    return c < 0 || (c == 0 && a < b);
}

using Rankel_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, uint32_t*);
using Plain_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, void*);
using Home_Export = int32_t(__attribute__((stdcall)) *)(const double*, Sort_Control*, const Array_Shape*, void*);

struct Bracket {
    unsigned char operator()(const char* s, size_t i) const { return (unsigned char)s[i]; }
};
struct Length {
    size_t operator()(const char* s) const { return strlen(s); }
};

void String_Suite(const bench::Options& options, bench::Table& table) {
    table.peer_names = {"stable_sort", "sort", "string_sort"};
    for (bool descending : {false, true}) {
        if (descending && !options.descending) continue;
        const char* dir = descending ? "_Dec" : "_Inc";
        for (Words w : {Words::Random_Words, Words::Url_Like, Words::Few_Distinct}) {
            for (uint32_t n : options.sizes) {
                if (n < 10000 || n > 1000000) continue;
                const String_Set set = Make_Strings(w, n);
                const std::vector<const char*>& items = set.items;
                const int reps = options.Repetitions(n);
                const Array_Shape shape{n};
                auto less = [&](const char* a, const char* b) {
                    return descending ? strcmp(b, a) < 0 : strcmp(a, b) < 0;
                };
                auto less_pointer = [&](const char* a, const char* b) { return Less_Then_Pointer(a, b, descending); };

                // The peers on pointers, shared by the three rows.
                std::vector<const char*> work(n);
                double t_sort = 0, t_stable = 0, t_spread = 0;
                if (!options.ours_only) {
                    t_sort = bench::Best_Time(reps, [&] { work = items; },
                                              [&] { std::sort(work.begin(), work.end(), less_pointer); });
                    t_stable = bench::Best_Time(reps, [&] { work = items; },
                                                [&] { std::stable_sort(work.begin(), work.end(), less); });
                    if (!descending)
                        t_spread = bench::Best_Time(reps, [&] { work = items; }, [&] {
                            boost::sort::spreadsort::string_sort(work.begin(), work.end(), Bracket(), Length(), less);
                        });
                }
                std::vector<const char*> home_reference = items;
                std::sort(home_reference.begin(), home_reference.end(), less_pointer);

                // Rankel: a permutation.
                const std::string rankel = std::string("Rankel_String") + dir;
                if (options.Selected("strings " + rankel + " " + Name(w))) {
                    auto ours = reinterpret_cast<Rankel_Export>(bench::Find_Export(rankel, rankel));
                    if (ours == nullptr) return;
                    std::vector<uint32_t> out(n), index(n);
                    Sort_Control control{};
                    bool ok = true;
                    const double t = bench::Best_Time(reps, [] {}, [&] {
                        control = Sort_Control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                        ok &= ours(&control, &shape, items.data(), out.data()) == 0;
                    });
                    double t_index = 0;
                    if (!options.ours_only)
                        t_index = bench::Best_Time(reps, [] {}, [&] {
                            std::iota(index.begin(), index.end(), 0u);
                            std::stable_sort(index.begin(), index.end(),
                                             [&](uint32_t a, uint32_t b) { return less(items[a], items[b]); });
                        });
                    else {
                        std::iota(index.begin(), index.end(), 0u);
                        std::stable_sort(index.begin(), index.end(),
                                         [&](uint32_t a, uint32_t b) { return less(items[a], items[b]); });
                    }
                    table.Add(bench::Row{"strings", std::string("Rankel") + dir, Name(w), n, t, {t_index, t_sort, t_spread},
                                         ok && out == index});
                }

                // Plainsort: out of place; empty strings never occur here, so
                // the result is the pointer order of the reference.
                const std::string plain = std::string("Plainsort_String") + dir;
                if (options.Selected("strings " + plain + " " + Name(w))) {
                    auto ours = reinterpret_cast<Plain_Export>(bench::Find_Export(plain, plain));
                    if (ours == nullptr) return;
                    std::vector<const char*> out(n);
                    Sort_Control control{};
                    bool ok = true;
                    const double t = bench::Best_Time(reps, [] {}, [&] {
                        control = Sort_Control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                        ok &= ours(&control, &shape, items.data(), out.data()) == 0;
                    });
                    table.Add(bench::Row{"strings", std::string("Plain") + dir, Name(w), n, t, {t_stable, t_sort, t_spread},
                                         ok && out == home_reference});
                }

                const std::string home = std::string("Homesort_String") + dir;
                if (options.Selected("strings " + home + " " + Name(w))) {
                    auto ours = reinterpret_cast<Home_Export>(bench::Find_Export(home, home));
                    if (ours == nullptr) return;
                    Sort_Control control{};
                    const double factor = 1.0;
                    bool ok = true;
                    const double t = bench::Best_Time(reps, [&] { work = items; }, [&] {
                        control = Sort_Control{0, 1, 0, 0, 0, 0, 0};
                        ok &= ours(&factor, &control, &shape, work.data()) == 0;
                    });
                    table.Add(bench::Row{"strings", std::string("Home") + dir, Name(w), n, t, {t_stable, t_sort, t_spread},
                                         ok && work == home_reference});
                }
            }
        }
    }
}

// ---- callbacks: calls counted ----

uint64_t call_count = 0;
int32_t __attribute__((stdcall)) Counting_Compare(uint32_t a, uint32_t b) {
    ++call_count;
    return (a > b) - (a < b);
}

using Rankel_Call_Export = int32_t(__attribute__((stdcall)) *)(const double*, Compare_Callback, Sort_Control*,
                                                               const Array_Shape*, const uint32_t*, uint32_t*);
using Home_Call_Export = int32_t(__attribute__((stdcall)) *)(const double*, Compare_Callback, Sort_Control*,
                                                             const Array_Shape*, uint32_t*);

void Callback_Suite(const bench::Options& options, bench::Table&) {
    if (!options.Selected("callbacks")) return;
    auto rankel = reinterpret_cast<Rankel_Call_Export>(bench::Find_Export("Rankel_Call_Inc", "Rankel_Call_Inc"));
    auto home = reinterpret_cast<Home_Call_Export>(bench::Find_Export("Homesort_Call_Inc", "Homesort_Call_Inc"));
    if (rankel == nullptr || home == nullptr) return;
    printf("\ncallback calls per item, random distinct items (ratio to log2(n!) in brackets)\n");
    printf("%9s %12s %22s %22s %22s %22s %22s %22s %22s %22s\n", "n", "log2(n!)/n", "Rankel_Call f=0",
           "Rankel_Call f=1", "Rankel_Call f=3", "Homesort_Call f=0", "Homesort_Call f=1", "Homesort_Call f=3",
           "std::sort", "std::stable_sort");
    for (uint32_t n : {100000u, 1000000u}) {
        std::vector<uint32_t> items(n);
        std::iota(items.begin(), items.end(), 0u);
        std::shuffle(items.begin(), items.end(), std::mt19937(n));
        const double bound = std::lgamma(double(n) + 1.0) / std::log(2.0);
        auto cell = [&](uint64_t calls) {
            char text[64];
            snprintf(text, sizeof text, "%.2f (%.3f)", double(calls) / n, double(calls) / bound);
            return std::string(text);
        };
        std::vector<std::string> cells;
        const Array_Shape shape{n};
        std::vector<uint32_t> out(n), work(n);
        // The pivots are drawn at random: each count is the mean of a few calls.
        constexpr int Runs = 4;
        for (double factor : {0.0, 1.0, 3.0}) {
            call_count = 0;
            for (int r = 0; r < Runs; ++r) {
                Sort_Control control{};
                rankel(&factor, Counting_Compare, &control, &shape, items.data(), out.data());
            }
            cells.push_back(cell(call_count / Runs));
        }
        for (double factor : {0.0, 1.0, 3.0}) {
            call_count = 0;
            for (int r = 0; r < Runs; ++r) {
                Sort_Control control{};
                work = items;
                home(&factor, Counting_Compare, &control, &shape, work.data());
            }
            cells.push_back(cell(call_count / Runs));
        }
        uint64_t count = 0;
        work = items;
        std::sort(work.begin(), work.end(), [&](uint32_t a, uint32_t b) { return ++count, a < b; });
        cells.push_back(cell(count));
        count = 0;
        work = items;
        std::stable_sort(work.begin(), work.end(), [&](uint32_t a, uint32_t b) { return ++count, a < b; });
        cells.push_back(cell(count));
        printf("%9u %12.2f", n, bound / n);
        for (const std::string& c : cells) printf(" %22s", c.c_str());
        printf("\n");
        fflush(stdout);
    }
}

}  // namespace

BENCH_SUITE("strings", String_Suite);
BENCH_SUITE("callbacks", Callback_Suite);
