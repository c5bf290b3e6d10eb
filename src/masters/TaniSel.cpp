/*
 * Shows the units or the item kinds in a list and writes the clicked entry straight into the
 * current row of the item table. The constructor remembers the old value, fills the list and marks
 * the entry that matches; Choose() puts the row into edit state and sets the field, and reject()
 * writes the old value back. Nothing here posts the row, so after either way out a changed row is
 * still being edited and the caller has to finish it.
 */
#include "masters/TaniSel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/Table.h"
#include "db/TableScope.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmSel1::TFrmSel1(QWidget* owner, db::Table& items, SelKind kind, db::Table& list)
    : QDialog(owner), mItems(items), mKind(kind),
      mField(kind == SelKind::Unit ? u"fTani"_s : u"fHinsyu"_s) {
    setWindowTitle(kind == SelKind::Unit ? u"単位選択"_s : u"品種選択"_s);
    resize(260, 320);
    auto* column = new QVBoxLayout(this);
    DBLook1 = new QListWidget(this);
    column->addWidget(DBLook1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    column->addLayout(buttons);

    // The key is what the item stores, the code is what the list shows before the name. For a unit
    // they differ (fMei and fCode), for a kind both are fCD.
    const QString keyField = kind == SelKind::Unit ? u"fMei"_s : u"fCD"_s;
    const QString codeField = kind == SelKind::Unit ? u"fCode"_s : u"fCD"_s;
    // The old value must be read before the signals are connected, since the first click
    // overwrites it.
    db::Field& current = mItems.FieldByName(mField);
    if (kind == SelKind::Unit)
        OldTani = current.AsString();
    else if (!current.IsNull())
        OldHinsyu = int16_t(current.AsInteger());
    {
        const db::TableScope scope(list, {});
        for (list.First(); !list.Eof(); list.Next()) {
            const QString key = list.FieldByName(keyField).AsString();
            auto* item = new QListWidgetItem(
                list.FieldByName(codeField).AsString() + u"  "_s + list.FieldByName(u"fMei"_s).AsString(),
                DBLook1);
            item->setData(Qt::UserRole, key);
            // Keys are compared as text, for kinds as well. setCurrentItem does not emit
            // itemClicked, so marking the entry leaves the row untouched.
            if (!current.IsNull() && key == current.AsString()) DBLook1->setCurrentItem(item);
        }
    }
    connect(DBLook1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Choose(DBLook1->row(item)); });
    connect(DBLook1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Choose(DBLook1->row(item));
        Button1->click();
    });
    // OK has nothing to write, because the click has already set the field.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &TFrmSel1::reject);
}

void TFrmSel1::Choose(int row) {
    // item() returns null for a row outside the list, and the call then changes nothing.
    QListWidgetItem* item = DBLook1->item(row);
    if (!item) return;
    DBLook1->setCurrentItem(item);
    runGuarded([&] {
        if (!mItems.Editing()) mItems.Edit();
        mItems.FieldByName(mField).SetAsString(item->data(Qt::UserRole).toString());
    });
}

// Esc, the close box and "ｷｬﾝｾﾙ" all come here.
void TFrmSel1::reject() {
    // A row that is not being edited has had no choice written into it, so there is nothing to put
    // back.
    if (mItems.Editing()) {
        runGuarded([this] {
            db::Field& f = mItems.FieldByName(mField);
            if (mKind == SelKind::Unit)
                f.SetAsString(OldTani);
            else
                f.SetAsInteger(OldHinsyu);
        });
    }
    QDialog::reject();
}

}  // namespace qe::masters
