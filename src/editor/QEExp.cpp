/*
 * Builds and runs the dialog that exports an estimate to a file or into a mail. The output choice
 * lives in the widgets: the kind buttons, the cover box and one chosen list per tab, whose row
 * order is the output order. Settings() and SetSettings() turn that state into an ExportSettings
 * and back, InOutStrGrd() moves it from and to the settings file, and exporter() hands it to the
 * writer. A chosen list is not left without rows: when nothing is chosen it holds one placeholder
 * with an empty key, and the editing code counts on that.
 */
#include "editor/QEExp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "data/QETbl.h"
#include "data/myLib50.h"
#include "editor/MisHost.h"
#include "editor/SelMail.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrmExp* FrmExp = nullptr;

namespace {

// The item key sits in column 0 of the available lists but in column 1 of the chosen lists, whose
// column 0 shows the order number. Mixing the two up reads an empty key.
constexpr int kKeyRole = Qt::UserRole;

QTreeWidget* availableList(QWidget* parent, const ExpRows& rows, const QString& name) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setHeaderLabels({u"項目名"_s});
    l->setRootIsDecorated(false);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const ExpRow& r : rows) {
        auto* item = new QTreeWidgetItem(l, {r.title});
        item->setData(0, kKeyRole, r.key);
    }
    if (l->topLevelItemCount() > 0) l->setCurrentItem(l->topLevelItem(0));
    return l;
}

QTreeWidget* chosenList(QWidget* parent, const QString& name) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(2);
    t->setHeaderLabels({u"出力順"_s, u"項目名"_s});
    t->header()->resizeSection(0, 40);
    t->setRootIsDecorated(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setDragDropMode(QAbstractItemView::InternalMove);
    // Chosen rows carry no drop flag of their own, so the invisible root must accept drops;
    // without it a dragged row could be put down nowhere.
    t->invisibleRootItem()->setFlags(t->invisibleRootItem()->flags() | Qt::ItemIsDropEnabled);
    return t;
}

QTreeWidgetItem* chosenItem(const ExpRow& r) {
    auto* item = new QTreeWidgetItem({QString(), r.title});
    item->setData(1, kKeyRole, r.key);
    // Rows move between rows, never into one another.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

QStringList keysOf(const ExpRows& rows) {
    QStringList k;
    for (const ExpRow& r : rows) k << r.key;
    return k;
}

}  // namespace

TFrmExp::Form TFrmExp::estimateForm(IEstimateContext& estimate) {
    Form f;
    f.caption = u"見積書ﾃｷｽﾄ出力設定"_s;
    f.cancelCaption = u"ｷｬﾝｾﾙ"_s;
    f.kinds = {u"ﾃｷｽﾄ（ﾀﾌﾞ区切り) .txt"_s, u"CSV（ｶﾝﾏ区切り) .csv"_s, u"Webﾍﾟｰｼﾞ .htm"_s,
               u"ｴｸｾﾙﾌｧｲﾙ .xlsx"_s};
    f.chosenLabel = u"出力ﾌｧｲﾙの項目"_s;
    f.headerItems = ExpHeaderItems();
    f.lineItems = ExpLineColumns();
    f.defaults = ExpDefaults(estimate.gridColumns());
    f.iniFileName = ExpMeiFileName();
    return f;
}

TFrmExp::TFrmExp(QWidget* owner, IEstimateContext& estimate, CoverTexts cover)
    : TFrmExp(owner, estimate, std::move(cover), estimateForm(estimate)) {
    setObjectName(u"FrmExp"_s);
}

// Builds the widgets before the settings are applied, since SetSettings() writes straight into
// them. The buttons call the virtual handlers from lambdas at click time, so a derived dialog's
// BtnOkClick or BtnMailClick is reached although the connections are made here in the base.
TFrmExp::TFrmExp(QWidget* owner, IEstimateContext& estimate, CoverTexts cover, Form form)
    : QDialog(owner), mEstimate(estimate), mCover(std::move(cover)) {
    setWindowTitle(form.caption);
    myIniFileName = form.iniFileName;
    mHeaderItems = form.headerItems;
    mLineColumns = form.lineItems;
    // Bounds the count by the size of mKindItems. A form with fewer kinds leaves the remaining
    // entries null, which SetMailMode() has to test for.
    mKindCount = int(std::min<qsizetype>(form.kinds.size(), kExpKindCount));

    auto* kindBox = new QGroupBox(u"出力ﾌｧｲﾙの種類"_s, this);
    kindBox->setObjectName(u"rKind"_s);
    auto* kl = new QVBoxLayout(kindBox);
    mKinds = new QButtonGroup(this);
    for (int i = 0; i < mKindCount; ++i) {
        mKindItems[i] = new QRadioButton(form.kinds[i], kindBox);
        mKinds->addButton(mKindItems[i], i);
        kl->addWidget(mKindItems[i]);
    }
    mKindItems[0]->setChecked(true);

    auto* hyousi = new QGroupBox(u"表紙（件名項目）"_s, this);
    hyousi->setObjectName(u"GroupBox1"_s);
    CbHyousi = new QCheckBox(u"出力する"_s, hyousi);
    CbHyousi->setObjectName(u"CbHyousi"_s);
    CbHyousi->setChecked(true);
    (new QVBoxLayout(hyousi))->addWidget(CbHyousi);

    PgCtrl1 = new QTabWidget(this);
    PgCtrl1->setObjectName(u"PgCtrl1"_s);
    auto page = [&](const QString& caption, const QString& inLabel, QTreeWidget*& in,
                    QTreeWidget*& exp, const ExpRows& offered, const QString& inName,
                    const QString& expName) {
        auto* w = new QWidget(PgCtrl1);
        auto* g = new QGridLayout(w);
        g->addWidget(new QLabel(inLabel, w), 0, 0);
        g->addWidget(new QLabel(form.chosenLabel, w), 0, 1);
        in = availableList(w, offered, inName);
        exp = chosenList(w, expName);
        g->addWidget(in, 1, 0);
        g->addWidget(exp, 1, 1);
        PgCtrl1->addTab(w, caption);
        connect(in, &QTreeWidget::itemDoubleClicked, this,
                [this] { runGuarded([this] { BtnAddClick(); }); });
        connect(exp, &QTreeWidget::itemDoubleClicked, this,
                [this] { runGuarded([this] { BtnDelClick(); }); });
        // Queued, so the renumbering waits until the drag that inserted the row has finished
        // moving rows.
        connect(
            exp->model(), &QAbstractItemModel::rowsInserted, this, [this] { SetGyoNo(); },
            Qt::QueuedConnection);
    };
    // The order of these two calls fixes the page numbers: available() and chosen() take index 0
    // for the header lists and any other for the line lists.
    page(u"件名"_s, u"件名の項目"_s, InGrd2, ExpGrd2, mHeaderItems, u"InGrd2"_s, u"ExpGrd2"_s);
    page(u"明細"_s, u"明細の項目"_s, InGrd1, ExpGrd1, mLineColumns, u"InGrd1"_s, u"ExpGrd1"_s);

    auto button = [&](QPushButton*& b, const QString& caption, const QString& name) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
    };
    button(BtnOk, u"出力"_s, u"BtnOk"_s);
    button(Button1, form.cancelCaption, u"Button1"_s);
    button(BtnAdd, u"項目追加(&A)"_s, u"BtnAdd"_s);
    button(BtnDel, u"項目削除(&D)"_s, u"BtnDel"_s);
    button(BtnMail, u"ﾒｰﾙ送信..."_s, u"BtnMail"_s);
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnOkClick(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnAdd, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnAddClick(); }); });
    connect(BtnDel, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnDelClick(); }); });
    connect(BtnMail, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtnMailClick(); }); });
    connect(PgCtrl1, &QTabWidget::currentChanged, this, [this] { SetGyoNo(); });

    auto* left = new QVBoxLayout;
    left->addWidget(kindBox);
    left->addWidget(hyousi);
    left->addStretch();
    auto* mid = new QHBoxLayout;
    mid->addLayout(left);
    mid->addWidget(PgCtrl1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAdd);
    buttons->addWidget(BtnDel);
    buttons->addStretch();
    buttons->addWidget(BtnMail);
    buttons->addWidget(BtnOk);
    buttons->addWidget(Button1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(mid);
    main->addLayout(buttons);
    resize(720, 460);

    // The defaults go in first because InOutStrGrd(1) passes the dialog's present contents to
    // ReadExportSettings. OwnerSW still has its initial value Export at this point, so the file is
    // read even when the mail command takes the dialog over later.
    SetSettings(form.defaults);
    InOutStrGrd(1);
}

TFrmExp::~TFrmExp() {
    if (FrmExp == this) FrmExp = nullptr;
}

int TFrmExp::kind() const {
    const int k = mKinds->checkedId();
    return k < 0 ? 0 : k;
}

// With three kinds offered, a k of 3 is cut to 2 and a negative one to 0.
void TFrmExp::setKind(int k) {
    // Beyond the kinds offered the last one; a kind hidden for the mail settings becomes CSV.
    k = std::clamp(k, 0, mKindCount - 1);
    if (mKindItems[k]->isHidden()) k = kExpCsv;
    mKindItems[k]->setChecked(true);
}

QTreeWidget* TFrmExp::available() const {
    return PgCtrl1->currentIndex() == 0 ? InGrd2 : InGrd1;
}

QTreeWidget* TFrmExp::chosen() const {
    return PgCtrl1->currentIndex() == 0 ? ExpGrd2 : ExpGrd1;
}

// Skips rows without a key, so a list holding just the placeholder comes back empty and the
// placeholder stays out of the settings and the export.
ExpRows TFrmExp::rowsOf(const QTreeWidget* grid) {
    ExpRows rows;
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = grid->topLevelItem(i);
        const QString key = it->data(1, kKeyRole).toString();
        if (!key.isEmpty()) rows.push_back({it->text(1), key});
    }
    return rows;
}

// Numbers the rows itself instead of calling SetGyoNo(), which touches just the active page, while
// SetSettings() fills both lists.
void TFrmExp::fill(QTreeWidget* grid, const ExpRows& rows) {
    grid->clear();
    for (const ExpRow& r : rows) grid->addTopLevelItem(chosenItem(r));
    if (rows.empty()) grid->addTopLevelItem(chosenItem({}));  // the placeholder row
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        grid->topLevelItem(i)->setText(0, QString::number(i + 1));
    grid->setCurrentItem(grid->topLevelItem(0));
}

ExportSettings TFrmExp::Settings() const {
    ExportSettings s;
    s.kind = kind();
    s.hyousi = CbHyousi->isChecked();
    s.header = rowsOf(ExpGrd2);
    s.lines = rowsOf(ExpGrd1);
    return s;
}

void TFrmExp::SetSettings(const ExportSettings& s) {
    setKind(s.kind);
    CbHyousi->setChecked(s.hyousi);
    fill(ExpGrd2, s.header);
    fill(ExpGrd1, s.lines);
    BtnDel->setEnabled(!rowsOf(chosen()).empty());
}

void TFrmExp::SetPage(int page) {
    PgCtrl1->setCurrentIndex(page);
}

void TFrmExp::SetAvailableRow(int row) {
    available()->setCurrentItem(available()->topLevelItem(row));
}

void TFrmExp::SetChosenRow(int row) {
    chosen()->setCurrentItem(chosen()->topLevelItem(row));
}

// The target is the place after the removal: moving 0 to 2 in A, B, C takes A out and inserts it
// behind C, giving B, C, A. Both places are checked before the take, because a taken item no
// longer belongs to the tree and would be lost if it could not be inserted again.
void TFrmExp::MoveChosenRow(int from, int to) {
    QTreeWidget* g = chosen();
    if (from < 0 || from >= g->topLevelItemCount() || to < 0 || to >= g->topLevelItemCount())
        return;
    QTreeWidgetItem* it = g->takeTopLevelItem(from);
    g->insertTopLevelItem(to, it);
    SetGyoNo();
}

QStringList TFrmExp::ChosenRowsShown(int page) const {
    const QTreeWidget* g = page == 0 ? ExpGrd2 : ExpGrd1;
    QStringList out;
    for (int i = 0; i < g->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = g->topLevelItem(i);
        out << it->text(0) + u'|' + it->text(1) + u'|' + it->data(1, kKeyRole).toString();
    }
    return out;
}

void TFrmExp::SetGyoNo() {
    QTreeWidget* g = chosen();
    for (int i = 0; i < g->topLevelItemCount(); ++i)
        g->topLevelItem(i)->setText(0, QString::number(i + 1));
}

// Compares keys, not titles, so an item already chosen is not added twice even where its title was
// changed on the way in. A lone placeholder is overwritten instead of being followed by a new row:
// the first add gives row 1, not row 2.
void TFrmExp::BtnAddClick() {
    const QTreeWidgetItem* from = available()->currentItem();
    if (!from) return;
    const QString key = from->data(0, kKeyRole).toString();
    QTreeWidget* g = chosen();
    for (int i = 0; i < g->topLevelItemCount(); ++i)
        if (g->topLevelItem(i)->data(1, kKeyRole).toString() == key) return;
    QString title = from->text(0);
    if (g == ExpGrd1) DelZenkakuSpace(title);
    QTreeWidgetItem* target = nullptr;
    if (g->topLevelItemCount() == 1 && g->topLevelItem(0)->data(1, kKeyRole).toString().isEmpty())
        target = g->topLevelItem(0);
    else
        g->addTopLevelItem(target = chosenItem({}));
    target->setText(1, title);
    target->setData(1, kKeyRole, key);
    SetGyoNo();
    BtnDel->setEnabled(true);
}

// The last remaining row is blanked into the placeholder instead of deleted, which is why
// topLevelItem(0) can be read below without a null check. Deleting a tree item also takes it out
// of its tree.
void TFrmExp::BtnDelClick() {
    QTreeWidget* g = chosen();
    QTreeWidgetItem* cur = g->currentItem();
    if (!cur) return;
    if (g->topLevelItemCount() > 1) {
        delete cur;
    } else {
        cur->setText(1, QString());
        cur->setData(1, kKeyRole, QString());
    }
    SetGyoNo();
    if (g->topLevelItem(0)->text(1).isEmpty()) BtnDel->setEnabled(false);
}

void TFrmExp::InOutStrGrd(int16_t mode) {
    if (OwnerSW == MailOwner::MailCommand) return;
    if (mode == 1)
        SetSettings(ReadExportSettings(myIniFileName, Settings(), keysOf(mHeaderItems),
                                       keysOf(mLineColumns)));
    else if (mode == 0)
        WriteExportSettings(myIniFileName, Settings());
}

TEstimateExport TFrmExp::exporter() const {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    TEstimateExport e(*FrmDbm, mEstimate.misNo(), Settings(), mCover);
    e.status = [](const QString& text) { misHost().SetPanelText(4, text); };
    return e;
}

// The name is asked for before anything is touched, so a cancel leaves the data and the settings
// file as they were. An exception from the writer leaves before InOutStrGrd(0), so a failed export
// does not save the settings.
bool TFrmExp::DoExport() {
    const QString chosenName = ChooseSaveFile({.filter = ExportFilter(kind())});
    if (chosenName.isEmpty()) return false;
    const QString file = ExportTargetName(chosenName, kind());
    {
        WaitCursor wait;
        misEngine().SetKouFlgAll(mEstimate.misNo());
        if (mEstimate.TblKbn().Active()) mEstimate.TblKbn().Refresh();
        exporter().ExportFile(file);
    }
    InOutStrGrd(0);
    return true;
}

void TFrmExp::BtnOkClick() {
    if (DoExport()) accept();
}

// The export dialog asks how to mail through a TFrSelMail of its own; the mail command uses the
// one FrSelMail already points to, or choice 1 when there is none. Choice 1 sends an empty body,
// and in the export dialog writes the file first; other choices put the export text in the body.
// Cancelling the question or the save dialog ends without a mail and leaves the dialog open.
void TFrmExp::BtnMailClick() {
    std::unique_ptr<TFrSelMail> own;
    TFrSelMail* sel = FrSelMail;
    // Declared after own, hence destroyed before it: FrSelMail gets its old value back before the
    // local dialog is deleted, on the early returns and on exceptions too.
    const ScopeExit restore([saved = FrSelMail] { FrSelMail = saved; });
    if (OwnerSW == MailOwner::Export) {
        own = std::make_unique<TFrSelMail>(this);
        sel = own.get();
        FrSelMail = sel;
        sel->OwnerSW = MailOwner::Export;
        if (qe::RunModal(*sel) != QDialog::Accepted) return;
    }
    const int choice = sel ? sel->RbMail() : 1;
    QStringList body;
    if (choice == 1) {
        if (OwnerSW == MailOwner::Export && !DoExport()) return;
    } else {
        WaitCursor wait;
        body = exporter().MailBody();
    }
    const QString subject = mEstimate.TblKen().FieldByName(u"fMisNo2"_s).AsString();
    QEVOSendMail2(body, subject, 0, QString());
    // Needed for the body choices, which skip DoExport() and its save; under the mail command it
    // does nothing.
    InOutStrGrd(0);
    accept();
}

void TFrmExp::SetMailMode() {
    setWindowTitle(u"ﾒｰﾙ送信設定"_s);
    BtnOk->hide();
    BtnOk->setDefault(false);
    BtnMail->setDefault(true);
    setTabOrder(BtnMail, Button1);
    // Hiding a radio button does not uncheck it, so a checked page or workbook kind has to be
    // switched to CSV explicitly below.
    const int k = kind();
    for (const int hidden : {int(kExpHtml), int(kExpXls)})
        if (mKindItems[hidden]) mKindItems[hidden]->hide();
    if (k == kExpHtml || k == kExpXls) mKindItems[kExpCsv]->setChecked(true);
}
