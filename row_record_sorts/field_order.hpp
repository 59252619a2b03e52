// The order of records and rows: one definition of "before" and "equal" for
// the record sorts, the row sorts and everything that later compares their
// items (group tables, lookups).
//
// Items are addresses.  A record's item is the address of its second block,
// so its first-block fields lie at negative offsets from it and its
// second-block fields at offsets 0, s2, ...; a row's item is the address of
// its last element, so its columns lie at offsets -(columns - 1) s .. 0.
//
// Interface:
//
//   Field types: Byte_Field, Int4_Field, Uint4_Field, Int8_Field,
//   Real4_Field, Real8_Field, Real10_Field.  Each gives Size (the step
//   between fields: 1, 4, 8, 16), Limit (the largest field count, 0x7FFFFFFF
//   >> log2 Size), Key_Type (the code of the group tables) and
//   Compare(x, y): the ascending sign (-1, 0, 1) of the elements at the two
//   addresses.
//
//   Field_Run<F, D>::Compare(x, y, from, to): the fields of type F at
//   offsets from, from + Size, ... up to but not including to, read from
//   both items; the sign of the first unequal pair, mirrored for Dec; 0 when
//   all are equal (or from == to).  from and to are byte offsets from the
//   items, to - from a multiple of Size.
//
//   Record_Order<F1, F2, D>::Compare(x, y, first_from, first_to, second_to):
//   first-block fields [first_from, first_to), then second-block fields
//   [0, second_to).  The sort compares [Start_Field_Offset, 0) and
//   [0, b s2); a group table of first_compared and second_compared fields
//   compares [-a s1, (first_compared - a) s1) and [0, second_compared s2).
//
//   Row_Order<F, D>::Compare(x, y, from, to): columns [from, to); the sort
//   compares [Start_Field_Offset, s), a prefix of c columns
//   [-(columns - 1) s, (c - columns + 1) s).
//
// The results order keys alone: items with equal keys are told apart by
// their addresses (kernel::Address_Set), ascending in both directions.
//
// Floating fields compare by the project's one total order
// (kernel/numeric_order.hpp) on integer images of their bits: -0 equals +0,
// NaNs sit beyond the infinities of their sign, malformed Real10 encodings
// order like NaNs.  No comparison uses the floating-point unit, so none can
// trap and the caller's modes (denormals-are-zero included) change nothing.
#pragma once
#include <stdint.h>

#include "kernel/direction.hpp"
#include "kernel/frame.hpp"
#include "kernel/numeric_order.hpp"

namespace row_record_sorts {

using kernel::At;
using kernel::Direction;

namespace field_detail {

template <class T>
inline T Load(uint32_t address) {
    T v;
    __builtin_memcpy(&v, At<const uint8_t>(address), sizeof v);
    return v;
}

template <class T>
inline int Sign(T x, T y) {
    return int(y < x) - int(x < y);
}

}  // namespace field_detail

struct Byte_Field {
    static constexpr uint32_t Size = 1, Limit = 0x7FFFFFFF, Key_Type = 0;
    static int Compare(uint32_t x, uint32_t y) { return field_detail::Sign(*At<const uint8_t>(x), *At<const uint8_t>(y)); }
};

struct Int4_Field {
    static constexpr uint32_t Size = 4, Limit = 0x1FFFFFFF, Key_Type = 1;
    static int Compare(uint32_t x, uint32_t y) {
        return field_detail::Sign(*At<const int32_t>(x), *At<const int32_t>(y));
    }
};

struct Uint4_Field {
    static constexpr uint32_t Size = 4, Limit = 0x1FFFFFFF, Key_Type = 2;
    static int Compare(uint32_t x, uint32_t y) {
        return field_detail::Sign(*At<const uint32_t>(x), *At<const uint32_t>(y));
    }
};

// The floating images are the branch-free ones of kernel/numeric_order.hpp:
// random signs cost no mispredicted branches.
struct Real4_Field {
    static constexpr uint32_t Size = 4, Limit = 0x1FFFFFFF, Key_Type = 3;
    static int Compare(uint32_t x, uint32_t y) {
        using kernel::Order_Image_Real4;
        return field_detail::Sign(Order_Image_Real4(*At<const uint32_t>(x)), Order_Image_Real4(*At<const uint32_t>(y)));
    }
};

struct Real8_Field {
    static constexpr uint32_t Size = 8, Limit = 0x0FFFFFFF, Key_Type = 4;
    static int Compare(uint32_t x, uint32_t y) {
        using kernel::Real8_Halves;
        const auto a = Real8_Halves(x), b = Real8_Halves(y);
        const int high = field_detail::Sign(a.high, b.high);
        return high != 0 ? high : field_detail::Sign(a.low, b.low);
    }
};

// The value in the first 10 bytes of a 16-byte slot; bytes 10 to 15 are never read.
struct Real10_Field {
    static constexpr uint32_t Size = 16, Limit = 0x07FFFFFF, Key_Type = 5;
    static int Compare(uint32_t x, uint32_t y) {
        const kernel::Real10_Image a = kernel::Order_Image_Real10(At<const void>(x));
        const kernel::Real10_Image b = kernel::Order_Image_Real10(At<const void>(y));
        return int(b < a) - int(a < b);
    }
};

struct Int8_Field {
    static constexpr uint32_t Size = 8, Limit = 0x0FFFFFFF, Key_Type = 6;
    static int Compare(uint32_t x, uint32_t y) {
        return field_detail::Sign(field_detail::Load<int64_t>(x), field_detail::Load<int64_t>(y));
    }
};

// A run of fields of one type, compared pair by pair up to the first
// difference.
template <class F, Direction D>
struct Field_Run {
    static int Compare(uint32_t x, uint32_t y, int32_t from, int32_t to) {
        for (int32_t o = from; o != to; o += int32_t(F::Size)) {
            const int c = F::Compare(x + uint32_t(o), y + uint32_t(o));
            if (c != 0) return D == Direction::Inc ? c : -c;
        }
        return 0;
    }
};

// Bytes four at a time while four remain: a 4-byte load read big-endian
// orders like its bytes one by one, and stays inside the run.
template <Direction D>
struct Field_Run<Byte_Field, D> {
    static int Compare(uint32_t x, uint32_t y, int32_t from, int32_t to) {
        int32_t o = from;
        for (; to - o >= 4; o += 4) {
            const uint32_t a = field_detail::Load<uint32_t>(x + uint32_t(o));
            const uint32_t b = field_detail::Load<uint32_t>(y + uint32_t(o));
            if (a != b) {
                const int c = field_detail::Sign(__builtin_bswap32(a), __builtin_bswap32(b));
                return D == Direction::Inc ? c : -c;
            }
        }
        for (; o != to; ++o) {
            const int c = Byte_Field::Compare(x + uint32_t(o), y + uint32_t(o));
            if (c != 0) return D == Direction::Inc ? c : -c;
        }
        return 0;
    }
};

template <class F1, class F2, Direction D>
struct Record_Order {
    static int Compare(uint32_t x, uint32_t y, int32_t first_from, int32_t first_to, uint32_t second_to) {
        const int c = Field_Run<F1, D>::Compare(x, y, first_from, first_to);
        if (c != 0) return c;
        return Field_Run<F2, D>::Compare(x, y, 0, int32_t(second_to));
    }
};

template <class F, Direction D>
struct Row_Order {
    static int Compare(uint32_t x, uint32_t y, int32_t from, int32_t to) { return Field_Run<F, D>::Compare(x, y, from, to); }
};

}  // namespace row_record_sorts
