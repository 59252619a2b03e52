// Strings and callbacks.
//
// Suite "strings": Rankel_String_Inc, Plainsort_String_Inc and
// Homesort_String_Inc (_Dec with --dec) against library sorts that give the
// very same result, on string pointers into one pool:
//   stable_sort  std::stable_sort by strcmp
//   std::sort    std::sort by strcmp, the tie-breaker deciding equal strings
//   string_sort  boost::sort::spreadsort::string_sort (reverse_string_sort
//                for _Dec) of records that carry the string's length, on
//                the key "string, NUL, tie-breaker bytes"
// Rankel's peers sort (pointer, element number) records, the element number
// breaking ties, and write the element numbers out; Plainsort's copy the
// pointers to the destination and sort them there (the copy is timed);
// Homesort's sort the pointers in place (the input restored untimed).  Equal
// strings come out as our libraries give them: Rankel in input order,
// Plainsort and Homesort by ascending pointer value (no empty strings occur
// here, which Plainsort alone keeps in source order).  Every result, ours
// and every peer's, must equal that reference element for element.
// Inputs: "words" (3 to 10 random lower-case letters), "urls" (one long
// shared prefix, then two numbers), "distinct16" (16 distinct strings);
// sizes 10^4 to 10^6 (those of --sizes within that range); and the words
// sorted or reversed by string ("sorted-words", "reversed-words", inputs
// sorted and reversed) at 10^6 only.
//
// Suite "callbacks": what a caller pays is the number of callback calls.
// Calls per item of Rankel_Call_Inc and Homesort_Call_Inc at cut-off factors
// 0, 1 and 3 on random distinct items at 10^5 and 10^6, and on the same items
// sorted and reversed at 10^6, next to std::sort and std::stable_sort with a
// counting comparator and log2(n!), each with its ratio to log2(n!).  Every
// result is checked.  The counts do not depend on the machine.
#include <boost/sort/spreadsort/string_sort.hpp>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>

#include "bench.hpp"
#include "include/sortlib.h"

namespace {

using bench::Input;

enum class Words { Random_Words, Url_Like, Few_Distinct, Sorted_Words, Reversed_Words };
const char* Name(Words w) {
    switch (w) {
        case Words::Random_Words: return "words";
        case Words::Url_Like: return "urls";
        case Words::Few_Distinct: return "distinct16";
        case Words::Sorted_Words: return "sorted-words";
        case Words::Reversed_Words: return "reversed-words";
    }
    return "?";
}
// The input shape a string input is selected by (--inputs).
Input Shape_Of(Words w) {
    switch (w) {
        case Words::Few_Distinct: return Input::Distinct16;
        case Words::Sorted_Words: return Input::Sorted;
        case Words::Reversed_Words: return Input::Reversed;
        default: return Input::Uniform;
    }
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
            case Words::Random_Words:
            case Words::Sorted_Words:
            case Words::Reversed_Words: {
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
    // Sorted and reversed words: by string (strcmp order), ties by pointer.
    if (w == Words::Sorted_Words || w == Words::Reversed_Words) {
        std::sort(set.items.begin(), set.items.end(), [](const char* a, const char* b) {
            const int c = strcmp(a, b);
            return c < 0 || (c == 0 && a < b);
        });
        if (w == Words::Reversed_Words) std::reverse(set.items.begin(), set.items.end());
    }
    return set;
}

// The order of two strings in the direction (strcmp compares unsigned bytes).
int Order(const char* a, const char* b, bool descending) { return descending ? strcmp(b, a) : strcmp(a, b); }

// A string with its tie-breaker (a pointer or an element number): the peers'
// records.  string_sort reads it as the key "string, NUL, the tie-breaker's
// four bytes, most significant first", which orders as strcmp and then the
// tie-breaker; the string's length is kept so no call measures it again.
struct Record {
    const char* text;
    uint32_t length;  // strlen(text)
    uint32_t tie;
};

Record Make_Record(const char* text, uint32_t tie) { return Record{text, uint32_t(strlen(text)), tie}; }

// The key of a record for string_sort; descending sorts run backwards, so
// there the tie-breaker bytes are complemented to keep it ascending.
struct Record_Char {
    bool descending;
    unsigned char operator()(const Record& r, size_t i) const {
        if (i < r.length) return (unsigned char)r.text[i];
        if (i == r.length) return 0;
        const unsigned char b = (unsigned char)(r.tie >> (8 * (r.length + 4 - i)));
        return descending ? (unsigned char)~b : b;
    }
};
struct Record_Length {
    size_t operator()(const Record& r) const { return r.length + 5; }
};

void String_Sort(std::vector<Record>& records, bool descending) {
    const auto less = [](const Record& a, const Record& b) {
        const int c = strcmp(a.text, b.text);
        return c < 0 || (c == 0 && a.tie < b.tie);
    };
    const auto greater = [](const Record& a, const Record& b) {
        const int c = strcmp(a.text, b.text);
        return c > 0 || (c == 0 && a.tie < b.tie);
    };
    if (descending)
        boost::sort::spreadsort::reverse_string_sort(records.begin(), records.end(), Record_Char{true},
                                                     Record_Length(), greater);
    else
        boost::sort::spreadsort::string_sort(records.begin(), records.end(), Record_Char{false}, Record_Length(),
                                             less);
}

using Rankel_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, uint32_t*);
using Plain_Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const Array_Shape*, const void*, void*);
using Home_Export = int32_t(__attribute__((stdcall)) *)(const double*, Sort_Control*, const Array_Shape*, void*);

// The cut-off factor the Homesort rows pass.
constexpr double Home_Factor = 1.0;

enum class Family { Rankel, Plainsort, Homesort };

// One row: ours and the three peers on the same strings.
void String_Row(const bench::Options& options, bench::Table& table, Family family, Words w,
                const std::vector<const char*>& items) {
    const uint32_t n = uint32_t(items.size());
    const bool dec = options.descending;
    const char* const family_name =
        family == Family::Rankel ? "Rankel" : family == Family::Plainsort ? "Plainsort" : "Homesort";
    const std::string library = std::string(family_name) + "_String" + (dec ? "_Dec" : "_Inc");
    if (!options.Selected("strings " + library + " " + Name(w), Shape_Of(w), n)) return;
    void* const ours = bench::Find_Export(library, library);
    if (ours == nullptr) return;
    bench::Row row{"strings", library, Name(w), n, 0, std::vector<double>(table.columns.size()), ""};
    const Array_Shape shape{n};
    int32_t status = 0;

    if (family == Family::Rankel) {
        // The stable permutation: equal strings in input order.
        std::vector<uint32_t> reference(n);
        std::iota(reference.begin(), reference.end(), 0u);
        std::stable_sort(reference.begin(), reference.end(),
                         [&](uint32_t a, uint32_t b) { return Order(items[a], items[b], dec) < 0; });
        std::vector<uint32_t> out(n);
        const auto check = [&] { return out == reference; };
        bench::Measure(options, row, -1, "ours", nullptr, [&] {
            Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
            status |= reinterpret_cast<Rankel_Export>(ours)(&control, &shape, items.data(), out.data());
        }, check);
        if (!options.ours_only) {
            std::vector<Record> records(n);
            const auto time = [&](int column, const std::function<void()>& sort) {
                std::fill(out.begin(), out.end(), ~0u);
                bench::Measure(options, row, column, table.columns[column].name, nullptr, [&] {
                    for (uint32_t i = 0; i < n; ++i) records[i] = Make_Record(items[i], i);
                    sort();
                    for (uint32_t i = 0; i < n; ++i) out[i] = records[i].tie;
                }, check);
            };
            time(0, [&] {
                std::stable_sort(records.begin(), records.end(),
                                 [&](const Record& a, const Record& b) { return Order(a.text, b.text, dec) < 0; });
            });
            time(1, [&] {
                std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
                    const int c = Order(a.text, b.text, dec);
                    return c < 0 || (c == 0 && a.tie < b.tie);
                });
            });
            time(2, [&] { String_Sort(records, dec); });
        }
    } else {
        // The pointers by string, equal strings by ascending pointer value.
        const auto less = [dec](const char* a, const char* b) {
            const int c = Order(a, b, dec);
            return c < 0 || (c == 0 && a < b);
        };
        std::vector<const char*> reference = items;
        std::stable_sort(reference.begin(), reference.end(), less);
        const bool in_place = family == Family::Homesort;
        std::vector<const char*> out(n);
        const auto check = [&] { return out == reference; };
        const auto copy = [&] { memcpy(out.data(), items.data(), n * sizeof(const char*)); };
        bench::Measure(options, row, -1, "ours", in_place ? std::function<void()>(copy) : nullptr, [&] {
            if (in_place) {
                Sort_Control control{0, 1, 0, 0, 0, 0, 0};
                status |= reinterpret_cast<Home_Export>(ours)(&Home_Factor, &control, &shape, out.data());
            } else {
                Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                status |= reinterpret_cast<Plain_Export>(ours)(&control, &shape, items.data(), out.data());
            }
        }, check);
        if (!options.ours_only) {
            // Out of place the copy is timed; in place it restores the input.
            const auto time = [&](int column, const std::function<void()>& sort) {
                std::fill(out.begin(), out.end(), nullptr);
                if (in_place)
                    bench::Measure(options, row, column, table.columns[column].name, copy, sort, check);
                else
                    bench::Measure(options, row, column, table.columns[column].name, nullptr, [&] {
                        copy();
                        sort();
                    }, check);
            };
            time(0, [&] { std::stable_sort(out.begin(), out.end(), less); });
            time(1, [&] { std::sort(out.begin(), out.end(), less); });
            // string_sort needs the lengths beside the pointers: records built
            // from the pointers and the pointers written back, both timed.
            std::vector<Record> records(n);
            time(2, [&] {
                for (uint32_t i = 0; i < n; ++i) records[i] = Make_Record(out[i], uint32_t(uintptr_t(out[i])));
                String_Sort(records, dec);
                for (uint32_t i = 0; i < n; ++i) out[i] = records[i].text;
            });
        }
    }
    if (status != 0) row.failures += row.failures.empty() ? "ours (status)" : ", ours (status)";
    table.Add(row);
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

// The items are 0 .. n-1 shuffled: sorted they are 0 .. n-1 again.
bool Is_Identity(const std::vector<uint32_t>& v) {
    for (uint32_t i = 0; i < v.size(); ++i)
        if (v[i] != i) return false;
    return true;
}

}  // namespace

namespace bench_suites {

void String_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "String sorts (peers give the same order: ratio peer time / our time)";
    table.columns = {{"stable_sort"}, {"std::sort"}, {"string_sort"}};
    for (Words w : {Words::Random_Words, Words::Url_Like, Words::Few_Distinct, Words::Sorted_Words,
                    Words::Reversed_Words}) {
        const bool ordered = w == Words::Sorted_Words || w == Words::Reversed_Words;
        for (uint32_t n : options.sizes) {
            if (n < (ordered ? 1000000u : 10000u) || n > 1000000) continue;  // ordered words at 10^6 only
            const String_Set set = Make_Strings(w, n);
            for (Family f : {Family::Rankel, Family::Plainsort, Family::Homesort})
                String_Row(options, table, f, w, set.items);
        }
    }
}

// Prints its own table of counts (not times); it adds no timed rows.
void Callback_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "Callback calls per item";
    const char* const rankel_name = "Rankel_Call_Inc";
    const char* const home_name = "Homesort_Call_Inc";
    const std::vector<double> factors = {0.0, 1.0, 3.0};
    std::vector<std::string> headers;
    for (double f : factors) headers.push_back(std::string("Rankel_Call f=") + std::to_string(int(f)));
    for (double f : factors) headers.push_back(std::string("Homesort_Call f=") + std::to_string(int(f)));
    headers.push_back("std::sort");
    headers.push_back("std::stable_sort");
    bool header_printed = false;
    struct Callback_Input {
        Input input;
        uint32_t n;
    };
    for (const Callback_Input& row : {Callback_Input{Input::Uniform, 100000u}, Callback_Input{Input::Uniform, 1000000u},
                                      Callback_Input{Input::Sorted, 1000000u},
                                      Callback_Input{Input::Reversed, 1000000u}}) {
        const uint32_t n = row.n;
        if (!options.Selected(std::string("callbacks ") + rankel_name + " " + home_name + " " + bench::Name(row.input),
                              row.input, n))
            continue;
        auto rankel = reinterpret_cast<Rankel_Call_Export>(bench::Find_Export(rankel_name, rankel_name));
        auto home = reinterpret_cast<Home_Call_Export>(bench::Find_Export(home_name, home_name));
        if (rankel == nullptr || home == nullptr) return;
        if (!header_printed) {
            header_printed = true;
            if (options.markdown) {
                printf("\n**%s, distinct items (ratio to log2(n!) in brackets)**\n\n| n | input | log2(n!)/n",
                       table.title.c_str());
                for (const std::string& h : headers) printf(" | %s", h.c_str());
                printf(" |\n|--:|---|--:");
                for (size_t i = 0; i < headers.size(); ++i) printf("|--:");
                printf("|\n");
            } else {
                printf("\n%s, distinct items (ratio to log2(n!) in brackets)\n%9s %9s %12s", table.title.c_str(),
                       "n", "input", "log2(n!)/n");
                for (const std::string& h : headers) printf(" %18s", h.c_str());
                printf("\n");
            }
        }
        std::vector<uint32_t> items(n);
        std::iota(items.begin(), items.end(), 0u);
        if (row.input == Input::Uniform) std::shuffle(items.begin(), items.end(), std::mt19937(n));
        if (row.input == Input::Reversed) std::reverse(items.begin(), items.end());
        const double bound = std::lgamma(double(n) + 1.0) / std::log(2.0);
        std::string failures;
        const auto cell = [&](uint64_t calls, bool right, const std::string& name) {
            if (!right) failures += (failures.empty() ? "" : ", ") + name;
            char text[64];
            snprintf(text, sizeof text, "%.2f (%.3f)%s", double(calls) / n, double(calls) / bound, right ? "" : "*");
            return std::string(text);
        };
        std::vector<std::string> cells;
        const Array_Shape shape{n};
        std::vector<uint32_t> out(n), work(n);
        // The pivots are drawn at random: each count is the mean of a few calls.
        constexpr int Runs = 4;
        for (size_t k = 0; k < factors.size(); ++k) {
            call_count = 0;
            bool right = true;
            for (int r = 0; r < Runs; ++r) {
                Sort_Control control{};
                std::fill(out.begin(), out.end(), ~0u);
                right &= rankel(&factors[k], Counting_Compare, &control, &shape, items.data(), out.data()) == 0;
                // out[i] is the element number of the item i.
                for (uint32_t i = 0; i < n && right; ++i) right = out[i] < n && items[out[i]] == i;
            }
            cells.push_back(cell(call_count / Runs, right, headers[k]));
        }
        for (size_t k = 0; k < factors.size(); ++k) {
            call_count = 0;
            bool right = true;
            for (int r = 0; r < Runs; ++r) {
                Sort_Control control{};
                work = items;
                right &= home(&factors[k], Counting_Compare, &control, &shape, work.data()) == 0;
                right &= Is_Identity(work);
            }
            cells.push_back(cell(call_count / Runs, right, headers[factors.size() + k]));
        }
        uint64_t count = 0;
        work = items;
        std::sort(work.begin(), work.end(), [&](uint32_t a, uint32_t b) { return ++count, a < b; });
        cells.push_back(cell(count, Is_Identity(work), "std::sort"));
        count = 0;
        work = items;
        std::stable_sort(work.begin(), work.end(), [&](uint32_t a, uint32_t b) { return ++count, a < b; });
        cells.push_back(cell(count, Is_Identity(work), "std::stable_sort"));
        if (options.markdown) {
            printf("| 10^%d | %s | %.2f", int(std::lround(std::log10(double(n)))), bench::Name(row.input), bound / n);
            for (const std::string& c : cells) printf(" | %s", c.c_str());
        } else {
            printf("%9u %9s %12.2f", n, bench::Name(row.input), bound / n);
            for (const std::string& c : cells) printf(" %18s", c.c_str());
        }
        if (!failures.empty()) printf("%sWRONG RESULT (*): %s", options.markdown ? " | " : "  ", failures.c_str());
        printf(options.markdown ? " |\n" : "\n");
        fflush(stdout);
    }
}

}  // namespace bench_suites
