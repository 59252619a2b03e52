// The fuzzer's utility library: cheap properties of each export kind.
//   LexiFloat: decoding an encoding gives the value back (the documented
//     exceptions: -0, negative Real10 denormals, pseudo-denormals), and the
//     encodings' byte order is the values' order;
//   Reorder_Array: destination element i is source element index[i];
//   transposes: twice is the identity;
//   Link_Array: every element gets the number of the group of its index position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "fuzz/fuzz.hpp"
#include "fuzz/numeric_keys_gen.hpp"
#include "include/sortlib.h"
#include "support/loader.hpp"

namespace fuzz {

using support::Address;
using support::Guarded_Array;
using support::Guarded_Block;

namespace {

const std::string Library = "Quillon_Utilities";

// control is reset before each call, so a status left by an earlier call cannot pass the check;
// the mismatch check is EXPECT, not ASSERT, so the caller still gets the code.
int32_t Call(const std::string& name, std::initializer_list<uint32_t> args, const Case& c, Utility_Control& control) {
    control = Utility_Control{};
    const int32_t code = support::Call_Export(support::Find_Export(Library, name), args, c.caller);
    EXPECT_EQ(control.status, code) << name << ": status field";
    return code;
}

// ---- LexiFloat ---------------------------------------------------------------------

// Encodings the encoders refuse: NaNs, and for Real10 also unnormals,
// pseudo-infinities and pseudo-NaNs.
template <class Key>
bool Refused(const Key& k) {
    // A 16-byte Key is Real10_Slot. An all-ones exponent is refused when the integer bit is clear
    // or any fraction bit is set (infinity, with only the integer bit set, passes). A nonzero
    // exponent with the integer bit clear is an unnormal.
    if constexpr (sizeof(Key) == 16) {
        const uint32_t e = k.sign_exponent & 0x7FFF;
        const bool integer_bit = k.significand >> 63;
        if (e == 0x7FFF) return !integer_bit || (k.significand << 1) != 0;
        return e != 0 && !integer_bit;
    } else {
        return std::isnan(k);
    }
}

// What a value comes back as after encoding and decoding.
template <class Key>
Key Round_Trip(Key k) {
    if constexpr (sizeof(Key) == 16) {
        const bool negative = k.sign_exponent >> 15;
        const uint32_t e = k.sign_exponent & 0x7FFF;
        // Both zeros come back as +0, whatever their sign bit.
        if (e == 0 && k.significand == 0) return Real10_Slot::Raw(0, 0);                  // -0 as +0
        if (e == 0 && negative && !(k.significand >> 63))
            return Real10_Slot::Raw(0x8001, 0x8000000000000000ull);                       // negative denormals
        // With exponent 0 and the integer bit set, the value equals the one with exponent 1 and
        // the same significand, so setting exponent bit 0 gives that canonical form.
        if (e == 0 && (k.significand >> 63)) k.sign_exponent |= 1;                       // pseudo-denormal fixed
        return k;
    } else {
        // For float and double, -0.0 == 0 holds, so either zero comes back as +0; NaNs never get
        // here, because they are replaced before encoding or the case returns first.
        return k == 0 ? Key(0) : k;
    }
}

// The Real10 encoder fixes the pseudo-denormals of its source in place.
template <class Key>
Key Source_After_Encoding(Key k) {
    if constexpr (sizeof(Key) == 16) {
        // The same canonical form as in Round_Trip, applied to what the source array should hold
        // after the encoder has run.
        if ((k.sign_exponent & 0x7FFF) == 0 && (k.significand >> 63)) k.sign_exponent |= 1;
    }
    return k;
}

template <class Key>
bool Negative_Real10_Denormal(const Key& k) {
    // A sign_exponent of 0x8000 means the sign is set and the exponent is 0; a nonzero significand
    // with the integer bit clear rules out -0 and pseudo-denormals.
    if constexpr (sizeof(Key) == 16)
        return k.sign_exponent == 0x8000 && k.significand != 0 && !(k.significand >> 63);
    else
        return false;
}

template <class Key>
void LexiFloat_Case(const Case& c, const char* type, Random& r) {
    const std::string encoder = std::string(type) + "_to_LexiFloat", decoder = std::string("LexiFloat_to_") + type;
    SCOPED_TRACE(encoder);
    // n is at least 1, even for a case of size 0.
    const uint32_t n = std::max<uint32_t>(c.n, 1);
    std::vector<Key> keys = Generate_Keys<Key>(c.shape, n, r);
    // One draw per case: either every refused key stays and the encoder must report it, or all of
    // them are swapped for ordinary values.
    const bool keep_nan = r.chance(10);
    const std::vector<Key> ordinary = Generate_Keys<Key>(Shape::Uniform, 16, r);
    bool has_nan = false;
    for (auto& k : keys) {
        if (!Refused(k)) continue;
        if (keep_nan) has_nan = true;
        else k = ordinary[r.below(16)];
    }
    Guarded_Array<Key> source(n, c.placement);
    std::copy(keys.begin(), keys.end(), source.begin());
    // Every type takes 12 bytes per encoding; the 0xEE fill lets the NaN path prove that nothing
    // was written.
    Guarded_Array<uint8_t> lexi(12 * size_t(n), c.placement);
    std::fill(lexi.begin(), lexi.end(), 0xEE);
    Utility_Control control;
    int32_t code = Call(encoder, {Address(&control), source.address(), lexi.address(), n}, c, control);
    if (has_nan) {
        // A single refused key anywhere must make the encoder report it and leave the whole
        // destination untouched.
        EXPECT_EQ(code, Status_NaN_Found);
        EXPECT_TRUE(std::all_of(lexi.begin(), lexi.end(), [](uint8_t b) { return b == 0xEE; }))
            << "the destination was written";
        return;
    }
    ASSERT_EQ(code, Status_Ok);
    for (uint32_t i = 0; i < n; ++i) {
        // The source may differ from its keys only by the canonical form of pseudo-denormals; any
        // other change fails the case.
        const Key expected = Source_After_Encoding(keys[i]);
        if (std::memcmp(&source[i], &expected, sizeof(Key)) != 0) {
            ADD_FAILURE() << "source element " << i << " changed to " << Describe_Key(source[i]);
            return;
        }
    }

    // Order: sorted values have non-decreasing encodings, equal values equal
    // ones, and different values different ones (but negative Real10 denormals
    // all share one).
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Sorting indices by value makes neighbouring entries of order neighbouring values, so
    // checking adjacent encodings covers the whole order.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Key_Less(keys[a], keys[b]); });
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t a = order[i - 1], b = order[i];
        const int cmp = std::memcmp(lexi.begin() + 12 * a, lexi.begin() + 12 * b, 12);
        // Negative Real10 denormals may share one encoding or keep their own.
        const bool may_share = Negative_Real10_Denormal(keys[a]) && Negative_Real10_Denormal(keys[b]);
        const bool equal = Equal_Keys(keys[a], keys[b]);
        // Equal values need equal encodings, a pair of negative Real10 denormals needs cmp <= 0,
        // and any other pair needs cmp < 0; 1.0 before 2.0 needs bytes that compare lower.
        if (equal ? cmp != 0 : may_share ? cmp > 0 : cmp >= 0) {
            ADD_FAILURE() << "encodings of " << Describe_Key(keys[a]) << " and " << Describe_Key(keys[b])
                          << " out of order";
            return;
        }
    }

    // Round trip.
    Guarded_Array<Key> back(n, c.placement);
    // The 0xDD fill shows whether the decoder left bytes 12 to 15 of each slot alone.
    std::memset(back.begin(), 0xDD, n * sizeof(Key));
    code = Call(decoder, {Address(&control), lexi.address(), back.address(), n}, c, control);
    EXPECT_EQ(code, Status_Ok);
    for (uint32_t i = 0; i < n; ++i) {
        Key expected = Round_Trip(keys[i]);
        if constexpr (sizeof(Key) == 16) {
            std::memset(expected.padding, 0, 2);                 // bytes 10 and 11 written as 0
            std::memset(expected.padding + 2, 0xDD, 4);          // bytes 12 to 15 kept
        }
        // A negative Real10 denormal comes back as the smallest negative
        // normal (its shared encoding) or exactly (its own).
        const bool exact = Negative_Real10_Denormal(keys[i]) && std::memcmp(&back[i], &keys[i], 10) == 0;
        // A negative denormal that came back identical in its ten value bytes passes; everything
        // else must match all 16 bytes, padding included.
        if (!exact && std::memcmp(&back[i], &expected, sizeof(Key)) != 0) {
            ADD_FAILURE() << "element " << i << ": " << Describe_Key(keys[i]) << " came back as "
                          << Describe_Key(back[i]);
            return;
        }
    }
}

// ---- gather, link, transpose ---------------------------------------------------------

void Fill_Random(uint8_t* p, size_t bytes, Random& r) {
    // Each byte is the top byte of one 64-bit draw.
    for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(r.next() >> 56);
}

void Reorder_Case(const Case& c, Random& r) {
    // Sizes include ones that are not powers of two, such as 12, 20 and 48.
    const uint32_t sizes[] = {1, 4, 8, 12, 16, 20, 32, 48};
    const uint32_t esize = sizes[r.below(8)];
    const uint32_t n = std::max<uint32_t>(1, std::min<uint32_t>(c.n, 50000));
    // count lies in 1..n, so index values repeat and some source elements are never picked.
    const uint32_t count = 1 + r.below(n);  // source elements
    SCOPED_TRACE(testing::Message() << "Reorder_Array esize " << esize << ", " << count << " source elements");
    Guarded_Block source(size_t(count) * esize, c.placement);
    Fill_Random(source.data(), source.size(), r);
    const std::vector<uint8_t> original(source.data(), source.data() + source.size());
    Guarded_Array<uint32_t> index(n, c.placement);
    for (auto& x : index) x = r.below(count);
    // The destination goes against the opposite guard from the source, so between the two blocks
    // an overrun at either end is caught.
    Guarded_Block destination(size_t(n) * esize, c.placement == support::Placement::Against_End
                                                     ? support::Placement::Against_Start
                                                     : support::Placement::Against_End);
    Utility_Control control;
    const int32_t code = Call("Reorder_Array", {Address(&control), source.address(), destination.address(),
                                                index.address(), n, esize},
                              c, control);
    ASSERT_EQ(code, Status_Ok);
    EXPECT_EQ(std::memcmp(source.data(), original.data(), original.size()), 0) << "the source was changed";
    for (uint32_t i = 0; i < n; ++i) {
        // Element i must hold source element index[i], byte for byte.
        if (std::memcmp(destination.data() + size_t(i) * esize, source.data() + size_t(index[i]) * esize, esize)) {
            ADD_FAILURE() << "destination element " << i << " is not source element " << index[i];
            return;
        }
    }
}

void Transpose_Case(const Case& c, Random& r) {
    const char* names[] = {"Byte_Transpose", "Dword_Transpose", "Qword_Transpose", "DQword_Transpose"};
    const uint32_t sizes[] = {1, 4, 8, 16};
    const uint32_t which = r.below(4);
    const uint32_t esize = sizes[which];
    const uint32_t n = std::max<uint32_t>(1, std::min<uint32_t>(c.n, 100000));
    // rows is usually at most 300 and now and then up to n; cols is n / rows, rounded down and at
    // least 1, so for n = 1000 and rows = 300 the matrix is 300 x 3.
    const uint32_t rows = 1 + r.below(r.chance(20) ? n : std::min<uint32_t>(n, 300));
    const uint32_t cols = std::max<uint32_t>(1, n / rows);
    SCOPED_TRACE(testing::Message() << names[which] << " " << rows << " x " << cols);
    const size_t bytes = size_t(rows) * cols * esize;
    Guarded_Block source(bytes, c.placement), once(bytes, c.placement), twice(bytes, c.placement);
    Fill_Random(source.data(), bytes, r);
    Utility_Control control;
    int32_t code = Call(names[which], {Address(&control), source.address(), once.address(), rows, cols}, c, control);
    ASSERT_EQ(code, Status_Ok);
    // The first output is cols x rows, so the second call swaps the dimensions to transpose it
    // back.
    code = Call(names[which], {Address(&control), once.address(), twice.address(), cols, rows}, c, control);
    ASSERT_EQ(code, Status_Ok);
    EXPECT_EQ(std::memcmp(source.data(), twice.data(), bytes), 0) << "transposing twice is not the identity";
    // And one element of the first transpose where it belongs.
    const uint32_t row = r.below(rows), col = r.below(cols);
    // In row-major order, (row, col) sits at row * cols + col in the source and at col * rows +
    // row in once; with 2 rows and 3 columns, (0, 1) moves from 1 to 2.
    EXPECT_EQ(std::memcmp(once.data() + (size_t(col) * rows + row) * esize,
                          source.data() + (size_t(row) * cols + col) * esize, esize),
              0)
        << "element (" << row << ", " << col << ") not at (" << col << ", " << row << ")";
}

void Link_Case(const Case& c, Random& r) {
    const uint32_t n = std::max<uint32_t>(1, std::min<uint32_t>(c.n, 100000));
    Guarded_Array<uint32_t> index(n, c.placement);
    // index is a permutation of 0..n-1, so each element belongs to exactly one index position.
    std::iota(index.begin(), index.end(), 0u);
    std::shuffle(index.begin(), index.end(), r);
    std::vector<uint32_t> counts;
    for (uint32_t left = n; left > 0;) {
        // Half the time a group holds 1 to 3 positions, otherwise up to min(left, 100); capping at
        // left makes the counts add up to n exactly, so n = 5 can become 3 then 2.
        const uint32_t k = 1 + r.below(r.chance(50) ? 3 : std::min<uint32_t>(left, 100));
        counts.push_back(std::min(k, left));
        left -= counts.back();
    }
    Guarded_Array<Group_Entry> groups(counts.size(), c.placement);
    // Only the count field carries input here; the other fields get fixed fill values.
    for (size_t g = 0; g < counts.size(); ++g) groups[g] = Group_Entry{counts[g], 0xBAD0BAD0u, 0xBAD1BAD1u, 0xBAD2BAD2u};
    Guarded_Array<uint32_t> out(n, c.placement);
    // The fill makes an element the library never wrote show up as a wrong group.
    std::fill(out.begin(), out.end(), 0xEEEEEEEEu);
    Utility_Control control;
    const int32_t code = Call("Link_Array", {Address(&control), n, uint32_t(counts.size()), index.address(),
                                             groups.address(), out.address()},
                              c, control);
    ASSERT_EQ(code, Status_Ok);
    uint32_t j = 0;
    for (uint32_t g = 0; g < counts.size(); ++g) {
        for (uint32_t k = 0; k < counts[g]; ++k, ++j) {
            // Group g covers the next counts[g] index positions in order, so the element at each
            // of those positions must get g.
            if (out[index[j]] != g) {
                ADD_FAILURE() << "element " << index[j] << " (index position " << j << ") got group " << out[index[j]]
                              << ", not " << g;
                return;
            }
        }
    }
}

}  // namespace

void Run_Utilities(const Row&, const Case& c) {
    Random r(c.seed ^ 0x0717171717ull);
    // The seed's remainder mod 6 selects exactly one of the six checks for this case.
    switch (c.seed % 6) {
        case 0: LexiFloat_Case<float>(c, "Real4", r); break;
        case 1: LexiFloat_Case<double>(c, "Real8", r); break;
        case 2: LexiFloat_Case<Real10_Slot>(c, "Real10", r); break;
        case 3: Reorder_Case(c, r); break;
        case 4: Transpose_Case(c, r); break;
        default: Link_Case(c, r); break;
    }
}

}  // namespace fuzz
