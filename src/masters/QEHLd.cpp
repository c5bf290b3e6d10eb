/*
 * Lets the user choose a text file, describe its layout and import its item records. The
 * constructor loads the stored settings into the controls; Button3Click previews a file and
 * records its kind, code page and separator count; Button1Click gathers the controls into one
 * settings value, checks and stores it, and runs the import with progress shown in the left list.
 * The file kind, 0 for fixed length, 1 for tab and 2 for comma separated, decides which controls
 * are usable. It lives in file-level variables, so it outlasts the dialog, while the path does
 * not.
 */
#include "masters/QEHLd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "widgets/DigitCells.h"
#include "db/TableScope.h"
#include "platform/Msg.h"
#include "platform/TextEncoding.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"
#include "widgets/Cp932Entry.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

// Points to the dialog constructed last; the destructor clears it only if it still points to the
// dialog being destroyed, so a newer one stays reachable.
TFrmHLd* FrmHLd = nullptr;

namespace {

// What the last chosen file left, kept from one opening of the dialog to the next.
int gFileKind = 0;
// Passed into PreviewHinText and taken back from it, so one file's count is the starting value for
// the next.
int gSepCount = 0;
int gCodePage = 0;

}  // namespace

TFrmHLd::TFrmHLd(QWidget* parent, TFrmDbm& dbm) : QDialog(parent), mDbm(dbm) {
    FrmHLd = this;
    setWindowTitle(u"品名テキストファイル入力"_s);
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    LHName = new QLabel(this);
    left->addWidget(LHName);
    auto* fileRow = new QHBoxLayout;
    Button3 = new QPushButton(u"ファイルを開く..."_s, this);
    LFName = new QLabel(this);
    fileRow->addWidget(Button3);
    fileRow->addWidget(LFName, 1);
    left->addLayout(fileRow);
    auto* info = new QHBoxLayout;
    LFKind = new QLabel(this);
    LbMojiCode = new QLabel(this);
    LSum = new QLabel(this);
    info->addWidget(LFKind);
    info->addWidget(LbMojiCode);
    info->addWidget(LSum, 1);
    left->addLayout(info);
    ListBox1 = new QListWidget(this);
    left->addWidget(ListBox1, 1);

    left->addWidget(DigitsRangeBox(u"入力レコード範囲設定"_s, this, 6, eStrCD, eEndCD));

    auto* rec = new QGroupBox(u"レコード長"_s, this);
    auto* rl = new QHBoxLayout(rec);
    eRecLn = DigitsEdit(rec, 3);
    rl->addWidget(eRecLn);
    rl->addWidget(new QLabel(u"バイト"_s, rec));
    left->addWidget(rec);

    auto* tani = new QGroupBox(u"単位コード→単位名 変換"_s, this);
    auto* tl = new QHBoxLayout(tani);
    cTani = new QCheckBox(u"単位名に変換する"_s, tani);
    tl->addWidget(cTani);
    left->addWidget(tani);

    auto* upd = new QGroupBox(u"品名ファイル更新設定"_s, this);
    auto* ul = new QGridLayout(upd);
    RbHin1 = new QRadioButton(u"品名ファイル範囲設定"_s, upd);
    RbHin2 = new QRadioButton(u"入力ファイルの品名コードを使用"_s, upd);
    eHinCD1 = DigitsEdit(upd, 5);
    eHinCD2 = DigitsEdit(upd, 5);
    ul->addWidget(RbHin1, 0, 0);
    ul->addWidget(eHinCD1, 0, 1);
    ul->addWidget(new QLabel(u"～"_s, upd), 0, 2);
    ul->addWidget(eHinCD2, 0, 3);
    ul->addWidget(RbHin2, 1, 0, 1, 4);
    left->addWidget(upd);
    connect(RbHin1, &QRadioButton::clicked, this, [this] { RbHin1Click(); });
    connect(RbHin2, &QRadioButton::clicked, this, [this] { RbHin1Click(); });

    auto* join = new QGroupBox(u"品名と品名２、品名３の結合"_s, this);
    auto* jl = new QHBoxLayout(join);
    RgHin[0] = new QRadioButton(u"アンダーバーで結合"_s, join);
    RgHin[1] = new QRadioButton(u"結合文字"_s, join);
    EdSpace = new QLineEdit(join);
    EdSpace->setMaxLength(10);
    GuardCp932(EdSpace);
    jl->addWidget(RgHin[0]);
    jl->addWidget(RgHin[1]);
    jl->addWidget(EdSpace);
    connect(RgHin[1], &QRadioButton::toggled, EdSpace, &QWidget::setEnabled);
    left->addWidget(join);

    auto* csv = new QGroupBox(u"CSVの種類"_s, this);
    auto* cl = new QVBoxLayout(csv);
    RbCSV[0] = new QRadioButton(u"123 ， ABC ， ...  (ダブルクォーテーションも文字として扱う)"_s, csv);
    RbCSV[1] = new QRadioButton(u"123 ， ”ABC” ， ”....”"_s, csv);
    for (auto* b : RbCSV) cl->addWidget(b);
    left->addWidget(csv);

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    // Column 3 is hidden and carries the field name of the row; rows follow HLdFields(), and
    // Settings and SetSettings rely on that order for positions and widths.
    StrGrd1 = new QTableWidget(int(HLdFields().size()), 4, this);
    StrGrd1->setHorizontalHeaderLabels({u"項目名"_s, u"位置"_s, u"ﾊﾞｲﾄ数"_s, QString()});
    StrGrd1->setColumnHidden(3, true);
    StrGrd1->setItemDelegateForColumn(1, new DigitCells(3, StrGrd1));
    StrGrd1->setItemDelegateForColumn(2, new DigitCells(3, StrGrd1));
    StrGrd1->verticalHeader()->hide();
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        auto* label = new QTableWidgetItem(HLdFields()[size_t(r)].label);
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        StrGrd1->setItem(r, 0, label);
        StrGrd1->setItem(r, 1, new QTableWidgetItem);
        StrGrd1->setItem(r, 2, new QTableWidgetItem);
        StrGrd1->setItem(r, 3, new QTableWidgetItem(HLdFields()[size_t(r)].field));
    }
    right->addWidget(StrGrd1, 2);
    right->addWidget(new QLabel(u"読み飛ばしたレコード"_s, this));
    ListBox2 = new QListWidget(this);
    right->addWidget(ListBox2, 1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"入力"_s, this);
    Button1->setDefault(true);
    auto* cancel = new QPushButton(u"キャンセル"_s, this);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    connect(Button3, &QPushButton::clicked, this, [this] { runGuarded([this] { Button3Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    {
        db::TableScope hik(dbm.TblHik, QString());
        const QVariant cd = dbm.SettingsField(u"fHikCD"_s);
        if (cd.isValid() && hik->FindKey({cd.toInt()}))
            LHName->setText(u"品名ﾏｽﾀ ： "_s + hik->FieldByName(u"fMei"_s).AsString());
    }
    // The controls must exist by now, since SetSettings writes straight into them. showKind then
    // applies the kind left by the last file, which SetSettings does not touch.
    SetSettings(ReadHLd(HLdFileName()));
    showKind();
    resize(900, 640);
}

TFrmHLd::~TFrmHLd() {
    if (FrmHLd == this) FrmHLd = nullptr;
}

HLdSettings TFrmHLd::Settings() const {
    // Starts from the defaults because s.positions[r] and s.widths[r] below write in place: both
    // lists must already have an entry for each grid row.
    HLdSettings s = DefaultHLdSettings();
    s.recStart = eStrCD->text();
    s.recEnd = eEndCD->text();
    s.codeMode = RbHin2->isChecked() ? 1 : 0;
    s.hinCD1 = eHinCD1->text();
    s.hinCD2 = eHinCD2->text();
    s.tani = cTani->isChecked();
    s.csvKind = RbCSV[1]->isChecked() ? 1 : 0;
    s.join = RgHin[1]->isChecked() ? 1 : 0;
    s.joinText = EdSpace->text();
    s.recLen = eRecLn->text();
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        s.positions[r] = StrGrd1->item(r, 1)->text().trimmed();
        s.widths[r] = StrGrd1->item(r, 2)->text().trimmed();
    }
    return s;
}

void TFrmHLd::SetSettings(const HLdSettings& s) {
    eStrCD->setText(s.recStart);
    eEndCD->setText(s.recEnd);
    (s.codeMode == 1 ? RbHin2 : RbHin1)->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand. It clears both code
    // edits and must therefore run before they are filled.
    RbHin1Click();
    eHinCD1->setText(s.hinCD1);
    eHinCD2->setText(s.hinCD2);
    cTani->setChecked(s.tani);
    RbCSV[s.csvKind == 1 ? 1 : 0]->setChecked(true);
    RgHin[s.join == 1 ? 1 : 0]->setChecked(true);
    // toggled fires only on a change of state, so the edit is set here for the case where the
    // option already stood right.
    EdSpace->setEnabled(s.join == 1);
    EdSpace->setText(s.joinText);
    eRecLn->setText(s.recLen);
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        StrGrd1->item(r, 1)->setText(s.positions.value(r));
        StrGrd1->item(r, 2)->setText(s.widths.value(r));
    }
}

// Both radio buttons come here. The range edits are emptied on either choice and usable only for
// numbering from a range, so switching back and forth loses the typed range.
void TFrmHLd::RbHin1Click() {
    const bool numbered = RbHin1->isChecked();
    for (auto* e : {eHinCD1, eHinCD2}) {
        e->clear();
        e->setEnabled(numbered);
    }
    // Row 0, the file's code field, is about to be disabled, so a cursor on it moves to the row
    // below.
    if (numbered && StrGrd1->currentRow() == 0) StrGrd1->setCurrentCell(1, 1);
    greyCodeRow();
}

void TFrmHLd::greyCodeRow() {
    // Codes numbered from the range leave the file's code field unused.
    const bool numbered = RbHin1->isChecked();
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* it = StrGrd1->item(0, c);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c > 0) f |= Qt::ItemIsEditable;
        it->setFlags(numbered ? Qt::NoItemFlags : f);
        it->setBackground(numbered ? QBrush(QColor(0xE4, 0xE4, 0xE4)) : QBrush());
        it->setForeground(numbered ? QBrush(Qt::darkGray) : QBrush());
    }
}

// Record length and byte widths mean something for fixed-length records only, and the quoting
// choice for comma-separated files only.
void TFrmHLd::showKind() {
    const bool fixed = gFileKind == 0;
    eRecLn->setEnabled(fixed);
    for (auto* b : RbCSV) b->setEnabled(gFileKind == 2);
    StrGrd1->setColumnHidden(2, !fixed);
}

void TFrmHLd::Button3Click() {
    const QString path = ChooseOpenFile(
        {.parent = this,
         .filter = u"テキストファイル (*.txt *.csv *.dat);;CSVファイル (*.csv);;タブ区切り (*.txt);;全てのファイル (*)"_s});
    if (path.isEmpty()) return;
    LFName->setText(QFileInfo(path).fileName());
    // A copy goes in, so that a file without lines leaves gSepCount as it was.
    int sep = gSepCount;
    const HLdPreview p = PreviewHinText(path, sep);
    LbMojiCode->setText(CodePageName(p.codePage));
    ListBox1->clear();
    ListBox1->addItems(p.lines);
    if (p.lines.isEmpty()) {
        Msg::warning(u"ﾚｺｰﾄﾞが１件も存在しません"_s, MsgButtons::YesOnly);
        return;
    }
    // From here on the file counts as chosen: Button1Click imports from this path with the kind
    // and code page set below.
    mFileName = path;
    gSepCount = sep;
    gCodePage = p.codePage;
    gFileKind = p.kind;
    if (p.kind == 1) {
        LSum->setText(u"項目数 "_s + QString::number(p.itemCount));
        LFKind->setText(u"ﾃｷｽﾄ（ﾀﾌﾞ区切り)"_s);
    } else if (p.kind == 2) {
        LSum->setText(u"項目数 "_s + QString::number(p.itemCount));
        LFKind->setText(u"CSV（ｶﾝﾏ区切り)"_s);
    } else {
        eRecLn->setText(QString::number(p.recLen));
        LFKind->setText(u"固定長ﾚｺｰﾄﾞ（CR+LF）"_s);
        LSum->setText(u"ﾚｺｰﾄﾞ長 "_s + QString::number(p.recLen) + u"  ﾚｺｰﾄﾞ数 "_s +
                      QString::number(p.recordCount));
    }
    showKind();
}

void TFrmHLd::Button1Click() {
    const HLdSettings s = Settings();
    // focus tells which entry was refused: 0 the first record, 1 and 2 the code range, 3 the
    // position grid. The others index edits[], so CheckHLdSettings may give no other value.
    int focus = 0;
    if (!CheckHLdSettings(s, &focus)) {
        if (focus == 3) {
            StrGrd1->setCurrentCell(0, 1);
            StrGrd1->setFocus();
        } else {
            QLineEdit* const edits[] = {eStrCD, eHinCD1, eHinCD2};
            KeepRefused(edits[focus]);
        }
        return;
    }
    ListBox1->clear();
    ListBox2->clear();
    // Cleared first, so that a run that throws leaves empty counts and not those of an earlier
    // run.
    mResult = {};
    // Stored before the run, so the settings are kept even if the import fails.
    WriteHLd(HLdFileName(), s, gFileKind == 0);

    // The lists follow the run, repainted at most every 100 ms.
    QElapsedTimer shown;
    shown.start();
    QString lastCount, lastLine;
    auto show = [&] {
        ListBox1->clear();
        ListBox1->addItems({lastCount, lastLine});
        // repaint() draws at once; the import holds the event loop, and an update() would wait
        // until it ends.
        ListBox1->repaint();
        shown.restart();
    };
    auto progress = [&](int count, const QString& line) {
        lastCount = QString::number(count) + u" 件目リード"_s;
        lastLine = line;
        // With a record every 30 ms the list is redrawn at the fourth, after 120 ms; the ones
        // between only update the two texts.
        if (shown.elapsed() >= 100) show();
    };
    try {
        WaitCursor wait;
        mResult = ImportHinText(mDbm, mFileName, gFileKind, gCodePage, s, progress);
    } catch (...) {
        if (!lastLine.isEmpty()) show();  // the failing record stays on screen
        throw;
    }
    // The last record may have come within 100 ms of a repaint, so it is shown once more.
    if (!lastLine.isEmpty()) show();
    ListBox2->addItems(mResult.skippedLines);
    // The wait cursor ended with the try block, and the dialog is gone before the summary appears.
    accept();
    hide();
    Msg::info(u"処理終了\r\n読込み件数＝"_s + QString::number(mResult.read) + u"件"_s +
              u"\r\n"_s + u"更新件数＝"_s + QString::number(mResult.posted) + u"件"_s +
              u"\r\n"_s + u"読み飛ばし数＝"_s + QString::number(mResult.skipped) + u"件"_s);
}
