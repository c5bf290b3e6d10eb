// The set-item editor: two grids over the set items and their rows, and the rules that keep
// the rows numbered and the children flagged. A row's post or delete and the renumbering and
// flag changes it brings run in one transaction of the item-master database.
#include "masters/SetHin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <algorithm>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/ReadSnapshot.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "hin/HinMaster.h"
#include "hin/HinSetRules.h"
#include "masters/MasterSteps.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/DBNavigator.h"
#include "widgets/FocusReturn.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmSet1* FrmSet1 = nullptr;

namespace {

const QString kKu1Manual = u"0 手入力"_s;
const QString kKu1Master = u"1 ﾏｽﾀ数量"_s;

GridColumn column(const QString& field, const QString& title, int width, bool readOnly = false) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.readOnly = readOnly;
    c.titleAlign = 0;
    return c;
}

}  // namespace

TFrmSet1::TFrmSet1(QWidget* owner, HinMaster& master, TFrmDbm& dbm)
    : QDialog(owner),
      TblSet1(dbm.DbHin, u"M10HINMEI.DB"_s),
      TblSet2(dbm.DbHin, u"M9HINSET.DB"_s),
      mMaster(master),
      mDbm(dbm),
      mItems(dbm.DbHin, u"M10HINMEI.DB"_s) {
    setWindowTitle(u"ｾｯﾄ品番登録"_s);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);

    Panel1 = new QSplitter(Qt::Vertical, this);
    Panel1->setChildrenCollapsible(false);
    DBGrd8 = new TQEGrid(Panel1);
    ModSet1 = new db::TableModel(TblSet1, DBGrd8);
    DBGrd8->SetModel(ModSet1);
    DBGrd8->SetEditing(false);
    DBGrd8->SetColumns({column(u"fCD"_s, u"ｾｯﾄ品番"_s, 80, true),
                        column(u"fMei"_s, u"名  称"_s, 385, true)});
    DBGrd7 = new TQEGrid(Panel1);
    ModSet2 = new db::TableModel(TblSet2, DBGrd7);
    DBGrd7->SetModel(ModSet2);
    DBGrd7->SetEditing(true);
    DBGrd7->SetNewRowsAtStart(true);
    GridColumn name = column(u"fHinCD"_s, u"名  称"_s, 385, true);
    name.lookup = [this](const db::Field& key) -> QString {
        QString text;
        readChild(key, &text, nullptr);
        return text;
    };
    GridColumn ku1 = column(u"fKu1"_s, u"数量区分"_s, 84);
    ku1.pickList = {kKu1Manual, kKu1Master};
    GridColumn bai = column(u"fbai"_s, u"数量"_s, 80);
    bai.titleAlign = 2;
    bai.rightAligned = true;
    GridColumn gyo = column(u"fGyo"_s, u"行"_s, 36, true);
    gyo.rightAligned = true;
    GridColumn code = column(u"fHinCD"_s, u"品ｺｰﾄﾞ"_s, 70);
    code.rightAligned = true;
    DBGrd7->SetColumns({gyo, code, name, ku1, bai});
    ModSet2->SetReadTogether({&TblSet1});  // the children's names and quantities
    Panel1->addWidget(DBGrd8);
    Panel1->addWidget(DBGrd7);
    Panel1->setStretchFactor(1, 1);
    rows->addWidget(Panel1, 1);

    auto* bottom = new QHBoxLayout;
    DBNav2 = new TDBNavigator(this);
    DBNav2->SetDataSource(&ModSet2->Source());
    bottom->addWidget(DBNav2);
    bottom->addStretch();
    Button1 = new QPushButton(u"閉じる"_s, this);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(Button1);
    rows->addLayout(bottom);

    attachRules();
    // A pending row belongs to the set it was begun in.
    TblSet1.BeforeScroll = [this](db::Table&) {
        if (!TblSet2.Editing()) return;
        if (TblSet2.State() == db::DataSetState::Insert && !TblSet2.Modified()) TblSet2.Cancel();
        else TblSet2.Post();
    };
    TblSet1.AfterScroll = [this](db::Table&) { followSet(); };
    TblSet2.AfterScroll = [this](db::Table&) { mChildren.clear(); };
    // The quantity is typed only in a row whose kind says so.
    connect(&ModSet2->Source(), &db::DataSource::dataChanged, this, [this] { quantityKind(); });
    new KeysFollowActive(this, owner);
}

void TFrmSet1::quantityKind() {
    if (!TblSet2.Active()) return;
    const db::Field& kind = TblSet2.FieldByName(u"fKu1"_s);
    DBGrd7->SetColumnReadOnly(DBGrd7->FindColumn(u"fbai"_s),
                              !kind.IsNull() && kind.AsInteger() != 0);
}

TFrmSet1::~TFrmSet1() {
    if (FrmSet1 == this) FrmSet1 = nullptr;
    TblSet1.AfterScroll = nullptr;
    TblSet1.BeforeScroll = nullptr;
    TblSet2.AfterScroll = nullptr;
    try {
        if (TblSet2.Editing()) TblSet2.Cancel();
    } catch (...) {
    }
    mTx.reset();
}

void TFrmSet1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmSet1::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The keyboard goes back to the window it came from, once this one is gone from the
    // screen (its hiding would otherwise take the activation again).
    if (mReturn)
        QMetaObject::invokeMethod(
            qApp, [back = std::shared_ptr<FocusReturn>(std::move(mReturn))] {},
            Qt::QueuedConnection);
}

bool TFrmSet1::FormCloseQuery() {
    bool closing = false;
    runGuarded([&] { closing = DBGrd7->PostPendingRow(); });
    return closing;
}

void TFrmSet1::ShowOnCurrentSet() {
    if (!mItems.Active()) mItems.Open();
    if (!TblSet1.Active()) {
        TblSet1.SetFilter(u"fSetFlg = '1'"_s);
        TblSet1.SetFiltered(true);
        TblSet1.Open();  // the set list reloads with it: one pass over the items
        TblSet2.Open();
        followSet();
    }
    if (mMaster.TblHin.Active() && !mMaster.TblHin.IsEmpty() &&
        mMaster.TblHin.FieldByName(u"fSetFlg"_s).AsString() == u"1"_s) {
        const int code = mMaster.TblHin.FieldByName(u"fCD"_s).AsInteger();
        if (!TblSet2.Editing() && TblSet1.Locate(u"fCD"_s, {code})) followSet();
    }
    if (!mReturn && !isActiveWindow()) mReturn = std::make_unique<FocusReturn>();
    show();
    raise();
    activateWindow();
    QApplication::setActiveWindow(this);
    DBGrd7->setFocus(Qt::ActiveWindowFocusReason);
}

void TFrmSet1::RefreshTables() {
    if (!TblSet1.Active()) return;
    if (TblSet2.Editing()) TblSet2.Cancel();
    const int set = currentSet();
    TblSet1.Refresh();  // the set list reloads with it
    if (set && !TblSet1.Locate(u"fCD"_s, {set})) TblSet1.First();
    followSet();
}

int TFrmSet1::currentSet() {
    if (!TblSet1.Active() || TblSet1.IsEmpty()) return 0;
    return TblSet1.FieldByName(u"fCD"_s).AsInteger();
}

// A child's name and master quantity, only those two columns (the items carry their
// pictures). They are kept until the next move of either grid, like the grid's other texts:
// another program's change shows at the next move.
bool TFrmSet1::readChild(const db::Field& key, QString* name, double* quantity) {
    if (key.IsNull()) return false;
    const int code = key.AsInteger();
    auto it = mChildren.constFind(code);
    if (it == mChildren.cend()) {
        if (!mChild)
            mChild = std::make_unique<db::Projection>(mDbm.DbHin, u"M10HINMEI.DB"_s, QString(),
                                                      QStringList{u"fMei"_s, u"fHinSu1"_s});
        Child c;
        mChild->Scan({code}, {code});
        if (mChild->Next()) {
            // The walk ends here, giving its read back.
            const ScopeExit end([this] { mChild->Close(); });
            c.found = true;
            c.name = mChild->Text(0);
            c.quantity = mChild->Float(1);
        }
        it = mChildren.insert(code, c);
    }
    if (!it->found) return false;
    if (name) *name = it->name;
    if (quantity) *quantity = it->quantity;
    return true;
}

// The lower grid shows the rows of the upper row's set; with no set, none.
void TFrmSet1::followSet() {
    if (!TblSet2.Active() || TblSet2.Editing()) return;
    const int set = currentSet();
    const QVariant key = set ? QVariant(set) : QVariant(-1);
    // The set's rows, the grid's first page and the children they name as of one moment, with
    // one read lock per file; nothing is posted here.
    const db::ReadSnapshot once({&TblSet2});
    mChildren.clear();
    {
        // On the set's first row; the grid and the navigator hear of it once, as a new row set.
        const db::QuietControls quiet(TblSet2);
        TblSet2.SetRange({key}, {key});
    }
    ModSet2->ReadPageFrom(0, [this] {
        if (!TblSet2.IsEmpty()) readChild(TblSet2.FieldByName(u"fHinCD"_s), nullptr, nullptr);
    });
}

void TFrmSet1::attachRules() {
    db::Table& t = TblSet2;
    t.Open();  // fields exist from here on; closed again until the first show
    t.FieldByName(u"fHinCD"_s).SetRequired(true);
    t.FieldByName(u"fHinCD"_s).SetDisplayLabel(u"品ｺｰﾄﾞ"_s);
    t.FieldByName(u"fKu1"_s).SetDisplayLabel(u"数量区分"_s);
    t.FieldByName(u"fbai"_s).SetDisplayLabel(u"数量"_s);
    t.FieldByName(u"fGyo"_s).SetDisplayLabel(u"行"_s);
    t.FieldByName(u"fCD"_s).SetDisplayLabel(u"ｾｯﾄ品番"_s);
    // A kind is typed or taken from the master: no other number means anything.
    t.FieldByName(u"fKu1"_s).SetMinValue(0);
    t.FieldByName(u"fKu1"_s).SetMaxValue(1);
    t.FieldByName(u"fGyo"_s).OnGetText = [this](db::Field& f, QString& text, bool) {
        db::Table& s = f.DataSet();
        if (s.State() == db::DataSetState::Insert) {
            const int g = f.AsInteger();
            text = QString::number(f.IsNull() ? InsGyo : g >= InsGyo ? g + 1 : g);
        } else {
            text = f.IsNull() ? u"1"_s : f.AsString();
        }
    };
    t.FieldByName(u"fKu1"_s).OnGetText = [](db::Field& f, QString& text, bool) {
        text = f.IsNull() ? QString() : f.AsInteger() == 0 ? kKu1Manual
                                      : f.AsInteger() == 1 ? kKu1Master
                                                           : QString();
    };
    t.FieldByName(u"fKu1"_s).OnSetText = [](db::Field& f, const QString& text) {
        if (text.isEmpty()) f.SetAsInteger(0);
        else if (text == kKu1Manual) f.SetAsInteger(0);
        else if (text == kKu1Master) f.SetAsInteger(1);
        else f.SetAsString(text);  // an integer, or the conversion error
    };
    t.FieldByName(u"fbai"_s).OnGetText = [this](db::Field& f, QString& text, bool) {
        db::Table& s = f.DataSet();
        if (s.FieldByName(u"fKu1"_s).AsInteger() == 1) {
            double quantity = 0;
            text.clear();
            if (readChild(s.FieldByName(u"fHinCD"_s), nullptr, &quantity))
                text = FormatFloat(u"#,##0.###", quantity);
            return;
        }
        text = f.IsNull() ? QString() : FormatFloat(u"#,##0.###", f.AsFloat());
    };
    // The master's quantity stands in for the row's while the kind is not "typed".
    t.FieldByName(u"fbai"_s).OnSetText = [](db::Field& f, const QString& text) {
        if (f.DataSet().FieldByName(u"fKu1"_s).AsInteger() != 0) throw SilentAbort{};
        QString plain = HalfWidthNumberText(text);
        f.SetAsString(plain.remove(u','));
    };
    t.FieldByName(u"fHinCD"_s).OnSetText = [this](db::Field& f, const QString& typed) {
        const QString text = HalfWidthNumberText(typed).trimmed();
        bool ok = false;
        const int code = text.toInt(&ok);
        if (!ok) {
            f.SetAsString(text);  // the conversion error
            return;
        }
        if (!mItems.Active()) mItems.Open();
        if (!mItems.FindKey({code})) {
            Msg::warning(u"品名ﾏｽﾀ ｺｰﾄﾞ '"_s + text + u"'"_s + u" は存在しません。"_s);
            throw SilentAbort{};
        }
        if (mItems.FieldByName(u"fSetFlg"_s).AsString() == u"1"_s) {
            Msg::warning(u"品名ﾏｽﾀ ｺｰﾄﾞ '"_s + text + u"'"_s +
                         u" はｾｯﾄ品番です。ｾｯﾄ品番は子品番として指定できません。"_s);
            throw SilentAbort{};
        }
        const db::Field& qty = mItems.FieldByName(u"fHinSu1"_s);
        f.DataSet().FieldByName(u"fbai"_s).SetAsFloat(qty.IsNull() ? 1.0 : qty.AsFloat());
        f.SetAsInteger(code);
    };

    t.BeforeInsert = [this](db::Table& s) {
        mRowsBeforeInsert = s.RecordCount();
        mGyoBeforeInsert = s.IsEmpty() ? 0 : s.FieldByName(u"fGyo"_s).AsInteger();
    };
    t.AfterInsert = [this](db::Table& s) {
        InsGyo = int16_t(s.Appending() || mGyoBeforeInsert < 1 ? mRowsBeforeInsert + 1
                                                                : mGyoBeforeInsert);
    };
    // The set is the row's by default: a new row nobody typed into is still no row, and
    // leaving it or closing the window drops it without a word.
    t.OnNewRecord = [this](db::Table& s) {
        if (const int set = currentSet()) s.FieldByName(u"fCD"_s).SetAsInteger(set);
    };
    t.BeforeEdit = [this](db::Table& s) { OldHinCD = s.FieldByName(u"fHinCD"_s).AsInteger(); };
    t.BeforePost = [this](db::Table& s) {
        mMaster.UndoSw = 0;
        if (!TblSet1.Active() || TblSet1.IsEmpty()) {
            Msg::warning(
                u"ｾｯﾄ品番が設定されていません。ｾｯﾄ品番を設定してから子品番を登録してください。"_s);
            throw SilentAbort{};
        }
        s.FieldByName(u"fHinCD"_s).CheckRequired();
        const bool inserting = s.State() == db::DataSetState::Insert;
        if (inserting && s.FieldByName(u"fCD"_s).IsNull())
            s.FieldByName(u"fCD"_s).SetAsInteger(currentSet());
        for (const char16_t* name : {u"fCD", u"fHinCD", u"fbai", u"fKu1", u"fGyo"}) {
            db::Field& f = s.FieldByName(QString::fromUtf16(name));
            if (f.IsNull()) f.SetAsInteger(0);
        }
        s.FieldByName(u"foCD"_s).SetAsInteger(s.FieldByName(u"fCD"_s).AsInteger());
        s.FieldByName(u"foHinCD"_s).SetAsInteger(s.FieldByName(u"fHinCD"_s).AsInteger());
        if (s.FieldByName(u"fKu1"_s).AsInteger() == 1) s.FieldByName(u"fbai"_s).SetAsFloat(0);
        beginChange();
        if (inserting) {
            // The rows from the new one's place on move down first, so it can take its number.
            try {
                shiftRows(s.FieldByName(u"fCD"_s).AsInteger(), InsGyo, +1);
                s.FieldByName(u"fGyo"_s).SetAsInteger(InsGyo);
            } catch (...) {
                abandonChange();
                throw;
            }
        }
    };
    t.OnPostError = [this](db::Table&) { abandonChange(); };
    t.AfterPost = [this](db::Table& s) {
        try {
            childFlags(OldHinCD, s.FieldByName(u"fHinCD"_s).AsInteger());
            if (const auto& after = masterSteps().afterSetChange) after();
            endChange();
        } catch (...) {
            abandonChange();
            followSet();
            throw;
        }
        OldHinCD = 0;
        mChildren.clear();
        const int gyo = s.FieldByName(u"fGyo"_s).AsInteger();
        s.Refresh();
        ModSet2->Reload();
        s.FindKey({s.FieldByName(u"fCD"_s).AsInteger(), gyo});
    };
    t.BeforeDelete = [this](db::Table& s) {
        InsGyo = int16_t(s.FieldByName(u"fGyo"_s).AsInteger());
        OldHinCD = s.FieldByName(u"fHinCD"_s).AsInteger();
        beginChange();
    };
    t.OnDeleteError = [this](db::Table&) { abandonChange(); };
    t.AfterDelete = [this](db::Table& s) {
        const int set = currentSet();
        try {
            childFlags(OldHinCD, 0);
            shiftRows(set, InsGyo + 1, -1);
            if (const auto& after = masterSteps().afterSetChange) after();
            endChange();
        } catch (...) {
            abandonChange();
            followSet();
            throw;
        }
        OldHinCD = 0;
        mChildren.clear();
        s.Refresh();
        ModSet2->Reload();
        if (s.IsEmpty()) {
            InsGyo = 1;
        } else if (!s.FindKey({set, int(InsGyo)})) {
            s.Last();
        }
    };
    t.AfterCancel = [this](db::Table&) { OldHinCD = 0; };
    t.Close();
}

void TFrmSet1::beginChange() {
    mTx.reset();  // a change left open by anything is rolled back first
    mTx = std::make_unique<db::Transaction>(mDbm.DbHin);
}

void TFrmSet1::endChange() {
    if (mTx) mTx->Commit();
    mTx.reset();
}

void TFrmSet1::abandonChange() {
    mTx.reset();  // rolls back
}

void TFrmSet1::shiftRows(int set, int from, int by) {
    ShiftSetRows(mDbm, set, from, by);
}

void TFrmSet1::childFlags(int oldChild, int newChild) {
    const bool changed = FollowChildFlags(mDbm, mItems, oldChild, newChild);
    if (changed && mMaster.TblHin.Active() && !mMaster.TblHin.Editing()) {
        mMaster.TblHin.Refresh();
        mMaster.Notifier().ItemsReloaded();
    }
}

void OpenSetEditor(QWidget* owner, HinMaster& master, TFrmDbm& dbm) {
    if (!FrmSet1) FrmSet1 = new TFrmSet1(owner, master, dbm);
    FrmSet1->ShowOnCurrentSet();
}

}  // namespace qe::masters
