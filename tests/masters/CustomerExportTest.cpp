// The customer export: the code range, the 13 columns with their names, the three kinds and
// a failure that leaves the old file as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "data/QETbl.h"
#include "db/Table.h"
#include "excel/XlsRead.h"
#include "masters/TisOut.h"
#include "platform/CodePage.h"
#include "support/DataModuleFixture.h"
#include "support/InputMethod.h"
#include "support/MessageScript.h"
#include "support/OutsideTools.h"
#include "support/XlsxReader.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// Seeds one group and three customers, drives the export dialog over them without showing it, and
// reads the written files back for comparison. The customers are picked for their edges: 3 has a
// name for every code, 7 has a comma and quotes in its name plus a rounding and a group without
// names, and 12 has a tab in its name. The tests share mFile, the path the faked save dialog
// answers with, and may change it before a run.
class CustomerExport : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        db::Table& grp = dbm().TblGrp;
        grp.Open();
        grp.Append();
        grp.FieldByName(u"fCD"_s).SetAsInteger(1);
        grp.FieldByName(u"fMei"_s).SetAsString(u"元請"_s);
        grp.Post();
        add(3, u"山田建設"_s, 2, 1, u"0312345678"_s);
        add(7, u"A,\"B\""_s, 4, 5, {});
        add(12, u"田中\t工務店"_s, 1, 0, {});
        // The path has no extension on purpose: the tests look for mFile with .txt, .csv or .xlsx
        // added, according to the kind they export.
        mFile = mDir.filePath(u"out"_s);
    }
    // Leaves the table open with the new row posted. The rate is the same 90 for each customer, so
    // that figure in an expected row comes from here and not from the test's arguments.
    void add(int code, const QString& name, int hasu, int group, const QString& tel) {
        db::Table& tis = dbm().TblTis;
        tis.Open();
        tis.Append();
        tis.FieldByName(u"fTeiCD"_s).SetAsInteger(code);
        tis.FieldByName(u"fTei1"_s).SetAsString(name);
        tis.FieldByName(u"fTel1"_s).SetAsString(tel);
        tis.FieldByName(u"fTRitsu"_s).SetAsInteger(90);
        tis.FieldByName(u"fHasu"_s).SetAsInteger(hasu);
        tis.FieldByName(u"fCD2"_s).SetAsInteger(group);
        tis.Post();
    }
    // Runs the dialog's OK with the range and kind; the save dialog answers mFile.
    bool run(const QString& start, const QString& end, int kind, bool title = true) {
        ChoosersScope scope;
        // Answers the save dialog at once, so nothing waits for a user. The lambda reads mFile
        // when it is called, which lets a test change the path between two runs.
        choosers().saveFile = [this](const FileQuestion&) { return mFile; };
        TFrTisExp dlg(nullptr, dbm().TblTis, dbm().TblGrp);
        EXPECT_FALSE(TakesInputMethod(dlg.eStrCD));
        EXPECT_FALSE(TakesInputMethod(dlg.eEndCD));
        dlg.eStrCD->setText(start);
        dlg.eEndCD->setText(end);
        dlg.SetKind(kind);
        dlg.CbHyousi->setChecked(title);
        // An exception thrown by the export ends up as a message the test can read instead of
        // ending the test. The dialog is then not accepted, so the result below is false for a
        // refused range and for a failure alike.
        runGuarded([&] { dlg.BtnOkClick(); });
        return dlg.result() == QDialog::Accepted;
    }
    // Splitting at CR LF leaves an empty piece behind the last line end, which is dropped: a
    // heading and three customers give 4 lines, not 5. A file that cannot be opened gives an empty
    // list, the same as an empty file.
    QStringList lines(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out = fromCp932(f.readAll()).split(u"\r\n"_s);
        if (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
        return out;
    }
    // Takes the part before the first tab, so it suits the tab-separated kind only. The export
    // must run without its title line, or the heading would count as a code.
    QStringList codes(const QString& path) {
        QStringList out;
        for (const QString& l : lines(path)) out << l.section(u'\t', 0, 0);
        return out;
    }
    QTemporaryDir mDir;
    QString mFile;
};

}  // namespace

TEST_F(CustomerExport, TheRangeChoosesTheCustomersOrIsRefused) {
    // Both bounds are inclusive, as 4 to 12 giving 7 and 12 shows. An empty start is open
    // downwards and two empty boxes take everybody, but a start with an empty end is refused like
    // a crossed range.
    const struct {
        const char16_t* start;
        const char16_t* end;
        const char16_t* codes;  // empty: refused with the message
        const char16_t* message;
    } cases[] = {
        {u"", u"", u"3 7 12", nullptr},
        {u"", u"7", u"3 7", nullptr},
        {u"4", u"12", u"7 12", nullptr},
        {u"5", u"", u"", u"提出先ｺｰﾄﾞ範囲設定の誤り"},
        {u"8", u"4", u"", u"提出先ｺｰﾄﾞ範囲設定の誤り"},
        {u"x", u"", u"", u"\r\n'x' は整数ではありません"},
    };
    for (const auto& c : cases) {
        MessageScript messages;
        // The file of the case before must go first, or a refused case would find it and the check
        // that nothing was written would fail.
        QFile::remove(mFile + u".txt"_s);
        const bool done = run(QString::fromUtf16(c.start), QString::fromUtf16(c.end), 0, false);
        const QString expected = QString::fromUtf16(c.codes);
        EXPECT_EQ(done, !expected.isEmpty()) << expected.toStdString();
        if (expected.isEmpty()) {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].text, QString::fromUtf16(c.message));
            EXPECT_FALSE(QFile::exists(mFile + u".txt"_s));
        } else {
            EXPECT_EQ(codes(mFile + u".txt"_s).join(u' '), expected);
            EXPECT_TRUE(messages.texts().isEmpty());
        }
    }
    // The crossed range once more, now for the look of the message: an error with a single button.
    MessageScript messages;
    run(u"9"_s, u"1"_s, 0);
    EXPECT_EQ(messages.shown().at(0).buttons, MsgButtons::YesOnly);
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
}

TEST_F(CustomerExport, TextAndCsvCarryThirteenColumnsWithNames) {
    MessageScript messages;
    ASSERT_TRUE(run({}, {}, 0));
    const QStringList text = lines(mFile + u".txt"_s);
    ASSERT_EQ(text.size(), 4);
    // The heading ｺｰﾄﾞ stands three times, over the customer's own code, the rounding code and the
    // group code. The last two are each followed by their name column.
    EXPECT_EQ(text[0], u"ｺｰﾄﾞ\t提出先上段\t提出先下段\t住所１\t住所２\t電話１\t電話２\t郵便番号\t単価率\tｺｰﾄﾞ\t端数処理\tｺｰﾄﾞ\tグループ"_s);
    EXPECT_EQ(text[1], u"3\t山田建設\t\t\t\t0312345678\t\t\t90\t2\t切り捨て\t1\t元請"_s);
    // Rounding 4 has no name, group 5 does not exist; a tab inside a name becomes a blank.
    EXPECT_EQ(text[2], u"7\tA,\"B\"\t\t\t\t\t\t\t90\t4\t\t5\t"_s);
    // Group 0 is written as its number with an empty name behind it, so the row ends in a tab and
    // still has 13 columns.
    EXPECT_EQ(text[3], u"12\t田中 工務店\t\t\t\t\t\t\t90\t1\t四捨五入\t0\t"_s);

    ASSERT_TRUE(run({}, u"7"_s, 1, false));
    QFile csv(mFile + u".csv"_s);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compares raw bytes, which pins the code page and the CR LF line ends too. Only the name with
    // a comma and quotes is put in quotes, with its inner quotes doubled: A,"B" becomes "A,""B""".
    EXPECT_EQ(csv.readAll(), toCp932(u"3,山田建設,,,,0312345678,,,90,2,切り捨て,1,元請\r\n"
                                     u"7,\"A,\"\"B\"\"\",,,,,,,90,4,,5,\r\n"_s));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(CustomerExport, TheWorkbookKeepsCodesAsNumbersAndTextsAsText) {
    MessageScript messages;
    // The name given ends in .xls, yet the workbook is looked for as book.xlsx: the old extension
    // is replaced, not kept in front of the new one.
    mFile = mDir.filePath(u"book.xls"_s);
    ASSERT_TRUE(run({}, {}, 2));
    const auto sheets = ReadXlsx(mDir.filePath(u"book.xlsx"_s));
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 1u);
    const XlsxSheet& s = sheets->front();
    EXPECT_EQ(s.name, u"Sheet1"_s);
    EXPECT_EQ(s.text(u"A1"_s), u"ｺｰﾄﾞ"_s);
    EXPECT_EQ(s.text(u"M1"_s), u"グループ"_s);
    // The cells are reached through pointers that are null for an absent cell, as K3 shows below,
    // so they must be there before the checks look into them.
    ASSERT_TRUE(s.at(u"A2"_s) && s.at(u"F2"_s) && s.at(u"I2"_s) && s.at(u"L2"_s));
    EXPECT_TRUE(s.at(u"A2"_s)->isNumber);
    EXPECT_EQ(s.at(u"A2"_s)->number, 3);
    // The telephone number has to be a text cell, since as a number 0312345678 would lose its
    // leading zero.
    EXPECT_FALSE(s.at(u"F2"_s)->isNumber);
    EXPECT_EQ(s.at(u"F2"_s)->text, u"0312345678"_s);
    EXPECT_TRUE(s.at(u"I2"_s)->isNumber);
    EXPECT_TRUE(s.at(u"J2"_s)->isNumber);
    EXPECT_TRUE(s.at(u"L2"_s)->isNumber);
    EXPECT_EQ(s.text(u"K2"_s), u"切り捨て"_s);
    EXPECT_EQ(s.text(u"M2"_s), u"元請"_s);
    EXPECT_EQ(s.text(u"B3"_s), u"A,\"B\""_s);
    // Row 3 is customer 7, as row 1 holds the headings. Its rounding 4 has no name, and that
    // leaves no cell at all rather than one with an empty text.
    EXPECT_EQ(s.at(u"K3"_s), nullptr);
    EXPECT_EQ(s.text(u"A4"_s), u"12"_s);
}

TEST_F(CustomerExport, AFailureMidwayLeavesTheOldFileAsItWas) {
    for (int kind : {0, 1, 2}) {
        MessageScript messages;
        const QString target = mFile + (kind == 0 ? u".txt"_s : kind == 1 ? u".csv"_s : u".xlsx"_s);
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bytes\r\n");
        old.close();
        int rows = 0;
        // Fails the read at the second scroll of the customer table, when the export is already
        // under way. The counter starts again for each kind.
        dbm().TblTis.AfterScroll = [&](db::Table&) {
            if (++rows == 2) throw AppError(u"読み取りエラー"_s);
        };
        EXPECT_FALSE(run({}, {}, kind));
        // The hook holds a reference to this round's counter, so it must be taken off before the
        // round ends and the counter is gone.
        dbm().TblTis.AfterScroll = nullptr;
        EXPECT_EQ(messages.texts(), QStringList{u"\r\n読み取りエラー"_s});
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old bytes\r\n")) << kind;
        old.close();
        // The failure must not leave the shared table in an editing state, since the next kind
        // reads the same one.
        EXPECT_EQ(dbm().TblTis.State(), db::DataSetState::Browse);
    }
}

// A spreadsheet program reads both files alike: the rows LibreOffice sees in the workbook are
// the CSV file's, and the CSV file it opens as Shift-JIS gives the codes as numbers and the
// names as texts.
TEST_F(CustomerExport, LibreOfficeReadsTheWorkbookAndTheCsvAlike) {
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty()) GTEST_SKIP() << "no soffice";
    MessageScript messages;
    ASSERT_TRUE(run({}, {}, 1, false));
    QFile csv(mFile + u".csv"_s);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString ours = fromCp932(csv.readAll());
    // A new name for the workbook keeps out.csv in place, because the second half of the test
    // opens that file again.
    mFile = mDir.filePath(u"book"_s);
    ASSERT_TRUE(run({}, {}, 2, false));
    const QString outDir = mDir.filePath(u"lo"_s);
    QDir().mkpath(outDir);
    ToolResult r;
    const QString seen =
        SofficeConvert(mDir.filePath(u"book.xlsx"_s),
                       u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false"_s, outDir, &r);
    ASSERT_FALSE(seen.isEmpty()) << r.output.toStdString();
    QFile back(seen);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // LibreOffice's file is read as UTF-8 with bare line feeds, so its line ends are brought to CR
    // LF before it is compared with our decoded text.
    EXPECT_EQ(QString::fromUtf8(back.readAll()).replace(u"\n"_s, u"\r\n"_s), ours);

    // The CSV file opened as Shift-JIS and saved as a workbook.
    const QString sheet = SofficeConvert(mDir.filePath(u"out.csv"_s), u"xlsx"_s, outDir, &r,
                                         u"Text - txt - csv (StarCalc):44,34,64,1"_s);
    ASSERT_FALSE(sheet.isEmpty()) << r.output.toStdString();
    const std::vector<xls::ReadSheet> book = xls::ReadWorkbook(sheet);
    ASSERT_EQ(book.size(), 1u);
    const xls::ReadSheet& s = book[0];
    // Rows and columns count from 0 here and the file has no title line, so row 0 is customer 3,
    // and columns 10 and 12 are the rounding and group names.
    EXPECT_EQ(s.at(0, 0).kind, xls::CellKind::Number);
    EXPECT_EQ(s.at(0, 0).number, 3);
    EXPECT_EQ(s.at(0, 1).text, u"山田建設"_s);
    EXPECT_EQ(s.at(1, 1).text, u"A,\"B\""_s);
    EXPECT_EQ(s.at(0, 10).text, u"切り捨て"_s);
    EXPECT_EQ(s.at(0, 12).text, u"元請"_s);
}

}  // namespace qe::test

namespace qe::test {

// The range typed by keyboard: a refused box keeps the keyboard with its text selected, so the
// value typed next replaces it and the export runs.
TEST_F(CustomerExport, ARefusedRangeBoxKeepsTheKeyboardWithItsTextSelected) {
    // The good value replaces only the refused box and the other keeps its text: abc to 7 becomes
    // 3 to 7, 4 to x1 becomes 4 to 12, and 8 to 4 becomes 1 to 4. A crossed range counts against
    // the start box.
    const struct {
        const char16_t* start;
        const char16_t* end;
        bool startRefused;
        const char16_t* good;
        const char16_t* codes;
    } cases[] = {
        {u"abc", u"7", true, u"3", u"3 7"},
        {u"4", u"x1", false, u"12", u"7 12"},
        {u"8", u"4", true, u"1", u"3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.start).toStdString());
        MessageScript messages;
        ChoosersScope scope;
        choosers().saveFile = [this](const FileQuestion&) { return mFile; };
        TFrTisExp dlg(nullptr, dbm().TblTis, dbm().TblGrp);
        dlg.CbHyousi->setChecked(false);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.eStrCD->setFocus();
        QTest::keyClicks(dlg.eStrCD, QString::fromUtf16(c.start));
        // Tab has to leave the start box even when its text is no number. The refusal is expected
        // once, by the time Return has been handled in the end box.
        QTest::keyClick(dlg.eStrCD, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dlg.eEndCD);
        QTest::keyClicks(dlg.eEndCD, QString::fromUtf16(c.end));
        QTest::keyClick(dlg.eEndCD, Qt::Key_Return);
        ASSERT_EQ(messages.shown().size(), 1u);
        QLineEdit* refused = c.startRefused ? dlg.eStrCD : dlg.eEndCD;
        EXPECT_EQ(QApplication::focusWidget(), refused);
        EXPECT_EQ(refused->selectedText(), refused->text());
        messages.clear();
        // The keys go to whichever widget has the focus, without any selecting by the test. Were
        // the old text not selected, abc would turn into abc3 and be refused again.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf16(c.good));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(codes(mFile + u".txt"_s).join(u' '), QString::fromUtf16(c.codes));
    }
}

}  // namespace qe::test
