// The record and row sorts (Duokey_<T1>_<T2>_Inc, Lattix_<T>_Inc) against
// stable permutations of record numbers built by library sorts with the same
// lexicographic comparison, field by field:
//   stable_sort  std::stable_sort of an index array
//   spinsort     boost::sort::spinsort of the same (stable)
// Inputs: every field uniform, or (input "16-values") the leading fields drawn from 16 values
// (the last field uniform), so that most comparisons reach later fields.
// Sizes 10^3 to 10^6 (larger sizes given with --sizes are left out: the
// peers take long there).
#include <boost/sort/spinsort/spinsort.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>

#include "bench.hpp"
#include "include/sortlib.h"

namespace {

using Export = int32_t(__attribute__((stdcall)) *)(Sort_Control*, const void*, const void*, uint32_t*);

template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A field value from 64 random bits: integers take the bits, floats a
// uniform value in [-1e6, 1e6).
template <class T>
T From_Bits(uint64_t bits) {
    if constexpr (std::is_floating_point_v<T>)
        return T((double(bits >> 11) / double(uint64_t(1) << 53)) * 2e6 - 1e6);
    else
        return T(bits);
}

enum class Distribution { Uniform, Few_Leading };
const char* Name(Distribution d) { return d == Distribution::Uniform ? "uniform" : "few-lead"; }

// Records of a fields of T1 and b of T2 (rows: b = 0).
template <class T1, class T2>
struct Case {
    const char* library;
    const char* label;
    bool rows;
    uint32_t a, b;

    uint32_t Width() const { return a * uint32_t(sizeof(T1)) + b * uint32_t(sizeof(T2)); }

    std::vector<uint8_t> Generate(Distribution d, uint32_t n) const {
        std::mt19937_64 random(12345 + n);
        std::vector<uint64_t> few(16);
        for (uint64_t& v : few) v = random();
        std::vector<uint8_t> data(size_t(n) * Width());
        const uint32_t fields = a + b;
        for (uint32_t r = 0; r < n; ++r) {
            uint8_t* p = data.data() + size_t(r) * Width();
            for (uint32_t f = 0; f < fields; ++f) {
                const bool last = f + 1 == fields;
                const uint64_t bits = d == Distribution::Few_Leading && !last ? few[random() % 16] : random();
                if (f < a) {
                    const T1 v = From_Bits<T1>(bits);
                    std::memcpy(p, &v, sizeof v);
                    p += sizeof v;
                } else {
                    const T2 v = From_Bits<T2>(bits);
                    std::memcpy(p, &v, sizeof v);
                    p += sizeof v;
                }
            }
        }
        return data;
    }

    // Record x before record y, field by field (no NaNs in these inputs).
    bool Before(const uint8_t* x, const uint8_t* y) const {
        for (uint32_t f = 0; f < a; ++f) {
            const T1 u = Load<T1>(x + f * sizeof(T1)), v = Load<T1>(y + f * sizeof(T1));
            if (u < v) return true;
            if (v < u) return false;
        }
        x += a * sizeof(T1);
        y += a * sizeof(T1);
        for (uint32_t f = 0; f < b; ++f) {
            const T2 u = Load<T2>(x + f * sizeof(T2)), v = Load<T2>(y + f * sizeof(T2));
            if (u < v) return true;
            if (v < u) return false;
        }
        return false;
    }
};

template <class T1, class T2>
void Bench_Case(const Case<T1, T2>& c, const bench::Options& options, bench::Table& table) {
    const Export ours = reinterpret_cast<Export>(bench::Find_Export(c.library, c.library));
    if (ours == nullptr) return;
    // The two shapes of this suite: uniform and few distinct leading values.
    for (bench::Input input : {bench::Input::Uniform, bench::Input::Distinct16}) {
        const Distribution d = input == bench::Input::Uniform ? Distribution::Uniform : Distribution::Few_Leading;
        for (uint32_t n : options.sizes) {
            if (n > 1000000) continue;
            if (!options.Selected(std::string("records ") + c.library + " " + c.label + " " + Name(d), input, n))
                continue;
            const std::vector<uint8_t> data = c.Generate(d, n);
            const uint32_t width = c.Width();
            std::vector<uint32_t> out(n), reference(n);
            const Record_Shape record{n, c.a, c.b};
            const Row_Shape row_shape{n, c.a};
            const void* shape = c.rows ? static_cast<const void*>(&row_shape) : static_cast<const void*>(&record);
            const auto before = [&](uint32_t x, uint32_t y) {
                return c.Before(data.data() + size_t(x) * width, data.data() + size_t(y) * width);
            };
            // The reference permutation, built once outside the timing.
            std::iota(reference.begin(), reference.end(), 0u);
            std::stable_sort(reference.begin(), reference.end(), before);

            bench::Row row{"records", std::string(c.library) + " " + c.label, Name(d), n, 0,
                           std::vector<double>(table.columns.size()), ""};
            const auto check = [&] { return out == reference; };
            const auto time = [&](int column, const std::function<void()>& run) {
                std::fill(out.begin(), out.end(), ~0u);
                bench::Measure(options, row, column, column < 0 ? "ours" : table.columns[column].name, nullptr,
                               run, check);
            };
            int32_t status = 0;
            time(-1, [&] {
                Sort_Control control{bench::Workspace_Address(), 1, 0, 0, 0, 0, 0};
                status |= ours(&control, shape, data.data(), out.data());
            });
            if (status != 0) row.failures += "ours (status)";
            if (!options.ours_only) {
                time(0, [&] {
                    std::iota(out.begin(), out.end(), 0u);
                    std::stable_sort(out.begin(), out.end(), before);
                });
                time(1, [&] {
                    std::iota(out.begin(), out.end(), 0u);
                    boost::sort::spinsort(out.begin(), out.end(), before);
                });
            }
            table.Add(row);
        }
    }
}

}  // namespace

namespace bench_suites {

void Records_Suite(const bench::Options& options, bench::Table& table) {
    table.title = "Record and row sorts (peers: stable sorts of record numbers, same comparison)";
    table.columns = {{"stable_sort"}, {"spinsort"}};
    Bench_Case(Case<int64_t, double>{"Duokey_Int8_Real8_Inc", "1+1", false, 1, 1}, options, table);
    Bench_Case(Case<int64_t, double>{"Duokey_Int8_Real8_Inc", "3+1", false, 3, 1}, options, table);
    Bench_Case(Case<uint32_t, int32_t>{"Duokey_Uint4_Int4_Inc", "2+2", false, 2, 2}, options, table);
    Bench_Case(Case<float, double>{"Duokey_Real4_Real8_Inc", "2+1", false, 2, 1}, options, table);
    Bench_Case(Case<uint8_t, int32_t>{"Duokey_Byte_Int4_Inc", "8+1", false, 8, 1}, options, table);
    Bench_Case(Case<double, double>{"Lattix_Real8_Inc", "4col", true, 4, 0}, options, table);
    Bench_Case(Case<int32_t, int32_t>{"Lattix_Int4_Inc", "1col", true, 1, 0}, options, table);
    Bench_Case(Case<int32_t, int32_t>{"Lattix_Int4_Inc", "8col", true, 8, 0}, options, table);
}

}  // namespace bench_suites
