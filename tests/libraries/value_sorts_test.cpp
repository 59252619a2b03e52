// The numeric value sorts: Plainsort_<T>_<Dir> (out of place, bucket pass in
// the workspace) and Homesort_<T>_<Dir> (in place, cut-off from a factor),
// T = Int4, Uint4, Int8, Real4, Real8, Real10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/loader.hpp"
#include "support/numeric_keys.hpp"
#include "support/sort_call.hpp"
#include "support/value_checks.hpp"

using namespace support;
using namespace support::numeric_keys;

namespace {

const char* const Key_Names[] = {"Int4", "Uint4", "Int8", "Real4", "Real8", "Real10"};
const uint32_t Key_Sizes[] = {4, 4, 8, 4, 8, 16};

std::string Library(const char* operation, const char* key, bool descending) {
    return std::string(operation) + "_" + key + (descending ? "_Dec" : "_Inc");
}

// ---- calls ------------------------------------------------------------------

struct Plain_Result {
    int32_t code;
    Sort_Control control;
};

// Sorts keys out of place with guarded arrays and checks the success frame.
template <class Key>
std::vector<Key> Plainsort(const std::string& library, const std::vector<Key>& keys, uint32_t tick_flag = 1) {
    Workspace ws;
    Guarded_Array<Key> source(keys.size());
    std::copy(keys.begin(), keys.end(), source.begin());
    Guarded_Array<Key> destination(keys.size());
    Sort_Control control = Fresh_Control(ws.address(), tick_flag);
    Array_Shape shape{uint32_t(keys.size())};
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&control), Address(&shape), source.address(), destination.address()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control.status, 0);
    EXPECT_EQ(control.data_low_bits, source.address() & 15);
    if (tick_flag != 0) EXPECT_EQ(control.ticks, 0u);
    EXPECT_TRUE(control.cycles_low != 0 || control.cycles_high != 0);
    EXPECT_EQ(std::memcmp(source.begin(), keys.data(), keys.size() * sizeof(Key)), 0) << "source was changed";
    return std::vector<Key>(destination.begin(), destination.end());
}

template <class Key>
std::vector<Key> Homesort(const std::string& library, const std::vector<Key>& keys, double factor = 1.0) {
    Guarded_Array<Key> data(keys.size());
    std::copy(keys.begin(), keys.end(), data.begin());
    Sort_Control control = Fresh_Control(0x12345670u, 1);
    Array_Shape shape{uint32_t(keys.size())};
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&factor), Address(&control), Address(&shape), data.address()});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control.status, 0);
    EXPECT_EQ(control.workspace, 0x12345670u);
    if (keys.size() > 1) {
        EXPECT_EQ(control.data_low_bits, data.address() & 15);
        EXPECT_TRUE(control.cycles_low != 0 || control.cycles_high != 0);
    }
    EXPECT_EQ(control.ticks, 0u);
    return std::vector<Key>(data.begin(), data.end());
}

// The output must be the input's keys in order: equal position by position to
// a reference sort of the same keys, compared by the total order (floats by
// value, Real10 by bytes 0-9).
template <class Key>
void Expect_Sorted(const std::vector<Key>& keys, const std::vector<Key>& out, bool descending,
                   const std::string& what) {
    std::vector<Key> expected = keys;
    if (descending)
        std::sort(expected.begin(), expected.end(), [](const Key& a, const Key& b) { return Less(b, a); });
    else
        std::sort(expected.begin(), expected.end(), [](const Key& a, const Key& b) { return Less(a, b); });
    ASSERT_EQ(out.size(), expected.size()) << what;
    for (size_t i = 0; i < out.size(); ++i) {
        if (!Equivalent(out[i], expected[i])) {
            ADD_FAILURE() << what << ": position " << i << " holds " << Describe(out[i]) << ", expected "
                          << Describe(expected[i]);
            return;
        }
    }
}

template <class Key>
void Sort_Both_Ways(const std::vector<Key>& keys, const std::string& what, bool plain = true, bool home = true,
                    double factor = 1.0) {
    const char* name = Key_Info<Key>::Name;
    for (bool descending : {false, true}) {
        if (plain) {
            const std::string library = Library("Plainsort", name, descending);
            Expect_Sorted(keys, Plainsort(library, keys), descending, library + " " + what);
        }
        if (home) {
            const std::string library = Library("Homesort", name, descending);
            Expect_Sorted(keys, Homesort(library, keys, factor), descending, library + " " + what);
        }
    }
}

// Runs a test body for each of the six key types.
template <class Body>
void For_Each_Key_Type(Body body) {
    body(int32_t{});
    body(uint32_t{});
    body(int64_t{});
    body(float{});
    body(double{});
    body(Real10_Slot{});
}

}  // namespace

TEST(ValueSorts, CheckTablesInOrder) {
    for (int k = 0; k < 6; ++k) {
        for (bool descending : {false, true}) {
            const std::string plain = Library("Plainsort", Key_Names[k], descending);
            Walk_Plain(plain, Key_Sizes[k]);
            Walk_Home(Library("Homesort", Key_Names[k], descending), Key_Sizes[k]);
        }
    }
}

TEST(ValueSorts, NullControlStoresNothing) {
    for (int k = 0; k < 6; ++k) {
        for (bool descending : {false, true}) {
            Array_Shape shape{5};
            double factor = 1.0;
            const std::string plain = Library("Plainsort", Key_Names[k], descending);
            const std::string home = Library("Homesort", Key_Names[k], descending);
            EXPECT_EQ(Call_Export(Find_Export(plain, plain), {0u, Address(&shape), Src, Dst}), Status_Null_Pointer);
            EXPECT_EQ(Call_Export(Find_Export(home, home), {Address(&factor), 0u, Address(&shape), Src}),
                      Status_Null_Pointer);
        }
    }
}

// Homesort with one element returns at once: neither the data nor the factor
// is read, field 0x0C keeps what the caller had.
TEST(ValueSorts, HomesortCountOneShortcut) {
    for (int k = 0; k < 6; ++k) {
        for (bool descending : {false, true}) {
            const std::string home = Library("Homesort", Key_Names[k], descending);
            Sort_Control control = Fresh_Control(0, 0);
            Array_Shape shape{1};
            const int32_t code = Call_Export(Find_Export(home, home), {0u, Address(&control), Address(&shape), 0u});
            SCOPED_TRACE(home);
            Expect_Shortcut(control, code);
        }
    }
}

// Plainsort has no shortcut: one element is copied and the call is timed.
TEST(ValueSorts, PlainsortSingleElementIsCopied) {
    For_Each_Key_Type([](auto key) {
        using Key = decltype(key);
        const std::vector<Key> edges = Edge_Values<Key>();
        for (size_t i = 0; i < edges.size(); i += 9) Sort_Both_Ways(std::vector<Key>{edges[i]}, "one element", true, false);
    });
}

// Every library against a reference sort, on every input shape, at sizes
// around the small-run limit and the cut-offs.
TEST(ValueSorts, MatchReferenceOnAllShapes) {
    For_Each_Key_Type([](auto key) {
        using Key = decltype(key);
        uint32_t seed = 1;
        for (Shape shape : All_Shapes) {
            for (size_t n : {2u, 3u, 4u, 5u, 9u, 33u, 64u, 65u, 66u, 200u, 1025u, 5000u, 8192u, 8193u, 16384u, 16385u,
                             32768u, 32769u, 40000u}) {
                Sort_Both_Ways(Generate<Key>(shape, n, seed++), std::string(Shape_Name(shape)) + " n=" + std::to_string(n));
            }
        }
    });
}

// Every small size straight through Run_Table (in place) and through small
// buckets (out of place).
TEST(ValueSorts, EverySmallRunLength) {
    For_Each_Key_Type([](auto key) {
        using Key = decltype(key);
        for (size_t n = 2; n <= 130; ++n)
            Sort_Both_Ways(Generate<Key>(n % 3 ? Shape::Uniform : Shape::Edges, n, uint32_t(n)),
                           "n=" + std::to_string(n));
    });
    // Ranges of up to 1024 items reach Run_Table from the quicksort of a
    // large bucket, whose cut-off is its size / 16 up to 1023.
    std::mt19937 random(7);
    for (uint32_t k : {1040u, 2000u, 5000u, 16384u, 16400u}) {
        std::vector<int32_t> k4(k);
        std::vector<Real10_Slot> k10(k);
        for (auto& v : k4) v = int32_t((1u << 30) + (random() & 0x7FFFF));  // one slot
        for (auto& v : k10) v = Real10_Slot::Raw(0x3FFF, 0x8000000000000000ull | (uint64_t(random()) << 20));
        Sort_Both_Ways(k4, "one bucket k=" + std::to_string(k), true, false);
        Sort_Both_Ways(k10, "one bucket k=" + std::to_string(k), true, false);
    }
}

// Order already in the input: in order or in reverse as a whole (both
// directions of each library see both), rotated so that only the buckets are
// in order or in reverse, nearly sorted, organ pipe; many equal keys or none.
// Sizes on both sides of the counters sized to the count (32,768) and of the
// shortest bucket checked for order (8).
TEST(ValueSorts, OrderedInputs) {
    For_Each_Key_Type([](auto key) {
        using Key = decltype(key);
        auto less = [](const Key& a, const Key& b) { return Less(a, b); };
        uint32_t seed = 71;
        for (size_t n : {2u, 3u, 7u, 8u, 9u, 100u, 32768u, 32769u}) {
            for (Shape shape : {Shape::Few_Distinct, Shape::Uniform, Shape::Edges}) {
                std::vector<Key> keys = Generate<Key>(shape, n, seed++);
                std::sort(keys.begin(), keys.end(), less);
                for (const auto& [name, variant] : Ordered_Variants(keys, seed))
                    Sort_Both_Ways(variant, std::string(Shape_Name(shape)) + " n=" + std::to_string(n) + " " + name);
            }
        }
    });
}

// Edge values: the ends of the exact ranges, the octave edges, the extremes,
// zeros, denormals, the float window ends, infinities and NaNs (which sort by
// the total order and never trap), repeated and shuffled.
TEST(ValueSorts, EdgeValuesAndNaNs) {
    For_Each_Key_Type([](auto key) {
        using Key = decltype(key);
        const std::vector<Key> edges = Edge_Values<Key>();
        std::mt19937 random(3);
        for (size_t n : {edges.size(), size_t(300), size_t(3000), size_t(70000)}) {
            std::vector<Key> keys(n);
            for (size_t i = 0; i < n; ++i) keys[i] = edges[i % edges.size()];
            std::shuffle(keys.begin(), keys.end(), random);
            Sort_Both_Ways(keys, "edges n=" + std::to_string(n));
        }
    });
}

TEST(ValueSorts, IntegerBucketEdges) {
    std::vector<int64_t> values = {0, 1, -1, 4094, -4094, 4095, -4095, 4096, -4096, 4097, -4097, 8191, 8192, -8192,
                                   INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_MAX - 1, INT32_MIN, INT32_MAX};
    for (int p = 12; p < 63; ++p) {
        for (int64_t d : {-1, 0, 1}) {
            values.push_back((int64_t(1) << p) + d);
            values.push_back(-((int64_t(1) << p) + d));
        }
    }
    std::mt19937 random(11);
    std::vector<int64_t> keys8;
    std::vector<int32_t> keys4;
    std::vector<uint32_t> keys_u;
    for (int r = 0; r < 5; ++r) {
        for (int64_t v : values) {
            keys8.push_back(v);
            keys4.push_back(int32_t(v));
            keys_u.push_back(uint32_t(v));
        }
    }
    keys_u.push_back(0xFFFFFFFFu);
    keys_u.push_back(0);
    std::shuffle(keys8.begin(), keys8.end(), random);
    std::shuffle(keys4.begin(), keys4.end(), random);
    std::shuffle(keys_u.begin(), keys_u.end(), random);
    Sort_Both_Ways(keys8, "Int8 edges");
    Sort_Both_Ways(keys4, "Int4 edges");
    Sort_Both_Ways(keys_u, "Uint4 edges");
}

// Keys all inside the single-value slots: the scatter alone orders them.
TEST(ValueSorts, ExactRangeAlone) {
    std::mt19937 random(5);
    std::vector<int32_t> k4;
    std::vector<int64_t> k8;
    std::vector<uint32_t> ku;
    for (int v = -4095; v <= 4095; ++v) {
        k4.push_back(v), k4.push_back(v);
        k8.push_back(v);
    }
    for (uint32_t v = 0; v <= 4095; ++v) ku.push_back(v), ku.push_back(4095 - v);
    std::shuffle(k4.begin(), k4.end(), random);
    std::shuffle(k8.begin(), k8.end(), random);
    std::shuffle(ku.begin(), ku.end(), random);
    Sort_Both_Ways(k4, "Int4 -4095..4095");
    Sort_Both_Ways(k8, "Int8 -4095..4095");
    Sort_Both_Ways(ku, "Uint4 0..4095");
    // The exact range with a few keys on either side of it.
    k4.push_back(4096), k4.push_back(-4096), k4.push_back(1 << 20), k4.push_back(-(1 << 20)), k4.push_back(4096);
    ku.push_back(4096), ku.push_back(4097), ku.push_back(4096), ku.push_back(1u << 31);
    std::shuffle(k4.begin(), k4.end(), random);
    std::shuffle(ku.begin(), ku.end(), random);
    Sort_Both_Ways(k4, "Int4 exact range and neighbours", true, false);
    Sort_Both_Ways(ku, "Uint4 exact range and neighbours", true, false);
}

// One bucket of 262,144 keys sorts with the cut-off 1023, one of 262,145 with
// 64: both must come out right.
TEST(ValueSorts, LargestBuckets) {
    std::mt19937 random(9);
    for (uint32_t n : {262144u, 262145u}) {
        std::vector<int32_t> keys(n);
        // One slot of the octave 2^30 covers 2^19 values.
        for (auto& k : keys) k = int32_t((1u << 30) + (random() & 0x7FFFF));
        Sort_Both_Ways(keys, "one bucket n=" + std::to_string(n), true, false);
    }
    std::vector<double> doubles(262145);
    for (auto& d : doubles) d = 1.0 + double(random() & 0xFFFF) * 0x1p-30;  // one float slot
    Sort_Both_Ways(doubles, "one Real8 bucket", true, false);
}

// Above 32,768 keys Plainsort uses its own slots: buckets (one slot of the
// octave 2^30 each, 2^19 values wide) of sizes on both sides of the
// shortest bucket checked for order (8) and of the second distribution pass
// (64 to 16,384 keys), with many equal keys and with few.
TEST(ValueSorts, BucketSizesAroundTheSplit) {
    std::mt19937 random(26);
    for (uint32_t spread : {5u, 0x80000u}) {
        std::vector<int32_t> keys;
        std::vector<double> doubles;
        uint32_t j = 0;
        for (uint32_t size : {2u, 7u, 8u, 9u, 63u, 64u, 65u, 1000u, 16384u, 16385u, 20000u}) {
            for (uint32_t copy = 0; copy < 2; ++copy, ++j) {
                for (uint32_t i = 0; i < size; ++i) {
                    const uint32_t low = random() % spread;
                    keys.push_back(int32_t(0x40000000u + (j << 19) + low) * (copy ? -1 : 1));
                    // One float slot: exponent and 9 fraction bits.
                    doubles.push_back((copy ? -1.0 : 1.0) * (1.0 + double(j) / 512 + double(low) * 0x1p-40));
                }
            }
        }
        std::shuffle(keys.begin(), keys.end(), random);
        std::shuffle(doubles.begin(), doubles.end(), random);
        Sort_Both_Ways(keys, "bucket sizes, spread " + std::to_string(spread), true, false);
        Sort_Both_Ways(doubles, "bucket sizes, spread " + std::to_string(spread), true, false);
    }
}

// Homesort splits a large array by quicksort down to ranges that it sorts
// like a small array (up to 32,768, 16,384 or 8,192 keys by key size), whose
// own buckets may need a quicksort again while other ranges wait: many equal
// keys and edge values make them do so.
TEST(ValueSorts, HomesortRangesOfLargeArrays) {
    For_Each_Key_Type([](auto key) {
        using Key = decltype(key);
        uint32_t seed = 91;
        for (Shape shape : {Shape::Few_Distinct, Shape::Edges, Shape::Uniform})
            for (size_t n : {8193u, 16385u, 32769u, 150000u})
                Sort_Both_Ways(Generate<Key>(shape, n, seed++),
                               std::string(Shape_Name(shape)) + " n=" + std::to_string(n), false, true);
    });
}

TEST(ValueSorts, LargeInputs) {
    for (Shape shape : {Shape::Uniform, Shape::Sorted, Shape::Reversed, Shape::All_Equal, Shape::Few_Distinct}) {
        const std::string what = std::string(Shape_Name(shape)) + " n=1000000";
        Sort_Both_Ways(Generate<int32_t>(shape, 1000000, 21), what, true, true, 2.0);
    }
    Sort_Both_Ways(Generate<double>(Shape::Normal, 300000, 22), "normal n=300000", true, true, 2.0);
    Sort_Both_Ways(Generate<Real10_Slot>(Shape::Random_Bits, 200000, 23), "random bits n=200000", true, true, 2.0);
}

// Float arrays without NaNs and denormals compare natively (Homesort checks
// the whole array first; Plainsort buckets inside the float window always
// qualify): zeros of both signs, infinities and the extreme normals must
// still sort by value, and one NaN or denormal anywhere, the last element
// included, must send the whole array back to the total order.
template <class Real>
void Native_Compare_Cases() {
    using Limits = std::numeric_limits<Real>;
    const Real specials[] = {Real(0), -Real(0), Limits::infinity(), -Limits::infinity(), Limits::min(),
                             -Limits::min(), Limits::max(), -Limits::max(), Real(1), Real(-1)};
    std::mt19937 random(61);
    for (size_t n : {100u, 5000u, 100000u}) {
        std::vector<Real> keys = Generate<Real>(Shape::Uniform, n, uint32_t(n));
        for (size_t i = 0; i < n; i += 3) keys[i] = specials[random() % 10];
        Sort_Both_Ways(keys, "native, specials n=" + std::to_string(n));
        for (Real odd : {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::denorm_min(), -Limits::denorm_min()}) {
            keys.back() = odd;
            Sort_Both_Ways(keys, "one NaN or denormal last, n=" + std::to_string(n), false, true);
        }
    }
}

TEST(ValueSorts, NativeFloatCompares) {
    Native_Compare_Cases<float>();
    Native_Compare_Cases<double>();
}

// The factor is clamped, not refused, when finite: each value below must
// give a correct sort (the cut-off itself only shows in speed), around the
// count where factor 2 lifts the cut-off from 63 to 64.
TEST(ValueSorts, FactorValues) {
    for (double factor : {0.0, -0.0, -5.0, 1e300, 2.0, 0.5, 1e-310}) {
        for (uint32_t n : {2u, 64u, 65u, 32005u, 32006u}) {
            std::vector<int32_t> keys = Generate<int32_t>(Shape::Uniform, n, n);
            for (bool descending : {false, true}) {
                const std::string library = Library("Homesort", "Int4", descending);
                Expect_Sorted(keys, Homesort(library, keys, factor), descending,
                              library + " factor " + std::to_string(factor) + " n=" + std::to_string(n));
            }
        }
    }
}

// Source and destination may touch; so may the workspace and the arrays.
TEST(ValueSorts, TouchingRangesAreAccepted) {
    std::vector<int64_t> keys = Generate<int64_t>(Shape::Uniform, 1000, 31);
    const uint32_t bytes = uint32_t(keys.size() * 8);
    for (bool descending : {false, true}) {
        const std::string library = Library("Plainsort", "Int8", descending);
        // workspace | source | destination, back to back.
        Guarded_Block block(SORTLIB_WORKSPACE_BYTES + 2 * bytes);
        uint8_t* ws = block.data();
        ASSERT_EQ(block.address() & 15, 0u);
        int64_t* source = reinterpret_cast<int64_t*>(ws + SORTLIB_WORKSPACE_BYTES);
        int64_t* destination = source + keys.size();
        std::copy(keys.begin(), keys.end(), source);
        Sort_Control control = Fresh_Control(block.address(), 1);
        Array_Shape shape{uint32_t(keys.size())};
        EXPECT_EQ(Call_Export(Find_Export(library, library),
                              {Address(&control), Address(&shape), Address(source), Address(destination)}),
                  0);
        Expect_Sorted(keys, std::vector<int64_t>(destination, destination + keys.size()), descending, library);
    }
}

// Real10 arrays whose encodings are all well formed (integer bit set exactly
// under a nonzero exponent) compare in Homesort by a cheaper image: zeros of
// both signs, denormals, infinities and NaNs must still sort by the total
// order, and one encoding of another kind anywhere, the last element
// included, must send the whole array back to the full order.  Plainsort's
// buckets inside the float window compare by significand alone: keys of
// both signs over a few exponents fill such buckets with many keys each.
TEST(ValueSorts, Real10WellFormedAndOdd) {
    const uint64_t integer_bit = 0x8000000000000000ull;
    const Real10_Slot specials[] = {
        Real10_Slot::Raw(0x0000, 0),                        Real10_Slot::Raw(0x8000, 0),
        Real10_Slot::Raw(0x7FFF, integer_bit),              Real10_Slot::Raw(0xFFFF, integer_bit),
        Real10_Slot::Raw(0x0000, 1),                        Real10_Slot::Raw(0x8000, 0x7FFFFFFFFFFFFFFFull),
        Real10_Slot::Raw(0x7FFF, 0xC000000000000000ull),    Real10_Slot::Raw(0xFFFF, 0xC000000000000001ull),
        Real10_Slot::Raw(0x7FFF, 0x8000000000000001ull),    Real10_Slot::Raw(0x0001, integer_bit),
        Real10_Slot::Raw(0x8001, integer_bit),              Real10_Slot::Raw(0x7FFE, ~0ull),
        Real10_Slot::Raw(0xFFFE, ~0ull),                    Real10_Slot::Raw(0x3FFF, integer_bit),
    };
    const Real10_Slot odd[] = {
        Real10_Slot::Raw(0x3FFF, 0x4000000000000000ull),  // unnormal
        Real10_Slot::Raw(0xC000, 1),                      // negative unnormal
        Real10_Slot::Raw(0x0000, 0x8000000000000001ull),  // pseudo-denormal, equal to a normal
        Real10_Slot::Raw(0x7FFF, 0),                      // pseudo-infinity
        Real10_Slot::Raw(0xFFFF, 0x4000000000000000ull),  // negative pseudo-NaN
    };
    std::mt19937 random(71);
    for (size_t n : {100u, 5000u, 100000u}) {
        std::vector<Real10_Slot> keys(n);
        for (auto& k : keys) {
            const uint16_t sign = (random() & 1) ? 0x8000 : 0;
            k = Real10_Slot::Raw(uint16_t(sign | (0x3FFE + random() % 4)),
                                 integer_bit | (uint64_t(random()) << 32) | random(), uint8_t(random()));
        }
        Sort_Both_Ways(keys, "well formed, few exponents n=" + std::to_string(n));
        for (size_t i = 0; i < n; i += 3) keys[i] = specials[random() % (sizeof specials / sizeof specials[0])];
        Sort_Both_Ways(keys, "well formed, specials n=" + std::to_string(n));
        for (const Real10_Slot& o : odd) {
            keys.back() = o;
            Sort_Both_Ways(keys, "one other encoding last, n=" + std::to_string(n), false, true);
            keys[n / 2] = o;
            Sort_Both_Ways(keys, "two other encodings, n=" + std::to_string(n), false, true);
        }
    }
}

// Real10: bytes 0-9 carry the value; the sort reads nothing of bytes 10-15.
TEST(ValueSorts, Real10PaddingIgnored) {
    std::vector<Real10_Slot> keys = Generate<Real10_Slot>(Shape::Few_Distinct, 5000, 41);
    std::mt19937 random(41);
    for (auto& k : keys)
        for (auto& p : k.padding) p = uint8_t(random());
    Sort_Both_Ways(keys, "random padding");
}

TEST(ValueSorts, TicksMeasuredWhenAsked) {
    std::vector<float> keys = Generate<float>(Shape::Uniform, 5000, 51);
    Workspace ws;
    Guarded_Array<float> source(keys.size()), destination(keys.size());
    std::copy(keys.begin(), keys.end(), source.begin());
    const support::Tick_Window window;
    Sort_Control control = Fresh_Control(ws.address(), 0);
    Array_Shape shape{uint32_t(keys.size())};
    EXPECT_EQ(Call_Export(Find_Export("Plainsort_Real4_Inc", "Plainsort_Real4_Inc"),
                          {Address(&control), Address(&shape), source.address(), destination.address()}),
              0);
    EXPECT_LE(control.ticks, window.Most_Ticks());
}
