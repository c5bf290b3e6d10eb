/*
 * Asks for the start code and the fields of a paste and passes them to HinRowTools, which does the
 * pasting. The position of a tick box is its field number in PasteFields, so captions, Boxes and
 * fields must keep one common order.
 */
#include "masters/Hinpst.h"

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
#include "masters/QEHani.h"
#include "platform/Msg.h"
#include "widgets/ButtonRow.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmHpt::TFrmHpt(QWidget* owner, HinRowTools& tools) : QDialog(owner), mTools(tools) {
    setWindowTitle(u"複写設定"_s);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"複写先品ｺｰﾄﾞ"_s, this));
    eStrHin = DigitsEdit(this, 5);
    row->addWidget(eStrHin);
    row->addStretch();
    column->addLayout(row);
    auto* box = new QGroupBox(u"複写項目"_s, this);
    auto* grid = new QGridLayout(box);
    const char16_t* const captions[] = {
        u"品名", u"単位", u"単価", u"原価", u"歩掛１", u"歩掛２", u"品種ｺｰﾄﾞ", u"品番",
        u"URL", u"画像", u"歩掛３", u"歩掛４", u"歩掛５", u"地域名", u"外部コード１",
        u"外部コード２", u"率１", u"率２", u"補給率", u"定価", u"数量", u"修正日",
    };
    int i = 0;
    for (const char16_t* caption : captions) {
        auto* b = new QCheckBox(QString::fromUtf16(caption), box);
        b->setChecked(true);
        // The boxes run down the columns, eight to each: box 7 ends the first column, box 8 starts
        // the second at row 0, and the last, 21, lands in row 5 of the third.
        grid->addWidget(b, i % 8, i / 8);
        Boxes.push_back(b);
        ++i;
    }
    column->addWidget(box);
    CGyoSave = new QCheckBox(u"複写元の行間隔を維持する"_s, this);
    column->addWidget(CGyoSave);
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    column->addLayout(ButtonRow(Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog closes only after a successful paste; an unreadable start code or a paste that
// returns false leaves it open with the entries intact.
void TFrmHpt::Button1Click() {
    int start = 0;
    if (!ReadCode(eStrHin, start)) return;
    PasteFields fields;
    for (size_t i = 0; i < Boxes.size(); ++i) fields[i] = Boxes[i]->isChecked();
    if (mTools.Paste(start, fields, CGyoSave->isChecked())) accept();
}

}  // namespace qe::masters
