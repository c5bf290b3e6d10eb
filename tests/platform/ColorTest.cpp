/*
 * Checks conversion between TColor integers and QColor, where red sits in the low byte: 0x800000
 * is blue 128, not red.
 */
#include <gtest/gtest.h>

#include "platform/Color.h"

using namespace qe;

TEST(Color, TColorValuesConvertBothWays) {
    EXPECT_EQ(TColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(TColorToQColor(0x800000), QColor(0, 0, 128));
    EXPECT_FALSE(TColorToQColor(clNone).isValid());
    EXPECT_EQ(QColorToTColor(QColor(1, 2, 3)), 0x030201);
    // No colour is clNone on one side and an invalid QColor on the other.
    EXPECT_EQ(QColorToTColor(QColor()), clNone);
    // A system colour is the palette's: valid, whatever the theme.
    EXPECT_TRUE(TColorToQColor(int32_t(0x80000005)).isValid());
    EXPECT_TRUE(TColorToQColor(int32_t(0xFF00000F)).isValid());
}
