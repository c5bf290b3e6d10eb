// Where the keyboard goes when the user sends it to the code guide, in the program as it runs:
// the main window with its guides and an estimate, Qt's texts in Japanese, message boxes that
// take the keyboard as on a display, keys delivered to the window that has the keyboard.
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "guide/GuideGrids.h"
#include "guide/Guides.h"
#include "guide/QE50Gid.h"
#include "store/Qeio8.h"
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

namespace {

// A pick as the user makes it in the guide's list, once the guide is on the field's list.
struct Pick {
    const char* name;
    bool byF1;           // the keyboard sent to the guide by F1; else the guide shown beside
    bool byDoubleClick;  // a double click on the panel; else Enter
};
const Pick kPicks[] = {
    {"F1, Enter", true, false},
    {"F1, a double click", true, true},
    {"the guide beside, a click and Enter", false, false},
    {"the guide beside, a double click", false, true},
};

// A list field of the cover, the field the keyboard goes on to after a pick, and what a key
// typed there then stores.
struct CoverList {
    const char* code;
    const char* next;
    const char* nextField;
    QString typed;  // empty: the control is read-only
};

void pickInGuide(const Pick& pick) {
    PanelGrid* panels = FrmGid->DBCtrGrd1;
    const QPoint at = panels->visualRect(panels->model()->index(0, 0)).center();
    if (!pick.byF1) clickOn(panels->viewport(), at);
    if (pick.byDoubleClick) {
        QTest::mouseDClick(panels->viewport(), Qt::LeftButton, {}, at);
    } else {
        panels->SetCurrentRow(0);
        pressKey(Qt::Key_Return);
    }
}

}  // namespace

// A customer, a person, an own company and a group picked in the guide, by every way of picking:
// the keyboard goes on to the honorific, the person's name, the estimate number and the group's
// name, their text selected, so that a key typed replaces it.
TEST_F(GuideKeyboardTest, APickSendsTheKeyboardOnToTheFieldAfterTheCodeWithItsTextSelected) {
    AppendRow(dbm().TblSya, {{u"fCD"_s, 1}, {u"fMei1"_s, u"自社"_s}});
    AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 5}, {u"fTei1"_s, u"見本建設"_s}});
    AppendRow(dbm().TblTnt, {{u"fTanCD"_s, 3}, {u"fTMei"_s, u"山田"_s}});
    AppendRow(dbm().TblGrp, {{u"fCD"_s, 2}, {u"fMei"_s, u"二"_s}});
    for (db::Table* t : {&dbm().TblSya, &dbm().TblTis, &dbm().TblTnt, &dbm().TblGrp}) t->Close();
    TFrmMis* w = OpenShown(u"picks.tq9"_s, {{u"fMisNo2"_s, u"A-1"_s}, {u"fKeiCD"_s, u"1"_s}});
    ASSERT_TRUE(w);
    const CoverList lists[] = {
        {"EditTeiCD", "EditKeiCD", "fKeiCD", u"2"_s},
        {"EditTanCD", "EditTanMei", "fTMei", u"B"_s},
        {"DbSyaCD", "EditMisNo2", "fMisNo2", u"7"_s},
        {"EdGrpCD", "EdGrpMei", "fGrpMei", {}},
    };
    for (const CoverList& list : lists) {
        for (const Pick& pick : kPicks) {
            SCOPED_TRACE(std::string(list.code) + " by " + pick.name);
            TDBEdit* code = w->Edit(QString::fromLatin1(list.code));
            TDBEdit* next = w->Edit(QString::fromLatin1(list.next));
            if (!pick.byF1 && !(FrmGid && FrmGid->isVisible()))
                chooseFromMenuBar(&main(), u"表示(&V)"_s, u"コードガイド 表示(&G)"_s);
            ASSERT_TRUE(clickKeyboardInto(code));
            MessageScript script;
            const BoxesOnScreen boxes;
            if (pick.byF1) {
                pressKey(Qt::Key_F1);
                ASSERT_TRUE(guideHasKeyboard());
            }
            ASSERT_TRUE(FrmGid && FrmGid->isVisible());
            ASSERT_GT(FrmGid->DBCtrGrd1->model()->rowCount(), 0);
            const QString picked = FrmGid->DBCtrGrd1->model()->index(0, 0).data().toString();
            pickInGuide(pick);
            ASSERT_TRUE(QTest::qWaitFor([next] { return QApplication::focusWidget() == next; }))
                << QApplication::focusWidget();
            EXPECT_EQ(code->text(), picked);
            EXPECT_FALSE(next->text().isEmpty());
            EXPECT_EQ(next->selectedText(), next->text());
            if (!list.typed.isEmpty()) {
                typeHere(list.typed);
                EXPECT_EQ(next->text(), list.typed);
                pressKey(Qt::Key_Tab);
                EXPECT_EQ(w->TblKen().FieldByName(QString::fromLatin1(list.nextField)).AsString(),
                          list.typed);
            }
            EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        }
    }
}

// A customer picked by F1 and Enter, then 2 typed and Tab: the file holds the customer's code and
// the honorific 2, 様.
TEST_F(GuideKeyboardTest, ACustomerPickedThenTwoTypedSavesTheCustomerAndSama) {
    AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 5}, {u"fTei1"_s, u"見本建設"_s}});
    dbm().TblTis.Close();
    TFrmMis* w = OpenShown(u"sama.tq9"_s, {{u"fKeiCD"_s, u"1"_s}, {u"fKeisyo"_s, u"御中"_s}});
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    MessageScript script;
    const BoxesOnScreen boxes;
    ASSERT_TRUE(clickKeyboardInto(w->Edit(u"EditTeiCD"_s)));
    pressKey(Qt::Key_F1);
    ASSERT_TRUE(guideHasKeyboard());
    FrmGid->DBCtrGrd1->SetCurrentRow(0);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([w] { return QApplication::focusWidget() == w->Edit(u"EditKeiCD"_s); }));
    typeHere(u"2"_s);
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
    ASSERT_EQ(ReadEstimateFileV9(file, u"SAVED"_s), 900);
    EstimateFixture saved(dbm(), u"SAVED"_s, false);
    EXPECT_EQ(saved.headerText(u"fTeiCD"_s), u"5"_s);
    EXPECT_EQ(saved.headerText(u"fTei1"_s), u"見本建設"_s);
    EXPECT_EQ(saved.headerText(u"fKeiCD"_s), u"2"_s);
    EXPECT_EQ(saved.headerText(u"fKeisyo"_s), u"様"_s);
    dbm().DeleteMitsumoriFile(u"SAVED"_s);
}

namespace {

// A code of the cover that its master lacks, the question that registers it, and the field the
// keyboard goes on to after a pick.
struct Registration {
    const char* code;
    const char16_t* question;
    const char* next;
};
const Registration kRegistrations[] = {
    {"EditTeiCD", u"提出先コードがありません！追加登録しますか？", "EditKeiCD"},
    {"EditTanCD", u"担当者コードがありません！追加登録しますか？", "EditTanMei"},
};

}  // namespace

// Code 5 of a customer and of a person typed, registered by はい to its question and a save,
// then F1 and Enter: the guide has read the new row and stands on it, so Enter picks it and
// the keyboard goes on to the field after the code. The honorific 2 typed after the customer is
// saved with it.
TEST_F(GuideKeyboardTest, ACodeRegisteredByItsQuestionIsPickedInTheGuide) {
    for (const auto& [table, key] :
         {std::pair{&dbm().TblTis, u"fTeiCD"_s}, std::pair{&dbm().TblTnt, u"fTanCD"_s}}) {
        for (const int code : {3, 7}) AppendRow(*table, {{key, code}});
        table->Close();
    }
    TFrmMis* w = OpenShown(u"registered.tq9"_s, {{u"fKeiCD"_s, u"1"_s}, {u"fKeisyo"_s, u"御中"_s}});
    ASSERT_TRUE(w);
    const QString file = w->TblKen().FieldByName(u"fPass"_s).AsString();
    for (const Registration& r : kRegistrations) {
        SCOPED_TRACE(r.code);
        TDBEdit* code = w->Edit(QString::fromLatin1(r.code));
        TDBEdit* next = w->Edit(QString::fromLatin1(r.next));
        ASSERT_TRUE(clickKeyboardInto(code));
        code->selectAll();
        typeText(code, u"5"_s);
        MessageScript script;
        script.answer(MsgResult::Yes);
        {
            const BoxesOnScreen boxes;
            pressKey(Qt::Key_Tab);
        }
        EXPECT_EQ(script.texts(), QStringList{QString::fromUtf16(r.question)});
        pressKey(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(clickKeyboardInto(code));
        pressKey(Qt::Key_F1);
        ASSERT_TRUE(guideHasKeyboard());
        EXPECT_EQ(FrmGid->ListedCodes(), (QStringList{u"3"_s, u"5"_s, u"7"_s}));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([next] { return QApplication::focusWidget() == next; }))
            << QApplication::focusWidget();
        EXPECT_EQ(code->text(), u"5"_s);
        if (next == w->Edit(u"EditKeiCD"_s)) {
            typeHere(u"2"_s);
            pressKey(Qt::Key_Tab);
        }
        EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
    }
    pressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ReadEstimateFileV9(file, u"SAVED"_s), 900);
    EstimateFixture saved(dbm(), u"SAVED"_s, false);
    EXPECT_EQ(saved.headerText(u"fTeiCD"_s), u"5"_s);
    EXPECT_EQ(saved.headerText(u"fKeiCD"_s), u"2"_s);
    EXPECT_EQ(saved.headerText(u"fKeisyo"_s), u"様"_s);
    EXPECT_EQ(saved.headerText(u"fTanCD"_s), u"5"_s);
    dbm().DeleteMitsumoriFile(u"SAVED"_s);
}

// The cover field the keyboard goes to is inside the part of the page shown, however it went
// there: a pick in the guide from the own company's code at the foot of a page scrolled down
// sends it to 見積No. at the head, by every way of picking; a refused month keeps it after the
// page was scrolled away from the month.
TEST_F(GuideKeyboardTest, TheCoverShowsTheFieldTheKeyboardGoesTo) {
    AppendRow(dbm().TblSya, {{u"fCD"_s, 1}, {u"fMei1"_s, u"自社"_s}});
    dbm().TblSya.Close();
    TFrmMis* w = OpenShown(u"scrolled.tq9"_s, {{u"fMisNo2"_s, u"A-1"_s}});
    ASSERT_TRUE(w);
    w->SubWindow()->showNormal();
    w->SubWindow()->resize(900, 300);
    QScrollArea* page = w->PaScroll1;
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }));
    auto inSight = [page](const QWidget* field) {
        return page->viewport()->rect().contains(
            QRect(field->mapTo(page->viewport(), QPoint()), field->size()));
    };
    TDBEdit* company = w->Edit(u"DbSyaCD"_s);
    TDBEdit* number = w->Edit(u"EditMisNo2"_s);
    for (const Pick& pick : kPicks) {
        SCOPED_TRACE(pick.name);
        if (!pick.byF1 && !(FrmGid && FrmGid->isVisible()))
            chooseFromMenuBar(&main(), u"表示(&V)"_s, u"コードガイド 表示(&G)"_s);
        bar->setValue(bar->maximum());
        ASSERT_TRUE(clickKeyboardInto(company));
        ASSERT_FALSE(inSight(number));
        MessageScript script;
        const BoxesOnScreen boxes;
        if (pick.byF1) {
            pressKey(Qt::Key_F1);
            ASSERT_TRUE(guideHasKeyboard());
        }
        pickInGuide(pick);
        ASSERT_TRUE(QTest::qWaitFor([number] { return QApplication::focusWidget() == number; }))
            << QApplication::focusWidget();
        EXPECT_TRUE(inSight(number));
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
    }

    TDBEdit* month = w->Edit(u"EditTeiMM"_s);
    ASSERT_TRUE(clickKeyboardInto(month));
    month->selectAll();
    typeText(month, u"13"_s);
    bar->setValue(bar->maximum());
    ASSERT_FALSE(inSight(month));
    {
        MessageScript script;
        const BoxesOnScreen boxes;
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), month);
    EXPECT_TRUE(inSight(month));
    month->selectAll();
    typeHere(u"12"_s);
    pressKey(Qt::Key_Tab);
}

}  // namespace qe::test
