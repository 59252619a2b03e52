// Reference points the suites time next to ours: short stable LSD radix
// sorts (8-bit digits, passes whose digit is the same for every key skipped)
// of values and of (key, element number) pairs, and Highway's vqsort where
// the build found it.
#pragma once
#include <stdint.h>
#include <string.h>

#include <numeric>
#include <type_traits>
#include <vector>

#include "bench_keys.hpp"

#ifdef BENCH_HAVE_VQSORT
#include <hwy/contrib/sort/vqsort.h>
#endif

namespace bench {

// The digit counts of every byte of the images and the bytes that need a
// pass (not the same digit for every key).
template <class Image>
struct Radix_Counts {
    static constexpr int Digits = sizeof(Image);
    uint32_t count[Digits][256];
    int passes[Digits];
    int pass_count = 0;

    template <class Image_At>
    Radix_Counts(uint32_t n, Image_At image_at) {
        memset(count, 0, sizeof count);
        for (uint32_t i = 0; i < n; ++i) {
            const Image v = image_at(i);
            for (int d = 0; d < Digits; ++d) ++count[d][(v >> (8 * d)) & 255];
        }
        const Image first = image_at(0);
        for (int d = 0; d < Digits; ++d)
            if (count[d][(first >> (8 * d)) & 255] != n) passes[pass_count++] = d;
    }
    // The counts of a digit turned into first positions.
    uint32_t* Offsets(int d) {
        uint32_t sum = 0;
        for (uint32_t& c : count[d]) {
            const uint32_t k = c;
            c = sum;
            sum += k;
        }
        return count[d];
    }
};

// Stable LSD radix sort of n keys by their order image from `in` into `out`
// (in == out sorts in place), using `scratch` for n keys.
template <class Key>
void Radix_Values(const Key* in, Key* out, Key* scratch, uint32_t n, bool descending) {
    if (n == 0) return;
    Radix_Counts<Image_Of<Key>> c(n, [&](uint32_t i) { return Image(in[i], descending); });
    if (c.pass_count == 0) {
        if (in != out) memcpy(out, in, n * sizeof(Key));
        return;
    }
    // The passes alternate between out and scratch and end in out.
    const Key* src = in;
    if (in == out && c.pass_count % 2 == 1) {
        memcpy(scratch, in, n * sizeof(Key));
        src = scratch;
    }
    for (int p = 0; p < c.pass_count; ++p) {
        Key* dst = (c.pass_count - p) % 2 == 1 ? out : scratch;
        const int shift = 8 * c.passes[p];
        uint32_t* next = c.Offsets(c.passes[p]);
        for (uint32_t i = 0; i < n; ++i) {
            const Key k = src[i];
            dst[next[(Image(k, descending) >> shift) & 255]++] = k;
        }
        src = dst;
    }
}

// An (order image, element number) pair of the permutation peers.
template <class Image>
struct Pair {
    Image image;
    uint32_t index;
};

// Stable LSD radix sort of (image, element number) pairs: the sort
// permutation of n keys into out.  The first pass reads the keys, the last
// writes element numbers only; a and b hold n pairs each.
template <class Key>
void Radix_Permutation(const Key* keys, uint32_t* out, Pair<Image_Of<Key>>* a, Pair<Image_Of<Key>>* b, uint32_t n,
                       bool descending) {
    using P = Pair<Image_Of<Key>>;
    if (n == 0) return;
    Radix_Counts<Image_Of<Key>> c(n, [&](uint32_t i) { return Image(keys[i], descending); });
    if (c.pass_count == 0) {
        std::iota(out, out + n, 0u);
        return;
    }
    P* src = nullptr;
    for (int p = 0; p < c.pass_count; ++p) {
        const bool last = p == c.pass_count - 1;
        const int shift = 8 * c.passes[p];
        uint32_t* next = c.Offsets(c.passes[p]);
        P* dst = p % 2 == 0 ? a : b;
        if (p == 0) {
            for (uint32_t i = 0; i < n; ++i) {
                const auto v = Image(keys[i], descending);
                const uint32_t at = next[(v >> shift) & 255]++;
                if (last)
                    out[at] = i;
                else
                    dst[at] = P{v, i};
            }
        } else if (last) {
            for (uint32_t i = 0; i < n; ++i) out[next[(src[i].image >> shift) & 255]++] = src[i].index;
        } else {
            for (uint32_t i = 0; i < n; ++i) dst[next[(src[i].image >> shift) & 255]++] = src[i];
        }
        src = dst;
    }
}

#ifdef BENCH_HAVE_VQSORT
// One sorter for the whole run (it owns its buffers).
inline const hwy::Sorter& Vqsort() {
    static const hwy::Sorter sorter;
    return sorter;
}

template <class T>
inline void Vqsort(T* data, uint32_t n, bool descending) {
    if (descending)
        Vqsort()(data, n, hwy::SortDescending());
    else
        Vqsort()(data, n, hwy::SortAscending());
}
#endif

}  // namespace bench
