/*
 * Edits the era table in a grid, where rows are typed one by one or refilled together from a list
 * of eras. The refill asks first, then empties the table and appends one row per era inside a
 * transaction, so the table ends with either the whole new list or its old rows. AppendEra
 * prepares a single row and leaves it unposted for the user to finish.
 */
#include "masters/QERki.h"

#include <QLayout>
#include <QPushButton>

#include "db/Database.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmRki::TFrmRki(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M10Rki.db"_s, CountAt::Label) {
    setWindowTitle(u"元号設定"_s);
    resize(340, 320);
    SetColumns({
        {u"fMei1"_s, u"名称"_s, u"元号の名称（漢字２文字)"_s, 70, false},
        {u"fMei2"_s, u"略称"_s, u"元号の略称（１文字）"_s, 50, true},
        {u"fSa1"_s, u"和暦計算値"_s, u"和暦計算値（和暦計算値＝西暦年－和暦年）"_s, 90, true},
    });
    Tbl().SetIndexName(u"ix2"_s);
    OpenTable();
    Tbl().FieldByName(u"fMei2"_s).SetRequired(true);
    Button2 = new QPushButton(u"ｼｽﾃﾑの設定を読込"_s, buttonRow());
    Button2->setFocusPolicy(Qt::ClickFocus);
    Button2->setAutoDefault(false);
    // Button1 is taken out and added again so that it stands last in the row, with the refill
    // button first.
    buttonRow()->layout()->removeWidget(Button1);
    static_cast<QBoxLayout*>(buttonRow()->layout())->insertWidget(0, Button2);
    buttonRow()->layout()->addWidget(Button1);
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { Button2Click(); }); });
}

void TFrmRki::Button2Click() {
    const auto& eras = choosers().eras;
    // An installed eras function goes before the built-in list. An empty list ends here, so the
    // table is not emptied with nothing to put in.
    const QList<Era> list = eras ? eras() : builtInEras();
    if (list.isEmpty()) return;
    if (Msg::confirm(u"元号の登録内容をシステムの設定で置き換えますか？"_s) != MsgResult::Yes) return;
    db::Table& t = Tbl();
    if (t.Editing()) t.Cancel();
    const db::QuietControls quiet(t);
    try {
        db::Transaction tx(t.GetDatabase());
        t.DeleteRange();
        for (const Era& era : list) {
            t.Append();
            t.FieldByName(u"fMei1"_s).SetAsString(era.name);
            t.FieldByName(u"fMei2"_s).SetAsString(era.abbreviation);
            // The first year of an era counts as 1, so an era starting in 2019 stores 2018, and
            // its year 5 gives 2018 + 5 = 2023.
            t.FieldByName(u"fSa1"_s).SetAsInteger(era.start.year() - 1);
            t.Post();
        }
        tx.Commit();
    } catch (...) {
        // The transaction has already gone out of scope without its commit. The half-filled row is
        // dropped and the table read again, so the grid shows the stored rows before the error
        // goes on.
        if (t.Editing()) t.Cancel();
        t.Refresh();
        t.First();
        ShowCount();
        throw;
    }
    t.First();
    ShowCount();
}

void TFrmRki::AppendEra(const QString& name, int sa1) {
    db::Table& t = Tbl();
    t.Append();
    t.FieldByName(u"fMei1"_s).SetAsString(name);
    t.FieldByName(u"fSa1"_s).SetAsInteger(sa1);
    // Column 1 is the abbreviation, the value the user still has to type.
    DBGrd1->SetSelectedIndex(1);
}

}  // namespace qe::masters
