// The item text export and import dialogs: the width indicator, the export through the save
// chooser, and the import dialog after a Shift-JIS fixed-length file was chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "masters/QEHLd.h"
#include "masters/QEHOut.h"
#include "platform/CodePage.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Each test starts from an item table holding exactly one record, code 1001 named 鉄筋, so file
// sizes and codes can be checked as exact numbers.
class HinTextDialogs : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        db::TableScope hin(dbm().TblHin, QString());
        // The cursor goes back to the first record before every delete, so each pass has a current
        // record to remove until the table is empty.
        while (!hin->IsEmpty()) {
            hin->First();
            hin->Delete();
        }
        hin->Append();
        hin->FieldByName(u"fCD"_s).SetAsInteger(1001);
        hin->FieldByName(u"fMei"_s).SetAsString(u"鉄筋"_s);
        hin->Post();
    }
    MessageScript messages;
    ChoosersScope keep;
    // QTemporaryDir deletes the directory and the files written into it when the fixture is
    // destroyed, so tests can reuse plain file names.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(HinTextDialogs, ExportShowsTheWidthSumAndWritesTheChosenFile) {
    TFrmHOut dialog(nullptr, dbm());
    EXPECT_EQ(dialog.StrGrd1->rowCount(), 23);
    EXPECT_EQ(dialog.LSum->text(), u"489/489"_s);
    EXPECT_TRUE(dialog.LSum->styleSheet().isEmpty());
    // Column 2 holds a row's width. Raising 品名 from 80 to 81 lifts the sum from 489 to 490, one
    // over the limit, and the label turns red.
    dialog.StrGrd1->item(1, 2)->setText(u"81"_s);
    EXPECT_EQ(dialog.LSum->text(), u"490/489"_s);
    EXPECT_TRUE(dialog.LSum->styleSheet().contains(u"red"_s));

    // The width goes back to 80 so that the export below runs with a sum that fits.
    dialog.StrGrd1->item(1, 2)->setText(u"80"_s);
    const QString target = dir.filePath(u"out.dat"_s);
    QString filter;
    // The lambda stands in for the save dialog and holds references to locals of this test, so it
    // must not be called after the test body ends.
    choosers().saveFile = [&](const FileQuestion& q) {
        filter = q.filter;
        return target;
    };
    dialog.Button1Click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(filter.startsWith(u"固定長ﾚｺｰﾄﾞ (*.dat)"_s));
    // One record of 489 bytes plus a two-byte line end makes 491; a second item in the table would
    // change this size.
    EXPECT_EQ(readAll(target).size(), 491);
    EXPECT_TRUE(QFile::exists(HOutFileName()));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(HinTextDialogs, MovedAddedAndDeletedRowsKeepTheirOrderNumbers) {
    TFrmHOut dialog(nullptr, dbm());
    // Moving a header section alone changes only the visual order. The checks below read items by
    // logical row, so they pass only if the dialog turns the drag into a real reordering of rows
    // and renumbers column 0.
    dialog.StrGrd1->verticalHeader()->moveSection(2, 0);  // "単位" dragged to the top
    ASSERT_EQ(dialog.StrGrd1->rowCount(), 23);
    EXPECT_EQ(dialog.StrGrd1->item(0, 1)->text(), u"単位"_s);
    EXPECT_EQ(dialog.StrGrd1->item(0, 0)->text(), u"1"_s);
    EXPECT_EQ(dialog.Settings().rows[0].field, u"fTani"_s);
    EXPECT_EQ(dialog.Settings().rows[1].field, u"fCD"_s);

    // Rows are removed from the top until one is left, which is where the delete button goes
    // disabled.
    while (dialog.StrGrd1->rowCount() > 1) {
        dialog.StrGrd1->setCurrentCell(0, 1);
        dialog.BtnDelClick();
    }
    EXPECT_FALSE(dialog.BtnDel->isEnabled());
    dialog.ListBox1->setCurrentRow(1);  // "品名"
    dialog.BtnAddClick();
    dialog.BtnAddClick();  // already there: nothing
    // The assertion stops the test if the row is absent, since item(1, ...) would then return null
    // and be dereferenced.
    ASSERT_EQ(dialog.StrGrd1->rowCount(), 2);
    EXPECT_EQ(dialog.StrGrd1->item(1, 0)->text(), u"2"_s);
    EXPECT_EQ(dialog.StrGrd1->item(1, 3)->text(), u"fMei"_s);
    EXPECT_EQ(dialog.LSum->text(), u"90/489"_s);  // the last row left (修正日, 10) and 品名 (80)
}

TEST_F(HinTextDialogs, ImportShowsTheChosenShiftJisFileAndGreysTheCodeRow) {
    const QString file = dir.filePath(u"items.dat"_s);
    // The first line is 5 + 4 + 10 = 19 bytes before CR LF, the second 5 + 8 = 13, because each
    // full-width character takes two bytes in code page 932.
    writeFile(file, toCp932(u"01001鉄筋ＳＤ３４５\r\n01002型枠合板\r\n"_s));
    choosers().openFile = [&](const FileQuestion&) { return file; };
    TFrmHLd dialog(nullptr, dbm());
    dialog.RbHin1->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly.
    dialog.RbHin1Click();
    dialog.Button3Click();
    EXPECT_EQ(dialog.LbMojiCode->text(), u"Shift-JIS"_s);
    EXPECT_EQ(dialog.ListBox1->count(), 2);
    EXPECT_EQ(dialog.eRecLn->text(), u"15"_s);  // the last line's 13 bytes and CR LF
    // Row 0 is the code row; without any item flags it can be neither selected nor edited.
    EXPECT_EQ(dialog.StrGrd1->item(0, 1)->flags(), Qt::NoItemFlags);
    EXPECT_FALSE(dialog.StrGrd1->isColumnHidden(2));

    // The start position counts bytes from 1: the code fills 1 to 5, so the name starts at 6. The
    // 12 beside it is a length, covering 型枠合板 and four of its padding spaces.
    dialog.StrGrd1->item(2, 1)->setText(u"6"_s);  // fMei
    dialog.StrGrd1->item(2, 2)->setText(u"12"_s);
    dialog.eRecLn->setText(u"21"_s);  // both records padded to the first one's length
    // Codes are numbered from 2001 instead of being read from the file, so the second record
    // becomes 2002.
    dialog.eHinCD1->setText(u"2001"_s);
    // Six spaces bring the second line to 19 bytes, 21 with CR LF. The file is rewritten after it
    // was chosen, so the import has to read it again.
    writeFile(file, toCp932(u"01001鉄筋ＳＤ３４５\r\n01002型枠合板      \r\n"_s));
    dialog.Button1Click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0],
              u"処理終了\r\n読込み件数＝2件\r\n更新件数＝2件\r\n読み飛ばし数＝0件"_s);
    db::TableScope hin(dbm().TblHin, QString());
    ASSERT_TRUE(hin->FindKey({2002}));
    // The expected name has no trailing spaces, so the padding must be trimmed on import.
    EXPECT_EQ(hin->FieldByName(u"fMei"_s).AsString(), u"型枠合板"_s);
}

}  // namespace qe::test

namespace qe::test {

// A refused range leaves the keyboard in the box the message is about, its text selected, so
// the value typed next replaces it.
TEST_F(HinTextDialogs, ARefusedRangeKeepsTheKeyboardInItsBoxWithTheTextSelected) {
    // Each case opens its own dialog type, and its other lambdas cast back to that same type; a
    // new case must keep the three in step.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QDialog>(TFrmDbm&)> open;
        std::function<std::vector<QLineEdit*>(QDialog&)> boxes;  // the boxes typed, in order
        QStringList typed;
        // Indexes both the boxes and the typed texts, so the two lists need the same order and
        // length.
        int refused;  // which box
        std::function<void(QDialog&)> run;
    } cases[] = {
        {"品名テキストファイル出力: the codes the wrong way round",
         [](TFrmDbm& d) { return std::make_unique<TFrmHOut>(nullptr, d); },
         [](QDialog& w) {
             auto& d = static_cast<TFrmHOut&>(w);
             return std::vector<QLineEdit*>{d.eStrCD, d.eEndCD};
         },
         {u"9000"_s, u"1000"_s}, 0, [](QDialog& w) { static_cast<TFrmHOut&>(w).Button1Click(); }},
        {"品名テキストファイル入力: the records the wrong way round",
         [](TFrmDbm& d) { return std::make_unique<TFrmHLd>(nullptr, d); },
         [](QDialog& w) {
             auto& d = static_cast<TFrmHLd&>(w);
             return std::vector<QLineEdit*>{d.eStrCD, d.eEndCD};
         },
         {u"9"_s, u"2"_s}, 0, [](QDialog& w) { static_cast<TFrmHLd&>(w).Button1Click(); }},
        {"品名テキストファイル入力: an end code above the codes",
         [](TFrmDbm& d) { return std::make_unique<TFrmHLd>(nullptr, d); },
         [](QDialog& w) {
             auto& d = static_cast<TFrmHLd&>(w);
             return std::vector<QLineEdit*>{d.eHinCD1, d.eHinCD2};
         },
         {u"1001"_s, u"95000"_s}, 1, [](QDialog& w) { static_cast<TFrmHLd&>(w).Button1Click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the previous case are dropped, because exactly one is expected per case.
        messages.clear();
        const std::unique_ptr<QDialog> dialog = c.open(dbm());
        dialog->show();
        dialog->activateWindow();
        // QApplication::focusWidget() reports a widget only while a window of the application is
        // active, so the focus check depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        const std::vector<QLineEdit*> boxes = c.boxes(*dialog);
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->setFocus();
            // Key clicks insert into the text already present, so any preset value is removed
            // first.
            boxes[i]->clear();
            QTest::keyClicks(boxes[i], c.typed[qsizetype(i)]);
        }
        // Typing leaves the focus in the second box with nothing selected. For index 0 the dialog
        // must therefore move the focus back, and in every case it must select the text itself.
        runGuarded([&] { c.run(*dialog); });
        ASSERT_EQ(messages.shown().size(), 1u);
        QLineEdit* refused = boxes[size_t(c.refused)];
        EXPECT_EQ(QApplication::focusWidget(), refused);
        EXPECT_EQ(refused->selectedText(), c.typed[c.refused]);
    }
}

}  // namespace qe::test
