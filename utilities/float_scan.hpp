// NaN scans and the census of special floating values, by integer tests on
// the stored bits only: the floating-point unit is never used, so these
// exports leave the caller's state alone.  Real10 pseudo-denormals are
// rewritten in canonical form as they are met (census mode and the scans).
#pragma once
#include <stdint.h>

#include "utilities/utility_frame.hpp"

namespace utilities {

// The classes of a stored value, numbered as the census fields from +0x0C on.
enum Float_Class : uint32_t {
    Class_Nan = 0,
    Class_Unnormal = 1,
    Class_Plus_Inf = 2,
    Class_Minus_Inf = 3,
    Class_Denormal = 4,
    Class_Pseudo_Denormal = 5,
    Class_Plus_Zero = 6,
    Class_Minus_Zero = 7,
    Class_Normal = 8,
};
constexpr uint32_t Census_Fields = 8;

// NaNs, and for Real10 the unnormal encodings, must never reach a sort.
inline bool Rejected(Float_Class c) { return c <= Class_Unnormal; }

struct Real4_Format {
    static constexpr uint32_t Stride = 4;
    static constexpr uint32_t Count_Limit = 0x3FFFFFFF;
    static constexpr uint32_t Key_Limit = 0x1FFFFFFF;
    static Float_Class Classify(uint32_t address) {
        const uint32_t bits = *At<const uint32_t>(address);
        const uint32_t exponent = bits & 0x7F800000u;
        if (exponent != 0 && exponent != 0x7F800000u) return Class_Normal;
        const bool fraction = (bits & 0x007FFFFFu) != 0;
        const bool negative = bits >> 31;
        if (exponent != 0) return fraction ? Class_Nan : negative ? Class_Minus_Inf : Class_Plus_Inf;
        return fraction ? Class_Denormal : negative ? Class_Minus_Zero : Class_Plus_Zero;
    }
    static void Fix(uint32_t) {}
};

struct Real8_Format {
    static constexpr uint32_t Stride = 8;
    static constexpr uint32_t Count_Limit = 0x1FFFFFFF;
    static constexpr uint32_t Key_Limit = 0x0FFFFFFF;
    static Float_Class Classify(uint32_t address) {
        // Two 32-bit loads: the arrays need only 4-byte alignment.
        const uint32_t high = At<const uint32_t>(address)[1];
        const uint32_t exponent = high & 0x7FF00000u;
        if (exponent != 0 && exponent != 0x7FF00000u) return Class_Normal;
        const bool fraction = ((high & 0x000FFFFFu) | At<const uint32_t>(address)[0]) != 0;
        const bool negative = high >> 31;
        if (exponent != 0) return fraction ? Class_Nan : negative ? Class_Minus_Inf : Class_Plus_Inf;
        return fraction ? Class_Denormal : negative ? Class_Minus_Zero : Class_Plus_Zero;
    }
    static void Fix(uint32_t) {}
};

// Real10: bytes 0-7 the mantissa M with its explicit integer bit (bit 63),
// bytes 8-9 the sign and exponent word; bytes 10-15 of the slot are never read.
struct Real10_Format {
    static constexpr uint32_t Stride = 16;
    static constexpr uint32_t Count_Limit = 0x0FFFFFFF;
    static constexpr uint32_t Key_Limit = 0x07FFFFFF;
    static Float_Class Classify(uint32_t address) {
        const uint32_t* word = At<const uint32_t>(address);
        const uint32_t sign_exponent = *At<const uint16_t>(address + 8);
        const uint32_t exponent = sign_exponent & 0x7FFFu;
        const bool integer_bit = word[1] >> 31;
        if (exponent - 1 < 0x7FFEu) return integer_bit ? Class_Normal : Class_Unnormal;
        const bool negative = sign_exponent >> 15;
        if (exponent != 0) {  // 0x7FFF
            if (!integer_bit) return Class_Unnormal;  // pseudo-infinity, pseudo-NaN
            return ((word[1] << 1) | word[0]) != 0 ? Class_Nan : negative ? Class_Minus_Inf : Class_Plus_Inf;
        }
        if (integer_bit) return Class_Pseudo_Denormal;
        return (word[1] | word[0]) != 0 ? Class_Denormal : negative ? Class_Minus_Zero : Class_Plus_Zero;
    }
    // Pseudo_Denormal_Fix: exponent field 1 means the same value
    // M * 2^(1 - 16383 - 63) in the form the x87 unit produces itself.
    static void Fix(uint32_t address) { *At<uint16_t>(address + 8) |= 1; }
};

// The scan of count elements from address on: the first NaN (Real10: or
// unnormal) ends it with -64; Real10 pseudo-denormals before it are fixed.
template <class Format>
inline int32_t Scan_Elements(uint32_t address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, address += Format::Stride) {
        const Float_Class c = Format::Classify(address);
        if (c == Class_Normal) continue;
        if (Rejected(c)) return Status_NaN_Found;
        if (c == Class_Pseudo_Denormal) Format::Fix(address);
    }
    return Status_Ok;
}

// Checks of the vector scans and the census, in their order; 0 = all passed.
template <class Format>
inline int32_t Vector_Checks(uint32_t data, uint32_t n) {
    if (data == 0) return Status_Null_Pointer;
    if (data & 3) return Status_Data_Misaligned;
    if (n == 0) return Status_Zero_Count;
    if (n > Format::Count_Limit) return Status_Size_Overflow;
    if (End_Beyond(data, uint64_t(n) * Format::Stride)) return Status_Data_End;
    return Status_Ok;
}

// ScanFloat_Vector_<T>: is there a NaN (Real10: or an unnormal) in the array?
template <class Format>
inline int32_t Scan_Vector(Utility_Control*, uint32_t data, uint32_t n) {
    if (int32_t code = Vector_Checks<Format>(data, n)) return code;
    return Scan_Elements<Format>(data, n);
}

// ScanFloat_Composite_<T>: the same over the key block at the start
// (key_count > 0) or at the end (key_count < 0) of every record.
template <class Format>
inline int32_t Scan_Composite(Utility_Control*, uint32_t data, uint32_t records, uint32_t record_size,
                              uint32_t key_count) {
    if (data == 0) return Status_Null_Pointer;
    if (data & 3) return Status_Data_Misaligned;
    if (records == 0) return Status_Zero_Count;
    if (record_size == 0) return Status_Zero_Count;
    if (record_size > 0x80000000u) return Status_Width_Too_Large;
    if (record_size & (Format::Stride - 1)) return Status_Width_Not_Multiple;
    if (key_count == 0) return Status_Zero_Field_Count;
    const bool at_end = int32_t(key_count) < 0;
    const uint32_t keys = at_end ? 0u - key_count : key_count;
    if (keys > Format::Key_Limit) return Status_Field_Count_Too_Large;
    const uint32_t key_bytes = keys * Format::Stride;
    if (key_bytes > record_size) return Status_Blocks_Incompatible;
    if (Product_Overflows(records, record_size)) return Status_Size_Overflow;
    if (End_Beyond(data, uint64_t(records) * record_size)) return Status_Data_End;

    uint32_t block = at_end ? data + (record_size - key_bytes) : data;
    for (uint32_t r = 0; r < records; ++r, block += record_size) {
        if (int32_t code = Scan_Elements<Format>(block, keys)) return code;
    }
    return Status_Ok;
}

// Census mode: every element classified, the eight counts stored; -64 when
// a NaN (Real10: or an unnormal) was counted.
template <class Format>
inline int32_t Census(Utility_Control* record, uint32_t data, uint32_t n) {
    uint32_t count[Census_Fields + 1] = {};
    uint32_t address = data;
    for (uint32_t i = 0; i < n; ++i, address += Format::Stride) {
        const Float_Class c = Format::Classify(address);
        ++count[c];
        if (c == Class_Pseudo_Denormal) Format::Fix(address);
    }
    uint32_t* field = &record->nan_count;
    for (uint32_t k = 0; k < Census_Fields; ++k) field[k] = count[k];
    return count[Class_Nan] != 0 || count[Class_Unnormal] != 0 ? Status_NaN_Found : Status_Ok;
}

// List mode: the numbers of the NaN (Real10: and unnormal) elements, in
// ascending order.  The list was sized from the census of the same data, and
// that census's counts are still in the record: they bound the list, so a
// list that would need more entries is never written past its end; the call
// then ends with -11 (the list's end was reached), the first entries written.
template <class Format>
inline int32_t List(Utility_Control* record, uint32_t data, uint32_t n) {
    const uint64_t capacity =
        uint64_t(record->nan_count) + (Format::Stride == 16 ? record->unnormal_count : 0u);
    uint32_t* list = At<uint32_t>(record->nan_index_list);
    uint64_t listed = 0;
    uint32_t address = data;
    for (uint32_t i = 0; i < n; ++i, address += Format::Stride) {
        const Float_Class c = Format::Classify(address);
        if (!Rejected(c)) continue;
        if (listed < capacity) list[listed] = i;
        ++listed;
    }
    return listed > capacity ? Status_Output_End : Status_Ok;
}

// CleanFloat_<T>: census or list, by the list pointer at +0x2C.
template <class Format>
inline int32_t Clean_Float(Utility_Control* record, uint32_t data, uint32_t n) {
    if (int32_t code = Vector_Checks<Format>(data, n)) return code;
    const uint32_t list = record->nan_index_list;
    if (list != 0 && (list & 3)) return Status_Data_Misaligned;
    return list == 0 ? Census<Format>(record, data, n) : List<Format>(record, data, n);
}

}  // namespace utilities
