/*
 * Implements the numeric test keys: a total order per key type, edge-value lists, seeded
 * generators for each input shape, a reference stable permutation and its checker, and printing.
 * Less underlies the rest: Generate sorts with it for Sorted and Reversed, Stable_Order sorts
 * indices by it, and Is_Stable_Order and Equivalent judge results by it. Ordinary floats compare
 * by hardware value; NaN-like encodings are placed by sign through Float_Less, or through Classify
 * and Nan_Magnitude_Less for Real10. The templates are defined here and explicitly instantiated
 * for the six key types only.
 */
#include "support/numeric_keys.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <type_traits>

namespace support::numeric_keys {

// ---- Real10 slots ----------------------------------------------------------

Real10_Slot Real10_Slot::From(long double v) {
    // Zero-initialising first leaves bytes 10-15 at zero; only the first 10 bytes of v are copied
    // in.
    Real10_Slot s{};
    std::memcpy(&s, &v, 10);
    return s;
}

Real10_Slot Real10_Slot::Raw(uint16_t sign_exponent, uint64_t significand, uint8_t pad) {
    Real10_Slot s{};
    s.significand = significand;
    s.sign_exponent = sign_exponent;
    // pad fills all six unused bytes, so tests can build equal values whose slot bytes differ.
    std::memset(s.padding, pad, sizeof s.padding);
    return s;
}

long double Real10_Slot::Value() const {
    // Only bytes 0-9 reach the zeroed long double, so the padding never affects the value.
    long double v = 0;
    std::memcpy(&v, this, 10);
    return v;
}

bool Real10_Slot::Same_Value_Bytes(const Real10_Slot& other) const {
    // Only the value bytes are compared, so slots that differ only in padding count as the same.
    return std::memcmp(this, &other, 10) == 0;
}

const char* Shape_Name(Shape shape) {
    switch (shape) {
        case Shape::Uniform: return "uniform";
        case Shape::Random_Bits: return "random-bits";
        case Shape::Normal: return "normal";
        case Shape::Sorted: return "sorted";
        case Shape::Reversed: return "reversed";
        case Shape::All_Equal: return "all-equal";
        case Shape::Few_Distinct: return "few-distinct";
        case Shape::Edges: return "edges";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Listed in declaration order, so a loop over this array covers every shape once.
const Shape All_Shapes[8] = {Shape::Uniform, Shape::Random_Bits, Shape::Normal,    Shape::Sorted,
                             Shape::Reversed, Shape::All_Equal, Shape::Few_Distinct, Shape::Edges};

// ---- the order ----------------------------------------------------------------
//
// Ordinary values compare through the hardware; only NaN-like encodings need
// rules, and those are written out here by class.

namespace {

template <class Bits, class Float>
Bits Bits_Of(Float v) {
    Bits b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// -1: NaN of sign 1, 0: an ordinary value, +1: NaN of sign 0.
template <class Float>
int Nan_Side(Float v) {
    if (!std::isnan(v)) return 0;
    return std::signbit(v) ? -1 : 1;
}

template <class Float, class Bits>
bool Float_Less(Float a, Float b) {
    // Class decides first: NaNs of sign 1 fall below every ordinary value, and those of sign 0
    // fall above it.
    const int sa = Nan_Side(a), sb = Nan_Side(b);
    if (sa != sb) return sa < sb;
    if (sa == 0) return a < b;  // by value: -0 == +0
    // The mask clears the sign bit and keeps exponent and payload (0x7FFFFFFF for float). Example:
    // 0x7FC00000 against 0x7F800001, both of sign 0, gives pa > pb, so 0x7F800001 sorts first;
    // with sign 1 the result is mirrored.
    const Bits mask = Bits(~Bits(0)) >> 1;
    const Bits pa = Bits_Of<Bits>(a) & mask, pb = Bits_Of<Bits>(b) & mask;
    return sa > 0 ? pa < pb : pb < pa;  // sign 1 mirrored
}

struct Real10_Class {
    int side;        // -1, 0, +1 as above
    int tier;        // among NaN-likes: 0 true NaN, 1 unnormal, 2 pseudo-infinity / pseudo-NaN
    uint32_t exponent;
    uint64_t significand;
};

// Places an encoding in its order class by the exponent field and the explicit integer bit.
// Exponent 0x7FFF with the bit clear is tier 2; with it set and a non-zero fraction it is tier 0;
// infinity (bit set, fraction zero) stays ordinary. Any other non-zero exponent with the bit clear
// is an unnormal, tier 1. Exponent 0 is always ordinary, so denormals and pseudo-denormals compare
// by value.
Real10_Class Classify(const Real10_Slot& s) {
    const bool negative = s.sign_exponent >> 15;
    const uint32_t e = s.sign_exponent & 0x7FFF;
    const bool integer_bit = s.significand >> 63;
    const uint64_t fraction = s.significand & 0x7FFFFFFFFFFFFFFFull;
    int tier = -1;
    if (e == 0x7FFF) {
        if (!integer_bit) tier = 2;
        else if (fraction != 0) tier = 0;
    } else if (e != 0 && !integer_bit) {
        tier = 1;
    }
    // Ordinary encodings get side 0 whatever their sign; from there the sign matters only through
    // the hardware compare.
    if (tier < 0) return Real10_Class{0, 0, e, s.significand};
    return Real10_Class{negative ? -1 : 1, tier, e, s.significand};
}

bool Nan_Magnitude_Less(const Real10_Class& a, const Real10_Class& b) {
    // Tier decides first; the exponent breaks ties only among unnormals, and the full significand,
    // integer bit included, decides last.
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.tier == 1 && a.exponent != b.exponent) return a.exponent < b.exponent;
    return a.significand < b.significand;
}

}  // namespace

bool Less(int32_t a, int32_t b) { return a < b; }
bool Less(uint32_t a, uint32_t b) { return a < b; }
bool Less(int64_t a, int64_t b) { return a < b; }
bool Less(float a, float b) { return Float_Less<float, uint32_t>(a, b); }
bool Less(double a, double b) { return Float_Less<double, uint64_t>(a, b); }

bool Less(const Real10_Slot& a, const Real10_Slot& b) {
    const Real10_Class ca = Classify(a), cb = Classify(b);
    if (ca.side != cb.side) return ca.side < cb.side;
    if (ca.side == 0) return a.Value() < b.Value();  // x87 compare; pseudo-denormals load as their value
    // For side -1 the arguments are swapped, so a larger magnitude sorts earlier, mirroring sign
    // 0.
    return ca.side > 0 ? Nan_Magnitude_Less(ca, cb) : Nan_Magnitude_Less(cb, ca);
}

// ---- edge values ---------------------------------------------------------------

namespace {

// Appends small fixed values, then, for each power b = 2^p from 2^13 to 2^top_bit, b and its
// neighbours plus values one step of 2^(p-12) from each end of [b, 2b). Example p = 13: b = 8192
// and step = 2 give 8191, 8192, 8193, 8193, 8194, 16382, 16383. Duplicates are kept.
template <class Int>
void Add_Integer_Edges(std::vector<Int>& v, int top_bit) {
    for (int64_t x : {0, 1, 2, 3, 4095, 4096, 4097, 8190, 8191, 8192, 8193, 8194, 12287, 12288, 16383, 16384})
        v.push_back(Int(x));
    for (int p = 13; p <= top_bit; ++p) {
        const uint64_t b = uint64_t(1) << p, step = uint64_t(1) << (p - 12);
        for (uint64_t x : {b - 1, b, b + 1, b + step - 1, b + step, 2 * b - step, 2 * b - 1}) v.push_back(Int(x));
    }
    // Signed types also get the negation of every value so far (0 yields a second 0), then the
    // minimum and its successor. No positive entry negates to the minimum, so it is added
    // directly.
    if (std::is_signed_v<Int>) {
        const size_t n = v.size();
        for (size_t i = 0; i < n; ++i) v.push_back(Int(-v[i]));
        v.push_back(std::numeric_limits<Int>::min());
        v.push_back(Int(std::numeric_limits<Int>::min() + 1));
    }
    // Every type ends with its maximum and its maximum minus 1.
    v.push_back(std::numeric_limits<Int>::max());
    v.push_back(Int(std::numeric_limits<Int>::max() - 1));
}

template <class Float, class Bits>
Float From_Bits(Bits b) {
    Float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

}  // namespace

// top_bit makes 2^(top_bit+1) - 1 the type's maximum, so 2*b - 1 always fits: 30 for int32, 31 for
// uint32, 62 for int64.
template <>
std::vector<int32_t> Edge_Values<int32_t>() {
    std::vector<int32_t> v;
    Add_Integer_Edges(v, 30);
    return v;
}
template <>
std::vector<uint32_t> Edge_Values<uint32_t>() {
    std::vector<uint32_t> v;
    Add_Integer_Edges(v, 31);
    return v;
}
template <>
std::vector<int64_t> Edge_Values<int64_t>() {
    std::vector<int64_t> v;
    Add_Integer_Edges(v, 62);
    return v;
}

template <>
std::vector<float> Edge_Values<float>() {
    std::vector<uint32_t> bits = {
        0x00000000, 0x00000001, 0x00000002, 0x007FFFFF,  // zero, denormals
        0x00800000, 0x00800001, 0x00801FFF, 0x00802000,  // 2^-126 and the first bucket edges
        0x3F800000, 0x3F801FFF, 0x3F802000, 0x3FC00000,  // 1, a bucket edge, 1.5
        0x7F7FFFFF, 0x7F7FE000, 0x7F800000,              // largest finite, its bucket, infinity
        0x7FC00000, 0x7F800001, 0x7FFFFFFF, 0x7FC00001,  // NaNs: quiet, signalling, payloads
    };
    std::vector<float> v;
    // Each pattern is added with sign 0 and again with the sign bit set, giving -0, negative NaNs
    // and the other negatives.
    for (uint32_t b : bits) {
        v.push_back(From_Bits<float>(b));
        v.push_back(From_Bits<float>(b | 0x80000000u));
    }
    for (float f : {0.1f, 1e-30f, 1e30f, 3.0f}) {
        v.push_back(f);
        v.push_back(-f);
    }
    return v;
}

template <>
std::vector<double> Edge_Values<double>() {
    std::vector<uint64_t> bits = {
        0x0000000000000000ull, 0x0000000000000001ull, 0x000FFFFFFFFFFFFFull,  // zero, denormals
        0x0010000000000000ull,                                                // smallest normal
        0x3800000000000000ull, 0x380FFFFFFFFFFFFFull,                         // below 2^-126
        0x3810000000000000ull, 0x3810000000000001ull, 0x38103FFFFFFFFFFFull, 0x3810040000000000ull,  // 2^-126 ..
        0x3FF0000000000000ull, 0x3FF003FFFFFFFFFFull, 0x3FF0040000000000ull,  // 1 and a bucket edge
        0x47EFFFFFFFFFFFFFull, 0x47EFFC0000000000ull,                         // just below 2^128
        0x47F0000000000000ull, 0x47F0000000000001ull,                         // 2^128 and above
        0x7E37E43C8800759Cull,                                                // 1e300
        0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull,                         // largest finite, infinity
        0x7FF8000000000000ull, 0x7FF0000000000001ull, 0x7FFFFFFFFFFFFFFFull, 0x7FF8000000000001ull,  // NaNs
    };
    std::vector<double> v;
    for (uint64_t b : bits) {
        v.push_back(From_Bits<double>(b));
        v.push_back(From_Bits<double>(b | 0x8000000000000000ull));
    }
    // 1e-310 lies below the smallest normal double, so it adds a denormal reached through decimal
    // conversion.
    for (double d : {0.1, 1e-300, 3.0, 1e-310}) {
        v.push_back(d);
        v.push_back(-d);
    }
    return v;
}

template <>
std::vector<Real10_Slot> Edge_Values<Real10_Slot>() {
    const uint64_t One = 0x8000000000000000ull;
    struct Raw {
        uint16_t e;
        uint64_t s;
    };
    const Raw raws[] = {
        {0x0000, 0},                        // zero
        {0x0000, 1},                        // smallest denormal
        {0x0000, 0x7FFFFFFFFFFFFFFFull},    // largest denormal
        {0x0000, One},                      // pseudo-denormal (equals the next one)
        {0x0001, One},                      // smallest normal
        {0x0000, One | 5},                  // pseudo-denormal
        {0x3F80, 0xFFFFFFFFFFFFFFFFull},    // just below 2^-126
        {0x3F81, One},                      // 2^-126
        {0x3F81, 0x801FFFFFFFFFFFFFull},    // last of the first band bucket
        {0x3F81, 0x8020000000000000ull},    // first of the second
        {0x3FFF, One},                      // 1
        {0x3FFF, 0xC000000000000000ull},    // 1.5
        {0x407E, 0xFFFFFFFFFFFFFFFFull},    // just below 2^128
        {0x407F, One},                      // 2^128
        {0x43E1, 0xBF21E44003ACDD2Dull},    // about 1e300
        {0x7FFE, 0xFFFFFFFFFFFFFFFFull},    // largest finite
        {0x7FFF, One},                      // infinity
        {0x7FFF, 0xC000000000000000ull},    // quiet NaN
        {0x7FFF, One | 1},                  // signalling NaN
        {0x7FFF, 0xFFFFFFFFFFFFFFFFull},    // NaN, largest payload
        {0x3FFF, 0x4000000000000000ull},    // unnormal inside the band
        {0x0001, 0x0000000000001234ull},    // unnormal below the band
        {0x5000, 0},                        // unnormal above the band, zero significand
        {0x7FFF, 0},                        // pseudo-infinity
        {0x7FFF, 0x4000000000000000ull},    // pseudo-NaN
    };
    std::vector<Real10_Slot> v;
    for (const Raw& r : raws) {
        // Each raw pattern is added again with bit 15 of the sign-exponent set, which makes it the
        // negative encoding.
        v.push_back(Real10_Slot::Raw(r.e, r.s));
        v.push_back(Real10_Slot::Raw(uint16_t(r.e | 0x8000), r.s));
    }
    // Equal values whose padding differs.
    v.push_back(Real10_Slot::Raw(0x3FFF, One, 0x11));
    v.push_back(Real10_Slot::Raw(0x3FFF, One, 0xEE));
    // A negative 1 with its own padding, so padding variants also occur with sign 1.
    v.push_back(Real10_Slot::Raw(0xBFFF, One, 0x77));
    for (long double d : {0.1L, 1e-4000L, 1e4000L, 3.0L}) {
        v.push_back(Real10_Slot::From(d));
        v.push_back(Real10_Slot::From(-d));
    }
    return v;
}

// ---- generators ---------------------------------------------------------------

namespace {

using Random = std::mt19937_64;

template <class Key> Key Uniform_Key(Random& r);
// Integer keys reinterpret the low bits of one 64-bit draw, which covers the whole range of the
// type.
template <> int32_t Uniform_Key<int32_t>(Random& r) { return int32_t(uint32_t(r())); }
template <> uint32_t Uniform_Key<uint32_t>(Random& r) { return uint32_t(r()); }
template <> int64_t Uniform_Key<int64_t>(Random& r) { return int64_t(r()); }
// r() >> 11 keeps 53 bits, and scaling by 2^-53 makes it uniform in [0, 1); * 2e6 - 1e6 then maps
// it onto [-1e6, 1e6). The float version computes in double and rounds once at the end.
template <> float Uniform_Key<float>(Random& r) { return float(double(r() >> 11) * 0x1p-53 * 2e6 - 1e6); }
template <> double Uniform_Key<double>(Random& r) { return double(r() >> 11) * 0x1p-53 * 2e6 - 1e6; }
template <> Real10_Slot Uniform_Key<Real10_Slot>(Random& r) {
    const long double u = (long double)(r()) * 0x1p-64L;  // 64 significant bits
    return Real10_Slot::From(u * 2e6L - 1e6L);
}

template <class Key> Key Random_Bits_Key(Random& r);
template <> int32_t Random_Bits_Key<int32_t>(Random& r) { return int32_t(uint32_t(r())); }
template <> uint32_t Random_Bits_Key<uint32_t>(Random& r) { return uint32_t(r()); }
template <> int64_t Random_Bits_Key<int64_t>(Random& r) { return int64_t(r()); }
template <> float Random_Bits_Key<float>(Random& r) { return From_Bits<float>(uint32_t(r())); }
template <> double Random_Bits_Key<double>(Random& r) { return From_Bits<double>(uint64_t(r())); }
template <> Real10_Slot Random_Bits_Key<Real10_Slot>(Random& r) {
    // x becomes the significand and the low 16 bits of y the sign-exponent; higher bits of y
    // choose the class and fill the padding.
    const uint64_t x = r(), y = r();
    uint64_t significand = x;
    uint16_t sign_exponent = uint16_t(y);
    // Mostly valid encodings, with a share of every odd class.
    switch ((y >> 16) & 15) {
        // Bits 16-19 of y pick the case: cases 0, 1 and 2 each take 1 draw in 16, and the default
        // takes the other 13. Case 0 keeps only the sign bit, so the exponent is 0.
        case 0: sign_exponent &= 0x8000; break;                    // denormals, pseudo-denormals
        case 1: sign_exponent |= 0x7FFF; break;                    // infinities, NaNs, pseudo ones
        case 2: break;                                             // anything (unnormals likely)
        default: significand |= 0x8000000000000000ull; break;      // normals
    }
    Real10_Slot s = Real10_Slot::Raw(sign_exponent, significand);
    // Padding bytes are taken from y starting at bit 24, five bits apart, so neighbouring bytes
    // share bits.
    for (int i = 0; i < 6; ++i) s.padding[i] = uint8_t(y >> (24 + 5 * i));
    return s;
}

template <class Key> Key Normal_Key(Random& r, std::normal_distribution<double>& normal);
// Integer keys scale the standard normal draw by 1e6 and round to nearest. The unsigned version
// takes the absolute value first, so it gets no negative input to wrap.
template <> int32_t Normal_Key<int32_t>(Random& r, std::normal_distribution<double>& n) { return int32_t(std::lround(n(r) * 1e6)); }
template <> uint32_t Normal_Key<uint32_t>(Random& r, std::normal_distribution<double>& n) { return uint32_t(std::lround(std::fabs(n(r)) * 1e6)); }
template <> int64_t Normal_Key<int64_t>(Random& r, std::normal_distribution<double>& n) { return std::llround(n(r) * 1e6); }
template <> float Normal_Key<float>(Random& r, std::normal_distribution<double>& n) { return float(n(r)); }
template <> double Normal_Key<double>(Random& r, std::normal_distribution<double>& n) { return n(r); }
template <> Real10_Slot Normal_Key<Real10_Slot>(Random& r, std::normal_distribution<double>& n) {
    // r() >> 40 keeps 24 bits, and times 2^-80 the result is below 2^-56. So 1 + extra changes
    // only bits past a double's 53-bit significand and leaves the drawn value almost the same.
    const long double extra = (long double)(r() >> 40) * 0x1p-80L;  // bits below a double's precision
    return Real10_Slot::From((long double)n(r) * (1.0L + extra));
}

// Adapts Less for std::sort and std::stable_sort, which call it as a comparator object.
template <class Key>
struct By_Less {
    bool operator()(const Key& a, const Key& b) const { return Less(a, b); }
};

}  // namespace

template <class Key>
std::vector<Key> Generate(Shape shape, size_t n, uint32_t seed) {
    // Mixing the shape into the seed gives each shape its own stream, so one seed gives different
    // data per shape and the same data on every run.
    Random r(seed * 0x9E3779B97F4A7C15ull + uint64_t(shape));
    std::vector<Key> v;
    v.reserve(n);
    switch (shape) {
        case Shape::Uniform:
        case Shape::Sorted:
        case Shape::Reversed:
            for (size_t i = 0; i < n; ++i) v.push_back(Uniform_Key<Key>(r));
            // Sorting by Less puts NaN-likes in their defined places. Reversed sorts through
            // reverse iterators, which leaves the vector descending.
            if (shape == Shape::Sorted) std::sort(v.begin(), v.end(), By_Less<Key>{});
            if (shape == Shape::Reversed) std::sort(v.rbegin(), v.rend(), By_Less<Key>{});
            break;
        case Shape::Random_Bits:
            for (size_t i = 0; i < n; ++i) v.push_back(Random_Bits_Key<Key>(r));
            break;
        case Shape::Normal: {
            std::normal_distribution<double> normal(0.0, 1.0);
            for (size_t i = 0; i < n; ++i) v.push_back(Normal_Key<Key>(r, normal));
            break;
        }
        case Shape::All_Equal: {
            const Key k = Uniform_Key<Key>(r);
            // A single Uniform draw repeated n times; for n = 0 the vector stays empty.
            v.assign(n, k);
            break;
        }
        case Shape::Few_Distinct: {
            const std::vector<Key> edges = Edge_Values<Key>();
            Key pool[16];
            // Eight pool entries are picked from the edge values and eight drawn from Uniform,
            // each by r() % size. Entries can repeat, so the number of distinct keys is at most
            // 16.
            for (int i = 0; i < 16; ++i) pool[i] = i < 8 ? edges[r() % edges.size()] : Uniform_Key<Key>(r);
            for (size_t i = 0; i < n; ++i) v.push_back(pool[r() % 16]);
            break;
        }
        case Shape::Edges: {
            const std::vector<Key> edges = Edge_Values<Key>();
            // Cycles through the edge list, so for n larger than the list each value appears about
            // n / size times; the result is then shuffled with the same generator.
            for (size_t i = 0; i < n; ++i) v.push_back(edges[i % edges.size()]);
            std::shuffle(v.begin(), v.end(), r);
            break;
        }
    }
    return v;
}

template <class Key>
std::vector<uint32_t> Stable_Order(const std::vector<Key>& keys, bool descending) {
    // Starts from the identity 0..n-1 and sorts indices rather than keys; stable_sort keeps equal
    // keys in index order.
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    // Descending swaps the arguments of Less instead of negating its result, so equal keys still
    // compare unordered and keep ascending index order.
    if (descending)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Less(keys[b], keys[a]); });
    else
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Less(keys[a], keys[b]); });
    return order;
}

template <class Key>
bool Is_Stable_Order(const std::vector<Key>& keys, const std::vector<uint32_t>& order, bool descending) {
    // A wrong length, an out-of-range index or a repeated index is rejected, so order must be a
    // permutation before the sort check runs.
    if (order.size() != keys.size()) return false;
    std::vector<bool> seen(keys.size());
    for (uint32_t i : order) {
        if (i >= keys.size() || seen[i]) return false;
        seen[i] = true;
    }
    for (size_t k = 1; k < order.size(); ++k) {
        const Key& a = keys[order[k - 1]];
        const Key& b = keys[order[k]];
        // Each adjacent pair must be in order, and equivalent neighbours must also have increasing
        // indices, which is the stability rule. Empty and one-element orders pass.
        if (descending ? Less(a, b) : Less(b, a)) return false;
        if (Equivalent(a, b) && order[k - 1] > order[k]) return false;
    }
    return true;
}

// The templates are defined in this file, so each key type needs an explicit instantiation here;
// no other type links.
#define NUMERIC_KEYS_INSTANTIATE(Key)                                                                    \
    template std::vector<Key> Generate<Key>(Shape, size_t, uint32_t);                                    \
    template std::vector<uint32_t> Stable_Order<Key>(const std::vector<Key>&, bool);                     \
    template bool Is_Stable_Order<Key>(const std::vector<Key>&, const std::vector<uint32_t>&, bool);
NUMERIC_KEYS_INSTANTIATE(int32_t)
NUMERIC_KEYS_INSTANTIATE(uint32_t)
NUMERIC_KEYS_INSTANTIATE(int64_t)
NUMERIC_KEYS_INSTANTIATE(float)
NUMERIC_KEYS_INSTANTIATE(double)
NUMERIC_KEYS_INSTANTIATE(Real10_Slot)
#undef NUMERIC_KEYS_INSTANTIATE

// ---- printing -----------------------------------------------------------------

namespace {
template <class Bits>
std::string Hex(Bits b) {
    std::ostringstream o;
    // Every width goes through uint64_t, so one function prints 16-, 32- and 64-bit fields.
    o << "0x" << std::hex << uint64_t(b);
    return o.str();
}
}  // namespace

std::string Describe(int32_t v) { return std::to_string(v); }
std::string Describe(uint32_t v) { return std::to_string(v); }
std::string Describe(int64_t v) { return std::to_string(v); }
std::string Describe(float v) {
    std::ostringstream o;
    // Shows the value and its raw bits, so NaN payloads and -0 stay visible in failure messages.
    o << v << " (" << Hex(Bits_Of<uint32_t>(v)) << ")";
    return o.str();
}
std::string Describe(double v) {
    std::ostringstream o;
    o << v << " (" << Hex(Bits_Of<uint64_t>(v)) << ")";
    return o.str();
}
std::string Describe(const Real10_Slot& v) {
    std::ostringstream o;
    // Shows the two value fields in hex and leaves out the padding, which also plays no part in
    // the order.
    o << "Real10 " << Hex(v.sign_exponent) << ":" << Hex(v.significand);
    return o.str();
}

template <class Key>
void Scramble_Padding(std::vector<Key>& keys, uint32_t seed) {
    // if constexpr leaves the other key types untouched and names padding only where it exists.
    if constexpr (std::is_same_v<Key, Real10_Slot>) {
        std::mt19937 random(seed);
        for (Real10_Slot& k : keys)
            for (uint8_t& b : k.padding) b = uint8_t(random());
    }
}
// Instantiated for all six key types, so callers can scramble any key vector without checking its
// type.
template void Scramble_Padding(std::vector<int32_t>&, uint32_t);
template void Scramble_Padding(std::vector<uint32_t>&, uint32_t);
template void Scramble_Padding(std::vector<int64_t>&, uint32_t);
template void Scramble_Padding(std::vector<float>&, uint32_t);
template void Scramble_Padding(std::vector<double>&, uint32_t);
template void Scramble_Padding(std::vector<Real10_Slot>&, uint32_t);

}  // namespace support::numeric_keys
