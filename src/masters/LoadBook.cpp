/*
 * Builds and runs the dialog that imports a price book into the item master under a list of
 * mapping rows. mRows is the truth and the table only its picture: the add, change and delete
 * buttons alter mRows and redraw through showRows. Settings and SetSettings translate between the
 * widgets and the settings kept per book. An update saves the settings, imports with a copy of
 * them and takes back the last codes given out. The constructor makes no widgets, so Finish has to
 * run before anything else is used.
 */
#include "masters/LoadBook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QUrl>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"
#include "widgets/Cp932Entry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// Makes a group of radio buttons with the first one checked. The buttons are appended, so the
// vector must come in empty for the front to be this group's, and the captions must not be empty.
QGroupBox* bookRadioBox(QWidget* parent, const QString& title, const QStringList& captions,
                        std::vector<QRadioButton*>& buttons) {
    auto* box = new QGroupBox(title, parent);
    auto* l = new QHBoxLayout(box);
    for (const QString& c : captions) {
        auto* b = new QRadioButton(c, box);
        l->addWidget(b);
        buttons.push_back(b);
    }
    buttons.front()->setChecked(true);
    return box;
}

}  // namespace

TFrLoadBook::TFrLoadBook(QWidget* parent, TFrmDbm& dbm, PriceBook book)
    : QDialog(parent), mDbm(dbm), mBook(book) {}

TFrLoadBook::~TFrLoadBook() = default;

void TFrLoadBook::Finish(QWidget* entry, const QString& kindTitle, const QStringList& kinds,
                         const QStringList& labels, const QStringList& headers,
                         const std::vector<QPushButton*>& extraButtons) {
    mLabels = labels;
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 1);

    LbHik = new QLabel(this);
    LbPath = new QLabel(this);
    left->addWidget(LbHik);
    left->addWidget(LbPath);
    auto* fileRow = new QHBoxLayout;
    BtOpen = new QPushButton(
        mBook == PriceBook::Kensetsu ? u"ﾌｧｲﾙを選択..."_s : u"ファイルを選択..."_s, this);
    LbKBFile = new QLabel(u"未選択"_s, this);
    fileRow->addWidget(BtOpen);
    fileRow->addWidget(LbKBFile, 1);
    left->addLayout(fileRow);

    auto* options = new QHBoxLayout;
    options->addWidget(bookRadioBox(this, kindTitle, kinds, RgKind));
    std::vector<QRadioButton*> hinmei, join;
    options->addWidget(bookRadioBox(this, u"品名の更新"_s, {u"する"_s, u"しない"_s}, hinmei));
    left->addLayout(options);
    auto* joinBox = bookRadioBox(this, u"品目名と規格を結合して品名へ"_s,
                                 {u"アンダーバーで結合"_s, u"結合文字"_s}, join);
    EdSpace = new QLineEdit(joinBox);
    EdSpace->setMaxLength(10);
    GuardCp932(EdSpace);
    EdSpace->setEnabled(false);
    joinBox->layout()->addWidget(EdSpace);
    left->addWidget(joinBox);
    for (int i = 0; i < 2; ++i) {
        // The index is the stored value: for the name update 0 means yes and 1 no, for the joining
        // 0 means an underscore and 1 the typed text.
        RgHinmei[i] = hinmei[size_t(i)];
        RgHin[i] = join[size_t(i)];
    }
    // Connected before SetSettings runs below, so saved settings that choose the joining text also
    // enable its field.
    connect(RgHin[1], &QRadioButton::toggled, EdSpace, &QWidget::setEnabled);

    // The columns from the fifth on hold cells of the row that are filled but not shown; their
    // number depends on the book.
    const int hidden = mBook == PriceBook::Kensetsu ? 4 : 5;
    StrGrd1 = new QTableWidget(0, 4 + hidden, this);
    // The third column, 24 pixels wide, has no title, so the third header text belongs to the
    // fourth column.
    StrGrd1->setHorizontalHeaderLabels(
        {headers.value(0), headers.value(1), QString(), headers.value(2)});
    StrGrd1->verticalHeader()->hide();
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StrGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 4; c < 4 + hidden; ++c) StrGrd1->setColumnHidden(c, true);
    StrGrd1->setColumnWidth(0, 36);
    StrGrd1->setColumnWidth(1, mBook == PriceBook::Kensetsu ? 150 : 190);
    StrGrd1->setColumnWidth(2, 24);
    StrGrd1->setColumnWidth(3, 80);
    connect(StrGrd1, &QTableWidget::cellClicked, this, [this](int row, int) { StrGrd1Click(row); });
    left->addWidget(StrGrd1, 1);

    left->addWidget(entry);
    auto* entryButtons = new QHBoxLayout;
    Button1 = new QPushButton(u"追加"_s, this);
    Button2 = new QPushButton(u"修正"_s, this);
    Button3 = new QPushButton(u"削除"_s, this);
    entryButtons->addStretch();
    for (auto* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
        entryButtons->addWidget(b);
    }
    left->addLayout(entryButtons);
    // The entry was made before the rest of the dialog: Tab takes its fields after the mapping
    // table and on to their buttons, and the dialog still opens on its first field.
    QWidget* previous = StrGrd1;
    const QList<QLineEdit*> fields = entry->findChildren<QLineEdit*>();
    for (QLineEdit* e : fields) {
        setTabOrder(previous, e);
        previous = e;
    }
    setTabOrder(previous, Button1);
    if (!fields.isEmpty()) fields.front()->setFocus();
    PgBar1 = new QProgressBar(this);
    PgBar1->setRange(0, 1000);
    PgBar1->setValue(0);
    PgBar1->setTextVisible(false);
    left->addWidget(PgBar1);

    BtAdd = new QPushButton(u"更新"_s, this);
    BtAdd->setDefault(true);
    // For the Kensetsu book the button is on from the start, and BtAddClick reports the missing
    // file; for the others it comes on once a file is chosen.
    BtAdd->setEnabled(mBook == PriceBook::Kensetsu);
    BtCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    BtCancel->setAutoDefault(false);
    Button4 = new QPushButton(u"未処理表示"_s, this);
    Button4->setAutoDefault(false);
    right->addWidget(BtAdd);
    right->addWidget(BtCancel);
    right->addWidget(Button4);
    for (QPushButton* b : extraButtons) {
        b->setAutoDefault(false);
        right->addWidget(b);
    }
    right->addSpacing(16);
    for (const QString& l : labels) {
        auto* label = new QLabel(l, this);
        right->addWidget(label);
        ResultLabels.push_back(label);
    }
    right->addStretch();

    auto guard = [this](void (TFrLoadBook::*f)()) {
        // The member pointer is copied into the returned handler, which outlives this call.
        return [this, f] { runGuarded([this, f] { (this->*f)(); }); };
    };
    connect(BtOpen, &QPushButton::clicked, this, guard(&TFrLoadBook::BtOpenClick));
    connect(BtAdd, &QPushButton::clicked, this, guard(&TFrLoadBook::BtAddClick));
    connect(Button1, &QPushButton::clicked, this, guard(&TFrLoadBook::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard(&TFrLoadBook::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard(&TFrLoadBook::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard(&TFrLoadBook::Button4Click));
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

    {
        // The scope is limited to this block. Without a valid code or a matching record both
        // labels stay empty.
        db::TableScope hik(mDbm.TblHik, QString());
        const QVariant cd = mDbm.SettingsField(u"fHikCD"_s);
        if (cd.isValid() && hik->FindKey({cd.toInt()})) {
            LbHik->setText(hik->FieldByName(u"fMei"_s).AsString());
            LbPath->setText(hik->FieldByName(u"fPath"_s).AsString());
        }
    }
    // Comes last because it fills the radio buttons, the joining text and the table made above.
    SetSettings(ReadPriceBookSettings(mBook, PriceBookSettingsFile(mBook)));
    resize(mBook == PriceBook::Kensetsu ? 640 : 700, 560);
}

PriceBookSettings TFrLoadBook::Settings() const {
    PriceBookSettings s;
    for (size_t i = 0; i < RgKind.size(); ++i)
        if (RgKind[i]->isChecked()) s.kind = int(i);
    s.hinmei = RgHinmei[1]->isChecked() ? 1 : 0;
    s.join = RgHin[1]->isChecked() ? 1 : 0;
    s.joinText = EdSpace->text();
    s.rows = mRows;
    return s;
}

void TFrLoadBook::SetSettings(const PriceBookSettings& s) {
    // A stored kind outside the buttons is pulled to the nearest one: with three kinds, 7 selects
    // index 2 and -1 selects index 0.
    RgKind[size_t(std::clamp(s.kind, 0, int(RgKind.size()) - 1))]->setChecked(true);
    // Only 1 selects the second button; a stored value other than that falls back to the first.
    RgHinmei[s.hinmei == 1 ? 1 : 0]->setChecked(true);
    RgHin[s.join == 1 ? 1 : 0]->setChecked(true);
    EdSpace->setText(s.joinText);
    mRows = s.rows;
    showRows();
}

// Redraws the table from mRows. setRowCount drops surplus rows, and cells that already exist are
// reused with new text. The row number passed on counts from 1.
void TFrLoadBook::showRows() {
    StrGrd1->setRowCount(int(mRows.size()));
    for (int r = 0; r < int(mRows.size()); ++r) {
        const QStringList cells = PriceMapCells(mBook, mRows[size_t(r)], r + 1);
        for (int c = 0; c < cells.size() && c < StrGrd1->columnCount(); ++c) {
            auto* item = StrGrd1->item(r, c);
            if (!item) StrGrd1->setItem(r, c, item = new QTableWidgetItem);
            item->setText(cells[c]);
        }
    }
}

void TFrLoadBook::showCounts(bool withNumbers) {
    // The order must match the labels given to Finish, and there may be at most five of them, as
    // label i shows n[i].
    const int n[] = {mCounts.read, mCounts.updated, mCounts.added, mCounts.unprocessed,
                     mCounts.over};
    for (size_t i = 0; i < ResultLabels.size(); ++i)
        ResultLabels[i]->setText(mLabels[qsizetype(i)] +
                                 (withNumbers ? QString::number(n[i]) : QString()));
}

// Stops at the first empty field, beeps and puts the focus there, so the fields are reported in
// the order in which they are passed.
bool TFrLoadBook::AllFilled(std::initializer_list<QLineEdit*> edits) {
    for (QLineEdit* e : edits)
        if (e->text().isEmpty()) {
            QApplication::beep();
            e->setFocus();
            return false;
        }
    return true;
}

void TFrLoadBook::MoveOnWhenFull(QLineEdit* edit) {
    // textEdited fires for typing but not for setText, so filling the entry from a table row does
    // not move the focus. In a field of length 5 the fifth character moves on.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
        if (text.size() >= edit->maxLength()) focusNextChild();
    });
}

// On false the caller's row is untouched and the typed entry stays for correction.
bool TFrLoadBook::checkedEntry(PriceMapRow& row) {
    const auto entry = EntryRow();
    if (!entry) return false;
    // An entry that could never give a code is refused where it is typed.
    if (const QString err = PriceMapClassError(entry->hmeS, entry->hmeE); !err.isEmpty()) {
        Msg::info(err);
        return false;
    }
    row = *entry;
    // An added or changed entry starts afresh and does not carry on from a code given out earlier.
    row.last = 0;
    return true;
}

void TFrLoadBook::Button1Click() {
    PriceMapRow row;
    if (!checkedEntry(row)) return;
    mRows.push_back(row);
    showRows();
    // The new row becomes the current one. This does not raise cellClicked, so the entry is not
    // filled again and ClearEntry leaves it blank.
    StrGrd1->setCurrentCell(int(mRows.size()) - 1, 1);
    ClearEntry();
}

void TFrLoadBook::Button2Click() {
    PriceMapRow row;
    if (!checkedEntry(row)) return;
    const int at = StrGrd1->currentRow();
    // With no table row current, the change button adds the entry as a new row.
    if (at < 0 || at >= int(mRows.size()))
        mRows.push_back(row);
    else
        mRows[size_t(at)] = row;
    showRows();
    ClearEntry();
}

void TFrLoadBook::Button3Click() {
    const int at = StrGrd1->currentRow();
    // currentRow is -1 when no row is current, for example in an empty table.
    if (at < 0 || at >= int(mRows.size())) return;
    mRows.erase(mRows.begin() + at);
    showRows();
    ClearEntry();
}

void TFrLoadBook::StrGrd1Click(int row) {
    if (row >= 0 && row < int(mRows.size())) FillEntry(mRows[size_t(row)]);
}

void TFrLoadBook::BtOpenClick() {
    const QString path = ChooseOpenFile({.parent = this, .filter = FileFilter()});
    if (path.isEmpty()) return;
    mFileName = path;
    LbKBFile->setText(QFileInfo(path).fileName());
    BtAdd->setEnabled(true);
    // Called after the path is stored and the button enabled, so the handler finds the dialog in
    // its new state.
    FileChosen(path);
}

void TFrLoadBook::BtAddClick() {
    if (mFileName.isEmpty()) {
        Msg::error(u"\r\n入力ファイルを選択してください"_s);
        return;
    }
    // The counts restart and the old numbers vanish at once; repaint draws directly, since the
    // import below keeps the event loop from running.
    mCounts = {};
    showCounts(false);
    repaint();
    PriceBookSettings s = Settings();
    // Saved before the import, so the choices are kept even if it fails.
    WritePriceBookSettings(mBook, PriceBookSettingsFile(mBook), s);

    QElapsedTimer shown;
    shown.start();
    PgBar1->setValue(0);
    auto progress = [&](qint64 done, qint64 total) {
        // Draws at most about every 100 ms so that painting does not slow the import, but a call
        // with done at total gets through and the bar reaches its end.
        if (shown.elapsed() < 100 && done < total) return;
        // The scale is in thousandths: 250 of 2000 gives 250 * 1000 / 2000 = 125. A total of 0
        // shows an empty bar and avoids the division.
        PgBar1->setValue(total > 0 ? int(done * 1000 / total) : 0);
        PgBar1->repaint();
        shown.restart();
    };
    try {
        WaitCursor wait;
        ImportPriceBook(mBook, mDbm, mFileName, s, mCounts, progress);
    } catch (...) {
        showCounts(true);
        throw;
    }
    // Entries remember what they gave out, so a second run goes on after it.
    for (size_t i = 0; i < mRows.size() && i < s.rows.size(); ++i) mRows[i].last = s.rows[i].last;
    showRows();
    showCounts(true);
    QApplication::beep();
}

// Tells a missing file, reported as information, from one that exists but cannot be opened,
// reported as an error.
void TFrLoadBook::OpenLog(const QString& path) {
    if (!QFileInfo(path).isFile())
        Msg::info(u"\r\nファイルが見つかりません。\r\n"_s + path);
    else if (!openUrl(QUrl::fromLocalFile(path)))
        Msg::error(u"\r\nファイルを開けませんでした。\r\n"_s + path);
}

void TFrLoadBook::Button4Click() {
    OpenLog(PriceBookLogFile(mBook));
}

}  // namespace qe::masters
