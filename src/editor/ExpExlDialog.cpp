/*
 * Lets the user set up an Excel export of one estimate and runs it. The widgets hold the state:
 * Options() and SetOptions() copy it out and in as one ExpExlOptions, which loading, saving and
 * the writer all use. OK asks for a file name, saves the settings, brings the estimate's data up
 * to date and writes the workbook; the dialog closes only when all of that has gone through.
 */
#include "editor/ExpExlDialog.h"

#include "widgets/Choosers.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "data/DrvSettings.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "editor/MisHost.h"
#include "platform/Msg.h"
#include "store/QEExp_Write.h"
#include "widgets/ButtonRow.h"
#include "widgets/WaitCursor.h"
#include "widgets/Cp932Entry.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrExpExl::TFrExpExl(QWidget* owner, IEstimateContext& estimate, QString proposedName,
                     QString dateText)
    : QDialog(owner),
      mEstimate(estimate),
      mProposedName(std::move(proposedName)),
      mDateText(std::move(dateText)) {
    setObjectName(u"FrExpExl"_s);
    setWindowTitle(u"エクセルファイル出力"_s);
    setFont(QFont(u"ＭＳ Ｐゴシック"_s, 9));
    resize(445, 454);
    auto* v = new QVBoxLayout(this);

    auto* output = new QGroupBox(u"出力設定"_s, this);
    auto* og = new QGridLayout(output);
    CbPaper = new QComboBox(output);
    // The item's position, 0 to 7, is what Options() hands on as paper, so inserting or reordering
    // entries changes which layout a number selects.
    CbPaper->addItems({u"Ａ4横備考つき（品名及び仕様別）"_s, u"Ａ4横備考つき"_s,
                       u"Ａ4縦備考つき"_s, u"Ａ4縦備考なし"_s, u"Ｂ5縦備考なし"_s,
                       u"Ｂ5横備考つき"_s, u"Ｂ5横備考つき（表紙別）"_s,
                       u"Ｂ5横備考つき（品名及び仕様別）"_s});
    og->addWidget(new QLabel(u"種類"_s, output), 0, 0);
    og->addWidget(CbPaper, 0, 1);
    v->addWidget(output);

    auto* options = new QGroupBox(u"オプション"_s, this);
    auto* ov = new QVBoxLayout(options);
    CbKeisen = new QCheckBox(u"罫線を付ける"_s, options);
    CbPageBreak = new QCheckBox(u"改ページ"_s, options);
    CbSheet = new QCheckBox(u"工事項目をシート別に出力"_s, options);
    CbSiki = new QCheckBox(u"数量、単位が「１式」の時単価を空白に"_s, options);
    CbSpeed1 = new QCheckBox(u"処理速度優先"_s, options);
    CbPrintMargin = new QCheckBox(u"印刷余白付きで出力(幅を95%で出力)"_s, options);
    for (QCheckBox* c : {CbKeisen, CbPageBreak, CbSheet, CbSiki, CbSpeed1, CbPrintMargin})
        ov->addWidget(c);
    v->addWidget(options);

    auto* title = new QGroupBox(u"表題設定（２ページ以降）"_s, this);
    auto* tg = new QGridLayout(title);
    CbHyodai = new QComboBox(title);
    // CbHyodaiChange() relies on free text entry being item 0.
    CbHyodai->addItems({u"表題文字入力"_s, u"１ページと同じ"_s, u"明細設定"_s});
    LbHyodai = new QLabel(u"表題文字"_s, title);
    EdHyodai = new QLineEdit(title);
    EdHyodai->setMaxLength(kExpExlHyodaiLength);
    GuardCp932(EdHyodai);
    tg->addWidget(CbHyodai, 0, 0, 1, 2);
    tg->addWidget(LbHyodai, 1, 0);
    tg->addWidget(EdHyodai, 1, 1);
    v->addWidget(title);

    auto* words = new QGroupBox(u"見積文字設定"_s, this);
    auto* wg = new QGridLayout(words);
    EdMMoji1 = new QLineEdit(words);
    EdMMoji2 = new QLineEdit(words);
    EdMMoji3 = new QLineEdit(words);
    int r = 0;
    for (auto [label, edit] : {std::pair{u"1."_s, EdMMoji1}, std::pair{u"2."_s, EdMMoji2},
                               std::pair{u"3."_s, EdMMoji3}}) {
        edit->setMaxLength(kExpExlMojiLength);
        wg->addWidget(new QLabel(label, words), r, 0);
        wg->addWidget(edit, r++, 1);
    }
    v->addWidget(words);

    auto* rowTexts = new QGroupBox(u"次葉、前葉、合計欄の文字設定"_s, this);
    auto* rg = new QGridLayout(rowTexts);
    EdJiyo = new QLineEdit(rowTexts);
    EdKei = new QLineEdit(rowTexts);
    EdZenyo = new QLineEdit(rowTexts);
    // Runs only once all six edits exist, those of the previous group included; EdHyodai got its
    // guard above.
    for (QLineEdit* e : {EdMMoji1, EdMMoji2, EdMMoji3, EdJiyo, EdKei, EdZenyo}) GuardCp932(e);
    r = 0;
    for (auto [label, edit] : {std::pair{u"次葉文字"_s, EdJiyo}, std::pair{u"合計文字"_s, EdKei},
                               std::pair{u"前葉文字"_s, EdZenyo}}) {
        edit->setMaxLength(kExpExlRowTextLength);
        rg->addWidget(new QLabel(label, rowTexts), r, 0);
        rg->addWidget(edit, r++, 1);
    }
    // The loop leaves r at 3, so the note lands in the row below the three edits, in their column.
    rg->addWidget(new QLabel(u"（空白の場合は前葉欄は使用しません。）"_s, rowTexts), r, 1);
    v->addWidget(rowTexts);

    BtOk = new QPushButton(u"OK"_s, this);
    BtCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    BtOk->setDefault(true);
    v->addLayout(ButtonRow(BtOk, BtCancel));
    // An AppError thrown by ExportWorkbook() leaves BtOkClick() by this way, and Qt does not
    // support exceptions passing through its signal delivery; hence the guard around the call.
    connect(BtOk, &QPushButton::clicked, this, [this] { runGuarded([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The user's choice only: a program setting of the index leaves the edit as it is.
    connect(CbHyodai, &QComboBox::activated, this, [this] { CbHyodaiChange(); });

    // FormCreate
    SetOptions(ExpExlOptions{});
    LbHyodai->setEnabled(false);
    EdHyodai->setEnabled(false);
    LoadSettings();
    // Set after loading, so the margin option starts unchecked at each opening whatever the
    // settings file held.
    CbPrintMargin->setChecked(false);
    HinUBFlg = true;
    // The flag follows the driver table, not the loaded settings; without a data module it stays
    // true.
    if (FrmDbm) HinUBFlg = DrvValueWritten(FrmDbm->TblDrv, u"fHinUBFlg"_s).toBool();
}

ExpExlOptions TFrExpExl::Options() const {
    ExpExlOptions o;
    o.paper = CbPaper->currentIndex();
    o.keisen = CbKeisen->isChecked();
    o.pageBreak = CbPageBreak->isChecked();
    o.sheet = CbSheet->isChecked();
    o.siki = CbSiki->isChecked();
    o.speed1 = CbSpeed1->isChecked();
    o.printMargin = CbPrintMargin->isChecked();
    o.hyodai = CbHyodai->currentIndex();
    o.hyodaiText = EdHyodai->text();
    o.mMoji[0] = EdMMoji1->text();
    o.mMoji[1] = EdMMoji2->text();
    o.mMoji[2] = EdMMoji3->text();
    o.jiyo = EdJiyo->text();
    o.kei = EdKei->text();
    o.zenyo = EdZenyo->text();
    // No widget shows this flag; it travels with the options so that a pass through Options() and
    // SetOptions() keeps it.
    o.hinUBFlg = HinUBFlg;
    return o;
}

// The line edits cut a text longer than their maximum length, so Options() may give back less than
// was put in here.
void TFrExpExl::SetOptions(const ExpExlOptions& o) {
    CbPaper->setCurrentIndex(o.paper);
    CbKeisen->setChecked(o.keisen);
    CbPageBreak->setChecked(o.pageBreak);
    CbSheet->setChecked(o.sheet);
    CbSiki->setChecked(o.siki);
    CbSpeed1->setChecked(o.speed1);
    CbPrintMargin->setChecked(o.printMargin);
    CbHyodai->setCurrentIndex(o.hyodai);
    EdHyodai->setText(o.hyodaiText);
    EdMMoji1->setText(o.mMoji[0]);
    EdMMoji2->setText(o.mMoji[1]);
    EdMMoji3->setText(o.mMoji[2]);
    EdJiyo->setText(o.jiyo);
    EdKei->setText(o.kei);
    EdZenyo->setText(o.zenyo);
    HinUBFlg = o.hinUBFlg;
}

void TFrExpExl::LoadSettings() {
    SetOptions(LoadExpExlSettings(ExpExlSettingsFile(), Options()));
}

void TFrExpExl::SaveSettings() {
    SaveExpExlSettings(ExpExlSettingsFile(), Options());
}

void TFrExpExl::CbHyodaiChange() {
    const bool free = CbHyodai->currentIndex() == 0;
    EdHyodai->setEnabled(free);
    LbHyodai->setEnabled(free);
}

void TFrExpExl::BtOkClick() {
    const QString chosen =
        ChooseSaveFile({.proposed = mProposedName,
                        .filter = u"ｴｸｾﾙﾌｧｲﾙ (*.xlsx)"_s,
                        .defaultSuffix = u"xlsx"_s});
    // Cancelling the file chooser leaves the dialog open and the settings unsaved.
    if (chosen.isEmpty()) return;
    // Saving comes before the export, so the choices have already been handed to the settings file
    // if the export throws. In that case accept() is skipped and the dialog stays open for another
    // try.
    SaveSettings();
    ExportWorkbook(ExportTargetName(chosen, kExpXls));
    accept();
}

void TFrExpExl::ExportWorkbook(const QString& fileName) {
    // The constructor manages without a data module, but the writer below dereferences it, so this
    // test has to come first.
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    WaitCursor wait;
    misEngine().SetKouFlgAll(mEstimate.misNo());
    // The table is re-read after the engine routine has run and before the writer starts, so rows
    // fetched earlier are not what the export goes by; a closed table is left closed.
    if (mEstimate.TblKbn().Active()) mEstimate.TblKbn().Refresh();
    // Options() is read from the widgets again here, after SaveSettings() did the same; the modal
    // dialog must still hold the user's choices at this point.
    TExcelWriter(*FrmDbm, mEstimate.misNo(), Options(), mDateText).ExportFile(fileName);
}
