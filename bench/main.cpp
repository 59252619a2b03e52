// bench [--quick] [--full] [--sizes a,b,...] [--inputs a,b,...] [--keys a,b,...]
//       [--dec] [--ours-only] [--reps N] [--markdown] [filter ...]
// Runs every registered suite on the selected sizes, inputs and keys and
// prints, per row, our time and each peer's time divided by ours.
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "bench.hpp"
#include "include/sortlib.h"

// ---- the suites: one line each (name, function in bench/<name>_bench.cpp) ----
BENCH_SUITE("rankel", Rankel_Suite);
// Each BENCH_SUITE line defines a static Registration whose constructor appends to Suites() during
// static initialization, so within this file the suites register, run and print in the order of
// these lines.
BENCH_SUITE("plainsort", Plainsort_Suite);
BENCH_SUITE("homesort", Homesort_Suite);
BENCH_SUITE("strings", String_Suite);
BENCH_SUITE("callbacks", Callback_Suite);
BENCH_SUITE("records", Records_Suite);
BENCH_SUITE("lookups", Lookup_Suite);

namespace bench {

namespace {
using Suite = void (*)(const Options&, Table&);

// A function-local static is built on first use, so the Registration constructors, which run
// during static initialization, always find the list constructed.
std::vector<std::pair<std::string, Suite>>& Suites() {
    static std::vector<std::pair<std::string, Suite>> suites;
    return suites;
}

std::string Executable_Directory() {
    char path[PATH_MAX];
    // readlink does not NUL-terminate, so one byte is kept free for the terminator written below;
    // on failure the libraries are looked up relative to the current directory.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    std::string p(path);
    // Cuts the executable's own name, keeping its directory without the trailing slash.
    return p.substr(0, p.rfind('/'));
}

// Seconds on the monotonic clock; only differences of two readings are used.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A call that takes less than this is timed in batches of about this length.
constexpr double Batch_Seconds = 0.002;
// The number of batches; the fastest one is kept, so a batch slowed by an interruption is
// discarded.
constexpr int Batches = 7;

// Best time per call of `batch` calls of f, best of `batches` batches.
double Best_Batch(int batches, int batch, const std::function<void()>& f) {
    double best = 1e300;
    for (int b = 0; b < batches; ++b) {
        const double start = Now();
        for (int i = 0; i < batch; ++i) f();
        // Divides by the batch length to get a per-call time, then keeps the minimum over batches.
        best = std::min(best, (Now() - start) / batch);
    }
    return best;
}

std::vector<std::string> Split(const char* list) {
    std::vector<std::string> parts;
    std::string s(list);
    // Empty parts are dropped: "1e3,,1e5," yields "1e3" and "1e5", and an empty list yields
    // nothing.
    for (size_t at = 0; at <= s.size();) {
        const size_t comma = std::min(s.find(',', at), s.size());
        if (comma > at) parts.push_back(s.substr(at, comma - at));
        at = comma + 1;
    }
    return parts;
}
}  // namespace

Registration::Registration(const char* name, Suite suite) { Suites().emplace_back(name, suite); }

bool Options::Key_Selected(const std::string& key, bool in_default_set) const {
    // With no --keys, each suite's default set decides; once keys are named, the default set is
    // ignored and "all" selects every key.
    if (keys.empty()) return in_default_set;
    return std::find(keys.begin(), keys.end(), key) != keys.end() ||
           std::find(keys.begin(), keys.end(), "all") != keys.end();
}

bool Options::Selected(const std::string& label, Input input, uint32_t n) const {
    // Checks run in order: the input must be listed, then the size cap, then the filters. For
    // example, with the cap at 10^6, a sorted row of 10^7 is dropped before any filter is tried.
    if (std::find(inputs.begin(), inputs.end(), input) == inputs.end()) return false;
    if (all_inputs_up_to != 0 && n > all_inputs_up_to && input != Input::Uniform) return false;
    if (filters.empty()) return true;
    for (const std::string& f : filters)
        if (label.find(f) != std::string::npos) return true;
    return false;
}

double Time_Call(const Options& options, const std::function<void()>& prepare, const std::function<void()>& run) {
    const auto both = [&] {
        if (prepare) prepare();
        run();
    };
    // One call untimed-prepared and timed, which also decides the method.
    if (prepare) prepare();
    // This first run is timed even when the batch path is taken, because its length chooses
    // between batching and single runs.
    double start = Now();
    run();
    double best = Now() - start;
    if (best < Batch_Seconds) {
        both();  // warm
        // Calls per batch so a batch lasts about Batch_Seconds. For example, a first run of 0.0001
        // s gives 0.002 / 0.0001 + 1 = 21 calls, a run measured as 0 gives 20001, and the count is
        // capped at 100001.
        const int batch = int(std::min(100000.0, Batch_Seconds / std::max(best, 1e-7))) + 1;
        double t = Best_Batch(Batches, batch, both);
        if (prepare) {
            // Batches time prepare() and run() together, so prepare's own best batch time is
            // subtracted; the result is clamped to 1e-9 so it stays positive.
            t -= Best_Batch(Batches, batch, prepare);
            // The last batch ran prepare() alone, which leaves the data prepared but not run; this
            // call restores a run's result for the check.
            both();  // leaves the result of a call, for its check
        }
        return std::max(t, 1e-9);
    }
    // Extra single runs chosen by the first run's time unless --reps is given. For example, a
    // first run of 0.05 s gets 3 more, so the result is the best of 4.
    int more = options.repetitions > 0 ? options.repetitions : best < 0.03 ? 6 : best < 0.2 ? 3 : 2;
    for (int r = 0; r < more; ++r) {
        if (prepare) prepare();
        start = Now();
        run();
        best = std::min(best, Now() - start);
    }
    return best;
}

void Measure(const Options& options, Row& row, int column, const std::string& name,
             const std::function<void()>& prepare, const std::function<void()>& run,
             const std::function<bool()>& check) {
    // The check runs after the timing, so it sees the result of the last call of run().
    const double t = Time_Call(options, prepare, run);
    if (column < 0)
        row.ours = t;
    else
        row.peers.at(size_t(column)) = t;
    if (!check()) {
        row.failures += (row.failures.empty() ? "" : ", ") + name;
        if (column >= 0) {
            // wrong grows only when a peer fails; Row::Valid accepts a shorter vector, so rows
            // without failures keep it empty.
            row.wrong.resize(row.peers.size());
            row.wrong.at(size_t(column)) = true;
        }
    }
}

void* Find_Export(const std::string& library, const std::string& export_name) {
    static std::map<std::string, void*> opened;
    // A reference into the cache, so the handle assigned below is stored per library. A failed
    // load leaves null there, so a later lookup retries and prints the message again.
    void*& handle = opened[library];
    if (handle == nullptr) {
        handle = dlopen((Executable_Directory() + "/" + library + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
            return nullptr;
        }
    }
    // dlsym returns null for a missing export; the callers check for null before use.
    return dlsym(handle, export_name.c_str());
}

uint32_t Workspace_Address() {
    // Allocated on the first call and never freed; later calls return the same address.
    static void* workspace = aligned_alloc(16, SORTLIB_WORKSPACE_BYTES);
    return uint32_t(uintptr_t(workspace));
}

namespace {
// File-scoped because Table::Add gets no Options; main sets it before any suite adds a row.
bool markdown_output = false;

std::string Size_Name(uint32_t n) {
    char s[32];
    int e = 0;
    uint32_t m = n;
    while (m >= 10 && m % 10 == 0) m /= 10, ++e;
    if (m == 1 && e >= 3)
        snprintf(s, sizeof s, "10^%d", e);
    else
        snprintf(s, sizeof s, "%u", n);
    return s;
}

// A time in milliseconds with about three significant digits.
std::string Milliseconds(double seconds) {
    const double ms = seconds * 1e3;
    char s[32];
    // Fewer decimals as the value grows. For example, 0.0123 s prints "12.3" and 0.0004 s prints
    // "0.4" through %.3g.
    snprintf(s, sizeof s, ms >= 100 ? "%.0f" : ms >= 10 ? "%.1f" : ms >= 1 ? "%.2f" : "%.3g", ms);
    return s;
}

// The fastest peer column of a row (0 when none was measured).
size_t Best_Peer(const Table& table, const Row& row, double& time) {
    // Starts at columns.size(), which is what is returned when no peer qualifies, with time left
    // at 0.
    size_t best = table.columns.size();
    time = 0;
    for (size_t c = 0; c < row.peers.size() && c < table.columns.size(); ++c) {
        // Bandwidth columns and peers that were unmeasured or wrong never win.
        if (table.columns[c].bandwidth || !row.Valid(c)) continue;
        if (time == 0 || row.peers[c] < time) time = row.peers[c], best = c;
    }
    return best;
}
}  // namespace

void Table::Add(const Row& row) {
    const char* sep = markdown_output ? " | " : " ";
    // The header is printed just before the table's first row, so a suite that adds no rows prints
    // nothing.
    if (rows.empty()) {
        if (markdown_output) {
            printf("\n**%s**\n\n| library | input | n | ours ms", title.c_str());
            for (const Column& c : columns) printf(" | %s", c.name.c_str());
            printf(" | best peer |\n|---|---|--:|--:");
            for (size_t c = 0; c <= columns.size(); ++c) printf("|--:");
            printf("|\n");
        } else {
            printf("\n%s\n%-20s %-10s %6s %10s", title.c_str(), "library", "input", "n", "ours ms");
            for (const Column& c : columns) printf(" %11s", c.name.c_str());
            printf("  %s\n", "best peer");
        }
    }
    rows.push_back(row);
    printf(markdown_output ? "| %s | %s | %s | %s" : "%-20s %-10s %6s %10s", row.library.c_str(), row.input.c_str(),
           Size_Name(row.n).c_str(), Milliseconds(row.ours).c_str());
    for (size_t c = 0; c < columns.size(); ++c) {
        // A peer missing from a short row counts as unmeasured and prints "-".
        const double p = c < row.peers.size() ? row.peers[c] : 0;
        char cell[32] = "-";
        // A bandwidth cell prints ours / peer; an ordinary cell prints peer / ours, so a peer at 3
        // ms against ours at 2 ms shows 1.50, with * when the peer's result was wrong.
        if (p > 0 && columns[c].bandwidth)
            snprintf(cell, sizeof cell, "%.0f", row.ours / p);
        else if (p > 0)
            snprintf(cell, sizeof cell, row.Valid(c) ? "%.2f" : "%.2f*", p / row.ours);
        printf(markdown_output ? "%s%s" : "%s%11s", sep, cell);
    }
    double best_time;
    const size_t best = Best_Peer(*this, row, best_time);
    if (best < columns.size())
        printf(markdown_output ? " | %.2f %s" : "  %.2f %s", best_time / row.ours, columns[best].name.c_str());
    else
        printf(markdown_output ? " | -" : "  -");
    if (!row.failures.empty()) printf("; WRONG RESULT (*): %s", row.failures.c_str());
    printf(markdown_output ? " |\n" : "\n");
    // Flushed per row so results appear while long suites still run.
    fflush(stdout);
}

// The machine and build the numbers come from.
void Print_Machine() {
    std::string model = "?";
    int cpus = 0;
    if (FILE* f = fopen("/proc/cpuinfo", "r")) {
        char line[512];
        while (fgets(line, sizeof line, f)) {
            // Counts one processor per "model name" line; colon + 2 skips the colon and the space
            // after it.
            if (strncmp(line, "model name", 10) == 0) {
                ++cpus;
                const char* colon = strchr(line, ':');
                if (colon) model = std::string(colon + 2, strcspn(colon + 2, "\n"));
            }
        }
        fclose(f);
    }
#ifdef BENCH_HAVE_VQSORT
    const char* vqsort = "vqsort: Highway (libhwy-dev:i386)";
#else
    const char* vqsort = "vqsort: not built (no libhwy-dev:i386)";
#endif
    printf("machine: %s, %d processors (nproc %ld); 32-bit Linux build, one thread; %s\n", model.c_str(), cpus,
           sysconf(_SC_NPROCESSORS_ONLN), vqsort);
    printf("ratios: peer time / our time (above 1: ours is faster); memcpy: our time in copies of the keys\n");
    fflush(stdout);
}

// The aims the speed work is measured by, checked on the rows of this run.
void Print_Aims(const std::vector<Table>& tables) {
    struct Aim {
        const char* text;
        int met = 0, missed = 0;
        std::string worst;
        double worst_ratio = 1e300;
        void Take(const Row& row, double ratio, double goal) {
            // The negated test also rejects NaN; 0 marks a missing or invalid peer, which counts
            // neither as met nor as missed.
            if (!(ratio > 0)) return;
            (ratio >= goal ? met : missed) += 1;
            // Rows are compared by ratio / goal. For example, 0.6 against the goal 0.7 is missed
            // at 0.857 and beats 0.9 against 1.0 as the worst.
            if (ratio / goal < worst_ratio) {
                worst_ratio = ratio / goal;
                char s[160];
                snprintf(s, sizeof s, "%s %s %s %.2f", row.library.c_str(), row.input.c_str(),
                         Size_Name(row.n).c_str(), ratio);
                worst = s;
            }
        }
    };
    Aim small{"10^3, 10^4 uniform: >= 0.7x pdqsort"};
    Aim presorted{"sorted, reversed from 10^4: >= 0.5x the best peer"};
    Aim large_radix{"10^6, 10^7 uniform, rankel/plainsort: >= 1x radix"};
    Aim large_pdq{"10^6, 10^7 uniform, rankel/homesort: >= 1x pdqsort"};
    Aim large_vq{"10^6, 10^7 uniform, plainsort: >= 0.8x vqsort"};
    for (const Table& table : tables) {
        const auto column = [&](const char* name) {
            for (size_t c = 0; c < table.columns.size(); ++c)
                if (table.columns[c].name == name) return int(c);
            return -1;
        };
        // A table without the named column gets -1, so ratio() yields 0 and Take ignores that row.
        const int pdq = column("pdqsort"), radix = column("radix"), vq = column("vqsort");
        const auto ratio = [&](const Row& row, int c) {
            return c >= 0 && row.Valid(size_t(c)) ? row.peers[c] / row.ours : 0.0;
        };
        for (const Row& row : table.rows) {
            if (row.ours <= 0) continue;
            const bool uniform = row.input == "uniform";
            const std::string& s = row.suite;
            // Only the three sort suites feed the aims; rows of other suites are skipped.
            if (s != "rankel" && s != "plainsort" && s != "homesort") continue;
            if (uniform && (row.n == 1000 || row.n == 10000)) small.Take(row, ratio(row, pdq), 0.7);
            if ((row.input == "sorted" || row.input == "reversed") && row.n >= 10000) {
                double best_time;
                // best_time is 0 when no peer qualifies, and Take then skips the row.
                Best_Peer(table, row, best_time);
                presorted.Take(row, best_time / row.ours, 0.5);
            }
            if (uniform && row.n >= 1000000) {
                if (s != "homesort") large_radix.Take(row, ratio(row, radix), 1.0);
                if (s != "plainsort") large_pdq.Take(row, ratio(row, pdq), 1.0);
                if (s == "plainsort") large_vq.Take(row, ratio(row, vq), 0.8);
            }
        }
    }
    printf("\naims (rows met / rows measured; the row furthest from its aim)\n");
    for (const Aim* a : {&small, &presorted, &large_radix, &large_pdq, &large_vq}) {
        // An aim with no measured row is not printed.
        if (a->met + a->missed == 0) continue;
        printf("  %-52s %3d / %-3d %s%s\n", a->text, a->met, a->met + a->missed,
               a->missed ? "furthest: " : "all met; lowest: ", a->worst.c_str());
    }
}

}  // namespace bench

int main(int argc, char** argv) {
    bench::Options options;
    options.sizes = {1000, 10000, 100000, 1000000, 10000000};
    options.inputs.assign(std::begin(bench::All_Inputs), std::end(bench::All_Inputs));
    options.all_inputs_up_to = 1000000;
    bool inputs_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--quick") {
            options.sizes = {1000, 100000};
            // Keeps inputs from an earlier --inputs; an --inputs after --quick replaces them as
            // usual.
            if (!inputs_given) options.inputs = {bench::Input::Uniform, bench::Input::Sorted};
        } else if (a == "--full") {
            options.all_inputs_up_to = 0;
        } else if (a == "--ours-only") {
            options.ours_only = true;
        } else if (a == "--dec") {
            options.descending = true;
        } else if (a == "--markdown") {
            options.markdown = true;
        } else if (a == "--reps" && has_value) {
            options.repetitions = atoi(argv[++i]);
        } else if (a == "--sizes" && has_value) {
            options.sizes.clear();
            for (const std::string& s : bench::Split(argv[++i]))
                options.sizes.push_back(uint32_t(strtod(s.c_str(), nullptr)));
        } else if (a == "--inputs" && has_value) {
            inputs_given = true;
            options.inputs.clear();
            // Explicit inputs run at every size, lifting the non-uniform cap.
            options.all_inputs_up_to = 0;
            for (const std::string& s : bench::Split(argv[++i])) {
                bool known = false;
                for (bench::Input d : bench::All_Inputs)
                    if (s == bench::Name(d)) options.inputs.push_back(d), known = true;
                if (!known) fprintf(stderr, "unknown input %s\n", s.c_str());
            }
        } else if (a == "--keys" && has_value) {
            options.keys = bench::Split(argv[++i]);
        } else if (a == "--help" || a == "-h") {
            printf("usage: bench [options] [filter ...]\n"
                   "  --quick          sizes 1e3,1e5; inputs uniform,sorted (unless --inputs)\n"
                   "  --sizes a,b,...  element counts (1e6 form allowed); default 1e3,1e4,1e5,1e6,1e7\n"
                   "  --inputs a,...   of uniform,normal,16-values,sorted,reversed,1%%-swaps,organ-pipe,zipf\n"
                   "                   (default all; above 10^6 only uniform unless --full or --inputs)\n"
                   "  --full           every input at every size\n"
                   "  --keys a,...     key types (Byte,Int4,Uint4,Int8,Real4,Real8 or all); default each\n"
                   "                   suite's own set\n"
                   "  --dec            the descending libraries instead of the ascending ones\n"
                   "  --ours-only      skip the peers\n"
                   "  --reps N         timed runs of a call over a few milliseconds (default by time)\n"
                   "  --markdown       rows as Markdown tables\n"
                   "  filter           a row runs when its label 'suite library input' contains any\n"
                   "suites:");
            for (auto& [name, suite] : bench::Suites()) printf(" %s", name.c_str());
            printf("\n");
            return 0;
        } else {
            // Any other argument becomes a filter, including an option that needs a value but
            // comes last.
            options.filters.push_back(a);
        }
    }
    // Set before Print_Machine and every suite, since Table::Add reads it for each row.
    bench::markdown_output = options.markdown;
    bench::Print_Machine();
    std::vector<bench::Table> tables;
    for (auto& [name, suite] : bench::Suites()) {
        // The table is created first so the suite fills its title, columns and rows, and
        // Print_Aims later sees every table in suite order.
        tables.emplace_back();
        suite(options, tables.back());
    }
    bench::Print_Aims(tables);
    return 0;
}
