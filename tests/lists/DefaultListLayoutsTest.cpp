// The program's own item-master list and estimate list layouts printed into a PDF: each value
// stands where the design puts it.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include "ListFixture.h"
#include "lists/QEPg2.h"
#include "lists/QEPg7.h"
#include "platform/ProgramFolder.h"
#include "print/DefaultLayouts.h"
#include "print/ReportSlots.h"
#include "store/DirSel4List.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"
#include "support/PdfWords.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A printer that writes the pages into a PDF file, A4 without unprintable margins.
std::unique_ptr<QPrinter> pdfPrinter(const QString& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setResolution(600);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // With no margins the page starts at the paper's corner, so the tests can count positions down
    // from the layout's own TopMargin.
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return printer;
}

// Installs the program's own layouts into the report folder, prints through the real list runs
// into a PDF and leaves the tests to compare the words found there with the frames the layout
// gives its labels.
class DefaultListLayouts : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // A skip here leaves SetUp at once and the test body does not run, so a machine without
        // pdftotext reports a skip instead of a failure.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "no poppler tools";
        // layoutFile only builds a path in the report folder, so the layouts have to be installed
        // before a test asks for one.
        ASSERT_FALSE(InstallDefaultReports().isEmpty());
    }
    QString layoutFile(const DefaultLayout& l) {
        return QDir(ReportFolder()).filePath(l.fileName());
    }
    // The whole item master through the default layout into a PDF: its words.
    std::vector<PdfWord> printItemList() {
        const QString pdf = programFile(u"items.pdf"_s);
        auto printer = pdfPrinter(pdf);
        ItemListRequest r;
        r.layoutFile = layoutFile(DefaultNamed(u"品名マスターリスト"_s));
        // This is EXPECT and not ASSERT because a fatal assertion can't stand in a function that
        // returns a value; after a failed run the caller still gets the words of whatever was
        // written.
        EXPECT_EQ(RunItemList(dbm(), printer.get(), r), RunState::Running);
        // Destroying the printer ends its use of the PDF, so this has to come before the words are
        // read from it.
        printer.reset();
        return PdfWords(pdf);
    }
};

}  // namespace

// Each item in the columns of the design; the fourth, of ten-digit prices, keeps them inside
// their columns, clear of their neighbours.
TEST_F(DefaultListLayouts, TheItemMasterListPrintsEachItemInTheColumnsOfTheDesign) {
    // The class has code 1 and the items below have codes 1001 to 1004; the head of the page is
    // expected to show this class's name.
    AddRow(dbm().TblHme, {{u"fCD", 1}, {u"fHinsyu", 100}, {u"fMei", u"配管材"_s}});
    {
        // The block ends the table object's life before the list is printed, so the run does not
        // meet a table still held by the test.
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        // Item 2 becomes code 1002 with the name "塩ビ管2_VP50". The list prints the two sides of the
        // underscore in separate columns, which is why the cells below look for "塩ビ管2" and "VP50"
        // apart.
        for (int i = 1; i <= 4; ++i)
            AddRow(hin, {{u"fCD", 1000 + i},
                         {u"fMei", u"塩ビ管%1_VP50"_s.arg(i)},
                         {u"fTani", u"本"_s},
                         {u"fTanka", i < 4 ? 1200.0 : 9999999999.0},
                         {u"fGenka", i < 4 ? 900.0 : 9999999998.0},
                         {u"fHinban", u"P-%1"_s.arg(i)}});
    }
    const DefaultLayout& l = DefaultNamed(u"品名マスターリスト"_s);
    const RfHeader& h = HeaderOf(l);
    const std::vector<PdfWord> words = printItemList();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back().page, 1);
    const int top = h.TopMargin;
    ExpectWordIn(words, 1, u"配管材"_s, FrameOf(l, 1, 1, 127, top));
    // The head band comes first, then the rows one below another, so the second row starts one
    // head height and one row height below the top margin.
    const int row2 = top + h.PgHHeight[0] + h.PgDHeight[0];
    // Pairs of a label code and the text that label must draw for the second item. Row 2 is used
    // so that a wrong row height shows up as a misplaced word.
    const std::pair<int, QString> cells[] = {{68, u"1002"_s}, {26, u"塩ビ管2"_s},
                                             {150, u"VP50"_s}, {28, u"本"_s},
                                             {29, u"1,200"_s}, {46, u"900"_s},
                                             {25, u"P-2"_s}};
    for (const auto& [code, text] : cells) ExpectWordIn(words, 1, text, FrameOf(l, 2, 1, code, row2));
    // Two rows below row 2 is the fourth item. Its price and cost differ by one in the last digit,
    // so a swap of the two columns would be noticed.
    const int row4 = row2 + 2 * h.PgDHeight[0];
    ExpectWordIn(words, 1, u"9,999,999,999"_s, FrameOf(l, 2, 1, 29, row4));
    ExpectWordIn(words, 1, u"9,999,999,998"_s, FrameOf(l, 2, 1, 46, row4));
    ExpectNoWordsOverlap(words, 1, row4, row4 + h.PgDHeight[0]);
    // The foot stands below the full number of rows the page is designed for, PgGyo, and not below
    // the last item: the four items here do not pull it up.
    const int foot = top + h.PgHHeight[0] + h.PgGyo[0] * h.PgDHeight[0];
    ExpectWordIn(words, 1, u"-1-"_s, FrameOf(l, 3, 1, 2, foot));
}

// An empty item master still prints the list's page: its title and column headings over
// empty rows, no item counted, never a blank sheet.
TEST_F(DefaultListLayouts, AnEmptyItemMasterPrintsTheTitleAndHeadingsOfItsList) {
    const std::vector<PdfWord> words = printItemList();
    ASSERT_FALSE(words.empty()) << "a blank page";
    EXPECT_EQ(words.back().page, 1);
    QString text;  // the words one after another: a title may come as two words
    for (const PdfWord& w : words) text += w.text;
    for (const QString& t : {u"品名マスターリスト"_s, u"コード"_s, u"単位"_s, u"件数"_s, u"0/0"_s})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << " in " << text.toStdString();
}

// Each value of the head stands right after the label that says what it is: the class's name
// after "分類", its item kind after "品種".
TEST_F(DefaultListLayouts, TheItemMasterListLabelsEachHeadValueByWhatItIs) {
    // The kind 128 and the class code 7 are different numbers, so a head that printed the code
    // after the "品種" label would fail.
    AddRow(dbm().TblHme, {{u"fCD", 7}, {u"fHinsyu", 128}, {u"fMei", u"配管材"_s}});
    {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        AddRow(hin, {{u"fCD", 7001}, {u"fMei", u"塩ビ管"_s}, {u"fTani", u"本"_s}});
    }
    const std::vector<PdfWord> words = printItemList();
    // This label fixes the line of the head to search. If the word occurs more than once on the
    // page, the last occurrence is taken, as the loop runs to the end.
    const PdfWord* classLabel = nullptr;
    for (const PdfWord& w : words)
        if (w.page == 1 && w.text == u"分類"_s) classLabel = &w;
    ASSERT_TRUE(classLabel);
    // The word that follows a label on its line.
    auto after = [&](const QString& label) -> QString {
        // The label must lie within 10 units of the height of "分類", so the same word elsewhere on
        // the page, for instance as a column heading, is not taken for it.
        const PdfWord* at = nullptr;
        for (const PdfWord& w : words)
            if (w.page == 1 && w.text == label && std::abs(w.top - classLabel->top) < 10) at = &w;
        // The two marker texts make a failed comparison tell a missing label from a label with
        // nothing after it.
        if (!at) return u"<no label>"_s;
        // Of the words on the label's line that start at or beyond its right edge, the one
        // furthest left wins, whatever order the PDF gives the words in.
        const PdfWord* next = nullptr;
        for (const PdfWord& w : words)
            if (w.page == 1 && std::abs(w.top - at->top) < 10 && w.left >= at->right &&
                (!next || w.left < next->left))
                next = &w;
        return next ? next->text : u"<nothing>"_s;
    };
    EXPECT_EQ(after(u"分類"_s), u"配管材"_s);
    EXPECT_EQ(after(u"品種"_s), u"128"_s);
}

// Also of two thirteen-digit estimates, whose sums keep thirteen digits: each amount and sum
// whole in its column, clear of the lines and of its neighbours.
TEST_F(DefaultListLayouts, TheEstimateListPrintsARowPerFileAndTheTotalsAtTheFoot) {
    // Price and cost of the estimate. Both prices divide by ten, so the 10 % tax has no remainder:
    // 1,700,000 gives 170,000 tax and 1,870,000 gross. The long price gives 1,356,666,654,321
    // gross, and two of them make 2,713,333,308,642, still thirteen digits.
    const std::pair<long long, long long> amounts[] = {{1700000, 1400000},
                                                       {1233333322110, 1109999989899}};
    int round = 0;
    for (const auto& [kin, genka] : amounts) {
        SCOPED_TRACE(kin);
        QTemporaryDir dir;
        EstimateList list;
        list.RootPath = dir.path() + u"/"_s;
        // The counter gives the estimate of each round its own name, List1 and then List2, as both
        // rounds work in the same data module.
        EstimateFixture est(dbm(), u"List%1"_s.arg(++round));
        est.header({{u"fMisNo2"_s, u"M-7"_s},
                    {u"fTei1"_s, u"株式会社テスト建設"_s},
                    {u"fKMei"_s, u"本社改修工事"_s},
                    {u"fKin"_s, double(kin)},
                    {u"fGenka"_s, double(genka)}});
        est.amountLine(0, QString::number(kin));
        // The files are written from the window, so it is synchronised after the header and the
        // amount line are set and before the first file is written.
        est.window().Sync();
        QStringList files;
        // The same estimate is saved under two names. The rows then differ in the file name alone,
        // and each sum in the foot is twice the amount of a row.
        for (const QString& name : {u"a.tq9"_s, u"b.tq9"_s}) {
            files << dir.filePath(name);
            WriteEstimateFileV9(files.back(), est.window());
        }
        // Rows are added between BeginScan and EndScan, in the order of the files, which puts
        // b.tq9 on the second line.
        list.BeginScan(PersonNames{});
        for (const QString& f : files) ASSERT_TRUE(list.AddFileRow(f));
        list.EndScan();

        const DefaultLayout& l = DefaultNamed(u"件名一覧表"_s);
        const RfHeader& h = HeaderOf(l);
        const QString pdf = programFile(u"list.pdf"_s);
        auto printer = pdfPrinter(pdf);
        EstimateListRequest r;
        r.layoutFile = layoutFile(l);
        r.folderText = u"現場"_s;
        ASSERT_EQ(RunEstimateList(dbm(), list, printer.get(), r), RunState::Running);
        printer.reset();
        const std::vector<PdfWord> words = PdfWords(pdf);
        ASSERT_FALSE(words.empty());
        const int top = h.TopMargin;
        ExpectWordIn(words, 1, u"現場"_s, FrameOf(l, 1, 1, 158, top));
        const int row2 = top + h.PgHHeight[0] + h.PgDHeight[0];
        // Net, tax and gross are worked out from the price here: kin, kin / 10 and their sum.
        const std::pair<int, QString> cells[] = {{161, u"b.tq9"_s},
                                                 {1, u"M-7"_s},
                                                 {4, u"株式会社テスト建設"_s},
                                                 {15, u"本社改修工事"_s},
                                                 {11, WithSeparators(kin)},
                                                 {12, WithSeparators(kin / 10)},
                                                 {13, WithSeparators(kin + kin / 10)},
                                                 {44, WithSeparators(genka)}};
        for (const auto& [code, text] : cells)
            ExpectWordIn(words, 1, text, FrameOf(l, 2, 1, code, row2));
        ExpectNoWordsOverlap(words, 1, row2, row2 + h.PgDHeight[0]);
        ExpectNoWordOnLines(words, 1, l, 2, 1, row2);
        const int foot = top + h.PgHHeight[0] + h.PgGyo[0] * h.PgDHeight[0];
        // The foot holds the number of files, the sums over both rows and the page number. The tax
        // total is the sum of the taxes of the rows.
        const std::pair<int, QString> totals[] = {{160, u"2"_s},
                                                  {166, WithSeparators(2 * kin)},
                                                  {167, WithSeparators(2 * (kin / 10))},
                                                  {168, WithSeparators(2 * (kin + kin / 10))},
                                                  {104, WithSeparators(2 * genka)},
                                                  {2, u"-1-"_s}};
        for (const auto& [code, text] : totals)
            ExpectWordIn(words, 1, text, FrameOf(l, 3, 1, code, foot));
        ExpectNoWordsOverlap(words, 1, foot, foot + h.PgFHeight[0]);
        ExpectNoWordOnLines(words, 1, l, 3, 1, foot);
    }
}
