/*
 * Builds the export dialog in code, keeps its state in the widgets and gathers that state into an
 * HOutSettings when a step needs it. SetSettings() and Settings() are the two directions between
 * widgets and struct, and the constructor loads the saved settings last, once the widgets they
 * touch exist. The chosen fields stand in a table whose hidden fourth column carries the field
 * name. Adding, deleting and moving rows take them out through rows() and put them back through
 * setRows(). Button1Click() checks range and numbers, asks for a path, stores the settings and
 * then exports.
 */
#include "masters/QEHOut.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "widgets/DigitCells.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrmHOut::TFrmHOut(QWidget* parent, TFrmDbm& dbm) : QDialog(parent), mDbm(dbm) {
    setWindowTitle(u"品名テキストファイル出力"_s);
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    left->addWidget(DigitsRangeBox(u"範囲設定 （品コード）"_s, this, 5, eStrCD, eEndCD));

    auto* kind = new QGroupBox(u"出力ファイルの種類"_s, this);
    auto* kl = new QVBoxLayout(kind);
    const QString kinds[] = {u"固定長レコード.dat"_s, u"テキスト（タブ区切り）.txt"_s,
                             u"CSV（カンマ区切り）.csv"_s};
    for (int i = 0; i < 3; ++i) {
        rKind[i] = new QRadioButton(kinds[i], kind);
        kl->addWidget(rKind[i]);
        // clicked comes from the user alone, not from setChecked(), so SetSettings() has to call
        // rKindClick() itself after it picks a kind.
        connect(rKind[i], &QRadioButton::clicked, this, [this] { rKindClick(); });
    }
    left->addWidget(kind);

    auto* gyo = new QGroupBox(u"行区切"_s, this);
    auto* gl = new QHBoxLayout(gyo);
    rGyoKu[0] = new QRadioButton(u"CR．LF"_s, gyo);
    rGyoKu[1] = new QRadioButton(u"無し"_s, gyo);
    for (auto* b : rGyoKu) {
        gl->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this] { UpdateSum(); });
    }
    left->addWidget(gyo);

    auto* rec = new QGroupBox(u"レコード長"_s, this);
    auto* recl = new QHBoxLayout(rec);
    eRecLn = DigitsEdit(rec, 3);
    LSum = new QLabel(rec);
    recl->addWidget(eRecLn);
    recl->addWidget(new QLabel(u"バイト"_s, rec));
    recl->addWidget(LSum);
    connect(eRecLn, &QLineEdit::editingFinished, this, [this] { UpdateSum(); });
    left->addWidget(rec);

    ListBox1 = new QListWidget(this);
    for (const auto& f : HOutFields()) ListBox1->addItem(f.label);
    left->addWidget(ListBox1, 1);
    auto* lb = new QHBoxLayout;
    BtnAdd = new QPushButton(u"項目追加"_s, this);
    BtnDel = new QPushButton(u"項目削除"_s, this);
    BtnAdd->setEnabled(false);
    lb->addWidget(BtnAdd);
    lb->addWidget(BtnDel);
    left->addLayout(lb);
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this] { BtnAdd->setEnabled(ListBox1->currentItem() != nullptr); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BtnAddClick(); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });

    auto* right = new QVBoxLayout;
    top->addLayout(right, 2);
    StrGrd1 = new QTableWidget(0, 4, this);
    StrGrd1->setHorizontalHeaderLabels({u"出力順"_s, u"項目名"_s, u"ﾊﾞｲﾄ数"_s, QString()});
    // Column 3 holds the field name that rows() reads back; the user sees the label in column 1
    // instead.
    StrGrd1->setColumnHidden(3, true);
    StrGrd1->setItemDelegateForColumn(2, new DigitCells(3, StrGrd1));
    StrGrd1->verticalHeader()->setSectionsMovable(true);
    StrGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(StrGrd1->verticalHeader(), &QHeaderView::sectionMoved, this, [this] { rowMoved(); });
    connect(StrGrd1, &QTableWidget::cellChanged, this, [this](int, int col) {
        // cellChanged also fires while setRows() and renumber() write cells. mFilling mutes those,
        // so the sum is not taken over a half-filled table.
        if (col == 2 && !mFilling) UpdateSum();
    });
    right->addWidget(StrGrd1, 1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"出力"_s, this);
    Button1->setDefault(true);
    auto* cancel = new QPushButton(u"キャンセル"_s, this);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // This has to stay behind the widget setup: SetSettings() writes to the edits, the radio
    // buttons, the table and LSum.
    SetSettings(ReadHOut(HOutFileName()));
    resize(760, 560);
}

// Replaces the whole table. Column 0 gets blank items here, and renumber() fills them, so it
// relies on each row having an item there.
void TFrmHOut::setRows(const std::vector<HOutRow>& rows) {
    mFilling = true;
    StrGrd1->setRowCount(0);
    StrGrd1->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* label = new QTableWidgetItem(rows[size_t(r)].label);
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        auto* order = new QTableWidgetItem;
        order->setFlags(order->flags() & ~Qt::ItemIsEditable);
        StrGrd1->setItem(r, 0, order);
        StrGrd1->setItem(r, 1, label);
        StrGrd1->setItem(r, 2, new QTableWidgetItem(rows[size_t(r)].width));
        StrGrd1->setItem(r, 3, new QTableWidgetItem(rows[size_t(r)].field));
    }
    // The flag is a plain bool, not a counter: renumber() sets and clears it again for its own
    // writes.
    mFilling = false;
    renumber();
}

// Returns the rows as the user sees them, not as they are stored. After the first of three rows is
// dragged to the bottom, the logical indexes come out as 1, 2, 0. A cell without an item reads as
// empty text.
std::vector<HOutRow> TFrmHOut::rows() const {
    std::vector<HOutRow> out;
    auto text = [this](int r, int c) {
        const QTableWidgetItem* it = StrGrd1->item(r, c);
        return it ? it->text().trimmed() : QString();
    };
    for (int v = 0; v < StrGrd1->rowCount(); ++v) {
        const int r = StrGrd1->verticalHeader()->logicalIndex(v);
        out.push_back({text(r, 1), text(r, 2), text(r, 3)});
    }
    return out;
}

void TFrmHOut::renumber() {
    mFilling = true;
    for (int r = 0; r < StrGrd1->rowCount(); ++r)
        StrGrd1->item(r, 0)->setText(QString::number(r + 1));
    mFilling = false;
}

void TFrmHOut::rowMoved() {
    // The moved order becomes the rows' own order again, numbered from 1.
    const auto moved = rows();
    // The visual order has been read by now, so the header can go back to its natural order before
    // the rows are written anew.
    QHeaderView* h = StrGrd1->verticalHeader();
    // moveSection() emits sectionMoved, which would call this method again in the middle of its
    // loop.
    const QSignalBlocker block(h);
    // Going upwards, sections 0 to r-1 already stand in place when section r is moved to position
    // r.
    for (int r = 0; r < StrGrd1->rowCount(); ++r) h->moveSection(h->visualIndex(r), r);
    setRows(moved);
}

HOutSettings TFrmHOut::Settings() const {
    HOutSettings s;
    s.start = eStrCD->text();
    s.end = eEndCD->text();
    for (int i = 0; i < 3; ++i)
        if (rKind[i]->isChecked()) s.kind = i;
    s.recLen = eRecLn->text();
    s.gyoKu = rGyoKu[1]->isChecked() ? 1 : 0;
    s.rows = rows();
    return s;
}

void TFrmHOut::SetSettings(const HOutSettings& s) {
    eStrCD->setText(s.start);
    eEndCD->setText(s.end);
    // A stored kind outside 0 to 2 is pulled to the nearest button: 7 checks the third, -1 the
    // first.
    rKind[std::clamp(s.kind, 0, 2)]->setChecked(true);
    eRecLn->setText(s.recLen);
    rGyoKu[s.gyoKu == 1 ? 1 : 0]->setChecked(true);
    setRows(s.rows);
    BtnDel->setEnabled(BtnDel->isEnabled() && s.rows.size() > 1);
    rKindClick();
}

// Widths, line ends and record length apply to the fixed-length kind alone; for the other two the
// width column is hidden and the sum cleared, though the values stay in the widgets.
void TFrmHOut::rKindClick() {
    const bool fixed = rKind[0]->isChecked();
    for (auto* b : rGyoKu) b->setEnabled(fixed);
    eRecLn->setEnabled(fixed);
    StrGrd1->setColumnHidden(2, !fixed);
    if (fixed)
        UpdateSum();
    else
        LSum->clear();
}

void TFrmHOut::UpdateSum() {
    if (!rKind[0]->isChecked()) return;
    const HOutSettings s = Settings();
    const int sum = HOutWidthSum(s), limit = HOutLimit(s);
    LSum->setText(QString::number(sum) + u"/"_s + QString::number(limit));
    // A sum equal to the limit is still shown in the normal colour.
    LSum->setStyleSheet(limit < sum ? u"color: red"_s : QString());
}

void TFrmHOut::BtnAddClick() {
    const QListWidgetItem* it = ListBox1->currentItem();
    if (!it) return;
    auto all = rows();
    // A field can be listed once; a label already in the table makes the add do nothing.
    for (const auto& r : all)
        if (r.label == it->text()) return;
    // ListBox1 was filled from HOutFields() in order, so its row number is also the index of the
    // field.
    const auto& f = HOutFields()[size_t(ListBox1->row(it))];
    all.push_back({f.label, QString::number(f.width), f.field});
    setRows(all);
    // setRows() writes with mFilling set, so the sum has to be asked for here.
    UpdateSum();
}

void TFrmHOut::BtnDelClick() {
    auto all = rows();
    const int row = StrGrd1->currentRow();
    if (row < 0 || all.size() <= 1) return;
    // currentRow() is a logical index while rows() is in visual order, hence the translation.
    all.erase(all.begin() + StrGrd1->verticalHeader()->visualIndex(row));
    setRows(all);
    if (all.size() <= 1) BtnDel->setEnabled(false);
    UpdateSum();
}

void TFrmHOut::Button1Click() {
    const HOutSettings s = Settings();
    const auto range = HOutRange(s);
    if (!range) {
        KeepRefused(eStrCD);
        return;
    }
    if (!CheckHOutNumbers(s)) return;
    static const QString filters[] = {u"固定長ﾚｺｰﾄﾞ (*.dat)"_s, u"ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)"_s,
                                      u"CSV (ｶﾝﾏ区切り) (*.csv)"_s};
    static const QString suffixes[] = {u"dat"_s, u"txt"_s, u"csv"_s};
    // The chosen kind's filter goes first and the others follow: kind 2 gives csv, dat, txt, then
    // all files.
    QStringList filter{filters[s.kind]};
    for (int i = 0; i < 3; ++i)
        if (i != s.kind) filter << filters[i];
    filter << u"全てのﾌｧｲﾙ (*)"_s;
    const QString path = ChooseSaveFile({.parent = this,
                                         .filter = filter.join(u";;"_s),
                                         .defaultSuffix = suffixes[s.kind]});
    if (path.isEmpty()) return;
    // The settings are stored once a path is chosen, so a cancelled file dialog saves nothing. An
    // export that throws leaves them stored and skips accept().
    WriteHOut(HOutFileName(), s);
    ExportHinText(mDbm, s, *range, path);
    accept();
}
