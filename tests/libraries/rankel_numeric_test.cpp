// The numeric permutation builders: Rankel_{Int4,Uint4,Int8,Real4,Real8,Real10}_{Inc,Dec}.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include <xmmintrin.h>

#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/permutation_call.hpp"
#include "support/sort_call.hpp"

using namespace support;
using namespace support::numeric_keys;

namespace {

struct Member {
    const char* name;
    uint32_t slot;
    uint32_t limit;
};

const Member Members[] = {
    {"Rankel_Int4_Inc", 4, 0x3FFFFFFF},   {"Rankel_Int4_Dec", 4, 0x3FFFFFFF},
    {"Rankel_Uint4_Inc", 4, 0x3FFFFFFF},  {"Rankel_Uint4_Dec", 4, 0x3FFFFFFF},
    {"Rankel_Int8_Inc", 8, 0x1FFFFFFF},   {"Rankel_Int8_Dec", 8, 0x1FFFFFFF},
    {"Rankel_Real4_Inc", 4, 0x3FFFFFFF},  {"Rankel_Real4_Dec", 4, 0x3FFFFFFF},
    {"Rankel_Real8_Inc", 8, 0x1FFFFFFF},  {"Rankel_Real8_Dec", 8, 0x1FFFFFFF},
    {"Rankel_Real10_Inc", 16, 0x0FFFFFFF}, {"Rankel_Real10_Dec", 16, 0x0FFFFFFF},
};

template <class Key>
std::string Library(bool descending) {
    return std::string("Rankel_") + Key_Info<Key>::Name + (descending ? "_Dec" : "_Inc");
}

// ---- the check table ------------------------------------------------------------

// Sorts with both libraries of the key type and holds each against the
// reference; on a mismatch names the first wrong position.
template <class Key>
void Expect_Both_Directions(const std::vector<Key>& keys, const std::string& what) {
    for (bool descending : {false, true}) {
        const std::string library = Library<Key>(descending);
        SCOPED_TRACE(library + " " + what + " n=" + std::to_string(keys.size()));
        const std::vector<uint32_t> got = Sort_Permutation(library, keys);
        const std::vector<uint32_t> want = Stable_Order(keys, descending);
        if (got == want) continue;
        size_t k = 0;
        while (k < got.size() && got[k] == want[k]) ++k;
        ADD_FAILURE() << "first difference at position " << k << ": got element " << got[k] << " = "
                      << (got[k] < keys.size() ? Describe(keys[got[k]]) : std::string("out of range"))
                      << ", want element " << want[k] << " = " << Describe(keys[want[k]]);
    }
}

// Keys that all fall into one bucket of the library's map: a fixed leading
// part and `spread` different low parts.
template <class Key> Key One_Bucket_Key(uint32_t low);
template <> int32_t One_Bucket_Key<int32_t>(uint32_t low) { return int32_t(0x40000000u + (low & 0x3FFFF)); }
template <> uint32_t One_Bucket_Key<uint32_t>(uint32_t low) { return 0x80000000u + (low & 0x7FFFF); }
template <> int64_t One_Bucket_Key<int64_t>(uint32_t low) { return -(int64_t(1) << 40) - int64_t(low & 0xFFFFFFF); }
template <> float One_Bucket_Key<float>(uint32_t low) {
    const uint32_t bits = 0xBF800000u + (low & 0x1FFF);  // -[1, 1 + 2^-10)
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
template <> double One_Bucket_Key<double>(uint32_t low) {
    const uint64_t bits = 0x3FF0000000000000ull + (uint64_t(low) << 10);  // [1, 1 + 2^-10)
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
template <> Real10_Slot One_Bucket_Key<Real10_Slot>(uint32_t low) {
    return Real10_Slot::Raw(0x3FFF, 0x8000000000000000ull + (uint64_t(low) << 20));
}

template <class Key>
std::vector<Key> One_Bucket(size_t n, uint32_t spread, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Key> keys;
    for (size_t i = 0; i < n; ++i) keys.push_back(One_Bucket_Key<Key>(uint32_t(random() % spread)));
    return keys;
}

template <class Key>
void Differential(uint32_t seed) {
    // Every input shape at sizes below, across and well above the run table.
    for (size_t n : {2u, 3u, 5u, 31u, 200u, 5000u, 65536u, 65537u, 100000u}) {
        for (Shape shape : All_Shapes) {
            std::vector<Key> keys = Generate<Key>(shape, n, seed + uint32_t(n));
            Scramble_Padding(keys, seed);
            Expect_Both_Directions(keys, Shape_Name(shape));
        }
    }
}

template <class Key>
void One_Bucket_Sizes(uint32_t seed) {
    // A single bucket: Run_Table alone up to 64 keys, the bucket quicksort
    // with cut-off n >> 3 above, 1023 from 8184 keys on.  Spreads of 3 and
    // 40 make many equal keys; 2^31 makes nearly all different.
    for (size_t n : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 13u, 16u, 17u, 20u, 21u, 31u, 32u, 33u, 63u, 64u, 65u, 100u,
                     255u, 256u, 257u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 1100u, 8183u, 8184u, 8185u, 16384u, 16385u,
                     30000u}) {
        for (uint32_t spread : {3u, 40u, 0x80000000u}) {
            std::vector<Key> keys = One_Bucket<Key>(n, spread, seed + uint32_t(n) + spread);
            Scramble_Padding(keys, seed);
            Expect_Both_Directions(keys, "one bucket, spread " + std::to_string(spread));
        }
    }
}

// Order already in the input: the whole array in order or in reverse (with
// many equal keys, whose input order the reversed case must keep), rotated
// so that only the buckets are in order or in reverse, nearly sorted, organ
// pipe.  Sizes on both sides of the counters sized to the count (65,536) and
// of the shortest bucket checked for order (8).
template <class Key>
void Ordered_Inputs(uint32_t seed) {
    auto less = [](const Key& a, const Key& b) { return Less(a, b); };
    for (size_t n : {2u, 3u, 7u, 8u, 9u, 100u, 5000u, 65536u, 65537u}) {
        for (Shape shape : {Shape::Few_Distinct, Shape::Uniform, Shape::Edges}) {
            std::vector<Key> keys = Generate<Key>(shape, n, seed + uint32_t(n));
            Scramble_Padding(keys, seed);
            std::stable_sort(keys.begin(), keys.end(), less);
            for (const auto& [name, variant] : Ordered_Variants(keys, seed))
                Expect_Both_Directions(variant, std::string(Shape_Name(shape)) + " " + name);
        }
    }
}

}  // namespace

// ---- the tests --------------------------------------------------------------------

TEST(RankelNumeric, CheckTableInOrder) {
    for (const Member& m : Members) Walk_Permutation_Checks(m.name, Permutation_Check_Table(m.slot, m.limit, Status_Size_Overflow));
}

TEST(RankelNumeric, NullControlStoresNothing) {
    for (const Member& m : Members) {
        Array_Shape shape{5};
        EXPECT_EQ(Call_Export(Find_Export(m.name, m.name), {0u, Address(&shape), 0x20000010u, Check_Out}), Status_Null_Pointer)
            << m.name;
    }
}

TEST(RankelNumeric, CountOneShortcutReadsNothingElse) {
    for (const Member& m : Members) Expect_Permutation_Shortcut(m.name);
}

TEST(RankelNumeric, Examples) {
    const std::vector<uint32_t> ascending{1, 3, 0, 2}, descending{0, 2, 1, 3};
    EXPECT_EQ(Sort_Permutation("Rankel_Int4_Inc", std::vector<int32_t>{5, 3, 5, 3}), ascending);
    EXPECT_EQ(Sort_Permutation("Rankel_Int4_Dec", std::vector<int32_t>{5, 3, 5, 3}), descending);
    EXPECT_EQ(Sort_Permutation("Rankel_Uint4_Inc", std::vector<uint32_t>{5, 3, 5, 3}), ascending);
    EXPECT_EQ(Sort_Permutation("Rankel_Uint4_Dec", std::vector<uint32_t>{5, 3, 5, 3}), descending);
    EXPECT_EQ(Sort_Permutation("Rankel_Int8_Inc", std::vector<int64_t>{5, 3, 5, 3}), ascending);
    EXPECT_EQ(Sort_Permutation("Rankel_Int8_Dec", std::vector<int64_t>{5, 3, 5, 3}), descending);
    EXPECT_EQ(Sort_Permutation("Rankel_Real4_Inc", std::vector<float>{5, 3, 5, 3}), ascending);
    EXPECT_EQ(Sort_Permutation("Rankel_Real4_Dec", std::vector<float>{5, 3, 5, 3}), descending);
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Inc", std::vector<double>{5, 3, 5, 3}), ascending);
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Dec", std::vector<double>{5, 3, 5, 3}), descending);
    const std::vector<Real10_Slot> r10{Real10_Slot::From(5), Real10_Slot::From(3), Real10_Slot::From(5),
                                       Real10_Slot::From(3)};
    EXPECT_EQ(Sort_Permutation("Rankel_Real10_Inc", r10), ascending);
    EXPECT_EQ(Sort_Permutation("Rankel_Real10_Dec", r10), descending);

    // The extremes of Int8, the most negative value alone in its counter.
    const std::vector<int64_t> int8{INT64_MAX, 0, -1, INT64_MIN};
    EXPECT_EQ(Sort_Permutation("Rankel_Int8_Inc", int8), (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(Sort_Permutation("Rankel_Int8_Dec", int8), (std::vector<uint32_t>{0, 1, 2, 3}));

    // -0 and +0 are equal and keep input order; a denormal shares their
    // bucket and sorts by value.
    const std::vector<double> zeros{0.0, -0.0, 4.9e-324, -4.9e-324, -0.0, 0.0};
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Inc", zeros), (std::vector<uint32_t>{3, 0, 1, 4, 5, 2}));
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Dec", zeros), (std::vector<uint32_t>{2, 0, 1, 4, 5, 3}));
}

TEST(RankelNumeric, NansOrderAtTheEndsOfTheirSign) {
    // Ascending: NaNs with the sign bit set first, then -infinity ... +infinity,
    // then NaNs without it; no NaN lost, duplicated or trapping.
    const double inf = __builtin_inf();
    const std::vector<double> keys{1.0, __builtin_nan(""), -inf, -__builtin_nan(""), inf, -1.0, __builtin_nans("")};
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Inc", keys), Stable_Order(keys, false));
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Inc", keys).front(), 3u);
    EXPECT_EQ(Sort_Permutation("Rankel_Real8_Dec", keys).back(), 3u);
    const std::vector<float> fkeys{1.0f, __builtin_nanf(""), -float(inf), -__builtin_nanf(""), float(inf)};
    EXPECT_EQ(Sort_Permutation("Rankel_Real4_Inc", fkeys), (std::vector<uint32_t>{3, 2, 0, 4, 1}));
    EXPECT_EQ(Sort_Permutation("Rankel_Real4_Dec", fkeys), (std::vector<uint32_t>{1, 4, 0, 2, 3}));
    // Real10 unnormals, pseudo-infinities and pseudo-NaNs order like NaNs,
    // wherever their exponent lies.
    const std::vector<Real10_Slot> r10{
        Real10_Slot::From(2.0L),
        Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull),  // unnormal inside the band
        Real10_Slot::Raw(0x8001, 0x1234),                 // negative unnormal below the band
        Real10_Slot::Raw(0x7FFF, 0),                      // pseudo-infinity
        Real10_Slot::From(-3.0L),
        Real10_Slot::Raw(0xFFFF, 0xC000000000000000ull),  // negative quiet NaN
        Real10_Slot::Raw(0x7FFF, 0x8000000000000000ull),  // +infinity
    };
    EXPECT_EQ(Sort_Permutation("Rankel_Real10_Inc", r10), (std::vector<uint32_t>{2, 5, 4, 0, 6, 1, 3}));
    EXPECT_EQ(Sort_Permutation("Rankel_Real10_Dec", r10), (std::vector<uint32_t>{3, 1, 6, 0, 4, 5, 2}));
}

TEST(RankelNumeric, Real10PaddingIsIgnored) {
    // Equal values whose last six slot bytes differ keep input order;
    // pseudo-denormals equal the normal with the same significand.
    std::vector<Real10_Slot> keys;
    for (int i = 0; i < 12; ++i)
        keys.push_back(Real10_Slot::Raw(i % 3 == 0 ? 0x4000 : 0x3FFF, 0xC000000000000000ull, uint8_t(0x30 * (11 - i))));
    keys.push_back(Real10_Slot::Raw(0x0000, 0x8000000000000007ull));  // pseudo-denormal
    keys.push_back(Real10_Slot::Raw(0x0001, 0x8000000000000007ull));  // the same value
    keys.push_back(Real10_Slot::Raw(0x0000, 0x8000000000000007ull, 0xFF));
    Expect_Both_Directions(keys, "padding");
}

template <class Float, class Bits>
Float Bits_To(Bits bits) {
    Float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Bit patterns around the edges of the normal band [2^-126, 2^128), where
// buckets switch between the native comparison (inside) and the order images
// (outside): zeros of both signs, denormals, the largest value below the band,
// the band's first and last values, the first value above it, infinities and
// NaNs, each of both signs.
template <class Key> std::vector<Key> Band_Edges();
template <> std::vector<float> Band_Edges<float>() {
    std::vector<float> keys;
    for (uint32_t bits : {0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x00800001u, 0x3F800000u,
                          0x3F800001u, 0x7F7FFFFFu, 0x7F800000u, 0x7FC00000u, 0x7F800001u})
        for (uint32_t sign : {0u, 0x80000000u}) keys.push_back(Bits_To<float>(bits | sign));
    return keys;
}
template <> std::vector<double> Band_Edges<double>() {
    std::vector<double> keys;
    for (uint64_t bits : {0x0ull, 0x1ull, 0x000FFFFFFFFFFFFFull, 0x37FFFFFFFFFFFFFFull, 0x3800000000000000ull,
                          0x3810000000000000ull, 0x3810000000000001ull, 0x3FF0000000000000ull, 0x3FF0000000000001ull,
                          0x47EFFFFFFFFFFFFFull, 0x47F0000000000000ull, 0x7FF0000000000000ull, 0x7FF8000000000000ull,
                          0x7FF0000000000001ull})
        for (uint64_t sign : {0ull, 0x8000000000000000ull}) keys.push_back(Bits_To<double>(bits | sign));
    return keys;
}
template <> std::vector<Real10_Slot> Band_Edges<Real10_Slot>() {
    std::vector<Real10_Slot> keys;
    const struct {
        uint16_t exponent;
        uint64_t significand;
    } edges[] = {{0, 0},
                 {0, 1},
                 {0, 0x8000000000000001ull},  // pseudo-denormal
                 {0x3F80, 0xFFFFFFFFFFFFFFFFull},
                 {0x3F81, 0x8000000000000000ull},
                 {0x3F81, 0x8000000000000001ull},
                 {0x3FFF, 0x8000000000000000ull},
                 {0x3FFF, 0x8000000000000001ull},
                 {0x3FFF, 0x4000000000000000ull},  // unnormal inside the band
                 {0x407E, 0xFFFFFFFFFFFFFFFFull},
                 {0x407F, 0x8000000000000000ull},
                 {0x7FFF, 0x8000000000000000ull},
                 {0x7FFF, 0xC000000000000000ull}};
    for (const auto& e : edges)
        for (uint16_t sign : {uint16_t(0), uint16_t(0x8000)})
            keys.push_back(Real10_Slot::Raw(uint16_t(e.exponent | sign), e.significand));
    return keys;
}

// Every edge value many times over, with values of the same buckets next to
// them, in random order: the buckets are long enough for the bucket
// quicksort and hold many equal keys, which must keep input order.  Runs
// once more with the SSE denormals-are-zero and flush-to-zero modes set,
// which must change nothing.
template <class Key>
void Band_Edge_Mix(uint32_t seed) {
    const std::vector<Key> edges = Band_Edges<Key>();
    std::mt19937 random(seed);
    std::vector<Key> keys;
    for (int copy = 0; copy < 150; ++copy) {
        for (const Key& k : edges) keys.push_back(k);
        keys.push_back(Generate<Key>(Shape::Uniform, 1, seed + copy)[0]);
    }
    std::shuffle(keys.begin(), keys.end(), random);
    Expect_Both_Directions(keys, "band edges");
    for (bool descending : {false, true}) {
        const std::string library = Library<Key>(descending);
        SCOPED_TRACE(library + " band edges, DAZ and FTZ set");
        const std::vector<uint32_t> want = Stable_Order(keys, descending);
        const unsigned mxcsr = _mm_getcsr();
        _mm_setcsr(mxcsr | 0x8040u);  // flush to zero, denormals are zero
        const std::vector<uint32_t> got = Sort_Permutation(library, keys);
        _mm_setcsr(mxcsr);
        EXPECT_TRUE(got == want);
    }
}

TEST(RankelNumeric, Real4BandEdges) { Band_Edge_Mix<float>(51); }
TEST(RankelNumeric, Real8BandEdges) { Band_Edge_Mix<double>(52); }
TEST(RankelNumeric, Real10BandEdges) { Band_Edge_Mix<Real10_Slot>(53); }

TEST(RankelNumeric, Int4MatchesStableSort) { Differential<int32_t>(1); }
TEST(RankelNumeric, Uint4MatchesStableSort) { Differential<uint32_t>(2); }
TEST(RankelNumeric, Int8MatchesStableSort) { Differential<int64_t>(3); }
TEST(RankelNumeric, Real4MatchesStableSort) { Differential<float>(4); }
TEST(RankelNumeric, Real8MatchesStableSort) { Differential<double>(5); }
TEST(RankelNumeric, Real10MatchesStableSort) { Differential<Real10_Slot>(6); }

TEST(RankelNumeric, Int4OrderedInputs) { Ordered_Inputs<int32_t>(61); }
TEST(RankelNumeric, Uint4OrderedInputs) { Ordered_Inputs<uint32_t>(62); }
TEST(RankelNumeric, Int8OrderedInputs) { Ordered_Inputs<int64_t>(63); }
TEST(RankelNumeric, Real4OrderedInputs) { Ordered_Inputs<float>(64); }
TEST(RankelNumeric, Real8OrderedInputs) { Ordered_Inputs<double>(65); }
TEST(RankelNumeric, Real10OrderedInputs) { Ordered_Inputs<Real10_Slot>(66); }

TEST(RankelNumeric, Int4OneBucketSizes) { One_Bucket_Sizes<int32_t>(11); }
TEST(RankelNumeric, Uint4OneBucketSizes) { One_Bucket_Sizes<uint32_t>(12); }
TEST(RankelNumeric, Int8OneBucketSizes) { One_Bucket_Sizes<int64_t>(13); }
TEST(RankelNumeric, Real4OneBucketSizes) { One_Bucket_Sizes<float>(14); }
TEST(RankelNumeric, Real8OneBucketSizes) { One_Bucket_Sizes<double>(15); }
TEST(RankelNumeric, Real10OneBucketSizes) { One_Bucket_Sizes<Real10_Slot>(16); }

TEST(RankelNumeric, BucketSizesAroundTheSplit) {
    // Above 65,536 keys the library's own counters: buckets (one counter of
    // the octave 2^30 each, 2^18 values wide) of sizes on both sides of the
    // shortest bucket checked for order (8), of the second distribution pass
    // (16 to 16,384 keys), with many equal keys and with few.
    std::mt19937 random(25);
    for (uint32_t spread : {5u, 0x40000u}) {
        std::vector<int32_t> keys;
        uint32_t j = 0;
        for (uint32_t size : {2u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 1000u, 16384u, 16385u, 40000u})
            for (uint32_t copy = 0; copy < 2; ++copy, ++j)
                for (uint32_t i = 0; i < size; ++i)
                    keys.push_back(int32_t(0x40000000u + (j << 18) + random() % spread) * (copy ? -1 : 1));
        std::shuffle(keys.begin(), keys.end(), random);
        Expect_Both_Directions(keys, "bucket sizes, spread " + std::to_string(spread));
    }
}

TEST(RankelNumeric, Real10KeysDifferingInTheLastBitsOnly) {
    // A large bucket is split by a prefix of the key that leaves out the
    // last 17 significand bits of a Real10: keys that differ only there
    // share every prefix and must still be sorted.
    std::mt19937 random(24);
    for (size_t n : {15u, 16u, 17u, 1000u, 16384u, 70000u}) {
        std::vector<Real10_Slot> keys;
        for (size_t i = 0; i < n; ++i)
            keys.push_back(Real10_Slot::Raw(0x4005, 0x8000000000000000ull + (random() & 0x1FFFF), uint8_t(i)));
        Expect_Both_Directions(keys, "last bits only");
    }
}

TEST(RankelNumeric, LargestBuckets) {
    // 262,144 keys in one bucket sort with cut-off 1023, 262,145 with the
    // cube-root cut-off 64.
    for (size_t n : {262144u, 262145u}) {
        Expect_Both_Directions(One_Bucket<float>(n, 0x80000000u, 21), "one bucket");
    }
    Expect_Both_Directions(One_Bucket<double>(262145, 1000, 22), "one bucket, 1000 values");
}

TEST(RankelNumeric, SmallIntegersStayInInputOrder) {
    // |v| < 8192 (below 8192 unsigned): one exact bucket per value, never sorted.
    std::mt19937 random(31);
    std::vector<int32_t> i4;
    std::vector<int64_t> i8;
    std::vector<uint32_t> u4;
    for (int i = 0; i < 50000; ++i) {
        const int32_t v = int32_t(random() % 20000) - 10000;
        i4.push_back(v);
        i8.push_back(v);
        u4.push_back(uint32_t(v + 10000));
    }
    Expect_Both_Directions(i4, "small");
    Expect_Both_Directions(i8, "small");
    Expect_Both_Directions(u4, "small");
}

TEST(RankelNumeric, UniformMillion) {
    Expect_Both_Directions(Generate<int32_t>(Shape::Uniform, 1000000, 41), "uniform");
    Expect_Both_Directions(Generate<double>(Shape::Normal, 1000000, 42), "normal");
}

TEST(RankelNumeric, WorkspaceBeyondTheCountersUntouched) {
    // The counters are cleared and used; the rest of the workspace is not.
    struct Case {
        const char* library;
        uint32_t counter_bytes;
    };
    const Case cases[] = {{"Rankel_Int4_Inc", 0x28000 * 4}, {"Rankel_Uint4_Dec", 0x15000 * 4},
                          {"Rankel_Int8_Dec", 0x68000 * 4}, {"Rankel_Real8_Inc", 0x7F003 * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        Workspace ws;
        std::memset(ws.data(), 0x5A, ws.size());
        Guarded_Array<uint64_t> keys(1000);
        for (size_t i = 0; i < 1000; ++i) keys[i] = uint64_t(i * 7919) << 20;
        Guarded_Array<uint32_t> out(1000);
        Sort_Control control = Fresh_Control(ws.address());
        Array_Shape shape{1000};
        ASSERT_EQ(Call_Export(Find_Export(c.library, c.library),
                              {Address(&control), Address(&shape), keys.address(), out.address()}),
                  0);
        const uint8_t* rest = ws.data() + ((c.counter_bytes + 15) & ~15u);
        EXPECT_TRUE(std::all_of(rest, static_cast<const uint8_t*>(ws.data() + ws.size()), [](uint8_t b) { return b == 0x5A; }));
    }
}

TEST(RankelNumeric, TicksMeasuredWhenAsked) {
    std::vector<double> keys = Generate<double>(Shape::Uniform, 5000, 51);
    const std::vector<uint32_t> got = Sort_Permutation("Rankel_Real8_Inc", keys, 0);
    EXPECT_EQ(got, Stable_Order(keys, false));
}

// ---- the bucket maps, read back from the counters ---------------------------------
//
// After a successful call every counter holds the end of its bucket, so a
// call on two equal keys shows which counter they went to: its end is out + 8
// and the end before it is out.  The expected counters follow the map's
// definition step by step.

namespace {

uint32_t Reference_F(uint64_t m) {
    if (m < 8192) return uint32_t(m);
    int p = 63;
    while (!((m >> p) & 1)) --p;
    return uint32_t((p - 11) * 4096 + ((m >> (p - 12)) % 4096));
}

template <class Key> uint32_t Expected_Counter_Inc(const Key& v);
template <> uint32_t Expected_Counter_Inc<int32_t>(const int32_t& v) {
    if (v == INT32_MIN) return 0;
    const int32_t b = v >= 0 ? int32_t(Reference_F(uint64_t(v))) : -int32_t(Reference_F(uint64_t(-int64_t(v))));
    return uint32_t(0x14000 + b);
}
template <> uint32_t Expected_Counter_Inc<uint32_t>(const uint32_t& v) { return Reference_F(v); }
template <> uint32_t Expected_Counter_Inc<int64_t>(const int64_t& v) {
    if (v == INT64_MIN) return 0;
    const int32_t b = v >= 0 ? int32_t(Reference_F(uint64_t(v))) : -int32_t(Reference_F(uint64_t(-v)));
    return uint32_t(0x34000 + b);
}

// The float map from sign, biased exponent E, the 10 fraction bits t after
// the leading bit and the type's band [e_low, e_high].
uint32_t Float_Counter_Inc(bool negative, uint32_t e, uint32_t t, uint32_t e_low, uint32_t e_high, bool nan_like) {
    if (nan_like || e > e_high) return negative ? 0 : 0x7F002;
    if (e < e_low) return 0x3F801;
    const uint32_t m = (e - e_low) * 1024 + t;
    return negative ? 0x3F800 - m : 0x3F802 + m;
}
template <> uint32_t Expected_Counter_Inc<float>(const float& v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Float_Counter_Inc(bits >> 31, (bits >> 23) & 0xFF, (bits >> 13) & 0x3FF, 1, 254, false);
}
template <> uint32_t Expected_Counter_Inc<double>(const double& v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return Float_Counter_Inc(bits >> 63, uint32_t(bits >> 52) & 0x7FF, uint32_t(bits >> 42) & 0x3FF, 0x381, 0x47E, false);
}
template <> uint32_t Expected_Counter_Inc<Real10_Slot>(const Real10_Slot& v) {
    const uint32_t e = v.sign_exponent & 0x7FFF;
    const bool unnormal = e != 0 && e != 0x7FFF && !(v.significand >> 63);
    return Float_Counter_Inc(v.sign_exponent >> 15, e, uint32_t(v.significand >> 53) & 0x3FF, 0x3F81, 0x407E, unnormal);
}

template <class Key> uint32_t Counter_Count();
template <> uint32_t Counter_Count<int32_t>() { return 0x28000; }
template <> uint32_t Counter_Count<uint32_t>() { return 0x15000; }
template <> uint32_t Counter_Count<int64_t>() { return 0x68000; }
template <> uint32_t Counter_Count<float>() { return 0x7F003; }
template <> uint32_t Counter_Count<double>() { return 0x7F003; }
template <> uint32_t Counter_Count<Real10_Slot>() { return 0x7F003; }

// Counts up to 65,536 go through counters sized to the count, so the call
// has Fill more keys: two other values, in counters of their own, in no
// order.  The counter of v then ends 8 bytes after the one before it, and
// its end counts the filler keys of the counters before it.
constexpr uint32_t Fill = 65536;

template <class Key>
void Expect_Bucket_Map() {
    Workspace ws;
    Guarded_Array<Key> keys(2 + Fill);
    Guarded_Array<uint32_t> out(2 + Fill);
    const uint32_t* counter = ws.as<const uint32_t>();
    const std::vector<Key> edges = Edge_Values<Key>();
    for (bool descending : {false, true}) {
        const std::string library = Library<Key>(descending);
        auto counter_of = [descending](const Key& k) {
            const uint32_t inc = Expected_Counter_Inc(k);
            return descending ? Counter_Count<Key>() - 1 - inc : inc;
        };
        for (const Key& v : edges) {
            SCOPED_TRACE(library + " key " + Describe(v));
            const uint32_t inc = Expected_Counter_Inc(v);
            ASSERT_LT(inc, Counter_Count<Key>());
            const uint32_t c = counter_of(v);
            std::vector<Key> fill;
            for (const Key& e : edges)
                if (counter_of(e) != c && (fill.empty() || counter_of(e) != counter_of(fill[0]))) fill.push_back(e);
            ASSERT_GE(fill.size(), 2u);
            keys[0] = v;
            keys[1] = v;
            uint32_t before = 0;
            for (uint32_t i = 0; i < Fill; ++i) {
                keys[2 + i] = fill[i & 1];
                before += counter_of(fill[i & 1]) < c;
            }
            Sort_Control control = Fresh_Control(ws.address());
            Array_Shape shape{2 + Fill};
            ASSERT_EQ(Call_Export(Find_Export(library, library),
                                  {Address(&control), Address(&shape), keys.address(), out.address()}),
                      0);
            EXPECT_EQ(counter[c], out.address() + 4 * before + 8) << "counter " << c;
            if (c > 0) EXPECT_EQ(counter[c - 1], out.address() + 4 * before) << "counter " << c;
        }
    }
}

}  // namespace

TEST(RankelNumeric, BucketMapsAsDefined) {
    Expect_Bucket_Map<int32_t>();
    Expect_Bucket_Map<uint32_t>();
    Expect_Bucket_Map<int64_t>();
    Expect_Bucket_Map<float>();
    Expect_Bucket_Map<double>();
    Expect_Bucket_Map<Real10_Slot>();
}
