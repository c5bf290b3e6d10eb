/*
 * Asks for a range of line numbers and acts on it: selecting those lines in the grid, or summing
 * their quantities into the current line. TFrmHani1 offers three ways to give the range and
 * returns it to its caller, while TFrmHani0 checks a typed one into StrGyo and EndGyo for its
 * subclass TFrmHani5, which does the sum itself. Both read the fields through LineRange and report
 * through ReportRangeProblem(). The highest line number must be set before OK is pressed, since it
 * goes into the check.
 */
#include "editor/QEHani.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "platform/Msg.h"
#include "widgets/ButtonRow.h"
#include "widgets/Choosers.h"
#include "widgets/DigitCells.h"
#include "widgets/NumberEntry.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

// ---- shared ----

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key, false lets the field have it. Keys without text, such as
    // the arrows, and the editing and dialog keys listed pass; of the rest, a single digit, an
    // extra character or a first decimal point does.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const int k = key->key();
    if (text.isEmpty() || k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter ||
        k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab)
        return false;
    if (text.size() == 1) {
        const QChar c = text[0];
        if (c >= u'0' && c <= u'9') return false;
        if (mExtra.contains(c)) return false;
        // A second point is refused by looking at the text before the key arrives: with 1.5 in the
        // field another point beeps.
        if (mOneDot && c == u'.') {
            const auto* edit = qobject_cast<QLineEdit*>(watched);
            if (edit && !edit->text().contains(u'.')) return false;
        }
    }
    QApplication::beep();
    return true;
}

void DigitKeyFilter::Guard(QLineEdit* edit) {
    edit->installEventFilter(this);
    // Escaping keeps an extra such as a minus sign from forming a range inside the brackets. With
    // no extras and mOneDot set, the pattern accepts 12.5 and an empty text, but not 1.2.3.
    const QString chars = u"0-9"_s + QRegularExpression::escape(mExtra);
    TakeNumbers(edit, mOneDot ? u"[%1]*\\.?[%1]*"_s.arg(chars) : u"[%1]*"_s.arg(chars));
}

// Gives the span from the lowest to the highest selected number, so lines between them count even
// when not selected: rows with 3, 7 and 5 give 3 to 7. No grid, no model or no selection gives
// nullopt.
std::optional<LineRange> qe::SelectedLineRange(TFrmMis& window) {
    if (!window.DBGrd1 || !window.DBGrd1->Model()) return std::nullopt;
    const std::vector<int> rows = window.DBGrd1->SelectedRows();
    if (rows.empty()) return std::nullopt;
    std::vector<int> numbers;
    for (int row : rows) numbers.push_back(window.DBGrd1->Model()->Value(row, u"fGyoNo"_s).toInt());
    const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
    return LineRange{*lo, *hi};
}

int qe::ShownLineCount(TFrmMis& window) {
    return window.TblMei().Active() ? window.TblMei().RecordCount() : 0;
}

bool qe::ReportRangeProblem(RangeProblem problem) {
    if (problem == RangeProblem::None) return true;
    if (problem == RangeProblem::Zero)
        Msg::error(RangeProblemText(problem));
    else
        Msg::warning(RangeProblemText(problem));
    return false;
}

namespace {

QLineEdit* rangeEdit(int maxLength) {
    auto* e = new QLineEdit;
    e->setMaxLength(maxLength);
    e->setAlignment(Qt::AlignRight);
    e->setInputMethodHints(Qt::ImhDigitsOnly);
    e->setFixedWidth(48);
    return e;
}

// "計算範囲  [   ] ～ [   ] 行"
QHBoxLayout* rangeRow(QLabel* label, QLineEdit* first, QLineEdit* last) {
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(first);
    row->addWidget(new QLabel(u"～"_s));
    row->addWidget(last);
    row->addWidget(new QLabel(u"行"_s));
    row->addStretch();
    return row;
}

}  // namespace

// ---- TFrmHani1 ----

TFrmHani1::TFrmHani1(TFrmMis& window) : QDialog(&window) {
    setObjectName(u"FrmHani1"_s);
    setWindowTitle(u"範囲入力"_s);
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel(u"計算範囲"_s);
    Edit1 = rangeEdit(4);
    Edit2 = rangeEdit(4);
    v->addLayout(rangeRow(Label1, Edit1, Edit2));
    Rg1 = new QGroupBox(u"計算範囲の指定"_s);
    auto* rg = new QVBoxLayout(Rg1);
    const char16_t* items[] = {u"範囲を入力", u"入力行より上の全行を選択", u"全行を選択"};
    for (int i = 0; i < 3; ++i) {
        Rg1Items[size_t(i)] = new QRadioButton(QString::fromUtf16(items[i]));
        rg->addWidget(Rg1Items[size_t(i)]);
        connect(Rg1Items[size_t(i)], &QRadioButton::clicked, this, [this, i] { Rg1Click(i); });
    }
    // setChecked() does not emit clicked, so Rg1Click() does not run here and the range texts are
    // left to the caller.
    Rg1Items[0]->setChecked(true);
    v->addWidget(Rg1);
    Button1 = new QPushButton(u"OK"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    v->addLayout(ButtonRow(Button1, Button2));
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    db::Table& mei = window.TblMei();
    // A line being inserted takes its number from InsGyoNo instead of its record.
    if (mei.State() == db::DataSetState::Insert)
        myCurGyoNo = window.InsGyoNo;
    else if (mei.Active() && !mei.IsEmpty())
        myCurGyoNo = mei.FieldByName(u"fGyoNo"_s).AsInteger();
    MaxGyo = ShownLineCount(window);
}

void TFrmHani1::SetMaxGyo(int maxGyo) {
    MaxGyo = maxGyo;
    Rg1->hide();
    adjustSize();
}

void TFrmHani1::Rg1Click(int item) {
    Rg1Items[size_t(item)]->setChecked(true);
    const bool typed = item == 0;
    Edit1->setEnabled(typed);
    Edit2->setEnabled(typed);
    if (item == 1) {
        Edit1->setText(u"1"_s);
        Edit2->setText(QString::number(myCurGyoNo - 1));
    } else if (item == 2) {
        Edit1->setText(u"1"_s);
        Edit2->setText(QString::number(kMaxGyoNo));
    } else {
        Edit1->setFocus();
    }
}

LineRange TFrmHani1::Range() const {
    return LineRange::Read(Edit1->text(), Edit2->text(), MaxGyo);
}

void TFrmHani1::Button1Click() {
    if (!ReportRangeProblem(Range().Check(MaxGyo))) {
        KeepRefused(Edit1);
        return;
    }
    accept();
}

void TFrmHani1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The range shown is replaced by what is typed, as in every field reached by keyboard.
    if (Edit1->isEnabled()) Edit1->selectAll();
}

// ---- TFrmHani0 ----

TFrmHani0::TFrmHani0(QWidget* owner) : QDialog(owner) {
    setObjectName(u"FrmHani0"_s);
    setWindowTitle(u"範囲入力"_s);
    // Kept as a member so that a subclass can insert its own rows; TFrmHani5 relies on their
    // order.
    mBody = new QVBoxLayout(this);
    auto* digits = new DigitKeyFilter(this);
    Label1 = new QLabel(u"計算範囲"_s);
    Edit1 = rangeEdit(4);
    Edit2 = rangeEdit(4);
    digits->Guard(Edit1);
    digits->Guard(Edit2);
    mBody->addLayout(rangeRow(Label1, Edit1, Edit2));
    CbAll1 = new QCheckBox(u"全行選択"_s);
    CbAll1->setFocusPolicy(Qt::ClickFocus);
    mBody->addWidget(CbAll1);
    Button1 = new QPushButton(u"OK"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    mBody->addLayout(ButtonRow(Button1, Button2));
    connect(CbAll1, &QCheckBox::clicked, this, [this] { CbAll1Click(); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmHani0::CbAll1Click() {
    const bool all = CbAll1->isChecked();
    if (all) {
        Edit1->setText(u"1"_s);
        Edit2->setText(QString::number(kMaxGyoNo));
    }
    Edit1->setEnabled(!all);
    Edit2->setEnabled(!all);
}

// Fills StrGyo and EndGyo even when the range is refused, so they count only after a true result.
// With mMaxGyo at 40, an end of kMaxGyoNo becomes 40 in EndGyo.
bool TFrmHani0::CheckRange() {
    const LineRange r = LineRange::Read(Edit1->text(), Edit2->text(), mMaxGyo);
    StrGyo = r.first;
    EndGyo = r.last >= kMaxGyoNo ? mMaxGyo : r.last;
    if (ReportRangeProblem(r.Check(mMaxGyo))) return true;
    Edit1->setFocus();
    return false;
}

// ---- TFrmHani5 ----

TFrmHani5::TFrmHani5(TFrmMis& window) : TFrmHani0(&window), mWindow(window) {
    setObjectName(u"FrmHani5"_s);
    setWindowTitle(u"数量範囲合計"_s);
    auto* box = new QGroupBox(u"集計ｵﾌﾟｼｮﾝ"_s);
    auto* row = new QHBoxLayout(box);
    CbTani = new QCheckBox(u"指定した単位の明細行のみ集計する"_s);
    EdTani = new QLineEdit;
    EdTani->setMaxLength(4);
    EdTani->setEnabled(false);
    EdTani->setFocusPolicy(Qt::NoFocus);
    row->addWidget(CbTani);
    row->addWidget(new QLabel(u"単位"_s));
    row->addWidget(EdTani);
    // Index 2 lies behind the range row (0) and the all-lines box (1), so the group comes above
    // the buttons.
    mBody->insertWidget(2, box);
    connect(CbTani, &QCheckBox::clicked, this, [this] { CbTaniClick(); });
}

void TFrmHani5::CbTaniClick() {
    const bool on = CbTani->isChecked();
    EdTani->setEnabled(on);
    EdTani->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (on) EdTani->setFocus();
}

void TFrmHani5::Button1Click() {
    if (!CheckRange()) return;
    const bool byUnit = CbTani->isChecked();
    // With the box ticked and no unit typed, just the lines without a unit count.
    const QString unit = EdTani->text().trimmed();
    const QString misNo = mWindow.misNo();
    const int kouNo = mWindow.CurrentKouNo();
    db::Table& edited = mWindow.TblMei();
    // The line under edit is left out; a line being inserted is not in the table yet.
    const int editedGyo =
        edited.State() == db::DataSetState::Edit ? edited.FieldByName(u"fGyoNo"_s).AsInteger() : 0;
    Currency sum;
    {
        const db::TableScope mei(FrmDbm->TblMei, QString());
        // The range also fixes the estimate number and the construction item, so the loop does not
        // run on into the lines of another item.
        mei->SetRange({misNo, kouNo, StrGyo}, {misNo, kouNo, EndGyo});
        const db::Field& gyo = mei->FieldByName(u"fGyoNo"_s);
        const db::Field& kind = mei->FieldByName(u"fGyoKu"_s);
        const db::Field& code = mei->FieldByName(u"fHinCD"_s);
        const db::Field& tani = mei->FieldByName(u"fTani"_s);
        const db::Field& mSu = mei->FieldByName(u"fMSu"_s);
        for (; !mei->Eof(); mei->Next()) {
            const int k = kind.AsInteger();
            if (gyo.AsInteger() == editedGyo || (k > kGyoJido && k != kGyoTanStr)) continue;
            if (!IsItemLineNumber(LineCodeNumber(code))) continue;
            if (byUnit && tani.AsString().trimmed() != unit) continue;
            sum += GetFieldCurrency(mSu);
        }
    }
    // An edit already open is continued, so what was typed in the line before is kept.
    if (!edited.Editing()) edited.Edit();
    SetFieldCurrency(edited.FieldByName(u"fMSu"_s), sum);
    accept();
}

// ---- commands ----

void qe::RunHaniSelect(TFrmMis& window) {
    // Posted before the lines are counted, so that a line still being entered is in the table by
    // then.
    window.PostPendingEdits();
    TFrmHani1 dialog(window);
    dialog.Label1->setText(u"選択範囲"_s);
    dialog.Edit1->setText(u"1"_s);
    dialog.Edit2->setText(QString::number(ShownLineCount(window)));
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    // Cuts an end such as the kMaxGyoNo of the all-lines choice to the real count.
    const LineRange r = dialog.Range().Clamped(ShownLineCount(window));
    db::TableModel* model = window.DBGrd1->Model();
    QItemSelection selection;
    for (int row = 0; row < model->rowCount(); ++row)
        if (r.Contains(model->Value(row, u"fGyoNo"_s).toInt()))
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    window.DBGrd1->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void qe::RunSuSum(TFrmMis& window) {
    TFrmHani5 dialog(window);
    dialog.SetMaxGyo(ShownLineCount(window));
    db::Table& mei = window.TblMei();
    const int current = mei.State() == db::DataSetState::Insert
                            ? window.InsGyoNo
                            : (mei.IsEmpty() ? 1 : mei.FieldByName(u"fGyoNo"_s).AsInteger());
    dialog.Edit1->setText(u"1"_s);
    dialog.Edit2->setText(QString::number(current - 1));
    qe::RunModal(dialog);
}
