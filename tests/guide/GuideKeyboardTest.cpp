// Where the keyboard goes when the user sends it to the code guide, in the program as it runs:
// the main window with its guides and an estimate, Qt's texts in Japanese, message boxes that
// take the keyboard as on a display, keys delivered to the window that has the keyboard.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "guide/GuideGrids.h"
#include "guide/Guides.h"
#include "guide/QE50Gid.h"
#include "support/BoxesOnScreen.h"
#include "support/UserKeys.h"
#include "widgets/QEGrid.h"

namespace qe::test {

namespace {

class GuideKeyboardTest : public JapaneseProgramTest {
  protected:
    void SetUp() override {
        JapaneseProgramTest::SetUp();
        InstallGuides(main());
    }
    // The code guide's list has the keyboard.
    static bool guideHasKeyboard() {
        return FrmGid && FrmGid->isVisible() && QApplication::focusWidget() == FrmGid->DBCtrGrd1;
    }
};

}  // namespace

// F1 on a line's open unit cell gives the guide's list the keyboard: Down and Enter put the
// second unit into the cell, which has the keyboard again; Esc from the list leaves the cell as
// it was.
TEST_F(GuideKeyboardTest, F1OnAnOpenCellChoosesInTheGuidesList) {
    TFrmMis* w = OpenShown(u"unit.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    QLineEdit* unit = OpenLineCell(*w, u"fTani"_s);
    ASSERT_TRUE(unit);
    MessageScript script;
    const BoxesOnScreen boxes;

    unit->selectAll();
    typeText(unit, u"zz"_s);
    pressKey(Qt::Key_F1);
    ASSERT_TRUE(guideHasKeyboard());
    EXPECT_EQ(FrmGid->TblIndex, 4);
    const QAbstractItemModel* units = FrmGid->DBCtrGrd1->model();
    ASSERT_GE(units->rowCount(), 2);
    pressKey(Qt::Key_Escape);
    ASSERT_EQ(w->DBGrd1->InplaceEditor(), unit);
    EXPECT_EQ(QApplication::focusWidget(), unit);
    EXPECT_EQ(unit->text(), u"zz"_s);

    pressKey(Qt::Key_F1);
    ASSERT_TRUE(guideHasKeyboard());
    pressKey(Qt::Key_Down);
    ASSERT_EQ(FrmGid->DBCtrGrd1->CurrentRow(), 1);
    const QString second = units->index(1, 1).data().toString();
    pressKey(Qt::Key_Return);
    ASSERT_EQ(w->DBGrd1->InplaceEditor(), unit);
    EXPECT_EQ(QApplication::focusWidget(), unit);
    EXPECT_EQ(unit->text(), second);
    EXPECT_EQ(w->TblMei().FieldByName(u"fTani"_s).AsString(), second);
    EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SavedLineText(file, 1, 1, u"fTani"_s), second);
}

// A customer code nobody registered typed, then the keyboard sent to the guide by F1 or by a click
// on its list, and a customer chosen there: the chosen customer, and no question.
TEST_F(GuideKeyboardTest, APickReplacesAnUnknownCodeWithoutAQuestion) {
    AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 5}, {u"fTei1"_s, u"見本建設"_s}});
    dbm().TblTis.Close();
    TFrmMis* w = OpenShown(u"customer.tq9"_s);
    ASSERT_TRUE(w);
    TDBEdit* code = w->Edit(u"EditTeiCD"_s);
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "F1");
        ASSERT_TRUE(clickKeyboardInto(code));
        code->selectAll();
        typeText(code, u"97"_s);
        MessageScript script;
        const BoxesOnScreen boxes;
        if (byClick) {
            ASSERT_TRUE(FrmGid && FrmGid->isVisible());
            clickOn(FrmGid->DBCtrGrd1);
        } else {
            pressKey(Qt::Key_F1);
        }
        ASSERT_TRUE(guideHasKeyboard());
        EXPECT_EQ(FrmGid->TblIndex, 0);
        EXPECT_EQ(code->text(), u"97"_s);
        FrmGid->DBCtrGrd1->SetCurrentRow(0);
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(w->TblKen().FieldByName(u"fTeiCD"_s).AsInteger(), 5);
        EXPECT_EQ(w->TblKen().FieldByName(u"fTei1"_s).AsString(), u"見本建設"_s);
        EXPECT_EQ(code->text(), u"5"_s);
    }
}

}  // namespace qe::test
