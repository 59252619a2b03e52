// String_Compare and String_Tail_Compare against strcmp on every pair of a
// table: a difference or terminator at each byte 0..80 of both strings, each
// string at every alignment, and strings next to an inaccessible page.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "kernel/string_order.hpp"

namespace {

int Sign(int x) { return (x > 0) - (x < 0); }

// The strcmp order, whose bytes compare as unsigned char.
int Reference(const uint8_t* s, const uint8_t* t) {
    return Sign(strcmp(reinterpret_cast<const char*>(s), reinterpret_cast<const char*>(t)));
}

uint32_t Address_Of(const uint8_t* p) { return uint32_t(uintptr_t(p)); }

// Both comparisons of s and t, and t and s, against the reference.
void Expect_Order(const uint8_t* s, const uint8_t* t) {
    ASSERT_EQ(Sign(kernel::String_Compare(Address_Of(s), Address_Of(t))), Reference(s, t));
    ASSERT_EQ(Sign(kernel::String_Compare(Address_Of(t), Address_Of(s))), Reference(t, s));
    if (s[0] == t[0] && s[0] != 0) {
        ASSERT_EQ(Sign(kernel::String_Tail_Compare(Address_Of(s), Address_Of(t))), Reference(s, t));
        ASSERT_EQ(Sign(kernel::String_Tail_Compare(Address_Of(t), Address_Of(s))), Reference(t, s));
    }
}

std::string Pattern(uint32_t length) {
    std::string s(length, ' ');
    for (uint32_t k = 0; k < length; ++k) s[k] = char(k % 5 == 3 ? 0xA0 + k % 37 : 'A' + k * 7 % 26);
    return s;
}

// Two pages of strings followed by an inaccessible one.
class Two_Pages {
public:
    Two_Pages() {
        void* p = mmap(nullptr, 3 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = static_cast<uint8_t*>(p);
        mprotect(base_ + 2 * 4096, 4096, PROT_NONE);
    }
    ~Two_Pages() { munmap(base_, 3 * 4096); }
    // s placed at the given byte of the two pages.
    const uint8_t* Put(const std::string& s, uint32_t offset) {
        memcpy(base_ + offset, s.c_str(), s.size() + 1);
        return base_ + offset;
    }
    // s placed so that its terminator is the last accessible byte.
    const uint8_t* Put_At_End(const std::string& s) { return Put(s, uint32_t(2 * 4096 - s.size() - 1)); }

private:
    uint8_t* base_;
};

TEST(StringOrder, DifferencesAndTerminatorsAtEveryByteAndAlignment) {
    std::vector<uint8_t> area(8 * 128);
    uint8_t* const block = area.data() + ((16 - uintptr_t(area.data())) & 15);
    for (uint32_t d = 0; d <= 80; ++d) {
        std::string base = Pattern(90);
        base[d] = char(0x80);
        std::string variants[] = {base, base, base, base.substr(0, d), base.substr(0, d + 1)};
        variants[1][d] = char(0x7F);
        variants[2][d] = char(0xFF);
        for (uint32_t a = 0; a < 16; ++a) {
            memset(area.data(), 0x55, area.size());
            const uint8_t* s = block + a;
            memcpy(block + a, base.c_str(), base.size() + 1);
            for (uint32_t v = 0; v < 5; ++v) {
                for (uint32_t b = 0; b < 16; ++b) {
                    uint8_t* const t = block + 256 + 128 * v + b;
                    memcpy(t, variants[v].c_str(), variants[v].size() + 1);
                    Expect_Order(s, t);
                }
            }
        }
    }
}

TEST(StringOrder, StringsNextToAnInaccessiblePage) {
    Two_Pages pages;
    for (uint32_t length = 0; length <= 70; ++length) {
        // Ending right before the inaccessible page, against strings there
        // and strings crossing the boundary between the two pages.
        const uint8_t* end = pages.Put_At_End(Pattern(length));
        for (uint32_t offset = 4096 - 40; offset < 4096 + 8; ++offset) {
            for (uint32_t other : {length, length + 1, length ? length - 1 : 0, 90u}) {
                const uint8_t* t = pages.Put(Pattern(other), offset);
                Expect_Order(end, t);
            }
        }
    }
}

}  // namespace
