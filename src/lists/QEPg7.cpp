/*
 * Prints or previews the estimate list through a chosen layout file, on the printer and paper
 * shown in the dialog. The constructor takes the supplier table for the dialog's lifetime and
 * fills the paper and layout boxes itself. BtnPreClick builds an EstimateListRequest and runs it
 * through listRuns() or RunEstimateList, which takes the remaining tables for that run, prepares
 * the form and prints it. A preview closed by its print button leads to a second pass as a print.
 */
#include "lists/QEPg7.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/QETbl.h"
#include "lists/LayoutList.h"
#include "lists/ListRuns.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/PrintRun.h"
#include "print/ReportSlots.h"
#include "printui/PrtDlg1.h"
#include "widgets/Choosers.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kListTitle = u"件名一覧表"_s;

}  // namespace

RunState RunEstimateList(TFrmDbm& dbm, const EstimateList& list, QPrinter* printer,
                         const EstimateListRequest& request, const EstimateListHooks& hooks) {
    RefuseWithoutPrinter(printer, request.preview, request.imageFile, bool(hooks.canvas));
    if (!QFileInfo(request.layoutFile).isFile()) {
        Msg::warning(u"\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"_s);
        throw SilentAbort{};
    }
    // These scopes close after the form, which is declared later. TblHat is not among them: the
    // dialog holds it in mHat across its runs.
    const db::TableScope tnt(dbm.TblTnt), sya(dbm.TblSya), mem(dbm.TblMem), log(dbm.TblMLog),
        rep(dbm.TblRep);
    const PrinterOrientationScope orientation(printer);

    TFrmQr7 form(dbm, list);
    form.PrevFlg = request.preview;
    form.TateFlg = request.printerOrientation;
    if (!request.preview) {
        // A page outside 0 to 999 is pulled to the nearer end before the cast, so 70000 gives 999
        // and not 4464.
        form.Qr0_PrinterSettings_FirstPage = uint16_t(std::clamp(request.fromPage, 0, 999));
        form.Qr0_PrinterSettings_LastPage = uint16_t(std::clamp(request.toPage, 0, 999));
    }
    TakePrinterState(form, printer);
    // CheckListPatternRows and SetFixedLabel2 work on the form as the layout file left it, so
    // loading comes first.
    LoadReportLayout(form, request.layoutFile, request.fPixel);
    CheckListPatternRows(form, QFileInfo(request.layoutFile).fileName());
    form.SetFixedLabel2(request.folderText);

    return PrintLayoutList(form, printer, request.preview, request.copies, kListTitle,
                           request.imageFile, hooks);
}

TFrmPg7::TFrmPg7(TFrmDbm& dbm, const EstimateList& list, const QString& folderText, QWidget* parent)
    : QDialog(parent), mDbm(dbm), mList(list), mFolderText(folderText) {
    setObjectName(u"FrmPg7"_s);
    setWindowTitle(u"件名一覧表　印刷"_s);
    // Held until the dialog is destroyed, over repeated previews and prints; if the constructor
    // throws further down, the member still gives the table back.
    mHat = std::make_unique<db::TableScope>(dbm.TblHat);
    auto* box = new QVBoxLayout(this);

    const PrinterBox printer = MakePrinterBox(*this);
    GroupBox1 = printer.box;
    LPrtName = printer.name;
    cPName = printer.papers;
    QGridLayout* g1 = printer.grid;
    Button1 = new QPushButton(u"プリンタの設定(&T)..."_s, GroupBox1);
    g1->addWidget(Button1, 2, 1, Qt::AlignRight);
    g1->setColumnStretch(1, 1);
    box->addWidget(GroupBox1);

    const LayoutChooserWidgets chooser = AddLayoutChooser(*this, *box, ListScreenDpi());
    GroupBox2 = chooser.files;
    ListBox1 = chooser.list;
    LbKami = chooser.paper;
    GroupBox3 = chooser.options;
    cbDefault = chooser.fitPaper;
    GrLGrid = chooser.grid;
    CbFPixel = chooser.fPixel;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnPrt = new QPushButton(u"印刷(&P)"_s, this);
    BtnPrt->setDefault(true);
    BtnPre = new QPushButton(u"プレビュー(&W)"_s, this);
    Button2 = new QPushButton(u"キャンセル"_s, this);
    for (QPushButton* b : {BtnPrt, BtnPre, Button2}) buttons->addWidget(b);
    // Takes both print buttons, so they must exist by now; the button row joins the box afterwards
    // and stands below what this call adds.
    cbOut = AddImageFileChoice(*this, *box, *BtnPrt, *BtnPre);
    box->addLayout(buttons);

    auto guarded = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f = std::move(f)] { runGuarded(f); });
    };
    guarded(BtnPrt, [this] { BtnPreClick(true); });
    guarded(BtnPre, [this] { BtnPreClick(false); });
    guarded(Button1, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cPName, &QComboBox::activated, this, [this](int i) { cPNameChange(i); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });

    // Both calls fill widgets made above, so they come last. FileListSet reads RepKind here, so a
    // kind set after construction needs another call.
    ShowPrinterPapers();
    FileListSet();
}

// FormClose: the supplier table goes back to the state it was found in.
TFrmPg7::~TFrmPg7() = default;

void TFrmPg7::ShowPrinterPapers() {
    qe::ShowPrinterPapers(LPrtName, cPName);
}

void TFrmPg7::cPNameChange(int index) {
    ChoosePrinterPaper(cPName, index);
}

void TFrmPg7::Button1Click() {
    TPrtDlg1& dlg = PrtDlg1();
    dlg.Reset();
    if (dlg.Execute(this)) ShowPrinterPapers();
}

void TFrmPg7::FileListSet() {
    ListBox1->clear();
    // mInfo is replaced only when FillLayoutList returns, so a row change during the fill would
    // show an old entry's paper. The blocker also covers setCurrentRow(0), and ListBox1Click is
    // called by hand instead.
    const QSignalBlocker quiet(ListBox1);
    mInfo = FillLayoutList(*ListBox1, RepKind, *BtnPrt, *BtnPre);
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
        ListBox1Click();
    }
}

void TFrmPg7::ListBox1Click() {
    const int row = ListBox1->currentRow();
    // The row is -1 when no entry is current; the upper bound prevents a read past the end of
    // mInfo.
    if (row < 0 || row >= mInfo.size()) return;
    ShowLayoutChoice(mInfo[row], ListScreenDpi(), *BtnPrt, *BtnPre, *LbKami, *CbFPixel, cbOut);
}

void TFrmPg7::BtnPreClick(bool printButton) {
    QListWidgetItem* chosen = ListBox1->currentItem();
    if (!chosen) return;
    EstimateListRequest request;
    request.preview = !printButton;
    // Read anew for each run and handed on to the form as TateFlg.
    request.printerOrientation = cbDefault->isChecked();
    request.folderText = mFolderText;
    request.layoutFile = LayoutFilePath(ReportFolder(), chosen->text());
    // RunEstimateList tests this again and throws; here the user is told before a PDF name is
    // asked for or the run starts, and the dialog just stays open.
    if (!QFileInfo(request.layoutFile).isFile()) {
        Msg::warning(u"\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"_s);
        return;
    }
    request.fPixel = ListLayoutPixels(ListScreenDpi(), *CbFPixel);
    if (printButton) {
        bool cancelled = false;
        request.imageFile = ListImageFile(this, *cbOut, kListTitle, cancelled);
        if (cancelled) return;
    }
    TPrtDlg1& dlg = PrtDlg1();
    TakeCopiesAndRange(request, dlg);

    QPrinter* printer = PrinterShownIn(LPrtName, cPName);
    RunState state = RunState::Running;
    const std::exception_ptr failed = RunReportWithProgress<TFrmQr7>(
        this, printer, ListProgressCaption(printButton), kListTitle, state,
        [&](EstimateListHooks& hooks) {
            const auto& run = listRuns().runEstimateList;
            return run ? run(mDbm, mList, printer, request, hooks)
                       : RunEstimateList(mDbm, mList, printer, request, hooks);
        });
    // LastState is set for a failed run too; the rethrow then skips the print-again step.
    LastState = state;
    if (failed) std::rethrow_exception(failed);
    // The preview's print button: the same list on the printer.
    if (state == RunState::PrintAgain) BtnPreClick(true);
}

}  // namespace qe
