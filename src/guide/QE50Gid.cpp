/*
 * Runs the code guide window, which shows one code list at a time and puts the chosen entry into
 * the focused field of the estimate window. TblIndex holds the list asked for and the window title
 * tells which one is shown; GuideChange reads rows only when they disagree. Lists in key order
 * come straight from a table through mQry1 and mQryModel, while sorted or searched customers are
 * copied into mRows. A choice runs through SelectCode, which writes it and then gives the keyboard
 * back through the host.
 */
#include "guide/QE50Gid.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "editor/DBControls.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "guide/GuideGrids.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/ImeMode.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// Set by the constructor and null while there is no guide, so users test it first.
TFrmGid* FrmGid = nullptr;

// The reset makes an attached view forget its current row, so callers set one again afterwards.
void CodeRowsModel::SetRows(std::vector<CodeGuideRow> rows) {
    beginResetModel();
    mRows = std::move(rows);
    endResetModel();
}

int CodeRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mRows.size());
}

int CodeRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant CodeRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= mRows.size())
        return {};
    const CodeGuideRow& r = mRows[size_t(index.row())];
    return index.column() == 0 ? r.code : index.column() == 1 ? r.name : r.name2;
}

QVariant CodeRowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? u"コード"_s : section == 1 ? u"名称"_s : QString();
}

TFrSearchTis::TFrSearchTis(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"提出先　検索"_s);
    auto* form = new QFormLayout(this);
    EdTei1 = new QLineEdit(this);
    EdTei2 = new QLineEdit(this);
    EdTel1 = new QLineEdit(this);
    SetImeMode(EdTei1, ImeMode::Hiragana);
    SetImeMode(EdTei2, ImeMode::Hiragana);
    SetImeMode(EdTel1, ImeMode::Off);
    form->addRow(u"提出先上"_s, EdTei1);
    form->addRow(u"提出先下"_s, EdTei2);
    form->addRow(u"電話１"_s, EdTel1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* search = buttons->addButton(u"検索(&K)"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"ｷｬﾝｾﾙ(&C)"_s, QDialogButtonBox::RejectRole);
    search->setDefault(true);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Nothing typed is the same as cancelling.
        done(Texts().Empty() ? QDialog::Rejected : QDialog::Accepted);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CustomerSearch TFrSearchTis::Texts() const {
    return {EdTei1->text(), EdTei2->text(), EdTel1->text()};
}

TFrmGid::TFrmGid(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(u"FrmGid"_s);
    setWindowTitle(u"コードガイド"_s);
    setMinimumWidth(282);
    QFont f(u"IPAPGothic"_s);
    f.setPointSize(9);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BtGrp = ToolBar1->addAction(u"グループ"_s);
    BtGrp->setCheckable(true);
    BtSortCD = ToolBar1->addAction(u"ｺｰﾄﾞ順"_s);
    ToolButton2 = ToolBar1->addAction(u"提出先上順"_s);
    ToolButton4 = ToolBar1->addAction(u"提出先下順"_s);
    ToolBar1->addSeparator();
    ToolButton5 = ToolBar1->addAction(u"検索"_s);
    layout->addWidget(ToolBar1);

    mSplitter = new QSplitter(this);
    DBGrid1 = new QTableView(mSplitter);
    DBGrid1->setModel(&mGroups);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    // Hiding and sizing columns comes after setModel, because the header has no sections to change
    // until a model gives it some.
    DBGrid1->setColumnHidden(2, true);
    DBGrid1->setColumnWidth(0, 38);
    DBGrid1->setColumnWidth(1, 139);
    DBGrid1->hide();
    DBCtrGrd1 = new PanelGrid(mSplitter);
    DBCtrGrd1->setModel(&mRows);
    mSplitter->setStretchFactor(1, 1);
    layout->addWidget(mSplitter, 1);
    // Kept because list 4 switches the panels to three columns and the other lists must get this
    // count back.
    mDesignColCount = DBCtrGrd1->ColCount();
    applyColors();

    auto guarded = [](std::function<void()> f) { return [f] { runGuarded(f); }; };
    connect(BtGrp, &QAction::triggered, this, guarded([this] { BtGrpClick(); }));
    connect(BtSortCD, &QAction::triggered, this, guarded([this] { BtSortCDClick(); }));
    connect(ToolButton2, &QAction::triggered, this, guarded([this] { ToolButton2Click(); }));
    connect(ToolButton4, &QAction::triggered, this, guarded([this] { ToolButton4Click(); }));
    connect(ToolButton5, &QAction::triggered, this, guarded([this] { ToolButton5Click(); }));
    // Tied to the selection model the view has now. Another setModel on DBGrid1 would bring a new
    // one and lose this connection, so the groups change through mGroups.SetRows instead.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { runGuarded([this] { requery(CustomerOrder::Code); }); });
    DBCtrGrd1->OnChoose = [this] { runGuarded([this] { SelectCode(); }); };
    DBCtrGrd1->OnEscape = [this] { focusMain(); };
    // PanelGrid reports Esc through OnEscape, but the group grid is a plain table view and needs
    // the filter for it.
    DBGrid1->installEventFilter(this);

    // A replaceable step: it may give nullopt for a cancelled search, and ToolButton5Click deals
    // with that.
    AskSearch = [this]() -> std::optional<CustomerSearch> {
        TFrSearchTis dialog(this);
        if (qe::RunModal(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.Texts();
    };

    FrmGid = this;
    TblIndex = 0;
    resize(300, 240);
    // Comes last because it uses the toolbar, both lists and mDesignColCount.
    GuideChange();
}

// The models are members and die before the QWidget base class deletes its child views, so the
// views have to let go of them here.
TFrmGid::~TFrmGid() {
    DetachFromEvents(this);
    // The lists' models go before the views that show them.
    DBCtrGrd1->setModel(nullptr);
    DBGrid1->setModel(nullptr);
    // Cleared only if it still points here, so a guide created since then stays registered.
    if (FrmGid == this) FrmGid = nullptr;
}

// The list holds copies of the two colours, so this has to run again after mySelectColor or
// myFontColor changes.
void TFrmGid::applyColors() {
    DBCtrGrd1->SelectColor = mySelectColor;
    DBCtrGrd1->FontColor = myFontColor;
    QPalette p = DBCtrGrd1->palette();
    p.setColor(QPalette::Base, QColor(0, 128, 128));  // teal, as the panels were designed
    DBCtrGrd1->setPalette(p);
    DBCtrGrd1->viewport()->update();
}

// Brings the window to the list in TblIndex; a number without a definition changes nothing.
void TFrmGid::GuideChange() {
    const CodeGuideListDef* def = CodeGuideList(TblIndex);
    if (!def) return;
    // The title is the record of what is shown. If it already names the list, the rows and the
    // current panel stay; to force a new read the title must be emptied first, as ReloadList does.
    if (windowTitle().contains(def->checkWord)) return;
    DBCtrGrd1->SetColCount(TblIndex == 4 ? 3 : mDesignColCount);
    const bool customers = TblIndex == 0;
    ToolBar1->setVisible(customers);
    if (!customers) DBGrid1->hide();
    DBCtrGrd1->SetTwoLines(customers);
    // After the toolbar and the number of text lines are settled, since both change how many
    // panels fit.
    FormResize();
    // A failed read leaves an empty list behind, as a failed query closed it.
    clearList();
    // The title stays empty during the read. If the read throws, the next GuideChange finds no
    // check word and tries again; the caption is set only once the rows are there.
    setWindowTitle(QString());
    // With the group filter on, BtGrpClick reads the groups anew and then the customers of the
    // chosen one.
    if (customers && BtGrp->isChecked())
        BtGrpClick();
    else
        showKeyOrder(TblIndex, std::nullopt);
    setWindowTitle(def->caption);
}

// Asks the title and not TblIndex, because TblIndex can already stand for another list while the
// guide is hidden.
bool TFrmGid::shows(int list) const {
    const CodeGuideListDef* def = CodeGuideList(list);
    return def && windowTitle().contains(def->checkWord);
}

// The caption tells which list is shown; without it the list is read again.
void TFrmGid::ReloadList(int list, std::optional<int> code) {
    // The customer list with its group filter on shows the groups beside it, and reads them
    // with its own rows.
    const int shown = list == 9 && shows(0) && BtGrp->isChecked() ? 0 : list;
    // A list not on show needs no work: it is read when GuideChange next turns to it.
    if (!shows(shown)) return;
    // A hidden guide keeps the list it showed last while fields of other lists have the
    // keyboard: that list is read under its own number, and asked for again it is up to date.
    const ScopeExit back([this, asked = TblIndex] { TblIndex = asked; });
    // Say the customers were shown last and TblIndex is now 3: ReloadList(0) works under 0, and
    // the scope exit puts 3 back.
    TblIndex = int16_t(shown);
    // Without this GuideChange would find its check word and return before reading.
    setWindowTitle(QString());
    GuideChange();
    // When a change to list 9 is shown through the customer list, code is a group's and must not
    // be looked up among customers.
    if (code && shown == list) showCode(*code);
}

// Works only for lists read through mQry1, since rows copied into mRows have no table to locate
// in. Locate moves the table's cursor, and the model then tells which row that is.
void TFrmGid::showCode(int code) {
    const CodeGuideListDef* def = CodeGuideList(TblIndex);
    if (!def || !mQry1 || !mQryModel || !mQry1->Locate(def->codeField, {code})) return;
    DBCtrGrd1->SetCurrentRow(mQryModel->CurrentRow());
}

// The order keeps each user ahead of what it uses: the view leaves mQryModel before that is
// deleted, and the model goes before the table it reads.
void TFrmGid::clearList() {
    DBCtrGrd1->setModel(&mRows);
    mRows.SetRows({});
    mQryModel.reset();
    mQry1.reset();
}

// Without a group it lists the whole table; kNoGroup lists nothing and leaves the cleared list.
void TFrmGid::showKeyOrder(int list, std::optional<int> group) {
    clearList();
    const CodeGuideListDef* def = CodeGuideList(list);
    db::Table* component = def ? FrmDbm->FindTable(def->component) : nullptr;
    if (!component || (group && *group == kNoGroup)) return;
    // A table object of its own, so that the index, range and cursor set here do not disturb the
    // shared component.
    mQry1 = std::make_unique<db::Table>(component->GetDatabase(), component->TableName());
    mQry1->Open();
    if (group) {
        // The index comes first because the range applies to it. The same group at both ends keeps
        // that group's records only.
        mQry1->SetIndexName(u"ix2"_s);
        mQry1->SetRange({*group}, {*group});
    }
    mQryModel = std::make_unique<db::TableModel>(*mQry1);
    // The order is fixed by PanelGrid, which takes columns 0, 1 and 2 as the code, the name and
    // the second name line.
    std::vector<db::ColumnDef> columns = {{def->codeField, {}}, {def->nameField, {}}};
    if (!def->name2Field.isEmpty()) columns.push_back({def->name2Field, {}});
    mQryModel->SetColumns(columns);
    DBCtrGrd1->setModel(mQryModel.get());
    if (mQryModel->rowCount() > 0) DBCtrGrd1->SetCurrentRow(0);
}

// clearList has already put mRows back under the view, so filling it is enough to show the rows.
void TFrmGid::showRows(std::vector<CodeGuideRow> rows) {
    clearList();
    mRows.SetRows(std::move(rows));
    if (mRows.rowCount() > 0) DBCtrGrd1->SetCurrentRow(0);
}

// Asks the view for its model, so it works for table lists and copied rows alike.
QStringList TFrmGid::ListedCodes() const {
    QStringList codes;
    const QAbstractItemModel* m = DBCtrGrd1->model();
    for (int r = 0; m && r < m->rowCount(); ++r) codes << m->index(r, 0).data().toString();
    return codes;
}

// Makes the code column as wide as "9999" in the list's present font, plus 2 pixels, so it has to
// be called again after a font change.
void TFrmGid::SetCodeGrdTextWidth() {
    applyColors();
    DBCtrGrd1->SetCodeWidth(DBCtrGrd1->fontMetrics().horizontalAdvance(u"9999"_s) + 2);
}

// With a height of 240, a toolbar of 24 and panels of 36, (240 - 24) / 36 gives 6 rows. The inner
// max prevents a division by zero and the outer one keeps a row in a very low window.
void TFrmGid::FormResize() {
    int available = height();
    if (TblIndex == 0 && ToolBar1->isVisible()) available -= ToolBar1->sizeHint().height();
    DBCtrGrd1->SetRowCount(std::max(1, available / std::max(1, DBCtrGrd1->PanelHeight())));
}

void TFrmGid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// Three answers: nullopt when the filter is off, kNoGroup when it is on without a group, otherwise
// the code of the chosen group.
std::optional<int> TFrmGid::currentGroup() const {
    if (!BtGrp->isChecked()) return std::nullopt;
    const int row = DBGrid1->currentIndex().row();
    // With no group chosen (an empty group table) no customer belongs to the filter.
    if (row < 0 || size_t(row) >= mGroups.Rows().size()) return kNoGroup;
    return mGroups.Rows()[size_t(row)].code.toInt();
}

// Code order reads straight from the table; the other orders need sorted copies. Both respect the
// group filter, and neither carries over the texts of an earlier search.
void TFrmGid::requery(CustomerOrder order) {
    if (TblIndex != 0) return;
    if (order == CustomerOrder::Code) {
        showKeyOrder(0, currentGroup());
        return;
    }
    const std::optional<int> group = currentGroup();
    // kNoGroup is a marker and not a group code, so it must not reach the query.
    if (group && *group == kNoGroup) {
        showRows({});
        return;
    }
    showRows(ReadCodeGuideRows(*FrmDbm, {0, order, group, {}}));
}

void TFrmGid::BtSortCDClick() {
    requery(CustomerOrder::Code);
}
void TFrmGid::ToolButton2Click() {
    requery(CustomerOrder::Tei1);
}
void TFrmGid::ToolButton4Click() {
    requery(CustomerOrder::Tei2);
}

void TFrmGid::BtGrpClick() {
    if (BtGrp->isChecked()) {
        {
            // Selecting the first group would otherwise run requery through currentRowChanged, and
            // the call below would read the customers a second time.
            const QSignalBlocker block(DBGrid1->selectionModel());
            mGroups.SetRows(ReadCodeGuideRows(*FrmDbm, {9, CustomerOrder::Code, {}, {}}));
            if (mGroups.rowCount() > 0) DBGrid1->setCurrentIndex(mGroups.index(0, 0));
        }
        DBGrid1->show();
        requery(CustomerOrder::Code);
    } else {
        DBGrid1->hide();
        mGroups.SetRows({});
        // BtGrp is off by now, so currentGroup gives nullopt and all customers come back.
        BtSortCDClick();
    }
}

// Lists the matching customers in code order, within the chosen group if the filter is on. A sort
// button pressed later shows the customers without the search again.
void TFrmGid::ToolButton5Click() {
    if (TblIndex != 0 || !AskSearch) return;
    const std::optional<CustomerSearch> texts = AskSearch();
    if (!texts || texts->Empty()) return;
    const std::optional<int> group = currentGroup();
    if (group && *group == kNoGroup) {
        showRows({});
        return;
    }
    showRows(ReadCodeGuideRows(*FrmDbm, {0, CustomerOrder::Code, group, *texts}));
}

namespace {

// The cover-page control bound to a header field; nullptr when the page has none.
QWidget* controlOf(TFrmMis& mis, const QString& field) {
    for (auto* e : mis.findChildren<TDBEdit*>())
        if (e->FieldName().compare(field, Qt::CaseInsensitive) == 0) return e;
    return nullptr;
}

// focusWidget() gives the child that last had the focus within the window, even while the guide is
// the active window. That is how a choice finds its field.
bool gridHasFocus(TFrmMis& mis) {
    const QWidget* w = mis.focusWidget();
    return w && mis.DBGrd1 && (w == mis.DBGrd1 || mis.DBGrd1->isAncestorOf(w));
}

// Writes the text into a cover-page edit as if typed, and hands it to its field at once.
bool typeInto(TFrmMis& mis, TDBEdit* edit, const QString& text) {
    // The record must be in edit mode before the text arrives. setText does not emit textEdited,
    // so it is emitted by hand for those who listen for typing. The result tells the caller
    // whether to go on to the next field.
    mis.TblKen().Edit();
    edit->setText(text);
    emit edit->textEdited(text);
    return edit->UpdateRecord();
}

}  // namespace

// Takes the current panel's entry to the field the keyboard left. The field must belong to the
// shown list; otherwise nothing is written and the guide keeps the keyboard.
void TFrmGid::SelectCode() {
    const int row = DBCtrGrd1->CurrentRow();
    const QAbstractItemModel* list = DBCtrGrd1->model();
    if (!list || list->rowCount() == 0 || row < 0) {
        focusMain();
        return;
    }
    if (!FrmMis) return;
    TFrmMis& mis = *FrmMis;
    const CodeGuideRow r{
        list->index(row, 0).data().toString(), list->index(row, 1).data().toString(), {}};
    QWidget* active = mis.focusWidget();
    // Gives the edit only if it is the focused one, so a choice cannot land in a field the user is
    // not in.
    auto coverEdit = [&](const QString& name) -> TDBEdit* {
        TDBEdit* e = mis.Edit(name);
        return e && e == active ? e : nullptr;
    };
    // The control of the field the keyboard goes on to after a code the cover took.
    QWidget* next = nullptr;
    // True means the edit was the right one, even if it refused the code. In that case next stays
    // null and the keyboard goes back to the window without moving on.
    auto coverCode = [&](const QString& edit, const QString& nextField) {
        TDBEdit* e = coverEdit(edit);
        if (!e) return false;
        if (typeInto(mis, e, r.code)) next = controlOf(mis, nextField);
        return true;
    };
    // The choice replaces what the line's open cell holds, and the field's rules take it.
    auto lineField = [&](const QString& field, const QString& value) {
        mis.DBGrd1->ChooseValue(field, value);
        return true;
    };
    // Empty while the keyboard is outside the grid, so none of the line cases below match.
    const QString column = gridHasFocus(mis) ? mis.DBGrd1->SelectedField() : QString();
    // Link lines take no choice for fHinsyu and fHatCD, the two columns that ask this.
    auto notLink = [&] { return !IsLinkLine(mis.TblMei().FieldByName(u"fHinCD"_s)); };

    bool done = false;
    switch (TblIndex) {
        case 0:
            // Choosing customer 12 with the keyboard in EditTeiCD writes "12" there; if it is
            // accepted, the keyboard goes on to the control of fKeiCD.
            done = coverCode(u"EditTeiCD"_s, u"fKeiCD"_s);
            break;
        case 1:
            done = coverCode(u"EditTanCD"_s, u"fTMei"_s);
            break;
        case 2:
            // Six edits share this list, and only the focused one passes coverEdit. It gets the
            // entry's name, not its code.
            for (const char16_t* name : {u"EditKouMei", u"EditKouBasyo", u"EditYuuKigen",
                                         u"EditBikou", u"EdGaiyo", u"EdHarai"})
                if (TDBEdit* e = coverEdit(QString::fromUtf16(name))) {
                    typeInto(mis, e, r.name);
                    done = true;
                }
            break;
        case 3:
            if (column == u"fMei"_s) done = lineField(column, r.name);
            break;
        case 4:
            // The unit's name goes into the line, not its number.
            if (column == u"fTani"_s) done = lineField(column, r.name);
            break;
        case 5:
            if (column == u"fHinsyu"_s && notLink()) done = lineField(column, r.code);
            break;
        case 6:
            done = coverCode(u"DbSyaCD"_s, u"fMisNo2"_s);
            break;
        case 7:
            if (column == u"fHatCD"_s && notLink()) {
                const QString kind = mis.TblMei().FieldByName(u"fGyoKu"_s).AsString().trimmed();
                // Lines with fGyoKu 4, 5 or 6 take no choice in this column.
                if (kind != u"4"_s && kind != u"5"_s && kind != u"6"_s)
                    done = lineField(column, r.code);
            }
            break;
        case 8:
            if (column == u"fBikou"_s || column == u"fBikou2"_s) done = lineField(column, r.name);
            break;
        case 9:
            done = coverCode(u"EdGrpCD"_s, u"fGrpMei"_s);
            break;
        default:
            break;
    }
    // Nothing took the choice, so the guide stays in front and another entry can be picked.
    if (!done) return;
    // Reached by line fields, by list 2 and by a code the cover edit refused: the keyboard returns
    // without moving on.
    if (!next) {
        focusMain();
        return;
    }
    // The main window is activated first, so that the control gets the focus in the active window.
    GuideHostOr(Host).ActivateMain();
    mis.MoveKeyboardTo(next);
}

bool TFrmGid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        focusMain();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing further when there is no main window to activate or no estimate window to take the
// keyboard.
void TFrmGid::focusMain() {
    if (GuideHostOr(Host).ActivateMain() && FrmMis) FrmMis->TakeKeyboardBack();
}

// Opens the guide for keyboard use. TblIndex is set before GuideChange because that reads it, and
// the window is activated before its list gets the focus.
void TFrmGid::ShowList(int list) {
    TblIndex = int16_t(list);
    GuideChange();
    show();
    raise();
    activateWindow();
    DBCtrGrd1->setFocus(Qt::OtherFocusReason);
}

// While MnAutoG is checked the user cannot close the guide. The follower still can put it away,
// since hide() sends no close event.
void TFrmGid::closeEvent(QCloseEvent* event) {
    if (GuideHostOr(Host).ActionChecked(u"MnAutoG"_s)) {
        event->ignore();
        return;
    }
    event->accept();
}

// The check mark follows the window itself, so it is right whether the guide was opened by
// ShowList, by the follower or from elsewhere.
void TFrmGid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    GuideHostOr(Host).CheckAction(u"MIGide1"_s, true);
}

// Counterpart of showEvent: hiding by the follower and an accepted close both take the mark away
// here.
void TFrmGid::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    GuideHostOr(Host).CheckAction(u"MIGide1"_s, false);
}

}  // namespace qe
