// The numeric keys and input shapes the suites share, so every suite times
// the same data for the same (key, input, size).
#pragma once
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Per key type: its library name and its order image, an unsigned integer
// whose order is the key's ascending order (the inputs hold no NaN and no -0).
template <class Key> struct Info;
template <> struct Info<uint8_t>  { static constexpr const char* Name = "Byte";  static constexpr bool Floating = false; using Image = uint8_t; };
template <> struct Info<int32_t>  { static constexpr const char* Name = "Int4";  static constexpr bool Floating = false; using Image = uint32_t; };
template <> struct Info<uint32_t> { static constexpr const char* Name = "Uint4"; static constexpr bool Floating = false; using Image = uint32_t; };
template <> struct Info<int64_t>  { static constexpr const char* Name = "Int8";  static constexpr bool Floating = false; using Image = uint64_t; };
template <> struct Info<float>    { static constexpr const char* Name = "Real4"; static constexpr bool Floating = true;  using Image = uint32_t; };
template <> struct Info<double>   { static constexpr const char* Name = "Real8"; static constexpr bool Floating = true;  using Image = uint64_t; };

template <class Key>
using Image_Of = typename Info<Key>::Image;

// The order image of a key; descending order complements it.
template <class Key>
inline Image_Of<Key> Image(Key key, bool descending) {
    using I = Image_Of<Key>;
    I bits;
    memcpy(&bits, &key, sizeof bits);
    constexpr I top = I(I(1) << (sizeof(I) * 8 - 1));
    if constexpr (Info<Key>::Floating)
        bits ^= (bits & top) ? I(~I(0)) : top;
    else if constexpr (std::is_signed_v<Key>)
        bits ^= top;
    return descending ? I(~bits) : bits;
}

// The input shapes.  Sorted, reversed, swapped and organ-pipe inputs are
// built from the uniform keys.
enum class Input { Uniform, Normal, Distinct16, Sorted, Reversed, Swaps, Organ_Pipe, Zipf };
constexpr Input All_Inputs[] = {Input::Uniform, Input::Normal,     Input::Distinct16, Input::Sorted,
                                Input::Reversed, Input::Swaps, Input::Organ_Pipe, Input::Zipf};
inline const char* Name(Input d) {
    switch (d) {
        case Input::Uniform: return "uniform";
        case Input::Normal: return "normal";
        case Input::Distinct16: return "16-values";
        case Input::Sorted: return "sorted";
        case Input::Reversed: return "reversed";
        case Input::Swaps: return "1%-swaps";
        case Input::Organ_Pipe: return "organ-pipe";
        case Input::Zipf: return "zipf";
    }
    return "?";
}

// A bijection on 64-bit words that spreads neighbouring numbers.
inline uint64_t Mix(uint64_t x) {
    x ^= x >> 31;
    x *= 0x7FB5D329728EA185ull;
    x ^= x >> 27;
    x *= 0x81DADEF4BC2DD44Dull;
    return x ^ (x >> 33);
}

// A key from 64 random bits: integers over their whole type, floating keys
// in [0, 1).
template <class Key>
Key From_Bits(uint64_t bits) {
    if constexpr (std::is_same_v<Key, float>)
        return float(bits >> 40) * 0x1p-24f;
    else if constexpr (std::is_same_v<Key, double>)
        return double(bits >> 11) * 0x1p-53;
    else
        return Key(bits);
}

// A normally distributed key: floating keys N(0, 1); integers N(middle of
// the type, 2^(bits - 8)), bytes N(128, 32) clamped to 0..255.
template <class Key>
Key From_Normal(double x) {
    if constexpr (Info<Key>::Floating) {
        const Key k = Key(x);
        return k == 0 ? Key(0) : k;  // never -0
    } else if constexpr (sizeof(Key) == 1) {
        return Key(std::min(255.0, std::max(0.0, std::round(128 + 32 * x))));
    } else {
        const double v = std::ldexp(std::min(100.0, std::max(-100.0, x)), sizeof(Key) * 8 - 8);
        const int64_t i = int64_t(std::llround(v));
        return std::is_signed_v<Key> ? Key(i) : Key(uint64_t(i) + (uint64_t(1) << (sizeof(Key) * 8 - 1)));
    }
}

template <class Key>
std::vector<Key> Generate(Input d, uint32_t n) {
    std::mt19937_64 r(uint64_t(n) * 31 + uint32_t(d));
    std::vector<Key> keys(n);
    auto less = [](Key a, Key b) { return Image(a, false) < Image(b, false); };
    switch (d) {
        case Input::Uniform:
        case Input::Sorted:
        case Input::Reversed:
        case Input::Swaps:
        case Input::Organ_Pipe:
            for (Key& k : keys) k = From_Bits<Key>(r());
            if (d == Input::Uniform) break;
            std::sort(keys.begin(), keys.end(), less);
            if (d == Input::Reversed) std::reverse(keys.begin(), keys.end());
            if (d == Input::Organ_Pipe) {
                // Ascending then descending: the even-ranked keys up, the odd-ranked down.
                std::vector<Key> pipe(n);
                for (uint32_t i = 0; i < n; ++i) pipe[(i & 1) ? n - 1 - i / 2 : i / 2] = keys[i];
                keys.swap(pipe);
            }
            if (d == Input::Swaps)
                for (uint32_t s = 0; s < n / 100; ++s) std::swap(keys[r() % n], keys[r() % n]);
            break;
        case Input::Distinct16: {
            Key pool[16];
            for (Key& k : pool) k = From_Bits<Key>(r());
            for (Key& k : keys) k = pool[r() % 16];
            break;
        }
        case Input::Normal: {
            std::normal_distribution<double> normal;
            for (Key& k : keys) k = From_Normal<Key>(normal(r));
            break;
        }
        case Input::Zipf: {
            // Rank k of m with probability about proportional to 1/k (k = m^u for
            // uniform u), each rank its own scattered key.
            const double m = sizeof(Key) == 1 ? 256.0 : double(1 << 20);
            std::uniform_real_distribution<double> u(0.0, 1.0);
            for (Key& k : keys) {
                const uint64_t rank = uint64_t(std::pow(m, u(r)));
                if constexpr (sizeof(Key) == 1)
                    k = Key((rank - 1) * 167);
                else
                    k = From_Bits<Key>(Mix(rank));
            }
            break;
        }
    }
    return keys;
}

}  // namespace bench
