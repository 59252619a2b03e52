// The one order of NUL-terminated byte strings, shared by every library that
// sorts, groups or looks up strings: bytes compared as unsigned numbers, up
// to and including the first NUL, so a proper prefix comes before its
// extensions.  No locale, no length taken in advance, no byte read past the
// first difference or the terminator.  Ties are the user's to break.
#pragma once
#include <stdint.h>

#include "kernel/direction.hpp"
#include "kernel/frame.hpp"

namespace kernel {

// Negative, zero or positive as s is smaller than, equal to or larger than t,
// both read from the given bytes on.
inline int String_Compare_Bytes(const uint8_t* s, const uint8_t* t) {
    for (;;) {
        const int x = s[0], y = t[0];
        if (x != y) return x - y;
        if (x == 0) return 0;
        const int x1 = s[1], y1 = t[1];
        if (x1 != y1) return x1 - y1;
        if (x1 == 0) return 0;
        s += 2;
        t += 2;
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
    // Two strings, direction applied: negative when s comes first.
    static int Compare_In_Order(uint32_t s, uint32_t t) {
        return D == Direction::Inc ? Compare_Strings(s, t) : Compare_Strings(t, s);
    }
    // The keys alone, direction applied.
    static int Compare_Keys(uint32_t a, uint32_t b) { return Compare_In_Order(String_Of(a), String_Of(b)); }
};

}  // namespace kernel
