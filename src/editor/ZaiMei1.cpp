/*
 * Lists the estimate lines that were summed into one row of the material summary and lets the user
 * edit them in the estimate window. The constructor sets up the table, its display formats and the
 * grid; SetZairyoMode must follow, as it chooses the row and narrows the table by range and
 * filter. BtEditClick goes from the selected list row to the real line in the window, runs the
 * properties dialog there and copies the result back into the print copy. The print copy and the
 * estimate are separate tables, linked by item number and line number.
 */
#include "editor/ZaiMei1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Formats a number stored as text: "1234.50" under "#,##0.###" becomes "1,234.5". Text that is not
// a number comes back exactly as stored, untrimmed, so odd data stays visible.
QString formatted(const QString& stored, const char16_t* mask) {
    const QString t = stored.trimmed();
    if (t.isEmpty() || t == u"0"_s) return t;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? FormatFloat(mask, v) : stored;
}

// The line fields the list row takes over after the properties dialog; the code and the kind
// too, so that the print copy never names a line under a code it no longer has.
const char16_t* const kCopiedBack[] = {u"fHinsyu", u"fMei",    u"fMSu",   u"fTani",  u"fKin",
                                       u"fKake",   u"fHinban", u"fHatCD", u"fBikou", u"fBikou2",
                                       u"fMTan",   u"fMGen",   u"fHinCD", u"fGyoKu"};

}  // namespace

QString TFrZaiMei::QuantityText(const QString& stored) {
    return formatted(stored, u"#,##0.###");
}

QString TFrZaiMei::PriceText(const QString& stored) {
    return formatted(stored, u"#,##0.#");
}

TFrZaiMei::TFrZaiMei(TFrmMis& window)
    : QDialog(&window), mWindow(window), mTblZMei(FrmDbm->DbPrv, u"M10PrtMei.DB"_s) {
    setObjectName(u"FrZaiMei"_s);
    setWindowTitle(u"材料集計　集計明細表示"_s);
    resize(980, 420);
    EditLine = [this] { return mWindow.MnMEditClick(); };

    mTblZMei.Open();
    auto text = [](const char16_t* mask) {
        return [mask](db::Field& f, QString& out, bool) { out = formatted(f.AsString(), mask); };
    };
    mTblZMei.FieldByName(u"fMSu"_s).OnGetText = text(u"#,##0.###");
    mTblZMei.FieldByName(u"fMTan"_s).OnGetText = text(u"#,##0.#");
    mTblZMei.FieldByName(u"fKin"_s).OnGetText = text(u"#,##0.#");
    // A null stays blank instead of being read as a number; 0.5 shows as "0.5000", and the third
    // section of the mask is the one for zero.
    mTblZMei.FieldByName(u"fKake"_s).OnGetText = [](db::Field& f, QString& out, bool) {
        out = f.IsNull() ? QString() : FormatFloat(u"0.0000;;#.####", f.AsFloat());
    };
    mTblZMei.OnFilterRecord = [this](db::Table& t) { return TblZMeiFilterRecord(t); };

    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // Widths from the fields' display widths in characters.
    auto px = [](int chars) { return chars * 7 + 8; };
    mModel = new db::TableModel(mTblZMei, this);
    mModel->SetColumns({
        {u"fKouNo"_s, u"工事"_s, px(4), true, right},
        {u"fGyoNo"_s, u"行"_s, px(4), true, right},
        {u"fHinsyu"_s, u"品種"_s, px(5), true, right},
        {u"fHinCD"_s, u"コード"_s, px(6), true, left},
        {u"fMei"_s, u"品名"_s, px(56), true, left},
        {u"fMSu"_s, u"数量"_s, px(8), true, right},
        {u"fTani"_s, u"単位"_s, px(4), true, left},
        {u"fMTan"_s, u"単価"_s, px(10), true, right},
        {u"fKin"_s, u"金額"_s, px(12), true, right},
        {u"fKake"_s, u"歩掛"_s, px(9), true, right},
        {u"fHinban"_s, u"品番"_s, px(26), true, left},
        {u"fHatCD"_s, u"発注先"_s, px(5), true, right},
        {u"fBikou"_s, u"備考"_s, px(30), true, left},
        {u"fBikou2"_s, u"備考２"_s, px(30), true, left},
        {u"fGyoKu"_s, u"区"_s, px(2), true, right},
    });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 4, 4, 4);
    BtEdit = new QPushButton(u"編集"_s, this);
    BtClose = new QPushButton(u"閉じる"_s, this);
    top->addWidget(BtEdit);
    top->addWidget(BtClose);
    top->addStretch();
    v->addLayout(top);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setModel(mModel);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setFixedWidth(12);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < int(mModel->Columns().size()); ++c)
        DBGrid1->setColumnWidth(c, mModel->Columns()[size_t(c)].width);
    v->addWidget(DBGrid1, 1);

    auto edit = [this] { runGuarded([this] { BtEditClick(); }); };
    connect(BtEdit, &QPushButton::clicked, this, edit);
    connect(DBGrid1, &QTableView::doubleClicked, this, edit);
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrZaiMei::~TFrZaiMei() {
    // The view goes before its model and the model before the table it reads. Left to Qt, both
    // would be deleted by the base class, after the member mTblZMei is already gone.
    delete DBGrid1;
    DBGrid1 = nullptr;
    delete mModel;
    mModel = nullptr;
    try {
        if (mTblZMei.Editing()) mTblZMei.Cancel();
        mTblZMei.SetFiltered(false);
        mTblZMei.Close();
    } catch (...) {
        // An exception must not leave a destructor, as that would end the program, so it is
        // reported here.
        reportCurrentException();
    }
}

bool TFrZaiMei::TblZMeiFilterRecord(db::Table& t) const {
    if (t.FieldByName(u"fOverP1"_s).AsInteger() != gRow) return false;
    if (!gSikiFlg) return true;
    // The quantity is compared as text: "1" matches but "1.0" does not. The unit is trimmed first,
    // so padding around "式" does not matter.
    return t.FieldByName(u"fMSu"_s).AsString() == u"1"_s &&
           t.FieldByName(u"fTani"_s).AsString().trimmed() == u"式"_s;
}

void TFrZaiMei::SetZairyoMode(int myRow, bool mySikiFlg) {
    // Both values are set before the filter is switched on below, because TblZMeiFilterRecord
    // reads them for each record it tests.
    gSikiFlg = mySikiFlg;
    gRow = myRow;
    const QString key = mWindow.misNo() + u'z';
    mTblZMei.Close();
    mTblZMei.SetIndexName(u"ix2"_s);
    mTblZMei.Open();
    // Equal bounds on the first part of the index keep just this estimate's records whose key ends
    // in "z"; the filter then has fewer records to test.
    mTblZMei.SetRange({key}, {key});
    mTblZMei.SetFiltered(true);
    mTblZMei.First();
    // The grid shows the model's rows, so they are read again once range and filter are in place.
    mModel->Reload();
    if (mModel->rowCount() > 0) DBGrid1->setCurrentIndex(mModel->index(0, 0));
}

void TFrZaiMei::BtEditClick() {
    if (mModel->rowCount() == 0) return;
    int row = DBGrid1->currentIndex().row();
    // With no current cell the first row is taken.
    if (row < 0) row = 0;
    // Moves the table's cursor to the grid row, so that the two numbers read next belong to the
    // line the user sees.
    if (!mModel->GotoRow(row)) return;
    const int n = mTblZMei.FieldByName(u"fKouNo"_s).AsInteger();
    const int gyoNo = mTblZMei.FieldByName(u"fGyoNo"_s).AsInteger();

    TFrmMis& w = mWindow;
    if (!w.ItemShown() || n != w.CurrentKouNo()) {
        // The tree's change event shows the item on the lines page.
        QTreeWidgetItem* node = w.TreeNodeOf(n);
        if (!node) return;
        w.Tree1->setCurrentItem(node);
        // Selecting a node that is already current raises no change event, so the item is loaded
        // directly when it is still not the one shown.
        if (!w.ItemShown() || n != w.CurrentKouNo()) w.SetMeisai(n);
    }
    if (w.PgcMis->currentIndex() != 1) w.ShowPage(1);

    db::Table& line = w.TblMei();
    // The line may have been deleted or renumbered since the summary was made; then there is
    // nothing to edit.
    if (!line.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w.misNo(), n, gyoNo})) return;
    if (w.DBGrd1) w.DBGrd1->SelectCursorOnly();
    if (!EditLine || !EditLine()) return;

    // The properties dialog has run in between, so the cursor is put on the row again before
    // anything is written.
    if (!mModel->GotoRow(row)) return;
    mTblZMei.Edit();
    try {
        // Fields are copied by name, so each name in the list must exist in both tables.
        for (const char16_t* name : kCopiedBack) {
            const QString f = QString::fromUtf16(name);
            mTblZMei.FieldByName(f).SetValue(line.FieldByName(f).Value());
        }
        mTblZMei.Post();
    } catch (...) {
        // Drops the half-copied record so that the table does not stay in edit state, then lets
        // the caller handle the error.
        if (mTblZMei.Editing()) mTblZMei.Cancel();
        throw;
    }
    mModel->Reload();
    // The edit can take the line out of the list, for instance when a lump-sum line gets quantity
    // 2. If row 4 was the last of five, four rows remain and row 3 is selected; with none left the
    // result is -1 and nothing is selected.
    const int shown = std::min(row, mModel->rowCount() - 1);
    if (shown >= 0) DBGrid1->setCurrentIndex(mModel->index(shown, 0));
}
