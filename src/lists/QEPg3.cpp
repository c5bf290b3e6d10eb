/*
 * Prints or previews one of the master lists, chosen by a kind number that looks up caption, job
 * title and code length in a table. BtnPreClick turns the fields into a ListRequest and runs it
 * through listRuns() or RunMasterList, which selects the rows, settles the device, opens an output
 * and sends the pages to it. When the preview's print button was used, the dialog starts the list
 * again as a print. Whether columns or paper form apply is kept in the hidden and enabled state of
 * their groups.
 */
#include "lists/QEPg3.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "lists/ListRun.h"
#include "lists/ListRuns.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/PrintRun.h"
#include "printui/PrtDlg1.h"
#include "printui/PrtMsg.h"
#include "printui/prPrev2.h"
#include "widgets/Choosers.h"
#include "widgets/DigitCells.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// prefix opens with a quote that ListJobTitle closes; maxLength is the number of digits the range
// boxes accept.
struct ListKind {
    int kind;
    const char16_t* caption;
    const char16_t* prefix;
    int maxLength;
};
const ListKind kListKinds[] = {
    {5, u"担当者マスタ 印刷", u"'担当者 ", 3},
    {6, u"備考マスタ 印刷", u"'備考 ", 3},
    {7, u"工事項目マスタ 印刷", u"'工事項目 ", 3},
    {8, u"単位マスタ 印刷", u"'単位 ", 2},
    {9, u"提出先マスタ 印刷", u"'提出先 ", 4},
    {10, u"複合単価式マスタ 印刷", u"'複合単価式 ", 4},
    {11, u"計算式マスタ 印刷", u"'計算式 ", 4},
    {12, u"条件名マスタ 印刷", u"'条件名 ", 4},
    {13, u"品種マスタ 印刷", u"'品種 ", 4},
    {14, u"明細印刷ヘッダファイル 印刷", u"'明細印刷ヘッダ ", 2},
    {15, u"ｾｯﾄ品番マスタ 印刷", u"'セット品番 ", 5},
    {16, u"発注先マスタ 印刷", u"'発注先 ", 3},
    {17, u"自社名マスタ 印刷", u"'自社名 ", 3},
    {18, u"分類マスタ 印刷", u"'分類 ", 3},
    {19, u"グループ名マスタ 印刷", u"'グループ名 ", 3},
};

// Null for a kind outside the table; callers then fall back to an empty title or caption, or to 3
// digits.
const ListKind* kindOf(int repKind) {
    for (const ListKind& k : kListKinds)
        if (k.kind == repKind) return &k;
    return nullptr;
}

// A run without a printer queue lays out on A4 portrait at 600 dpi, or on B4 landscape for
// the landscape lists, whose design is wider than A4.
DeviceValues listDevice(bool landscape) {
    if (!landscape) return DefaultReportDevice(QrOrientation::Portrait);
    // B4 landscape is 364 x 257 mm: 364 / 25.4 * 600 gives 8598 dots and 257 / 25.4 * 600 gives
    // 6071.
    return DeviceValues{600, 600, 8598, 6071, 0, 0};
}


}  // namespace

QString ListJobTitle(int repKind) {
    const ListKind* k = kindOf(repKind);
    return k ? QString::fromUtf16(k->prefix) + u"マスタリスト'"_s : QString();
}

QString ListCaption(int repKind) {
    const ListKind* k = kindOf(repKind);
    return k ? QString::fromUtf16(k->caption) : QString();
}

RunState RunMasterList(TFrmDbm& dbm, QPrinter* printer, const ListRequest& request,
                       const ListRunHooks& hooks) {
    ListForm which;
    // A kind without a list form ends like a finished run, before the printer is looked at, so it
    // raises no refusal.
    if (!ListFormOf(request.repKind, request.b4, which)) return RunState::Running;
    RefuseWithoutPrinter(printer, request.preview, request.imageFile, bool(hooks.canvas));
    const PrinterOrientationScope orientation(printer);
    TFrmQrList form(dbm, MakeListDesign(which, request.repKind));
    int32_t strGyo = request.strGyo, endGyo = request.endGyo;
    form.HaniSet(strGyo, endGyo, request.columns);
    // With no rows the run ends before an output is opened or the started hook is called.
    if (form.RecordCount() == 0) return RunState::Running;

    const bool landscape = form.Design().singleColumn;
    // Must come before deviceOf, which would otherwise measure the page in its earlier
    // orientation; the scope above undoes it on return or throw.
    if (printer && landscape) printer->setPageOrientation(QPageLayout::Landscape);
    DeviceValues device = printer ? PrinterCanvas::deviceOf(*printer) : listDevice(landscape);
    // The image file's pages have no unprintable margins.
    if (request.preview || !request.imageFile.isEmpty()) device.offsetX = device.offsetY = 0;
    if (!form.SetDevice(device)) return RunState::Cancelled;
    form.PrevFlg = request.preview;
    if (!request.preview) {
        form.FirstPage = uint16_t(std::clamp(request.fromPage, 0, 999));
        form.LastPage = uint16_t(std::clamp(request.toPage, 0, 999));
    }
    form.OnPrintingPage = hooks.printingPage;
    form.ProcessEvents = hooks.processEvents;
    // The form has its rows, device and page bounds by now, and no output is open yet.
    if (hooks.started) hooks.started(form);

    std::unique_ptr<PrintCanvas> owned;
    PrintCanvas* given = hooks.canvas ? hooks.canvas(device) : nullptr;
    // A canvas hook that yields nothing is an error, not a reason to fall back to the printer.
    if (hooks.canvas && !given) throw AppError(u"印刷の出力先がありません"_s);
    if (!given)
        owned = OpenListOutput(printer, request.preview, request.copies, request.jobTitle, device,
                               request.imageFile,
                               landscape ? QrOrientation::Landscape : QrOrientation::Portrait);
    // Set only when the output opened here is a PictureCanvas; with a caller's canvas owned is
    // empty, the cast gives null and no preview follows.
    auto* pictures = dynamic_cast<PictureCanvas*>(owned.get());
    PrintCanvas& target = given ? *given : *owned;
    if (!PrintListPages(form, target, owned.get())) return RunState::Cancelled;
    if (!target.finish()) throw AppError(u"印刷の出力に失敗しました"_s);
    if (pictures && hooks.showPreview) {
        // Copied out first, because reset() destroys the canvas that pictures and target refer to.
        // Neither may be used after it.
        const QStringList metaPos = pictures->MetaPos();
        owned.reset();
        if (hooks.showPreview(programFile(u"prv.dat"_s), metaPos, device))
            return RunState::PrintAgain;
    }
    return RunState::Running;
}

TFrmPg3::TFrmPg3(TFrmDbm& dbm, int repKind, QWidget* parent)
    : QDialog(parent), RepKind(int16_t(repKind)), mDbm(dbm) {
    setObjectName(u"FrmPg3"_s);
    setWindowTitle(ListCaption(repKind));
    auto* box = new QVBoxLayout(this);

    const PrinterBox printer = MakePrinterBox(*this);
    GroupBox3 = printer.box;
    LPrtName = printer.name;
    cPName = printer.papers;
    box->addWidget(GroupBox3);

    // Digits only, typed or pasted: the codes are whole numbers.
    GroupBox1 = DigitsRangeBox(u"範囲指定"_s, this, 3, Edit1, Edit2);
    box->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(u"カラム"_s, this);
    auto* g2 = new QHBoxLayout(GroupBox2);
    Edit3 = new QSpinBox(GroupBox2);
    Edit3->setRange(1, 9);
    Edit3->setValue(1);
    g2->addWidget(Edit3);
    box->addWidget(GroupBox2);

    RgPaper1 = new QGroupBox(u"帳票の種類"_s, this);
    auto* rg = new QVBoxLayout(RgPaper1);
    RbPaperA4 = new QRadioButton(u"A4　　 （よく使う項目だけを印刷します）"_s, RgPaper1);
    RbPaperB4 = new QRadioButton(u"B4横　（全ての項目を印刷します）"_s, RgPaper1);
    RbPaperA4->setChecked(true);
    rg->addWidget(RbPaperA4);
    rg->addWidget(RbPaperB4);
    box->addWidget(RgPaper1);

    auto* buttons = new QHBoxLayout;
    BtnPrt = new QPushButton(u"印刷(&P)"_s, this);
    BtnPrt->setDefault(true);
    BtnPre = new QPushButton(u"プレビュー(&W)"_s, this);
    BtnSet = new QPushButton(u"プリンタの設定..."_s, this);
    Button2 = new QPushButton(u"キャンセル"_s, this);
    for (QPushButton* b : {BtnPrt, BtnPre, BtnSet, Button2}) buttons->addWidget(b);
    cbOut = AddImageFileChoice(*this, *box, *BtnPrt, *BtnPre);
    box->addLayout(buttons);

    // Customers and item kinds choose the paper and print one column; the others choose
    // the columns.
    if (repKind == 9 || repKind == 13) {
        // BtnPreClick takes a hidden column group to mean one column.
        GroupBox2->hide();
    } else {
        // Disabled as well as hidden, because BtnPreClick asks for B4 only while this group is
        // enabled.
        RgPaper1->setEnabled(false);
        RgPaper1->hide();
    }

    auto guarded = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f = std::move(f)] { runGuarded(f); });
    };
    guarded(BtnPrt, [this] { BtnPreClick(true); });
    guarded(BtnPre, [this] { BtnPreClick(false); });
    guarded(BtnSet, [this] { BtnSetClick(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes from a choice by the user, so refilling the box in ShowPrinterPapers does
    // not choose a paper.
    connect(cPName, &QComboBox::activated, this, [this](int i) { cPNameChange(i); });

    ShowPrinterPapers();
    FormShow();
    Edit1->setFocus();
}

void TFrmPg3::ShowPrinterPapers() {
    // The qe:: is needed: inside the class, the member of the same name hides the free function.
    qe::ShowPrinterPapers(LPrtName, cPName);
}

void TFrmPg3::cPNameChange(int index) {
    ChoosePrinterPaper(cPName, index);
}

// Sets the digits per kind, over the 3 the boxes were built with: 2 for kind 8, 4 for 9, 5 for 15.
// The constructor calls it near its end, as it needs Edit1, Edit2 and GroupBox1.
void TFrmPg3::FormShow() {
    const ListKind* k = kindOf(RepKind);
    const int length = k ? k->maxLength : 3;
    Edit1->setMaxLength(length);
    Edit2->setMaxLength(length);
    if (RepKind == 11) GroupBox1->setTitle(u"範囲指定（品種）"_s);
}

void TFrmPg3::BtnSetClick() {
    TPrtDlg1& dlg = PrtDlg1();
    dlg.Reset();
    // The setup may have switched the printer, so its name and papers are read again.
    if (dlg.Execute(this)) ShowPrinterPapers();
}

void TFrmPg3::BtnPreClick(bool printButton) {
    ListRequest request;
    request.repKind = RepKind;
    request.b4 = RgPaper1->isEnabled() && RbPaperB4->isChecked();
    request.preview = !printButton;
    request.strGyo = Edit1->text().toInt();
    request.endGyo = Edit2->text().toInt();
    if (request.strGyo > request.endGyo) {
        Msg::warning(u"\r\n行範囲指定の誤り"_s);
        return;
    }
    bool ok = false;
    // isHidden() tells of an explicit hide(), so it holds even before the dialog is on screen. In
    // the hidden case ok stays false, which is why the test below asks for the group again; an
    // emptied box fails toInt and is refused.
    const int columns = GroupBox2->isHidden() ? 1 : Edit3->cleanText().toInt(&ok);
    if (!GroupBox2->isHidden() && (!ok || columns < 1 || columns > 9)) {
        Msg::warning(u"\r\nカラム数は1～9の範囲で入力してください"_s);
        return;
    }
    request.columns = int16_t(columns);
    request.jobTitle = ListJobTitle(RepKind);
    if (printButton) {
        bool cancelled = false;
        // The caption without its last word goes to the file choice: "担当者マスタ 印刷" gives "担当者マスタ".
        request.imageFile =
            ListImageFile(this, *cbOut, ListCaption(RepKind).remove(u" 印刷"_s), cancelled);
        if (cancelled) return;
    }
    TPrtDlg1& dlg = PrtDlg1();
    TakeCopiesAndRange(request, dlg);

    QPrinter* printer = PrinterShownIn(LPrtName, cPName);
    RunState state = RunState::Running;
    // The run's exception comes back as a value, so LastState can be set before it is thrown on to
    // the caller.
    const std::exception_ptr failed = RunReportWithProgress<TFrmQrList>(
        this, printer, ListProgressCaption(printButton), request.jobTitle, state,
        [&](ListRunHooks& hooks) {
            const auto& run = listRuns().runList;
            return run ? run(mDbm, printer, request, hooks)
                       : RunMasterList(mDbm, printer, request, hooks);
        });
    LastState = state;
    if (failed) std::rethrow_exception(failed);
    // The preview's print button: the same list on the printer, all pages, one copy.
    if (state == RunState::PrintAgain) BtnPreClick(true);
}

}  // namespace qe
