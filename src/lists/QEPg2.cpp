/*
 * Prints or previews the item list through a layout file picked in a dialog. BtnPreClick gathers
 * the fields into an ItemListRequest, adds copies, page range and printer from the setup dialog,
 * and passes it to the runner in listRuns() or, when that is empty, to RunItemList. The run checks
 * its inputs, takes the tables, loads the layout into a form and prints it. The constructor leaves
 * the layout list empty, so FileListSet must be called before a run can start.
 */
#include "lists/QEPg2.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "lists/ListRun.h"
#include "lists/ListRuns.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/PrintRun.h"
#include "print/ReportSlots.h"
#include "printui/PrtDlg1.h"
#include "printui/PrtMsg.h"
#include "printui/prPrev2.h"
#include "widgets/Choosers.h"
#include "widgets/DigitCells.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kJobName = u"'品名マスターリスト '"_s;
const QString kDocTitle = u"品名マスターリスト"_s;

}  // namespace

RunState RunItemList(TFrmDbm& dbm, QPrinter* printer, const ItemListRequest& request,
                     const ItemListHooks& hooks) {
    // Both refusals come before the tables are taken and the orientation is saved, so a refused
    // run has nothing to undo.
    RefuseWithoutPrinter(printer, request.preview, request.imageFile, bool(hooks.canvas));
    if (!QFileInfo(request.layoutFile).isFile()) {
        Msg::warning(u"\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"_s);
        throw SilentAbort{};
    }
    // Declared before the form, so they are destroyed after it, on a throw too: the form does not
    // outlive the scopes of its tables.
    const db::TableScope hin(dbm.TblHin), hme(dbm.TblHme), hsy(dbm.TblHsy);
    const PrinterOrientationScope orientation(printer);

    TFrmQr4 form(dbm);
    form.PrevFlg = request.preview;
    if (!request.preview) {
        // Clamped before the cast: as uint16_t a -1 would turn into 65535, but here it becomes 0,
        // no bound; 1200 becomes 999.
        form.Qr0_PrinterSettings_FirstPage = uint16_t(std::clamp(request.fromPage, 0, 999));
        form.Qr0_PrinterSettings_LastPage = uint16_t(std::clamp(request.toPage, 0, 999));
    }
    LoadReportLayout(form, request.layoutFile, request.fPixel);
    form.CheckPatternRows(QFileInfo(request.layoutFile).fileName());
    int32_t strGyo = request.strGyo, endGyo = request.endGyo;
    form.HaniSet(strGyo, endGyo);

    return PrintLayoutList(form, printer, request.preview, request.copies, kDocTitle,
                           request.imageFile, hooks);
}

TFrmPg2::TFrmPg2(TFrmDbm& dbm, QWidget* parent) : QDialog(parent), mDbm(dbm) {
    setObjectName(u"FrmPg2"_s);
    auto* box = new QVBoxLayout(this);

    GroupBox1 = DigitsRangeBox(u"範囲指定（品コード）"_s, this, 5, Edit1, Edit2);
    box->addWidget(GroupBox1);

    const LayoutChooserWidgets chooser = AddLayoutChooser(*this, *box, ListScreenDpi());
    GroupBox2 = chooser.files;
    ListBox1 = chooser.list;
    LbKami = chooser.paper;
    GroupBox3 = chooser.options;
    // Shown as on the other print dialogs; this list always prints on the layout's paper.
    cbDefault = chooser.fitPaper;
    GrLGrid = chooser.grid;
    CbFPixel = chooser.fPixel;

    auto* buttons = new QHBoxLayout;
    BtnPrt = new QPushButton(u"印刷(&P)"_s, this);
    BtnPrt->setDefault(true);
    BtnPre = new QPushButton(u"プレビュー(&W)"_s, this);
    BtnSet = new QPushButton(u"プリンタの設定..."_s, this);
    Button2 = new QPushButton(u"キャンセル"_s, this);
    for (QPushButton* b : {BtnPrt, BtnPre, BtnSet, Button2}) buttons->addWidget(b);
    cbOut = AddImageFileChoice(*this, *box, *BtnPrt, *BtnPre);
    box->addLayout(buttons);

    // Handlers can throw, as BtnPreClick does when a run fails, and an exception must not leave a
    // Qt slot, so the clicks go through runGuarded.
    auto guarded = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f = std::move(f)] { runGuarded(f); });
    };
    guarded(BtnPrt, [this] { BtnPreClick(true); });
    guarded(BtnPre, [this] { BtnPreClick(false); });
    guarded(BtnSet, [this] { BtnSetClick(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
}

void TFrmPg2::FileListSet() {
    if (RepKind == 4) setWindowTitle(u"品名ﾏｽﾀ 印刷"_s);
    ListBox1->clear();
    // Rows change while the list is filled but mInfo still holds the old strings, so the list's
    // signals are held back. That silences setCurrentRow(0) too, hence the direct call of
    // ListBox1Click.
    const QSignalBlocker quiet(ListBox1);
    mInfo = FillLayoutList(*ListBox1, RepKind, *BtnPrt, *BtnPre);
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
        ListBox1Click();
    }
}

void TFrmPg2::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= mInfo.size()) return;
    ShowLayoutChoice(mInfo[row], ListScreenDpi(), *BtnPrt, *BtnPre, *LbKami, *CbFPixel, cbOut);
}

// BtnPreClick reads copies, page range and printer from PrtDlg1() as well, which is how a setup
// made here reaches the run. The result of Execute is not needed, as this dialog displays no
// printer name.
void TFrmPg2::BtnSetClick() {
    TPrtDlg1& dlg = PrtDlg1();
    dlg.Reset();
    dlg.Execute(this);
}

void TFrmPg2::BtnPreClick(bool printButton) {
    ItemListRequest request;
    request.preview = !printButton;
    request.strGyo = Edit1->text().toInt();
    request.endGyo = Edit2->text().toInt();
    // An empty box reads as 0. Both empty gives 0 to 0 and passes, empty and 20 gives 0 to 20,
    // while 5 with an empty end is refused because 0 < 5.
    if (request.endGyo < request.strGyo) {
        Msg::warning(u"\r\n行範囲指定の誤り"_s);
        return;
    }
    QListWidgetItem* chosen = ListBox1->currentItem();
    if (!chosen) return;
    request.layoutFile = LayoutFilePath(ReportFolder(), chosen->text());
    request.fPixel = ListLayoutPixels(ListScreenDpi(), *CbFPixel);
    if (printButton) {
        bool cancelled = false;
        // An empty name means the printer, so a cancelled file choice needs its own flag to stop
        // the run.
        request.imageFile = ListImageFile(this, *cbOut, kDocTitle, cancelled);
        if (cancelled) return;
    }
    TPrtDlg1& dlg = PrtDlg1();
    TakeCopiesAndRange(request, dlg);

    QPrinter* printer = dlg.Printer();
    RunState state = RunState::Running;
    const std::exception_ptr failed =
        RunReportWithProgress<TFrmQr4>(this, printer, ListProgressCaption(printButton), kJobName,
                                       state, [&](ItemListHooks& hooks) {
                                           const auto& run = listRuns().runItemList;
                                           return run ? run(mDbm, printer, request, hooks)
                                                      : RunItemList(mDbm, printer, request, hooks);
                                       });
    // Stored before the rethrow, so LastState is up to date after a failed run too.
    LastState = state;
    if (failed) std::rethrow_exception(failed);
    // The preview's print button: the same list on the printer.
    if (state == RunState::PrintAgain) BtnPreClick(true);
}

}  // namespace qe
