/*
 * Drives the reading back of an item-master workbook in two steps, a check and an apply, over one
 * HinBookImport object that carries the check's result to the apply. The check fills the error
 * grid and the counts, and from these the dialog derives a state that alone decides whether the
 * apply button is enabled. Editing the file path sets the state back, so a changed path has to be
 * checked first. The apply asks, runs the backup and only then writes.
 */
#include "masters/HinmeiImport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "hin/HinBookImport.h"
#include "hin/UHinmeiExcelCommon.h"
#include "platform/BusyWait.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/PrtMsg_Window.h"
#include "widgets/ScreenDpi.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

TFrmHinmeiImport::TFrmHinmeiImport(TFrmDbm& dbm, std::function<bool()> backup, QWidget* parent)
    : QDialog(parent), mBackup(std::move(backup)), mImport(std::make_unique<HinBookImport>(dbm)) {
    setWindowTitle(u"品名マスタ EXCELファイル入力"_s);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"取込ファイル"_s, this));
    EdFile = new QLineEdit(this);
    EdFile->setMinimumWidth(360);
    top->addWidget(EdFile, 1);
    BtnBrowse = new QPushButton(u"参照..."_s, this);
    BtnPreview = new QPushButton(u"入力品名チェック"_s, this);
    BtnApply = new QPushButton(u"入力開始"_s, this);
    BtnClose = new QPushButton(u"閉じる"_s, this);
    for (QPushButton* b : {BtnBrowse, BtnPreview, BtnApply, BtnClose}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    LblCheckStatus = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    Grid = new QTableWidget(2, 4, this);
    Grid->setHorizontalHeaderLabels({u"シートNo"_s, u"コード"_s, u"対象項目"_s, u"エラー内容"_s});
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The row height follows the screen's resolution: 20 pixels at 96 dots, 30 at 144.
    Grid->verticalHeader()->setDefaultSectionSize(ScreenDots(this) * 20 / 96);
    Grid->setColumnWidth(0, 90);
    Grid->setColumnWidth(1, 90);
    Grid->setColumnWidth(2, 120);
    Grid->horizontalHeader()->setStretchLastSection(true);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(LblCheckStatus);
    all->addWidget(ProgressBar);
    all->addWidget(Grid, 1);
    resize(860, 480);

    // The last export's folder and file; the import never writes them.
    const masters::HinmeiExcelPlace place = masters::HinmeiExcelInitialPlace();
    if (!place.dir.isEmpty() && !place.file.isEmpty())
        EdFile->setText(QDir(place.dir).filePath(place.file));

    // Connected after the initial path is set; the explicit call at the end of the constructor
    // gives the state label and the apply button their first values.
    connect(EdFile, &QLineEdit::textChanged, this, [this] { SetCheckState(csNeedCheck); });
    connect(BtnBrowse, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnBrowseClick(); }); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnPreviewClick(); }); });
    connect(BtnApply, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnApplyClick(); }); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    SetCheckState(csNeedCheck);
}

TFrmHinmeiImport::~TFrmHinmeiImport() = default;

void TFrmHinmeiImport::SetCheckState(TCheckState state) {
    FCheckState = state;
    // The texts are indexed by the enum value, so their order must match TCheckState: need check,
    // OK, NG, no change.
    static const char16_t* const kTexts[] = {u"入力チェックを実施してください", u"入力開始を実施してください",
                                             u"エラー行がありました。エクセルを修正してください。",
                                             u"変更内容がありません"};
    LblCheckStatus->setText(QString::fromUtf16(kTexts[state]));
    BtnApply->setEnabled(state == csOK);
}

void TFrmHinmeiImport::BtnBrowseClick() {
    FileQuestion q;
    q.parent = this;
    q.filter = u"Excel Workbook (*.xlsx *.xls)"_s;
    const QString current = EdFile->text().trimmed();
    if (!current.isEmpty()) {
        // The dialog starts from the typed path: its folder is used only if it exists, but the
        // file name is proposed either way.
        const QFileInfo info(current);
        if (info.dir().exists()) q.folder = info.absolutePath();
        q.proposed = info.fileName();
    }
    const QString chosen = ChooseOpenFile(q);
    if (!chosen.isEmpty()) EdFile->setText(chosen);
}

// Back to the two blank rows the grid was built with.
void TFrmHinmeiImport::ClearResults() {
    Grid->clearContents();
    Grid->setRowCount(2);
}

void TFrmHinmeiImport::FillResultGrid() {
    const std::vector<TImportItem>& errors = mImport->Errors();
    Grid->clearContents();
    // At least one row stays, so a check without errors shows one blank line.
    Grid->setRowCount(int(std::max<size_t>(errors.size(), 1)));
    int row = 0;
    for (const TImportItem& e : errors) {
        // A class code of 0 marks an error of the class registration, which is shown as words in
        // the sheet column instead of a number.
        const QString cells[] = {e.BunruiCD == 0 ? u"分類登録"_s : QString::number(e.BunruiCD),
                                 QString::number(e.HinCD), e.ErrField, e.MessageText};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The columns for the field and the message are red; the sheet and the code keep the
            // normal colour.
            if (c >= 2) item->setForeground(Qt::red);
            Grid->setItem(row, c, item);
        }
        ++row;
    }
}

void TFrmHinmeiImport::BtnPreviewClick() {
    const QString file = EdFile->text().trimmed();
    if (file.isEmpty()) {
        Msg::warning(u"取り込みファイルを指定してください。"_s);
        return;
    }
    // The old errors go before the reading starts, so they cannot be taken for results of the new
    // file.
    ClearResults();
    {
        WaitCursor wait;
        // The progress window stays over the dialog while the file is read: the dialog goes on
        // repainting, and its cancel ends the reading.
        BusyWait busy;
        TFrmPMsg progress(this);
        progress.setWindowTitle(windowTitle());
        progress.LMsg1->setText(u"入力品名チェックを処理中です。"_s);
        progress.SetJobName(QDir::toNativeSeparators(file));
        // busy is declared before the progress window and so outlives it; the button cancels
        // through this object, which RunCheck also receives.
        connect(progress.Button1, &QPushButton::clicked, &busy, &BusyWait::Cancel);
        progress.show();
        try {
            mImport->RunCheck(
                file,
                [&](int percent) {
                    ProgressBar->setValue(percent);
                    // The reading runs inside this click handler, so events such as a press of the
                    // cancel button get through only from here.
                    progress.ProcessEvents();
                },
                &busy);
        } catch (...) {
            ProgressBar->setValue(100);
            throw;
        }
    }
    FillResultGrid();
    const int classErrors = mImport->ClassErrorCount();
    // Errors holds both kinds in one list, so the item errors are what remains after the class
    // errors: 5 in total with 2 of the class give 3.
    const int itemErrors = int(mImport->Errors().size()) - classErrors;
    const QString line1 = u"分類登録：チェック %1 件 / エラー %2 件"_s.arg(mImport->FBunCheckedCount).arg(classErrors);
    const QString line2 =
        u"品名マスタ：チェック %1 件 / エラー %2 件"_s.arg(mImport->FHinCheckedCount).arg(itemErrors);
    // Errors are tested before changes: a workbook with even one error row ends in NG, however
    // many changes it holds.
    if (!mImport->Errors().empty()) {
        Msg::warning(u"入力チェックが完了しました。\r\n"_s + line1 + u"\r\n"_s + line2);
        SetCheckState(csNG);
    } else if (mImport->FChangeCount <= 0) {
        Msg::info(u"変更内容がありません。\r\n"_s + line1 + u"\r\n"_s + line2);
        SetCheckState(csNoChange);
    } else {
        Msg::info(u"正常登録可能です。\r\n"_s + line1 + u"\r\n"_s + line2 + u"\r\n"_s +
                  u"変更 %1 件"_s.arg(mImport->FChangeCount));
        SetCheckState(csOK);
    }
}

void TFrmHinmeiImport::BtnApplyClick() {
    // The click handler is public, so it tests the check's result itself and does not depend on
    // the button being disabled.
    if (!mImport->Errors().empty()) {
        Msg::warning(
            u"エクセルファイルにエラーがあるため品名データを取り込めません。\r\nエラー内容を修正して再度入力チェックを実施してください。"_s);
        return;
    }
    if (mImport->FChangeCount == 0) {
        Msg::info(u"変更箇所が無いため取り込むデータがありません。"_s);
        return;
    }
    if (Msg::confirm(u"エクセルファイルより品名データを取り込みます。\r\n(更新前の品名マスタは自動でバックアップされます。)"_s) !=
        MsgResult::Yes)
        return;
    // Without a backup there is no import: a missing backup function stops here just like one that
    // returns false, and the dialog stays open.
    if (!mBackup || !mBackup()) return;
    {
        // The block ends the wait cursor before the closing message appears.
        WaitCursor wait;
        // What the check read is applied, all or nothing; a failure keeps the dialog open.
        mImport->ApplyWorkbook();
    }
    Msg::info(u"品名データの入力が完了しました。"_s);
    accept();
}

}  // namespace qe
