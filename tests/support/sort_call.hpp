// Helpers shared by the library tests: a control record with recognisable
// out fields, a workspace, and the check-table walker.
#pragma once
#include <stdint.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "include/sortlib.h"
#include "support/checked_call.hpp"
#include "support/guard.hpp"

namespace support {

// Out fields of a fresh control record hold this pattern, so a test can see
// which of them a call wrote.
constexpr uint32_t Untouched = 0xA5A5A5A5u;

inline Sort_Control Fresh_Control(uint32_t workspace, uint32_t tick_flag = 1) {
    return Sort_Control{workspace, tick_flag, int32_t(Untouched), Untouched, Untouched, Untouched, Untouched};
}

// A 16-byte aligned workspace against a guard page.
class Workspace : public Guarded_Block {
public:
    Workspace() : Guarded_Block(SORTLIB_WORKSPACE_BYTES) {}
};

// Expectations shared by every failed call after the control record check.
void Expect_Failure(const Sort_Control& control, int32_t returned, int32_t code);

// Expectations of the count-1 shortcut: status 0 and zero timing fields,
// field 0x0C left as the caller had it.
void Expect_Shortcut(const Sort_Control& control, int32_t returned);

// Expectations of a successful call with the tick flag set: status 0, field
// 0x0C from the data address, cycles counted, no ticks.
void Expect_Success(const Sort_Control& control, int32_t returned, uint32_t data);

// The most clock ticks (18.2 a second) a call made inside this window may
// report: the ticks of the wall time measured around it, plus the two
// roundings of the tick counts read at the call's entry and exit.  Bounded
// by time measured, not a fixed figure, so a slow machine or an emulator
// makes the call longer, never the check wrong.
class Tick_Window {
public:
    Tick_Window() : start_(std::chrono::steady_clock::now()) {}
    uint32_t Most_Ticks() const {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        return uint32_t((ms + 1.0) * 0.0182) + 2;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// One row of a check table: the arguments of the call and what it returns.
// low_bits: the expected field 0x0C, or Untouched when the row fails before
// the data pointer has passed its end check.
struct Check_Row {
    std::string what;
    std::vector<uint32_t> args;  // the export's arguments; the control record is patched in
    int32_t code;
    uint32_t low_bits;
};

}  // namespace support
