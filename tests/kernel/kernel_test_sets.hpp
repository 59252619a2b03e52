// Comparator sets, input patterns, references and guard-page blocks shared by
// the kernel unit tests.
#pragma once
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kernel/comparator_set.hpp"

namespace kernel_test {

inline uint32_t Address_Of(const void* p) { return uint32_t(uintptr_t(p)); }

// ---- value sets: items are the keys themselves ----

template <uint32_t Largest>
struct Int_Values {
    using Item = int32_t;
    static constexpr uint32_t Largest_Run = Largest;
    static bool Before(const Item& a, const Item& b) { return a < b; }
    static void Move(Item& d, const Item& s) { d = s; }
};

// A value item whose tag the order ignores: equal keys may come out in any
// order, but every tag must come out exactly once.
struct Tagged {
    int32_t key;
    uint32_t tag;
};
struct Tagged_Values {
    using Item = Tagged;
    static constexpr uint32_t Largest_Run = 1024;
    static bool Before(const Item& a, const Item& b) { return a.key > b.key; }  // descending
    static void Move(Item& d, const Item& s) { d = s; }
};

// A 16-byte slot of which only bytes 0 to 9 are moved, like a Real10 slot.
struct Slot {
    int32_t key;
    uint32_t tag;
    uint16_t extra;
    uint8_t pad[6];
};
static_assert(sizeof(Slot) == 16);
struct Slot_Values {
    using Item = Slot;
    static constexpr uint32_t Largest_Run = 1024;
    static bool Before(const Item& a, const Item& b) { return a.key < b.key; }
    static void Move(Item& d, const Item& s) { memcpy(&d, &s, 10); }
};

// ---- address sets: items are addresses of int32 keys ----

template <uint32_t Largest, bool Descending = false>
struct Int_Keys {
    static constexpr uint32_t Largest_Run = Largest;
    static int Compare_Keys(uint32_t a, uint32_t b) {
        const int32_t x = *reinterpret_cast<const int32_t*>(uintptr_t(a));
        const int32_t y = *reinterpret_cast<const int32_t*>(uintptr_t(b));
        const int c = (x > y) - (x < y);
        return Descending ? -c : c;
    }
};
template <uint32_t Largest, bool Descending = false>
using Int_Key_Addresses = kernel::Address_Set<Int_Keys<Largest, Descending>>;

// A comparison that answers at random, like a broken callback.  Never
// dereferences the items.
inline std::mt19937& Chaos_Source() {
    static std::mt19937 source(12345);
    return source;
}
template <uint32_t Largest>
struct Chaos_Keys {
    static constexpr uint32_t Largest_Run = Largest;
    static int Compare_Keys(uint32_t, uint32_t) { return int(Chaos_Source()() % 3) - 1; }
};
template <uint32_t Largest>
using Chaos_Addresses = kernel::Address_Set<Chaos_Keys<Largest>>;

// ---- input patterns ----

enum class Pattern { Sorted, Reversed, All_Equal, Few_Distinct, Random, Organ_Pipe };
inline const Pattern All_Patterns[] = {Pattern::Sorted,       Pattern::Reversed, Pattern::All_Equal,
                                       Pattern::Few_Distinct, Pattern::Random,   Pattern::Organ_Pipe};

inline std::string Name(Pattern p) {
    switch (p) {
        case Pattern::Sorted: return "sorted";
        case Pattern::Reversed: return "reversed";
        case Pattern::All_Equal: return "all-equal";
        case Pattern::Few_Distinct: return "few-distinct";
        case Pattern::Random: return "random";
        case Pattern::Organ_Pipe: return "organ-pipe";
    }
    return "?";
}

inline std::vector<int32_t> Make_Keys(Pattern p, uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> keys(n);
    for (uint32_t k = 0; k < n; ++k) {
        switch (p) {
            case Pattern::Sorted: keys[k] = int32_t(k) - int32_t(n / 2); break;
            case Pattern::Reversed: keys[k] = int32_t(n - k) * 3; break;
            case Pattern::All_Equal: keys[k] = 7; break;
            case Pattern::Few_Distinct: keys[k] = int32_t(rng() % 3) - 1; break;
            case Pattern::Random: keys[k] = int32_t(rng()); break;
            case Pattern::Organ_Pipe: keys[k] = int32_t(k < n / 2 ? k : n - k); break;
        }
    }
    return keys;
}

// Addresses of the keys, in ascending order (as a scatter leaves a bucket).
inline std::vector<uint32_t> Addresses(const std::vector<int32_t>& keys) {
    std::vector<uint32_t> items(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) items[k] = Address_Of(&keys[k]);
    return items;
}

// The order of a stable sort of the keys: by key in the set's direction,
// equal keys by ascending address.
template <bool Descending = false>
std::vector<uint32_t> Stable_Reference(std::vector<uint32_t> items) {
    std::sort(items.begin(), items.end());
    std::stable_sort(items.begin(), items.end(), [](uint32_t a, uint32_t b) {
        const int32_t x = *reinterpret_cast<const int32_t*>(uintptr_t(a));
        const int32_t y = *reinterpret_cast<const int32_t*>(uintptr_t(b));
        return Descending ? y < x : x < y;
    });
    return items;
}

// ---- guard pages ----

// A block of whole pages between two inaccessible pages: touching a byte
// before Low() or from High() on faults.
class Guarded_Block {
public:
    explicit Guarded_Block(size_t bytes) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        inner_ = (bytes + page_ - 1) / page_ * page_;
        base_ = static_cast<uint8_t*>(
            mmap(nullptr, inner_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + page_ + inner_, page_, PROT_NONE);
    }
    ~Guarded_Block() { munmap(base_, inner_ + 2 * page_); }
    Guarded_Block(const Guarded_Block&) = delete;
    Guarded_Block& operator=(const Guarded_Block&) = delete;

    bool Ok() const { return base_ != MAP_FAILED; }
    uint8_t* Low() const { return base_ + page_; }
    uint8_t* High() const { return base_ + page_ + inner_; }

private:
    size_t page_ = 0, inner_ = 0;
    uint8_t* base_ = nullptr;
};

}  // namespace kernel_test
