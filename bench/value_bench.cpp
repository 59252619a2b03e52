// Timing of the numeric value sorts against peers on the same data:
// Plainsort_<T>_Inc (out of place, loaded from the .so by name) against
// std::sort, boost pdqsort and boost spreadsort on a copy of the data;
// Homesort_<T>_Inc against in-place std::sort and pdqsort.  Prints peer time
// divided by our time (above 1: ours is faster).
//
// Entry: Run_Value_Bench(library_directory, full).  Built alone with
// -DVALUE_BENCH_MAIN: value_bench <library directory> [--full]; without
// --full, 10^7 keys are timed for the uniform shape only.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/float_sort.hpp>
#include <boost/sort/spreadsort/integer_sort.hpp>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "include/sortlib.h"

namespace {

typedef int32_t(__attribute__((stdcall)) * Export4)(uint32_t, uint32_t, uint32_t, uint32_t);

Export4 Load(const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (!handle) {
        fprintf(stderr, "cannot load %s\n", path.c_str());
        exit(1);
    }
    return reinterpret_cast<Export4>(dlsym(handle, name.c_str()));
}

uint32_t A(const void* p) { return uint32_t(uintptr_t(p)); }

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

enum class Shape { Uniform, Sorted, Reversed, Distinct16, Normal };
const char* Shape_Name(Shape s) {
    switch (s) {
        case Shape::Uniform: return "uniform";
        case Shape::Sorted: return "sorted";
        case Shape::Reversed: return "reversed";
        case Shape::Distinct16: return "16-distinct";
        case Shape::Normal: return "normal";
    }
    return "?";
}

template <class T>
T Uniform(std::mt19937_64& r) {
    if constexpr (std::is_floating_point_v<T>)
        return T(double(r() >> 11) * 0x1p-53 * 2e6 - 1e6);
    else
        return T(r());
}

template <class T>
std::vector<T> Make(Shape shape, size_t n, uint32_t seed) {
    std::mt19937_64 r(seed);
    std::vector<T> v(n);
    if (shape == Shape::Normal) {
        std::normal_distribution<double> g(0.0, 1.0);
        for (auto& x : v) x = T(g(r));
        return v;
    }
    std::vector<T> pool(16);
    for (auto& p : pool) p = Uniform<T>(r);
    for (auto& x : v) x = shape == Shape::Distinct16 ? pool[r() % 16] : Uniform<T>(r);
    if (shape == Shape::Sorted) std::sort(v.begin(), v.end());
    if (shape == Shape::Reversed) std::sort(v.begin(), v.end(), [](T a, T b) { return b < a; });
    return v;
}

// Best of a few repetitions of one sort of a fresh copy, in seconds per call.
template <class T, class F>
double Time(const std::vector<T>& keys, F sort) {
    const size_t n = keys.size();
    const int reps = n <= 1000 ? 200 : n <= 100000 ? 10 : 3;
    std::vector<T> work(n), out(n);
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        work = keys;
        const double t0 = Now();
        sort(work, out);
        const double t = Now() - t0;
        best = std::min(best, t);
    }
    return best;
}

template <class T>
void Bench_Type(const std::string& dir, const char* type, bool full, void* ws) {
    const Export4 plain = Load(dir, std::string("Plainsort_") + type + "_Inc");
    const Export4 home = Load(dir, std::string("Homesort_") + type + "_Inc");
    std::vector<Shape> shapes = {Shape::Uniform, Shape::Sorted, Shape::Reversed, Shape::Distinct16};
    if (std::is_floating_point_v<T>) shapes.push_back(Shape::Normal);
    for (Shape shape : shapes) {
        for (size_t n : {size_t(1000), size_t(10000), size_t(100000), size_t(1000000), size_t(10000000)}) {
            if (n == 10000000 && !full && shape != Shape::Uniform) continue;
            const std::vector<T> keys = Make<T>(shape, n, uint32_t(n));
            Sort_Control control{A(ws), 1, 0, 0, 0, 0, 0};
            Array_Shape array{uint32_t(n)};
            double factor = 1.0;
            const double ours_plain = Time(keys, [&](std::vector<T>& w, std::vector<T>& o) {
                plain(A(&control), A(&array), A(w.data()), A(o.data()));
            });
            const double ours_home = Time(keys, [&](std::vector<T>& w, std::vector<T>&) {
                home(A(&factor), A(&control), A(&array), A(w.data()));
            });
            // Out-of-place peers: copy, then sort the copy.
            const double std_plain = Time(keys, [](std::vector<T>& w, std::vector<T>& o) {
                std::copy(w.begin(), w.end(), o.begin());
                std::sort(o.begin(), o.end());
            });
            const double pdq_plain = Time(keys, [](std::vector<T>& w, std::vector<T>& o) {
                std::copy(w.begin(), w.end(), o.begin());
                boost::sort::pdqsort(o.begin(), o.end());
            });
            const double spread_plain = Time(keys, [](std::vector<T>& w, std::vector<T>& o) {
                std::copy(w.begin(), w.end(), o.begin());
                if constexpr (std::is_floating_point_v<T>)
                    boost::sort::spreadsort::float_sort(o.begin(), o.end());
                else
                    boost::sort::spreadsort::integer_sort(o.begin(), o.end());
            });
            const double std_home = Time(keys, [](std::vector<T>& w, std::vector<T>&) { std::sort(w.begin(), w.end()); });
            const double pdq_home =
                Time(keys, [](std::vector<T>& w, std::vector<T>&) { boost::sort::pdqsort(w.begin(), w.end()); });
            printf("%-6s %-12s %9zu | Plainsort %9.3f ms  std %5.2f  pdq %5.2f  spread %5.2f | "
                   "Homesort %9.3f ms  std %5.2f  pdq %5.2f\n",
                   type, Shape_Name(shape), n, ours_plain * 1e3, std_plain / ours_plain, pdq_plain / ours_plain,
                   spread_plain / ours_plain, ours_home * 1e3, std_home / ours_home, pdq_home / ours_home);
            fflush(stdout);
        }
    }
}

}  // namespace

int Run_Value_Bench(const std::string& dir, bool full) {
    void* ws = aligned_alloc(16, SORTLIB_WORKSPACE_BYTES);
    printf("peer time / our time (above 1: ours faster)\n");
    Bench_Type<int32_t>(dir, "Int4", full, ws);
    Bench_Type<uint32_t>(dir, "Uint4", full, ws);
    Bench_Type<int64_t>(dir, "Int8", full, ws);
    Bench_Type<float>(dir, "Real4", full, ws);
    Bench_Type<double>(dir, "Real8", full, ws);
    free(ws);
    return 0;
}

#ifdef VALUE_BENCH_MAIN
int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: value_bench <library directory> [--full]\n");
        return 2;
    }
    return Run_Value_Bench(argv[1], argc > 2 && strcmp(argv[2], "--full") == 0);
}
#endif
