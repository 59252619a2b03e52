/*
 * Shared gtest checks on the control record after a sort call: a failure writes only the status
 * and zero timing fields, the shortcut also leaves field 0x0C alone, and a success counts cycles.
 */
#include "support/sort_call.hpp"

#include <gtest/gtest.h>

namespace support {

void Expect_Failure(const Sort_Control& control, int32_t returned, int32_t code) {
    EXPECT_EQ(returned, code);
    EXPECT_EQ(control.status, code);
    EXPECT_EQ(control.cycles_low, 0u);
    EXPECT_EQ(control.cycles_high, 0u);
    EXPECT_EQ(control.ticks, 0u);
}

void Expect_Shortcut(const Sort_Control& control, int32_t returned) {
    Expect_Failure(control, returned, Status_Ok);
    EXPECT_EQ(control.data_low_bits, Untouched);
}

void Expect_Success(const Sort_Control& control, int32_t returned, uint32_t data) {
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(control.status, 0);
    // Only the low four bits of the data address are expected, so data 0x20000006 gives 6.
    EXPECT_EQ(control.data_low_bits, data & 15);
    EXPECT_EQ(control.ticks, 0u);
    EXPECT_TRUE(control.cycles_low != 0 || control.cycles_high != 0);
}

}  // namespace support
