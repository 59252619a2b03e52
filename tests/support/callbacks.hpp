// Callbacks the tests of the callback libraries share.
#pragma once
#include <stdint.h>

#include "include/sortlib.h"

// A callback that keeps nothing: it compares its items as signed numbers and
// answers 0x80000000 (before), 0 or 0x7FFFFFFF (after), then changes every
// general register it may, leaves the x87 unit with another control word,
// values on its stack and an unmasked invalid-operation exception pending,
// loads another MXCSR and sets the direction flag.
extern "C" int32_t SORTLIB_CALL Clobbering_Compare(uint32_t first, uint32_t second) asm("clobbering_compare");
