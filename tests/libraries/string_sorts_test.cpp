// The string sorts and permutation builders: Rankel_String_<Dir> (stable
// permutation), Plainsort_String_<Dir> (pointers out of place, bucket pass in
// the workspace) and Homesort_String_<Dir> (pointers in place, cut-off from a
// factor).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/loader.hpp"
#include "support/permutation_call.hpp"
#include "support/sort_call.hpp"
#include "support/value_checks.hpp"

using namespace support;

namespace {

std::string Library(const char* operation, bool descending) {
    return std::string(operation) + (descending ? "_String_Dec" : "_String_Inc");
}

// ---- strings ------------------------------------------------------------------

// Owns the strings of a test; every string keeps its address.  A guarded
// string ends right before an inaccessible page, so reading one byte past
// its terminator faults.
class String_Pool {
public:
    uint32_t Add(const std::string& s) {
        plain_.push_back(s);
        return Address(plain_.back().c_str());
    }
    uint32_t Add_Guarded(const std::string& s) {
        guarded_.push_back(std::make_unique<Guarded_Block>(s.size() + 1));
        std::memcpy(guarded_.back()->data(), s.c_str(), s.size() + 1);
        return guarded_.back()->address();
    }
    // A string whose first byte lies `alignment` bytes past a 16-byte boundary.
    uint32_t Add_Aligned(const std::string& s, uint32_t alignment) {
        const size_t bytes = s.size() + 1;
        if (chunks_.empty() || chunk_used_ + 32 + bytes > Chunk_Bytes) {
            chunks_.push_back(std::make_unique<uint8_t[]>(std::max(Chunk_Bytes, bytes + 32)));
            chunk_used_ = 0;
        }
        uint8_t* p = chunks_.back().get() + chunk_used_;
        p += (alignment - uintptr_t(p)) & 15;
        std::memcpy(p, s.c_str(), bytes);
        chunk_used_ = size_t(p - chunks_.back().get()) + bytes;
        return Address(p);
    }
    // A string starting `offset` bytes into the first of two pages that have
    // inaccessible pages on both sides; it may run on into the second page.
    uint32_t Add_At_Page_Offset(const std::string& s, uint32_t offset) {
        guarded_.push_back(std::make_unique<Guarded_Block>(2 * 4096, Placement::Against_Start));
        uint8_t* p = guarded_.back()->data() + offset;
        std::memcpy(p, s.c_str(), s.size() + 1);
        return Address(p);
    }

private:
    static constexpr size_t Chunk_Bytes = 1 << 16;
    std::deque<std::string> plain_;
    std::vector<std::unique_ptr<Guarded_Block>> guarded_;
    std::vector<std::unique_ptr<uint8_t[]>> chunks_;
    size_t chunk_used_ = 0;
};

const char* Text(uint32_t p) { return reinterpret_cast<const char*>(uintptr_t(p)); }

// The reference order of two strings: strcmp compares unsigned bytes.
int Compare(uint32_t s, uint32_t t, bool descending) {
    const int c = std::strcmp(Text(s), Text(t));
    return descending ? -c : c;
}

// Rankel: stable order of the element numbers.
std::vector<uint32_t> Rankel_Reference(const std::vector<uint32_t>& keys, bool descending) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return Compare(keys[a], keys[b], descending) < 0; });
    return order;
}

// Homesort: by string, equal strings by ascending pointer value.
std::vector<uint32_t> Home_Reference(std::vector<uint32_t> items, bool descending) {
    std::stable_sort(items.begin(), items.end(), [&](uint32_t a, uint32_t b) {
        const int c = Compare(a, b, descending);
        return c < 0 || (c == 0 && a < b);
    });
    return items;
}

// Plainsort: the same, except that the empty strings keep their source order
// (first in Inc, last in Dec).
std::vector<uint32_t> Plain_Reference(const std::vector<uint32_t>& items, bool descending) {
    std::vector<uint32_t> empty, rest;
    for (uint32_t p : items) (Text(p)[0] == 0 ? empty : rest).push_back(p);
    rest = Home_Reference(rest, descending);
    if (descending) {
        rest.insert(rest.end(), empty.begin(), empty.end());
        return rest;
    }
    empty.insert(empty.end(), rest.begin(), rest.end());
    return empty;
}

enum class Shape {
    Random_Bytes,   // bytes 1..255, lengths 0..12
    Words,          // few letters
    Long_Prefix,    // one long shared prefix
    Many_Empty,     // half of them empty
    Few_Distinct,   // five strings, each stored many times at different addresses
    Same_Pointer,   // one pointer stored many times among others
    Sorted,
    Reversed,
};
const Shape All_Shapes[] = {Shape::Random_Bytes, Shape::Words,        Shape::Long_Prefix, Shape::Many_Empty,
                            Shape::Few_Distinct, Shape::Same_Pointer, Shape::Sorted,      Shape::Reversed};

std::string Random_String(std::mt19937& random, uint32_t max_length, int low, int high) {
    std::string s(random() % (max_length + 1), ' ');
    for (char& c : s) c = char(low + int(random() % uint32_t(high - low + 1)));
    return s;
}

std::vector<uint32_t> Generate(String_Pool& pool, Shape shape, uint32_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> keys(n);
    const uint32_t shared = pool.Add("the one string stored many times");
    for (uint32_t i = 0; i < n; ++i) {
        switch (shape) {
            case Shape::Random_Bytes:
            case Shape::Sorted:
            case Shape::Reversed: keys[i] = pool.Add(Random_String(random, 12, 1, 255)); break;
            case Shape::Words: keys[i] = pool.Add(Random_String(random, 4, 'a', 'e')); break;
            case Shape::Long_Prefix:
                keys[i] = pool.Add("https://www.example.org/archive/2024/" + Random_String(random, 6, '0', '9'));
                break;
            case Shape::Many_Empty: keys[i] = pool.Add(random() % 2 ? "" : Random_String(random, 3, 'x', 'z')); break;
            case Shape::Few_Distinct: {
                static const char* const five[] = {"", "alpha", "alphabet", "\xC3\xA9t\xC3\xA9", "beta"};
                keys[i] = pool.Add(five[random() % 5]);
                break;
            }
            case Shape::Same_Pointer:
                keys[i] = random() % 4 ? shared : pool.Add(Random_String(random, 40, 't', 'u'));
                break;
        }
    }
    if (shape == Shape::Sorted) keys = Home_Reference(keys, false);
    if (shape == Shape::Reversed) keys = Home_Reference(keys, true);
    return keys;
}

// ---- calls ------------------------------------------------------------------

std::vector<uint32_t> Rankel(const std::string& library, const std::vector<uint32_t>& keys,
                             Placement placement = Placement::Against_End) {
    return Sort_Permutation(library, keys, 1, placement);
}

std::vector<uint32_t> Plainsort(const std::string& library, const std::vector<uint32_t>& items,
                                Placement placement = Placement::Against_End) {
    static Workspace ws;
    Guarded_Array<uint32_t> source(items.size(), placement), destination(items.size(), placement);
    std::copy(items.begin(), items.end(), source.begin());
    Sort_Control control = Fresh_Control(ws.address());
    Array_Shape shape{uint32_t(items.size())};
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&control), Address(&shape), source.address(), destination.address()});
    Expect_Success(control, code, source.address());
    EXPECT_TRUE(std::equal(items.begin(), items.end(), source.begin())) << "source was changed";
    return std::vector<uint32_t>(destination.begin(), destination.end());
}

std::vector<uint32_t> Homesort(const std::string& library, const std::vector<uint32_t>& items, double factor = 1.0,
                               Placement placement = Placement::Against_End) {
    Guarded_Array<uint32_t> data(items.size(), placement);
    std::copy(items.begin(), items.end(), data.begin());
    Sort_Control control = Fresh_Control(0);
    Array_Shape shape{uint32_t(items.size())};
    const int32_t code = Call_Export(Find_Export(library, library),
                                     {Address(&factor), Address(&control), Address(&shape), data.address()});
    Expect_Success(control, code, data.address());
    return std::vector<uint32_t>(data.begin(), data.end());
}

// Every library on the same items against its reference.
void Expect_All_Sorted(const std::vector<uint32_t>& items, const std::string& what,
                       Placement placement = Placement::Against_End, double factor = 1.0) {
    for (bool descending : {false, true}) {
        SCOPED_TRACE(what + (descending ? " Dec" : " Inc"));
        EXPECT_EQ(Rankel(Library("Rankel", descending), items, placement), Rankel_Reference(items, descending));
        EXPECT_EQ(Plainsort(Library("Plainsort", descending), items, placement), Plain_Reference(items, descending));
        EXPECT_EQ(Homesort(Library("Homesort", descending), items, factor, placement),
                  Home_Reference(items, descending));
    }
}

}  // namespace

// ---- checks ---------------------------------------------------------------------

TEST(StringSorts, CheckTablesInOrder) {
    for (bool descending : {false, true}) {
        Walk_Permutation_Checks(Library("Rankel", descending),
                                Permutation_Check_Table(4, 0x3FFFFFFF, Status_Size_Overflow));
        Walk_Plain(Library("Plainsort", descending), 4);
        Walk_Home(Library("Homesort", descending), 4);
    }
}

TEST(StringSorts, NullControlStoresNothing) {
    for (bool descending : {false, true}) {
        Array_Shape shape{5};
        double factor = 1.0;
        const std::string rankel = Library("Rankel", descending), plain = Library("Plainsort", descending),
                          home = Library("Homesort", descending);
        EXPECT_EQ(Call_Export(Find_Export(rankel, rankel), {0u, Address(&shape), Src, Dst}), Status_Null_Pointer);
        EXPECT_EQ(Call_Export(Find_Export(plain, plain), {0u, Address(&shape), Src, Dst}), Status_Null_Pointer);
        EXPECT_EQ(Call_Export(Find_Export(home, home), {Address(&factor), 0u, Address(&shape), Src}),
                  Status_Null_Pointer);
    }
}

TEST(StringSorts, CountOneShortcuts) {
    for (bool descending : {false, true}) {
        Expect_Permutation_Shortcut(Library("Rankel", descending));
        // In place: neither the data nor the factor is read.
        const std::string home = Library("Homesort", descending);
        Sort_Control control = Fresh_Control(0, 0);
        Array_Shape shape{1};
        SCOPED_TRACE(home);
        Expect_Shortcut(control, Call_Export(Find_Export(home, home), {0u, Address(&control), Address(&shape), 0u}));
    }
}

// Out of place has no shortcut: one pointer is copied and the call is timed.
TEST(StringSorts, PlainsortSingleItemIsCopied) {
    String_Pool pool;
    const std::vector<uint32_t> one = {pool.Add("solo")};
    for (bool descending : {false, true}) EXPECT_EQ(Plainsort(Library("Plainsort", descending), one), one);
}

// A null string pointer fails with -1 before anything is written to the
// output (or any item moves).
TEST(StringSorts, NullStringPointerFails) {
    String_Pool pool;
    for (uint32_t n : {1u, 2u, 300u}) {
        std::vector<uint32_t> items(n);
        for (uint32_t i = 0; i < n; ++i) items[i] = pool.Add(std::to_string(i * 7919 % 1000));
        items[n / 2] = 0;
        for (bool descending : {false, true}) {
            SCOPED_TRACE("n=" + std::to_string(n) + (descending ? " Dec" : " Inc"));
            static Workspace ws;
            Guarded_Array<uint32_t> data(n), out(n);
            std::copy(items.begin(), items.end(), data.begin());
            std::fill(out.begin(), out.end(), 0xC0DEC0DEu);
            Array_Shape shape{n};
            double factor = 1.0;
            if (n > 1) {
                const std::string rankel = Library("Rankel", descending);
                Sort_Control control = Fresh_Control(ws.address());
                Expect_Failure(control,
                               Call_Export(Find_Export(rankel, rankel),
                                           {Address(&control), Address(&shape), data.address(), out.address()}),
                               Status_Null_Pointer);
                EXPECT_EQ(control.data_low_bits, data.address() & 15);
                EXPECT_EQ(std::count(out.begin(), out.end(), 0xC0DEC0DEu), ptrdiff_t(n));

                const std::string home = Library("Homesort", descending);
                control = Fresh_Control(0);
                Expect_Failure(control,
                               Call_Export(Find_Export(home, home),
                                           {Address(&factor), Address(&control), Address(&shape), data.address()}),
                               Status_Null_Pointer);
                EXPECT_TRUE(std::equal(items.begin(), items.end(), data.begin()));
            }
            const std::string plain = Library("Plainsort", descending);
            Sort_Control control = Fresh_Control(ws.address());
            Expect_Failure(control,
                           Call_Export(Find_Export(plain, plain),
                                       {Address(&control), Address(&shape), data.address(), out.address()}),
                           Status_Null_Pointer);
            EXPECT_EQ(std::count(out.begin(), out.end(), 0xC0DEC0DEu), ptrdiff_t(n));
        }
    }
}

// ---- results --------------------------------------------------------------------

TEST(StringSorts, Examples) {
    String_Pool pool;
    const uint32_t b = pool.Add("b"), ab = pool.Add("ab"), a = pool.Add("a"), empty = pool.Add(""),
                   ab2 = pool.Add("ab");
    const std::vector<uint32_t> keys = {b, ab, a, empty, ab2};
    EXPECT_EQ(Rankel("Rankel_String_Inc", keys), (std::vector<uint32_t>{3, 2, 1, 4, 0}));
    EXPECT_EQ(Rankel("Rankel_String_Dec", keys), (std::vector<uint32_t>{0, 1, 4, 2, 3}));

    // Prefixes and high bytes.
    const uint32_t abc = pool.Add("abc"), high = pool.Add("\x80"), tilde = pool.Add("~~~");
    EXPECT_EQ(Rankel("Rankel_String_Inc", {abc, ab, high, tilde}), (std::vector<uint32_t>{1, 0, 3, 2}));
    EXPECT_EQ(Rankel("Rankel_String_Dec", {abc, ab, high, tilde}), (std::vector<uint32_t>{2, 3, 0, 1}));

    // Equal strings out of place go by pointer value, not by position.
    char storage[] = "a\0a";
    const uint32_t p1 = Address(storage + 2), p2 = Address(storage);
    const uint32_t p0 = pool.Add("b");
    EXPECT_EQ(Plainsort("Plainsort_String_Inc", {p0, p1, p2}), (std::vector<uint32_t>{p2, p1, p0}));
    EXPECT_EQ(Plainsort("Plainsort_String_Dec", {p0, p1, p2}), (std::vector<uint32_t>{p0, p2, p1}));

    // Empty strings: source order out of place, pointer order in place.
    char empties[2] = {0, 0};
    const uint32_t e_low = Address(empties), e_high = Address(empties + 1);
    for (bool descending : {false, true}) {
        EXPECT_EQ(Plainsort(Library("Plainsort", descending), {e_high, e_low}), (std::vector<uint32_t>{e_high, e_low}));
        EXPECT_EQ(Homesort(Library("Homesort", descending), {e_high, e_low}), (std::vector<uint32_t>{e_low, e_high}));
        // The same pointer twice comes out twice, side by side.
        EXPECT_EQ(Homesort(Library("Homesort", descending), {ab, b, ab}),
                  descending ? (std::vector<uint32_t>{b, ab, ab}) : (std::vector<uint32_t>{ab, ab, b}));
    }

    // All strings empty: input order.
    std::vector<uint32_t> all_empty(1000), identity(1000);
    for (uint32_t i = 0; i < 1000; ++i) all_empty[i] = pool.Add("");
    std::iota(identity.begin(), identity.end(), 0u);
    for (bool descending : {false, true}) EXPECT_EQ(Rankel(Library("Rankel", descending), all_empty), identity);
}

TEST(StringSorts, MatchReferenceOnAllShapes) {
    for (uint32_t n : {2u, 3u, 4u, 5u, 33u, 64u, 65u, 1025u, 3000u, 20000u}) {
        for (Shape shape : All_Shapes) {
            String_Pool pool;
            const std::vector<uint32_t> items = Generate(pool, shape, n, n * 31 + uint32_t(shape));
            Expect_All_Sorted(items, "n=" + std::to_string(n) + " shape=" + std::to_string(int(shape)));
        }
    }
}

TEST(StringSorts, FactorsOfTheInPlaceSorts) {
    String_Pool pool;
    const std::vector<uint32_t> items = Generate(pool, Shape::Words, 5000, 99);
    for (double factor : {0.0, -1.0, 0.5, 2.0, 7.0, 1e300})
        for (bool descending : {false, true})
            EXPECT_EQ(Homesort(Library("Homesort", descending), items, factor), Home_Reference(items, descending))
                << factor;
}

// Strings that end right before a guard page: nothing is read in the page
// after a terminator.  Many of them are prefixes of one another.
TEST(StringSorts, StringsEndingAtAGuardPage) {
    String_Pool pool;
    std::mt19937 random(7);
    std::vector<uint32_t> items;
    for (int i = 0; i < 400; ++i) {
        std::string s(random() % 20, 'q');
        if (random() % 3 == 0 && !s.empty()) s.back() = char(0x80 + random() % 0x80);
        items.push_back(pool.Add_Guarded(s));
    }
    Expect_All_Sorted(items, "guarded strings", Placement::Against_End, 0.0);
}

// ---- the edges of the comparison's steps ---------------------------------------
//
// Strings are compared several bytes at a time, starting anywhere in a
// 16-byte block, never reading into a page that holds no byte of the string.
// These inputs place differences and terminators at every offset from both
// strings' alignments, next to guard pages and across page boundaries.

// The same bytes for every length, none of them NUL: each is a prefix of the
// longer ones.  Bytes >= 0x80 among them.
std::string Pattern(uint32_t length) {
    std::string s(length, ' ');
    for (uint32_t k = 0; k < length; ++k) s[k] = char(k % 5 == 3 ? 0xA0 + k % 37 : 'A' + k * 7 % 26);
    return s;
}

std::vector<uint32_t> Shuffled(std::vector<uint32_t> items, uint32_t seed) {
    std::mt19937 random(seed);
    std::shuffle(items.begin(), items.end(), random);
    return items;
}

// One difference at byte d (round d) of 72-byte strings: a larger and a
// smaller byte (0x80 against 0x7F and 0xFF), and the string ending there,
// each at every alignment, the alignments of the variants shifted against
// each other.
std::vector<uint32_t> Difference_At(String_Pool& pool, uint32_t d) {
    std::vector<uint32_t> items;
    std::string base = Pattern(72), low, high;
    base[d] = char(0x80);
    low = high = base;
    low[d] = char(0x7F);
    high[d] = char(0xFF);
    for (uint32_t a = 0; a < 16; ++a) {
        items.push_back(pool.Add_Aligned(base, a));
        items.push_back(pool.Add_Aligned(low, (a + 5) & 15));
        items.push_back(pool.Add_Aligned(high, (a * 3 + 1) & 15));
        items.push_back(pool.Add_Aligned(base.substr(0, d), (a + 11) & 15));
    }
    return Shuffled(items, d);
}

// Every prefix of one 80-byte string, twice at different alignments: the
// terminator at every offset of a block, and equal strings longer than 64
// bytes.
std::vector<uint32_t> Prefixes(String_Pool& pool, uint32_t round) {
    std::vector<uint32_t> items;
    for (uint32_t length = 0; length <= 80; ++length) {
        items.push_back(pool.Add_Aligned(Pattern(length), (length * 5 + round) & 15));
        items.push_back(pool.Add_Aligned(Pattern(length), (length * 7 + round + 3) & 15));
    }
    return Shuffled(items, round);
}

// Strings whose terminator is the last byte before a guard page, at every
// alignment of their start: prefixes of one another, equal pairs, a last
// byte changed, and longer strings in ordinary memory.
std::vector<uint32_t> Ending_At_Guard_Pages(String_Pool& pool, uint32_t round) {
    std::vector<uint32_t> items;
    for (uint32_t length = 0; length <= 48; ++length) {
        items.push_back(pool.Add_Guarded(Pattern(length)));
        items.push_back(pool.Add_Guarded(Pattern(length)));
        if (length > 0) {
            std::string changed = Pattern(length);
            changed.back() = char(0xC1);
            items.push_back(pool.Add_Guarded(changed));
        }
        items.push_back(pool.Add_Aligned(Pattern(length + 1 + round), length & 15));
    }
    return Shuffled(items, round);
}

// Strings starting in the last 32 bytes of a page and running on into the
// next: equal long strings, prefixes ending on either side of the boundary,
// and a difference in the first byte past the boundary.
std::vector<uint32_t> Across_A_Page_Boundary(String_Pool& pool, uint32_t round) {
    std::vector<uint32_t> items;
    for (uint32_t offset = 4064; offset < 4096; ++offset) {
        items.push_back(pool.Add_At_Page_Offset(Pattern(70), offset));
        items.push_back(pool.Add_At_Page_Offset(Pattern(offset - 4060), offset));
        std::string changed = Pattern(70);
        changed[4096 - offset] = char(0xE0 + round);
        items.push_back(pool.Add_At_Page_Offset(changed, offset));
    }
    return Shuffled(items, round);
}

struct Step_Case {
    const char* what;
    uint32_t rounds;
    std::vector<uint32_t> (*make)(String_Pool&, uint32_t round);
};
const Step_Case Step_Cases[] = {
    {"difference at byte", 42, Difference_At},
    {"prefixes", 3, Prefixes},
    {"ending at guard pages", 2, Ending_At_Guard_Pages},
    {"across a page boundary", 2, Across_A_Page_Boundary},
};

TEST(StringSorts, ComparisonStepEdges) {
    for (const Step_Case& c : Step_Cases) {
        for (uint32_t round = 0; round < c.rounds; ++round) {
            String_Pool pool;
            const std::vector<uint32_t> items = c.make(pool, round);
            Expect_All_Sorted(items, std::string(c.what) + " " + std::to_string(round), Placement::Against_End,
                              round % 2 ? 0.0 : 1.0);
        }
    }
}

// One pointer stored hundreds of times, the arrays right after a guard page:
// the partitions stay inside their ranges.
TEST(StringSorts, OnePointerManyTimesAgainstTheStart) {
    String_Pool pool;
    const uint32_t shared = pool.Add("m");
    for (uint32_t extra : {0u, 1u, 50u}) {
        std::vector<uint32_t> items(700, shared);
        for (uint32_t i = 0; i < extra; ++i) items[(i * 13) % 700] = pool.Add(i % 2 ? "a" : "z");
        for (double factor : {0.0, 1.0})
            Expect_All_Sorted(items, "extra=" + std::to_string(extra), Placement::Against_Start, factor);
    }
}

// All strings share their first byte: one bucket, at the sizes where the
// bucket cut-off changes form (262,144 keys: 1023; 262,145: the cube root).
TEST(StringSorts, OneLargeBucket) {
    for (uint32_t n : {262144u, 262145u}) {
        String_Pool pool;
        std::mt19937 random(n);
        std::vector<uint32_t> items(n);
        for (uint32_t i = 0; i < n; ++i) items[i] = pool.Add("k" + Random_String(random, 5, 'a', 'z'));
        for (bool descending : {false, true}) {
            SCOPED_TRACE("n=" + std::to_string(n) + (descending ? " Dec" : " Inc"));
            if (n == 262145u)
                EXPECT_EQ(Rankel(Library("Rankel", descending), items), Rankel_Reference(items, descending));
            else
                EXPECT_EQ(Plainsort(Library("Plainsort", descending), items), Plain_Reference(items, descending));
        }
    }
}

// The bucket pass uses the first 256 dwords of the workspace and nothing else.
TEST(StringSorts, WorkspaceBeyondTheCountersUntouched) {
    String_Pool pool;
    const std::vector<uint32_t> items = Generate(pool, Shape::Random_Bytes, 5000, 3);
    Workspace ws;
    uint8_t* const rest = ws.data() + 0x400;
    const size_t rest_bytes = ws.size() - 0x400;
    for (const char* operation : {"Rankel", "Plainsort"}) {
        for (bool descending : {false, true}) {
            const std::string library = Library(operation, descending);
            SCOPED_TRACE(library);
            std::memset(rest, 0x5A, rest_bytes);
            Guarded_Array<uint32_t> source(items.size()), out(items.size());
            std::copy(items.begin(), items.end(), source.begin());
            Sort_Control control = Fresh_Control(ws.address());
            Array_Shape shape{uint32_t(items.size())};
            Expect_Success(control,
                           Call_Export(Find_Export(library, library),
                                       {Address(&control), Address(&shape), source.address(), out.address()}),
                           source.address());
            EXPECT_EQ(std::count(rest, rest + rest_bytes, 0x5A), ptrdiff_t(rest_bytes));
        }
    }
}

// Strings already in order or in reverse order, equal strings (and empty
// ones) in any order among themselves: one scan finds them, and every tie
// rule must still hold.  A last pair out of place sends them to the sort.
TEST(StringSorts, OrderedAndReversedInputWithTies) {
    enum class Arrangement { Ascending, Descending, One_Pair_Swapped };
    for (Shape shape : {Shape::Words, Shape::Many_Empty, Shape::Few_Distinct, Shape::Same_Pointer}) {
        for (uint32_t n : {2u, 3u, 65u, 3000u}) {
            for (Arrangement arrangement :
                 {Arrangement::Ascending, Arrangement::Descending, Arrangement::One_Pair_Swapped}) {
                String_Pool pool;
                std::vector<uint32_t> items = Generate(pool, shape, n, n * 17 + uint32_t(shape));
                const auto by_string = [](uint32_t a, uint32_t b) { return std::strcmp(Text(a), Text(b)) < 0; };
                std::shuffle(items.begin(), items.end(), std::mt19937(n));  // ties in no particular order
                if (arrangement == Arrangement::Descending)
                    std::stable_sort(items.rbegin(), items.rend(), by_string);
                else
                    std::stable_sort(items.begin(), items.end(), by_string);
                if (arrangement == Arrangement::One_Pair_Swapped) std::swap(items[n / 2], items[n - 1]);
                Expect_All_Sorted(items, "shape=" + std::to_string(int(shape)) + " n=" + std::to_string(n) +
                                             " arrangement " + std::to_string(int(arrangement)));
            }
        }
    }
}
