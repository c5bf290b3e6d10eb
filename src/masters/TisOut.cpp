/*
 * Exports the submission destinations in a code range as tab-separated text, CSV or a workbook.
 * TFrTisExp gathers kind, range and title choice; BtnOkClick checks the range and DoExport asks
 * for the file name and calls WriteTisExport. That function takes its lines from TisExportTitles
 * and TisExportRows, then writes them in the chosen format. Titles, row values and numberColumn
 * share one column order and have to change together.
 */
#include "masters/TisOut.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "db/TableScope.h"
#include "excel/XlsBook.h"
#include "masters/ChoiceField.h"
#include "platform/CsvWriter.h"
#include "platform/Msg.h"
#include "platform/SafeTextFile.h"
#include "store/QEExp_Write.h"
#include "widgets/Choosers.h"
#include "widgets/DigitCells.h"
#include "widgets/ImeMode.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

int readCode(QLineEdit* edit) {
    // An empty field counts as 0. Text that TextToInt refuses is passed to KeepRefused and the
    // exception goes on, so BtnOkClick stops before anything is exported.
    if (edit->text().isEmpty()) return 0;
    try {
        return TextToInt(edit->text());
    } catch (...) {
        KeepRefused(edit);
        throw;
    }
}

// Columns written as numbers in a workbook: the code, the rate, the rounding and group codes.
bool numberColumn(int column) {
    // Positions count in the rows of TisExportRows: 0 to 9 are table fields, 10 the rounding name,
    // 11 the group code, 12 the group name. Telephone numbers and postcodes stay text, which keeps
    // their leading zeros.
    return column == 0 || column == 8 || column == 9 || column == 11;
}

QString hasuName(const db::Field& f) {
    if (f.IsNull()) return {};
    switch (f.AsInteger()) {
        case 1: return u"四捨五入"_s;
        case 2: return u"切り捨て"_s;
        case 3: return u"切り上げ"_s;
        default: return {};
    }
}

}  // namespace

QStringList TisExportTitles() {
    return {u"ｺｰﾄﾞ"_s,   u"提出先上段"_s, u"提出先下段"_s, u"住所１"_s, u"住所２"_s,
            u"電話１"_s, u"電話２"_s,     u"郵便番号"_s,   u"単価率"_s, u"ｺｰﾄﾞ"_s,
            u"端数処理"_s, u"ｺｰﾄﾞ"_s,     u"グループ"_s};
}

std::vector<QStringList> TisExportRows(db::Table& tisTable, db::Table& grpTable, int strCD,
                                       int endCD) {
    // Both tables are walked or searched through their scopes, and the loop moves their current
    // rows.
    db::TableScope tis(tisTable, QString());
    db::TableScope grp(grpTable, QString());
    std::vector<QStringList> rows;
    for (tis->First(); !tis->Eof(); tis->Next()) {
        const int code = tis->FieldByName(u"fTeiCD"_s).AsInteger();
        // Stopping here relies on the table being read in ascending fTeiCD order. For 10 to 20,
        // code 5 is skipped, 10 and 20 are taken and 21 ends the loop.
        if (code > endCD) break;
        if (code < strCD) continue;
        QStringList v;
        // Fields are taken by position, so the first ten fields of the table must stand in the
        // order of the titles.
        for (int i = 0; i <= 9; ++i) v << tis->Fields(i).AsString();
        v << hasuName(tis->FieldByName(u"fHasu"_s));
        const db::Field& group = tis->FieldByName(u"fCD2"_s);
        v << group.AsString();
        // The null test comes first so that no search is made without a group code. A code with no
        // group row keeps its number in column 11 and gets an empty name.
        v << (!group.IsNull() && grp->FindKey({group.AsInteger()})
                  ? grp->FieldByName(u"fMei"_s).AsString()
                  : QString());
        rows.push_back(std::move(v));
    }
    return rows;
}

void WriteTisExport(db::Table& tis, db::Table& grp, const TisExportOptions& o,
                    const QString& fileName) {
    // All rows are collected before a writer is created, so a failure while reading happens before
    // any output starts.
    std::vector<QStringList> rows;
    if (o.title) rows.push_back(TisExportTitles());
    for (QStringList& r : TisExportRows(tis, grp, o.strCD, o.endCD)) rows.push_back(std::move(r));
    switch (o.kind) {
        case TisExportKind::Text: {
            SafeTextFile out(fileName);
            for (const QStringList& r : rows) {
                QStringList fields;
                for (const QString& v : r) fields << TabField(v);
                out.AddLine(fields.join(u'\t'));
            }
            // Reached after the last line only; an exception in the loop leaves the file
            // uncommitted.
            out.Commit();
            break;
        }
        case TisExportKind::Csv: {
            CsvWriter out;
            for (const QStringList& r : rows) out.AddLine(r);
            out.Save(fileName);
            break;
        }
        case TisExportKind::Workbook: {
            xls::Book book;
            xls::Sheet& sheet = book.AddSheet(u"Sheet1"_s);
            for (int r = 0; r < int(rows.size()); ++r) {
                const bool titleRow = o.title && r == 0;
                for (int c = 0; c < rows[size_t(r)].size(); ++c) {
                    const QString& v = rows[size_t(r)][c];
                    // Skipping empty values leaves the cell out; a missing group code would
                    // otherwise be written as the number 0.
                    if (v.isEmpty()) continue;
                    if (!titleRow && numberColumn(c))
                        sheet.SetNumber(r, c, v.toDouble());
                    else
                        sheet.SetText(r, c, v);
                }
            }
            book.Save(fileName);
            break;
        }
    }
}

QString TisExportTarget(const QString& chosen, TisExportKind kind) {
    // Indexed by the enum value, so the entries must follow the order of TisExportKind. The radio
    // button ids are cast to the same enum and depend on that order too.
    static const int kEstimateKind[] = {kExpText, kExpCsv, kExpXls};
    return ExportTargetName(chosen, kEstimateKind[int(kind)]);
}

TFrTisExp::TFrTisExp(QWidget* owner, db::Table& tis, db::Table& grp)
    : QDialog(owner), mTis(tis), mGrp(grp) {
    setWindowTitle(u"提出先テキスト出力"_s);
    auto* column = new QVBoxLayout(this);

    rKind = new QGroupBox(u"出力ファイルの種類"_s, this);
    auto* kinds = new QVBoxLayout(rKind);
    rKindButtons = new QButtonGroup(this);
    const QStringList kindTexts = {u"テキスト（タブ区切り）.txt"_s, u"CSV（カンマ区切り）.csv"_s,
                                   u"エクセルファイル.xlsx"_s};
    for (int i = 0; i < kindTexts.size(); ++i) {
        auto* b = new QRadioButton(kindTexts[i], rKind);
        rKindButtons->addButton(b, i);
        kinds->addWidget(b);
    }
    rKindButtons->button(0)->setChecked(true);
    column->addWidget(rKind);

    auto* range = new QGroupBox(u"範囲設定 （提出先コード）"_s, this);
    auto* edits = new QHBoxLayout(range);
    eStrCD = new QLineEdit(range);
    eEndCD = new QLineEdit(range);
    for (QLineEdit* e : {eStrCD, eEndCD}) {
        e->setMaxLength(5);
        SetImeMode(e, ImeMode::Off);
        TakeNumbers(e);
    }
    edits->addWidget(eStrCD);
    edits->addWidget(new QLabel(u"～"_s, range));
    edits->addWidget(eEndCD);
    column->addWidget(range);

    auto* titleBox = new QGroupBox(u"タイトル行（項目名行）"_s, this);
    auto* titleRow = new QVBoxLayout(titleBox);
    CbHyousi = new QCheckBox(u"１行目にタイトル行を出力"_s, titleBox);
    CbHyousi->setChecked(true);
    titleRow->addWidget(CbHyousi);
    column->addWidget(titleBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(u"出力"_s, this);
    Button1 = new QPushButton(u"キャンセル"_s, this);
    BtnOk->setDefault(true);
    buttons->addWidget(BtnOk);
    buttons->addWidget(Button1);
    column->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnOkClick(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrTisExp::Kind() const {
    // checkedId() is -1 when no button is checked; that counts as 0, the text format.
    return std::max(0, rKindButtons->checkedId());
}

void TFrTisExp::SetKind(int kind) {
    // A number without a button leaves the present choice as it is.
    if (QAbstractButton* b = rKindButtons->button(kind)) b->setChecked(true);
}

void TFrTisExp::BtnOkClick() {
    // Both fields empty means the whole range, up to the largest code five digits can hold. If
    // just one is empty it reads as 0: a start of 5 with no end gives 5 to 0 and is refused below.
    if (eStrCD->text().isEmpty() && eEndCD->text().isEmpty()) {
        strCD = 0;
        endCD = 99999;
    } else {
        strCD = readCode(eStrCD);
        endCD = readCode(eEndCD);
    }
    if (endCD < strCD) {
        Msg::error(u"提出先ｺｰﾄﾞ範囲設定の誤り"_s, MsgButtons::YesOnly);
        KeepRefused(eStrCD);
        return;
    }
    // A cancelled file dialog makes DoExport return false, and this window stays open with its
    // settings.
    if (DoExport()) accept();
}

bool TFrTisExp::DoExport() {
    QStringList filters = {u"ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)"_s, u"CSV (ｶﾝﾏ区切り) (*.csv)"_s,
                           u"ｴｸｾﾙﾌｧｲﾙ (*.xlsx)"_s};
    const int kind = Kind();
    // Brings the filter of the chosen kind to the front; for the workbook the order becomes xlsx,
    // txt, csv. The format still follows the radio button, even if another filter is picked in the
    // file dialog.
    filters.move(kind, 0);
    filters << u"全てのﾌｧｲﾙ (*.*)"_s;
    const QString chosen = ChooseSaveFile({.parent = this, .filter = filters.join(u";;"_s)});
    if (chosen.isEmpty()) return false;
    const auto k = TisExportKind(kind);
    WaitCursor wait;
    WriteTisExport(mTis, mGrp, {k, strCD, endCD, CbHyousi->isChecked()},
                   TisExportTarget(chosen, k));
    return true;
}

}  // namespace qe::masters
