/*
 * Drives the line grid of the estimate window and checks which columns it builds, where the cursor
 * may go, what may be typed and how cells are drawn. Most tests store a column layout under the
 * window's name and a pattern number, let CreateMeiGrid or a menu command build the grid from it,
 * and compare the field names in order. Tests that need lines add them to the table and then call
 * SetMeisai(0) to load them. Cell editing is set up by hand through wEditFLG and SetEditing, and
 * through KouFLG where the line's state matters. Settings in TblDrv are written before the window
 * is created.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <QListWidget>
#include "EditorFixture.h"
#include "data/CalcFields.h"
#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "editor/EditorSeam.h"
#include "platform/Color.h"
#include "platform/ProgramFolder.h"
#include "support/InputMethod.h"
#include "widgets/Choosers.h"
#include "widgets/MeiIni2.h"

namespace qe::test {

namespace {

// The names come in grid order, so a comparison checks the position of each column as well as its
// presence.
QStringList shownFields(const TFrmMis& w) {
    QStringList out;
    for (const auto& c : w.DBGrd1->Columns()) out << c.field;
    return out;
}

// The change goes through the window's own header table and is posted, so the window's next grid
// build finds the new value without a reload.
void setHeader(TFrmMis& w, const QString& field, const QVariant& value) {
    db::Table& ken = w.TblKen();
    ken.Edit();
    ken.FieldByName(field).SetAsString(value.toString());
    ken.Post();
}

class GridEditorTest : public EditorTest {
  protected:
    // Only the stored rows change here; the grid shows them once CreateMeiGrid or a pattern
    // command reads them. The one width is meant for the whole layout.
    void storeLayout(TFrmMis& w, int pattern, const QStringList& fields, int width = 0) {
        grid::WriteRows(dbm().DbPrv, w.Name(), pattern, GridLayoutOf(fields, width));
    }
};

}  // namespace

TEST_F(GridEditorTest, TaxInclusiveColumnsShowOnlyWhenPricesIncludeTax) {
    TFrmMis* w = NewEstimate({{u"fZSyori"_s, u"1"_s}});
    // The stored layout names both tax-inclusive columns from the start. They are left out when
    // the grid is built, not when the layout is stored, so the second build can show them without
    // new rows.
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fMTan"_s, u"fSouTan"_s, u"fKin"_s, u"fSouKin"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fMTan"_s, u"fKin"_s}));
    setHeader(*w, u"fZSyori"_s, u"3"_s);
    ASSERT_TRUE(w->CreateMeiGrid(1));
    EXPECT_EQ(shownFields(*w),
              (QStringList{u"fGyoNo"_s, u"fMTan"_s, u"fSouTan"_s, u"fKin"_s, u"fSouKin"_s}));
    EXPECT_EQ(w->DBGrd1->Columns()[2].title, u"税込単価"_s);
}

TEST_F(GridEditorTest, NoLayoutRowsLeaveTheGridAsItWas) {
    TFrmMis* w = NewEstimate();
    const QStringList before = shownFields(*w);
    EXPECT_FALSE(before.isEmpty());  // the designed columns
    // Pattern 11 has no stored rows, so the call reports false and must not clear the columns
    // already on screen.
    EXPECT_FALSE(w->CreateMeiGrid(11));
    EXPECT_EQ(shownFields(*w), before);
}

TEST_F(GridEditorTest, WidthsScaleWithTheScreenAndAreStoredAtNinetySixDpi) {
    TFrmMis* w = NewEstimate();
    w->SetGridDpi(144);
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fMTan"_s}, 70);
    ASSERT_TRUE(w->CreateMeiGrid(1));
    // At 144 dpi the stored 70 becomes 70 * 144 / 96 = 105 on screen. Saving divides by the same
    // factor, so the layout gets 70 back, not 105, and does not grow with each save.
    EXPECT_EQ(w->DBGrd1->ColumnWidth(1), 105);
    w->SaveGridData(1);
    const auto rows = grid::ReadRows(dbm().DbPrv, w->Name(), 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].width, 70);
    // The file writer and the backup copy see the same columns.
    ASSERT_EQ(w->gridColumns().size(), 2u);
    EXPECT_EQ(w->gridColumns()[1].fieldName, u"fMTan"_s);
    EXPECT_EQ(w->gridColumns()[1].width, 70);
}

TEST_F(GridEditorTest, AUserPatternNeverUsedLoadsItsFile) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    // The pattern file lies in the folder of the DbIni database and carries the pattern number,
    // 12, in its name. Its columns differ from those of pattern 1, so the grid shows which source
    // was read.
    WriteGridPattern(QDir(dbm().DbIni.Path()).filePath(u"M8DRV2B12.DAT"_s),
                     {{u"fGyoNo"_s, 28}, {u"fMei"_s, 100}, {u"fBikou"_s, 150}});
    // Menu choice 2 stands for pattern 12, as 1 stands for 11 and 3 for 13, while choice 0 is
    // pattern 1. No rows are stored for 12 yet, which is why the file is read.
    w->MnPat0Click(2);
    EXPECT_EQ(w->GetMeisaiPattern(), 12);
    EXPECT_TRUE(w->MenuItem(u"MnPat2"_s)->isChecked());
    EXPECT_FALSE(w->MenuItem(u"MnPat0"_s)->isChecked());
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fMei"_s, u"fBikou"_s}));
    // Loading the file also stores its three columns as rows for pattern 12.
    EXPECT_EQ(grid::ReadRows(dbm().DbPrv, w->Name(), 12).size(), 3u);
    // A pattern the settings give no name is named as its menu item.
    EXPECT_EQ(w->PgcMis->tabText(1), u"明細 [ユーザーパターン2]"_s);
    // Back to the normal pattern: the layout left on screen is kept for pattern 12.
    w->MnPat0Click(0);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s}));
    EXPECT_EQ(w->PgcMis->tabText(1), u"明細"_s);
    EXPECT_EQ(w->GetMeisaiPattern(), 1);
}

TEST_F(GridEditorTest, AUserPatternWithoutAFileShowsTheDefaultColumns) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    // A file left over from elsewhere would be loaded in place of the defaults, so its absence is
    // a precondition of the test.
    ASSERT_FALSE(QFile::exists(QDir(dbm().DbIni.Path()).filePath(u"M8DRV2B13.DAT"_s)));
    QStringList defaults;
    for (const PatternColumn& p : DefaultGridPattern(1)) defaults << p.field;
    w->MnPat0Click(3);
    EXPECT_EQ(w->GetMeisaiPattern(), 13);
    EXPECT_EQ(shownFields(*w), defaults);
    // Putting the pattern back to its settings without a file gives the defaults too.
    storeLayout(*w, 13, {u"fGyoNo"_s, u"fMei"_s});
    // The grid first has to show something other than the defaults, or the reset below would prove
    // nothing.
    ASSERT_TRUE(w->CreateMeiGrid(13));
    w->MnMeiPatIniClick();
    EXPECT_EQ(shownFields(*w), defaults);
}

TEST_F(GridEditorTest, ThePrintHeadingChoiceIsOfferedOnlyOnceItsChooserExists) {
    TFrmMis* w = NewEstimate();
    w->K2Click(1);
    QAction* hSet = w->MenuItem(u"MnHSet"_s);
    w->K1Click();
    EXPECT_FALSE(hSet->isEnabled());
    // The chooser is the only thing that changes between the two K1Click calls, so it alone
    // accounts for the command becoming enabled. It returns a number at once and opens no dialog.
    editorChoosers().printHeader = [](TFrmMis&) -> std::optional<int> { return 98; };
    w->K1Click();
    EXPECT_TRUE(hSet->isEnabled());
}

TEST_F(GridEditorTest, PricesIncludingTaxAddTheTaxColumnsBesideTheirNeighbours) {
    TFrmMis* w = NewEstimate({{u"fZSyori"_s, u"3"_s}});
    // Unlike a layout that already names the tax columns, this one has neither. The pattern
    // command puts fSouTan right after fMTan and fSouKin right after fKin, which makes fSouKin
    // column 4.
    storeLayout(*w, 11, {u"fGyoNo"_s, u"fMTan"_s, u"fKin"_s, u"fMei"_s});
    w->MnPat0Click(1);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fMTan"_s, u"fSouTan"_s, u"fKin"_s,
                                            u"fSouKin"_s, u"fMei"_s}));
    EXPECT_TRUE(w->DBGrd1->Columns()[4].readOnly);
    EXPECT_EQ(w->DBGrd1->Columns()[4].titleAlign, 2);
}

TEST_F(GridEditorTest, TheListPricePanelFollowsTheListPriceAmountColumn) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fTeiKin"_s});
    w->CreateMeiGrid(1);
    w->SetTeikaGridHeader();
    // isHidden reads the panel's own flag, so the answer does not depend on whether the window is
    // on screen.
    EXPECT_FALSE(w->PnTei->isHidden());
    // The new rows take the place of the first layout for pattern 1. The panel follows only after
    // the grid is rebuilt and SetTeikaGridHeader has looked at its columns.
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fKin"_s});
    w->CreateMeiGrid(1);
    w->SetTeikaGridHeader();
    EXPECT_TRUE(w->PnTei->isHidden());
}

TEST_F(GridEditorTest, ColumnEnterSkipsWhatTheLineDoesNotTake) {
    // The cursor is sent to the column in entered and must come to rest on landsOn; the two are
    // equal where the line takes that column.
    struct Case {
        int kind;
        const char16_t* code;
        int kouFlg;
        bool tableForm;
        const char16_t* entered;
        const char16_t* landsOn;
    };
    // Skipping goes on to the right until a column fits. A link line entered at fMTan passes
    // fMTan, fMGen, fKin and fGen and stops at fBikou, while a price-text row entered at fMGen
    // moves just one column, to fKin.
    const Case cases[] = {
        {0, u"1001", 1, false, u"fMTan", u"fMTan"},    // an item line takes its price
        {0, u"5", 0, false, u"fMTan", u"fBikou"},      // a link line has no price, cost...
        {0, u"5", 0, false, u"fKin", u"fBikou"},       // ...or typed amount
        {5, u"91001", 1, false, u"fTani", u"fBikou"},  // a subtotal row: code, name, range, remarks
        {5, u"91001", 1, false, u"fMSu", u"fMSu"},
        {7, u"1001", 1, false, u"fMGen", u"fKin"},  // a price-text row types its amount
        {7, u"1001", 1, false, u"fKin", u"fKin"},
        {0, u"1001", 1, false, u"fGen", u"fBikou"},  // read-only
        {5, u"91001", 1, true, u"fTani", u"fTani"},  // table form: the field rules decide
        {0, u"1001", 1, true, u"fGen", u"fBikou"},
        {0, u"1001", 1, true, u"fGyoNo", u"fHinCD"},
    };
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1,
                {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fMSu"_s, u"fTani"_s, u"fMTan"_s, u"fMGen"_s,
                 u"fKin"_s, u"fGen"_s, u"fBikou"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    int gyo = 0;
    for (const Case& c : cases) {
        // Each case adds a line of its own, so case n works on line n, which is grid row n - 1.
        // SetMeisai then loads the longer list before the cursor moves.
        AddLine(*w, ++gyo, c.kind, QString::fromUtf16(c.code));
        w->SetMeisai(0);
        w->MenuItem(u"MnDEdit"_s)->setChecked(c.tableForm);
        w->KouFLG = int8_t(c.kouFlg);
        w->wEditFLG = 1;
        w->DBGrd1->SetEditing(true);
        // With no last key the skip runs to the right; a key left from before could turn it round.
        w->LastKey = 0;
        const int col = w->DBGrd1->FindColumn(QString::fromUtf16(c.entered));
        // Going to column 0 first settles the row, so the next move enters the column under test
        // from within the same line.
        w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(gyo - 1, 0));
        w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(gyo - 1, col));
        EXPECT_EQ(w->DBGrd1->SelectedField(), QString::fromUtf16(c.landsOn))
            << "kind " << c.kind << " code " << QString::fromUtf16(c.code).toStdString() << " "
            << QString::fromUtf16(c.entered).toStdString() << " form " << c.tableForm;
        // Skipping columns must not carry the cursor into another line.
        EXPECT_EQ(w->TblMei().FieldByName(u"fGyoNo"_s).AsInteger(), gyo);
    }
}

TEST_F(GridEditorTest, ASkippedColumnEnteredWithLeftPassesTheCursorLeft) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fGen"_s, u"fBikou"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    AddLine(*w, 1, 0, u"1001"_s);
    w->SetMeisai(0);
    w->KouFLG = 1;
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(0, 4));
    // LastKey tells the grid which way the user was going. The cursor leaves fBikou at 4 for the
    // read-only fGen at 3, and has to go on to fMei at 2 instead of being sent back to 4.
    w->LastKey = Qt::Key_Left;
    w->DBGrd1->SetSelectedIndex(3);
    EXPECT_EQ(w->DBGrd1->SelectedField(), u"fMei"_s);
}

TEST_F(GridEditorTest, QuantityColumnsTakeOnlyDigitsAndFormulaSigns) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fHinCD"_s, u"fMSu"_s, u"fHinsyu"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    AddLine(*w, 1, 0, u"1001"_s);
    w->SetMeisai(0);
    w->KouFLG = 1;
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    struct Case {
        const char16_t* field;
        QChar typed;
        bool dropped;
    };
    // The star is accepted in fMSu because a quantity may be typed as a formula. fHinsyu takes the
    // digit but not the point, and the code column takes letters.
    const Case cases[] = {{u"fMSu", u'7', false},   {u"fMSu", u'*', false},
                          {u"fMSu", u'a', true},    {u"fHinsyu", u'3', false},
                          {u"fHinsyu", u'.', true}, {u"fHinCD", u'x', false}};
    for (const Case& c : cases) {
        w->DBGrd1->setCurrentIndex(
            w->DBGrd1->model()->index(0, w->DBGrd1->FindColumn(QString::fromUtf16(c.field))));
        // The event carries key code 0 and only a text, so the decision must rest on the typed
        // character. A true result means that the grid swallowed it.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c.typed));
        EXPECT_EQ(w->DBGrd1->OnKeyPress(key), c.dropped) << c.typed.toLatin1();
    }
}

// Names and remarks are typed in Japanese; every other column takes its keys past the input
// method, the grid itself while the column is current and the cell editor it opens. The
// supplier's name, which the supplier master holds, takes no typing.
TEST_F(GridEditorTest, OnlyNameAndRemarkColumnsTakeTheInputMethod) {
    TFrmMis* w = NewEstimate();
    const QStringList fields = {u"fGyoNo"_s,  u"fHinCD"_s,  u"fMei"_s,    u"fMSu"_s,
                                u"fTani"_s,   u"fMTan"_s,   u"fBikou"_s,  u"fHatCD"_s,
                                u"fHatMei"_s, u"fKaMei1"_s, u"fHinban"_s, u"fDate"_s};
    // fHatMei is missing here although it holds a name: it cannot be typed, so it has no use for
    // the input method.
    const QStringList japanese = {u"fMei"_s, u"fBikou"_s, u"fKaMei1"_s};
    storeLayout(*w, 1, fields);
    ASSERT_TRUE(w->CreateMeiGrid(1));
    AddLine(*w, 1, 0, u"1001"_s);
    w->SetMeisai(0);
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    for (const QString& f : fields) {
        const int column = w->DBGrd1->FindColumn(f);
        ASSERT_GE(column, 0) << f.toStdString();
        w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(0, column));
        EXPECT_EQ(TakesInputMethod(w->DBGrd1), japanese.contains(f)) << f.toStdString();
        if (f == u"fGyoNo"_s) continue;  // never edited
        // The grid may have opened the editor already when the column became current, so edit is
        // called only if there is none.
        if (!w->DBGrd1->InplaceEditor()) w->DBGrd1->edit(w->DBGrd1->currentIndex());
        if (f == u"fHatMei"_s) {
            EXPECT_FALSE(w->DBGrd1->InplaceEditor());
            continue;
        }
        ASSERT_TRUE(w->DBGrd1->InplaceEditor()) << f.toStdString();
        EXPECT_EQ(TakesInputMethod(w->DBGrd1->InplaceEditor()), japanese.contains(f))
            << f.toStdString();
        // Cancelling ends the edit of this column, so the next one starts from a row without
        // pending changes.
        w->TblMei().Cancel();
    }
}

TEST_F(GridEditorTest, ExpenseClassNamesFromTheSettingsNameTheirColumns) {
    db::Table& drv = dbm().TblDrv;
    drv.Open();
    drv.First();
    drv.Edit();
    // Only the second class gets a name. Its amount column takes the name as it is and its cost
    // column adds 原価, while the first class keeps the built-in label.
    drv.FieldByName(u"fBunMei2"_s).SetAsString(u"運搬費"_s);
    drv.Post();
    TFrmMis* w = NewEstimate();
    EXPECT_EQ(w->FieldLabel(u"fEKei2"_s), u"運搬費"_s);
    EXPECT_EQ(w->FieldLabel(u"fEGen2"_s), u"運搬費原価"_s);
    EXPECT_EQ(w->FieldLabel(u"fEKei1"_s), u"その他１"_s);
}

TEST_F(GridEditorTest, TheViewSettingsDialogRebuildsTheGridFromItsChoice) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s, u"fBikou"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    QStringList shown;
    // The hook plays the user while K4Click waits for the dialog: it notes the chosen columns,
    // removes the fourth one, 備考, and confirms. Returning dlg.result() hands the dialog's own
    // outcome to the window.
    mHost.modal = [&](QDialog& d) {
        auto& dlg = static_cast<TFrmMIni&>(d);
        EXPECT_EQ(dlg.mode(), TFrmMIni::Mode::View);
        shown = dlg.ChosenNames();
        dlg.LstSel->setCurrentRow(3);
        dlg.BtnOutClick();
        dlg.BtnOK2Click();
        return dlg.result();
    };
    w->K4Click();
    EXPECT_EQ(shown, (QStringList{u"行番号"_s, u"品ｺｰﾄﾞ"_s, u"名称"_s, u"備考"_s}));
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s}));
    EXPECT_EQ(grid::ReadRows(dbm().DbPrv, w->Name(), 1).size(), 3u);
    // The file handed over was the dialog's own and is gone.
    EXPECT_TRUE(QDir(programFolder()).entryList({u"M8DRV2*"_s}, QDir::Files).isEmpty());
}

TEST_F(GridEditorTest, DownOnTheLastLineBeginsANewLineUnlessTheOnlyLineHasNoCode) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fHinCD"_s, u"fMei"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    AddLine(*w, 1, 0, QString());
    w->SetMeisai(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The key counts as handled in both outcomes, so the return value cannot show the refusal; the
    // table state and wEditFLG do.
    EXPECT_TRUE(w->DBGrd1->OnKeyDown(down));
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Browse);  // refused
    EXPECT_EQ(w->wEditFLG, 0);

    // With a second line the first one may stay without a code. The cursor goes to the last line,
    // since Down starts a new line from there, and the new number is 2 + 1 = 3.
    AddLine(*w, 2, 0, u"1001"_s);
    w->SetMeisai(0);
    w->TblMei().Last();
    EXPECT_TRUE(w->DBGrd1->OnKeyDown(down));
    EXPECT_EQ(w->TblMei().State(), db::DataSetState::Insert);
    EXPECT_EQ(w->InsGyoNo, 3);
    EXPECT_EQ(w->wEditFLG, 1);
    EXPECT_TRUE(w->DBGrd1->Editing());
    w->TblMei().Cancel();  // back to row-select browsing
    EXPECT_EQ(w->wEditFLG, 0);
    EXPECT_FALSE(w->DBGrd1->Editing());
}

TEST_F(GridEditorTest, KeptItemFieldsColourTheirTitlesWhileTheRestrictionIsOn) {
    // A title is coloured when its field name occurs within a key, so fKake matches fKake1. The
    // quoted key names two fields, and fMSu is found in it.
    mHost.offHin = u"fHinban,\"fMSu,fGSu\",fKake1"_s;
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fMSu"_s, u"fKake"_s, u"fMei"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    w->MenuItem(u"MnInHin2"_s)->trigger();
    EXPECT_TRUE(w->MenuItem(u"MnInHin"_s)->isChecked());
    const auto& c = w->DBGrd1->Columns();
    EXPECT_EQ(c[1].titleColor, 17919);  // fMSu
    EXPECT_EQ(c[2].titleColor, 17919);  // fKake, within the key fKake1
    EXPECT_EQ(c[3].titleColor, clBtnFace);
    EXPECT_EQ(w->StBarPanels[4]->text(), u"品名マスターからの上書き項目制限中"_s);
    // This trigger toggles the checked command off, which must take away both the title colours
    // and the status text.
    w->MenuItem(u"MnInHin"_s)->trigger();
    EXPECT_EQ(w->DBGrd1->Columns()[1].titleColor, clBtnFace);
    EXPECT_TRUE(w->StBarPanels[4]->text().isEmpty());
}

TEST_F(GridEditorTest, RowNumbersTakeTheColoursOfTheirLineKind) {
    db::Table& drv = dbm().TblDrv;
    drv.Open();
    drv.First();
    drv.Edit();
    // A TColor holds red in its lowest byte, so 0x00FFFF is red FF with green FF, the yellow
    // expected below as QColor(0xFF, 0xFF, 0x00).
    drv.FieldByName(u"fMBCol5"_s).SetAsInteger(0x00FFFF);
    drv.FieldByName(u"fMCol5"_s).SetAsInteger(0x0000FF);
    drv.FieldByName(u"fMBCol8"_s).SetAsInteger(0x008000);
    drv.FieldByName(u"fMBold8"_s).SetAsBoolean(true);
    drv.Post();
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fMei"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    AddLine(*w, 1, 0, u"1001"_s);
    AddLine(*w, 2, 5, u"91001"_s);
    // The line has kind 0 like the first one; its code alone makes it a link line, which takes the
    // settings numbered 8.
    AddLine(*w, 3, 0, u"7"_s);  // a link line
    w->SetMeisai(0);
    struct Case {
        int row;
        QColor back;
        bool bold;
    };
    const Case cases[] = {{0, QColor(), false},
                          {1, QColor(0xFF, 0xFF, 0x00), false},
                          {2, QColor(0x00, 0x80, 0x00), true}};
    for (const Case& k : cases) {
        QStyleOptionViewItem o;
        w->DBGrd1->OnDrawColumnCell(o, w->DBGrd1->model()->index(k.row, 0));
        // A cell without a colour of its own leaves the brush unset. That case is turned into an
        // invalid QColor, so it equals the empty entry in the table and cannot be mistaken for
        // black.
        const QColor back =
            o.backgroundBrush.style() == Qt::NoBrush ? QColor() : o.backgroundBrush.color();
        EXPECT_EQ(back, k.back) << k.row;
        EXPECT_EQ(o.font.bold(), k.bold) << k.row;
    }
    // A selected row in row-select browsing is drawn on black.
    QStyleOptionViewItem selected;
    // Row 1 has a yellow background of its own, yet the selection colour must still be black.
    selected.state |= QStyle::State_Selected;
    w->DBGrd1->OnDrawColumnCell(selected, w->DBGrd1->model()->index(1, 1));
    EXPECT_EQ(selected.palette.color(QPalette::Highlight), QColor(Qt::black));
}

TEST_F(GridEditorTest, TheInvoiceTitleHasItsOwnLayout) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fMei"_s});
    storeLayout(*w, 2, {u"fGyoNo"_s, u"fKin"_s, u"fBikou"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    MessageScript script;
    script.answer(MsgResult::Cancel).answer(MsgResult::Cancel);  // keep the condition names
    // Typing the title number switches the layout by itself, with no call to CreateMeiGrid. Title
    // 2 uses pattern 2 and shuts the pattern menu; title 1 brings pattern 1 back.
    ASSERT_TRUE(Type(w->Edit(u"EditInsHyoudai"_s), u"2"_s));
    EXPECT_EQ(w->GetMeisaiPattern(), 2);
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fKin"_s, u"fBikou"_s}));
    EXPECT_FALSE(w->MnMeiPat->menuAction()->isEnabled());
    ASSERT_TRUE(Type(w->Edit(u"EditInsHyoudai"_s), u"1"_s));
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fMei"_s}));
    EXPECT_TRUE(w->MenuItem(u"MnPat0"_s)->isChecked());
}

TEST_F(GridEditorTest, TaxProcessingThreeAddsTheTaxColumnsAndOthersRemoveThem) {
    TFrmMis* w = NewEstimate();
    storeLayout(*w, 1, {u"fGyoNo"_s, u"fMTan"_s, u"fKin"_s});
    ASSERT_TRUE(w->CreateMeiGrid(1));
    // The typed value must rebuild the grid at once. The added columns are not in the stored
    // layout, and typing 1 has to remove just those two again.
    ASSERT_TRUE(Type(w->Edit(u"EditSyoSyori"_s), u"3"_s));
    EXPECT_EQ(shownFields(*w),
              (QStringList{u"fGyoNo"_s, u"fMTan"_s, u"fSouTan"_s, u"fKin"_s, u"fSouKin"_s}));
    ASSERT_TRUE(Type(w->Edit(u"EditSyoSyori"_s), u"1"_s));
    EXPECT_EQ(shownFields(*w), (QStringList{u"fGyoNo"_s, u"fMTan"_s, u"fKin"_s}));
}

TEST_F(GridEditorTest, LaterCommandsAreVisibleButDisabled) {
    TFrmMis* w = NewEstimate();
    for (const char16_t* name : {u"MnJyo", u"MnZaiTan"}) {
        // The lookup must find an action even for a disabled command, so the pointer is checked
        // before it is used.
        QAction* a = w->MenuItem(QString::fromUtf16(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
    }
    for (const char16_t* name : {u"MnPat0", u"K4", u"MnMeiPatIni", u"MnYokoMax", u"MnInHin",
                                 u"MnHinFnd", u"K11", u"Undo1"})
        EXPECT_TRUE(w->MenuItem(QString::fromUtf16(name))->isEnabled());
    // The calculator waits for a numeric cell being edited.
    EXPECT_FALSE(w->MenuItem(u"MnCalc"_s)->isEnabled());
    EXPECT_EQ(w->MergedMenus().size(), 2u);
    EXPECT_EQ(w->MergedMenus()[1]->title(), u"見積書(&M)"_s);
}

// An amount of nine digits, on a line, a subtotal and a tax row, is drawn whole at the
// default width of its column: narrower if need be, but never without a digit.
TEST_F(GridEditorTest, AmountsWiderThanTheirColumnAreDrawnWhole) {
    // No layout is stored, because the test depends on the designed width being too narrow for the
    // amount.
    TFrmMis* w = NewEstimate();  // the designed columns at their widths
    const int kin = w->DBGrd1->FindColumn(u"fKin"_s);
    ASSERT_GE(kin, 0);
    AddLine(*w, 1, 0, u"1001"_s);
    AddLine(*w, 2, kGyoSyoukei, u"91001"_s);
    AddLine(*w, 3, kGyoZei, u"91002"_s);
    AddLine(*w, 4, 0, u"1002"_s);
    {
        db::Table& mei = dbm().TblMei;
        mei.Open();
        for (mei.First(); !mei.Eof(); mei.Next()) {
            if (mei.FieldByName(u"fGyoNo"_s).AsInteger() == 4) continue;
            mei.Edit();
            mei.FieldByName(u"fKin"_s).SetAsString(u"628636160"_s);
            mei.Post();
        }
        mei.Close();
    }
    w->SetMeisai(0);
    // The wide window and the scroll bring the amount cells fully into the viewport, and
    // processEvents lets layout and scrolling finish before the grab.
    w->resize(1600, 600);
    w->show();
    w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(3, 1));
    w->DBGrd1->scrollTo(w->DBGrd1->model()->index(0, kin));
    QApplication::processEvents();
    const QImage img = w->DBGrd1->viewport()->grab().toImage();
    const QString amount = u"628,636,160"_s;
    // The glyphs of a text, counted as the runs of columns with ink between columns without.
    auto glyphRuns = [](const QImage& image, const QRect& area) {
        int runs = 0;
        bool inInk = false;
        // Counting runs instead of measuring widths lets a narrowed text match the normal one, as
        // long as gaps remain between its glyphs. A column has ink as soon as one pixel is darker
        // than 128, and commas count as glyphs too.
        for (int x = area.left(); x <= area.right(); ++x) {
            bool ink = false;
            for (int y = area.top(); y <= area.bottom() && !ink; ++y)
                ink = image.pixelColor(x, y).value() < 128;
            if (ink && !inInk) ++runs;
            inInk = ink;
        }
        return runs;
    };
    const QFont font = w->DBGrd1->font();
    const int need = QFontMetrics(font).horizontalAdvance(amount);
    // The reference is the same text in the same font with room to spare, so its count is that of
    // an amount with nothing cut off.
    QImage whole(need + 20, QFontMetrics(font).height() + 4, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter p(&whole);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(whole.rect().adjusted(10, 0, -10, 0), Qt::AlignCenter, amount);
    }
    const int glyphs = glyphRuns(whole, whole.rect());
    // The amount has nine digits and two commas. Fewer than nine runs would mean that glyphs touch
    // even at full width, and the count could then not reveal a lost digit.
    ASSERT_GE(glyphs, 9);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex i = w->DBGrd1->model()->index(row, kin);
        ASSERT_EQ(i.data().toString(), amount) << row;
        const QRect cell = w->DBGrd1->visualRect(i);
        // A cell partly outside the image could not be scanned as a whole, so the row is given up
        // here.
        ASSERT_TRUE(img.rect().contains(cell)) << row;
        // The default width is narrower than the amount: it is the case in question.
        ASSERT_GT(need, cell.width() - 4) << row;
        // Inside the grid lines, every glyph of the amount is there.
        EXPECT_EQ(glyphRuns(img, cell.adjusted(1, 1, -1, -1)), glyphs) << row;
    }
}

}  // namespace qe::test
