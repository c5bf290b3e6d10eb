/*
 * Copies one line of the estimate window into the item master under a typed code. The dialog keeps
 * no copy of the line: it reads the window's own line table, so its cursor is state shared with
 * the window. Leaving the row box moves that cursor and reloads the boxes. OK finds the line
 * again, runs its checks from the cheapest to the overwrite question, and only then opens the
 * master row for writing. The read-only boxes are for display; what gets stored comes from the
 * line's fields, not from their text.
 */
#include "editor/QEHen1.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Choosers.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "widgets/NumberEntry.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// A zero factor gives empty text, so unused factors leave their box blank; 0.85 gives "0.8500".
QString factorText(const db::Field& f) {
    const double v = GetFieldFloat(f);
    return v == 0 ? QString() : FormatFloat(u"0.0000", v);
}

// Unlike factorText, a stored zero stays visible as "0"; a null or blank field gives empty text.
// 1234.5 gives "1,234.5".
QString priceText(const db::Field& f) {
    return f.IsNull() || f.AsString().trimmed().isEmpty()
               ? QString()
               : FormatFloat(u"#,##0.####", GetFieldFloat(f));
}

}  // namespace

// The class is the code without its last three digits: 12034 belongs to class 12, and 1001 to
// class 1.
bool CheckHinClass(int code) {
    {
        // The inner block ends the table scope before the modal warning opens, so it is not held
        // while the user reads the message.
        const db::TableScope hme(FrmDbm->TblHme, {});
        if (hme->FindKey({code / 1000})) return true;
    }
    const QString cls = QString::number(code / 1000);
    Msg::warning(u"このコードが属する分類 '"_s + cls + u"' がありません。分類 '"_s + cls +
                 u"' を先に登録してください"_s);
    return false;
}

TFrmHen1::TFrmHen1(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"品登録"_s);
    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    int row = 0;
    auto numberEdit = [this](int maxLength) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(maxLength);
        e->setInputMethodHints(Qt::ImhDigitsOnly);
        TakeNumbers(e, u"[0-9]*"_s);
        // Both number edits report to eventFilter below, which drops unwanted keys and notices
        // when the row box is left.
        e->installEventFilter(this);
        return e;
    };
    eGyoNo = numberEdit(3);
    eGyoNo->setObjectName(u"eGyoNo"_s);
    // Five digits are enough for the highest accepted code, 90999.
    eHinCD = numberEdit(5);
    eHinCD->setObjectName(u"eHinCD"_s);
    grid->addWidget(new QLabel(u"行番号"_s, this), row, 0);
    grid->addWidget(eGyoNo, row++, 1);
    grid->addWidget(new QLabel(u"品コード"_s, this), row, 0);
    grid->addWidget(eHinCD, row++, 1);

    const std::pair<const char16_t*, const char16_t*> boxes[] = {
        {u"fMei", u"品名"},      {u"fHinsyu", u"品種"},      {u"HinsyuMei", u""},
        {u"fTani", u"単位"},     {u"fHinban", u"品番"},      {u"fMTan", u"単価"},
        {u"fMGen", u"原価"},     {u"fTeiTan", u"定価"},      {u"fMKake1", u"歩掛１"},
        {u"fMKake2", u"歩掛２"}, {u"fMKake3", u"歩掛３"},    {u"fMKake4", u"歩掛４"},
        {u"fMKake5", u"歩掛５"}, {u"fHokyu", u"補給率"},     {u"fRitsu1", u"率１"},
        {u"fRitsu2", u"率２"},   {u"fExpCD1", u"外部ｺｰﾄﾞ1"}, {u"fExpCD2", u"外部ｺｰﾄﾞ2"},
        {u"fURL", u"URL"},       {u"fTiiki", u"地域名"},
    };
    // Names and codes on the left, prices and factors on the right.
    const int top = row;
    int i = 0;
    for (const auto& [field, caption] : boxes) {
        auto* box = new QLineEdit(this);
        box->setReadOnly(true);
        // Without focus the display boxes stay out of the tab order, so Tab goes from the row to
        // the code and on to the buttons.
        box->setFocusPolicy(Qt::NoFocus);
        box->setObjectName(QString::fromUtf16(field));
        mBoxes[QString::fromUtf16(field)] = box;
        // Entries 5 to 15 fill the right column from the top. Entries 0 to 4 fill the left one,
        // and 16 to 19 continue it: entry 16 lands at top + 5, directly under entry 4. Adding or
        // moving an entry in the list means adjusting these limits and the 11.
        const bool right = i >= 5 && i < 16;
        const int r = right ? top + (i - 5) : (i < 5 ? top + i : top + i - 11);
        const int c = right ? 2 : 0;
        grid->addWidget(new QLabel(QString::fromUtf16(caption), this), r, c);
        grid->addWidget(box, r, c + 1);
        ++i;
    }
    for (const char16_t* n : {u"fMTan", u"fMGen", u"fTeiTan", u"fMKake1", u"fMKake2", u"fMKake3",
                              u"fMKake4", u"fMKake5", u"fHokyu", u"fRitsu1", u"fRitsu2"})
        mBoxes.at(QString::fromUtf16(n))->setAlignment(Qt::AlignRight);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Must come after the loop above, because SetGyoData looks boxes up with at(), which throws
    // for a name that has no box.
    SetGyoData();
}

// Answers null for an unknown name, where the at() calls elsewhere throw.
QLineEdit* TFrmHen1::Box(const QString& name) const {
    const auto it = mBoxes.find(name);
    return it == mBoxes.end() ? nullptr : it->second;
}

void TFrmHen1::SetGyoData() {
    db::Table& line = mWindow.TblMei();
    for (auto& [name, box] : mBoxes) box->clear();
    // Eof and Bof together mean that the table has no row. The boxes are already cleared, so
    // nothing of a former line stays on view.
    if (line.Eof() && line.Bof()) {
        eGyoNo->clear();
        eHinCD->clear();
        return;
    }
    auto f = [&line](const char16_t* name) -> db::Field& {
        return line.FieldByName(QString::fromUtf16(name));
    };
    eGyoNo->setText(f(u"fGyoNo").AsString());
    eHinCD->setText(f(u"fHinCD").AsString().trimmed());
    mBoxes.at(u"fMei"_s)->setText(f(u"fMei").AsString());
    mBoxes.at(u"fHinsyu"_s)->setText(f(u"fHinsyu").AsString());
    // HinsyuMei is no field of the line: its text is looked up in TblHsy by the line's fHinsyu.
    // With no match the box stays blank.
    if (!f(u"fHinsyu").IsNull() && FrmDbm) {
        const db::TableScope hsy(FrmDbm->TblHsy, {});
        if (hsy->FindKey({f(u"fHinsyu").AsInteger()}))
            mBoxes.at(u"HinsyuMei"_s)->setText(hsy->FieldByName(u"fMei"_s).AsString());
    }
    for (const char16_t* n : {u"fTani", u"fHinban", u"fExpCD1", u"fExpCD2", u"fURL", u"fTiiki"})
        mBoxes.at(QString::fromUtf16(n))->setText(f(n).AsString());
    for (const char16_t* n : {u"fMTan", u"fMGen", u"fTeiTan"})
        mBoxes.at(QString::fromUtf16(n))->setText(priceText(f(n)));
    for (int i = 1; i <= 5; ++i) {
        const QString n = u"fMKake"_s + QString::number(i);
        mBoxes.at(n)->setText(factorText(line.FieldByName(n)));
    }
    if (GetFieldFloat(f(u"fHokyu")) != 0)
        mBoxes.at(u"fHokyu"_s)->setText(FloatToStr(GetFieldFloat(f(u"fHokyu"))));
    for (const char16_t* n : {u"fRitsu1", u"fRitsu2"})
        mBoxes.at(QString::fromUtf16(n))->setText(f(n).AsString());
    // The factor the line uses is its own, not the master's.
    const int kake = f(u"fKake1").AsInteger();
    // Runs after the loop over fMKake1 to fMKake5, so that it replaces one of their texts. With
    // fKake1 = 3 and fKake = 0.85 the fMKake3 box shows 0.8500, whatever the line's fMKake3 holds.
    // Any number outside 1 to 5 replaces nothing.
    if (kake >= 1 && kake <= 5)
        mBoxes.at(u"fMKake"_s + QString::number(kake))->setText(factorText(f(u"fKake")));
}

int TFrmHen1::lineCount() {
    return mWindow.TblMei().RecordCount();
}

// Empty text counts as a failure too. After false the message has been shown and the focus is back
// on the edit, so callers just return.
bool TFrmHen1::parseNumber(QLineEdit* edit, int& value) {
    const QString t = edit->text().trimmed();
    bool ok = false;
    value = t.toInt(&ok);
    if (!ok) {
        Msg::error(u"\r\n"_s + InvalidIntegerText(t));
        edit->setFocus();
    }
    return ok;
}

void TFrmHen1::refuseRow() {
    Msg::warning(u"\r\n行番号は 1 から "_s + QString::number(lineCount()) +
                 u" までの値が許されます"_s);
    db::Table& line = mWindow.TblMei();
    // The cursor has not moved for the refused number, so going back to its row makes the row box
    // agree with the other boxes again.
    eGyoNo->setText(line.Eof() && line.Bof() ? QString()
                                             : line.FieldByName(u"fGyoNo"_s).AsString());
    eGyoNo->setFocus();
}

void TFrmHen1::eGyoNoExit() {
    int row = 0;
    if (!parseNumber(eGyoNo, row)) return;
    if (row > lineCount()) {
        refuseRow();
        return;
    }
    db::Table& line = mWindow.TblMei();
    const bool onLine = !(line.Eof() && line.Bof());
    // Reloading the same row would overwrite a code the user has already typed into eHinCD with
    // the line's own.
    if (onLine && line.FieldByName(u"fGyoNo"_s).AsInteger() == row) return;
    line.Locate(u"fGyoNo"_s, {row});
    SetGyoData();
    // This is a warning after the fact: the cursor and the boxes already stand on the refused
    // line. Button1Click tests the line again before it writes.
    if (!IsItemCode(LineCodeNumber(line.FieldByName(u"fHinCD"_s).AsString()))) {
        Msg::warning(u"\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません"_s);
        eGyoNo->setFocus();
    }
}

// Each refusal returns before Edit or Append, so no half-filled master row has to be cancelled.
void TFrmHen1::Button1Click() {
    int row = 0, code = 0;
    if (!parseNumber(eGyoNo, row)) return;
    if (row > lineCount()) {
        refuseRow();
        return;
    }
    if (!parseNumber(eHinCD, code)) return;
    if (!IsItemCode(code)) {
        Msg::warning(u"\r\n品コードは 1001 から 90999 までの値が許されます"_s);
        eHinCD->setFocus();
        return;
    }
    TFrmDbm& dbm = *FrmDbm;
    if (!CheckHinClass(code)) {
        eHinCD->setFocus();
        return;
    }
    db::Table& line = mWindow.TblMei();
    // Enter can press OK while the row box still has the focus, before eGyoNoExit has run, so the
    // cursor is placed here again. The key names the estimate and the item as well as the row.
    line.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {mWindow.misNo(), mWindow.CurrentKouNo(), row});
    const bool onLine = !(line.Eof() && line.Bof());
    if (!onLine || !IsItemCode(LineCodeNumber(line.FieldByName(u"fHinCD"_s).AsString()))) {
        Msg::warning(u"\r\n工事項目及び特殊行の明細は品名マスターに登録できません"_s);
        eGyoNo->setFocus();
        return;
    }

    const db::TableScope hin(dbm.TblHin, {});
    // FindKey leaves the master on the row that Edit then changes, so nothing may move hin between
    // the two calls.
    if (hin->FindKey({code})) {
        if (Msg::warning(u"品コード "_s + QString::number(code) +
                             u" の品名マスターがすでに存在します。上書きしますか？"_s,
                         MsgButtons::OkCancel) != MsgResult::Ok)
            return;
        hin->Edit();
    } else {
        hin->Append();
    }
    auto from = [&line](const QString& name) -> db::Field& { return line.FieldByName(name); };
    auto to = [&hin](const QString& name) -> db::Field& { return hin->FieldByName(name); };
    auto present = [](const db::Field& f) { return !f.IsNull() && !f.AsString().isEmpty(); };

    // Texts are written even when the line's are empty, so an overwrite can blank them in the
    // master. The numbers below behave differently.
    to(u"fCD"_s).SetAsInteger(code);
    for (const QString& n : {u"fMei"_s, u"fTani"_s, u"fHinban"_s})
        to(n).SetAsString(from(n).AsString());
    const std::pair<QString, QString> numbers[] = {
        {u"fTanka"_s, u"fMTan"_s},   {u"fGenka"_s, u"fMGen"_s},   {u"fTeika"_s, u"fTeiTan"_s},
        {u"fKake1"_s, u"fMKake1"_s}, {u"fKake2"_s, u"fMKake2"_s}, {u"fKake3"_s, u"fMKake3"_s},
        {u"fKake4"_s, u"fMKake4"_s}, {u"fKake5"_s, u"fMKake5"_s},
    };
    // A number missing from the line is skipped: on an overwrite the master keeps its former
    // value.
    for (const auto& [m, l] : numbers)
        if (present(from(l))) SetFieldCurrency(to(m), GetFieldCurrency(from(l)));
    if (present(from(u"fHinsyu"_s))) to(u"fHinsyu"_s).SetAsInteger(from(u"fHinsyu"_s).AsInteger());
    const int kake = from(u"fKake1"_s).AsInteger();
    // In the line fKake1 is the number of the factor in use and fKake its value; in the master
    // fKake1 to fKake5 are the factors themselves. Must follow the loop above to win over it: with
    // fKake1 = 3, fKake = 0.85 and fMKake3 = 0.9 the master's fKake3 becomes 0.85.
    if (present(from(u"fKake"_s)) && kake >= 1 && kake <= 5)
        SetFieldCurrency(to(u"fKake"_s + QString::number(kake)),
                         GetFieldCurrency(from(u"fKake"_s)));
    for (const QString& n : {u"fURL"_s, u"fExpCD1"_s, u"fExpCD2"_s, u"fTiiki"_s})
        to(n).SetAsString(from(n).AsString());
    if (from(u"fImage"_s).IsNull())
        to(u"fImage"_s).Clear();
    else
        to(u"fImage"_s).SetAsBytes(from(u"fImage"_s).AsBytes());
    // These three are copied as they are, so a null in the line replaces a value in the master.
    to(u"fHokyu"_s).SetValue(from(u"fHokyu"_s).Value());
    to(u"fRi1"_s).SetValue(from(u"fRitsu1"_s).Value());
    to(u"fRi2"_s).SetValue(from(u"fRitsu2"_s).Value());
    ZeroNumericNulls(*hin);
    // Cleared after ZeroNumericNulls, so that the field is null when the row is posted.
    to(u"fColor"_s).Clear();
    to(u"fDate1"_s).SetAsDateTime(toTDateTime(CurrentDate()));
    hin->Post();
    // Refreshed after Post, so that the guide, when there is one, can pick up the stored row.
    if (mWindow.MaterialGuide) mWindow.MaterialGuide->RefreshItems();
    accept();
}

// Detaches while this is still a whole TFrmHen1; Qt deletes the child edits later, in the base
// class destructor.
TFrmHen1::~TFrmHen1() {
    DetachFromEvents(this);
}

bool TFrmHen1::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == eGyoNo || watched == eHinCD) && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Keys without text, such as the arrows, pass untouched. Tab and Backtab are let through
        // by key code so that the focus can move on.
        if (!t.isEmpty()) {
            const QChar c = t.at(0);
            const bool allowed = (c >= u'0' && c <= u'9') || c == u'\b' || c == u'\r' ||
                                 c == u'\x1b' || k->key() == Qt::Key_Tab ||
                                 k->key() == Qt::Key_Backtab;
            if (!allowed) {
                QApplication::beep();
                return true;
            }
        }
    }
    // Leaving the box for another control of the dialog, not for a message box.
    if (watched == eGyoNo && event->type() == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        runGuarded([this] { eGyoNoExit(); });
    // The focus loss is passed on as well, so the edit still does its own handling after
    // eGyoNoExit.
    return QDialog::eventFilter(watched, event);
}
