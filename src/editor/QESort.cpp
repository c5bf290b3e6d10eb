/*
 * Sorts a chosen range of estimate lines through two dialogs in turn. RunSort posts pending edits,
 * asks for a range and passes it to TFrmSort1, which shows it and can ask again. OK then checks
 * the stored rows, sorts them inside one BulkChange and rebuilds the window's tree. The range
 * lives in mRange, and SetRange is its one writer, so the labels and the sorted lines agree.
 */
#include "editor/QESort.h"
#include "widgets/WaitCursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "data/IEstimateContext.h"
#include "data/LineSort.h"
#include "data/QETbl.h"
#include "editor/BulkChange.h"
#include "editor/QE50Mis.h"
#include "editor/QEHani.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Asks for a range with the range dialog fixed to the shown lines; none when cancelled.
std::optional<LineRange> askRange(TFrmMis& window, const std::optional<LineRange>& initial) {
    // Without an initial range the two edits keep whatever the range dialog puts there itself.
    TFrmHani1 dialog(window);
    dialog.SetMaxGyo(ShownLineCount(window));
    if (initial) {
        dialog.Edit1->setText(QString::number(initial->first));
        dialog.Edit2->setText(QString::number(initial->last));
    }
    if (qe::RunModal(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.Range();
}

}  // namespace

TFrmSort1::TFrmSort1(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setObjectName(u"FrmSort1"_s);
    setWindowTitle(u"範囲指定でソート"_s);
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    LStrGyo = new QLabel;
    LEndGyo = new QLabel;
    row->addWidget(new QLabel(u"計算範囲"_s));
    row->addWidget(LStrGyo);
    row->addWidget(new QLabel(u"～"_s));
    row->addWidget(LEndGyo);
    row->addWidget(new QLabel(u"行"_s));
    row->addStretch();
    v->addLayout(row);
    CBox1 = new QCheckBox(u"数量を集計する"_s);
    CBox1->setChecked(true);
    v->addWidget(CBox1);
    auto* buttons = new QHBoxLayout;
    Button3 = new QPushButton(u"範囲変更"_s);
    Button1 = new QPushButton(u"OK"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s);
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    v->addLayout(buttons);
    connect(Button3, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button3Click(); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Clamps before storing, so the labels show the range that will really be sorted. With 12 lines, a
// range of 3 to 50 is kept as 3 to 12.
void TFrmSort1::SetRange(const LineRange& range) {
    mRange = range.Clamped(ShownLineCount(mWindow));
    LStrGyo->setText(QString::number(mRange.first));
    LEndGyo->setText(QString::number(mRange.last));
}

void TFrmSort1::Button3Click() {
    // Cancelling the range dialog gives nullopt and leaves the current range as it was.
    if (const auto r = askRange(mWindow, std::nullopt)) SetRange(*r);
}

void TFrmSort1::Button1Click() {
    if (!FrmDbm) return;
    const QString misNo = mWindow.misNo();
    const int kouNo = mWindow.CurrentKouNo();
    // Must come before the check and the sort, since both work on the table and not on text still
    // in an editor.
    mWindow.PostPendingEdits();
    if (RangeHasRangeRows(*FrmDbm, misNo, kouNo, mRange)) {
        Msg::warning(u"\r\n小計行・消費税行を含む範囲はソートできません"_s);
        // Returns without accept, so the dialog stays open and another range can be picked.
        return;
    }
    {
        // This block ends the wait cursor and the bulk change before the tree is rebuilt. An
        // exception from the sort skips Finish, the rebuild and accept.
        WaitCursor wait;
        BulkChange change(mWindow);
        change.Touch(kouNo);
        SortLineRange(*FrmDbm, misNo, kouNo, mRange, CBox1->isChecked());
        change.Finish();
    }
    mWindow.BuildTree();
    if (mWindow.DBGrd1) mWindow.DBGrd1->SelectCursorOnly();
    accept();
}

void qe::RunSort(TFrmMis& window) {
    window.PostPendingEdits();
    // The grid's selection, if there is one, is just the suggestion; cancelling here means the
    // sort dialog never appears.
    const auto range = askRange(window, SelectedLineRange(window));
    if (!range) return;
    TFrmSort1 dialog(window);
    dialog.SetRange(*range);
    qe::RunModal(dialog);
}
