// Where a guide window comes back, which code-guide list an estimate field asks for, and what
// the material guide lists after the item-master screen closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>

#include "EditorFixture.h"
#include "data/HinMasterFiles.h"
#include "guide/Guides.h"
#include "guide/QE50Gid.h"
#include "guide/QE50Gid2.h"
#include "masters/QEHin.h"
#include "platform/ProgramFolder.h"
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

namespace qe::test {

namespace {

// Where the material guide stands when 品名管理 opens, what the screen registers, and what the
// guide lists once it closed.
enum class GuideStart { ClassList, Items, ClassView, KindView, Hidden, OtherMaster, NoMaster };
struct ScreenCase {
    const char* name;
    GuideStart start;
    bool seeded;  // the item master holds class 3 (kind 100) and item 3001 before
    int newClass, newItem;
    QStringList listed;     // the codes of the guide's shown list
    QStringList classes;    // the codes of its class list
    QStringList said = {};  // the screen's messages
};

const QString kNoMasterText =
    u"\r\n品名マスタ読込エラー。品名管理ファイルを正しく設定してください。"_s;
const ScreenCase kScreenCases[] = {
    {"ClassList", GuideStart::ClassList, false, 3, 3002, {u"3"_s}, {u"3"_s}},
    {"Items", GuideStart::Items, true, 4, 3002, {u"3001"_s, u"3002"_s}, {u"3"_s, u"4"_s}},
    {"ClassView", GuideStart::ClassView, true, 4, 3002, {u"3001"_s, u"3002"_s}, {u"3"_s, u"4"_s}},
    {"KindView", GuideStart::KindView, true, 4, 3002, {u"3001"_s, u"3002"_s}, {u"3"_s, u"4"_s}},
    {"Hidden", GuideStart::Hidden, true, 4, 3002, {u"3001"_s, u"3002"_s}, {u"3"_s, u"4"_s}},
    // Another item master chosen: its class list, from the start.
    {"OtherMaster", GuideStart::OtherMaster, true, 5, 5001, {u"5"_s}, {u"5"_s}},
    // The guide came up while the item master's folder was missing.
    {"NoMaster", GuideStart::NoMaster, false, 5, 5001, {u"5"_s}, {u"5"_s}, {kNoMasterText}},
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

bool choosesSecondMaster(const ScreenCase& c) {
    return c.start == GuideStart::OtherMaster || c.start == GuideStart::NoMaster;
}

class ItemMasterScreenGuideTest : public EditorTest,
                                  public ::testing::WithParamInterface<ScreenCase> {
  protected:
    static QStringList shownCodes(TFrmGid2& g) {
        QStringList out;
        auto items = [&out](const ItemRowsModel& m) {
            for (int r = 0; r < m.rowCount(); ++r) out << QString::number(m.Code(r));
        };
        if (g.CurrentView() == TFrmGid2::View::Class) {
            items(g.ClassItems());
        } else if (g.CurrentView() == TFrmGid2::View::Kind) {
            items(g.KindItems());
        } else {
            QAbstractItemModel* m = g.HinGrd1->model();
            for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        }
        return out;
    }
    // An empty second item master, listed under code 2.
    void secondMaster() {
        const QString folder = QDir(programFolder()).filePath(u"hin2"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        CreateHinMaster(folder);
        AppendRow(dbm().TblHik, {{u"fCD"_s, 2}, {u"fMei"_s, u"第二"_s}, {u"fPath"_s, folder}});
        dbm().TblHik.Close();
    }
};

// The screen switches to the second item master when asked, then registers a class and an
// item through its own tables.
void registerThroughScreen(masters::TFrmHin& screen, const ScreenCase& c) {
    if (choosesSecondMaster(c)) {
        for (int i = 0; i < screen.Combo2->count(); ++i)
            if (screen.Combo2->itemText(i).left(4).trimmed().toInt() == 2)
                screen.Combo2->setCurrentIndex(i);
        screen.Combo2Change();
    }
    AppendRow(screen.TblHme, {{u"fCD"_s, c.newClass}, {u"fHinsyu"_s, 100}, {u"fMei"_s, u"継手"_s}});
    AppendRow(screen.TblHin, {{u"fCD"_s, c.newItem}, {u"fMei"_s, u"エルボ"_s}});
}

}  // namespace

TEST_P(ItemMasterScreenGuideTest, TheMaterialGuideListsWhatTheScreenRegistered) {
    const ScreenCase& c = GetParam();
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"配管類"_s}});
    dbm().TblHsy.Close();
    if (c.seeded) {
        AppendRow(dbm().TblHme, {{u"fCD"_s, 3}, {u"fHinsyu"_s, 100}, {u"fMei"_s, u"配管"_s}});
        AppendRow(dbm().TblHin, {{u"fCD"_s, 3001}, {u"fMei"_s, u"チーズ"_s}});
        dbm().TblHme.Close();
        dbm().TblHin.Close();
    }
    if (choosesSecondMaster(c)) secondMaster();
    if (c.start == GuideStart::NoMaster) dbm().DbHin.SetPath(QString());
    TFrmMain main;
    main.WireFileCommands();
    InstallGuides(main);
    main.show();
    main.New1Click();
    ASSERT_TRUE(FrmGid2 && FrmGid2->isVisible());
    TFrmGid2& g = *FrmGid2;
    if (c.seeded) g.DisplayMod(3);
    if (c.start == GuideStart::ClassView) g.ShowView(TFrmGid2::View::Class);
    if (c.start == GuideStart::KindView) g.ShowView(TFrmGid2::View::Kind);
    if (c.start == GuideStart::Hidden) main.action(u"MIGide2"_s)->trigger();
    ASSERT_EQ(shownCodes(g), c.seeded ? QStringList{u"3001"_s} : QStringList{});
    ASSERT_EQ(g.isVisible(), c.start != GuideStart::Hidden);

    MessageScript script;
    int screens = 0;
    mHost.modal = [&](QDialog& d) {
        if (auto* screen = dynamic_cast<masters::TFrmHin*>(&d)) {
            ++screens;
            registerThroughScreen(*screen, c);
        }
        return int(QDialog::Rejected);
    };
    main.MnHinClick(int(masters::HinPage::Items));
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(script.texts(), c.said);
    if (c.start == GuideStart::Hidden) main.action(u"MIGide2"_s)->trigger();
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(shownCodes(g), c.listed);
    QStringList classes;
    for (int r = 0; r < g.HmeGrd1->model()->rowCount(); ++r)
        classes << g.HmeGrd1->model()->index(r, 0).data().toString();
    EXPECT_EQ(classes, c.classes);
    if (c.start == GuideStart::ClassList) {
        g.DisplayMod(3);
        EXPECT_EQ(shownCodes(g), QStringList{u"3002"_s});
    }

    for (TFrmMis* w : TFrmMis::Windows()) w->MarkSaved();
    main.close();
}

INSTANTIATE_TEST_SUITE_P(Starts, ItemMasterScreenGuideTest, ::testing::ValuesIn(kScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace qe::test
