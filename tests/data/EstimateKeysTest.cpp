/*
 * Checks how estimate keys are handed out and given back: a stem is used bare first, then with the
 * lowest free number, and no key may outgrow its field. The scope object closes on leaving its
 * block only what it opened itself.
 */
#include <gtest/gtest.h>

#include "data/EstimateKeys.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TEST(EstimateKeys, EachOpenTakesTheFirstFreeKeyOfItsStemAndAClosedKeyIsFreeAgain) {
    EstimateKeys keys;
    EXPECT_EQ(keys.Open(u"FrmMis"_s), u"FrmMis"_s);
    EXPECT_EQ(keys.Open(u"FrmMis"_s), u"FrmMis_1"_s);
    EXPECT_EQ(keys.Open(u"FrmMis"_s), u"FrmMis_2"_s);
    keys.Close(u"FrmMis_1"_s);
    EXPECT_FALSE(keys.IsOpen(u"FrmMis_1"_s));
    EXPECT_EQ(keys.Open(u"FrmMis"_s), u"FrmMis_1"_s);
    // A fixed key of another stem takes no number of this one.
    EXPECT_TRUE(keys.OpenAs(u"FrmMis_zzz"_s));
    EXPECT_EQ(keys.Open(u"FrmMis"_s), u"FrmMis_3"_s);
    EXPECT_TRUE(keys.IsOpen(u"FrmMis_zzz"_s));
    EXPECT_FALSE(keys.IsOpen(u"zzz"_s));
}

// The ten-letter stem leaves room for "_1" to "_9", which make exactly 12. The bare key and nine
// numbered ones use that up, so the next Open throws.
TEST(EstimateKeys, NoKeyLongerThanTheTwelveByteFieldIsOpened) {
    EstimateKeys keys;
    EXPECT_EQ(keys.Open(u"ABCDEFGHIJ"_s), u"ABCDEFGHIJ"_s);
    EXPECT_EQ(keys.Open(u"ABCDEFGHIJ"_s), u"ABCDEFGHIJ_1"_s);
    for (int i = 2; i <= 9; ++i) keys.Open(u"ABCDEFGHIJ"_s);
    EXPECT_THROW(keys.Open(u"ABCDEFGHIJ"_s), AppError);  // "_10" would make 13
    EXPECT_THROW(keys.Open(u"ABCDEFGHIJKLM"_s), AppError);
    EXPECT_FALSE(keys.IsOpen(u"ABCDEFGHIJKLM"_s));
}

TEST(EstimateKeyScope, ClosesOnlyAKeyItOpened) {
    EstimateKeys keys;
    keys.OpenAs(u"FrmMis"_s);
    {
        // The key is already open here, so this scope must leave it open when it ends.
        const EstimateKeyScope held(keys, u"FrmMis"_s);
        const EstimateKeyScope trial(keys, u"FrmMis_zzz"_s);
        EXPECT_TRUE(keys.IsOpen(u"FrmMis_zzz"_s));
    }
    EXPECT_TRUE(keys.IsOpen(u"FrmMis"_s));
    EXPECT_FALSE(keys.IsOpen(u"FrmMis_zzz"_s));
}
