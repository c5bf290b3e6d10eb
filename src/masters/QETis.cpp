/*
 * Builds a window with two grids, groups above and customers below, over two tables that are
 * edited side by side. With the group pane shown, each move in the group grid goes through
 * followGroup, which sets the customer table's range to that group's code; with it hidden, the
 * customers are listed without a range. SetGrpMode switches between the two by closing and
 * reopening both tables, so pending rows have to be stored first. Column layouts are read from two
 * files at the start and written back by FormClose, unless a reset was asked for.
 */
#include "masters/QETis.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "data/GridColumnFile.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/ChoiceField.h"
#include "platform/Msg.h"
#include "platform/RegistryStore.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"
#include "widgets/ScreenDpi.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// The digit at the head of each text is the rounding code, within the range 1 to 3 set on fHasu.
// The grid's pick list and the field's choices share this list, so both show the same texts.
const QStringList kHasu = {u"１ 四捨五入"_s, u"２ 切り捨て"_s, u"３ 切り上げ"_s};

// Built once on first use. The list gives the default layout, the grid columns and the field
// labels, so a new column has to be added only here.
const std::vector<MasterColumn>& tisColumns() {
    static const std::vector<MasterColumn> k = {
        {u"fTeiCD"_s, u"コード"_s, u"得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"_s, 40, true},
        {u"fTei1"_s, u"提出先上段"_s, u"提出先名（上）入力（全角３２文字以内）"_s, 180},
        {u"fTei2"_s, u"提出先下段"_s, u"提出先名（下）入力（全角３２文字以内）"_s, 180},
        {u"fAdd1"_s, u"住所１"_s, u"住所１ 入力（全角３２文字以内）"_s, 180},
        {u"fAdd2"_s, u"住所２"_s, u"住所２ 入力（全角３２文字以内）"_s, 180},
        {u"fTel1"_s, u"電話１"_s, u"電話１ 入力（半角１５文字以内）"_s, 100, true},
        {u"fTel2"_s, u"電話２"_s, u"電話２ 入力（半角１５文字以内）"_s, 100, true},
        {u"fYubin"_s, u"郵便番号"_s, u"郵便番号 入力（999-9999）"_s, 70, true},
        {u"fTRitsu"_s, u"単価率"_s, u"単価率 入力（０～３００）％"_s, 40, true},
        {u"fHasu"_s, u"端数処理"_s,
         u"単価率 計算時の端数処理（１‥四捨五入／２‥切り捨て／３‥切り上げ）"_s, 90, true},
        {u"fCD2"_s, u"グループ"_s, u"グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 55,
         true},
    };
    return k;
}

const std::vector<MasterColumn>& grpColumns() {
    static const std::vector<MasterColumn> k = {
        {u"fCD"_s, u"コード"_s, u"グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 40, true},
        {u"fMei"_s, u"名称"_s, u"グループ名 入力（全角３２文字以内）"_s, 240},
    };
    return k;
}

// The built-in layout: all columns of the list visible, in list order and at their own widths.
std::vector<GridColumnLayout> defaultsOf(const std::vector<MasterColumn>& columns) {
    std::vector<GridColumnLayout> out;
    for (const MasterColumn& c : columns) out.push_back({c.field, true, c.width});
    return out;
}

// The columns a layout file asks for, in its order and widths; the defaults without it.
std::vector<GridColumn> gridColumns(const std::vector<MasterColumn>& columns, const QString& file,
                                    const QString& keyField, double ratio) {
    std::vector<GridColumn> out;
    for (const GridColumnLayout& l : ReadGridColumns(file, defaultsOf(columns), keyField, ratio)) {
        if (!l.visible) continue;
        // An entry whose field is not in the list adds no column. Title, hint and alignment come
        // from the list, while the layout decides only order, width and visibility.
        for (const MasterColumn& c : columns) {
            if (c.field != l.field) continue;
            GridColumn g = c.gridColumn();
            g.width = l.width;
            g.titleAlign = 0;
            if (c.field == u"fHasu"_s) g.pickList = kHasu;
            out.push_back(std::move(g));
        }
    }
    return out;
}

// The grid's columns as they stand, then those it does not show.
std::vector<GridColumnLayout> layoutOf(const TQEGrid& grid,
                                       const std::vector<MasterColumn>& columns) {
    std::vector<GridColumnLayout> out;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        out.push_back({grid.Columns()[size_t(i)].field, true, grid.ColumnWidth(i)});
    // Hidden columns are kept in the layout as invisible, with their built-in width, so they are
    // not lost when it is written back.
    for (const MasterColumn& c : columns)
        if (grid.FindColumn(c.field) < 0) out.push_back({c.field, false, c.width});
    return out;
}

// A column whose field the table lacks is passed over.
void setLabels(db::Table& t, const std::vector<MasterColumn>& columns) {
    for (const MasterColumn& c : columns)
        if (db::Field* f = t.FindField(c.field)) f->SetDisplayLabel(c.title);
}

// Needs an open table, since the limits are put on its field objects.
void setRange(db::Table& t, const QString& field, int lo, int hi, bool required) {
    db::Field& f = t.FieldByName(field);
    f.SetMinValue(lo);
    f.SetMaxValue(hi);
    f.SetRequired(required);
}

}  // namespace

TFrmTis::TFrmTis(QWidget* owner, db::Database& db, const QString& layoutFolder)
    : TFrmMaster(owner, db, u"M8TIS.DB"_s, CountAt::Panel),
      mGrp(std::make_unique<db::Table>(db, u"M8GRP.DB"_s)),
      mFolder(layoutFolder) {
    setWindowTitle(u"提出先設定"_s);
    resize(900, 560);
    // The screen's scale against 96 dots per inch, for example 1.5 at 144 dots. FormClose passes
    // the same measure when it writes the widths, so reading and writing must stay in step.
    const double ratio = ScreenDots(this) / 96.0;
    DBGrd1->SetColumns(gridColumns(tisColumns(), tisFile(), u"fTeiCD"_s, ratio));

    // The group pane above the customers, behind a splitter.
    DBGrd2 = new TQEGrid(this);
    DBGrd2->setObjectName(u"DBGrd2"_s);
    mGrpModel = new db::TableModel(*mGrp, DBGrd2);
    DBGrd2->SetModel(mGrpModel);
    DBGrd2->SetEditing(true);
    DBGrd2->SetStartColumn(0);
    DBGrd2->SetNewRowsAtStart(true);
    DBGrd2->SetAlwaysShowEditor(true);
    DBGrd2->SetColumns(gridColumns(grpColumns(), grpFile(), u"fCD"_s, ratio));
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(u"Splitter1"_s);
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(u"Panel2"_s);
    auto* top = new QVBoxLayout(Panel2);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new QLabel(u"グループ"_s, Panel2));
    top->addWidget(DBGrd2, 1);
    auto* bottom = new QWidget(Splitter1);
    auto* lower = new QVBoxLayout(bottom);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(new QLabel(u"提出先"_s, bottom));
    // replaceWidget returns the layout item that held the grid and leaves it to the caller, hence
    // the delete. The grid itself lives on and moves into the lower pane next.
    delete layout()->replaceWidget(DBGrd1, Splitter1);
    lower->addWidget(DBGrd1, 1);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(bottom);
    Splitter1->setSizes({200, 300});
    // The group pane cannot be dragged shut; it is hidden only through SpGrp1, so the button and
    // the mode agree with what is on screen.
    Splitter1->setCollapsible(0, false);

    // The navigator, the pane switch and the reset sit at the bottom with the close button.
    auto* buttons = static_cast<QBoxLayout*>(buttonRow()->layout());
    DBNavigator1->setParent(buttonRow());
    buttons->insertWidget(0, DBNavigator1);
    SpGrp1 = new QPushButton(u"グループ表示"_s, buttonRow());
    SpGrp1->setCheckable(true);
    Button2 = new QPushButton(u"表示を初期状態に戻す"_s, buttonRow());
    for (QPushButton* b : {SpGrp1, Button2}) b->setAutoDefault(false);
    buttons->insertWidget(1, SpGrp1);
    buttons->insertWidget(2, Button2);
    connect(SpGrp1, &QPushButton::clicked, this, [this] { runGuarded([this] { SpGrp1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { Button2Click(); }); });

    // The navigator and the hint follow the grid that has the focus.
    auto enter = [this](TQEGrid* grid, db::TableModel* model) {
        DBNavigator1->SetDataSource(&model->Source());
        // With no column selected the index is negative and the first column's hint is used; a
        // grid without columns shows none.
        const int c = grid->SelectedIndex();
        const int column = c >= 0 ? c : 0;
        if (column < grid->ColumnCount()) ShowHint(grid->Columns()[size_t(column)].hint);
    };
    DBGrd1->OnEnter = [this, enter] { enter(DBGrd1, &Model()); };
    DBGrd2->OnEnter = [this, enter] { enter(DBGrd2, mGrpModel); };
    // The group grid moves with the customers' list too: its hint counts only while it is
    // where the user types.
    DBGrd2->OnHint = [this](const QString& hint) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == DBGrd2 || DBGrd2->isAncestorOf(focus))) ShowHint(hint);
    };

    db::Table& tis = Tbl();
    // Opened here so that the fields exist for the labels, ranges and handlers below. SetGrpMode
    // closes both tables and opens them again in the order the mode needs.
    mGrp->Open();
    tis.Open();
    setLabels(tis, tisColumns());
    setLabels(*mGrp, grpColumns());
    setRange(tis, u"fTeiCD"_s, 1, 9999, true);
    setRange(tis, u"fTRitsu"_s, 0, 300, false);
    setRange(tis, u"fHasu"_s, 1, 3, false);
    setRange(tis, u"fPNo"_s, 0, 255, false);
    setRange(tis, u"fCD2"_s, 0, 999, false);
    setRange(*mGrp, u"fCD"_s, 0, 999, true);
    // Clearing the rate stores 100, the same value a new customer starts with, instead of leaving
    // it empty.
    tis.FieldByName(u"fTRitsu"_s).OnSetText = [](db::Field& f, const QString& text) {
        f.SetAsInteger(text.isEmpty() ? 100 : TextToInt(text));
    };
    AttachChoices(tis.FieldByName(u"fHasu"_s), kHasu);
    tis.OnNewRecord = [this](db::Table& t) {
        t.FieldByName(u"fTRitsu"_s).SetAsInteger(100);
        // A customer added under a group belongs to it.
        if (mGroupMode && mGrp->Active() && !mGrp->IsEmpty() &&
            !mGrp->FieldByName(u"fCD"_s).IsNull())
            t.FieldByName(u"fCD2"_s).SetAsInteger(mGrp->FieldByName(u"fCD"_s).AsInteger());
    };
    // A customer without a group is stored with group 0, not null. As 0 is also a permitted group
    // code, a group row with that code lists these customers.
    tis.BeforePost = [](db::Table& t) {
        if (db::Field& g = t.FieldByName(u"fCD2"_s); g.IsNull()) g.SetAsInteger(0);
    };
    tis.AfterPost = [this](db::Table&) { ShowCount(); };
    tis.AfterDelete = [this](db::Table&) { ShowCount(); };
    mGrp->AfterPost = [this](db::Table&) { ShowCount(); };
    mGrp->AfterDelete = [this](db::Table&) { ShowCount(); };
    // A notice without a field, or one about the code, can mean another group, so the customers
    // follow it. A change to the group's name alone leaves their list as it is.
    connect(&mGrpModel->Source(), &db::DataSource::dataChanged, this, [this](db::Field* f) {
        if (!f || f->FieldName() == u"fCD"_s) followGroup();
        if (Tbl().Active()) ShowCount();
    });

    // The pane is off when nothing is stored yet. SetGrpMode reads the state from the button, so
    // the button is set first; setChecked does not emit clicked, so SpGrp1Click does not run here.
    SpGrp1->setChecked(RegistryStore().ReadInteger(u"GrpFlg"_s, 0) != 0);
    SetGrpMode();
    ShowCount();
    if (DBGrd1->ColumnCount() > 0) ShowHint(DBGrd1->Columns().front().hint);
}

// An error while closing is swallowed, because an exception leaving a destructor would end the
// program.
TFrmTis::~TFrmTis() {
    try {
        mGrp->Close();
    } catch (...) {
    }
}

QString TFrmTis::tisFile() const {
    return mFolder + u"h1tiscol.dat"_s;
}

QString TFrmTis::grpFile() const {
    return mFolder + u"h1grpcol.dat"_s;
}

// Brings tables and pane into line with the button. Pending rows of both grids are stored before
// anything changes; a refused one throws, with mGroupMode still holding the old state for
// SpGrp1Click to restore.
void TFrmTis::SetGrpMode() {
    db::Table& tis = Tbl();
    // A cell editor hands its text over while its table is open; left open, it would hand it
    // over to a closed table as the pane it stands in hides.
    for (TQEGrid* g : {DBGrd1, DBGrd2})
        if (!g->PostPendingRow()) throw SilentAbort{};
    if (!SpGrp1->isChecked() && Panel2->isAncestorOf(QApplication::focusWidget()))
        DBGrd1->setFocus();
    tis.Close();
    mGrp->Close();
    mGroupMode = SpGrp1->isChecked();
    if (mGroupMode) {
        // The range that followGroup sets on the group code runs over this index, so it is chosen
        // while the table is closed and before the first range.
        tis.SetIndexName(u"ix2"_s);
        mGrp->Open();
        tis.Open();
        Panel2->show();
        followGroup();
    } else {
        Panel2->hide();
        tis.SetIndexName(QString());
        tis.Open();
        mGrp->Open();
    }
    Model().Reload();
    mGrpModel->Reload();
}

// The customer list shows the customers of the group row the group grid stands on.
void TFrmTis::followGroup() {
    db::Table& tis = Tbl();
    if (!mGroupMode || !tis.Active() || !mGrp->Active()) return;
    // The row being edited was begun under the previous group, so it is posted before the range
    // moves. If the post fails, the list stays where it is.
    if (tis.Editing() && !runGuarded([&] { tis.Post(); })) return;
    const db::Field& code = mGrp->FieldByName(u"fCD"_s);
    // No group row: no customers either (-1 is no group's code).
    const int group = mGrp->IsEmpty() || code.IsNull() ? -1 : code.AsInteger();
    // The list already stands on this group. Setting the range again would throw the user back to
    // the first customer at each repeated notice.
    if (tis.HasRange() && tis.RangeStart().value(0).toInt() == group) return;
    // Both ends are the same code, so group 12 gives the range 12 to 12 and only its own
    // customers.
    tis.SetRange({group}, {group});
    tis.First();
    Model().Reload();
}

// Handlers can call this while SetGrpMode has the tables closed: a closed customer table leaves
// the text alone, and a closed group table counts as 0.
void TFrmTis::ShowCount() {
    db::Table& tis = Tbl();
    if (!tis.Active()) return;
    if (mGroupMode)
        SetPanelText(1, u"グループ件数 "_s + QString::number(mGrp->Active() ? mGrp->RecordCount() : 0) +
                            u" 件／登録件数 "_s + QString::number(tis.RecordCount()) + u" 件"_s);
    else
        SetPanelText(1, u"登録件数 "_s + QString::number(tis.RecordCount()) + u" 件"_s);
}

void TFrmTis::SpGrp1Click() {
    try {
        SetGrpMode();
    } catch (...) {
        // A row that could not be stored keeps the pane as it was.
        SpGrp1->setChecked(mGroupMode);
        throw;
    }
    (SpGrp1->isChecked() ? DBGrd2 : DBGrd1)->setFocus();
    ShowCount();
}

void TFrmTis::Button2Click() {
    QFile::remove(grpFile());
    if (QFile::exists(tisFile())) {
        QFile::remove(tisFile());
        Msg::warning(u"表示を有効にするには一旦画面を閉じてください。"_s);
        // Tells FormClose not to save; otherwise the widths now on screen would bring the removed
        // files back.
        ResetFlg = true;
    }
}

void TFrmTis::FormClose() {
    // The widths as the user left them: closing the tables lays the grids out anew.
    const auto tisLines = LinesFromGrid(layoutOf(*DBGrd1, tisColumns()), u"fTeiCD"_s);
    const auto grpLines = LinesFromGrid(layoutOf(*DBGrd2, grpColumns()), u"fCD"_s);
    Tbl().Close();
    mGrp->Close();
    // After a reset the pane's state is not stored either, so the earlier value stays in the
    // registry.
    if (ResetFlg) return;
    RegistryStore().WriteInteger(u"GrpFlg"_s, SpGrp1->isChecked() ? 1 : 0);
    const double ratio = ScreenDots(this) / 96.0;
    WriteZaiColFile(tisFile(), tisLines, ratio);
    WriteZaiColFile(grpFile(), grpLines, ratio);
}

// Accepting and rejecting a QDialog both pass through here. The pending group row is stored first,
// then the base form is asked; a refusal from either keeps the window open. Only then does
// FormClose close the tables and save the layouts.
void TFrmTis::done(int result) {
    if (!DBGrd2->PostPendingRow() || !FormCloseQuery()) return;
    FormClose();
    TFrmMaster::done(result);
}

}  // namespace qe::masters
