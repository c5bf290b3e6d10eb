/*
 * Asks for a span of item codes and, in the two derived dialogs, passes it on to HinRowTools.
 * TFrmHani2 lays out the edits, the buttons and an empty mBody, which the derived constructors
 * fill. OK runs the virtual Button1Click(), and each version calls checkRange() first and accept()
 * last. BunCD has to be set before OK is pressed, since the allowed codes follow from it.
 */
#include "masters/QEHani.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/DigitCells.h"
#include "hin/HinRowTools.h"
#include "platform/Msg.h"
#include "widgets/ButtonRow.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

// Empty text fails as well. On failure value has been overwritten with 0, so callers must go by
// the result.
bool ReadCode(QLineEdit* edit, int& value) {
    bool ok = false;
    value = edit->text().toInt(&ok);
    if (ok) return true;
    Msg::error(u"\r\n'"_s + edit->text() + u"' は整数ではありません"_s);
    KeepRefused(edit);
    return false;
}

TFrmHani2::TFrmHani2(QWidget* owner) : QDialog(owner) {
    setWindowTitle(u"範囲指定"_s);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"品ｺｰﾄﾞ"_s, this));
    eStrHin = DigitsEdit(this, 5);
    eEndHin = DigitsEdit(this, 5);
    row->addWidget(eStrHin);
    row->addWidget(new QLabel(u"～"_s, this));
    row->addWidget(eEndHin);
    column->addLayout(row);
    mBody = new QVBoxLayout;
    column->addLayout(mBody);
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    column->addLayout(ButtonRow(Button1, Button2));
    // The call is virtual, so this one connection also serves the overrides in TFrmHani3 and
    // TFrmHani4.
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Text that is no number reads as 0 here, so the value means something only after checkRange() has
// passed.
int TFrmHani2::StartCode() const {
    return eStrHin->text().toInt();
}

int TFrmHani2::EndCode() const {
    return eEndHin->text().toInt();
}

bool TFrmHani2::checkRange() {
    // A class owns 999 codes: BunCD 12 allows 12001 to 12999, and 0 allows 1001 to 90999.
    const int low = BunCD != 0 ? BunCD * 1000 + 1 : 1001;
    const int high = BunCD != 0 ? BunCD * 1000 + 999 : 90999;
    int start = 0, end = 0;
    // The second edit is not read when the first fails, so one message appears at a time.
    if (!ReadCode(eStrHin, start) || !ReadCode(eEndHin, end)) return false;
    const QString allowed = QString::number(low) + u" から "_s + QString::number(high) +
                            u" までの値が許されます"_s;
    if (start < low || start > high) {
        Msg::warning(u"\r\n開始品ｺｰﾄﾞは "_s + allowed);
        KeepRefused(eStrHin);
        return false;
    }
    if (end < low || end > high) {
        Msg::warning(u"\r\n終了品ｺｰﾄﾞは "_s + allowed);
        KeepRefused(eEndHin);
        return false;
    }
    if (start > end) {
        Msg::warning(u"\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい"_s);
        KeepRefused(eStrHin);
        return false;
    }
    return true;
}

void TFrmHani2::Button1Click() {
    if (checkRange()) accept();
}

TFrmHani3::TFrmHani3(QWidget* owner, HinRowTools& tools) : TFrmHani2(owner), mTools(tools) {
    setWindowTitle(u"品名ｺｰﾄﾞ変更"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"新ｺｰﾄﾞ"_s, this));
    eNewHin = DigitsEdit(this, 5);
    row->addWidget(eNewHin);
    row->addStretch();
    mBody->addLayout(row);
    cReNum = new QCheckBox(u"ｺｰﾄﾞを振り直す"_s, this);
    mBody->addWidget(cReNum);
}

void TFrmHani3::Button1Click() {
    if (!checkRange()) return;
    int code = 0;
    if (!ReadCode(eNewHin, code)) return;
    // Move() reports through focus which edit to return to: 1 is the start code, 3 the new code.
    // Other values leave the focus alone.
    int focus = 0;
    if (!mTools.Move(StartCode(), EndCode(), code, cReNum->isChecked(), &focus)) {
        if (focus == 1) KeepRefused(eStrHin);
        if (focus == 3) KeepRefused(eNewHin);
        return;
    }
    accept();
}

TFrmHani4::TFrmHani4(QWidget* owner, HinRowTools& tools) : TFrmHani2(owner), mTools(tools) {
    setWindowTitle(u"ﾃﾞｰﾀ削除"_s);
    auto* box = new QGroupBox(u"削除項目"_s, this);
    auto* grid = new QGridLayout(box);
    const char16_t* const captions[] = {
        u"品名", u"単位", u"単価", u"原価", u"歩掛１", u"歩掛２", u"品種ｺｰﾄﾞ", u"品番",
        u"色", u"URL", u"画像", u"歩掛３", u"歩掛４", u"歩掛５", u"地域名", u"外部コード1",
        u"外部コード２", u"率1", u"率２", u"補給率", u"定価", u"数量", u"修正日",
    };
    int i = 0;
    for (const char16_t* caption : captions) {
        // Boxes run down first, eight to a column: box 7 ends the first column and box 8 starts
        // the second.
        auto* b = new QCheckBox(QString::fromUtf16(caption), box);
        grid->addWidget(b, i % 8, i / 8);
        Boxes.push_back(b);
        ++i;
    }
    mBody->addWidget(box);
}

void TFrmHani4::Button1Click() {
    if (!checkRange()) return;
    ClearFields fields;
    // The position of a box is the index of the field to clear, so the captions must keep the
    // order of ClearFields.
    for (size_t i = 0; i < Boxes.size(); ++i) fields[i] = Boxes[i]->isChecked();
    int focus = 0;
    if (!mTools.Clear(StartCode(), EndCode(), fields, &focus)) {
        if (focus == 1) KeepRefused(eStrHin);
        return;
    }
    accept();
}

}  // namespace qe::masters
