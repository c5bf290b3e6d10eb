/*
 * Lets the user choose the columns of a detail grid, their order and their widths, and writes the
 * result as a pattern file. SetIniMod or SetViewMod picks the pattern and fills the chosen list
 * before the dialog is used; the two OK handlers then save what ChosenColumns collects. Items in
 * both lists carry an index into GridKinds(), and mHaba holds a width under the same index, in
 * units of 96 dpi whatever the screen. Changes stay in the dialog until an OK handler writes them.
 */
#include "widgets/MeiIni2.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "widgets/BlockList.h"
#include "widgets/Choosers.h"
#include "widgets/ScreenDpi.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// The item data holding the index of the column kind, valid for both GridKinds() and mHaba.
constexpr int kKindRole = Qt::UserRole + 1;

bool taxInclusive(const QString& name) {
    return name == u"税込単価"_s || name == u"税込金額"_s;
}

// Columns that cannot be taken out of the chosen list. The tax-inclusive ones cannot be added by
// hand either, as grey refuses them.
bool fixedColumn(const QString& name) {
    return name == u"行番号"_s || name == u"品ｺｰﾄﾞ"_s || taxInclusive(name);
}

}  // namespace

TFrmMIni::TFrmMIni(const QString& iniDir, QWidget* parent) : QDialog(parent), mIniDir(iniDir) {
    setObjectName(u"FrmMIni"_s);
    setWindowTitle(u"明細項目の初期設定"_s);
    mDpi = ScreenDpi(this);
    defaultWidths();

    LstSource = new QListWidget(this);
    LstSource->setObjectName(u"LstSource"_s);
    for (const GridKind& k : GridKinds()) {
        auto* item = new QListWidgetItem(QString::fromUtf16(k.displayName), LstSource);
        // The item joins the list when it is built, so the count already includes it and the first
        // one gets 0. Row and kind index are therefore equal in this list, which refreshSource
        // relies on.
        item->setData(kKindRole, int(LstSource->count() - 1));
    }
    auto* chosen = new TBlockList(this);
    chosen->OnDropOn = [this](QListWidgetItem* target) { DropSelectedOn(target); };
    LstSel = chosen;
    LstSel->setObjectName(u"LstSel"_s);

    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // In a dialog, Enter would press an auto-default button; here Enter in the width field
        // just ends the entry.
        b->setAutoDefault(false);
        return b;
    };
    BtnIn = button(u"BtnIn"_s, u"追加 →"_s);
    BtnOut = button(u"BtnOut"_s, u"← 削除"_s);
    BtnUp = button(u"BtnUp"_s, u"↑"_s);
    BtnDown = button(u"BtnDown"_s, u"↓"_s);
    BtnReset = button(u"BtnReset"_s, u"初期状態に戻す"_s);
    BtnName = button(u"BtnName"_s, u"ﾊﾟﾀｰﾝ名称変更"_s);
    BtnOK = button(u"BtnOK"_s, u"OK"_s);
    BtnOK2 = button(u"BtnOK2"_s, u"OK"_s);
    BtnCancel = button(u"BtnCancel"_s, u"ｷｬﾝｾﾙ"_s);
    EdWidth = new QLineEdit(this);
    EdWidth->setObjectName(u"EdWidth"_s);
    EdWidth->setMaxLength(4);
    EdWidth->setAlignment(Qt::AlignRight);
    EdWidth->installEventFilter(this);
    CbDefault = new QCheckBox(u"デフォルトにする"_s, this);
    CbDefault->setObjectName(u"CbDefault"_s);
    LbSel = new QLabel(u"明細項目"_s, this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"項目一覧"_s, this), 0, 0);
    grid->addWidget(LstSource, 1, 0, 6, 1);
    grid->addWidget(BtnIn, 2, 1);
    grid->addWidget(BtnOut, 3, 1);
    grid->addWidget(LbSel, 0, 2);
    grid->addWidget(LstSel, 1, 2, 6, 1);
    grid->addWidget(BtnUp, 2, 3);
    grid->addWidget(BtnDown, 3, 3);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(u"幅"_s, this));
    widthRow->addWidget(EdWidth);
    grid->addLayout(widthRow, 7, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BtnReset);
    bottom->addWidget(BtnName);
    bottom->addWidget(CbDefault);
    bottom->addStretch();
    bottom->addWidget(BtnOK);
    bottom->addWidget(BtnOK2);
    bottom->addWidget(BtnCancel);
    grid->addLayout(bottom, 8, 0, 1, 4);

    // Hidden until a mode calls for them: SetIniMod shows BtnName for user patterns, SetViewMod
    // shows CbDefault and puts BtnOK2 in place of BtnOK.
    BtnName->hide();
    CbDefault->hide();
    BtnOK2->hide();

    connect(BtnIn, &QPushButton::clicked, this, [this] { BtnInClick(); });
    connect(LstSource, &QListWidget::itemDoubleClicked, this, [this] { BtnInClick(); });
    // A click in the source list is what lifts the block BtnInClick sets after an addition; moving
    // the current row by keyboard does not.
    connect(LstSource, &QListWidget::itemClicked, this, [this] {
        mAddBlocked = false;
        refreshButtons();
    });
    connect(LstSource, &QListWidget::currentRowChanged, this, [this] { refreshButtons(); });
    connect(BtnOut, &QPushButton::clicked, this, [this] { BtnOutClick(); });
    connect(LstSel, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(LstSel, &QListWidget::itemClicked, this, [this] { LstSelClick(); });
    connect(LstSel, &QListWidget::currentRowChanged, this, [this] { refreshButtons(); });
    // Rows moved inside the list's model need not change the current row number, so the move is
    // listened for as well.
    connect(LstSel->model(), &QAbstractItemModel::rowsMoved, this, [this] { refreshButtons(); });
    connect(BtnUp, &QPushButton::clicked, this, [this] { BtnUpClick(); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { BtnDownClick(); });
    connect(BtnReset, &QPushButton::clicked, this, [this] { BtnResetClick(); });
    connect(BtnName, &QPushButton::clicked, this, [this] { BtnNameClick(); });
    // Writing a pattern can fail with an exception, which must not leave a Qt slot.
    connect(BtnOK, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnOKClick(); }); });
    connect(BtnOK2, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnOK2Click(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdWidth, &QLineEdit::editingFinished, this, [this] { EdWidthExit(); });

    AskPatternName = [this](QString& name) {
        return InputText(this, u"明細パターン名入力"_s, u"明細パターンの名称を入力してください。"_s,
                         name, PatternNameRoom);
    };
    refreshButtons();
}

// ---- modes ----

QString TFrmMIni::patternCaption(bool view) const {
    // Numbers other than 1, 2 and 4 take the last branch and show the pattern's name from
    // myMeiPat.
    switch (tPHyo) {
        case 1:
            return view ? u" [見積書]"_s : u" [見積書 通常]"_s;
        case 2:
            return u" [請求書]"_s;
        case 4:
            return u" [複合単価入力用]"_s;
        default:
            return u" [見積書 "_s + myMeiPat + u"]"_s;
    }
}

QString TFrmMIni::patternFile() const {
    return QDir(mIniDir).filePath(GridPatternFileName(tPHyo));
}

// Fills the dialog from the saved file of the pattern, or from the built-in columns when that
// cannot be read. The user number counts for Pattern::User alone.
void TFrmMIni::SetIniMod(Pattern pattern, int user) {
    mMode = Mode::Settings;
    switch (pattern) {
        case Pattern::Estimate:
            tPHyo = 1;
            break;
        case Pattern::Invoice:
            tPHyo = 2;
            break;
        case Pattern::Compound:
            tPHyo = 4;
            break;
        case Pattern::User:
            // User patterns are numbered 11 to 15: 3 gives 13, while 0 is raised to 1 and gives
            // 11, and 9 is lowered to 5 and gives 15.
            tPHyo = 10 + std::clamp(user, 1, 5);
            break;
    }
    setWindowTitle(u"明細項目の初期設定"_s + patternCaption(false));
    BtnName->setVisible(pattern == Pattern::User);
    std::vector<PatternColumn> columns;
    if (ReadGridPattern(patternFile(), columns))
        fillChosen(columns, true);
    else
        fillDefaults();
}

// Starts from the columns now on the screen instead of a file. Their widths are screen pixels and
// are brought to 96 dpi first: 150 pixels on a 120 dpi screen become 120.
void TFrmMIni::SetViewMod(int pattern, const std::vector<PatternColumn>& screenColumns) {
    mMode = Mode::View;
    tPHyo = pattern;
    setWindowTitle(u"表示中の明細項目設定"_s + patternCaption(true));
    LbSel->setText(u"表示する明細項目"_s);
    CbDefault->show();
    BtnOK2->show();
    BtnOK->hide();
    std::vector<PatternColumn> columns;
    for (const PatternColumn& c : screenColumns)
        columns.push_back({c.field, int(std::lround(c.width * 96.0 / mDpi))});
    fillChosen(columns, true);
}

// ---- lists ----

void TFrmMIni::defaultWidths() {
    // Must keep one entry for each kind in the order of GridKinds(), because the other methods
    // index it by kind without a range check.
    mHaba.clear();
    for (const GridKind& k : GridKinds()) mHaba.push_back(k.width);
}

// Replaces the whole chosen list. With takeWidths off, the widths in columns are ignored and mHaba
// stays as it is.
void TFrmMIni::fillChosen(const std::vector<PatternColumn>& columns, bool takeWidths) {
    LstSel->clear();
    // Clearing the list deleted the item this pointed to; EdWidthExit would otherwise read a dead
    // one.
    mWidthItem = nullptr;
    for (const PatternColumn& c : columns) {
        const int kind = GridKindIndex(c.field);
        // A field name that matches no known kind is dropped, so a pattern naming one still loads
        // with its other columns.
        if (kind < 0) continue;
        auto* item = new QListWidgetItem(GridKindName(c.field), LstSel);
        item->setData(kKindRole, kind);
        // A width of 0 or less counts as not given and leaves the one already held.
        if (takeWidths && c.width > 0) mHaba[size_t(kind)] = c.width;
    }
    EdWidth->clear();
    refreshSource();
    refreshButtons();
}

void TFrmMIni::fillDefaults() {
    fillChosen(DefaultGridPattern(tPHyo), false);
}

int TFrmMIni::kindOf(const QListWidgetItem* item) const {
    return item ? item->data(kKindRole).toInt() : -1;
}

// True when a kind may not be added: nothing is selected, it is tax-inclusive, or it is in the
// chosen list already. That keeps a kind from being added twice by hand.
bool TFrmMIni::grey(int kind) const {
    if (kind < 0) return true;
    if (taxInclusive(QString::fromUtf16(GridKinds()[size_t(kind)].displayName))) return true;
    for (int i = 0; i < LstSel->count(); ++i)
        if (kindOf(LstSel->item(i)) == kind) return true;
    return false;
}

void TFrmMIni::refreshSource() {
    const QColor greyText = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor text = palette().color(QPalette::Text);
    // The row number is passed as the kind, as the constructor numbered the items in row order.
    for (int i = 0; i < LstSource->count(); ++i)
        LstSource->item(i)->setForeground(grey(i) ? greyText : text);
}

void TFrmMIni::refreshButtons() {
    BtnIn->setEnabled(!mAddBlocked && LstSource->currentItem() &&
                      !grey(kindOf(LstSource->currentItem())));
    const QListWidgetItem* cur = LstSel->currentItem();
    BtnOut->setEnabled(cur && !fixedColumn(cur->text()));
}

// Yields the columns in list order, by field name rather than by the name displayed, with widths
// in 96 dpi units ready for the file.
std::vector<PatternColumn> TFrmMIni::ChosenColumns() const {
    std::vector<PatternColumn> out;
    for (int i = 0; i < LstSel->count(); ++i) {
        const int kind = kindOf(LstSel->item(i));
        out.push_back({QString::fromUtf16(GridKinds()[size_t(kind)].field), mHaba[size_t(kind)]});
    }
    return out;
}

QStringList TFrmMIni::ChosenNames() const {
    QStringList out;
    for (int i = 0; i < LstSel->count(); ++i) out << LstSel->item(i)->text();
    return out;
}

// ---- editing ----

void TFrmMIni::BtnInClick() {
    QListWidgetItem* src = LstSource->currentItem();
    const int kind = kindOf(src);
    // Tested again although the button is disabled in these cases, since a double click on the
    // list comes here without the button.
    if (mAddBlocked || !src || grey(kind)) return;
    auto* item = new QListWidgetItem(src->text(), LstSel);
    item->setData(kKindRole, kind);
    // Holds back further additions until the next click in the source list.
    mAddBlocked = true;
    refreshSource();
    refreshButtons();
}

void TFrmMIni::BtnOutClick() {
    QListWidgetItem* cur = LstSel->currentItem();
    // A double click reaches this without the button, so the fixed columns are refused here too.
    if (!cur || fixedColumn(cur->text())) return;
    // The width field must let go of the item before it is deleted; the next click in the list
    // gives it a new one.
    if (cur == mWidthItem) {
        mWidthItem = nullptr;
        EdWidth->clear();
    }
    // takeItem removes the item from the list but leaves it to the caller to delete.
    delete LstSel->takeItem(LstSel->row(cur));
    refreshSource();
    refreshButtons();
}

void TFrmMIni::moveSelected(bool up) {
    if (MoveSelectedBlock(*LstSel, up)) refreshButtons();
}

void TFrmMIni::DropSelectedOn(QListWidgetItem* target) {
    if (DropSelectedBlockOn(*LstSel, target)) refreshButtons();
}

void TFrmMIni::BtnUpClick() {
    moveSelected(true);
}

void TFrmMIni::BtnDownClick() {
    moveSelected(false);
}

void TFrmMIni::LstSelClick() {
    // The width field follows the clicked item, not the current row, so moving by the arrow keys
    // leaves it on the column clicked last.
    mWidthItem = LstSel->currentItem();
    const int kind = kindOf(mWidthItem);
    // The held width is turned into screen pixels: 80 shows as 100 on a 120 dpi screen.
    if (kind >= 0)
        EdWidth->setText(QString::number(std::lround(mHaba[size_t(kind)] * mDpi / 96.0)));
    refreshButtons();
}

// Takes the typed width into mHaba for the column clicked last. With no such column, an empty
// field or text that is no number, the old width stays.
void TFrmMIni::EdWidthExit() {
    const int kind = kindOf(mWidthItem);
    if (kind < 0 || EdWidth->text().isEmpty()) return;
    bool ok = false;
    const int typed = EdWidth->text().toInt(&ok);
    if (!ok) return;
    const int screen = std::clamp(typed, 1, 2000);
    // The reverse of LstSelClick: 100 typed at 120 dpi is held as 80. An entry of 5000 is first
    // cut to 2000 and held as 1600. The lower bound matters on dense screens, where 1 at 240 dpi
    // would round to 0.
    mHaba[size_t(kind)] = std::max(1, int(std::lround(screen * 96.0 / mDpi)));
}

TFrmMIni::~TFrmMIni() {
    // This body runs before the base class deletes the child widgets, whose signals and events are
    // still tied to this object.
    DetachFromEvents(this);
}

// Lets through digits and the keys for editing or leaving the field; others beep and are
// swallowed, among them the V of a paste by Ctrl+V. Until a column has been clicked, each key
// press is refused, as a width would belong to nothing.
bool TFrmMIni::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EdWidth && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int key = k->key();
        const bool allowed = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace ||
                             key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        const bool editingKey = key == Qt::Key_Left || key == Qt::Key_Right ||
                                key == Qt::Key_Delete || key == Qt::Key_Tab ||
                                key == Qt::Key_Home || key == Qt::Key_End;
        if (!mWidthItem || !(allowed || editingKey)) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmMIni::BtnResetClick() {
    std::vector<PatternColumn> columns;
    LstSel->clear();
    // In view mode the saved pattern is the state to return to; if it cannot be read, or in the
    // settings mode, the built-in columns are used.
    if (mMode == Mode::View && ReadGridPattern(patternFile(), columns))
        fillChosen(columns, false);
    else
        fillDefaults();
    // The columns were filled without their widths, so in either case the widths end up at the
    // defaults of the kinds.
    defaultWidths();
}

void TFrmMIni::BtnNameClick() {
    // The question works on a copy, so a refused one leaves the pattern's name alone.
    QString name = myMeiPat;
    if (!AskPatternName || !AskPatternName(name)) return;
    // An emptied name falls back to one made from the number: pattern 13 becomes "ユーザーパターン3".
    if (name.isEmpty()) name = u"ユーザーパターン"_s + QString::number(tPHyo - 10);
    myMeiPat = name;
    setWindowTitle(u"明細項目の初期設定 [見積書 "_s + name + u"]"_s);
}

void TFrmMIni::BtnOKClick() {
    // Takes in a width still being typed before the columns are collected.
    EdWidthExit();
    // A pattern that was not written keeps the dialog open (after the one message).
    if (!WriteGridPattern(patternFile(), ChosenColumns())) return;
    accept();
}

// With CbDefault checked the choice is written to the pattern's own file; otherwise it goes
// through a temporary file and the saved pattern stays as it was. OnApplyView is handed the file's
// name in both cases, after the writing succeeded.
void TFrmMIni::BtnOK2Click() {
    EdWidthExit();
    if (CbDefault->isChecked()) {
        if (!WriteGridPattern(patternFile(), ChosenColumns())) return;
        if (OnApplyView) OnApplyView(patternFile(), tPHyo);
        accept();
        return;
    }
    // A name of its own, so that two windows never write the same file.
    QTemporaryFile temp(QDir(programFolder()).filePath(u"M8DRV2_XXXXXX.DAT"_s));
    if (!temp.open())
        throw AppError(
            u"ファイル \"%1\" を作成できません。%2"_s.arg(temp.fileTemplate(), temp.errorString()));
    const QString name = temp.fileName();
    // Closed so that WriteGridPattern can write it by name; the file itself stays on disk.
    temp.close();
    if (!WriteGridPattern(name, ChosenColumns())) return;
    // The temporary file is removed when temp goes out of scope, so OnApplyView has to finish
    // reading it before it returns.
    if (OnApplyView) OnApplyView(name, tPHyo);
    accept();
}
