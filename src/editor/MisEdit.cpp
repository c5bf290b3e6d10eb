/*
 * Builds the property dialogs for an estimate line and for a work-item line on one shared frame.
 * Their edits are bound to the window's own line record, so what is typed goes straight into that
 * record and not into a copy. OK hands over the open texts and posts; every way of closing passes
 * through done(), which cancels whatever is still unposted. A derived constructor creates its
 * edits first, then calls buildFrame, and only then looks edits up by name to align or lock them.
 * The line dialog also looks up names and formulas in the master tables and can write the line
 * back to the item master.
 */
#include "editor/MisEdit.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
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
#include "editor/QEHen1.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

// A null field counts as 0, so an unset code takes the same path as a zero one.
int intOf(const db::Field& f) {
    return f.IsNull() ? 0 : mis::TextToInt(f.AsString().trimmed());
}

}  // namespace

// The position in the table is the line kind stored in fGyoKu. Kinds 9 and 10 have no name, and
// they give an empty string just like a kind outside the table; kind 11 is the last one known.
QString GyoKuName(int kind) {
    static const char16_t* const kNames[] = {u"通常",       u"複合単価", u"計算式", u"自動計算式",
                                             u"消費税",     u"小計",     u"注釈",   u"単価文字",
                                             u"工事項目名", nullptr,     nullptr,   u"入金"};
    if (kind < 0 || kind >= int(std::size(kNames)) || !kNames[kind]) return {};
    return QString::fromUtf16(kNames[kind]);
}

// ---- the shared frame ----

TLinePropsDialog::TLinePropsDialog(TFrmMis& window, const QString& caption)
    : QDialog(&window), mWindow(window) {
    setWindowTitle(caption);
}

// Looks up by object name and returns null for an unknown one. The constructors use the result
// unchecked, so the names they list must match edits already added.
TDBEdit* TLinePropsDialog::Edit(const QString& name) const {
    const auto it = mEdits.find(name);
    return it == mEdits.end() ? nullptr : it->second;
}

int TLinePropsDialog::lineKind() const {
    return intOf(mWindow.TblMei().FieldByName(u"fGyoKu"_s));
}

void TLinePropsDialog::setLocked(QLineEdit* edit, bool locked) {
    edit->setReadOnly(locked);
    // A locked edit is skipped by Tab but can still be clicked, so its text can be selected and
    // copied.
    edit->setFocusPolicy(locked ? Qt::ClickFocus : Qt::StrongFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, locked ? kSilver : QApplication::palette().color(QPalette::Base));
    edit->setPalette(p);
}

TDBEdit* TLinePropsDialog::addEdit(const QString& field, bool readOnly, ImeMode ime,
                                   const QString& name) {
    auto* e = new TDBEdit(&mWindow.DsrMei, field, this);
    // The default name swaps the field's first letter for Db: fMTan becomes DbMTan. A second edit
    // on the same field needs a name of its own, as DbTeiTan2 has, or it would take the first
    // one's place in mEdits.
    e->setObjectName(name.isEmpty() ? u"Db"_s + field.mid(1) : name);
    SetImeMode(e, ime);
    setLocked(e, readOnly);
    e->installEventFilter(this);
    mEdits[e->objectName()] = e;
    return e;
}

QLineEdit* TLinePropsDialog::addDisplay(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // These edits are bound to no field and are not entered in mEdits, so handOver passes them by
    // and their text is set by hand.
    setLocked(e, true);
    return e;
}

void TLinePropsDialog::addRow(QGridLayout* grid, int row,
                              std::initializer_list<std::pair<QString, QWidget*>> cells) {
    int col = 0;
    for (const auto& [label, widget] : cells) {
        if (!label.isEmpty()) grid->addWidget(new QLabel(label, this), row, col);
        grid->addWidget(widget, row, col + 1);
        // Each cell takes a label column and a widget column, so the third pair lands in columns 4
        // and 5. An empty label leaves its column free, which keeps the widgets of different rows
        // aligned.
        col += 2;
    }
}

void TLinePropsDialog::buildFrame(QWidget* main) {
    auto* v = new QVBoxLayout(this);
    auto* top = new QGroupBox(this);
    top->setObjectName(u"PnTop"_s);
    auto* t = new QGridLayout(top);
    EdKuMei = addDisplay(this, u"EdKuMei"_s);
    EdKomMei = addDisplay(this, u"EdKomMei"_s);
    addRow(t, 0,
           {{u"行"_s, addEdit(u"fGyoNo"_s, true)},
            {u"区分"_s, addEdit(u"fGyoKu"_s, true)},
            {QString(), EdKuMei}});
    addRow(t, 1,
           {{u"工事項目"_s, addEdit(u"fKouNo"_s, true)},
            {QString(), EdKomMei},
            {u"品ｺｰﾄﾞ"_s, addEdit(u"fHinCD"_s, true)}});
    v->addWidget(top);
    v->addWidget(main);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button2 = new QPushButton(u"OK"_s, this);
    Button2->setObjectName(u"Button2"_s);
    // In a QDialog a push button is an auto default, and Enter would press it. Here Enter has to
    // stay with the edits, which use it to move forward.
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAutoDefault(false);
    // A click cancels without taking the keyboard, which would hand a refused text over first.
    Button1->setFocusPolicy(Qt::TabFocus);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    v->addLayout(buttons);
    connect(Button2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    EdKuMei->setText(GyoKuName(lineKind()));
}

bool TLinePropsDialog::handOver() {
    // Stops at the first edit that refuses its text and puts the focus there. Texts handed over
    // before it stay in the record, which remains in edit state. Locked edits are left out, so
    // their fields are never written from here.
    for (const auto& [name, edit] : mEdits)
        if (!edit->isReadOnly() && !edit->UpdateRecord()) {
            edit->setFocus();
            return false;
        }
    return true;
}

void TLinePropsDialog::Button2Click() {
    // Takes the focus off the edit being typed in before the texts are handed over.
    Button2->setFocus();
    if (!handOver()) return;
    db::Table& mei = mWindow.TblMei();
    if (mei.Editing()) mei.Post();  // a refusal leaves by its exception: the dialog stays
    accept();
}

void TLinePropsDialog::done(int result) {
    runGuarded([this] {
        db::Table& mei = mWindow.TblMei();
        // Accept, reject, Escape and the window's close button all arrive here. After a successful
        // OK the record has been posted and is no longer editing, so there is nothing to cancel.
        // In the other cases the pending changes are dropped, including any the line already
        // carried when the dialog opened.
        if (mei.Active() && mei.Editing()) mei.Cancel();
    });
    QDialog::done(result);
}

TLinePropsDialog::~TLinePropsDialog() {
    DetachFromEvents(this);
}

bool TLinePropsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || !(key->modifiers() & Qt::ShiftModifier))
        return QDialog::eventFilter(watched, event);
    // Shift+Enter goes back a field; plain Enter is the edits' own move forward.
    bool stored = true;
    if (auto* e = qobject_cast<TDBEdit*>(watched)) stored = e->UpdateRecord();
    if (auto* c = qobject_cast<TDBComboBox*>(watched)) stored = c->UpdateRecord();
    // A refused text keeps the focus where it is. The key is swallowed either way, so the watched
    // widget does not also treat it as a plain Enter.
    if (stored) focusNextPrevChild(false);
    return true;
}

// ---- 明細プロパティ ----

TFrMeiEd1::TFrMeiEd1(TFrmMis& window, Mode mode)
    : TLinePropsDialog(window, mode == Mode::FukuBulk ? u"明細プロパティ　[複合単価編集ﾓｰﾄﾞ]"_s
                                                      : u"明細プロパティ"_s) {
    setObjectName(u"FrMeiEd1"_s);
    auto* main = new QWidget(this);
    auto* h = new QHBoxLayout(main);
    h->setContentsMargins(0, 0, 0, 0);

    auto* left = new QGroupBox(main);
    auto* g = new QGridLayout(left);
    const ImeMode kana = ImeMode::Hiragana;
    EdHsyMei = addDisplay(this, u"EdHsyMei"_s);
    EdHatMei = addDisplay(this, u"EdHatMei"_s);
    TDBEdit* mei = addEdit(u"fMei"_s, false, kana);
    g->addWidget(new QLabel(u"品名"_s, this), 0, 0);
    g->addWidget(mei, 0, 1, 1, 5);
    addRow(g, 1, {{u"品種"_s, addEdit(u"fHinsyu"_s, false)}, {QString(), EdHsyMei}});
    addRow(
        g, 2,
        {{u"単位"_s, addEdit(u"fTani"_s, false, kana)}, {u"品番"_s, addEdit(u"fHinban"_s, false)}});
    addRow(g, 3,
           {{u"見積数量"_s, addEdit(u"fMSu"_s, false)},
            {u"単価"_s, addEdit(u"fMTan"_s, false)},
            {u"見積金額"_s, addEdit(u"fKin"_s, true)}});
    addRow(g, 4,
           {{u"原価数量"_s, addEdit(u"fGSu"_s, false)},
            {u"原価"_s, addEdit(u"fMGen"_s, false)},
            {u"原価金額"_s, addEdit(u"fGen"_s, true)}});
    addRow(
        g, 5,
        {{u"定価"_s, addEdit(u"fTeiTan"_s, false)}, {u"定価金額"_s, addEdit(u"fTeiKin"_s, true)}});
    // Created in its place, so that Tab and Enter reach the list between factor and name.
    TDBEdit* kake = addEdit(u"fKake"_s, false);
    DbKake1 = new TDBComboBox(&window.DsrMei, u"fKake1"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s},
                              this);
    DbKake1->setObjectName(u"DbKake1"_s);
    // The list is not in mEdits, so it gets the event filter by hand here, and the overriding
    // handOver has to include it.
    DbKake1->installEventFilter(this);
    // Three handlers keep the factor name fKaMei0 in step with the list: entering remembers the
    // name, a choice replaces it, Escape brings the old one back.
    DbKake1->OnEnter = [this] { DbKake1Enter(); };
    DbKake1->OnChange = [this](int index) { DbKake1Change(index); };
    DbKake1->OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) DbKake1Escape();
    };
    addRow(
        g, 6,
        {{u"歩掛"_s, kake}, {u"歩区"_s, DbKake1}, {QString(), addEdit(u"fKaMei0"_s, false, kana)}});
    addRow(g, 7, {{u"発注先"_s, addEdit(u"fHatCD"_s, false)}, {QString(), EdHatMei}});
    addRow(g, 8,
           {{u"備考"_s, addEdit(u"fBikou"_s, false, kana)},
            {u"備考２"_s, addEdit(u"fBikou2"_s, false, kana)}});
    addRow(g, 9, {{u"日付"_s, addEdit(u"fDate"_s, false)}});
    h->addWidget(left);

    auto* right = new QGroupBox(main);
    auto* r = new QGridLayout(right);
    addRow(r, 0,
           {{u"ﾏｽﾀ単価"_s, addEdit(u"fMasTan"_s, false)},
            {u"ﾏｽﾀ原価"_s, addEdit(u"fMasGen"_s, false)}});
    addRow(r, 1,
           {{u"ﾏｽﾀ数量"_s, addEdit(u"fHinSu"_s, false)},
            {u"定価"_s, addEdit(u"fTeiTan"_s, true, ImeMode::DontCare, u"DbTeiTan2"_s)}});
    // Factor and name share a row, and fields and rows run together: i = 1 binds fMKake1 and
    // fKaMei1 in row 2, i = 5 fills row 6, and row 7 follows below.
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        addRow(r, 1 + i,
               {{i == 1 ? u"ﾏｽﾀ歩掛1"_s : n, addEdit(u"fMKake"_s + n, false)},
                {QString(), addEdit(u"fKaMei"_s + n, false, kana)}});
    }
    addRow(r, 7,
           {{u"補給率"_s, addEdit(u"fHokyu"_s, false)}, {u"率1"_s, addEdit(u"fRitsu1"_s, false)}});
    addRow(r, 8, {{QString(), new QWidget(this)}, {u"率2"_s, addEdit(u"fRitsu2"_s, false)}});
    addRow(r, 9,
           {{u"外部ｺｰﾄﾞ1"_s, addEdit(u"fExpCD1"_s, false)},
            {u"外部ｺｰﾄﾞ2"_s, addEdit(u"fExpCD2"_s, false)}});
    TDBEdit* url = addEdit(u"fURL"_s, false);
    r->addWidget(new QLabel(u"URL"_s, this), 10, 0);
    r->addWidget(url, 10, 1, 1, 3);
    addRow(r, 11, {{u"地域名"_s, addEdit(u"fTiiki"_s, false, kana)}});
    EdFTanCD = addDisplay(this, u"EdFTanCD"_s);
    EdFSiki1 = addDisplay(this, u"EdFSiki1"_s);
    EdFSiki2 = addDisplay(this, u"EdFSiki2"_s);
    addRow(r, 12, {{u"複合単価ｺｰﾄﾞ"_s, EdFTanCD}});
    r->addWidget(new QLabel(u"式（単価）"_s, this), 13, 0);
    r->addWidget(EdFSiki1, 13, 1, 1, 3);
    r->addWidget(new QLabel(u"式（原価）"_s, this), 14, 0);
    r->addWidget(EdFSiki2, 14, 1, 1, 3);
    auto* siki = new QGroupBox(u"計算式"_s, right);
    auto* s = new QGridLayout(siki);
    EdKSiki1 = addDisplay(this, u"EdKSiki1"_s);
    EdKSiki2 = addDisplay(this, u"EdKSiki2"_s);
    addRow(s, 0, {{u"式（単価）"_s, EdKSiki1}});
    addRow(s, 1, {{u"式（原価）"_s, EdKSiki2}});
    r->addWidget(siki, 15, 0, 1, 4);
    h->addWidget(right);

    BtHinAdd = new QPushButton(u"品名マスタ更新"_s, this);
    BtHinAdd->setObjectName(u"BtHinAdd"_s);
    BtHinAdd->setAutoDefault(false);
    connect(BtHinAdd, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtHinAddClick(); }); });
    g->addWidget(BtHinAdd, 10, 0, 1, 2);
    g->setRowStretch(11, 1);

    // From here on Edit() also finds the head fields, which buildFrame adds. The grids in main
    // must be complete before this call.
    buildFrame(main);
    for (const char16_t* n :
         {u"DbMSu",     u"DbMTan",   u"DbKin",    u"DbGSu",    u"DbMGen",   u"DbGen",
          u"DbTeiTan",  u"DbTeiKin", u"DbKake",   u"DbMasTan", u"DbMasGen", u"DbHinSu",
          u"DbTeiTan2", u"DbMKake1", u"DbMKake2", u"DbMKake3", u"DbMKake4", u"DbMKake5",
          u"DbHokyu",   u"DbRitsu1", u"DbRitsu2"})
        Edit(QString::fromUtf16(n))->setAlignment(Qt::AlignRight);

    db::Table& line = window.TblMei();
    // Locking decides more than the look: handOver writes only unlocked edits, so on such a line
    // the amount is handed over and the cost and list price are not.
    if (lineKind() == kGyoTanStr) {
        // A unit-price text line: the amount is typed as a text; cost and list price have none.
        setLocked(Edit(u"DbKin"_s), false);
        setLocked(Edit(u"DbMGen"_s), true);
        setLocked(Edit(u"DbTeiTan"_s), true);
    }
    // Saving to the master needs an item code; for a line without one the button stays disabled.
    BtHinAdd->setEnabled(IsItemCode(LineCodeNumber(line.FieldByName(u"fHinCD"_s).AsString())));
    showKind();
    showSupplier();
    showKeisanSiki();
    // A kind or supplier accepted by the window's rules shows its name at once.
    connect(&window.DsrMei, &db::DataSource::dataChanged, this, [this](db::Field* f) {
        // A null field means that the change is not limited to one field, so both names are looked
        // up again.
        if (!f || f->FieldName() == u"fHinsyu"_s) runGuarded([this] { showKind(); });
        if (!f || f->FieldName() == u"fHatCD"_s) runGuarded([this] { showSupplier(); });
    });
}

QString TFrMeiEd1::ShowSiki(const QString& formula, int kake1) {
    // Spells the one-letter variables of a formula out as names. A, B and V go first because later
    // replacements bring in new Latin letters: E turns into 労A, and replacing A after that would
    // spoil it.
    QString s = formula;
    s.replace(u'A', u"単価"_s).replace(u'B', u"原価"_s).replace(u'V', u"定価"_s);
    static const char16_t kFactorLetters[] = u"CDQRS";
    // T stands for the factor chosen on the line and is first turned into that factor's own
    // letter, which the table below then spells out. With kake1 = 3, A*T becomes 単価*T, then 単価*Q,
    // then 単価*歩3. A choice outside 1 to 5 leaves the T standing.
    if (s.contains(u'T') && kake1 >= 1 && kake1 <= 5)
        s.replace(u'T', QChar(kFactorLetters[kake1 - 1]));
    // In this order, so the letters that earlier names bring in ("労A") stay as they are.
    static const std::pair<char16_t, const char16_t*> kSpelled[] = {
        {u'C', u"歩1"},          {u'D', u"歩2"},          {u'Q', u"歩3"},
        {u'R', u"歩4"},          {u'S', u"歩5"},          {u'E', u"労A"},
        {u'F', u"労B"},          {u'G', u"労C"},          {u'H', u"労D"},
        {u'I', u"労E"},          {u'J', u"単価率"},       {u'K', u"見積計"},
        {u'L', u"原価計"},       {u'M', u"歩計(見積)"},   {u'N', u"歩計(原価)"},
        {u'O', u"数量計(見積)"}, {u'P', u"数量計(原価)"},
    };
    for (const auto& [letter, text] : kSpelled) s.replace(QChar(letter), QString::fromUtf16(text));
    return s;
}

void TFrMeiEd1::showKind() {
    const int kind = intOf(mWindow.TblMei().FieldByName(u"fHinsyu"_s));
    // All four texts start empty and are set at the end in any case, so an unknown kind clears
    // what the previous one showed.
    QString name, tanCD, siki1, siki2;
    {
        const db::TableScope hsy(FrmDbm->TblHsy, {});
        if (hsy->FindKey({kind})) {
            name = hsy->FieldByName(u"fMei"_s).AsString();
            const db::Field& fuk = hsy->FieldByName(u"fFTanCD"_s);
            // The kind points to its compound-price formulas by code. The code is shown even if no
            // formula record is found for it; the two formulas then stay blank.
            if (!fuk.IsNull()) {
                tanCD = QString::number(fuk.AsInteger());
                const db::TableScope formulas(FrmDbm->TblFuk, {});
                if (formulas->FindKey({fuk.AsInteger()})) {
                    siki1 = formulas->FieldByName(u"fSiki1"_s).AsString();
                    siki2 = formulas->FieldByName(u"fSiki2"_s).AsString();
                }
            }
        }
    }
    EdHsyMei->setText(name);
    EdFTanCD->setText(tanCD);
    EdFSiki1->setText(siki1);
    EdFSiki2->setText(siki2);
}

void TFrMeiEd1::showSupplier() {
    const db::Field& code = mWindow.TblMei().FieldByName(u"fHatCD"_s);
    // A missing or unknown supplier code clears the name, so no old name stays beside a new code.
    QString name;
    if (!code.IsNull()) {
        const db::TableScope hat(FrmDbm->TblHat, {});
        if (hat->FindKey({code.AsInteger()})) name = hat->FieldByName(u"fMei"_s).AsString();
    }
    EdHatMei->setText(name);
}

void TFrMeiEd1::showKeisanSiki() {
    db::Table& line = mWindow.TblMei();
    const int kind = intOf(line.FieldByName(u"fHinsyu"_s));
    const int code = LineCodeNumber(line.FieldByName(u"fHinCD"_s).AsString());
    const int kake1 = intOf(line.FieldByName(u"fKake1"_s));
    QString siki1, siki2;
    {
        const db::TableScope kis(FrmDbm->TblKis, {});
        // The formula is kept per pair of item kind and item code, so both parts are needed for
        // the key. Without a record both displays are empty.
        if (kis->FindKey({kind, code})) {
            siki1 = kis->FieldByName(u"fSiki1"_s).AsString().trimmed();
            siki2 = kis->FieldByName(u"fSiki2"_s).AsString().trimmed();
        }
    }
    EdKSiki1->setText(ShowSiki(siki1, kake1));
    EdKSiki2->setText(ShowSiki(siki2, kake1));
}

bool TFrMeiEd1::handOver() {
    // The list is handed over only after all edits have accepted their texts; a refusal there
    // stops this first.
    return TLinePropsDialog::handOver() && DbKake1->UpdateRecord();
}

void TFrMeiEd1::DbKake1Enter() {
    oldKaMei0 = mWindow.TblMei().FieldByName(u"fKaMei0"_s).AsString();
}

void TFrMeiEd1::DbKake1Change(int index) {
    // -1 means that nothing is selected, and there would be no name field to read.
    if (index < 0) return;
    db::Table& line = mWindow.TblMei();
    if (!line.Editing()) line.Edit();
    // The list counts from 0 and the name fields from 1: choosing the third entry, index 2, copies
    // fKaMei3 into fKaMei0.
    line.FieldByName(u"fKaMei0"_s)
        .SetAsString(line.FieldByName(u"fKaMei"_s + QString::number(index + 1)).AsString());
}

void TFrMeiEd1::DbKake1Escape() {
    db::Table& line = mWindow.TblMei();
    if (!line.Editing()) line.Edit();
    // Only the name is put back here, to the value saved when the list was entered; fKake1 is not
    // touched.
    line.FieldByName(u"fKaMei0"_s).SetAsString(oldKaMei0);
}

void TFrMeiEd1::BtHinAddClick() {
    QApplication::beep();
    if (Msg::confirm(u"入力中の品名情報を品名マスタに保存しますか？"_s) != MsgResult::Yes) return;
    // The edit being typed in hands its text over first, as when the button takes the focus.
    if (!handOver()) return;
    // This posts the master record but not the estimate line. Cancelling the dialog afterwards
    // drops the line's changes, while the master keeps what was saved.
    UpdateHinMaster();
}

bool TFrMeiEd1::UpdateHinMaster() {
    db::Table& line = mWindow.TblMei();
    const int code = LineCodeNumber(line.FieldByName(u"fHinCD"_s).AsString());
    // A code that fails the class check ends the save before the master table is opened, so
    // nothing is written.
    if (!CheckHinClass(code)) return false;
    const db::TableScope hin(FrmDbm->TblHin, {});
    // An existing item is overwritten; otherwise a new record is added, and only then is the code
    // set, since a found record already carries it.
    if (hin->FindKey({code})) {
        hin->Edit();
    } else {
        hin->Append();
        hin->FieldByName(u"fCD"_s).SetAsInteger(code);
    }
    auto from = [&line](const QString& n) -> db::Field& { return line.FieldByName(n); };
    auto to = [&hin](const QString& n) -> db::Field& { return hin->FieldByName(n); };
    // These text fields have the same name in the line and in the master, so one list serves both
    // sides.
    for (const QString& n :
         {u"fMei"_s, u"fTani"_s, u"fHinban"_s, u"fURL"_s, u"fExpCD1"_s, u"fExpCD2"_s, u"fTiiki"_s})
        to(n).SetAsString(from(n).AsString());
    // Numbers: an empty line field is written as 0.
    const std::pair<const char16_t*, const char16_t*> numbers[] = {
        {u"fTanka", u"fMasTan"}, {u"fGenka", u"fMasGen"}, {u"fHinSu1", u"fHinSu"},
        {u"fTeika", u"fTeiTan"}, {u"fKake1", u"fMKake1"}, {u"fKake2", u"fMKake2"},
        {u"fKake3", u"fMKake3"}, {u"fKake4", u"fMKake4"}, {u"fKake5", u"fMKake5"},
        {u"fHokyu", u"fHokyu"},
    };
    for (const auto& [m, l] : numbers)
        SetFieldCurrency(to(QString::fromUtf16(m)), GetFieldCurrency(from(QString::fromUtf16(l))));
    const std::pair<const char16_t*, const char16_t*> integers[] = {
        {u"fHinsyu", u"fHinsyu"}, {u"fRi1", u"fRitsu1"}, {u"fRi2", u"fRitsu2"}};
    for (const auto& [m, l] : integers)
        to(QString::fromUtf16(m)).SetAsInteger(intOf(from(QString::fromUtf16(l))));
    // Fills the number fields that the copies above did not reach. fColor is cleared after this
    // step so that it stays null; in the other order the fill could put a 0 there.
    ZeroNumericNulls(*hin);
    to(u"fColor"_s).Clear();
    hin->Post();
    // The refresh follows the post so that the guide reads the saved item. The guide is optional,
    // hence the test.
    if (mWindow.MaterialGuide) mWindow.MaterialGuide->RefreshItems();
    return true;
}

// ---- 工事項目ﾌﾟﾛﾊﾟﾃｨ ----

TFrMeiEd2::TFrMeiEd2(TFrmMis& window) : TLinePropsDialog(window, u"工事項目ﾌﾟﾛﾊﾟﾃｨ"_s) {
    setObjectName(u"FrMeiEd2"_s);
    auto* main = new QGroupBox(this);
    auto* g = new QGridLayout(main);
    const ImeMode kana = ImeMode::Hiragana;
    // Name, quantities, unit, remarks, date, codes, URL and region can be edited here. Prices,
    // amounts and the factor are created locked, so handOver leaves them alone.
    TDBEdit* mei = addEdit(u"fMei"_s, false, kana);
    g->addWidget(new QLabel(u"工事項目名"_s, this), 0, 0);
    g->addWidget(mei, 0, 1, 1, 5);
    addRow(g, 1,
           {{u"単位"_s, addEdit(u"fTani"_s, false, kana)}, {u"歩掛"_s, addEdit(u"fKake"_s, true)}});
    addRow(g, 2,
           {{u"見積数量"_s, addEdit(u"fMSu"_s, false)},
            {u"単価"_s, addEdit(u"fMTan"_s, true)},
            {u"見積金額"_s, addEdit(u"fKin"_s, true)}});
    addRow(g, 3,
           {{u"原価数量"_s, addEdit(u"fGSu"_s, false)},
            {u"原価"_s, addEdit(u"fMGen"_s, true)},
            {u"原価金額"_s, addEdit(u"fGen"_s, true)}});
    addRow(g, 4,
           {{u"備考"_s, addEdit(u"fBikou"_s, false, kana)},
            {u"備考２"_s, addEdit(u"fBikou2"_s, false, kana)}});
    addRow(g, 5, {{u"日付"_s, addEdit(u"fDate"_s, false)}});
    addRow(g, 6,
           {{u"外部ｺｰﾄﾞ1"_s, addEdit(u"fExpCD1"_s, false)},
            {u"外部ｺｰﾄﾞ2"_s, addEdit(u"fExpCD2"_s, false)}});
    TDBEdit* url = addEdit(u"fURL"_s, false);
    g->addWidget(new QLabel(u"URL"_s, this), 7, 0);
    g->addWidget(url, 7, 1, 1, 5);
    addRow(g, 8, {{u"地域名"_s, addEdit(u"fTiiki"_s, false, kana)}});
    buildFrame(main);
    for (const char16_t* n :
         {u"DbMSu", u"DbMTan", u"DbKin", u"DbGSu", u"DbMGen", u"DbGen", u"DbKake"})
        Edit(QString::fromUtf16(n))->setAlignment(Qt::AlignRight);
    // On a unit-price text line the amount is a typed text, so its edit is opened and OK hands it
    // over as well. The cost stays locked.
    if (lineKind() == kGyoTanStr) {
        setLocked(Edit(u"DbKin"_s), false);
        setLocked(Edit(u"DbMGen"_s), true);
    }
}
