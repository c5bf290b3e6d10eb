/*
 * Provides the entry row and two extra buttons for the other price book's import dialog. Each end
 * of a classification range is a four-digit number and a table code of up to five characters,
 * joined by SekisanKey in EntryRow and cut apart at position 4 in FillEntry. The cells tidy their
 * own text during entry, and EntryRow applies the same padding and upper case again. One button
 * saves the current settings, and the other opens the log of item names that were too long.
 */
#include "masters/QELoadSK.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "platform/Msg.h"
#include "widgets/DigitCells.h"
#include "widgets/NumberEntry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// Class 2 is shown with its four digits once the edit is left.
class SkClass2Edit : public QLineEdit {
  public:
    explicit SkClass2Edit(QWidget* parent) : QLineEdit(parent) { MakeDigitsOnly(this, 4); }

  protected:
    // Typing 12 and leaving the cell shows 0012, and a cell left empty becomes 0000. The base
    // handler must still run, as QLineEdit does its own focus work there.
    void focusOutEvent(QFocusEvent* e) override {
        setText(text().rightJustified(4, u'0'));
        QLineEdit::focusOutEvent(e);
    }
};

QLineEdit* skTableCodeEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(5);
    TakeNumbers(e, u"[0-9A-Za-z]*"_s);
    // textEdited is sent for typing but not for setText, so the correction inside does not call
    // this handler again.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t != t.toUpper()) {
            // setText moves the cursor to the end. Restoring the position lets the user go on
            // typing in the middle of a code.
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        }
    });
    return e;
}

}  // namespace

TFrLoadSK::TFrLoadSK(QWidget* parent, TFrmDbm& dbm) : TFrLoadBook(parent, dbm, PriceBook::Sekisan) {
    setWindowTitle(u"積算資料単価ﾃﾞｰﾀ入力"_s);
    auto* entry = new QGroupBox(this);
    auto* g = new QGridLayout(entry);
    EdKB1S = new SkClass2Edit(entry);
    EdKB2S = skTableCodeEdit(entry);
    EdKB1E = new SkClass2Edit(entry);
    EdKB2E = skTableCodeEdit(entry);
    EdHmeS = DigitsEdit(entry, 2);
    EdHmeE = new QLineEdit(entry);
    EdHmeE->setMaxLength(2);
    int col = 0;
    g->addWidget(EdKB1S, 0, col++);
    g->addWidget(new QLabel(u"-"_s, entry), 0, col++);
    g->addWidget(EdKB2S, 0, col++);
    g->addWidget(new QLabel(u"～"_s, entry), 0, col++);
    g->addWidget(EdKB1E, 0, col++);
    g->addWidget(new QLabel(u"-"_s, entry), 0, col++);
    g->addWidget(EdKB2E, 0, col++);
    g->addWidget(new QLabel(u"→"_s, entry), 0, col++);
    g->addWidget(EdHmeS, 0, col++);
    g->addWidget(new QLabel(u"～"_s, entry), 0, col++);
    g->addWidget(EdHmeE, 0, col++);
    for (QLineEdit* e : {EdKB1S, EdKB2S, EdKB1E, EdKB2E, EdHmeS, EdHmeE}) {
        // Cells that hold more than two characters get the wider limit.
        e->setMaximumWidth(e->maxLength() > 2 ? 56 : 36);
        if (e != EdHmeE) MoveOnWhenFull(e);
    }
    Button6 = new QPushButton(u"設定を保存"_s, this);
    Button7 = new QPushButton(u"品名文字数ｵｰﾊﾞｰﾃﾞｰﾀ表示"_s, this);
    connect(Button6, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button6Click(); }); });
    connect(Button7, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button7Click(); }); });
    Finish(entry, u"品名の全角英数字を半角に変換"_s,
           {u"変換する"_s, u"文字数がオーバーした場合変換する"_s, u"変換しない"_s},
           {u"読込件数　"_s, u"更新件数　"_s, u"追加件数　"_s, u"未処理件数　"_s,
            u"品名ｵｰﾊﾞｰ件数　"_s},
           {u"No."_s, u"単価分類コード"_s, u"分類コード"_s}, {Button6, Button7});
}

// Padding is repeated here because a cell that still has the focus has not been padded yet. Class
// 12 thus gives 0012 in the key either way, and the fixed four digits are what FillEntry relies
// on.
std::optional<PriceMapRow> TFrLoadSK::EntryRow() {
    if (!AllFilled({EdKB1S, EdKB2S, EdKB1E, EdKB2E, EdHmeS, EdHmeE})) return std::nullopt;
    PriceMapRow r;
    r.start = SekisanKey(EdKB1S->text().rightJustified(4, u'0'), EdKB2S->text().toUpper());
    r.end = SekisanKey(EdKB1E->text().rightJustified(4, u'0'), EdKB2E->text().toUpper());
    r.hmeS = EdHmeS->text();
    r.hmeE = EdHmeE->text();
    return r;
}

// The first four characters are the class and up to five after them the table code, so 0012AB345
// splits into 0012 and AB345.
void TFrLoadSK::FillEntry(const PriceMapRow& row) {
    EdKB1S->setText(row.start.left(4));
    EdKB2S->setText(row.start.mid(4, 5));
    EdKB1E->setText(row.end.left(4));
    EdKB2E->setText(row.end.mid(4, 5));
    EdHmeS->setText(row.hmeS);
    EdHmeE->setText(row.hmeE);
}

// Clearing by code does not trigger the padding, so the cells stay empty until the user leaves
// them.
void TFrLoadSK::ClearEntry() {
    for (QLineEdit* e : {EdKB1S, EdKB2S, EdKB1E, EdKB2E, EdHmeS, EdHmeE}) e->clear();
    EdKB1S->setFocus();
}

QString TFrLoadSK::FileFilter() const {
    return u"ﾃｷｽﾄ ﾌｧｲﾙ (*.txt *.csv);;全てのﾌｧｲﾙ (*)"_s;
}

void TFrLoadSK::Button6Click() {
    // Saves what the dialog holds at this moment, under the settings file belonging to this price
    // book.
    WritePriceBookSettings(PriceBook::Sekisan, PriceBookSettingsFile(PriceBook::Sekisan),
                           Settings());
}

void TFrLoadSK::Button7Click() {
    OpenLog(SekisanOverFile());
}

}  // namespace qe::masters
