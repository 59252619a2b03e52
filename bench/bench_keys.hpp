// The numeric keys and input distributions the suites share, so every suite
// times the same data for the same (key, distribution, size).
#pragma once
#include <stdint.h>

#include <algorithm>
#include <random>
#include <vector>

namespace bench {

// An x87 extended value in a 16-byte slot (bytes 10-15 carry nothing).
struct alignas(16) Real10 {
    long double v;
};
static_assert(sizeof(Real10) == 16, "Real10 slot");

template <class Key> struct Info;
template <> struct Info<int32_t>  { static constexpr const char* Name = "Int4";   static constexpr bool Floating = false; using Value = int32_t; };
template <> struct Info<uint32_t> { static constexpr const char* Name = "Uint4";  static constexpr bool Floating = false; using Value = uint32_t; };
template <> struct Info<int64_t>  { static constexpr const char* Name = "Int8";   static constexpr bool Floating = false; using Value = int64_t; };
template <> struct Info<float>    { static constexpr const char* Name = "Real4";  static constexpr bool Floating = true;  using Value = float; };
template <> struct Info<double>   { static constexpr const char* Name = "Real8";  static constexpr bool Floating = true;  using Value = double; };
template <> struct Info<Real10>   { static constexpr const char* Name = "Real10"; static constexpr bool Floating = true;  using Value = long double; };

template <class Key> inline typename Info<Key>::Value Value(const Key& k) { return k; }
template <> inline long double Value<Real10>(const Real10& k) { return k.v; }

template <class Key> Key Make(long double x);
template <> inline int32_t Make<int32_t>(long double x) { return int32_t(x); }
template <> inline uint32_t Make<uint32_t>(long double x) { return uint32_t(x); }
template <> inline int64_t Make<int64_t>(long double x) { return int64_t(x); }
template <> inline float Make<float>(long double x) { return float(x); }
template <> inline double Make<double>(long double x) { return double(x); }
template <> inline Real10 Make<Real10>(long double x) { return Real10{x}; }

enum class Distribution { Uniform, Sorted, Reversed, Distinct16, Normal };
inline const char* Name(Distribution d) {
    switch (d) {
        case Distribution::Uniform: return "uniform";
        case Distribution::Sorted: return "sorted";
        case Distribution::Reversed: return "reversed";
        case Distribution::Distinct16: return "16-values";
        case Distribution::Normal: return "normal";
    }
    return "?";
}

// The distributions of a key type: normal only for floating keys.
template <class Key>
std::vector<Distribution> Distributions() {
    std::vector<Distribution> d = {Distribution::Uniform, Distribution::Sorted, Distribution::Reversed,
                                   Distribution::Distinct16};
    if (Info<Key>::Floating) d.push_back(Distribution::Normal);
    return d;
}

// Integers: uniform over the whole type; floating keys: uniform in [0, 1).
template <class Key>
Key Uniform(std::mt19937_64& r) {
    if constexpr (Info<Key>::Floating) {
        return Make<Key>((long double)r() * 0x1p-64L);
    } else {
        return Key(r());
    }
}

template <class Key>
std::vector<Key> Generate(Distribution d, uint32_t n) {
    std::mt19937_64 r(n * 31 + uint32_t(d));
    std::vector<Key> keys(n);
    auto less = [](const Key& a, const Key& b) { return Value(a) < Value(b); };
    switch (d) {
        case Distribution::Uniform:
        case Distribution::Sorted:
        case Distribution::Reversed:
            for (Key& k : keys) k = Uniform<Key>(r);
            if (d == Distribution::Sorted) std::sort(keys.begin(), keys.end(), less);
            if (d == Distribution::Reversed) std::sort(keys.rbegin(), keys.rend(), less);
            break;
        case Distribution::Distinct16: {
            Key pool[16];
            for (Key& k : pool) k = Uniform<Key>(r);
            for (Key& k : keys) k = pool[r() % 16];
            break;
        }
        case Distribution::Normal: {
            std::normal_distribution<double> normal;
            for (Key& k : keys) k = Make<Key>(normal(r));
            break;
        }
    }
    return keys;
}

}  // namespace bench
