// The calculator command of the estimate window: when it is offered, and the rates the
// calculator is opened with.
#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>

#include "EditorFixture.h"
#include "data/CalcFields.h"
#include "data/GridLayout.h"
#include "editor/QECalc.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Checks the calculator command on a real, active window, because its state depends on the page,
// the keyboard focus, the edit mode and the current column. estimate() builds the window and its
// grid, editCell() puts it into cell editing, and calcOffered() lets the queued update run before
// it reads the menu item. The calculator itself is met through the mHost.modal hook, which is
// handed the dialog and supplies its result. Tests that go through several cells cancel the line
// edit between them.
class CalcCommandTest : public EditorTest {
  protected:
    // Item 1 with one line per code, shown on the lines page of a window in front.
    TFrmMis* estimate(const std::vector<FieldValues>& lines, const FieldValues& header = {}) {
        TFrmMis* w = NewEstimate(header);
        // The layout is stored before CreateMeiGrid builds the grid, so that the columns looked up
        // by editCell() are there.
        grid::WriteRows(dbm().DbPrv, w->Name(), 1,
                        GridLayoutOf({u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fMSu"_s, u"fMTan"_s,
                                      u"fTeiTan"_s}));
        EXPECT_TRUE(w->CreateMeiGrid(1));
        // Needs the window's name, hence made after the window, and kept in the test object so
        // that it outlives this call.
        mEst = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        mEst->item(1, 0);
        for (const FieldValues& l : lines) mEst->line(1, l);
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        w->show();
        w->activateWindow();
        // Focus changes take effect only in an active window, so the tests cannot start until
        // activation has happened.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        w->ShowPage(1);
        return w;
    }
    // Cell editing on the given row and field, with the focus in the grid.
    static void editCell(TFrmMis* w, int row, const QString& field) {
        // Cell mode is this flag together with the grid's own editing state; the line mode case
        // below takes both back.
        w->wEditFLG = 1;
        w->KouFLG = 1;  // item lines: the price columns are entered
        w->DBGrd1->SetEditing(true);
        w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(row, w->DBGrd1->FindColumn(field)));
        // Catches a column missing from the layout here, before it shows up as a wrong command
        // state.
        EXPECT_EQ(w->DBGrd1->SelectedField(), field);
        // Comes last, so the update posted by the focus change finds the flags and the column
        // already set.
        w->DBGrd1->setFocus();
    }
    static bool calcOffered(TFrmMis* w) {
        // The command's state is updated by a queued call, so without this the menu item would
        // still show the previous state.
        QCoreApplication::processEvents();
        return w->MenuItem(u"MnCalc"_s)->isEnabled();
    }
    // Opens the calculator on the current cell and returns the captions of its rate buttons
    // ("" for a hidden one), cancelling it.
    std::pair<QString, QString> rateButtons(TFrmMis* w) {
        // Stays in place if the command opens nothing, which keeps that case apart from an opened
        // calculator with hidden buttons.
        std::pair<QString, QString> out{u"not opened"_s, u"not opened"_s};
        mHost.modal = [&](QDialog& d) {
            // A cast to a reference throws when some other dialog was opened.
            auto& calc = dynamic_cast<TFrCalc&>(d);
            // isHidden() tells whether the button itself was hidden, and works though the dialog
            // is not on the screen; isVisible() would be false for both buttons.
            out.first = calc.BtnSupply->isHidden() ? QString() : calc.BtnSupply->text();
            out.second = calc.BtnTaxIn->isHidden() ? QString() : calc.BtnTaxIn->text();
            return int(QDialog::Rejected);
        };
        ExecCalcFromToolbar(*w);
        return out;
    }

    std::unique_ptr<EstimateFixture> mEst;
};

// An item line: fGyoKu 0, as opposed to the 5 of the subtotal row used below.
const FieldValues kLine = {{u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, 0}, {u"fMSu"_s, u"2"_s}};

}  // namespace

TEST_F(CalcCommandTest, TheCommandFollowsPageFocusModeAndColumnOnceEventsAreHandled) {
    TFrmMis* w = estimate({kLine, {{u"fHinCD"_s, u"1002"_s}, {u"fGyoKu"_s, 5}}});
    editCell(w, 0, u"fMSu"_s);
    EXPECT_TRUE(calcOffered(w));

    // The update is queued: the state changes only after the event loop has run.
    w->Tree1->setFocus();
    // Read directly, not through calcOffered(), as that would run the queued update.
    EXPECT_TRUE(w->MenuItem(u"MnCalc"_s)->isEnabled());
    EXPECT_FALSE(calcOffered(w));

    struct Case {
        const char* what;
        std::function<void()> change;
        bool offered;
    };
    // The cases run in this order on one window, and each starts from the state the one before it
    // left.
    const Case cases[] = {
        {"focus back in the grid", [&] { editCell(w, 0, u"fMTan"_s); }, true},
        {"name column", [&] { editCell(w, 0, u"fMei"_s); }, false},
        {"list price", [&] { editCell(w, 0, u"fTeiTan"_s); }, true},
        {"subtotal row", [&] { editCell(w, 1, u"fMSu"_s); }, false},
        {"no current column: the last one entered counts",
         [&] {
             editCell(w, 0, u"fMSu"_s);
             // Without a current cell SelectedField() is empty, yet the command stays on because
             // fMSu was entered last.
             w->DBGrd1->selectionModel()->clearCurrentIndex();
             ASSERT_TRUE(w->DBGrd1->SelectedField().isEmpty());
         },
         true},
        {"line mode",
         [&] {
             editCell(w, 0, u"fMSu"_s);
             w->DBGrd1->SetEditing(false);
             w->wEditFLG = 0;
             // Leaving the grid and coming back posts an update after the flag has changed; the
             // focus ends where it was, so only the mode differs.
             w->Tree1->setFocus();
             w->DBGrd1->setFocus();
         },
         false},
        {"cover page",
         [&] {
             // The cell stays a valid one for the calculator, so it is the page alone that turns
             // the command off.
             editCell(w, 0, u"fMSu"_s);
             w->ShowPage(0);
         },
         false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(calcOffered(w), c.offered) << c.what;
        // The cover page case leaves the lines page, so it is brought back for whatever case
        // follows.
        w->ShowPage(1);
    }
}

TEST_F(CalcCommandTest, AWindowDestroyedWithAnUpdatePendingTakesItAlong) {
    TFrmMis* w = estimate({kLine});
    editCell(w, 0, u"fMSu"_s);
    w->Tree1->setFocus();  // posts an update
    // Qt drops the events posted to an object when it is destroyed, so the pending update must be
    // bound to the window.
    delete w;
    QCoreApplication::processEvents();  // nothing runs on the freed window
    EXPECT_TRUE(TFrmMis::Windows().empty());
}

TEST_F(CalcCommandTest, TheSupplyRateFallsBackToTheItemMaster) {
    AppendRow(dbm().TblHin, {{u"fCD"_s, 1001}, {u"fMei"_s, u"甲"_s}, {u"fHokyu"_s, 0.1}});
    AppendRow(dbm().TblHin, {{u"fCD"_s, 1002}, {u"fMei"_s, u"乙"_s}, {u"fHokyu"_s, 0.1}});
    AppendRow(dbm().TblHin, {{u"fCD"_s, 1003}, {u"fMei"_s, u"丙"_s}, {u"fHokyu"_s, -0.5}});
    struct Case {
        const char16_t* code;
        double lineRate;
        const char16_t* button;
    };
    const Case cases[] = {
        {u"1001", 0, u"補給率(h)：0.1"},      // the master's
        {u"1002", 0.25, u"補給率(h)：0.25"},  // the line's own first
        {u"1003", 0, u""},                    // not above 0: none
        {u"1004", 0, u""},                    // no master row
    };
    std::vector<FieldValues> lines;
    // One line per case in the same order, so the row number below is also the case number.
    for (const Case& c : cases)
        lines.push_back({{u"fHinCD"_s, QString::fromUtf16(c.code)},
                         {u"fGyoKu"_s, 0},
                         {u"fHokyu"_s, c.lineRate}});
    TFrmMis* w = estimate(lines);
    int row = 0;
    for (const Case& c : cases) {
        editCell(w, row++, u"fMSu"_s);
        EXPECT_EQ(rateButtons(w).first, QString::fromUtf16(c.button))
            << QString::fromUtf16(c.code).toStdString();
        // Drops the edit opened on this line before the next row is entered.
        w->TblMei().Cancel();
    }
}

TEST_F(CalcCommandTest, WithoutAHeaderRateTheCoverBoxGivesTheTaxRate) {
    TFrmMis* w = estimate({kLine}, {{u"fZRitsu"_s, QVariant()}});
    // The box counts only when the header has no rate at all, so the field must really be null.
    ASSERT_TRUE(w->TblKen().FieldByName(u"fZRitsu"_s).IsNull());
    const struct {
        const char16_t* box;
        // The box is free text: spaces and the percent sign are taken off, and an empty box hides
        // the button.
        const char16_t* button;
    } cases[] = {{u"10%", u"税込(z):10%"}, {u" 8 %", u"税込(z):8%"}, {u"", u""}};
    for (const auto& c : cases) {
        w->Edit(u"EditSyoZei"_s)->setText(QString::fromUtf16(c.box));
        editCell(w, 0, u"fMSu"_s);
        EXPECT_EQ(rateButtons(w).second, QString::fromUtf16(c.button))
            << QString::fromUtf16(c.box).toStdString();
        w->TblMei().Cancel();
    }
    // The header's own rate comes first.
    w->TblKen().Edit();
    w->TblKen().FieldByName(u"fZRitsu"_s).SetAsInteger(5);
    // Differs from the header's 5 on purpose, so the caption shows which one won.
    w->Edit(u"EditSyoZei"_s)->setText(u"8"_s);
    editCell(w, 0, u"fMSu"_s);
    EXPECT_EQ(rateButtons(w).second, u"税込(z):5%"_s);
}

TEST_F(CalcCommandTest, TheResultIsWrittenIntoTheCell) {
    TFrmMis* w = estimate({kLine});
    editCell(w, 0, u"fMSu"_s);
    mHost.modal = [](QDialog& d) {
        auto& calc = dynamic_cast<TFrCalc&>(d);
        // The calculator starts from the cell's value, so the keys below continue from 2.
        EXPECT_EQ(calc.EdDisp->text(), u"2"_s);
        for (const char* k : {"*", "1", "0", "0", "0"}) calc.Key(0, QString::fromLatin1(k));
        calc.Key(Qt::Key_Return, u"\r"_s);  // "=" while an operation is pending
        // 2 x 1000 = 2000, and the tax-inclusive key makes it 2200 at 10 %.
        calc.Key(0, u"z"_s);
        calc.Key(Qt::Key_Return, u"\r"_s);  // OK
        // The second Return has closed the dialog as accepted; passing its result on lets the
        // command write the value.
        return d.result();
    };
    w->RunMenuCommand(u"MnCalc"_s);
    EXPECT_EQ(w->TblMei().FieldByName(u"fMSu"_s).AsString(), u"2200"_s);
}

}  // namespace qe::test
