/*
 * Asks whether the export text goes into the mail body and returns the answer as 0 or 1.
 * AskMailChoice builds the dialog on the stack, publishes it through FrSelMail while it runs and
 * reads the checked radio button after OK. Cancel gives an empty optional instead of a number.
 */
#include "editor/SelMail.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/MisHost.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

TFrSelMail* FrSelMail = nullptr;

TFrSelMail::TFrSelMail(QWidget* owner) : QDialog(owner) {
    setObjectName(u"FrSelMail"_s);
    setWindowTitle(u"ﾒｰﾙ送信"_s);
    auto* group = new QGroupBox(u"送信方法"_s, this);
    auto* gl = new QVBoxLayout(group);
    mItems[0] = new QRadioButton(u"メール本文に見積書の内容をテキストで挿入する"_s, group);
    mItems[1] = new QRadioButton(u"メール本文に挿入しない"_s, group);
    auto* buttons = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        gl->addWidget(mItems[i]);
        buttons->addButton(mItems[i], i);
    }
    mItems[0]->setChecked(true);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"Button1"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    cancel->setObjectName(u"Button2"_s);
    connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(row);
}

int TFrSelMail::RbMail() const {
    return mItems[1]->isChecked() ? 1 : 0;
}

void TFrSelMail::SetRbMail(int item) {
    // A value other than 1 selects the first item, so the index stays inside mItems.
    mItems[item == 1 ? 1 : 0]->setChecked(true);
}

std::optional<int> AskMailChoice(QWidget* owner) {
    TFrSelMail sel(owner);
    // Declared after sel, so it runs before sel is destroyed and FrSelMail is not left pointing at
    // a dead dialog. The pointer is saved before the next line overwrites it.
    const qe::ScopeExit restore([saved = FrSelMail] { FrSelMail = saved; });
    FrSelMail = &sel;
    sel.OwnerSW = MailOwner::Export;
    if (qe::RunModal(sel) != QDialog::Accepted) return std::nullopt;
    return sel.RbMail();
}
