// The benchmark registry and its tools.  A bench file registers suites:
//
//   static void My_Suite(const bench::Options& options, bench::Table& table);
//   BENCH_SUITE("myname", My_Suite);
//
// A suite times one of our exports and its peers on the same input and adds
// one row per (key type, distribution, size) to the table; main prints the
// table with the peer / ours time ratios (above 1: ours is faster).
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Options {
    std::vector<uint32_t> sizes;        // element counts
    std::vector<std::string> filters;   // substrings; a row runs when its label matches any (or none given)
    bool descending = false;            // also time the Dec libraries
    int repetitions = 0;                // 0: by size (see Repetitions)
    bool ours_only = false;             // skip the peers (for profiling our side)
    bool Selected(const std::string& label) const;
    int Repetitions(uint32_t n) const;
};

// One measured row: the time of ours and of each peer, in seconds (best of
// the repetitions).  A peer time of 0 means not measured.
struct Row {
    std::string suite, key, distribution;
    uint32_t n;
    double ours;
    std::vector<double> peers;
    bool agrees;  // our result equals the reference result
};

struct Table {
    std::vector<std::string> peer_names;  // set by the suite before its first row
    std::vector<Row> rows;
    void Add(const Row& row);  // prints the row at once as well
};

using Suite = void (*)(const Options&, Table&);
struct Registration {
    Registration(const char* name, Suite suite);
};
#define BENCH_SUITE(name, suite) static const ::bench::Registration bench_registration_##suite(name, suite)

// Best (smallest) wall time of `repetitions` runs of run(); prepare() runs
// untimed before each.
double Best_Time(int repetitions, const std::function<void()>& prepare, const std::function<void()>& run);

// An export of a library beside the bench executable (<name>.so), null with a
// message when missing.
void* Find_Export(const std::string& library, const std::string& export_name);

// A 16-byte aligned workspace of the bucket-pass families, allocated once.
uint32_t Workspace_Address();

}  // namespace bench
