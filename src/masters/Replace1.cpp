/*
 * Collects the text to find, its replacement and the columns to change, and hands them with the
 * selected item codes to HinRowTools, which does the replacing. The dialog closes when Replace
 * returns true; otherwise it stays open and returns to the entry that needs correcting.
 */
#include "masters/Replace1.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "hin/HinRowTools.h"
#include "platform/Msg.h"
#include "widgets/ButtonRow.h"
#include "widgets/DigitCells.h"
#include "widgets/Cp932Entry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

// The codes are held as a list of the dialog's own, but the tools only by reference, so they must
// outlive the dialog.
TFrmRpl::TFrmRpl(QWidget* owner, HinRowTools& tools, std::vector<int> codes)
    : QDialog(owner), mTools(tools), mCodes(std::move(codes)) {
    setWindowTitle(u"置換"_s);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    eOldMoji = new QLineEdit(this);
    eNewMoji = new QLineEdit(this);
    // Only the new text is guarded, since it is the one that gets written into the items.
    GuardCp932(eNewMoji);
    auto* oldLabel = new QLabel(u"置換前の文字列(&N)"_s, this);
    auto* newLabel = new QLabel(u"置換後の文字列(&P)"_s, this);
    oldLabel->setBuddy(eOldMoji);
    newLabel->setBuddy(eNewMoji);
    form->addRow(oldLabel, eOldMoji);
    form->addRow(newLabel, eNewMoji);
    column->addLayout(form);
    cMoji = new QCheckBox(u"大文字と小文字を区別する(&C)"_s, this);
    column->addWidget(cMoji);
    auto* box = new QGroupBox(u"置換する項目"_s, this);
    auto* row = new QHBoxLayout(box);
    cHinmei = new QCheckBox(u"品名"_s, box);
    cHinban = new QCheckBox(u"品番"_s, box);
    cTani = new QCheckBox(u"単位"_s, box);
    // All three columns start ticked, so the user narrows the replacement by clearing some.
    for (QCheckBox* c : {cHinmei, cHinban, cTani}) {
        c->setChecked(true);
        row->addWidget(c);
    }
    column->addWidget(box);
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    column->addLayout(ButtonRow(Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRpl::Button1Click() {
    ReplaceChange change;
    change.oldText = eOldMoji->text();
    change.newText = eNewMoji->text();
    change.matchCase = cMoji->isChecked();
    change.name = cHinmei->isChecked();
    change.hinban = cHinban->isChecked();
    change.unit = cTani->isChecked();
    int focus = 0;
    if (mTools.Replace(mCodes, change, &focus)) {
        accept();
        return;
    }
    // Replace reports through focus which entry to return to: 2 is the new text, and any other
    // value, including the initial 0, leads to the old text.
    KeepRefused(focus == 2 ? eNewMoji : eOldMoji);
}

}  // namespace qe::masters
