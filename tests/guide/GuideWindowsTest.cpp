// Where a guide window comes back, and which code-guide list an estimate field asks for.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>

#include "EditorFixture.h"
#include "guide/Guides.h"
#include "guide/QE50Gid.h"
#include "guide/QE50Gid2.h"
#include "shell/QEmain.h"
#include "support/EstimateFixture.h"
#include "support/UserKeys.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

TEST(GuideBoundsTest, BoundsOffEveryScreenMoveOntoTheFirstOne) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    struct Case {
        QRect stored, shown;
    };
    const Case cases[] = {
        {QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
        {QRect(2000, 500, 300, 200), QRect(2000, 500, 300, 200)},  // on the second screen
        {QRect(1900, 900, 300, 200), QRect(1900, 900, 300, 200)},  // partly on screen
        {QRect(5000, -900, 300, 200), QRect(1620, 0, 300, 200)},
        {QRect(-4000, 3000, 300, 200), QRect(0, 840, 300, 200)},
        {QRect(-4000, 0, 5000, 3000), QRect(-4000, 0, 5000, 3000)},  // covers a screen
        {QRect(-9000, -9000, 5000, 3000), QRect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) EXPECT_EQ(OntoAvailableScreen(c.stored, screens), c.shown);
}

TEST(GuideFollowTest, FieldsWithAListNameTheirList) {
    EXPECT_EQ(GuideListOfCoverEdit(u"EditTeiCD"_s), 0);
    EXPECT_EQ(GuideListOfCoverEdit(u"EdHarai"_s), 2);
    EXPECT_EQ(GuideListOfCoverEdit(u"EdGrpCD"_s), 9);
    EXPECT_EQ(GuideListOfCoverEdit(u"EditMisNo2"_s), -1);
    EXPECT_EQ(GuideListOfLineColumn(u"fTani"_s), 4);
    EXPECT_EQ(GuideListOfLineColumn(u"fBikou2"_s), 8);
    EXPECT_EQ(GuideListOfLineColumn(u"fHinCD"_s), -1);
}

}  // namespace qe::test

namespace qe::test {

class InstalledGuidesTest : public EditorTest {};

TEST_F(InstalledGuidesTest, ANewEstimateBringsBothGuidesAndTheCodeGuideFollowsTheFocus) {
    AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 5}, {u"fTei1"_s, u"見本建設"_s}});
    dbm().TblTis.Close();
    {
        TFrmMain main;
        main.WireFileCommands();
        InstallGuides(main);
        main.show();
        main.New1Click();
        ASSERT_TRUE(FrmGid);
        ASSERT_TRUE(FrmGid2);
        EXPECT_TRUE(FrmGid->isVisible());
        EXPECT_TRUE(FrmGid2->isVisible());
        EXPECT_TRUE(main.action(u"MIGide2"_s)->isChecked());
        ASSERT_TRUE(FrmMis);
        EXPECT_EQ(FrmGid->ListedCodes(), QStringList{u"5"_s});
        // Entering the supplier-less own-company field moves the code guide to its list.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(FrmMis->Edit(u"DbSyaCD"_s), &in);
        EXPECT_EQ(FrmGid->TblIndex, 6);
        EXPECT_EQ(FrmGid->windowTitle(), u"コード ガイド [自社名]"_s);
        EXPECT_EQ(FrmMis->MaterialGuide, FrmGid2);
        for (TFrmMis* w : TFrmMis::Windows()) w->MarkSaved();
        main.close();  // frees the guides after keeping their bounds
        EXPECT_FALSE(FrmGid);
        EXPECT_FALSE(FrmGid2);
    }
}

// The guides an estimate brought go when its last window is closed by Ctrl+F4, and the next
// estimate brings them back; while another estimate is open they stay.
TEST_F(InstalledGuidesTest, TheGuidesGoWithTheLastEstimateWindowAndComeBackWithTheNext) {
    TFrmMain main;
    main.WireFileCommands();
    InstallGuides(main);
    main.show();
    auto guidesShown = [] {
        return std::make_pair(FrmGid && FrmGid->isVisible(), FrmGid2 && FrmGid2->isVisible());
    };
    // Ctrl+F4 typed into the estimate window in front, clicked into as the guides beside it
    // may have the keyboard.
    auto closeByKeys = [] {
        TFrmMis* w = FrmMis;
        ASSERT_TRUE(w);
        typeKey(w->Edit(u"EditMisNo2"_s), Qt::Key_F4, Qt::ControlModifier);
        QApplication::processEvents();
        Flush();
    };
    main.New1Click();
    main.New1Click();
    ASSERT_EQ(TFrmMis::Windows().size(), 2u);
    EXPECT_EQ(guidesShown(), std::make_pair(true, true));
    closeByKeys();
    ASSERT_EQ(TFrmMis::Windows().size(), 1u);
    EXPECT_EQ(guidesShown(), std::make_pair(true, true));  // the other estimate still uses them
    closeByKeys();
    ASSERT_TRUE(TFrmMis::Windows().empty());
    EXPECT_EQ(guidesShown(), std::make_pair(false, false));
    EXPECT_FALSE(main.action(u"MIGide2"_s)->isChecked());
    main.New1Click();
    EXPECT_EQ(guidesShown(), std::make_pair(true, true));
    for (TFrmMis* w : TFrmMis::Windows()) w->MarkSaved();
    main.close();
}

}  // namespace qe::test
