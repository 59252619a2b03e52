// Record_Numbers_From_Pointers: the final pass of the families that sort item
// addresses.  Every slot of the output turns from an item address into the
// number of its element, row or record, in place.
#pragma once
#include <stdint.h>

namespace kernel {

// Permutation form: number = (address - base) >> shift, shift = log2 of the
// key's slot size (2, 3 or 4).
inline void Record_Numbers_From_Pointers(uint32_t* out, uint32_t n, uint32_t base, unsigned shift) {
    for (uint32_t k = 0; k < n; ++k) out[k] = (out[k] - base) >> shift;
}

// Row and record form: base = data start + the offset the items point to
// inside a row or record; unit = 2^unit_shift bytes (the element size, or the
// largest field size); width_units = row or record width in units.  Number =
// ((address - base) >> unit_shift) / width_units; a power-of-two width needs
// only one shift.
inline void Record_Numbers_From_Pointers(uint32_t* out, uint32_t n, uint32_t base, unsigned unit_shift,
                                         uint32_t width_units) {
    if ((width_units & (width_units - 1)) == 0) {
        Record_Numbers_From_Pointers(out, n, base, unit_shift + unsigned(__builtin_ctz(width_units)));
        return;
    }
    for (uint32_t k = 0; k < n; ++k) out[k] = ((out[k] - base) >> unit_shift) / width_units;
}

}  // namespace kernel
