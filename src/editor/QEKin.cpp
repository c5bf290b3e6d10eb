/*
 * Builds a read-only dialog with a two-column table of labels and amounts and a close button. All
 * the work happens once in the constructor: the header row, the four optional class names and the
 * window's mKinha go to AmountSummaryRows, and the returned rows become table cells. Nothing
 * refreshes afterwards, so changed figures need a new dialog.
 */
#include "editor/QEKin.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/AmountSummary.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrmKinH::TFrmKinH(TFrmMis& window) : QDialog(&window) {
    setObjectName(u"FrmKinH"_s);
    setWindowTitle(u"金額表示"_s);
    // An entry stays nullopt when its field fBunMei1 to fBunMei4 yields an invalid QVariant, which
    // keeps a missing name distinct from an empty one.
    std::array<std::optional<QString>, 4> bunMei;
    for (int i = 0; i < 4; ++i)
        if (const QVariant v = mis::DrvField(u"fBunMei"_s + QString::number(i + 1)); v.isValid())
            bunMei[size_t(i)] = v.toString();
    const std::vector<AmountSummaryRow> rows =
        AmountSummaryRows(window.TblKen(), bunMei, window.mKinha);

    const int rowHeight = 24;
    StrKinH = new QTableWidget(int(rows.size()), 2, this);
    StrKinH->setObjectName(u"StrKinH"_s);
    StrKinH->horizontalHeader()->hide();
    StrKinH->verticalHeader()->hide();
    StrKinH->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrKinH->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StrKinH->setFocusPolicy(Qt::NoFocus);
    StrKinH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrKinH->setSelectionMode(QAbstractItemView::NoSelection);
    StrKinH->setColumnWidth(0, 100);
    StrKinH->setColumnWidth(1, 100);
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < int(rows.size()); ++r) {
        StrKinH->setRowHeight(r, rowHeight);
        auto* label = new QTableWidgetItem(u' ' + rows[size_t(r)].label);
        label->setBackground(face);
        label->setForeground(palette().color(QPalette::ButtonText));
        label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        StrKinH->setItem(r, 0, label);
        auto* value = new QTableWidgetItem(rows[size_t(r)].value + u' ');
        // Class rows get a green value cell, the others a navy one.
        value->setBackground(rows[size_t(r)].classRow ? QColor(0, 128, 0) : QColor(0, 0, 128));
        value->setForeground(Qt::white);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StrKinH->setItem(r, 1, value);
    }
    const int frame = 2 * StrKinH->frameWidth();
    // With headers hidden and scroll bars off, the widget must hold all rows exactly or some would
    // be unreachable. Two columns of 100 make the 200; 6 rows need 6 * 24 = 144 pixels plus the
    // frame.
    StrKinH->setFixedSize(200 + frame, rowHeight * int(rows.size()) + frame);

    BtClose = new QPushButton(u"閉じる"_s, this);
    BtClose->setObjectName(u"BtClose"_s);
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(StrKinH);
    v->addSpacing(8);
    v->addWidget(BtClose, 0, Qt::AlignHCenter);
    v->setSizeConstraint(QLayout::SetFixedSize);
}
