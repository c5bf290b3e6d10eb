// The line grid's two input modes of the estimate menu: table-form input and the
// compound-price bulk edit mode.
#include <QAction>
#include <QDir>
#include <QMenu>

#include "EditorFixture.h"
#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Runs the two mode switches on a small estimate and checks the grid, the menu and the line table
// after each one. The modes are switched by triggering the window's real menu actions, so check
// marks and enabled states change as they would for a user. Rows and layouts are written through
// the data module first, and the window then builds its grid from them. The line table's edit
// state carries over from step to step: an edit left open blocks leaving table form, so some tests
// cancel it first.
class InputModesTest : public EditorTest {
  protected:
    // An estimate whose root item holds one item line, shown in the normal pattern.
    TFrmMis* estimate() {
        TFrmMis* w = NewEstimate();
        // The layout rows must be stored before the grid is created, since pattern 1 is built from
        // them. These four fields are what the tests expect to see again after leaving the
        // compound mode.
        grid::WriteRows(dbm().DbPrv, w->Name(), 1,
                        GridLayoutOf({u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fMSu"_s}));
        EXPECT_TRUE(w->CreateMeiGrid(1));
        AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                                 {u"fKouNo"_s, 0},
                                 {u"fGyoNo"_s, 1},
                                 {u"fGyoKu"_s, 0},
                                 {u"fHinCD"_s, u"1001"_s}});
        dbm().TblMei.Close();
        w->SetMeisai(0);
        return w;
    }
    // Lists the field names in column order, so a comparison catches a wrong order as well as a
    // wrong set of columns.
    static QStringList shownFields(const TFrmMis& w) {
        QStringList out;
        for (const auto& c : w.DBGrd1->Columns()) out << c.field;
        return out;
    }
    static QAction* item(TFrmMis* w, const char16_t* name) {
        return w->MenuItem(QString::fromUtf16(name));
    }
    QString iniFile(const QString& name) { return QDir(dbm().DbIni.Path()).filePath(name); }
};

}  // namespace

TEST_F(InputModesTest, TableFormCannotBeSwitchedOffWhileALineIsEdited) {
    TFrmMis* w = estimate();
    w->ShowPage(1);
    // setChecked does not emit triggered, so the menu's handler does not run here. The flag, the
    // grid and the table are put into the editing state by hand.
    item(w, u"MnDEdit")->setChecked(true);
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    w->TblMei().Edit();
    MessageScript script;
    // trigger flips the check mark before the handler runs, so a refusal also has to set it back.
    // That is why the mark is checked along with the message.
    item(w, u"MnDEdit")->trigger();
    EXPECT_EQ(script.texts(), QStringList{u"\r\n明細編集中は切換はできません"_s});
    EXPECT_EQ(script.shown().front().kind, MsgKind::Warning);
    EXPECT_TRUE(item(w, u"MnDEdit")->isChecked());
    EXPECT_EQ(w->wEditFLG, 1);
    EXPECT_TRUE(w->DBGrd1->Editing());
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Edit);
}

TEST_F(InputModesTest, SwitchingTableFormSetsTheEditFlagAndTheGridMode) {
    TFrmMis* w = estimate();
    // Both pages use the same window, so each round must end with table form off or the next one
    // stops at its first assertion.
    for (int page : {0, 1}) {
        w->ShowPage(page);
        ASSERT_FALSE(item(w, u"MnDEdit")->isChecked());
        item(w, u"MnDEdit")->trigger();
        EXPECT_TRUE(item(w, u"MnDEdit")->isChecked()) << page;
        EXPECT_EQ(w->wEditFLG, 1) << page;
        EXPECT_TRUE(w->DBGrd1->Editing()) << page;
        EXPECT_EQ(w->DBGrd1->selectionBehavior(), QAbstractItemView::SelectItems) << page;
        // On the lines page the grid took an Enter: the current line is being edited.
        EXPECT_EQ(w->TblMei().State(),
                  page == 1 ? db::DataSetState::Edit : db::DataSetState::Browse)
            << page;
        if (page == 1) {
            EXPECT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
            // Without this the line would still be in edit, and the switch back would be refused
            // as in the test above.
            w->TblMei().Cancel();
        }
        item(w, u"MnDEdit")->trigger();
        EXPECT_FALSE(item(w, u"MnDEdit")->isChecked()) << page;
        EXPECT_EQ(w->wEditFLG, 0) << page;
        EXPECT_FALSE(w->DBGrd1->Editing()) << page;
        EXPECT_EQ(w->DBGrd1->selectionBehavior(), QAbstractItemView::SelectRows) << page;
        EXPECT_EQ(w->DBGrd1->selectionMode(), QAbstractItemView::ExtendedSelection) << page;
    }
}

TEST_F(InputModesTest, CompoundBulkModeShowsPatternFourAndLocksTheViewItems) {
    TFrmMis* w = estimate();
    WriteGridPattern(iniFile(u"M8DRV2E.DAT"_s),
                     {{u"fGyoNo"_s, 28}, {u"fHinCD"_s, 60}, {u"fFTanCD"_s, 60}, {u"fMTan"_s, 80}});
    item(w, u"MnFuEdit")->trigger();
    EXPECT_EQ(w->GetMeisaiPattern(), 4);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fHinCD"_s, u"fFTanCD"_s, u"fMTan"_s}));
    EXPECT_FALSE(w->MnMeiPat->menuAction()->isEnabled());
    EXPECT_FALSE(item(w, u"MnMeiPatIni")->isEnabled());
    // The layout the mode keeps is the estimate's own from now on: a changed file is not read.
    WriteGridPattern(iniFile(u"M8DRV2E.DAT"_s), {{u"fGyoNo"_s, 28}, {u"fBikou"_s, 60}});

    item(w, u"MnFuEdit")->trigger();
    EXPECT_EQ(w->GetMeisaiPattern(), 1);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fMSu"_s}));
    EXPECT_TRUE(w->MnMeiPat->menuAction()->isEnabled());
    EXPECT_TRUE(item(w, u"MnMeiPatIni")->isEnabled());

    // Reading the file again would show two columns, fGyoNo and fBikou. Four columns prove that
    // the layout from the first entry was kept.
    item(w, u"MnFuEdit")->trigger();
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fHinCD"_s, u"fFTanCD"_s, u"fMTan"_s}));
}

TEST_F(InputModesTest, CompoundBulkModeWithoutAnyLayoutShowsTheDesignedColumns) {
    TFrmMis* w = estimate();
    item(w, u"MnPat2")->trigger();  // a user pattern is the one to come back to
    // Pattern 12 gets two columns of its own, so coming back to it cannot be mistaken for a return
    // to pattern 1.
    grid::WriteRows(dbm().DbPrv, w->Name(), 12, GridLayoutOf({u"fGyoNo"_s, u"fMei"_s}));
    ASSERT_TRUE(w->CreateMeiGrid(12));
    item(w, u"MnFuEdit")->trigger();
    // No layout file is written in this test, so the expected columns come from the built-in
    // pattern 4.
    QStringList designed;
    for (const PatternColumn& c : DefaultGridPattern(4)) designed << c.field;
    EXPECT_EQ(shownFields(*w), designed);
    item(w, u"MnFuEdit")->trigger();
    EXPECT_EQ(w->GetMeisaiPattern(), 12);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fMei"_s}));
}

TEST_F(InputModesTest, InTableFormTheCompoundModePutsTheCursorOnTheCode) {
    TFrmMis* w = estimate();
    w->ShowPage(1);
    item(w, u"MnDEdit")->trigger();
    // Switching table form on began an edit of the current line. Cancelling ends that edit but
    // leaves the mode on.
    w->TblMei().Cancel();
    // Table form has already put the cursor on fHinCD. Moving it away first makes the final check
    // depend on the compound mode alone.
    w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(u"fMSu"_s));
    item(w, u"MnFuEdit")->trigger();
    EXPECT_EQ(w->DBGrd1->SelectedField(), u"fHinCD"_s);
}

}  // namespace qe::test
