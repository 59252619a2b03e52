/*
 * Builds string keys and the comparison callback that the fuzzer passes to the sort libraries.
 * String_Texts picks each item's text by case shape. String_Set::Generate then decides which items
 * share one stored string, and Place copies the distinct strings into one guarded arena in
 * shuffled order, turning every item into the 32-bit address of its string; Unchanged later checks
 * the arena against a snapshot taken when it was built. Set_Callback installs a Callback_Setup and
 * clears the counters before a library call, and Fuzz_Compare then counts calls, checks the
 * floating-point control state and the arguments, and returns a sign from Reference_Compare or
 * from a linear congruential step, spread over varied magnitudes.
 */
#include "fuzz/string_call_keys.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "support/guard.hpp"

namespace fuzz {

// ---- strings --------------------------------------------------------------------

int String_Order(uint32_t a, uint32_t b) { return a == b ? 0 : std::strcmp(Text(a), Text(b)); }

namespace {

// A text of up to max_length bytes drawn from [low, high] (never 0).
std::string Random_Text(Random& r, uint32_t max_length, int low, int high) {
    // The length is drawn with below(max_length + 1), so for max_length 6 it can be anything from
    // 0 to 6, the empty text included.
    std::string s(r.below(max_length + 1), ' ');
    // Each byte is low plus below(high - low + 1), which stays in [low, high]; for '0' and '9'
    // that is below(10), so only digits appear.
    for (char& ch : s) ch = char(low + int(r.below(uint32_t(high - low + 1))));
    return s;
}

// Bytes that meet the unsigned comparison hardest: either side of 0x80, the
// ends of the byte range.
std::string Edge_Text(Random& r, uint32_t max_length) {
    static const uint8_t edges[] = {0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 'a', 'b'};
    std::string s(r.below(max_length + 1), ' ');
    for (char& ch : s) ch = char(edges[r.below(sizeof edges)]);
    return s;
}

std::string Long_Prefix(Random& r) {
    static const std::string prefix = "https://www.example.org/archive/2024/12/";
    std::string s = prefix + Random_Text(r, 6, '0', '9');
    // Now and then a run of 100 to 299 'z' bytes and up to two 'a' or 'b' bytes is appended, so
    // texts share very long prefixes and differ only near their ends.
    if (r.chance(3)) s += std::string(100 + r.below(200), 'z') + Random_Text(r, 2, 'a', 'b');
    return s;
}

}  // namespace

std::vector<std::string> String_Texts(Shape shape, uint32_t n, Random& r) {
    std::vector<std::string> texts(n);
    static const char* const few[] = {"", "alpha", "alphabet", "\xC3\xA9t\xC3\xA9", "beta", "\x80", "\xFF\xFF", "a"};
    // Both texts are drawn once per call, so All_Equal repeats exactly the same text and
    // Two_Values chooses between just these two, which can themselves coincide, for instance when
    // both come out empty.
    const std::string two[2] = {Edge_Text(r, 3), Random_Text(r, 3, 'a', 'b')};
    // The byte lies in 1..255, never 0, so the shared first byte of One_Bucket never ends the C
    // string early.
    const char bucket = char(1 + r.below(255));
    for (uint32_t i = 0; i < n; ++i) {
        std::string& s = texts[i];
        switch (shape) {
            case Shape::Uniform:
            case Shape::Sorted:
            // Sorted and Reversed start from random texts; Generate orders their items afterwards
            // by the strings the items point to.
            case Shape::Reversed: s = Random_Text(r, 12, 1, 255); break;
            case Shape::Random_Bits: s = Edge_Text(r, 6); break;
            case Shape::All_Equal: s = two[0]; break;
            case Shape::Two_Values: s = two[r.below(2)]; break;
            case Shape::Few_Distinct: s = few[r.below(sizeof few / sizeof few[0])]; break;
            case Shape::Organ_Pipe: s = Long_Prefix(r); break;
            case Shape::Sawtooth: s = r.chance(50) ? "" : Random_Text(r, 3, 'x', 'z'); break;
            case Shape::One_Bucket: s = bucket + Random_Text(r, 4, 'a', 'c'); break;
            case Shape::Specials: {
                switch (r.below(6)) {
                    case 0: s = ""; break;
                    case 1: s = Edge_Text(r, 4); break;
                    // Appending one nonzero byte to an earlier text gives a string that sorts just
                    // after it; item 0 has nothing earlier to extend, so it gets "x".
                    case 2: s = i > 0 ? texts[r.below(i)] + char(1 + r.below(255)) : "x"; break;  // an extension
                    // Up to three leading bytes of an earlier text, possibly empty, so prefixes of
                    // stored strings turn up as separate items.
                    case 3: s = i > 0 ? texts[r.below(i)].substr(0, r.below(4)) : ""; break;     // a prefix
                    case 4: s = Long_Prefix(r); break;
                    default: s = Random_Text(r, 12, 1, 255); break;
                }
                break;
            }
        }
    }
    return texts;
}

void String_Set::Generate(Shape shape, uint32_t n, Random& r, support::Placement placement) {
    const std::vector<std::string> texts = String_Texts(shape, n, r);
    // One pointer stored many times: each item takes an earlier item's
    // pointer at a rate of the case (all of them for all-equal keys, now and
    // then, else sometimes not at all).
    const uint32_t reuse = shape == Shape::All_Equal && r.chance(50) ? 100 : r.chance(40) ? 0 : r.below(80);
    std::vector<std::string> stored;
    std::vector<uint32_t> item_stored(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0 && r.chance(reuse)) {
            // Copying the stored index of a random earlier item gives this item exactly the same
            // address, so several items can point to one string in the arena.
            item_stored[i] = item_stored[r.below(i)];
        } else {
            item_stored[i] = uint32_t(stored.size());
            stored.push_back(texts[i]);
        }
    }
    // Place has to run first, because the sort below compares the addresses it leaves in items_.
    Place(stored, item_stored, r, placement);
    if (shape == Shape::Sorted || shape == Shape::Reversed) {
        const bool descending = shape == Shape::Reversed;
        std::sort(items_.begin(), items_.end(), [descending](uint32_t a, uint32_t b) {
            const int c = descending ? String_Order(b, a) : String_Order(a, b);
            // Breaking ties by address makes the order total: equal texts stored apart are ordered
            // by pointer, and an item never comes before another item that holds the same pointer.
            return c < 0 || (c == 0 && a < b);
        });
    }
}

void String_Set::Store(const std::vector<std::string>& texts, Random& r, support::Placement placement) {
    std::vector<uint32_t> item_stored(texts.size());
    // An identity mapping gives item i stored string i, so no two items share a pointer.
    std::iota(item_stored.begin(), item_stored.end(), 0u);
    Place(texts, item_stored, r, placement);
}

void String_Set::Place(const std::vector<std::string>& stored, const std::vector<uint32_t>& item_stored, Random& r,
                       support::Placement placement) {
    std::vector<uint32_t> order(stored.size());
    std::iota(order.begin(), order.end(), 0u);
    // The shuffle decides where each string lands in the arena, so ascending addresses do not
    // follow the order of the stored strings.
    std::shuffle(order.begin(), order.end(), r);
    size_t bytes = 0;
    // Each string takes its bytes plus one terminator; "ab" and "" together need 3 + 1 = 4 bytes.
    for (const std::string& s : stored) bytes += s.size() + 1;
    // Assigning a new arena releases the previous one, so addresses from an earlier Generate or
    // Store become invalid.
    arena_ = std::make_unique<support::Guarded_Block>(bytes, placement);
    std::vector<uint32_t> address(stored.size());
    uint8_t* at = arena_->data();
    for (uint32_t k : order) {
        std::memcpy(at, stored[k].c_str(), stored[k].size() + 1);
        // Items hold 32-bit addresses that Text turns back into pointers; that round trip works
        // only where every address fits in 32 bits.
        address[k] = uint32_t(uintptr_t(at));
        at += stored[k].size() + 1;
    }
    // The snapshot is taken after all strings are written, so Unchanged reports any later write to
    // the arena by a library.
    copy_.assign(arena_->data(), arena_->data() + bytes);
    items_.resize(item_stored.size());
    for (size_t i = 0; i < items_.size(); ++i) items_[i] = address[item_stored[i]];
}

bool String_Set::Unchanged() const {
    // An empty snapshot, before any build or when no bytes were stored, counts as unchanged
    // without reading the arena.
    return copy_.empty() || std::memcmp(copy_.data(), arena_->data(), copy_.size()) == 0;
}

// ---- the callback -------------------------------------------------------------------

const char* Compare_Mode_Name(Compare_Mode mode) {
    static const char* const names[] = {"signed", "unsigned", "low byte", "top nibble", "all equal", "random"};
    // The index is the enum value, so the names must stay in the order of Compare_Mode's
    // declaration.
    return names[int(mode)];
}

namespace {

// This state is shared at file scope by Set_Callback and Fuzz_Compare, so only one setup is active
// at a time.
Callback_Setup setup;
uint32_t calls = 0, control_faults = 0, stray_arguments = 0;

template <class T>
int Sign_Of(T a, T b) { return (a > b) - (a < b); }

}  // namespace

void Set_Callback(const Callback_Setup& s) {
    setup = s;
    calls = control_faults = stray_arguments = 0;
}
uint32_t Callback_Calls() { return calls; }
uint32_t Callback_Control_Faults() { return control_faults; }
uint32_t Callback_Stray_Arguments() { return stray_arguments; }

int Reference_Compare(Compare_Mode mode, uint32_t a, uint32_t b) {
    switch (mode) {
        // Signed puts 0x80000000 before 1, because it reads as negative; Unsigned puts it after.
        case Compare_Mode::Signed: return Sign_Of(int32_t(a), int32_t(b));
        case Compare_Mode::Unsigned: return Sign_Of(a, b);
        case Compare_Mode::Low_Byte: return Sign_Of(a & 0xFF, b & 0xFF);
        // Only bits 28 to 31 count here, so 0x10000000 and 0x1FFFFFFF compare equal.
        case Compare_Mode::Top_Nibble: return Sign_Of(a >> 28, b >> 28);
        default: return 0;
    }
}

// Only the sign counts: the answers vary in size with the items, the
// extremes among them.
int32_t SORTLIB_CALL Fuzz_Compare(uint32_t first, uint32_t second) {
    ++calls;
    if (setup.control_word != 0) {
        uint16_t word;
        // fnstcw stores the x87 control word, which is compared with the word the library's caller
        // is expected to have left in place.
        asm volatile("fnstcw %0" : "=m"(word));
        if (word != setup.control_word) ++control_faults;
    }
    if (setup.check_mxcsr) {
        uint32_t mxcsr;
        asm volatile("stmxcsr %0" : "=m"(mxcsr));
        if (mxcsr != setup.mxcsr) ++control_faults;
    }
    // binary_search needs setup.items sorted ascending; an argument that is not among them counts
    // once per call, even when both arguments are strays.
    if (setup.items != nullptr && (!std::binary_search(setup.items->begin(), setup.items->end(), first) ||
                                   !std::binary_search(setup.items->begin(), setup.items->end(), second)))
        ++stray_arguments;
    int sign;
    if (setup.mode == Compare_Mode::Random) {
        // The state lives in setup, so after Set_Callback the random answers form a fixed sequence
        // that does not depend on the arguments.
        setup.random_state = setup.random_state * 1103515245u + 12345u;
        sign = int((setup.random_state >> 16) % 3) - 1;
    } else {
        sign = Reference_Compare(setup.mode, first, second);
    }
    // The size comes from first ^ second: if its low bit is set the answer is INT32_MIN, otherwise
    // -1 minus bits 8 to 23; for 0x100 and 0x300 the xor is 0x200, so the answer is -1 - 2 = -3.
    if (sign < 0) return (first ^ second) & 1 ? int32_t(0x80000000u) : -1 - int32_t((first ^ second) >> 8 & 0xFFFF);
    // If bit 1 of the xor is set the answer is INT32_MAX, otherwise 1 plus bits 8 to 23; for 0x304
    // and 0x100 the xor is 0x204, with bit 1 clear, so the answer is 3.
    if (sign > 0) return (first ^ second) & 2 ? 0x7FFFFFFF : 1 + int32_t((first ^ second) >> 8 & 0xFFFF);
    return 0;
}

}  // namespace fuzz
