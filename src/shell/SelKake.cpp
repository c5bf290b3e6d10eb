/*
 * Builds a modal dialog around a small grid, fills the grid from two tables, and turns the current
 * row into the public result fields when OK is pressed. The chooser at the end makes one dialog
 * per request and copies those fields out after the modal run. Value cells carry their text twice,
 * formatted for display and raw under a role of its own; OK reads the raw text, so rounding on
 * screen does not alter the result. Row 0 is the heading, so the row numbers 1 to 5 double as the
 * factor numbers.
 */
#include "shell/SelKake.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "widgets/Choosers.h"
#include "widgets/ScreenDpi.h"

namespace qe {

namespace {
constexpr int kRows = 6;  // heading + five factors
// Keeps the unformatted value in the same item as the displayed text; Qt leaves the roles from
// UserRole upward to the application.
constexpr int kValueRole = Qt::UserRole + 1;

// "0.0000" and the like: the number of zeros after the point.
QString formatValue(const QString& fmt, const QString& raw) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    // Text that is no number is shown unchanged, and so is any text while no format is set.
    if (!ok || fmt.isEmpty()) return raw;
    const int dot = fmt.indexOf(u'.');
    // "0.0000" has 6 characters with the point at index 1, so 6 - 1 - 1 = 4 decimals; a format
    // without a point gives none.
    return QString::number(v, 'f', dot < 0 ? 0 : int(fmt.size() - dot - 1));
}
}  // namespace

TFrSelKake::TFrSelKake(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"歩掛選択"_s);
    StrSelGrd1 = new QTableWidget(kRows, 3, this);
    StrSelGrd1->horizontalHeader()->hide();
    StrSelGrd1->verticalHeader()->hide();
    StrSelGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrSelGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    StrSelGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrSelGrd1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each cell of the three columns gets its item here, because the heading set-up, SetKakeValue
    // and fitToGrid use item(r, c) without a null test.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 3; ++c) StrSelGrd1->setItem(r, c, new QTableWidgetItem);
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* h = StrSelGrd1->item(0, c);
        // Leaving out the selectable flag keeps the heading from being selected as a choice;
        // BtOKClick still tests for row 0.
        h->setFlags(Qt::ItemIsEnabled);
        h->setBackground(palette().button());
        h->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                   : Qt::Alignment(Qt::AlignCenter));
    }
    StrSelGrd1->item(0, 1)->setText(u"名  称"_s);
    // The first factor is current from the start, so OK pressed at once has a row to read.
    StrSelGrd1->setCurrentCell(1, 0);

    EdKake1 = new QLineEdit(this);
    EdKake2 = new QLineEdit(this);
    EdKake1->setReadOnly(true);
    EdKake2->setReadOnly(true);
    LbMsg1 = new QLabel(this);
    LbMsg2 = new QLabel(this);
    CkDef = new QCheckBox(u"ﾃﾞﾌｫﾙﾄにする"_s, this);
    BtOK = new QPushButton(u"OK"_s, this);
    BtCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    BtOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbMsg1);
    layout->addWidget(LbMsg2);
    layout->addWidget(StrSelGrd1);
    auto* item = new QHBoxLayout;
    item->addWidget(new QLabel(u"品名"_s, this));
    item->addWidget(EdKake1);
    item->addWidget(EdKake2, 1);
    layout->addLayout(item);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CkDef);
    buttons->addStretch();
    buttons->addWidget(BtOK);
    buttons->addWidget(BtCancel);
    layout->addLayout(buttons);

    connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
    // Goes straight to the base class; the reject() override is for the Esc key and the window's
    // close button.
    connect(BtCancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(StrSelGrd1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row > 0) BtOKClick();
    });
}

// Returns the raw value where one was stored, else the displayed text: a cell showing "1.5000" for
// a stored "1.5" gives "1.5". An absent item gives an empty string.
QString TFrSelKake::CellText(int row, int col) const {
    const QTableWidgetItem* it = StrSelGrd1->item(row, col);
    if (!it) return {};
    const QVariant raw = it->data(kValueRole);
    return raw.isValid() ? raw.toString() : it->text();
}

void TFrSelKake::SetCellText(int row, int col, const QString& text) {
    // Writing beyond the last column widens the grid, which the kinds using columns 3 and 4 need
    // since the constructor makes only three. The cells added this way have no item until they are
    // written.
    if (col >= StrSelGrd1->columnCount()) StrSelGrd1->setColumnCount(col + 1);
    QTableWidgetItem* it = StrSelGrd1->item(row, col);
    if (!it) StrSelGrd1->setItem(row, col, it = new QTableWidgetItem);
    const bool value =
        row > 0 && (col >= 2 || (FormKind == Kind::AllColumns && col != 1 && col != 0));
    if (value) {
        // The raw text is stored before formatting. The display is made once, with the FmtStr of
        // this moment; a later change of FmtStr does not redraw it.
        it->setData(kValueRole, text);
        it->setText(formatValue(FmtStr, text));
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        it->setText(text);
        it->setTextAlignment(col == 0 ? Qt::Alignment(Qt::AlignCenter)
                                      : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Names and values come from separate sources: the names from the item-kind record, the values
// from the line. When the record is not found or the line is missing or closed, the cells it would
// fill keep what they held.
void TFrSelKake::SetKakeValue(int16_t myHsyCD, db::Table* line, const QString& /*myHinCD*/) {
    StrSelGrd1->item(0, 2)->setText(u"歩掛"_s);
    LbMsg1->setText(u"歩掛を選択してください。"_s);
    // Must be set before the value cells are written below, since SetCellText formats with it
    // immediately.
    FmtStr = u"0.0000"_s;
    if (FrmDbm) {
        db::Table& hsy = FrmDbm->TblHsy;
        const db::TableScope held(hsy);
        if (hsy.Locate(u"fCD"_s, {myHsyCD}))
            for (int i = 1; i <= 5; ++i)
                SetCellText(i, 1, hsy.FieldByName(u"fKakeMei"_s + QString::number(i)).AsString());
    }
    if (line && line->Active()) {
        EdKake1->setText(line->FieldByName(u"fHinCD"_s).AsString());
        EdKake2->setText(line->FieldByName(u"fMei"_s).AsString());
        for (int i = 1; i <= 5; ++i) {
            const db::Field& f = line->FieldByName(u"fMKake"_s + QString::number(i));
            // A null factor is skipped, so its cell stays blank instead of showing "0.0000".
            if (!f.IsNull()) SetCellText(i, 2, GetFieldCurrency(f).toString());
        }
    }
    for (int i = 1; i <= 5; ++i) SetCellText(i, 0, QString::number(i));
    // Comes last because it measures the texts just written.
    fitToGrid();
}

void TFrSelKake::fitToGrid() {
    StrSelGrd1->resizeColumnToContents(0);
    const QFontMetrics fm(StrSelGrd1->font());
    int nameWidth = 0;
    for (int r = 0; r < kRows; ++r)
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(StrSelGrd1->item(r, 1)->text()));
    // The name column is a fifth wider than its longest text, with a floor that scales with the
    // screen: 100 pixels of text give 120, and a ScreenDots of 144 raises the floor from 50 to 75.
    StrSelGrd1->setColumnWidth(
        1, std::max(int(std::lround(nameWidth * 1.2)), 50 * ScreenDots(this) / 96));
    for (int c = 2; c < StrSelGrd1->columnCount(); ++c) StrSelGrd1->resizeColumnToContents(c);
    int width = 4, height = 4;
    for (int c = 0; c < StrSelGrd1->columnCount(); ++c) width += StrSelGrd1->columnWidth(c);
    for (int r = 0; r < kRows; ++r) height += StrSelGrd1->rowHeight(r);
    // The vertical scroll bar is off, so the minimum height must cover all rows; the equal maximum
    // stops the grid from growing past its last row.
    StrSelGrd1->setMinimumSize(width, height);
    StrSelGrd1->setMaximumHeight(height);
    adjustSize();
}

void TFrSelKake::SetCancelVisible(bool visible) {
    BtCancel->setVisible(visible);
}

void TFrSelKake::reject() {
    // QDialog routes Esc and the close button through reject(), so ignoring the call here keeps
    // the dialog open.
    if (BtCancel->isVisible()) QDialog::reject();  // without "ｷｬﾝｾﾙ" only OK closes
}

void TFrSelKake::BtOKClick() {
    // The results are cleared first so that nothing from an earlier press survives. The dialog is
    // accepted in any case; a caller tells from SelCD 0 that no factor was taken.
    SelCD = 0;
    SelValue = {};
    MasValue = {};
    SelName.clear();
    const int row = StrSelGrd1->currentRow();
    // Writes to out only when the text parses, so a failed read leaves the cleared value in place.
    const auto value = [this, row](int col, Currency& out) {
        bool ok = false;
        const Currency v = Currency::parse(CellText(row, col), &ok);
        if (ok) out = v;
        return ok;
    };
    if (row > 0) {
        if (FormKind == Kind::Factors) {
            // Here the value decides: row 3 with a readable factor gives SelCD 3, while an
            // unreadable one leaves 0, although SelName is still filled.
            if (value(2, SelValue)) SelCD = int16_t(row);
        } else if (FormKind == Kind::FactorAndMaster) {
            // In this layout the row alone decides; SelCD is set even if one or both values cannot
            // be read.
            value(2, SelValue);
            value(3, MasValue);
            SelCD = int16_t(row);
        } else if (FormKind == Kind::CodeColumn) {
            // Reading the raw text matters here: a code 3 written through SetCellText may show as
            // "3.0000", which toInt would turn into 0.
            SelCD = int16_t(CellText(row, 4).trimmed().toInt());
        }
        SelName = CellText(row, 1);
    }
    accept();
}

KakeChoice TFrSelKakeChooser::ChooseKake(const KakeRequest& request) {
    TFrSelKake dlg(mParent);
    dlg.FormKind = TFrSelKake::Kind::Factors;
    // Must precede the message texts below, because SetKakeValue writes its own text into LbMsg1.
    dlg.SetKakeValue(request.myHsyCD, request.line, request.myHinCD);
    if (!request.msg1.isEmpty()) dlg.LbMsg1->setText(request.msg1);
    if (!request.msg2.isEmpty()) dlg.LbMsg2->setText(request.msg2);
    dlg.SetCancelVisible(request.cancelVisible);
    KakeChoice c;
    // Any other way out returns the untouched default choice, without the accepted mark.
    if (RunModal(dlg) != QDialog::Accepted) return c;
    c.accepted = true;
    c.row = dlg.StrSelGrd1->currentRow();
    c.SelCD = dlg.SelCD;
    c.SelValue = dlg.SelValue;
    c.MasValue = dlg.MasValue;
    c.SelName = dlg.SelName;
    c.makeDefault = dlg.CkDef->isChecked();
    return c;
}

}  // namespace qe
