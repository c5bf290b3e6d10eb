/*
 * Builds and runs the window that small table editors derive from: a grid edits one table through
 * a model, a navigator works on the same model's source, and status panels show hints and the row
 * count. A derived class gives the columns with SetColumns, then calls OpenTable, and only then
 * sets code rules, because the fields exist once the table is open. Posts and deletes call back
 * into ShowCount. Whichever way the window closes, done() first settles a row still being edited,
 * by posting it in edit mode and cancelling it in choose mode.
 */
#include "masters/MasterForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "platform/Msg.h"
#include "widgets/DBNavigator.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmMaster::TFrmMaster(QWidget* owner, db::Database& db, const QString& tableName,
                       CountAt countAt)
    : QDialog(owner), mTable(std::make_unique<db::Table>(db, tableName)), mCountAt(countAt) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    auto* top = new QHBoxLayout;
    if (countAt == CountAt::Label) {
        Label1 = new QLabel(this);
        top->addWidget(Label1);
    }
    top->addStretch();
    DBNavigator1 = new TDBNavigator(this);
    top->addWidget(DBNavigator1);
    column->addLayout(top);

    DBGrd1 = new TQEGrid(this);
    mModel = new db::TableModel(*mTable, DBGrd1);
    DBGrd1->SetModel(mModel);
    DBGrd1->SetEditing(true);
    DBGrd1->SetAlwaysShowEditor(true);
    // A new row starts on its code.
    DBGrd1->SetStartColumn(0);
    DBGrd1->SetNewRowsAtStart(true);
    DBGrd1->OnHint = [this](const QString& hint) { ShowHint(hint); };
    // Goes through the OK button rather than accept(), so that a double click runs Confirm() as
    // well; in edit mode it does nothing.
    DBGrd1->OnDblClick = [this] {
        if (mMode == MasterMode::Choose) BtnOk->click();
    };
    DBNavigator1->SetDataSource(&mModel->Source());
    column->addWidget(DBGrd1, 1);

    mButtons = new QWidget(this);
    auto* bottom = new QHBoxLayout(mButtons);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    BtnOk = new QPushButton(u"OK"_s, mButtons);
    BtnCan = new QPushButton(u"ｷｬﾝｾﾙ"_s, mButtons);
    Button1 = new QPushButton(u"閉じる"_s, mButtons);
    Button1->setFocusPolicy(Qt::ClickFocus);
    BtnOk->hide();
    BtnCan->hide();
    // Without auto-default, Enter typed in the window does not press one of these buttons;
    // SetChoosing makes OK the default later.
    for (QPushButton* b : {BtnOk, BtnCan, Button1}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (runGuarded([this] { Confirm(); })) accept();
    });
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(mButtons);

    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    // Each width is also the stretch factor: 380 and 120 share the bar about 19 to 6. Label mode
    // makes one panel, so index 1 exists in panel mode only.
    const std::vector<int> widths =
        countAt == CountAt::Panel ? std::vector<int>{380, 120} : std::vector<int>{480};
    for (int width : widths) {
        auto* panel = new QLabel(StBar1);
        panel->setMinimumWidth(width);
        StBar1->addWidget(panel, width);
        mPanels.push_back(panel);
    }
    column->addWidget(StBar1);

    mTable->AfterPost = [this](db::Table&) { ShowCount(); };
    mTable->AfterDelete = [this](db::Table&) { ShowCount(); };
}

// An exception leaving a destructor would end the program, so a failing Close() is swallowed.
TFrmMaster::~TFrmMaster() {
    try {
        mTable->Close();
    } catch (...) {
    }
}

GridColumn MasterColumn::gridColumn() const {
    GridColumn g;
    g.field = field;
    g.title = title;
    g.hint = hint;
    g.width = width;
    g.titleAlign = titleAlign;
    g.ime = ime();
    g.halfWidth = latin;
    return g;
}

void TFrmMaster::SetColumns(const std::vector<MasterColumn>& columns) {
    std::vector<GridColumn> grid;
    for (const MasterColumn& c : columns) {
        grid.push_back(c.gridColumn());
        // Before the table is open a field may not be found; OpenTable sets the labels again for
        // that case.
        if (db::Field* f = mTable->FindField(c.field)) f->SetDisplayLabel(c.title);
    }
    DBGrd1->SetColumns(std::move(grid));
}

void TFrmMaster::SetCodeRule(const QString& field, int lo, int hi, bool required) {
    db::Field& f = mTable->FieldByName(field);
    f.SetMinValue(lo);
    f.SetMaxValue(hi);
    f.SetRequired(required);
}

void TFrmMaster::OpenTable() {
    mTable->Open();
    // The fields exist once the table is open: the titles name them from now on.
    for (const GridColumn& c : DBGrd1->Columns())
        if (db::Field* f = mTable->FindField(c.field)) f->SetDisplayLabel(c.title);
    mModel->Reload();
    ShowCount();
    if (!DBGrd1->Columns().empty()) ShowHint(DBGrd1->Columns().front().hint);
}

void TFrmMaster::ShowCount() {
    const QString text =
        u"登録件数 "_s + QString::number(mTable->Active() ? mTable->RecordCount() : 0) + u" 件"_s;
    if (mCountAt == CountAt::Label)
        Label1->setText(text);
    else if (mPanels.size() > 1)
        mPanels[1]->setText(text);
}

void TFrmMaster::ShowHint(const QString& hint) {
    // A column without a hint leaves the previous hint standing.
    if (!hint.isEmpty()) mPanels[0]->setText(hint);
}

void TFrmMaster::SetPanelText(int panel, const QString& text) {
    if (panel >= 0 && size_t(panel) < mPanels.size()) mPanels[size_t(panel)]->setText(text);
}

QString TFrmMaster::PanelText(int panel) const {
    return panel >= 0 && size_t(panel) < mPanels.size() ? mPanels[size_t(panel)]->text()
                                                        : QString();
}

QString TFrmMaster::CountText() const {
    return mCountAt == CountAt::Label ? Label1->text() : PanelText(1);
}

void TFrmMaster::SetChoosing(const QString& caption) {
    mMode = MasterMode::Choose;
    setWindowTitle(caption);
    DBNavigator1->hide();
    // The window shrinks by the height of the status bar that is hidden next, so the grid does not
    // stretch into it.
    resize(width(), height() - StBar1->sizeHint().height());
    StBar1->hide();
    Button1->hide();
    BtnOk->show();
    BtnCan->show();
    BtnOk->setDefault(true);
    DBGrd1->SetAlwaysShowEditor(false);
    DBGrd1->SetEditing(false);
    DBGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
}

bool TFrmMaster::FormCloseQuery() {
    return DBGrd1->PostPendingRow();
}

// accept(), reject() and the window's close button all end in QDialog::done, so this one override
// guards each of them. In edit mode a refused post returns early and the window stays open; in
// choose mode an unfinished edit is dropped instead.
void TFrmMaster::done(int result) {
    if (mMode == MasterMode::Edit && !FormCloseQuery()) return;
    if (mMode == MasterMode::Choose && mTable->Editing()) mTable->Cancel();
    QDialog::done(result);
}

}  // namespace qe::masters
