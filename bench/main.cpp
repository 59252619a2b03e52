// bench [--quick] [--dec] [--ours-only] [--reps N] [--sizes a,b,...] [filter ...]
// Runs every registered suite on the selected sizes and prints, per row, our
// time and each peer's time divided by ours.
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

namespace bench {

namespace {
std::vector<std::pair<std::string, Suite>>& Suites() {
    static std::vector<std::pair<std::string, Suite>> suites;
    return suites;
}

std::string Executable_Directory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}
}  // namespace

Registration::Registration(const char* name, Suite suite) { Suites().emplace_back(name, suite); }

bool Options::Selected(const std::string& label) const {
    if (filters.empty()) return true;
    for (const std::string& f : filters)
        if (label.find(f) != std::string::npos) return true;
    return false;
}

int Options::Repetitions(uint32_t n) const {
    if (repetitions > 0) return repetitions;
    if (n <= 1000) return 50;
    if (n <= 100000) return 10;
    if (n <= 1000000) return 5;
    return 3;
}

double Best_Time(int repetitions, const std::function<void()>& prepare, const std::function<void()>& run) {
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(stop - start).count());
    }
    return best;
}

void* Find_Export(const std::string& library, const std::string& export_name) {
    static std::map<std::string, void*> opened;
    void*& handle = opened[library];
    if (handle == nullptr) {
        handle = dlopen((Executable_Directory() + "/" + library + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
            return nullptr;
        }
    }
    return dlsym(handle, export_name.c_str());
}

uint32_t Workspace_Address() {
    static void* workspace = aligned_alloc(16, SORTLIB_WORKSPACE_BYTES);
    return uint32_t(uintptr_t(workspace));
}

void Table::Add(const Row& row) {
    if (rows.empty()) {
        printf("\n%-9s %-10s %-9s %9s %10s", "suite", "key", "input", "n", "ours ms");
        for (const std::string& name : peer_names) printf(" %13s", name.c_str());
        printf("\n");
    }
    rows.push_back(row);
    printf("%-9s %-10s %-9s %9u %10.3f", row.suite.c_str(), row.key.c_str(), row.distribution.c_str(), row.n,
           row.ours * 1e3);
    for (double p : row.peers) {
        if (p > 0)
            printf(" %12.2fx", p / row.ours);
        else
            printf(" %13s", "-");
    }
    printf("%s\n", row.agrees ? "" : "   RESULT DIFFERS");
    fflush(stdout);
}

}  // namespace bench

int main(int argc, char** argv) {
    bench::Options options;
    options.sizes = {1000, 100000, 1000000, 10000000};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            options.sizes = {1000, 100000};
        } else if (a == "--ours-only") {
            options.ours_only = true;
        } else if (a == "--dec") {
            options.descending = true;
        } else if (a == "--reps" && i + 1 < argc) {
            options.repetitions = atoi(argv[++i]);
        } else if (a == "--sizes" && i + 1 < argc) {
            options.sizes.clear();
            for (char* s = strtok(argv[++i], ","); s != nullptr; s = strtok(nullptr, ","))
                options.sizes.push_back(uint32_t(strtoul(s, nullptr, 10)));
        } else if (a == "--help" || a == "-h") {
            printf("usage: bench [--quick] [--dec] [--ours-only] [--reps N] [--sizes a,b,...] [filter ...]\n"
                   "  a row runs when its label 'suite key distribution' contains any filter\n");
            return 0;
        } else {
            options.filters.push_back(a);
        }
    }
    for (auto& [name, suite] : bench::Suites()) {
        bench::Table table;
        suite(options, table);
    }
    return 0;
}
