// Keys of the string and callback families for the fuzzer: strings stored in
// one guarded arena (shared prefixes, empty strings, one pointer stored many
// times, bytes 0x80 and above), and the fuzzer's own Compare_Callback with its
// consistent, all-equal and inconsistent answers.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz.hpp"
#include "include/sortlib.h"

namespace fuzz {

// ---- strings --------------------------------------------------------------------

// The text of a string pointer, and the libraries' comparison of two: the
// bytes as unsigned numbers up to and including the terminator (strcmp).
inline const char* Text(uint32_t p) { return reinterpret_cast<const char*>(uintptr_t(p)); }
int String_Order(uint32_t a, uint32_t b);  // <0, 0, >0
inline bool Empty_String(uint32_t p) { return Text(p)[0] == 0; }

// n texts of a case shape, one per item (repeats among them by the shape).
std::vector<std::string> String_Texts(Shape shape, uint32_t n, Random& r);

// The strings of one array.  Every stored string lies in one arena against a
// guard page (the last one's terminator is the last byte before it, or the
// first one starts right after it), in an order of its own, so that pointer
// order is not item order; several items may hold the same pointer.
class String_Set {
public:
    // n items of the shape; some pointers are stored many times.
    void Generate(Shape shape, uint32_t n, Random& r, support::Placement placement);
    // One item per text, each text stored anew.
    void Store(const std::vector<std::string>& texts, Random& r, support::Placement placement);
    const std::vector<uint32_t>& items() const { return items_; }
    std::string text(uint32_t i) const { return Text(items_[i]); }
    // Whether no byte of the arena has changed since it was built.
    bool Unchanged() const;

private:
    void Place(const std::vector<std::string>& stored, const std::vector<uint32_t>& item_stored, Random& r,
               support::Placement placement);
    std::unique_ptr<support::Guarded_Block> arena_;
    std::vector<uint8_t> copy_;
    std::vector<uint32_t> items_;
};

// ---- the callback -------------------------------------------------------------------

// What the fuzzer's callback answers: consistent comparisons of a view of the
// item (all of it signed or unsigned, its low byte, its top four bits), 0 for
// every pair, or random answers with no order at all.
enum class Compare_Mode { Signed, Unsigned, Low_Byte, Top_Nibble, All_Equal, Random };
constexpr int Consistent_Modes = 5;  // the modes before Random
const char* Compare_Mode_Name(Compare_Mode mode);

// The callback's state for one call into a library.
struct Callback_Setup {
    Compare_Mode mode = Compare_Mode::Signed;
    uint32_t random_state = 1;
    // The x87 control word the callback must find, or 0 for any.
    uint16_t control_word = 0x037F;
    // Whether it must find the caller's MXCSR, and that value.
    bool check_mxcsr = false;
    uint32_t mxcsr = 0;
    // When set, every argument must be one of these items (sorted).
    const std::vector<uint32_t>* items = nullptr;
};

// Installs setup for the next calls and clears the counters.
void Set_Callback(const Callback_Setup& setup);
// Calls made, and calls that found the wrong control word or MXCSR or an argument
// that is none of the items.
uint32_t Callback_Calls();
uint32_t Callback_Control_Faults();
uint32_t Callback_Stray_Arguments();

// The stdcall callback the libraries get, and its address.
int32_t SORTLIB_CALL Fuzz_Compare(uint32_t first, uint32_t second);
inline uint32_t Fuzz_Compare_Address() { return uint32_t(uintptr_t(&Fuzz_Compare)); }

// The sign of a consistent mode's answer, computed here without the callback.
int Reference_Compare(Compare_Mode mode, uint32_t a, uint32_t b);

}  // namespace fuzz
