// The benchmark's common parts.  A suite is a function
//
//   void My_Suite(const bench::Options& options, bench::Table& table);
//
// defined in bench/<name>_bench.cpp and listed with one BENCH_SUITE line in
// main.cpp.  A suite times one of our exports and its peers on the same
// input, checks every result, and adds one row per (library, input, size);
// the table prints each peer's time divided by ours (above 1: ours is faster).
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "bench_keys.hpp"

namespace bench {

struct Options {
    std::vector<uint32_t> sizes;        // element counts
    std::vector<Input> inputs;          // input shapes
    uint32_t all_inputs_up_to = 0;      // above this size only the uniform input runs (0: no limit)
    std::vector<std::string> keys;      // key names ("Int4", ...); empty: each suite's default set
    std::vector<std::string> filters;   // substrings; a row runs when its label matches any (or none given)
    bool descending = false;            // the Dec libraries instead of the Inc ones
    bool ours_only = false;             // skip the peers (for profiling our side)
    bool markdown = false;              // print the rows as Markdown table rows
    int repetitions = 0;                // timed runs of a large call (0: by its time)

    // Whether a suite times the key: named with --keys, or in the suite's default set.
    bool Key_Selected(const std::string& key, bool in_default_set) const;
    // Whether a row 'suite library input' of size n runs.
    bool Selected(const std::string& label, Input input, uint32_t n) const;
};

// A column of a suite's table.  A bandwidth column prints our time in units
// of its time instead of a ratio, and is no peer for the "best" column.
struct Column {
    std::string name;
    bool bandwidth = false;
};

// One measured row: the time of ours and of each column, in seconds.  A
// time of 0 means not measured.
struct Row {
    std::string suite, library, input;
    uint32_t n = 0;
    double ours = 0;
    std::vector<double> peers;
    std::string failures;     // the contestants whose result was wrong, if any
    std::vector<bool> wrong;  // per peer: its result was wrong (marked *, never the best peer)
    bool Valid(size_t column) const {
        return column < peers.size() && peers[column] > 0 && !(column < wrong.size() && wrong[column]);
    }
};

struct Table {
    std::string title;
    std::vector<Column> columns;
    std::vector<Row> rows;
    void Add(const Row& row);  // prints the row at once as well
};

// The time of one call of run(), in seconds: the best of several runs, each
// after an untimed prepare().  A call that takes under a few milliseconds is
// timed in batches of many calls, prepare() included and then taken off by
// timing it alone.
double Time_Call(const Options& options, const std::function<void()>& prepare, const std::function<void()>& run);

// Times one contestant of a row, ours (column -1) or a peer, and checks its
// result after the last run; a wrong result names the contestant in the row.
void Measure(const Options& options, Row& row, int column, const std::string& name,
             const std::function<void()>& prepare, const std::function<void()>& run,
             const std::function<bool()>& check);

// The machine line at the head of a run, and the aims checked at its end.
void Print_Machine();
void Print_Aims(const std::vector<Table>& tables);

// An export of a library beside the bench executable (<name>.so), null with a
// message when missing.
void* Find_Export(const std::string& library, const std::string& export_name);

// A 16-byte aligned workspace of the bucket-pass families, allocated once.
uint32_t Workspace_Address();

}  // namespace bench

// In main.cpp: declares the suite function and registers it under its name.
#define BENCH_SUITE(name, function)                                          \
    namespace bench_suites {                                                 \
    void function(const ::bench::Options&, ::bench::Table&);                 \
    }                                                                        \
    static const ::bench::Registration bench_registration_##function(name, bench_suites::function)

namespace bench {
struct Registration {
    Registration(const char* name, void (*suite)(const Options&, Table&));
};
}  // namespace bench
