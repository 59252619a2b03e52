// Keys of the six numeric key types for the tests of every numeric family
// (permutation builders, out-of-place and in-place value sorts): edge values,
// generators of the usual input shapes, and an ascending total order written
// independently of the libraries' own headers.
//
// Key types, one C++ type each:
//   Int4  int32_t      Uint4  uint32_t     Int8  int64_t
//   Real4 float        Real8  double       Real10 Real10_Slot (16-byte slot)
//
// The total order (Less) is the one every library sorts by:
//   integers: as integers;
//   floats: by value, -0 equal to +0; NaNs never trap: a NaN with sign 1
//   comes before -infinity, one with sign 0 after +infinity; among NaNs of one
//   sign by payload (sign 0: larger payload later; sign 1: mirrored);
//   Real10 encodings the x87 unit rejects (unnormals, pseudo-infinities,
//   pseudo-NaNs) order like NaNs of their sign, after the true NaNs of sign 0
//   (before them for sign 1): NaNs, then unnormals by exponent and
//   significand, then pseudo-infinities/pseudo-NaNs by significand.
//   Pseudo-denormals (exponent 0, integer bit 1) have the value of the same
//   significand with exponent 1.
// Equal keys (not Less either way) are what a stable sort keeps in input order.
//
// Typical use:
//   using namespace support::numeric_keys;
//   auto keys = Generate<double>(Shape::Few_Distinct, 10000, seed);
//   auto order = Stable_Order(keys, /*descending=*/true);   // reference permutation
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace support::numeric_keys {

// An x87 extended value in the first 10 bytes of a 16-byte slot; bytes 10-15
// carry nothing and take part in no comparison.
struct alignas(16) Real10_Slot {
    uint64_t significand;    // bytes 0-7, integer bit 63 explicit
    uint16_t sign_exponent;  // bytes 8-9: sign bit 15, biased exponent 0-14
    uint8_t padding[6];      // bytes 10-15

    static Real10_Slot From(long double v);                         // padding zeroed
    static Real10_Slot Raw(uint16_t sign_exponent, uint64_t significand, uint8_t pad = 0);
    long double Value() const;  // meaningful only for encodings the x87 unit accepts
    bool Same_Value_Bytes(const Real10_Slot& other) const;  // bytes 0-9 equal
};
static_assert(sizeof(Real10_Slot) == 16, "Real10 slot is 16 bytes");

enum class Key_Kind { Int4, Uint4, Int8, Real4, Real8, Real10 };

enum class Shape {
    Uniform,        // integers: uniform over the whole type; floats: uniform in [-1e6, 1e6)
    Random_Bits,    // every bit pattern equally likely (floats: NaNs, infinities, denormals included;
                    // Real10: unnormals and pseudo-denormals too)
    Normal,         // floats: N(0, 1); integers: round(N(0, 1) * 1e6)
    Sorted,         // Uniform keys in ascending order (by Less)
    Reversed,       // Uniform keys in descending order
    All_Equal,      // one value repeated
    Few_Distinct,   // 16 distinct values drawn from the edge values and Uniform
    Edges,          // the edge values cycled and shuffled
};
const char* Shape_Name(Shape shape);
extern const Shape All_Shapes[8];

// Per key type: the name ("Int4" ...), its kind, slot size.
template <class Key> struct Key_Info;
template <> struct Key_Info<int32_t>     { static constexpr const char* Name = "Int4";   static constexpr Key_Kind Kind = Key_Kind::Int4; };
template <> struct Key_Info<uint32_t>    { static constexpr const char* Name = "Uint4";  static constexpr Key_Kind Kind = Key_Kind::Uint4; };
template <> struct Key_Info<int64_t>     { static constexpr const char* Name = "Int8";   static constexpr Key_Kind Kind = Key_Kind::Int8; };
template <> struct Key_Info<float>       { static constexpr const char* Name = "Real4";  static constexpr Key_Kind Kind = Key_Kind::Real4; };
template <> struct Key_Info<double>      { static constexpr const char* Name = "Real8";  static constexpr Key_Kind Kind = Key_Kind::Real8; };
template <> struct Key_Info<Real10_Slot> { static constexpr const char* Name = "Real10"; static constexpr Key_Kind Kind = Key_Kind::Real10; };

// Ascending total order (see above).  Defined for the six key types.
bool Less(int32_t a, int32_t b);
bool Less(uint32_t a, uint32_t b);
bool Less(int64_t a, int64_t b);
bool Less(float a, float b);
bool Less(double a, double b);
bool Less(const Real10_Slot& a, const Real10_Slot& b);
template <class Key>
bool Equivalent(const Key& a, const Key& b) { return !Less(a, b) && !Less(b, a); }

// Values that sit on the edges of the libraries' bucket maps and orders:
// integers: 0, +-1, +-8191, +-8192, +-8193, +-4095/4096, powers of two and
// their neighbours, the type's extremes (-2^31, 2^31-1, 0xFFFFFFFF, -2^63,
// 2^63-1); floats: +-0, denormals (smallest, largest), just below and at
// 2^-126 and 2^128 (where the type has them), +-1, 1e300, largest finite,
// +-infinity, quiet and signalling NaNs of both signs with several payloads;
// Real10 also pseudo-denormals, unnormals (inside and outside the normal band),
// pseudo-infinities and pseudo-NaNs, and equal values with different padding.
template <class Key> std::vector<Key> Edge_Values();

// n keys of the shape, reproducible from the seed.
template <class Key> std::vector<Key> Generate(Shape shape, size_t n, uint32_t seed);

// The reference: element numbers of a stable sort by Less (descending: by
// Less reversed, equal keys still in input order).
template <class Key> std::vector<uint32_t> Stable_Order(const std::vector<Key>& keys, bool descending);

// Whether the keys at the numbers in order are sorted (by Less, or reversed),
// equal keys in ascending number order; a permutation check included.
template <class Key> bool Is_Stable_Order(const std::vector<Key>& keys, const std::vector<uint32_t>& order,
                                          bool descending);

// Random bytes in the unused slot bytes 10 to 15 of Real10 keys (nothing
// for the other types): equal values with different slot bytes are one key.
template <class Key> void Scramble_Padding(std::vector<Key>& keys, uint32_t seed);

// Inputs with order in them, from keys sorted ascending by Less: as they
// are, rotated by a third (in order only in parts), organ pipe, nearly sorted
// (1 % of the places swapped), descending, descending and rotated.
template <class Key>
std::vector<std::pair<std::string, std::vector<Key>>> Ordered_Variants(const std::vector<Key>& ascending,
                                                                       uint32_t seed) {
    const size_t n = ascending.size();
    std::vector<std::pair<std::string, std::vector<Key>>> variants;
    variants.emplace_back("ascending", ascending);
    std::vector<Key> rotated(ascending.begin() + n / 3, ascending.end());
    rotated.insert(rotated.end(), ascending.begin(), ascending.begin() + n / 3);
    variants.emplace_back("ascending, rotated", rotated);
    std::vector<Key> organ(ascending.begin(), ascending.begin() + n / 2);
    organ.insert(organ.end(), ascending.rbegin(), ascending.rend() - n / 2);
    variants.emplace_back("organ pipe", organ);
    std::mt19937 random(seed);
    std::vector<Key> nearly = ascending;
    for (size_t k = 0; k < n / 100 + 1; ++k) std::swap(nearly[random() % n], nearly[random() % n]);
    variants.emplace_back("nearly ascending", nearly);
    variants.emplace_back("descending", std::vector<Key>(ascending.rbegin(), ascending.rend()));
    variants.emplace_back("descending, rotated", std::vector<Key>(rotated.rbegin(), rotated.rend()));
    return variants;
}

// Printable form of a key, for failure messages.
std::string Describe(int32_t v);
std::string Describe(uint32_t v);
std::string Describe(int64_t v);
std::string Describe(float v);
std::string Describe(double v);
std::string Describe(const Real10_Slot& v);

}  // namespace support::numeric_keys
