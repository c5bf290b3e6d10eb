// The material summary page of the estimate window: the buttons and the string grid over the
// summary unit, the supplier list, the chart and the amount summary.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>
#include "widgets/WaitCursor.h"

#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/ZaiChart.h"
#include "db/ReadSnapshot.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/QEChart.h"
#include "editor/QEJyou.h"
#include "editor/QEKin.h"
#include "editor/ZaiMei1.h"
#include "editor/ZaiTanHen.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

const QColor kGridColor(0, 128, 0);
const QColor kCodeColor(0, 0, 128);

// Text columns go left and the rest right: name, unit, item number, both outside codes and
// supplier name. The numbers are positions in the title list of buildSummaryPage and must move
// with it.
bool leftAligned(int column) {
    return column == 1 || column == 4 || column == 14 || column == 15 || column == 16 ||
           column == 20;
}

}  // namespace

// Creates the widgets from top to bottom and connects them at the end, so filling the page starts
// no summary. wireSummaryCommands comes last because it uses the grid and two of the buttons.
void TFrmMis::buildSummaryPage() {
    Tbs4 = new QWidget;
    auto* v = new QVBoxLayout(Tbs4);
    v->setContentsMargins(2, 2, 2, 2);

    auto* Panel6 = new QWidget(Tbs4);
    Panel6->setObjectName(u"Panel6"_s);
    auto* h = new QHBoxLayout(Panel6);
    h->setContentsMargins(0, 0, 0, 0);
    // Each call appends to the row's layout, so the order of the calls is the order on screen from
    // left to right.
    auto button = [&](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, Panel6);
        b->setObjectName(name);
        h->addWidget(b);
        return b;
    };
    BtnSyukei = button(u"BtnSyukei"_s, u"集計開始"_s);
    BtnMeisai = button(u"BtnMeisai"_s, u"明  細"_s);
    BtnHinsyu = button(u"BtnHinsyu"_s, u"品　種"_s);
    BtnHinDai = button(u"BtnHinDai"_s, u"品種大分類"_s);
    BtnPrt1 = button(u"BtnPrt1"_s, u"印刷..."_s);
    Button1 = button(u"Button1"_s, u"ｸﾞﾗﾌ..."_s);
    BtnTan1 = button(u"BtnTan1"_s, u"品名・単価変更..."_s);
    BtMeisai = button(u"BtMeisai"_s, u"集計明細表示"_s);
    BtnTxt1 = button(u"BtnTxt1"_s, u"テキスト出力..."_s);
    h->addWidget(new QLabel(u"発注先"_s, Panel6));
    CbHat = new QComboBox(Panel6);
    CbHat->setObjectName(u"CbHat"_s);
    CbHat->setMinimumWidth(160);
    h->addWidget(CbHat);
    BtPrtHat = button(u"BtPrtHat"_s, u"発注書印刷..."_s);
    h->addStretch();
    // The text output comes with the export work; until then its button stays off. The
    // order sheet waits for a supplier; detail and price change for a summary row.
    for (QPushButton* b : {BtnTan1, BtMeisai, BtnTxt1, BtPrtHat}) b->setEnabled(false);
    v->addWidget(Panel6);

    auto* Panel55 = new QWidget(Tbs4);
    Panel55->setObjectName(u"Panel55"_s);
    auto* h2 = new QHBoxLayout(Panel55);
    h2->setContentsMargins(4, 0, 4, 0);
    LKouNo2 = new QLabel(Panel55);
    LKouNo2->setObjectName(u"LKouNo2"_s);
    LKouName2 = new QLabel(Panel55);
    LKouName2->setObjectName(u"LKouName2"_s);
    LKin2 = new QLabel(Panel55);
    LKin2->setObjectName(u"LKin2"_s);
    LGen2 = new QLabel(Panel55);
    LGen2->setObjectName(u"LGen2"_s);
    h2->addWidget(LKouNo2);
    h2->addWidget(LKouName2, 1);
    h2->addWidget(new QLabel(u"合　計"_s, Panel55));
    h2->addWidget(LKin2);
    h2->addWidget(new QLabel(u"("_s, Panel55));
    h2->addWidget(LGen2);
    h2->addWidget(new QLabel(u")"_s, Panel55));
    v->addWidget(Panel55);

    // The grid starts with one row that holds no items. ZaiPageShown and Button1Click take the
    // missing item at row 0, column 0 to mean that there is no summary yet.
    StrGrd1 = new QTableWidget(1, 22, Tbs4);
    StrGrd1->setObjectName(u"StrGrd1"_s);
    // The column order is a contract: the widths, leftAligned, the cells from ZaiRowCells and the
    // row tests further down all address columns by number, such as 2 for quantity, 4 for unit and
    // 5 for price.
    const QStringList titles = {
        u"コード"_s,   u"名    称"_s, u"見積数"_s,   u"原価数"_s,    u"単位"_s,      u"単   価"_s,
        u"金   額"_s,  u"原   価"_s,  u"原価金額"_s, u"粗利益"_s,    u"利益率(%)"_s, u"工　数"_s,
        u"ﾏｽﾀ単価"_s,  u"ﾏｽﾀ原価"_s,  u"品  番"_s,   u"外部ｺｰﾄﾞ1"_s, u"外部ｺｰﾄﾞ2"_s, u"定   価"_s,
        u"定価金額"_s, u"発注先"_s,   u"発注先名"_s, u"品種"_s};
    StrGrd1->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < 22; ++c)
        StrGrd1->horizontalHeaderItem(c)->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                  : Qt::AlignCenter);
    // The code column is a little wider than the form's 38: five digits of the IPA face
    // need it.
    const int widths[] = {44, 273, 53, 52, 32,  62,  71, 63, 70, 61,  55,
                          60, 60,  60, 97, 110, 107, 67, 63, 42, 148, 40};
    for (int c = 0; c < 22; ++c) StrGrd1->setColumnWidth(c, widths[c]);
    // Hidden but still filled, because Button1Click hands all 22 columns to the chart.
    StrGrd1->setColumnHidden(21, true);
    StrGrd1->verticalHeader()->hide();
    StrGrd1->verticalHeader()->setDefaultSectionSize(18);
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection colour equals the grid's green, so a chosen cell shows by its yellow focus
    // border and not by a changed background.
    StrGrd1->setStyleSheet(
        u"QTableWidget#StrGrd1 { background-color: #008000; color: white; "
        "gridline-color: #006000; selection-background-color: #008000; } "
        "QTableWidget#StrGrd1::item:focus { border: 1px solid yellow; }"_s);
    v->addWidget(StrGrd1, 1);

    connect(BtnSyukei, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnSyukeiClick(); }); });
    connect(BtnMeisai, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnMeisaiClick(ZaiMode::Meisai); }); });
    connect(BtnHinsyu, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnMeisaiClick(ZaiMode::Hinsyu); }); });
    connect(BtnHinDai, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnMeisaiClick(ZaiMode::HinDai); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    // This signal also fires when code changes the index, which is why SetHatComboBox blocks it
    // while refilling. A new supplier switches the grid back to the item list, whichever mode was
    // shown before.
    connect(CbHat, &QComboBox::currentIndexChanged, this, [this] {
        BtPrtHat->setEnabled(SupplierChosen());
        runGuarded([this] { BtnMeisaiClick(ZaiMode::Meisai); });
    });
    connect(BtnPrt1, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnPrt1Click(); }); });
    connect(BtPrtHat, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtPrtHatClick(); }); });
    wireSummaryCommands();
}

void TFrmMis::wireSummaryCommands() {
    wireSummaryExports();
    if (QAction* k6 = MenuItem(u"K6"_s)) {
        k6->setEnabled(true);
        connect(k6, &QAction::triggered, this, [this] { runGuarded([this] { K6Click(); }); });
    }
    // Follows the current cell and not the mouse, so moving with the arrow keys updates the
    // buttons too.
    connect(StrGrd1, &QTableWidget::currentCellChanged, this, [this] { StrGrd1Click(); });
    connect(StrGrd1, &QTableWidget::cellDoubleClicked, this,
            [this] { runGuarded([this] { StrGrd1DblClick(); }); });
    connect(BtnTan1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { MnZaiTanClick(); }); });
    connect(BtMeisai, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtMeisaiClick(); }); });
    if (QAction* zaiTan = MenuItem(u"MnZaiTan"_s)) {
        WireMenuItem(u"MnZaiTan"_s, [this] { MnZaiTanClick(); });
        zaiTan->setEnabled(false);  // as its button: only for a chosen summary row
    }
}

// Copies the window's current choices into one value. The condition dialog starts from it and
// BtnMeisaiClick puts it into the request, so both work from the same fields.
ZaiConditions TFrmMis::ZaiConditionsNow() const {
    ZaiConditions c;
    c.Zai1FLG = Zai1FLG;
    c.Zai2FLG = Zai2FLG;
    c.ZaiMFlg = ZaiMFlg;
    c.ZaiCD1 = ZaiCD1;
    c.ZaiKNos = mZaiKNos;
    return c;
}

// Refilling the supplier list resets the choice to none, so it has to come before the summary is
// built. With an empty first code cell the condition dialog opens; otherwise the summary is built
// again in the mode kept in StrGrd1Tag.
void TFrmMis::ZaiPageShown() {
    SetHatComboBox();
    const QTableWidgetItem* first = StrGrd1->rowCount() > 0 ? StrGrd1->item(0, 0) : nullptr;
    if (!first || first->text().isEmpty())
        BtnSyukeiClick();
    else
        BtnMeisaiClick(ZaiMode(StrGrd1Tag));
}

// Cancelling leaves the conditions and the grid untouched. On acceptance the choices are stored in
// the window first, because BtnMeisaiClick reads them back through ZaiConditionsNow.
void TFrmMis::BtnSyukeiClick() {
    TFrmJyou dialog(this, ZaiConditionsNow(), Name());
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    const ZaiConditions& c = dialog.Conditions();
    Zai1FLG = int8_t(c.Zai1FLG);
    Zai2FLG = int8_t(c.Zai2FLG);
    ZaiMFlg = int8_t(c.ZaiMFlg);
    ZaiCD1 = c.ZaiCD1;
    mZaiKNos = c.ZaiKNos;
    BtnMeisaiClick(ZaiMode::Meisai);
}

// Builds the summary for one mode and shows it. The mode is stored first, since showZaiRows and
// StrGrd1Click read it from StrGrd1Tag. The old result, the cells and the two row buttons are
// cleared before the build, so a failure leaves an empty grid and not figures from the previous
// run.
void TFrmMis::BtnMeisaiClick(ZaiMode mode) {
    StrGrd1Tag = int(mode);
    BtnTan1->setEnabled(false);
    BtMeisai->setEnabled(false);
    mZaiResult = {};
    // Gives the class totals 24 empty entries to stand until BuildZaiSummary returns and replaces
    // the whole result.
    mZaiResult.classTotals = QStringList(24, QString());
    StrGrd1->clearContents();

    int hatCD = 0;
    // Entries have the form "12 name", so the part before the first space gives 12. Index 0 is the
    // "none" entry and leaves the code at 0.
    if (CbHat->currentIndex() > 0) hatCD = CbHat->currentText().section(u' ', 0, 0).toInt();

    ZaiRequest r;
    r.misNo = Name();
    r.cond = ZaiConditionsNow();
    r.mode = mode;
    r.hatCD = hatCD;
    r.kinHa = mKinha;
    r.taniPer = mTaniPer;
    r.gSyori = gGSyori;
    r.printKey = Name() + u'z';
    {
        // The inner block ends the wait cursor once the summary is built, also when the build
        // throws.
        WaitCursor wait;
        mZaiResult = BuildZaiSummary(*FrmDbm, r);
    }
    if (mZaiResult.lines == 0) return;  // the grid stays empty, the labels as they were
    showZaiRows();
    LKouNo2->setText(mZaiResult.kouNoLabel);
    // A result without a name label leaves the earlier text in place.
    if (mZaiResult.kouNameLabel) LKouName2->setText(*mZaiResult.kouNameLabel);
    LKin2->setText(FormatFloat(u"#,##0", mZaiResult.totalKin.toDouble()));
    LGen2->setText(FormatFloat(u"#,##0", mZaiResult.totalGen.toDouble()));
    // Refilling the cells need not move the current cell, so no signal may come. The direct call
    // sets the row buttons for the new contents.
    StrGrd1Click();
}

// Puts one result row into each grid row. ZaiRowCells has to deliver at least 22 cells, because
// they are read by index. In the two class modes no row is marked yellow, even where quantity and
// price are empty.
void TFrmMis::showZaiRows() {
    const bool itemMode = StrGrd1Tag == int(ZaiMode::Meisai);
    StrGrd1->setRowCount(int(mZaiResult.rows.size()));
    for (int r = 0; r < int(mZaiResult.rows.size()); ++r) {
        const QStringList cells = ZaiRowCells(mZaiResult.rows[size_t(r)]);
        // Headings and totals stand out in the item list: no quantity, no price.
        const bool marked = itemMode && cells[2].isEmpty() && cells[5].isEmpty();
        for (int c = 0; c < 22; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment((leftAligned(c) ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
            item->setBackground(c == 0 ? kCodeColor : kGridColor);
            item->setForeground(marked ? QColor(Qt::yellow) : QColor(Qt::white));
            // The grid takes ownership of the item and deletes the one it replaces.
            StrGrd1->setItem(r, c, item);
        }
    }
}

// Lists the suppliers that occur in at least one detail line of this estimate, below a first entry
// meaning no choice.
void TFrmMis::SetHatComboBox() {
    // Adding the first entry to an empty box moves its index from -1 to 0. Unblocked, that would
    // start a summary in the middle of the refill.
    QSignalBlocker block(CbHat);
    CbHat->clear();
    CbHat->addItem(u"指定無し"_s);
    const db::TableScope hat(FrmDbm->TblHat, {});
    const db::TableScope mei(FrmDbm->TblMei, u"MeiIX2"_s);
    const db::ReadSnapshot once({&FrmDbm->TblHat});  // the suppliers as of one moment
    for (FrmDbm->TblHat.First(); !FrmDbm->TblHat.Eof(); FrmDbm->TblHat.Next()) {
        const int code = FrmDbm->TblHat.FieldByName(u"fCD"_s).AsInteger();
        if (FrmDbm->TblMei.Locate(u"fMisNo;fHatCD"_s, {Name(), code}))
            CbHat->addItem(QString::number(code) + u' ' +
                           FrmDbm->TblHat.FieldByName(u"fMei"_s).AsString());
    }
    CbHat->setCurrentIndex(0);
    // The blocked signal would normally set this button, so it is switched off by hand to match
    // the "none" entry.
    BtPrtHat->setEnabled(false);
}

// Builds the chart from the texts in the grid together with the totals of the last summary. An
// empty first code cell means there is nothing to draw.
void TFrmMis::Button1Click() {
    const QTableWidgetItem* first = StrGrd1->rowCount() > 0 ? StrGrd1->item(0, 0) : nullptr;
    if (!first || first->text().isEmpty()) {
        Msg::warning(
            u"\r\n材料集計の明細が１件もありません。ｸﾞﾗﾌを表示するには、材料集計を行ってください。"_s);
        return;
    }
    std::vector<QStringList> rows;
    for (int r = 0; r < StrGrd1->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 22; ++c) {
            const QTableWidgetItem* item = StrGrd1->item(r, c);
            // A cell without an item becomes an empty string, so each row keeps 22 entries and the
            // column numbers stay true.
            cells << (item ? item->text() : QString());
        }
        rows.push_back(cells);
    }
    std::array<QString, 4> bunMei;
    // Reads the settings fBunMei1 to fBunMei4; a missing one gives an empty name.
    for (int i = 0; i < 4; ++i)
        bunMei[size_t(i)] = mis::DrvText(u"fBunMei"_s + QString::number(i + 1));
    TFrmChr chart(BuildZaiChartData(rows, mZaiResult.classTotals, mZaiResult.groupTotals, bunMei),
                  this);
    qe::RunModal(chart);
}

void TFrmMis::K6Click() {
    TFrmKinH dialog(*this);
    qe::RunModal(dialog);
}

namespace {

QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// A lump-sum row has quantity 1 and the unit 式. The quantity is compared as text, so "1.0" would
// not match, while blanks around the unit are ignored.
bool lumpSumRow(const QTableWidget* grid, int row) {
    return cellText(grid, row, 2) == u"1"_s && cellText(grid, row, 4).trimmed() == u"式"_s;
}

}  // namespace

// Decides what the current row allows, and in item mode only. A price change needs a row below the
// first, with a price and not a lump sum; the detail needs a quantity and a code of at least four
// characters. A row with code 1234, quantity 1, unit 式 and a price therefore allows the detail but
// no price change.
void TFrmMis::StrGrd1Click() {
    const int r = StrGrd1->currentRow();
    bool change = false, lines = false;
    if (r >= 0 && StrGrd1Tag == int(ZaiMode::Meisai)) {
        change = r > 0 && !cellText(StrGrd1, r, 5).isEmpty() && !lumpSumRow(StrGrd1, r);
        lines = cellText(StrGrd1, r, 0).size() >= 4 && !cellText(StrGrd1, r, 2).isEmpty();
    }
    BtnTan1->setEnabled(change);
    BtMeisai->setEnabled(lines);
}

void TFrmMis::StrGrd1DblClick() {
    // Going through the button reuses its guarded handler and its enabled state, so a double click
    // on an unsuitable row does nothing.
    if (BtnTan1->isEnabled()) BtnTan1->click();
}

void TFrmMis::BtMeisaiClick() {
    const int r = StrGrd1->currentRow();
    if (r < 0) return;
    TFrZaiMei dialog(*this);
    // The print copy numbers the grid's rows from 1.
    dialog.SetZairyoMode(r + 1, lumpSumRow(StrGrd1, r));
    qe::RunModal(dialog);
}

// Reached from the button, a double click and the menu. The test of BtnTan1 applies the row rules
// of StrGrd1Click to each of these ways in.
void TFrmMis::MnZaiTanClick() {
    const int r = StrGrd1->currentRow();
    if (r < 0 || !BtnTan1->isEnabled()) return;
    // Taken before the dialog opens, so that the same node and its detail can be shown again
    // afterwards.
    const int shown = CurrentKouNo();
    QStringList cells;
    for (int c = 0; c < StrGrd1->columnCount(); ++c) cells << cellText(StrGrd1, r, c);
    TFrZaiTan1 dialog(*this);
    dialog.SetRow(cells, r + 1);
    // The flag is raised here at once and its old value kept. Scope exits run in reverse order, so
    // showAgain selects the tree node while the flag is still set, and only then is the flag put
    // back.
    const ScopeExit quiet([this, was = std::exchange(TreeSetFlg, true)] { TreeSetFlg = was; });
    const ScopeExit showAgain([this, shown] {
        try {
            if (QTreeWidgetItem* node = TreeNodeOf(shown)) Tree1->setCurrentItem(node);
            SetMeisai(shown);
        } catch (...) {
            // This runs inside a destructor, where an escaping exception would end the program, so
            // it is reported here.
            reportCurrentException();
        }
    });
    // Both scope exits also run after a cancel; only the rebuild below is skipped.
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    if (PgcMis->currentIndex() != 2) ShowPage(2);
    // Item mode is the one in which a price change can start. The rebuild finishes before the
    // scope exits bring back the earlier detail.
    BtnMeisaiClick(ZaiMode::Meisai);
}
