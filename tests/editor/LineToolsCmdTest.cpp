// The tools that compute one value into the current line: the miscellaneous-material rate and
// the write-back of a computed price.
#include <QTest>

#include "EditorFixture.h"
#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/LineToolsCmd.h"
#include "editor/QECalc.h"
#include "editor/QEKei.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"

namespace qe::test {

namespace {

// The tests here act on the current line of the estimate that estimate() builds: column() selects
// the cell a tool is to fill, and field() reads the outcome from the line table, not from what the
// grid displays.
class LineToolsCmdTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A global outlives the test that set it, so it is set anew here instead of being taken as
        // another test left it.
        gTanSyo = 1;
    }
    // Item 1: line 1 the current one, lines 2 and 3 with material amounts and rates.
    TFrmMis* estimate(std::unique_ptr<EstimateFixture>& est, bool others = true) {
        TFrmMis* w =
            NewEstimate({{u"fHasu"_s, u"1"_s}, {u"fZHasu"_s, u"2"_s}, {u"fZRitsu"_s, u"10"_s}});
        // The caller holds the fixture, which keeps it alive after this function returns.
        est = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        est->item(1, 0);
        est->line(1, {{u"fHinCD"_s, u"1001"_s},
                      {u"fGyoKu"_s, 0},
                      {u"fMSu"_s, u"1"_s},
                      {u"fZai"_s, 9000},
                      {u"fRitsu1"_s, 50}});
        if (others) {
            est->line(
                1,
                {{u"fHinCD"_s, u"1002"_s}, {u"fGyoKu"_s, 0}, {u"fZai"_s, 1000}, {u"fRitsu1"_s, 5}});
            est->line(1, {{u"fHinCD"_s, u"1003"_s},
                          {u"fGyoKu"_s, 0},
                          {u"fZai"_s, 2000},
                          {u"fRitsu1"_s, 10}});
            // fGyoKu 5 sets this line apart: its 7000 is part of neither the 250 nor the 3,000
            // expected further down.
            est->line(1, {{u"fHinCD"_s, u"1004"_s},
                          {u"fGyoKu"_s, 5},
                          {u"fZai"_s, 7000},
                          {u"fRitsu1"_s, 10}});
        }
        // The item and its lines were added after the window was made, so the table is read again
        // and the tree rebuilt before item 1 is selected.
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    static void column(TFrmMis* w, const QString& field) {
        w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(field));
    }
    static double field(TFrmMis* w, const QString& name) {
        return GetFieldFloat(w->TblMei().FieldByName(name));
    }
};

TEST_F(LineToolsCmdTest, ZatuAddsTheOtherLinesShareIntoTheUnitPrice) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    column(w, u"fMTan"_s);
    ASSERT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), 1);
    RunZatu(*w, 1);
    // 1000 at 5 percent is 50 and 2000 at 10 percent is 200, together 250.
    EXPECT_EQ(field(w, u"fMTan"_s), 250);
    // The price with the 10 percent tax on top: 250 + 25.
    EXPECT_EQ(field(w, u"fSouTan"_s), 275);
}

TEST_F(LineToolsCmdTest, ZatuWithoutOtherLinesGivesZero) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, false);
    column(w, u"fMTan"_s);
    RunZatu(*w, 1);
    EXPECT_EQ(field(w, u"fMTan"_s), 0);
}

TEST_F(LineToolsCmdTest, WriteBackSetsTheTaxInclusivePriceOnlyForTheUnitPrice) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, false);
    column(w, u"fMGen"_s);
    // The selected column decides the target: the same call fills fMGen here and fMTan below, and
    // only the latter touches fSouTan.
    WriteBackRetKin(*w, 1234.5);
    EXPECT_EQ(field(w, u"fMGen"_s), 1234.5);
    EXPECT_EQ(field(w, u"fSouTan"_s), 0);
    column(w, u"fMTan"_s);
    WriteBackRetKin(*w, 1000.5);
    EXPECT_EQ(field(w, u"fMTan"_s), 1000.5);
    // 1000.5 times 1.1 is 1100.55, which loses its last digit.
    EXPECT_EQ(field(w, u"fSouTan"_s), 1100.5);  // rounded down at one decimal
}

TEST_F(LineToolsCmdTest, ItemTotalLeavesOutTheEditedLine) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est);
    w->TblMei().Edit();
    TFrmKei2 d(*w);
    d.SetActiveMei();
    d.Combo1->setCurrentIndex(1);  // 材料計（見積）
    // 1000 + 2000, without the 9000 of the line being edited.
    EXPECT_EQ(d.Edit1->text(), u"3,000");
    d.Edit3->setText(u"10"_s);
    // 10 percent of the 3,000.
    EXPECT_EQ(d.RetKin, 300);
}

TEST_F(LineToolsCmdTest, FactorTimesValueAndOkRefusesALoneMinus) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, false);
    MessageScript script;
    TFrmKei3 d(*w, TFrmKei3::Use::Amount);
    d.Edit1->setText(u"2.5"_s);
    d.Edit2->setText(u"-"_s);
    d.OkClick();
    // A result still at 0 means the dialog was not accepted, so the same one can be corrected and
    // confirmed again.
    EXPECT_EQ(d.result(), 0);
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_EQ(script.texts().front(), u"\r\n数値入力の誤り");
    d.Edit2->setText(u"4"_s);
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // 2.5 times 4 divided by 100; with Use::Factor the same entries give the plain product, 10.
    EXPECT_EQ(d.RetKin, 0.1);  // a percentage of 2.5
    TFrmKei3 f(*w, TFrmKei3::Use::Factor);
    f.Edit1->setText(u"2.5"_s);
    f.Edit2->setText(u"4"_s);
    EXPECT_EQ(f.Edit3->text(), u"10");
    f.OkClick();
    EXPECT_EQ(f.RetKin, 10);
}

TEST_F(LineToolsCmdTest, CalculatorWritesBackPlainDecimalTextUnderAnyLocale) {
    std::unique_ptr<EstimateFixture> est;
    TFrmMis* w = estimate(est, false);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->ShowPage(1);
    w->DBGrd1->SetEditing(true);
    column(w, u"fMGen"_s);
    w->DBGrd1->setFocus();
    ASSERT_TRUE(CanCalc(*w));
    const QLocale saved;
    // German writes a decimal comma, so text formatted by the default locale would come out as
    // 1234,5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Plays the user while the calculator is up: the keys go straight to the dialog, and Return
    // ends the entry.
    mHost.modal = [](QDialog& d) {
        auto& calc = dynamic_cast<TFrCalc&>(d);
        for (const char* k : {"1", "2", "3", "4", ".", "5"}) calc.Key(0, QString::fromLatin1(k));
        calc.Key(Qt::Key_Return, u"\r"_s);
        return d.result();
    };
    ExecCalcFromToolbar(*w);
    QLocale::setDefault(saved);
    EXPECT_EQ(w->TblMei().FieldByName(u"fMGen"_s).AsString(), u"1234.5");
    column(w, u"fKin"_s);
    // The calculator is offered by column: fMGen accepts it, fKin does not.
    EXPECT_FALSE(CanCalc(*w));
}

}  // namespace

}  // namespace qe::test
