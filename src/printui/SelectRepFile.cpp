/*
 * A modal check list of layout slots for saving with the estimate. The constructor fills it from
 * the caller's names and marks; after the dialog ends the caller reads the marks back with Checks,
 * which copies the list's state as it stands, so the caller must test for acceptance first.
 */
#include "printui/SelectRepFile.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qe {

using namespace Qt::Literals::StringLiterals;

TFrSelRep::TFrSelRep(const QStringList& items, const std::array<bool, 10>& checks,
                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"FrSelRep"_s);
    setWindowTitle(u"保存するレポートファイルを選択"_s);
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(u"見積書をレポートファイル付きで保存する場合"_s, this));
    box->addWidget(new QLabel(u"保存するレポートファイルを選択してください。"_s, this));
    CkRep2 = new QListWidget(this);
    // Row i stands for slot i, which Checks relies on. Names past the tenth are dropped, since
    // checks has ten entries.
    for (int i = 0; i < items.size() && i < 10; ++i) {
        auto* item = new QListWidgetItem(items[i], CkRep2);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    box->addWidget(CkRep2);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(u"OK"_s, this);
    auto* cancel = new QPushButton(u"キャンセル"_s, this);
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    box->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Slots without a row stay false.
std::array<bool, 10> TFrSelRep::Checks() const {
    std::array<bool, 10> out{};
    for (int i = 0; i < CkRep2->count() && i < 10; ++i)
        out[size_t(i)] = CkRep2->item(i)->checkState() == Qt::Checked;
    return out;
}

}  // namespace qe
