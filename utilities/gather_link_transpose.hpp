// Reorder_Array gathers an array through a permutation, Link_Array writes
// group numbers back to the elements, and the transposes copy a row-major
// matrix into its transpose.  None of them tests whether its arrays overlap.
#pragma once
#include <stdint.h>

#include "utilities/utility_frame.hpp"

namespace utilities {

// Four int32 in 16 bytes, copied as one unit; its alignment is 16, so the 16-byte paths use it
// only when both addresses are 16-aligned.
typedef int32_t Vector16 __attribute__((vector_size(16)));

// ---- Reorder_Array ---------------------------------------------------------

// One gather loop per copy path; Copy moves one element.
template <class Copy>
inline void Gather(uint32_t source, uint32_t destination, const uint32_t* index, uint32_t n, uint32_t esize,
                   Copy copy) {
    // The destination is written in order; element i is read from source + index[i] * esize.
    for (uint32_t i = 0; i < n; ++i, destination += esize) copy(destination, source + index[i] * esize);
}

// Elements wider than 16 bytes: whole 16-byte vectors, or double words.
inline void Gather_Wide(uint32_t source, uint32_t destination, const uint32_t* index, uint32_t n,
                        uint32_t esize, bool vectors) {
    // A power-of-two size addresses its elements by a shift.
    const bool power_of_two = (esize & (esize - 1)) == 0;
    // The shift is used only when esize is a power of two, e.g. 32 gives shift 5, so index 3 reads
    // source + 96.
    const unsigned shift = uint32_t(__builtin_ctz(esize));
    for (uint32_t i = 0; i < n; ++i, destination += esize) {
        const uint32_t from = source + (power_of_two ? index[i] << shift : index[i] * esize);
        // The caller picks vectors only when esize is a multiple of 16 and both addresses are
        // 16-aligned. The dword path relies on Reorder's checks that esize and both addresses are
        // multiples of 4.
        if (vectors) {
            const Vector16* s = At<const Vector16>(from);
            Vector16* d = At<Vector16>(destination);
            for (uint32_t k = 0; k < esize / 16; ++k) d[k] = s[k];
        } else {
            const uint32_t* s = At<const uint32_t>(from);
            uint32_t* d = At<uint32_t>(destination);
            for (uint32_t k = 0; k < esize / 4; ++k) d[k] = s[k];
        }
    }
}

inline int32_t Reorder(Utility_Control*, uint32_t source, uint32_t destination, uint32_t index, uint32_t n,
                       uint32_t esize) {
    // Size checks come before the null checks, so esize 0 returns -Status_Zero_Count even with
    // null pointers.
    if (esize == 0) return Status_Zero_Count;
    if (esize > 0x80000000u) return Status_Width_Too_Large;
    if (source == 0 || destination == 0 || index == 0) return Status_Null_Pointer;
    if (n == 0) return Status_Zero_Count;
    // Above this count the index's n * 4 bytes no longer fit 32 bits.
    if (n > 0x3FFFFFFFu) return Status_Count_Limit;
    if (End_Beyond(index, uint64_t(n) * 4)) return Status_Output_End;
    if (Product_Overflows(n, esize)) return Status_Size_Overflow;
    // Only the destination's end is checked; the source is reached through index values.
    if (End_Beyond(destination, uint64_t(n) * esize)) return Status_Data_End;
    if (index & 3) return Status_Output_Misaligned;
    // Byte elements need no alignment. Every other size must be a multiple of 4 with 4-aligned
    // addresses, as the dword copies below assume.
    if (esize != 1) {
        if (esize & 3) return Status_Width_Not_Multiple;
        if (source & 3) return Status_Data_Misaligned;
        if (destination & 3) return Status_Data_Misaligned;
    }

    const uint32_t* entry = At<const uint32_t>(index);
    // OR of both addresses: a low bit is clear only if clear in both. E.g. 0x1008 | 0x2010 =
    // 0x3018 passes & 7 but not & 15, so 16-byte elements take the two-qword path.
    const uint32_t both = source | destination;
    switch (esize) {
        case 1:
            Gather(source, destination, entry, n, 1, [](uint32_t d, uint32_t s) { *At<uint8_t>(d) = *At<const uint8_t>(s); });
            break;
        case 4:
            Gather(source, destination, entry, n, 4, [](uint32_t d, uint32_t s) { *At<uint32_t>(d) = *At<const uint32_t>(s); });
            break;
        case 8:
            // One 64-bit copy when both addresses are 8-aligned, else two dwords.
            if ((both & 7) == 0) {
                Gather(source, destination, entry, n, 8, [](uint32_t d, uint32_t s) { *At<uint64_t>(d) = *At<const uint64_t>(s); });
            } else {
                Gather(source, destination, entry, n, 8, [](uint32_t d, uint32_t s) {
                    At<uint32_t>(d)[0] = At<const uint32_t>(s)[0];
                    At<uint32_t>(d)[1] = At<const uint32_t>(s)[1];
                });
            }
            break;
        case 12:
            // Twelve-byte elements always move as three dwords.
            Gather(source, destination, entry, n, 12, [](uint32_t d, uint32_t s) {
                At<uint32_t>(d)[0] = At<const uint32_t>(s)[0];
                At<uint32_t>(d)[1] = At<const uint32_t>(s)[1];
                At<uint32_t>(d)[2] = At<const uint32_t>(s)[2];
            });
            break;
        case 16:
            if ((both & 15) == 0) {
                Gather(source, destination, entry, n, 16, [](uint32_t d, uint32_t s) { *At<Vector16>(d) = *At<const Vector16>(s); });
            } else if ((both & 7) == 0) {
                Gather(source, destination, entry, n, 16, [](uint32_t d, uint32_t s) {
                    At<uint64_t>(d)[0] = At<const uint64_t>(s)[0];
                    At<uint64_t>(d)[1] = At<const uint64_t>(s)[1];
                });
            } else {
                Gather(source, destination, entry, n, 16, [](uint32_t d, uint32_t s) {
                    for (int k = 0; k < 4; ++k) At<uint32_t>(d)[k] = At<const uint32_t>(s)[k];
                });
            }
            break;
        default:
            // Every other multiple of 4, e.g. 20 or 32. Whole vectors need esize a multiple of 16
            // and both addresses 16-aligned.
            Gather_Wide(source, destination, entry, n, esize, (esize & 15) == 0 && (both & 15) == 0);
            break;
    }
    return Status_Ok;
}

// ---- Link_Array -------------------------------------------------------------

inline int32_t Link(Utility_Control*, uint32_t n, uint32_t ngroups, uint32_t index, uint32_t groups, uint32_t out) {
    if (n == 0) return Status_Zero_Count;
    // Above this count the index's n * 4 bytes no longer fit 32 bits.
    if (n > 0x3FFFFFFFu) return Status_Output_End;
    if (index == 0) return Status_Null_Pointer;
    if (index & 3) return Status_Output_Misaligned;
    if (End_Beyond(index, uint64_t(n) * 4)) return Status_Output_End;
    if (ngroups == 0) return Status_Zero_Count;
    if (ngroups > 0x0FFFFFFFu) return Status_Group_Capacity;
    if (groups == 0) return Status_Null_Pointer;
    if (groups & 3) return Status_Groups_Misaligned;
    // The group table is bounded at 16 bytes per entry; ngroups at most 0x0FFFFFFF keeps that
    // product within 32 bits.
    if (End_Beyond(groups, uint64_t(ngroups) * 16)) return Status_Group_Capacity;
    if (out == 0) return Status_Null_Pointer;
    if (out & 3) return Status_Result_Misaligned;
    if (End_Beyond(out, uint64_t(n) * 4)) return Status_Result_End;

    const Group_Entry* group = At<const Group_Entry>(groups);
    const uint32_t* entry = At<const uint32_t>(index);
    uint32_t* number = At<uint32_t>(out);
    // The table and the index must fit each other before anything is
    // written: group counts adding up to more than n would walk past the end
    // of the index (-11), an index value of n or more would write past the
    // end of out (-17).
    uint32_t walked = 0;
    for (uint32_t g = 0; g < ngroups; ++g) {
        // Comparing with n - walked (never negative, as walked <= n) avoids overflowing walked +
        // count. With n 10 and counts 6 and 5: 5 > 4 returns -11.
        if (group[g].count > n - walked) return Status_Output_End;
        walked += group[g].count;
    }
    // Only the first walked index entries are used, so only they are range checked.
    for (uint32_t j = 0; j < walked; ++j) {
        if (entry[j] >= n) return Status_Result_End;
    }
    uint32_t j = 0;
    for (uint32_t g = 0; g < ngroups; ++g) {
        // Consecutive index entries get group numbers in turn: counts 2, 1 with index {4, 0, 2}
        // write out[4] = 0, out[0] = 0, out[2] = 1. Out entries not named in the index keep their
        // contents.
        for (uint32_t k = group[g].count; k != 0; --k) number[entry[j++]] = g;
    }
    return Status_Ok;
}

// ---- Transposes -------------------------------------------------------------

struct Byte_Element {
    using Item = uint8_t;
    // In every element type Column_Limit is 2^31 divided by the item size, so cols * Size never
    // exceeds 2^31.
    static constexpr uint32_t Alignment = 1;
    static constexpr uint32_t Column_Limit = 0x80000000u;
    static constexpr Fp_Use Fp = Fp_Use::None;
};
struct Dword_Element {
    using Item = uint32_t;
    static constexpr uint32_t Alignment = 4;
    static constexpr uint32_t Column_Limit = 0x20000000u;
    static constexpr Fp_Use Fp = Fp_Use::None;
};
struct Qword_Element {
    using Item = uint64_t;
    static constexpr uint32_t Alignment = 8;
    static constexpr uint32_t Column_Limit = 0x10000000u;
    static constexpr Fp_Use Fp = Fp_Use::Save;
};
struct DQword_Element {
    using Item = Vector16;
    static constexpr uint32_t Alignment = 16;
    static constexpr uint32_t Column_Limit = 0x08000000u;
    static constexpr Fp_Use Fp = Fp_Use::Save;
};

// Copies a rows × cols source into a cols × rows destination, both of the same byte size.
template <class Element>
inline int32_t Transpose(Utility_Control*, uint32_t source, uint32_t destination, uint32_t rows, uint32_t cols) {
    using Item = typename Element::Item;
    constexpr uint32_t Size = sizeof(Item);
    if (source == 0) return Status_Null_Pointer;
    if (source & (Element::Alignment - 1)) return Status_Data_Misaligned;
    if (destination == 0) return Status_Null_Pointer;
    if (destination & (Element::Alignment - 1)) return Status_Data_Misaligned;
    if (rows == 0 || cols == 0) return Status_Zero_Count;
    if (cols > Element::Column_Limit) return Status_Width_Too_Large;
    const uint64_t bytes = uint64_t(rows) * cols * Size;  // cols * Size <= 2^31: no 64-bit overflow
    // The whole matrix must fit 32 bits before either end is checked.
    if (bytes > 0xFFFFFFFFull) return Status_Size_Overflow;
    if (End_Beyond(source, bytes)) return Status_Data_End;
    if (End_Beyond(destination, bytes)) return Status_Data_End;

    // One source column at a time, down the rows; the destination is
    // written strictly in order.
    const uint32_t row_bytes = cols * Size;
    Item* out = At<Item>(destination);
    // With 2 rows and 3 columns the destination receives s[0], s[3], s[1], s[4], s[2], s[5].
    for (uint32_t c = 0; c < cols; ++c) {
        uint32_t from = source + c * Size;
        // from steps a whole source row each time; reads stride through memory while writes stay
        // sequential.
        for (uint32_t r = 0; r < rows; ++r, from += row_bytes) *out++ = *At<const Item>(from);
    }
    return Status_Ok;
}

}  // namespace utilities
