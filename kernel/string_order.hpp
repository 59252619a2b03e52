// The one order of NUL-terminated byte strings, shared by every library that
// sorts, groups or looks up strings: bytes compared as unsigned numbers, up
// to and including the first NUL, so a proper prefix comes before its
// extensions.  No locale, no length taken in advance, no byte used past the
// first difference or the terminator, and none read outside the pages that
// hold the strings' bytes.  Ties are the user's to break.
#pragma once
#include <emmintrin.h>
#include <stdint.h>

#include "kernel/direction.hpp"
#include "kernel/frame.hpp"

namespace kernel {

// Bytes compared at a time, and the protection granule they must stay in.
constexpr uint32_t String_Step = 16;
constexpr uint32_t String_Page = 4096;

// Whether a step of String_Step bytes from p would reach the next page.
inline bool Step_Leaves_Page(const uint8_t* p) {
    return (uint32_t(uintptr_t(p)) & (String_Page - 1)) > String_Page - String_Step;
}

// Negative, zero or positive as s is smaller than, equal to or larger than t,
// both read from the given bytes on.  Sixteen bytes of each string at a time,
// the first byte that differs or ends s deciding; a step that would reach
// into the next page of either string goes byte by byte instead, so every
// byte read past a terminator or difference lies in a page that holds a byte
// of the string, and no read can fault that a bytewise one would not.
// Vector reads may cover bytes past the terminator: not instrumented.
__attribute__((no_sanitize("address"))) inline int String_Compare_Bytes(const uint8_t* s, const uint8_t* t) {
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        if (Step_Leaves_Page(s) | Step_Leaves_Page(t)) {
            for (uint32_t k = 0; k < String_Step; ++k) {
                const int x = s[k], y = t[k];
                if (x != y) return x - y;
                if (x == 0) return 0;
            }
        } else {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
            // 0 exactly where the bytes differ or s ends.
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(x, y), x);
            const uint32_t stop = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(same, zero)));
            if (stop != 0) {
                const uint32_t k = uint32_t(__builtin_ctz(stop));
                return int(s[k]) - int(t[k]);
            }
        }
        s += String_Step;
        t += String_Step;
    }
}

// Whole strings, from byte 0.  One string against itself needs no reading.
inline int String_Compare(uint32_t s, uint32_t t) {
    if (s == t) return 0;
    return String_Compare_Bytes(At<const uint8_t>(s), At<const uint8_t>(t));
}

// From byte 1: only for two strings known to share a byte 0 that is not NUL
// (one first-byte bucket); byte 0 is never read.
inline int String_Tail_Compare(uint32_t s, uint32_t t) {
    if (s == t) return 0;
    return String_Compare_Bytes(At<const uint8_t>(s) + 1, At<const uint8_t>(t) + 1);
}

// Where a comparison starts, and what an item is.
enum class String_From { Byte_0, Byte_1 };
enum class String_Item { Pointer, Key_Address };

// The keys of kernel::Address_Set for string items: string pointers (ties by
// pointer value) or addresses of key slots holding them (ties by address).
// Dec reads the same comparison the other way round.
template <String_From From, String_Item What, Direction D>
struct String_Keys {
    static constexpr uint32_t Largest_Run = 1024;

    static uint32_t String_Of(uint32_t item) {
        if constexpr (What == String_Item::Key_Address)
            return *At<const uint32_t>(item);
        else
            return item;
    }
    static int Compare_Strings(uint32_t s, uint32_t t) {
        if constexpr (From == String_From::Byte_1)
            return String_Tail_Compare(s, t);
        else
            return String_Compare(s, t);
    }
    // The string's first bytes will be read soon.
    static void Prefetch(uint32_t item) { __builtin_prefetch(At<const uint8_t>(String_Of(item))); }
    // Two strings, direction applied: negative when s comes first.
    static int Compare_In_Order(uint32_t s, uint32_t t) {
        return D == Direction::Inc ? Compare_Strings(s, t) : Compare_Strings(t, s);
    }
    // The keys alone, direction applied.
    static int Compare_Keys(uint32_t a, uint32_t b) { return Compare_In_Order(String_Of(a), String_Of(b)); }
};

}  // namespace kernel
