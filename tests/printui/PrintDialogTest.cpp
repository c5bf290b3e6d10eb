// The print dialog of the estimate reports: slots kept by OK, registration and its refusal,
// the layout files found and greyed, what a finished or cancelled print records, the page
// range, the preview's print button, the question about texts that did not fit and the paper
// kept through the printer setup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPageLayout>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "data/QETbl.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "print/PrintJob.h"
#include "printui/PrtDlg1.h"
#include "printui/PrtMsg.h"
#include "printui/QEPg1.h"
#include "printui/prPrev2.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/PdfPrinter.h"
#include "support/QtPrint.h"
#include "support/ReportFormFixture.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the window that owns the print dialog. It records what the dialog reports back, so
// a test can tell a recorded print from one that left no trace.
class FakePrintWindow : public IPrintWindow {
  public:
    explicit FakePrintWindow(FakeEstimate& e) : est(e) {}
    IEstimateContext& Estimate() override { return est; }
    QString Caption() const override { return u"見積A"_s; }
    bool MaterialPageShown() const override { return false; }
    void ReportPrinted(const QString& name) override { printed << name; }
    void OtherReportPrinted(const QString& name) override { others << name; }
    void ShowDatePanels() override { ++datePanels; }
    void RequestOverflowEditor() override { overflowAsked = true; }

    // Held by reference: the estimate window must outlive this object, which is why TearDown
    // releases this one first.
    FakeEstimate& est;
    // Prints of the estimate arrive in the first list and those of the other report kinds in the
    // second.
    QStringList printed, others;
    // A count instead of a flag, so that a second call for the same print would be noticed.
    int datePanels = 0;
    bool overflowAsked = false;
};

int pdfPageCount(const QString& file) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(u"pdfinfo"_s), {file});
    // This is also false when pdfinfo cannot be started. The -1 matches no expected page count, so
    // a missing tool fails the test instead of passing unseen.
    if (!p.waitForFinished(60000)) return -1;
    const auto m = QRegularExpression(u"Pages:\\s+(\\d+)"_s)
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& file) {
    QProcess p;
    // The "-" sends the text to standard output instead of a file. A failure gives an empty
    // string, so a check that some text is absent needs a check beside it that other text is
    // present.
    p.start(QStandardPaths::findExecutable(u"pdftotext"_s), {file, u"-"_s});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Sets up a layout folder, a 50-line estimate, a fake owner window and a PDF printer in the shared
// printer settings. Tests add layouts with layout(), assign them to slots with slot(), and then
// build the dialog, which reads both.
class PrintDialog : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        mFolder = programFile(u"layouts"_s);
        QDir().mkpath(mFolder);
        // The dialog finds the layout folder through this entry, so it is written before a dialog
        // is built.
        IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, mFolder);
        est = std::make_unique<EstimateFixture>(dbm());
        est->header();
        for (int i = 1; i <= lineCount; ++i)
            est->amountLine(0, u"100"_s, {}, {{u"fMei"_s, u"LINE%1"_s.arg(i)}});
        window = std::make_unique<FakePrintWindow>(est->window());
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(300);
        printer->setOutputFileName(printed());
        // The settings object takes ownership of the printer and is shared by the whole program,
        // so TearDown must take the printer out again.
        PrtDlg1().SetPrinter(std::move(printer));
        layout(u"est"_s);
    }
    void TearDown() override {
        PrtDlg1().SetPrinter(nullptr);
        PrtDlg1().Reset();
        window.reset();
        est.reset();
        DataModuleTest::TearDown();
    }
    // A layout of the kind in the layout folder.
    void layout(const QString& fileName, char kind = '1', int nameWidth = 800) {
        ProLayout l;
        l.header().u8(3, kind).u16(35, 20).u16(37, 20);
        for (int page : {1, 2}) l.dataLabel(2, page, 26, 150, 0, nameWidth, 50);
        // A name with a dot is kept as given, so "both.rp6" stays, while "est" becomes "est.rp8".
        const QString name = fileName.contains(u'.') ? fileName : fileName + u".rp8"_s;
        ASSERT_TRUE(l.save(QDir(mFolder).filePath(name)));
    }
    // Slots count from 1 here, but Select(), Selected() and the list rows count from 0: slot 3 is
    // row 2. TblRep must be open before this is called.
    void slot(int n, const QString& name) { dbm().LoadRepName(est->misNo(), n, name); }
    QString printed() const { return programFile(u"printed.pdf"_s); }
    std::unique_ptr<TFrmPg1> dialog() {
        // Opened only if a test has not done so already while filling slots.
        if (!dbm().TblRep.Active()) dbm().TblRep.Open();
        return std::make_unique<TFrmPg1>(dbm(), *window);
    }
    QString header(const QString& field) { return est->headerText(field); }

    int lineCount = 50;
    QString mFolder;
    std::unique_ptr<EstimateFixture> est;
    std::unique_ptr<FakePrintWindow> window;
    ChoosersScope mChoosers;
};

QStringList repRows(TFrmDbm& d, const QString& misNo) {
    QStringList rows;
    db::Table& rep = d.TblRep;
    rep.Open();
    // Limits the shared table to this estimate's rows. The range is cancelled after the loop, so
    // later users see the full table again.
    rep.SetRange({misNo}, {misNo});
    for (rep.First(); !rep.Eof(); rep.Next())
        rows << rep.FieldByName(u"fGyoNo"_s).AsString() + u'=' + rep.FieldByName(u"fName"_s).AsString();
    rep.CancelRange();
    return rows;
}

// Qt's printer dialog as the program runs it: once it is up, steps do in it what a user does
// and close it.
std::function<int(QDialog&)> InPrinterDialog(std::function<void(QPrintDialog&)> steps) {
    return [steps](QDialog& dialog) {
        auto* d = dynamic_cast<QPrintDialog*>(&dialog);
        // A dialog of another type is not run and counts as cancelled, since 0 is
        // QDialog::Rejected.
        if (!d) return 0;
        // Queued before exec(), which blocks until the dialog closes. The steps therefore run
        // inside the dialog's own event loop, and they have to close it or the call would not
        // return.
        QTimer::singleShot(0, d, [d, steps] { steps(*d); });
        return d->exec();
    };
}

// Opens the page setup of the printer dialog d (Qt's own names find its button and
// controls) and does steps in it while it is up; the steps close it.
void InPageSetup(QPrintDialog& d, std::function<void(QDialog& setup, QComboBox& sizes)> steps) {
    auto* open = d.findChild<QPushButton*>(u"properties"_s);
    ASSERT_NE(open, nullptr);
    // Queued before the click for the same reason: the click opens the page setup modally and
    // returns only once that is closed.
    QTimer::singleShot(0, &d, [&d, steps] {
        for (QDialog* setup : d.findChildren<QDialog*>()) {
            auto* sizes = setup->findChild<QComboBox*>(u"pageSizeCombo"_s);
            // Skips child dialogs that are hidden or have no paper list, so the steps get the page
            // setup that is on screen.
            if (!setup->isVisible() || !sizes) continue;
            steps(*setup, *sizes);
            return;
        }
        ADD_FAILURE() << "no page setup";
        // Closes whatever modal dialog is up. Otherwise the click below would wait for ever and
        // the test would hang instead of failing.
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    open->click();
}

// The page setup shows another paper than the printer's without the user picking it, as it
// does with the queue's default paper.
void ShowAnotherPaper(QComboBox& sizes) {
    for (int i = 0; i < sizes.count(); ++i)
        if (i != sizes.currentIndex() && sizes.itemData(i).value<QPageSize>().isValid()) {
            // Setting the index from code makes Qt emit currentIndexChanged but not activated,
            // which it keeps for a choice made by the user. That is the difference this helper
            // relies on.
            sizes.setCurrentIndex(i);
            return;
        }
}

}  // namespace

TEST_F(PrintDialog, OkKeepsTheSlotsAndPrintingSlotTenSelectsItAgain) {
    dbm().TblRep.Open();
    slot(3, u"c"_s);
    slot(4, u"d"_s);
    layout(u"d"_s);
    layout(u"new"_s);
    auto d = dialog();
    // Row 2 is slot 3. Its name is deleted here, and row 9, the tenth slot, gets the file that the
    // chooser returns.
    d->Select(2);
    d->BtnDelClick();
    d->Select(9);
    choosers().openFile = [&](const FileQuestion&) { return QDir(mFolder).filePath(u"new.rp8"_s); };
    d->Button6Click();
    EXPECT_EQ(d->ListBox1->item(9)->text(), u"10 new"_s);
    EXPECT_EQ(d->ListBox1->item(2)->text(), u"3 "_s);
    d->BtnOkClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // OK has written the edited slots to the table: slot 3 is gone, slot 4 is unchanged and slot
    // 10 is new.
    EXPECT_EQ(repRows(dbm(), est->misNo()), (QStringList{u"4=d"_s, u"10=new"_s}));

    auto again = dialog();
    EXPECT_EQ(again->Selected(), 3);  // nothing printed yet: the first slot of its kind
    again->Select(9);
    again->ListBox1Click();
    again->BtnPrtClick();
    // The slot is kept as a single character, so slot ten is stored as "A". The next dialog must
    // read it back as row 9.
    EXPECT_EQ(header(u"fPPatNo"_s), u"A"_s);
    EXPECT_EQ(dialog()->Selected(), 9);
}

TEST_F(PrintDialog, ANameAlreadyInASlotIsRefused) {
    dbm().TblRep.Open();
    slot(3, u"c"_s);
    slot(7, u"est"_s);
    MessageScript messages;
    auto d = dialog();
    choosers().openFile = [&](const FileQuestion&) { return QDir(mFolder).filePath(u"est.rp8"_s); };
    // Row 2 holds another name and row 6 already holds "est" itself. Both are refused, so choosing
    // a slot's own file again also gives the message, and neither row changes.
    for (int s : {2, 6}) {
        d->Select(s);
        d->Button6Click();
    }
    EXPECT_EQ(messages.texts(), (QStringList{u"\r\nestは既に登録されています"_s,
                                             u"\r\nestは既に登録されています"_s}));
    EXPECT_EQ(d->ListBox1->item(2)->text(), u"3 c"_s);
    EXPECT_EQ(d->ListBox1->item(6)->text(), u"7 est"_s);
}

TEST_F(PrintDialog, LayoutFilesAreFoundInOrderAndOthersListedGrey) {
    dbm().TblRep.Open();
    // The same base name exists with two extensions, and the search must settle on .rp6 before
    // .tqp.
    layout(u"both.rp6"_s);
    layout(u"both.tqp"_s);  // 225 bytes: would be a short .tqp header if it were read
    layout(u"CAPS.RP8"_s);
    layout(u"summary"_s, '2');
    // Opening for writing is enough to create the file, which stays empty and is too short to hold
    // a layout header.
    QFile(QDir(mFolder).filePath(u"short.rp8"_s)).open(QIODevice::WriteOnly);
    slot(1, u"both"_s);
    slot(2, u"CAPS"_s);
    slot(3, u"summary"_s);
    slot(4, u"../est"_s);
    slot(5, u"short"_s);
    slot(6, u"est"_s);
    auto d = dialog();
    EXPECT_EQ(d->Slot(0).extension, u".rp6"_s);
    EXPECT_EQ(d->Slot(1).extension, u".RP8"_s);
    // The flag in the row's UserRole data marks a usable slot. Rows 0, 1 and 5 have it. Row 2 is a
    // layout of another report, row 3 has a name leading out of the folder, and row 4 is the empty
    // file.
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(d->ListBox1->item(s)->data(Qt::UserRole).toBool(), s == 0 || s == 1 || s == 5)
            << s;
    d->Select(2);
    d->ListBox1Click();
    EXPECT_FALSE(d->BtnPrt->isEnabled());
    EXPECT_FALSE(d->BtnPre->isEnabled());
    d->Select(3);
    d->ListBox1Click();
    EXPECT_FALSE(d->BtnPrt->isEnabled());
    // The capitals' file prints through the 225-byte loader.
    d->Select(1);
    d->ListBox1Click();
    ASSERT_TRUE(d->BtnPrt->isEnabled());
    d->BtnPrtClick();
    EXPECT_EQ(window->printed, QStringList{u"CAPS.RP8"_s});
}

TEST_F(PrintDialog, OnlyAFinishedPrintRecordsItself) {
    dbm().TblRep.Open();
    slot(2, u"est"_s);
    // The recorded slot "2" makes the dialog open on row 1.
    est->header({{u"fPPatNo"_s, u"2"_s}});
    auto d = dialog();
    ASSERT_EQ(d->Selected(), 1);
    // A cancel from the progress window as soon as it lets events through.
    QTimer::singleShot(0, [] {
        if (FrmPMsg2) FrmPMsg2->Button1->click();
    });
    // Enough pages that the run lets events through at least once.
    for (int i = 0; i < 400; ++i) est->amountLine(0, u"1"_s);
    d->BtnPrtClick();
    EXPECT_TRUE(window->printed.isEmpty());
    EXPECT_TRUE(header(u"fPrDate"_s).isEmpty());
    EXPECT_EQ(window->datePanels, 0);

    // The same dialog prints again after the cancel. The lists and the count must now show exactly
    // one print, so the cancelled one added nothing.
    d->BtnPrtClick();
    EXPECT_EQ(window->printed, QStringList{u"est.rp8"_s});
    EXPECT_FALSE(header(u"fPrDate"_s).isEmpty());
    EXPECT_EQ(window->datePanels, 1);
    EXPECT_EQ(header(u"fPPatNo"_s), u"2"_s);
    EXPECT_EQ(FrmPMsg2, nullptr);
}

TEST_F(PrintDialog, AllPagesMeansNoRangeAndThePreviewsPrintButtonPrints) {
    dbm().TblRep.Open();
    slot(1, u"est"_s);
    auto d = dialog();
    d->Select(0);
    d->ListBox1Click();
    // The range is filled in while "all" is chosen, so its values must be ignored and the three
    // pages print. With RbHani1 the same values give pages 2 to 3, which is two pages.
    d->EdFromPage->setValue(2);
    d->EdToPage->setValue(3);
    d->RbAll1->setChecked(true);
    d->BtnPrtClick();
    EXPECT_EQ(pdfPageCount(printed()), 3);

    d->RbHani1->setChecked(true);
    d->BtnPrtClick();
    EXPECT_EQ(pdfPageCount(printed()), 2);
    // The run put the shared printer back to all pages, one copy.
    EXPECT_TRUE(PrtDlg1().AllPages);
    EXPECT_EQ(PrtDlg1().Copies, 1);

    // The old file and the old record are cleared, so the checks below can be met only by the
    // print that the preview starts.
    QFile::remove(printed());
    window->printed.clear();
    int previews = 0;
    // Answers the preview as if its print button had been pressed. The dialog must then print
    // without another click.
    choosers().runModal = AnswerDialogs<TFrmPrv2>([&](TFrmPrv2& p) {
        ++previews;
        EXPECT_EQ(p.PageText(), u"ﾍﾟｰｼﾞ: 1/3"_s);
        return TFrmPrv2::kPrintResult;
    });
    d->RbAll1->setChecked(true);
    d->BtnPreClick(false);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(pdfPageCount(printed()), 3);
    EXPECT_EQ(window->printed, QStringList{u"est.rp8"_s});
}

TEST_F(PrintDialog, TextsThatDidNotFitAreOfferedForEditing) {
    dbm().TblRep.Open();
    // A width of 60 instead of 800 is too narrow for the line names, so the run reports texts that
    // did not fit.
    layout(u"narrow"_s, '1', 60);
    slot(1, u"narrow"_s);
    auto d = dialog();
    d->Select(0);
    d->ListBox1Click();
    MessageScript messages;
    // Answering yes asks the owner window for the editor and closes the dialog as accepted,
    // because the texts are corrected outside it.
    messages.answer(MsgResult::Yes);
    choosers().runModal = [](QDialog&) { return int(TFrmPrv2::kCloseResult); };
    d->BtnPreClick(false);
    EXPECT_EQ(messages.texts(),
              QStringList{u"印刷枠内に収まらない品名又は備考があります。品名又は備考の文字数を修正してください。編集画面を表示しますか？"_s});
    EXPECT_TRUE(d->BtOver1->isEnabled());
    EXPECT_TRUE(window->overflowAsked);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(PrintDialog, TheDialogStaysOpenThroughARun) {
    dbm().TblRep.Open();
    slot(1, u"est"_s);
    auto d = dialog();
    d->Select(0);
    d->ListBox1Click();
    // Only the preview is answered; the dialog itself runs modally as the program runs it.
    choosers().runModal = [](QDialog&) { return int(TFrmPrv2::kCloseResult); };
    bool openAfter = false;
    // Queued before exec() so that the preview runs while the dialog is modal. Visibility is read
    // straight after the run, and reject() then ends exec().
    QTimer::singleShot(0, [&] {
        d->BtnPreClick(false);
        openAfter = d->isVisible();
        d->reject();
    });
    d->exec();
    EXPECT_TRUE(openAfter);
}

TEST_F(PrintDialog, TheOtherKindsPrintTheirReportAndRecordTheirSlot) {
    dbm().TblRep.Open();
    layout(u"cost"_s, '3');
    slot(2, u"cost"_s);
    auto plain = dialog();
    EXPECT_TRUE(plain->CbSoukatu->isEnabled());  // the tree print is the estimate's
    auto d = std::make_unique<TFrmPg1>(dbm(), *window, ReportKind::Cost);
    EXPECT_EQ(d->windowTitle(), u"原価明細表 印刷"_s);
    EXPECT_FALSE(d->RbBukake1->isHidden());
    EXPECT_FALSE(d->CbSoukatu->isEnabled());
    d->Select(1);
    d->ListBox1Click();
    ASSERT_TRUE(d->BtnPrt->isEnabled());
    d->BtnPrtClick();
    // The cost detail records its slot in a field of its own and reports through the other list,
    // so the estimate's record stays empty.
    EXPECT_EQ(header(u"fGPatNo"_s), u"2"_s);
    EXPECT_EQ(window->others, QStringList{u"cost.rp8"_s});
    EXPECT_TRUE(window->printed.isEmpty());
    EXPECT_EQ(pdfPageCount(printed()), 3);  // fifty lines on pages of twenty rows

    auto order = std::make_unique<TFrmPg1>(dbm(), *window, ReportKind::Order);
    EXPECT_EQ(order->windowTitle(), u"発注書 印刷"_s);
    order->DisableColourOptions();
    for (QWidget* w : {static_cast<QWidget*>(order->CbFu1), static_cast<QWidget*>(order->RgColor1),
                       static_cast<QWidget*>(order->CbRemColor), static_cast<QWidget*>(order->RgRem)})
        EXPECT_FALSE(w->isEnabled());
}

// The default slots: each report's dialog opens on the slot of its own layout, ready to
// preview, until a print records another slot.
TEST_F(PrintDialog, EachReportOpensOnTheSlotHoldingItsLayout) {
    dbm().TblRep.Open();
    layout(u"estL"_s);
    layout(u"cost"_s, '3');
    layout(u"summary"_s, '2');
    layout(u"order"_s, '5');
    // Slots count from 1 in this table, while the expected rows below count from 0. The second
    // estimate layout in slot 2 shows that the first match is taken.
    const std::pair<const char16_t*, int> layouts[] = {
        {u"est", 1}, {u"estL", 2}, {u"cost", 3}, {u"summary", 4}, {u"order", 5}};
    for (const auto& [name, n] : layouts) slot(n, QString::fromUtf16(name));
    // "0" names no slot, so the dialog falls back to the first slot whose layout is of its own
    // kind.
    est->header({{u"fPPatNo"_s, u"0"_s}, {u"fZPatNo"_s, u"0"_s}, {u"fGPatNo"_s, u"0"_s}});
    const std::pair<ReportKind, int> cases[] = {{ReportKind::Estimate, 0},
                                                {ReportKind::Cost, 2},
                                                {ReportKind::Material, 3},
                                                {ReportKind::Order, 4}};
    for (const auto& [kind, expected] : cases) {
        TFrmPg1 d(dbm(), *window, kind);
        EXPECT_EQ(d.Selected(), expected) << d.windowTitle().toStdString();
        EXPECT_TRUE(d.BtnPre->isEnabled()) << d.windowTitle().toStdString();
        EXPECT_TRUE(d.BtnPrt->isEnabled()) << d.windowTitle().toStdString();
    }
    // Slot 4 holds the summary layout, not a cost layout, yet the recorded slot wins over the
    // search by kind.
    est->header({{u"fGPatNo"_s, u"4"_s}});  // a slot once printed stays the choice
    EXPECT_EQ(TFrmPg1(dbm(), *window, ReportKind::Cost).Selected(), 3);
}

TEST_F(PrintDialog, TheFactorChoiceOfTheCostDetailReachesThePrintedLinkLine) {
    est->item(1, 0);
    // The link line carries two different values, 2.5 and 7, and the radio button decides which is
    // printed under code 74. Finding one and not the other shows that the choice reached the
    // report.
    est->linkLine(0, 1, u"1"_s, {}, {{u"fMKake4"_s, 2.5}, {u"fMasTan"_s, u"7"_s}});
    est->amountLine(1, u"100"_s);
    ProLayout cost;
    cost.header().u8(3, '3').u16(35, 20).u16(37, 20);
    for (int page : {1, 2}) cost.dataLabel(2, page, 74, 150, 0, 400, 50);
    ASSERT_TRUE(cost.save(QDir(mFolder).filePath(u"factors.rp8"_s)));
    dbm().TblRep.Open();
    slot(2, u"factors"_s);
    struct Case {
        bool withCompound;
        const char16_t* printed;
        const char16_t* absent;
    };
    const Case cases[] = {{true, u"2.5000", u"7.0000"}, {false, u"7.0000", u"2.5000"}};
    for (const Case& c : cases) {
        auto d = std::make_unique<TFrmPg1>(dbm(), *window, ReportKind::Cost);
        d->Select(1);
        d->ListBox1Click();
        (c.withCompound ? d->RbBukake1Item : d->RbBukake0)->setChecked(true);
        // Without this a run that printed nothing would leave the text of the previous case to be
        // read.
        QFile::remove(printed());
        d->BtnPrtClick();
        const QString text = pdfText(printed());
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.printed))) << c.withCompound;
        EXPECT_FALSE(text.contains(QString::fromUtf16(c.absent))) << c.withCompound;
    }
}

// The printing system's answer decides, for the estimate and the cost detail alike, printed
// from the dialog or from its preview: a job it took is recorded as printed; otherwise one
// message names the printer, and the print date, the slot and the window's marks stay as
// they were.
TEST_F(PrintDialog, APrintIsRecordedOnlyWhenThePrintingSystemTakesTheJob) {
    dbm().TblRep.Open();
    layout(u"cost"_s, '3');
    slot(1, u"est"_s);
    slot(2, u"cost"_s);
    PrtDlg1().SetPrinter(PdfPrinter(printed(), u"事務所"_s));
    const QString refused =
        u"\r\nプリンタ \"事務所\" が印刷を受け付けませんでした。印刷されていません。"_s;
    const QString unreachable =
        u"\r\nプリンタ \"事務所\" に印刷を送れませんでした。印刷システムに接続できません。"_s;
    struct Case {
        ReportKind kind;
        bool fromPreview;
        JobAnswer answer;
        QString message;  // empty: none
    };
    const Case cases[] = {
        {ReportKind::Estimate, false, JobAnswer::Refused, refused},
        {ReportKind::Estimate, false, JobAnswer::NoConnection, unreachable},
        {ReportKind::Estimate, true, JobAnswer::Refused, refused},
        {ReportKind::Cost, false, JobAnswer::Refused, refused},
        {ReportKind::Cost, true, JobAnswer::NoConnection, unreachable},
        {ReportKind::Cost, false, JobAnswer::Accepted, {}},
        {ReportKind::Estimate, true, JobAnswer::Accepted, {}},
    };
    QStringList titles;
    JobAnswer answer = JobAnswer::Accepted;
    // Stands in for the printing system. It reads the answer variable by reference, so the loop
    // changes the reply for each case without installing the hook again.
    printingSystem().submit = [&](const SpooledJob& job) {
        titles << job.printer + u'|' + job.title;
        return answer;
    };
    choosers().runModal = AnswerDialogs<TFrmPrv2>([](TFrmPrv2&) { return TFrmPrv2::kPrintResult; });
    // A snapshot of what a print may change. The checks below use its order: 0 is the print date,
    // 1 the estimate's slot and 2 the cost detail's slot.
    auto record = [&] {
        return QStringList{header(u"fPrDate"_s), header(u"fPPatNo"_s), header(u"fGPatNo"_s),
                           window->printed.join(u','), window->others.join(u','),
                           QString::number(window->datePanels)};
    };
    for (const Case& c : cases) {
        const std::string which = std::to_string(int(c.kind)) + (c.fromPreview ? " preview " : " ") +
                                  std::to_string(int(c.answer));
        answer = c.answer;
        titles.clear();
        const QStringList before = record();
        MessageScript messages;
        auto d = std::make_unique<TFrmPg1>(dbm(), *window, c.kind);
        (c.fromPreview ? d->BtnPre : d->BtnPrt)->click();
        const QString title = c.kind == ReportKind::Cost ? u"見積A：原価明細書"_s : u"見積A：見積書"_s;
        // Checked for refused jobs too: the job is handed over exactly once, with the printer's
        // name and a title made of the window's caption and the report's name.
        EXPECT_EQ(titles, QStringList{u"事務所|"_s + title}) << which;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages.texts(), QStringList{c.message}) << which;
            // Comparing with the snapshot covers the date, both slots and the window's marks at
            // once, whatever they held before this case.
            EXPECT_EQ(record(), before) << which;
            continue;
        }
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        const QStringList after = record();
        if (c.kind == ReportKind::Cost) {
            EXPECT_EQ(after[2], u"2"_s);
            EXPECT_EQ(window->others, QStringList{u"cost.rp8"_s});
            EXPECT_EQ(after[0], before[0]);  // the cost detail dates nothing
        } else {
            EXPECT_FALSE(after[0].isEmpty());
            EXPECT_EQ(after[1], u"1"_s);
            EXPECT_EQ(window->printed, QStringList{u"est.rp8"_s});
            // The accepted estimate is the last case, so a count of 1 also shows that the cost
            // detail before it did not touch the date panels.
            EXPECT_EQ(window->datePanels, 1);
        }
    }
}

// A printer that the system offers only after the dialog first looked is found by the next
// print and by the printer setup, without starting the program again.
TEST_F(PrintDialog, APrinterThatAppearsLaterIsFoundByTheNextPrint) {
    dbm().TblRep.Open();
    slot(1, u"est"_s);
    PrtDlg1().SetPrinter(nullptr);
    bool systemUp = false;
    // Reads systemUp at the time of the call, so the same hook first finds no printer and later
    // returns one.
    printingSystem().defaultPrinter = [&] {
        return systemUp ? PdfPrinter(printed(), u"事務所"_s) : std::unique_ptr<QPrinter>();
    };
    choosers().printer = [](QPrinter&, QWidget*) { return true; };
    MessageScript messages;
    auto d = dialog();
    EXPECT_TRUE(d->LPrtName->text().isEmpty());
    // The setup and the print each give their own message, in this order, and neither records a
    // print.
    d->Button1Click();
    d->BtnPrt->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{u"プリンタが見つかりません。プリンタドライバをインストールしてください。"_s,
                           u"\r\nプリンタが見つかりません"_s}));
    EXPECT_TRUE(header(u"fPrDate"_s).isEmpty());

    systemUp = true;
    // The dialog built without a printer is used again, so the printer must be looked up at the
    // print and not only when the dialog opens.
    d->BtnPrt->click();
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(d->LPrtName->text(), u"事務所"_s);
    EXPECT_FALSE(header(u"fPrDate"_s).isEmpty());
    EXPECT_EQ(pdfPageCount(printed()), 3);
    d->Button1Click();
    EXPECT_EQ(messages.texts().size(), 2);
}

// The paper chosen in the printer box stays through Qt's printer dialog, which shows and
// confirms a paper of its own, until the user picks a paper or turns the page there; the box
// then shows what the next run prints on.
TEST_F(PrintDialog, ThePrinterSetupKeepsTheChosenPaperUnlessTheUserChangesIt) {
    dbm().TblRep.Open();
    QPageSize picked;  // the paper the user picked in the page setup
    auto pickPaper = [&](QComboBox& sizes) {
        sizes.setFocus();
        // A key press counts as the user's own choice, unlike setting the index from code. Up is
        // used except on the first entry, where it would change nothing.
        QTest::keyClick(&sizes, sizes.currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
        picked = sizes.currentData().value<QPageSize>();
    };
    // Confirms a paper that the user did not pick, which must not replace the one chosen in the
    // printer box.
    auto anotherPaper = [](QDialog& setup, QComboBox& sizes) {
        ShowAnotherPaper(sizes);
        setup.accept();
    };
    struct Case {
        const char* what;
        std::function<void(QPrintDialog&)> steps;
        bool paperPicked, turned;
    };
    // The cases tell a user's pick from a paper merely shown. A pick must survive the page setup
    // being opened and confirmed again, and a pick that is cancelled must count for nothing.
    const Case cases[] = {
        {"confirmed at once", [](QPrintDialog& d) { d.accept(); }, false, false},
        {"another paper shown and confirmed",
         [&](QPrintDialog& d) {
             InPageSetup(d, anotherPaper);
             d.accept();
         },
         false, false},
        {"a paper picked",
         [&](QPrintDialog& d) {
             InPageSetup(d, [&](QDialog& setup, QComboBox& sizes) {
                 pickPaper(sizes);
                 setup.accept();
             });
             d.accept();
         },
         true, false},
        {"a paper picked, the page setup opened again and confirmed",
         [&](QPrintDialog& d) {
             InPageSetup(d, [&](QDialog& setup, QComboBox& sizes) {
                 pickPaper(sizes);
                 setup.accept();
             });
             InPageSetup(d, [](QDialog& setup, QComboBox&) { setup.accept(); });
             d.accept();
         },
         true, false},
        {"another paper confirmed, then a paper picked and cancelled",
         [&](QPrintDialog& d) {
             InPageSetup(d, anotherPaper);
             InPageSetup(d, [&](QDialog& setup, QComboBox& sizes) {
                 pickPaper(sizes);
                 // The helper has set picked by now, but this case has paperPicked false, so the
                 // result is compared with the paper from the printer box.
                 setup.reject();
             });
             d.accept();
         },
         false, false},
        {"the page turned",
         [](QPrintDialog& d) {
             InPageSetup(d, [](QDialog& setup, QComboBox&) {
                 auto* landscape = setup.findChild<QRadioButton*>(u"landscape"_s);
                 ASSERT_NE(landscape, nullptr);
                 // The click lands near the left edge, on the button's indicator, because a radio
                 // button may be wider than the part of it that reacts.
                 QTest::mouseClick(landscape, Qt::LeftButton, {},
                                   QPoint(4, landscape->height() / 2));
                 setup.accept();
             });
             d.accept();
         },
         false, true},
    };
    for (const Case& c : cases) {
        // A new printer per case, so that neither paper nor orientation carries over from the case
        // before.
        PrtDlg1().SetPrinter(PdfPrinter(printed(), u"事務所"_s));
        auto d = dialog();
        // A4, which the queues of a machine that runs this test offer too.
        const int a4 = d->cPName->findText(QPageSize(QPageSize::A4).name());
        ASSERT_GE(a4, 0);
        d->cPName->setCurrentIndex(a4);
        d->cPNameChange(a4);
        // Read from the printer after the box's handler has run, so it is the paper actually set
        // and not just the one displayed.
        const QPageSize chosen = PrtDlg1().Printer()->pageLayout().pageSize();
        picked = QPageSize();
        choosers().runModal = InPrinterDialog(c.steps);
        d->Button1Click();

        const QPageLayout layout = PrtDlg1().Printer()->pageLayout();
        const QPageSize paper = c.paperPicked ? picked : chosen;
        ASSERT_TRUE(paper.isValid()) << c.what;
        // isEquivalentTo compares the dimensions and ignores the name, so the same paper under
        // another label still matches.
        EXPECT_TRUE(layout.pageSize().isEquivalentTo(paper))
            << c.what << ": " << layout.pageSize().name().toStdString();
        EXPECT_EQ(layout.orientation(), c.turned ? QPageLayout::Landscape : QPageLayout::Portrait)
            << c.what;
        // The box must follow the printer: it shows the picked paper after a pick and the earlier
        // choice otherwise.
        EXPECT_TRUE(d->cPName->currentData().value<QPageSize>().isEquivalentTo(paper))
            << c.what << ": " << d->cPName->currentText().toStdString();
    }
}
