// The utility library Quillon_Utilities: its 21 exports, each a plain
// function of 32-bit arguments run through the utility frame.
#pragma once
#include <stdint.h>

#include "utilities/float_scan.hpp"
#include "utilities/gather_link_transpose.hpp"
#include "utilities/lexifloat.hpp"
#include "utilities/utility_frame.hpp"

namespace utilities {

// Each method hands its own arguments to one utility body through Utility_Call, which runs the
// body only when the control record is non-null, stores its status in the record and returns it.
// The Fp_Use argument, fixed at compile time, decides whether the caller's floating-point and
// vector state is saved around the body. Reorder_Array saves it, while Link_Array, CleanFloat and
// the ScanFloat methods never touch it. The templated methods take the choice from Element::Fp or
// Type::Fp.
struct Library {
    static int32_t Reorder_Array(uint32_t control, uint32_t source, uint32_t destination, uint32_t index,
                                 uint32_t n, uint32_t esize) {
        // 64-bit moves and 16-byte vector moves: the state is saved first.
        return Utility_Call<Fp_Use::Save>(
            control, [&](Utility_Control* r) { return Reorder(r, source, destination, index, n, esize); });
    }

    static int32_t Link_Array(uint32_t control, uint32_t n, uint32_t ngroups, uint32_t index, uint32_t groups,
                              uint32_t out) {
        // None: the caller's control word stays in force while Link runs, and nothing is saved or
        // restored.
        return Utility_Call<Fp_Use::None>(
            control, [&](Utility_Control* r) { return Link(r, n, ngroups, index, groups, out); });
    }

    template <class Element>
    static int32_t X_Transpose(uint32_t control, uint32_t source, uint32_t destination, uint32_t rows,
                               uint32_t cols) {
        // The element type carries its own Fp_Use, so the same template frames integer and
        // floating elements differently.
        return Utility_Call<Element::Fp>(
            control, [&](Utility_Control* r) { return Transpose<Element>(r, source, destination, rows, cols); });
    }

    template <class Type>
    static int32_t To_LexiFloat(uint32_t control, uint32_t source, uint32_t destination, uint32_t n) {
        // The capture by reference holds because Utility_Call runs the body before it returns.
        return Utility_Call<Type::Fp>(
            control, [&](Utility_Control* r) { return To_Lexi<Type>(r, source, destination, n); });
    }

    template <class Type>
    static int32_t From_LexiFloat(uint32_t control, uint32_t source, uint32_t destination, uint32_t n) {
        return Utility_Call<Type::Fp>(
            control, [&](Utility_Control* r) { return From_Lexi<Type>(r, source, destination, n); });
    }

    template <class Format>
    static int32_t CleanFloat(uint32_t control, uint32_t data, uint32_t n) {
        // Clean_Float runs without a save, under whatever floating-point state the caller left.
        return Utility_Call<Fp_Use::None>(control,
                                          [&](Utility_Control* r) { return Clean_Float<Format>(r, data, n); });
    }

    template <class Format>
    static int32_t ScanFloat_Vector(uint32_t control, uint32_t data, uint32_t n) {
        return Utility_Call<Fp_Use::None>(control,
                                          [&](Utility_Control* r) { return Scan_Vector<Format>(r, data, n); });
    }

    // key_count is signed: k > 0 the first k elements of every record, -k the last k.
    template <class Format>
    static int32_t ScanFloat_Composite(uint32_t control, uint32_t data, uint32_t records, uint32_t record_size,
                                       uint32_t key_count) {
        return Utility_Call<Fp_Use::None>(control, [&](Utility_Control* r) {
            // key_count goes through unchanged, and Scan_Composite reads its sign.
            return Scan_Composite<Format>(r, data, records, record_size, key_count);
        });
    }
};

}  // namespace utilities
