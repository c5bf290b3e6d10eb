/*
 * Fills two lists side by side, the offered item fields and the ones chosen to be left alone, and
 * moves entries from one to the other. Each row shows a label but carries the field's key as item
 * data, and only the keys count when the choice is compared or read back. EditKeptFields is the
 * round trip: settings text to keys, keys to rows, and after OK rows to keys to text. The chosen
 * list may hold one blank row, which stands for no choice.
 */
#include "widgets/MeiIni3.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/KeptFields.h"
#include "db/Table.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The key is kept apart from the visible text, so a label can be reworded without changing what is
// stored.
constexpr int kKeyRole = Qt::UserRole;

QString keyOf(const QListWidgetItem* item) {
    return item ? item->data(kKeyRole).toString() : QString();
}

}  // namespace

TFrMIni3::TFrMIni3(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FrMIni3"_s);
    setWindowTitle(u"明細上書き項目の設定"_s);
    auto* top = new QVBoxLayout(this);
    auto* explain = new QLabel(
        u"明細入力で入力済みの品名マスターコードを打ち直した場合、すでに入力されている値をマスター"
        u"から呼び出す値で上書きしたくない項目を設定します"_s,
        this);
    explain->setWordWrap(true);
    top->addWidget(explain);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"品名マスターの項目"_s, this), 0, 0);
    grid->addWidget(new QLabel(u"上書きしたくない項目"_s, this), 0, 2);
    LstHin = new QListWidget(this);
    LstSel = new QListWidget(this);
    for (const qe::KeptField& f : qe::OfferedKeptFields()) {
        auto* item = new QListWidgetItem(f.label, LstHin);
        item->setData(kKeyRole, f.key);
    }
    // With a first row current from the start, the select button works before the user has clicked
    // in the list.
    LstHin->setCurrentRow(0);
    grid->addWidget(LstHin, 1, 0);
    grid->addWidget(LstSel, 1, 2);
    auto* middle = new QVBoxLayout;
    BtnSel = new QPushButton(u"選択　→"_s, this);
    BtnDel = new QPushButton(u"解除　←"_s, this);
    BtnAllSel = new QPushButton(u"全て選択"_s, this);
    BtnAllDel = new QPushButton(u"全て解除"_s, this);
    middle->addStretch();
    for (QPushButton* b : {BtnSel, BtnDel, BtnAllSel, BtnAllDel}) middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    top->addLayout(grid);

    auto* note = new QLabel(
        u"この設定を有効にするには”編集”メニューの”品名マスタ呼び出し時、上書き項目を制限”を有効に"
        u"してください。"_s,
        this);
    note->setWordWrap(true);
    top->addWidget(note);
    auto* buttons = new QHBoxLayout;
    BtnOK = new QPushButton(u"OK"_s, this);
    BtnCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    BtnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    top->addLayout(buttons);

    connect(BtnSel, &QPushButton::clicked, this, &TFrMIni3::BtnSelClick);
    connect(BtnDel, &QPushButton::clicked, this, &TFrMIni3::BtnDelClick);
    connect(BtnAllSel, &QPushButton::clicked, this, &TFrMIni3::BtnAllSelClick);
    connect(BtnAllDel, &QPushButton::clicked, this, &TFrMIni3::BtnAllDelClick);
    connect(LstHin, &QListWidget::itemDoubleClicked, this, &TFrMIni3::BtnSelClick);
    connect(LstSel, &QListWidget::itemDoubleClicked, this, &TFrMIni3::BtnDelClick);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrMIni3::addChosen(const QString& label, const QString& key) {
    // The emptied last row takes the next choice rather than staying as a blank line.
    if (LstSel->count() == 1 && keyOf(LstSel->item(0)).isEmpty()) delete LstSel->takeItem(0);
    auto* item = new QListWidgetItem(label, LstSel);
    item->setData(kKeyRole, key);
}

// The label is looked up among the offered fields, since the stored text has only keys. The outer
// loop runs over the keys, so the rows follow the stored order and not the offered one.
void TFrMIni3::SetKeys(const QStringList& keys) {
    LstSel->clear();
    for (const QString& key : keys)
        for (const qe::KeptField& f : qe::OfferedKeptFields())
            if (f.key == key) {
                addChosen(f.label, f.key);
                break;
            }
}

QStringList TFrMIni3::Keys() const {
    QStringList keys;
    for (int i = 0; i < LstSel->count(); ++i)
        if (const QString k = keyOf(LstSel->item(i)); !k.isEmpty()) keys << k;
    return keys;
}

QString TFrMIni3::KeysText() const {
    return qe::KeptFieldsToText(Keys());
}

// The dialog lives only for this call, and run decides how it is shown. On any result but Accepted
// the record is left untouched, not even put in edit state.
bool TFrMIni3::EditKeptFields(qe::db::Table& drv, const std::function<int(QDialog&)>& run,
                              QWidget* parent) {
    TFrMIni3 dialog(parent);
    dialog.SetKeys(qe::KeptFieldsFromText(drv.FieldByName(u"fOffHin"_s).AsString()));
    if (run(dialog) != QDialog::Accepted) return false;
    // A record already being edited stays in that edit, together with its other unposted changes.
    if (!drv.Editing()) drv.Edit();
    drv.FieldByName(u"fOffHin"_s).SetAsString(dialog.KeysText());
    return true;
}

void TFrMIni3::BtnSelClick() {
    const QListWidgetItem* cur = LstHin->currentItem();
    if (!cur) return;
    const QString key = keyOf(cur);
    // A field is chosen at most once this way: a second double click on it finds its key and adds
    // nothing.
    for (int i = 0; i < LstSel->count(); ++i)
        if (keyOf(LstSel->item(i)) == key) return;
    addChosen(cur->text(), key);
}

void TFrMIni3::BtnDelClick() {
    QListWidgetItem* cur = LstSel->currentItem();
    if (!cur) return;
    // The last row is blanked, not removed. With A and B chosen, removing A leaves one row;
    // removing B then leaves a blank row without a key, so Keys() is empty and the next addChosen
    // replaces that row.
    if (LstSel->count() == 1) {
        cur->setText(QString());
        cur->setData(kKeyRole, QString());
        return;
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete LstSel->takeItem(LstSel->row(cur));
}

// Clearing first drops the user's own order and avoids doubles: the list ends up in the offered
// order.
void TFrMIni3::BtnAllSelClick() {
    LstSel->clear();
    for (const qe::KeptField& f : qe::OfferedKeptFields()) addChosen(f.label, f.key);
}

// Leaves no row at all, unlike BtnDelClick on the last one; both states read back as no keys.
void TFrMIni3::BtnAllDelClick() {
    LstSel->clear();
}
