/*
 * Computes one number per dialog, from the lines of the shown item or from a value of the current
 * line, and writes it into the current cell. The total dialogs take a snapshot through
 * ShownToolLines and reduce it to an array of totals, indexed by a combo box. Typing updates a
 * preview through ToolProduct; OK computes again from the edits' text, sets RetKin and accepts.
 * The Run functions at the end load the totals before showing a dialog and pass RetKin to
 * WriteBackRetKin only after OK.
 */
#include "editor/QEKei.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/CalcEngine.h"
#include "data/CalcFields.h"
#include "data/Globals.h"
#include "db/TableModel.h"
#include "editor/LineToolsCmd.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "editor/QEHani.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/NumberEntry.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// "#,##0.####" and its kin: grouped, at most `decimals` decimals.
QString grouped(double v, int decimals) {
    // The English locale fixes the comma and the point whatever the system settings are. With four
    // decimals 1234.5 becomes "1,234.5000" and is trimmed to "1,234.5", and 100 ends as "100".
    QString s = QLocale(QLocale::English).toString(v, 'f', decimals);
    // Without a point the zeros belong to the number itself: 1200 with no decimals must stay
    // "1,200".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

// Up to 15 significant digits without grouping, for text that goes into a number edit, whose
// pattern has no comma.
QString general(double v) {
    return QString::number(v, 'g', 15);
}

// Empty or unreadable cells count as 0.
double num(db::TableModel* m, int row, const QString& f) {
    return m->Value(row, f).toString().trimmed().toDouble();
}

// The pattern limits the characters, not their order, so text such as "1-2" can still be entered.
// That is why the handlers parse the text again.
QLineEdit* numberEdit(QWidget* parent, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    TakeNumbers(e, u"[-0-9.]*"_s);
    return e;
}

// An edit's number; empty counts as 0; nullopt after the beep and the warning.
std::optional<double> okNumber(const QLineEdit* edit) {
    bool ok = false;
    // Two outcomes are kept apart: ok is false for text that is no number, while an empty edit
    // gives ok with no value.
    const auto v = ToolNumber(edit->text(), &ok);
    if (!ok) {
        QApplication::beep();
        Msg::warning(u"\r\n数値入力の誤り"_s);
        return std::nullopt;
    }
    return v.value_or(0);
}

// Index 0 holds fRoumu1 and index 4 holds fRoumu5.
std::array<double, 5> labourPrices(TFrmMis& window) {
    std::array<double, 5> p{};
    for (int i = 0; i < 5; ++i)
        p[size_t(i)] =
            GetFieldFloat(window.TblKen().FindField(u"fRoumu"_s + QString::number(i + 1)));
    return p;
}

// Adds the two buttons in columns 1 and 2 of the row. The OK button does not close the dialog by
// itself: the handler passed in has to call accept(), so it can return early and leave the dialog
// open after a wrong entry.
QPushButton* okCancel(QDialog* d, QGridLayout* g, int row, const std::function<void()>& ok) {
    auto* bOk = new QPushButton(u"OK"_s, d);
    auto* bCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, d);
    bOk->setDefault(true);
    g->addWidget(bOk, row, 1);
    g->addWidget(bCancel, row, 2);
    QObject::connect(bOk, &QPushButton::clicked, d, [ok] { runGuarded(ok); });
    QObject::connect(bCancel, &QPushButton::clicked, d, &QDialog::reject);
    return bOk;
}

}  // namespace

// Copies the grid model's rows into plain structs, so the totals are computed without moving the
// table's cursor. The copy does not follow later changes; callers fetch it again when they need
// fresh totals.
std::vector<ToolLine> ShownToolLines(TFrmMis& window) {
    db::TableModel* m = window.DBGrd1->Model();
    std::vector<ToolLine> lines;
    for (int r = 0; r < m->rowCount(); ++r) {
        ToolLine l;
        l.gyoNo = m->Value(r, u"fGyoNo"_s).toInt();
        l.kind = m->Value(r, u"fGyoKu"_s).toInt();
        l.code = LineCodeNumber(m->Value(r, u"fHinCD"_s).toString());
        l.kin = num(m, r, u"fKin"_s);
        l.mSu = num(m, r, u"fMSu"_s);
        l.gen = num(m, r, u"fGen"_s);
        l.gSu = num(m, r, u"fGSu"_s);
        l.teiKin = num(m, r, u"fTeiKin"_s);
        // A blank cell leaves kake at its initial value instead of storing the 0 that num would
        // give.
        if (!m->Value(r, u"fKake"_s).toString().trimmed().isEmpty()) l.kake = num(m, r, u"fKake"_s);
        l.zai = num(m, r, u"fZai"_s);
        l.roumu = num(m, r, u"fRoumu"_s);
        l.keihi = num(m, r, u"fKeihi"_s);
        for (int i = 0; i < 4; ++i) {
            l.eKei[size_t(i)] = num(m, r, u"fEKei"_s + QString::number(i + 1));
            l.eGen[size_t(i)] = num(m, r, u"fEGen"_s + QString::number(i + 1));
        }
        l.zGen = num(m, r, u"fZGen"_s);
        l.rGen = num(m, r, u"fRGen"_s);
        l.kGen = num(m, r, u"fKGen"_s);
        l.mKake1 = num(m, r, u"fMKake1"_s);
        l.mKake4 = num(m, r, u"fMKake4"_s);
        l.mKake5 = num(m, r, u"fMKake5"_s);
        l.masTan = num(m, r, u"fMasTan"_s);
        l.masGen = num(m, r, u"fMasGen"_s);
        lines.push_back(l);
    }
    return lines;
}

ToolRounding PriceRounding(TFrmMis& window) {
    // A gTanSyo of 0 is replaced by 1.
    return ToolRounding{int(GetFieldFloat(window.TblKen().FindField(u"fHasu"_s))),
                        gTanSyo ? int(gTanSyo) : 1};
}

// ---- TFrmKei1 ----

TFrmKei1::TFrmKei1(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"単価・原価計算（範囲×％）"_s);
    auto* g = new QGridLayout(this);
    LStrGyo = new QLabel(this);
    LEndGyo = new QLabel(this);
    g->addWidget(LStrGyo, 0, 0);
    g->addWidget(new QLabel(u"～"_s, this), 0, 1);
    g->addWidget(LEndGyo, 0, 2);
    Button3 = new QPushButton(u"範囲変更"_s, this);
    g->addWidget(Button3, 0, 3);
    Combo1 = new QComboBox(this);
    // The position in this list is used directly as the index into mTotals and as the argument of
    // RangeTotalIsQuantity, so entries must not be reordered here alone.
    Combo1->addItems({u"見積計"_s, u"見積数"_s, u"歩掛計(見積 )"_s, u"原価計"_s, u"原価数"_s,
                      u"歩掛計(原価 )"_s, u"定価金額計"_s});
    g->addWidget(Combo1, 1, 0);
    LSu = new QLabel(this);
    g->addWidget(LSu, 1, 1);
    Edit3 = numberEdit(this, 7);
    g->addWidget(Edit3, 1, 2);
    LSiki = new QLabel(u"％＝"_s, this);
    g->addWidget(LSiki, 1, 3);
    LKin = new QLabel(this);
    g->addWidget(LKin, 1, 4);
    g->addWidget(new QLabel(u"労務単価選択"_s, this), 2, 0);
    CbRou1 = new QComboBox(this);
    // Must be loaded before the loop below, which labels the five prices A to E in the same order
    // as myRoum.
    myRoum = labourPrices(window);
    for (int i = 0; i < 5; ++i)
        CbRou1->addItem(QString(QChar(u'A' + i)) + u"："_s + grouped(myRoum[size_t(i)], 0));
    g->addWidget(CbRou1, 2, 1);
    okCancel(this, g, 3, [this] { OkClick(); });
    // Connected after the combo boxes are filled, so filling them does not run the handlers before
    // SetRange has loaded the totals.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    connect(CbRou1, &QComboBox::currentIndexChanged, this, [this] { CbRou1Change(); });
    connect(Edit3, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { Edit3Change(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button3Click(); }); });
}

// Takes a new range and totals its lines afresh. The totals must be in place before Combo1Change,
// which displays one of them. Any percentage already typed is lost, because Combo1Change clears
// Edit3.
void TFrmKei1::SetRange(const LineRange& range) {
    mRange = range;
    LStrGyo->setText(QString::number(range.first));
    LEndGyo->setText(QString::number(range.last));
    mTotals = RangeTotalsOf(ShownToolLines(mWindow), range);
    Combo1Change();
}

void TFrmKei1::Combo1Change() {
    const int i = Combo1->currentIndex();
    // Clearing comes first: through textChanged it resets RetKin and the preview, so an old
    // percentage is not applied to the new total. For a quantity the edit is then refilled with
    // the labour price; for an amount it stays empty until the user types.
    Edit3->clear();
    const bool quantity = RangeTotalIsQuantity(i);
    LSiki->setText(quantity ? u"＝"_s : u"％＝"_s);
    CbRou1->setEnabled(quantity);
    if (quantity) CbRou1Change();
    LSu->setText(grouped(mTotals[size_t(i)], 4));
}

void TFrmKei1::CbRou1Change() {
    // Does nothing for an amount total, where Edit3 holds a percentage and must not be overwritten
    // by a price. The max covers index -1, a combo box without a selection.
    if (RangeTotalIsQuantity(Combo1->currentIndex()))
        Edit3->setText(general(myRoum[size_t(std::max(0, CbRou1->currentIndex()))]));
}

// Runs on each change of the text, so an unreadable entry is passed over without a beep; OkClick
// is the place that warns.
void TFrmKei1::Edit3Change() {
    const int i = Combo1->currentIndex();
    bool ok = false;
    const auto f = ToolNumber(Edit3->text(), &ok);
    if (!ok) return;
    if (!f) {
        LKin->clear();
        RetKin = 0;
        return;
    }
    // Amounts are taken times a percentage, quantities times a price. Before rounding, a total of
    // 20000 with 15 gives 3000, and a quantity of 12.5 with a price of 20000 gives 250000.
    RetKin = ToolProduct(mTotals[size_t(i)], *f, !RangeTotalIsQuantity(i), PriceRounding(mWindow));
    LKin->setText(grouped(RetKin, 4));
}

void TFrmKei1::Button3Click() {
    TFrmHani1 dialog(mWindow);
    dialog.Edit1->setText(LStrGyo->text());
    dialog.Edit2->setText(LEndGyo->text());
    // myIndex is the range option chosen in RunKei1; the bounds are checked before it is used as
    // an index.
    if (myIndex >= 0 && myIndex < int(dialog.Rg1Items.size()))
        dialog.Rg1Items[size_t(myIndex)]->setChecked(true);
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    const int i = Combo1->currentIndex();
    SetRange(dialog.Range());
    Combo1->setCurrentIndex(i);
}

void TFrmKei1::OkClick() {
    // An empty edit counts as 0 here, so OK is accepted with a result of 0. After a wrong entry
    // okNumber has already warned and the dialog stays open.
    const auto f = okNumber(Edit3);
    if (!f) return;
    const int i = Combo1->currentIndex();
    RetKin = ToolProduct(mTotals[size_t(i)], *f, !RangeTotalIsQuantity(i), PriceRounding(mWindow));
    accept();
}

// ---- TFrmKei2 ----

TFrmKei2::TFrmKei2(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"単価・原価計算（合計×％）"_s);
    auto* g = new QGridLayout(this);
    Combo1 = new QComboBox(this);
    // The positions are the indexes into mTotals: 0 to 7 are the estimate totals, 8 to 15 the cost
    // totals in the same order, and 16 the list price total. The four names per side come from the
    // fBunMei texts.
    QStringList items = {u"見積計"_s, u"材料計（見積）"_s, u"労務費（見積）"_s,
                         u"諸経費（見積）"_s};
    for (int i = 1; i <= 4; ++i)
        items << mis::DrvText(u"fBunMei"_s + QString::number(i)).trimmed() + u"（見積）"_s;
    items << u"原価計"_s << u"材料計（原価）"_s << u"労務費（原価）"_s << u"諸経費（原価）"_s;
    for (int i = 1; i <= 4; ++i)
        items << mis::DrvText(u"fBunMei"_s + QString::number(i)).trimmed() + u"（原価）"_s;
    items << u"定価金額計"_s;
    Combo1->addItems(items);
    g->addWidget(Combo1, 0, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setReadOnly(true);
    g->addWidget(Edit1, 0, 1);
    Edit3 = numberEdit(this, 7);
    g->addWidget(Edit3, 0, 2);
    g->addWidget(new QLabel(u"％＝"_s, this), 0, 3);
    LKin = new QLabel(this);
    g->addWidget(LKin, 0, 4);
    okCancel(this, g, 1, [this] { OkClick(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    connect(Edit3, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { Edit3Change(); }); });
}

// Loads the totals and has to be called before the dialog is shown. The line number is handed over
// only while the table is in Edit state; -1 stands for no line being edited.
void TFrmKei2::SetActiveMei() {
    db::Table& mei = mWindow.TblMei();
    int edited = -1;
    if (mei.State() == db::DataSetState::Edit) edited = mei.FieldByName(u"fGyoNo"_s).AsInteger();
    mTotals = ItemTotalsOf(ShownToolLines(mWindow), edited);
    Combo1->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when entry 0 is already current.
    Combo1Change();
}

// Unlike in TFrmKei1, the typed percentage is kept when the total changes. Edit3's text does not
// change then, so the new product has to be computed by a direct call.
void TFrmKei2::Combo1Change() {
    Edit1->setText(grouped(mTotals[size_t(std::max(0, Combo1->currentIndex()))], 3));
    Edit3Change();
}

void TFrmKei2::Edit3Change() {
    bool ok = false;
    const auto f = ToolNumber(Edit3->text(), &ok);
    if (!ok) return;
    if (!f) {
        LKin->clear();
        RetKin = 0;
        return;
    }
    RetKin = ToolProduct(mTotals[size_t(Combo1->currentIndex())], *f, true, PriceRounding(mWindow));
    LKin->setText(grouped(RetKin, 3));
}

// Computes again rather than relying on the preview, which keeps its last value while the text is
// unreadable.
void TFrmKei2::OkClick() {
    const auto f = okNumber(Edit3);
    if (!f) return;
    RetKin = ToolProduct(mTotals[size_t(Combo1->currentIndex())], *f, true, PriceRounding(mWindow));
    accept();
}

// ---- TFrmKei3 ----

TFrmKei3::TFrmKei3(TFrmMis& window, Use use) : QDialog(&window), mUse(use), mWindow(window) {
    auto* g = new QGridLayout(this);
    LTitle = new QLabel(this);
    Combo1 = new QComboBox(this);
    Combo1->addItems({u"歩掛１"_s, u"歩掛２"_s, u"歩掛３"_s, u"歩掛４"_s, u"歩掛５"_s});
    // Combo1 and LTitle share one grid cell, so exactly one of them is visible: the factor list
    // for Use::Factor, the title for the other uses.
    Combo1->setVisible(use == Use::Factor);
    LTitle->setVisible(use != Use::Factor);
    g->addWidget(LTitle, 0, 0);
    g->addWidget(Combo1, 0, 0);
    Edit1 = numberEdit(this, 12);
    Edit2 = numberEdit(this, 12);
    Edit3 = new QLineEdit(this);
    Edit3->setReadOnly(true);
    Label1 = new QLabel(use == Use::Factor ? u"＝"_s : u"％＝"_s, this);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(Edit2, 0, 2);
    g->addWidget(Label1, 0, 3);
    g->addWidget(Edit3, 0, 4);
    okCancel(this, g, 1, [this] { OkClick(); });
    db::Table& mei = window.TblMei();
    auto field = [&mei](const QString& name) { return mei.FieldByName(name).AsString().trimmed(); };
    // Only Use::Amount lets the user type the base value. For the other uses it comes from the
    // current line, and the edit also refuses focus.
    Edit1->setReadOnly(use != Use::Amount);
    Edit1->setFocusPolicy(use == Use::Amount ? Qt::StrongFocus : Qt::NoFocus);
    switch (use) {
        case Use::Amount:
            setWindowTitle(u"単価・原価計算（金額×％）"_s);
            LTitle->setText(u"金  額"_s);
            break;
        case Use::UnitPrice:
            setWindowTitle(u"単価・原価計算（単価×％）"_s);
            LTitle->setText(u"単  価"_s);
            Edit1->setText(field(u"fMTan"_s));
            break;
        case Use::Cost:
            setWindowTitle(u"単価・原価計算（原価×％）"_s);
            LTitle->setText(u"原  価"_s);
            Edit1->setText(field(u"fMGen"_s));
            break;
        case Use::ListPrice:
            setWindowTitle(u"単価・原価計算（定価×％）"_s);
            LTitle->setText(u"定  価"_s);
            Edit1->setText(
                CalcCellText(GetFieldCurrency(mei.FieldByName(u"fTeiTan"_s)).toDouble()));
            break;
        case Use::Factor:
            setWindowTitle(u"単価・原価計算（歩掛×）"_s);
            // A direct call, since the combo box is not connected yet; it loads the first factor.
            Combo1Change();
            break;
    }
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { EditChange(); });
}

bool TFrmKei3::percent() const {
    return mUse != Use::Factor;
}

// Entry 0 reads fMKake1 and entry 4 reads fMKake5 of the current line.
void TFrmKei3::Combo1Change() {
    const QString v = mWindow.TblMei()
                          .FieldByName(u"fMKake"_s + QString::number(Combo1->currentIndex() + 1))
                          .AsString()
                          .trimmed();
    if (!v.isEmpty()) Edit1->setText(v);
}

void TFrmKei3::EditChange() {
    // The empty case must be handled before the values are dereferenced below, because ToolNumber
    // can succeed without giving a value.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Edit3->clear();
        return;
    }
    // A single minus is the start of a negative number, so it is passed over without the beep.
    if (Edit2->text() == u"-") return;
    bool ok1 = false, ok2 = false;
    const auto a = ToolNumber(Edit1->text(), &ok1);
    const auto b = ToolNumber(Edit2->text(), &ok2);
    if (!ok1 || !ok2) {
        QApplication::beep();
        return;
    }
    RetKin = ToolProduct(*a, *b, percent(), PriceRounding(mWindow));
    Edit3->setText(grouped(RetKin, 3));
}

void TFrmKei3::OkClick() {
    // Works from the two texts, not from the last preview. When no result comes back, RetKin is
    // left alone and the dialog stays open.
    const auto r = ToolResultOnOk(Edit1->text(), Edit2->text(), percent(), PriceRounding(mWindow));
    if (!r) {
        QApplication::beep();
        Msg::warning(u"\r\n数値入力の誤り"_s);
        return;
    }
    RetKin = *r;
    accept();
}

// ---- TFrmRoum1 ----

TFrmRoum1::TFrmRoum1(TFrmMis& window) : QDialog(&window), mWindow(window) {
    setWindowTitle(u"労務費 計算"_s);
    auto* g = new QGridLayout(this);
    Combo1 = new QComboBox(this);
    Combo1->addItems({u"見積数（複合含む）"_s, u"見積数（複合除く）"_s, u"原価数（複合含む）"_s,
                      u"原価数（複合除く）"_s});
    g->addWidget(Combo1, 0, 0);
    g->addWidget(new QLabel(u"歩掛合計"_s, this), 0, 1);
    Edit1 = numberEdit(this, 20);
    g->addWidget(Edit1, 0, 2);
    Combo2 = new QComboBox(this);
    g->addWidget(Combo2, 1, 0);
    g->addWidget(new QLabel(u"労務単価"_s, this), 1, 1);
    Edit2 = numberEdit(this, 20);
    g->addWidget(Edit2, 1, 2);
    g->addWidget(new QLabel(u"労務費"_s, this), 2, 1);
    LKin = new QLabel(this);
    g->addWidget(LKin, 2, 2);
    okCancel(this, g, 3, [this] { OkClick(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    connect(Combo2, &QComboBox::currentIndexChanged, this, [this] { Combo2Change(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { runGuarded([this] { EditChange(); }); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { runGuarded([this] { EditChange(); }); });
}

// Loads prices and totals; it has to run before the dialog is shown.
void TFrmRoum1::RoumKeisan() {
    mPrices = labourPrices(mWindow);
    // Clearing and refilling the list changes its current index several times. With the signals
    // blocked, Combo2Change does not run on a half-filled list; both handlers are called once at
    // the end instead.
    const QSignalBlocker block(Combo2);
    Combo2->clear();
    for (int i = 0; i < 5; ++i)
        Combo2->addItem(u"単価 "_s + QString::number(i + 1) + u" ： "_s +
                        general(mPrices[size_t(i)]));
    Combo2->setCurrentIndex(0);
    mTotals = LabourTotalsOf(ShownToolLines(mWindow));
    Combo1Change();
    Combo2Change();
}

void TFrmRoum1::Combo1Change() {
    // Four fixed decimals without grouping, so 12.5 appears as "12.5000" and can be edited as it
    // is.
    Edit1->setText(QString::number(mTotals[size_t(std::max(0, Combo1->currentIndex()))], 'f', 4));
}

// Only proposes a price: Edit2 stays editable, and the typed value is the one that counts.
void TFrmRoum1::Combo2Change() {
    Edit2->setText(general(mPrices[size_t(std::max(0, Combo2->currentIndex()))]));
}

void TFrmRoum1::EditChange() {
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        LKin->clear();
        RetKin = 0;
        return;
    }
    bool ok1 = false, ok2 = false;
    const auto a = ToolNumber(Edit1->text(), &ok1);
    const auto b = ToolNumber(Edit2->text(), &ok2);
    if (!ok1 || !ok2) return;
    // A plain product, not a percentage: 12.5 times 20000 gives 250000 before rounding.
    RetKin = ToolProduct(*a, *b, false, PriceRounding(mWindow));
    LKin->setText(grouped(RetKin, 4));
}

void TFrmRoum1::OkClick() {
    const auto r = ToolResultOnOk(Edit1->text(), Edit2->text(), false, PriceRounding(mWindow));
    if (!r) {
        QApplication::beep();
        Msg::warning(u"\r\n数値入力の誤り"_s);
        return;
    }
    RetKin = *r;
    accept();
}

// ---- commands ----

void RunKei1(TFrmMis& window) {
    TFrmHani1 range(window);
    if (qe::RunModal(range) != QDialog::Accepted) return;
    TFrmKei1 dialog(window);
    // Hands the checked range option on, so that the range button inside the dialog can offer it
    // again.
    for (size_t i = 0; i < range.Rg1Items.size(); ++i)
        if (range.Rg1Items[i]->isChecked()) dialog.myIndex = int(i);
    dialog.SetRange(range.Range());
    if (qe::RunModal(dialog) == QDialog::Accepted) WriteBackRetKin(window, dialog.RetKin);
}

void RunKei2(TFrmMis& window) {
    TFrmKei2 dialog(window);
    dialog.SetActiveMei();
    if (qe::RunModal(dialog) == QDialog::Accepted) WriteBackRetKin(window, dialog.RetKin);
}

void RunKei3(TFrmMis& window, TFrmKei3::Use use) {
    TFrmKei3 dialog(window, use);
    if (qe::RunModal(dialog) == QDialog::Accepted) WriteBackRetKin(window, dialog.RetKin);
}

// Besides the labour cost in the current cell, this also stores the unit price used in the line:
// in fRouTan when the selected column is fMTan, otherwise in fRouGen.
void RunRoum1(TFrmMis& window) {
    TFrmRoum1 dialog(window);
    dialog.RoumKeisan();
    if (qe::RunModal(dialog) != QDialog::Accepted) return;
    WriteBackRetKin(window, dialog.RetKin);
    bool ok = false;
    const double price = dialog.Edit2->text().trimmed().toDouble(&ok);
    const bool unitPrice = window.DBGrd1->SelectedField() == u"fMTan";
    db::Table& mei = window.TblMei();
    // An empty price edit makes ok false and leaves the field as it is. The state is checked after
    // WriteBackRetKin, and in Browse state no price is stored.
    if (ok && mei.State() != db::DataSetState::Browse)
        SetFieldCurrency(mei.FieldByName(unitPrice ? u"fRouTan"_s : u"fRouGen"_s),
                         Currency::fromDouble(price));
}

}  // namespace qe
