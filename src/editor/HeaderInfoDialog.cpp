/*
 * Builds a small dialog from a caller's list of fields and hands what is typed to the header
 * record of the main window. The constructor makes one bound edit per list entry, and the name
 * labels stay empty until a caller fills them through LbMei. On OK, Button1Click makes the edits
 * write their text in list order, and the dialog closes only if each one succeeds.
 */
#include "editor/HeaderInfoDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "editor/QE50Mis.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

HeaderInfoDialog::HeaderInfoDialog(TFrmMis& window, const QString& title,
                                   const QString& nameCaption, int nameLines,
                                   const std::vector<HeaderInfoEdit>& edits)
    : QDialog(&window) {
    setWindowTitle(title);
    auto* v = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    v->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    int row = 0;
    grid->addWidget(new QLabel(nameCaption, panel), row, 0);
    for (int i = 0; i < nameLines; ++i) {
        auto* l = new QLabel(panel);
        l->setObjectName(u"LbMei"_s + QString::number(i + 1));
        LbMei.push_back(l);
        grid->addWidget(l, row++, 1);
    }
    for (const HeaderInfoEdit& e : edits) {
        auto* edit = new TDBEdit(&window.DsrKen, QString::fromUtf16(e.field), panel);
        edit->setObjectName(QString::fromUtf16(e.name));
        SetImeMode(edit, e.ime);
        // What is typed past the input method is half-width; so is what is pasted.
        if (e.ime == ImeMode::Off) edit->SetHalfWidth();
        const QString help = QString::fromUtf16(e.help);
        // The handler keeps its own copy of the help text, because it runs long after the caller's
        // list may be gone.
        edit->OnEnter = [help] { misHost().SetPanelText(0, help); };
        mEdits.push_back(edit);
        grid->addWidget(new QLabel(QString::fromUtf16(e.caption), panel), row, 0);
        grid->addWidget(edit, row++, 1);
    }

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button2->hide();
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the cover page's font; another size than the designed 9 scales the dialog.
    QFont f = panel->font();
    const QString family = window.CoverFontName();
    if (!family.isEmpty()) f.setFamily(family);
    const int size = window.CoverFontSize();
    // Size 12, for example, gives 440 * 12 / 9 = 587 by 320 after rounding. A size of zero or less
    // counts as unset and keeps the designed size.
    if (size > 0 && size != 9) {
        f.setPointSize(size);
        resize(int(std::lround(kDesignSize.width() * size / 9.0)),
               int(std::lround(kDesignSize.height() * size / 9.0)));
    } else {
        resize(kDesignSize);
    }
    panel->setFont(f);
}

// Finds an edit by the object name set from the list entry. The match is exact, and an unknown
// name gives null, so callers must check.
TDBEdit* HeaderInfoDialog::Edit(const QString& name) const {
    for (TDBEdit* e : mEdits)
        if (e->objectName() == name) return e;
    return nullptr;
}

void HeaderInfoDialog::Button1Click() {
    Button1->setFocus();
    // The first edit that refuses its text stops the loop and keeps the dialog open. Edits before
    // it have already written theirs.
    for (TDBEdit* e : mEdits)
        if (!e->UpdateRecord()) return;
    // The header stays in edit state: the cover page posts it with its own editing.
    accept();
}

}  // namespace qe
