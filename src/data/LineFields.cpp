/*
 * Turns what is typed into an estimate line's fields into checked, rounded values, and turns
 * stored values back into cell text. AttachLineFieldRules builds one shared rule object whose
 * closures sit on the fields of the line table and act on whichever row is current. Typed text
 * first passes LineFieldTakesTyping, then the field's rule, which stores the value and updates the
 * fields that depend on it. A rule refuses input by showing a message and throwing SilentAbort, in
 * most rules before anything is stored. RecalcFukuTanka reprices a formula line from its item
 * kind, and the rules call it when the host asks for bulk repricing.
 */
#include "data/LineFields.h"

#include <QDateTime>
#include <cmath>
#include <memory>

#include "data/CalcFields.h"
#include "data/FukuPrice.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Table.h"
#include "db/TableScope.h"
#include "platform/CodePage.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

using GetText = std::function<void(db::Field&, QString&, bool)>;
using SetText = std::function<void(db::Field&, const QString&)>;

// Both limits are compared with the absolute value before rounding, so 999999.9991 is refused
// although it would round to 999999.999.
constexpr double kQuantityLimit = 999999.999;
constexpr double kPriceLimit = 9999999999.9;

// Null, blank and non-integer text ("12.5") all read as 0, so callers can't tell a missing number
// from a stored zero.
int intOf(const db::Field& f) {
    if (f.IsNull()) return 0;
    bool ok = false;
    const int v = f.AsString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

int kindOf(db::Table& mei) {
    return intOf(mei.FieldByName(u"fGyoKu"_s));
}

// On these two kinds fMSu and fGSu hold the first and last line of a range instead of quantities,
// which is why they are displayed and guarded differently.
bool rangeRow(int kind) {
    return kind == kGyoZei || kind == kGyoSyoukei;
}

// The fields whose typed text a line that may not hold it ignores in table-form input; their
// cells take no typing there, so that nothing typed is dropped without a word.
const QStringList& tableFormGuarded() {
    // fSouTan, fMSu, fGSu and fTani are absent because LineFieldTakesTyping decides them by rules
    // of its own. A field that appears in neither place, such as fMei, takes typing on every kind
    // of line.
    static const QStringList k = {
        u"fMTan"_s,   u"fMGen"_s,   u"fKin"_s,    u"fTeiTan"_s, u"fKake"_s,
        u"fMasTan"_s, u"fMasGen"_s, u"fMKake1"_s, u"fMKake2"_s, u"fMKake3"_s,
        u"fMKake4"_s, u"fMKake5"_s, u"fRitsu1"_s, u"fRitsu2"_s, u"fHokyu"_s,
        u"fHinsyu"_s, u"fHatCD"_s,  u"fHinban"_s, u"fKaMei0"_s, u"fKaMei1"_s,
        u"fKaMei2"_s, u"fKaMei3"_s, u"fKaMei4"_s, u"fKaMei5"_s, u"fDate"_s};
    return k;
}

// A number or a code as typed, full-width digits and signs as ASCII ones.
QString typedNumber(const QString& text) {
    return HalfWidthNumberText(text).trimmed();
}

// Full-width digits fail here, so callers convert them first. Empty text is not a number either,
// and a long run of digits passes although toInt may still overflow on it.
bool onlyDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Characters a numeric entry may hold; anything else is a malformed formula rather than the
// 0 the evaluator would make of it.
bool formulaCharacters(const QString& text) {
    // isDigit() also accepts digits of other scripts, hence the extra ASCII test. A comma is
    // refused, so separators must be removed beforehand where they are allowed.
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && !QStringView(u"+-*/().").contains(c))
            return false;
    return true;
}

// Rounding mode 1 is fixed here and not read from the header's fZHasu, so typed figures round
// alike in every estimate: 3 decimals for quantities, 1 for prices, gSouTanSyo for the
// tax-inclusive price.
Currency halfUp(int decimals, double value) {
    return Currency::fromDouble(RoundAmount(1, decimals, Currency::fromDouble(value)));
}

// Null, blank and zero all give an empty cell; the blank test comes first so that GetFieldFloat
// only sees a field with text in it.
QString numberText(const db::Field& f, const char16_t* mask) {
    if (f.IsNull() || f.AsString().trimmed().isEmpty()) return {};
    const double v = GetFieldFloat(f);
    if (v == 0) return {};
    return FormatFloat(QStringView(mask), v);
}

// Must be owned by a shared_ptr before attach() runs, because shared_from_this() throws otherwise.
// It holds plain references to the estimate, line table, host and data module, so all four have to
// outlive the field handlers.
class Rules : public std::enable_shared_from_this<Rules> {
  public:
    Rules(IEstimateContext& est, ILineFieldHost& host, TFrmDbm& dbm)
        : est(est), mei(est.TblMei()), host(host), dbm(dbm) {}
    void attach();

  private:
    db::Field& f(const QString& name) { return mei.FieldByName(name); }
    // Reports the column before showing the message, replacing the value the rule set on entry.
    // The throw leaves the rule at once, so callers need no else branch, and code after the call
    // can rely on the check having passed.
    [[noreturn]] void refuseWithColumn(const db::Field& field, const QString& text) {
        host.SetErrIX(host.ColumnOf(field.FieldName()));
        Msg::warning(text);
        throw SilentAbort{};
    }
    [[noreturn]] void formulaError(const db::Field& field) {
        host.SetErrIX(host.ColumnOf(field.FieldName()));
        Msg::error(host.Label(field.FieldName()) + u"入力の誤り"_s);
        throw SilentAbort{};
    }
    // Leaves the error column as it is, unlike the two helpers above; a rule that wants the column
    // reported has to use refuseWithColumn.
    [[noreturn]] void refuse(const QString& text, bool error) {
        if (error)
            Msg::error(text);
        else
            Msg::warning(text);
        throw SilentAbort{};
    }
    QString quoted(const db::Field& field) const {
        return u"項目 '"_s + host.Label(field.FieldName()) + u"'"_s;
    }
    // Passes the field's stored text along so that an entry starting with an operator continues
    // from it. A result that is infinite or not a number, as a division by zero can give, is
    // refused like a malformed formula.
    double typed(db::Field& field, const QString& text, bool removeCommas) {
        double v = 0;
        if (!EvalTypedNumber(text, field.AsString().trimmed(), removeCommas, v) ||
            !std::isfinite(v))
            formulaError(field);
        return v;
    }
    // Called after the new value is stored, since the recalculation reads its inputs back from the
    // line.
    void fukuInBulk() {
        if (host.FukuBulk() && kindOf(mei) == kGyoFuku) RecalcFukuTanka(est, 0, dbm);
    }

    void quantity(db::Field& field, const QString& text);
    void price(db::Field& field, const QString& text);
    void taxInclusive(db::Field& field, const QString& text);
    void factor(db::Field& field, const QString& text);
    void factorNumber(db::Field& field, const QString& text);
    void plainNumber(db::Field& field, const QString& text);
    void itemKind(db::Field& field, const QString& text);
    void unit(db::Field& field, const QString& text);
    void name(db::Field& field, const QString& text);
    void supplier(db::Field& field, const QString& text);
    void gyoNoText(db::Field& field, QString& text, bool display);

    IEstimateContext& est;
    db::Table& mei;
    ILineFieldHost& host;
    TFrmDbm& dbm;
};

// Serves both fMSu and fGSu. The value is stored first, then the cost quantity is brought into
// line with the quantity.
void Rules::quantity(db::Field& field, const QString& text) {
    host.SetErrIX(999);
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        field.SetAsString(QString());
    } else {
        const double v = typed(field, t, true);
        if (std::fabs(v) > kQuantityLimit)
            refuseWithColumn(
                field, quoted(field) + u" は6桁以内（少数点以下最大3桁）で入力してください"_s);
        // A formula's result is rounded before storing: "10/3" is kept as 3.333.
        SetFieldCurrency(field, halfUp(3, v));
        SetDefaultHinCD(mei, dbm);
    }
    db::Field& gsu = f(u"fGSu"_s);
    // While the cost quantity is hidden, fGSu follows fMSu on every entry. While it is shown, only
    // an empty one is filled, so a different cost quantity survives a change of fMSu, and clearing
    // fGSu brings the quantity back into it.
    if (!host.CostQuantityShown() || gsu.IsNull() || gsu.AsString().trimmed().isEmpty())
        gsu.SetAsString(f(u"fMSu"_s).AsString());
}

// Serves fMTan, fMGen, fKin and fTeiTan. On a kGyoTanStr line the entry is free text and is never
// evaluated; on other kinds it is a number or formula, and a change of fMTan also refreshes the
// tax-inclusive fSouTan.
void Rules::price(db::Field& field, const QString& text) {
    host.SetErrIX(999);
    const bool unitPrice = field.FieldName() == u"fMTan"_s;
    if (kindOf(mei) == kGyoTanStr) {
        // The text field holds twelve bytes: six double-width characters.
        if (cp932Length(text) > 12) refuse(u"\r\n漢字６文字以内で入力してください"_s, false);
        // Text typed into fMTan goes to fTanStr, and text typed into the other cells goes to
        // fKinStr; the display handlers read the same two fields back.
        f(unitPrice ? u"fTanStr"_s : u"fKinStr"_s).SetAsString(text);
        for (const QString& n : {u"fMTan"_s, u"fMGen"_s, u"fTeiTan"_s}) SetFieldCurrency(f(n), {});
        return;
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // Clearing the net price must also drop the tax-inclusive one, or the line would keep an
        // fSouTan with no price behind it.
        if (unitPrice) f(u"fSouTan"_s).SetAsFloat(0);
        field.SetAsString(QString());
        return;
    }
    const double v = typed(field, t, true);
    if (std::fabs(v) > kPriceLimit)
        refuseWithColumn(field,
                         quoted(field) + u" は10桁以内（少数点以下最大1桁）で入力してください"_s);
    const Currency value = halfUp(1, v);
    if (unitPrice) {
        db::Table& ken = est.TblKen();
        // A kGyoNyukin line carries no tax, so both prices are equal there. Otherwise the header's
        // rate and rounding apply: 1000 at a rate of 10 gives 1100.
        const double sou = kindOf(mei) == kGyoNyukin
                               ? value.toDouble()
                               : RoundWithRate(intOf(ken.FieldByName(u"fZHasu"_s)), gTanSyo,
                                               intOf(ken.FieldByName(u"fZRitsu"_s)), value);
        f(u"fSouTan"_s).SetAsFloat(sou);
    }
    SetFieldCurrency(field, value);
    SetDefaultHinCD(mei, dbm);
}

// The tax-inclusive unit price is typed like the unit price, and the net price that follows
// from it is checked against the unit-price field before anything is stored.
void Rules::taxInclusive(db::Field& field, const QString& text) {
    host.SetErrIX(999);
    const QString t = text.trimmed();
    // Blank input leaves this at its default, so both prices are then stored as zero, not as null.
    Currency sou;
    if (!t.isEmpty()) {
        const double v = typed(field, t, true);
        if (std::fabs(v) > kPriceLimit)
            refuseWithColumn(
                field, quoted(field) + u" は10桁以内（少数点以下最大1桁）で入力してください"_s);
        sou = halfUp(gSouTanSyo, v);
    }
    Currency net = sou;
    // The reverse of the step in price(): tax is taken out by multiplying by 100 / (100 + rate).
    // An entry of 1100 at a rate of 10 gives 1100 * 100 / 110 = 1000; results that don't divide
    // evenly are rounded to gTanSyo decimals by the header's fZHasu.
    if (kindOf(mei) != kGyoNyukin) {
        db::Table& ken = est.TblKen();
        const int rate = intOf(ken.FieldByName(u"fZRitsu"_s));
        net = Currency::fromDouble(RoundAmount(intOf(ken.FieldByName(u"fZHasu"_s)), gTanSyo,
                                               MulDivCurrency(sou, 100, 100 + rate)));
    }
    field.SetAsFloat(sou.toDouble());
    SetFieldCurrency(f(u"fMTan"_s), net);
}

// Separators are not removed here, so "1,200" is refused as a malformed formula, while a price
// field would accept it. Blank input stores 0.
void Rules::factor(db::Field& field, const QString& text) {
    host.SetErrIX(999);
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        field.SetAsFloat(0);
        return;
    }
    const double v = typed(field, t, false);
    if (std::fabs(v) >= 1e14) formulaError(field);  // beyond what a currency value holds
    field.SetAsFloat(Currency::fromDouble(v).toDouble());
}

// Choosing a number from 1 to 5 copies that factor into fKake: typing 3 takes fMKake3, or 0 if
// that is null. Other numbers leave fKake unchanged. The recalculation comes last because the
// formula looks up the factor by the number just stored.
void Rules::factorNumber(db::Field& field, const QString& text) {
    field.SetAsString(text.trimmed());
    const int n = intOf(field);
    if (n >= 1 && n <= 5) {
        const db::Field& k = f(u"fMKake"_s + QString::number(n));
        f(u"fKake"_s).SetAsFloat(k.IsNull() ? 0 : GetFieldFloat(k));
    }
    fukuInBulk();
}

void Rules::plainNumber(db::Field& field, const QString& text) {
    const QString& n = field.FieldName();
    const QString t = typedNumber(text);
    // Only these two ratios are range-checked here; blank passes as 0. The remaining fields go
    // straight to SetAsString, and a formula such as "2*3" is not evaluated for any of them.
    if (n == u"fRitsu1"_s || n == u"fRitsu2"_s) {
        bool ok = true;
        const int v = t.isEmpty() ? 0 : t.toInt(&ok);
        if (!ok || v < -999 || v > 999)
            refuse(u"\r\n"_s + quoted(field) + u" は -999 から 999 の範囲が許されます"_s, true);
    }
    field.SetAsString(t);
    fukuInBulk();
}

void Rules::itemKind(db::Field& field, const QString& text) {
    const QString t = typedNumber(text);
    bool ok = true;
    const int v = t.isEmpty() ? 0 : t.toInt(&ok);
    const int kind = kindOf(mei);
    // Kinds that need no item kind of their own may hold 0, and blank input counts as 0. On other
    // lines a blank is refused just like 50 or 10000.
    const bool zeroAllowed = kind == kGyoZei || kind == kGyoSyoukei || kind == kGyoChuki ||
                             kind == kGyoKouMei || kind == kGyoNyukin;
    if (!ok || ((v < 100 || v > 9999) && !(v == 0 && zeroAllowed)))
        refuse(u"\r\n"_s + quoted(field) + u" は 100 から 9999 の範囲が許されます"_s, true);
    // Stored before KeihiSetMod, which is handed the line and not the new value.
    field.SetAsInteger(v);
    dbm.KeihiSetMod(mei);
    db::Table& hsy = dbm.TblHsy;
    const db::TableScope held(hsy, {});
    if (hsy.FindKey({v})) {
        auto k = [&](const QString& n) -> const db::Field& { return hsy.FieldByName(n); };
        // The master's ratios and fHokyu only fill places that are still 0 or empty, so figures
        // already entered on the line survive a change of kind.
        if (!k(u"fRi1"_s).IsNull() && intOf(f(u"fRitsu1"_s)) == 0)
            f(u"fRitsu1"_s).SetAsInteger(k(u"fRi1"_s).AsInteger());
        if (!k(u"fRi2"_s).IsNull() && intOf(f(u"fRitsu2"_s)) == 0)
            f(u"fRitsu2"_s).SetAsInteger(k(u"fRi2"_s).AsInteger());
        if (!k(u"fHokyu"_s).IsNull() && GetFieldFloat(f(u"fHokyu"_s)) == 0)
            SetFieldCurrency(f(u"fHokyu"_s), GetFieldCurrency(k(u"fHokyu"_s)));
        host.KindEntered(v, k(u"fMei"_s).AsString());
    } else {
        // A kind without a master row loses both ratios, whereas fHokyu stays; the host receives
        // an empty name.
        f(u"fRitsu1"_s).SetAsInteger(0);
        f(u"fRitsu2"_s).SetAsInteger(0);
        host.KindEntered(v, QString());
    }
    fukuInBulk();
}

// Text made only of digits, full-width ones included, is a unit code and is replaced by the unit's
// name. An unknown or overflowing code stores a blank unit, not the digits.
void Rules::unit(db::Field& field, const QString& text) {
    if (text.isEmpty()) {
        field.SetAsString(QString());
        return;
    }
    const QString digits = HalfWidthNumberText(text);
    if (!onlyDigits(digits)) {
        field.SetAsString(text);
        return;
    }
    QString unitName;
    db::Table& tan = dbm.TblTan;
    const db::TableScope held(tan, {});
    bool ok = false;
    const int code = digits.toInt(&ok);
    if (ok && tan.FindKey({code})) unitName = tan.FieldByName(u"fMei"_s).AsString();
    field.SetAsString(unitName);
}

void Rules::name(db::Field& field, const QString& text) {
    if (text.isEmpty()) {
        field.SetAsString(QString());
        return;
    }
    // Only one to three digits count as an item code, and only in code mode 0, so "1234" is kept
    // as a literal name. The length limit also keeps toInt() from overflowing. A code that isn't
    // found stores a blank name, and this path skips the default item code.
    if (const QString digits = HalfWidthNumberText(text);
        host.CodeMode() == 0 && digits.size() <= 3 && onlyDigits(digits)) {
        QString itemName;
        db::Table& kom = dbm.TblKom;
        const db::TableScope held(kom, {});
        if (kom.FindKey({digits.toInt()})) itemName = kom.FieldByName(u"fMei"_s).AsString();
        field.SetAsString(itemName);
        return;
    }
    field.SetAsString(text);
    SetDefaultHinCD(mei, dbm);
}

// Blank input stores 0 without a lookup and without telling the host. A typed code must exist in
// the master, a typed 0 included, and the lookup comes before the store so that a refusal keeps
// the old supplier.
void Rules::supplier(db::Field& field, const QString& text) {
    const QString t = typedNumber(text);
    if (t.isEmpty()) {
        field.SetAsInteger(0);
        return;
    }
    bool ok = false;
    const int code = t.toInt(&ok);
    if (!ok || code > 999)
        refuse(u"\r\n"_s + quoted(field) + u" は 0 から 999 の範囲が許されます"_s, true);
    db::Table& hat = dbm.TblHat;
    const db::TableScope held(hat, {});
    if (!hat.FindKey({code})) refuse(u"発注先コードがありません！"_s, true);
    field.SetAsInteger(code);
    host.SupplierEntered(code);
}

void Rules::gyoNoText(db::Field& field, QString& text, bool) {
    const int g = field.IsNull() ? 0 : field.AsInteger();
    const int ins = host.InsGyoNo();
    // While a line is being inserted, the rows from the insertion point on are shown one higher
    // than stored. With ins = 3, rows 1 and 2 keep their numbers, the new row (stored as 0) shows
    // 3, and stored row 3 shows 4.
    if (mei.State() == db::DataSetState::Insert && ins > 0) {
        if (g == 0)
            text = QString::number(ins);  // the new line
        else
            text = QString::number(g < ins ? g : g + 1);
        return;
    }
    text = g == 0 ? u"1"_s : QString::number(g);
}

void Rules::attach() {
    // Every handler holds a share of the rules, so they live as long as the cursor keeps them.
    auto self = shared_from_this();
    // In table-form input a line keeps to itself what its kind does not hold.
    auto on = [&](const QString& n, SetText rule) {
        // The gate is evaluated on every entry and not at attach time, because the current row's
        // kind and the host's input form can both change. Refused typing is ignored without a
        // message.
        f(n).OnSetText = [this, self, rule = std::move(rule)](db::Field& fld, const QString& text) {
            if (LineFieldTakesTyping(mei, fld.FieldName(), host.TableForm())) rule(fld, text);
        };
    };
    auto bind = [this, self](void (Rules::*m)(db::Field&, const QString&)) {
        return [this, self, m](db::Field& fld, const QString& text) { (this->*m)(fld, text); };
    };
    // Quantities and prices are worked out from what is typed (a formula, separators,
    // full-width digits): their rules hold them, not the bytes of the text that stores them.
    auto workedOut = [&](const QString& n, SetText rule) {
        on(n, std::move(rule));
        f(n).SetStoredAsTyped(false);
    };
    workedOut(u"fMSu"_s, bind(&Rules::quantity));
    workedOut(u"fGSu"_s, bind(&Rules::quantity));
    for (const QString& n : {u"fMTan"_s, u"fMGen"_s, u"fKin"_s, u"fTeiTan"_s})
        workedOut(n, bind(&Rules::price));
    on(u"fSouTan"_s, bind(&Rules::taxInclusive));
    on(u"fKake"_s, bind(&Rules::factor));
    on(u"fKake1"_s, bind(&Rules::factorNumber));
    // The estimate files keep the factor's number in one byte, which the formats read signed
    // or unsigned: only what both read alike is taken.
    f(u"fKake1"_s).SetMinValue(0);
    f(u"fKake1"_s).SetMaxValue(127);
    for (const QString& n : {u"fMasTan"_s, u"fMasGen"_s, u"fMKake1"_s, u"fMKake2"_s, u"fMKake3"_s,
                             u"fMKake4"_s, u"fMKake5"_s, u"fRitsu1"_s, u"fRitsu2"_s, u"fHokyu"_s})
        on(n, bind(&Rules::plainNumber));
    on(u"fHinsyu"_s, bind(&Rules::itemKind));
    on(u"fTani"_s, bind(&Rules::unit));
    on(u"fMei"_s, bind(&Rules::name));
    // These fields store their text unchanged, but still need a handler so that the table-form
    // gate applies to them.
    for (const QString& n : {u"fHinban"_s, u"fKaMei0"_s, u"fKaMei1"_s, u"fKaMei2"_s, u"fKaMei3"_s,
                             u"fKaMei4"_s, u"fKaMei5"_s})
        on(n, [](db::Field& fld, const QString& text) { fld.SetAsString(text); });
    on(u"fHatCD"_s, bind(&Rules::supplier));
    // A blank date becomes null through Clear(), so it isn't handed to the field as empty text to
    // convert.
    on(u"fDate"_s, [](db::Field& fld, const QString& text) {
        if (text.trimmed().isEmpty())
            fld.Clear();
        else
            fld.SetAsString(text.trimmed());
    });

    // Display rules.
    f(u"fGyoNo"_s).OnGetText = [this, self](db::Field& fld, QString& text, bool display) {
        gyoNoText(fld, text, display);
    };
    f(u"fMSu"_s).OnGetText = [this, self](db::Field& fld, QString& text, bool display) {
        // A range row shows both ends in one cell: fMSu 3 and fGSu 7 appear as "3～7行". In an
        // editor only the stored fMSu is given.
        if (rangeRow(kindOf(mei))) {
            text = display ? fld.AsString() + u"～"_s + f(u"fGSu"_s).AsString() + u"行"_s
                           : fld.AsString();
            return;
        }
        text = display ? numberText(fld, u"#,##0.###") : fld.AsString();
    };
    f(u"fGSu"_s).OnGetText = [this, self](db::Field& fld, QString& text, bool display) {
        if (!display) {
            text = fld.AsString();
            return;
        }
        // Blank on a range row, since the fMSu cell already shows this end of the range.
        text = rangeRow(kindOf(mei)) ? QString() : numberText(fld, u"#,##0.###");
    };
    for (const QString& n : {u"fMTan"_s, u"fMGen"_s, u"fKin"_s, u"fTeiTan"_s})
        f(n).OnGetText = [this, self](db::Field& fld, QString& text, bool display) {
            // Applies to the editor as well as the display, so editing a text price starts from
            // the stored text and not from the numeric field.
            if (kindOf(mei) == kGyoTanStr) {
                if (fld.FieldName() == u"fMTan"_s)
                    text = f(u"fTanStr"_s).AsString();
                else if (fld.FieldName() == u"fKin"_s)
                    text = f(u"fKinStr"_s).AsString();
                else
                    text.clear();
                return;
            }
            text = display ? numberText(fld, u"#,##0.#") : fld.AsString();
        };
    // The stored amounts read like the typed ones beside them: grouped, nothing for 0.
    for (const char16_t* n :
         {u"fGen",   u"fZai",   u"fZGen",  u"fRoumu",  u"fRGen",   u"fKeihi", u"fKGen",
          u"fEKei",  u"fEGen",  u"fEKei1", u"fEGen1",  u"fEKei2",  u"fEGen2", u"fEKei3",
          u"fEGen3", u"fEKei4", u"fEGen4", u"fSouKin", u"fTeiKin", u"fBuKin", u"fBuGen"})
        f(QString::fromUtf16(n)).OnGetText = [](db::Field& fld, QString& text, bool display) {
            text = display ? numberText(fld, u"#,##0.#") : fld.AsString();
        };
    for (const QString& n : {u"fMasTan"_s, u"fMasGen"_s, u"fMKake1"_s, u"fMKake2"_s, u"fMKake3"_s,
                             u"fMKake4"_s, u"fMKake5"_s}) {
        const bool factorField = n.startsWith(u"fMKake"_s);
        f(n).OnGetText = [this, self, factorField](db::Field& fld, QString& text, bool display) {
            // These cells stay empty on link lines and on kGyoZei lines, in an editor too, even if
            // the fields hold values.
            if (IsLinkLine(f(u"fHinCD"_s)) || kindOf(mei) == kGyoZei) {
                text.clear();
                return;
            }
            if (!display || fld.IsNull()) {
                text = fld.AsString();
                return;
            }
            // The third section of each mask applies to zero and has only optional digits, so a
            // zero shows nothing. A factor of 1.25 reads "1.2500".
            text = FormatFloat(factorField ? u"0.0000;;#.####" : u",0.#;;#", GetFieldFloat(fld));
        };
    }
    f(u"fImage"_s).OnGetText = [](db::Field& fld, QString& text, bool) {
        text = fld.BlobSize() > 0 ? u"○"_s : QString();
    };
}

}  // namespace

// Works in stages: narrow the characters, drop commas if allowed, complete a leading operator,
// check, evaluate. On false, value is left untouched; empty input also returns false, so callers
// handle blanks themselves.
bool EvalTypedNumber(const QString& typed, const QString& current, bool removeCommas,
                     double& value) {
    QString s = typedNumber(typed);
    if (removeCommas) DelComma(s);
    // An entry starting with an operator continues from the current value: "*1.1" on 200 becomes
    // "200*1.1", which is 220. A minus sign does the same, so "-5" on 200 gives 195, and gives -5
    // only if the field is empty or 0.
    if (!s.isEmpty() && QStringView(u"*+-/").contains(s[0]))
        s.prepend(current.isEmpty() ? u"0"_s : current);
    // The character test runs on the completed text, so it covers the prepended current value as
    // well as what was typed.
    if (s.isEmpty() || !formulaCharacters(s) || CheckShiki(s) != 0) return false;
    // A formula the evaluator cannot read ("2(3)", "1.2.3") is refused, not taken for 0.
    const std::optional<double> read = ReadShiki(s);
    if (!read) return false;
    value = *read;
    return true;
}

// Restrictions exist in table-form input only, and a row whose kind is still null is left open.
// Range rows are closed entirely, as are link lines among the normal ones; a normal line's fKin
// can't be edited, while the other kinds named here lose a single field.
bool CanEditMeiField(db::Table& mei, const QString& field, bool tableForm) {
    if (!tableForm) return true;
    const db::Field& k = mei.FieldByName(u"fGyoKu"_s);
    if (k.IsNull()) return true;
    const int kind = intOf(k);
    if (rangeRow(kind)) return false;
    if (kind == kGyoChuki && field == u"fHatCD"_s) return false;
    if (kind == kGyoTanStr && field == u"fMGen"_s) return false;
    if (kind == kGyoNormal) {
        if (IsLinkLine(mei.FieldByName(u"fHinCD"_s))) return false;
        if (field == u"fKin"_s) return false;
    }
    return true;
}

bool LineFieldTakesTyping(db::Table& mei, const QString& field, bool tableForm) {
    if (!tableForm) return true;
    // Typing a tax-inclusive price also writes fMTan, so it is allowed exactly where fMTan may be
    // edited.
    if (field == u"fSouTan"_s) return CanEditMeiField(mei, u"fMTan"_s, true);
    // Wider than CanEditMeiField: a link line refuses its prices but still takes a quantity and a
    // unit.
    if (field == u"fMSu"_s || field == u"fGSu"_s || field == u"fTani"_s)
        return !rangeRow(kindOf(mei));
    return !tableFormGuarded().contains(field) || CanEditMeiField(mei, field, true);
}

// Gives a line without an item code the default one from the settings. A code already present is
// kept, and a default of 0 means there is none, in which case the item kind isn't touched either.
void SetDefaultHinCD(db::Table& mei, TFrmDbm& dbm) {
    db::Field& code = mei.FieldByName(u"fHinCD"_s);
    if (!code.IsNull() && !code.AsString().trimmed().isEmpty()) return;
    const int def = dbm.SettingsField(u"fAHinCD"_s).toInt();
    if (def == 0) return;
    {
        // The code's validation handler is held off for this one assignment, so filling in the
        // default doesn't set off what a typed code would.
        db::HandlerGuard<std::function<void(db::Field&)>> quiet(code.OnValidate);
        code.SetAsString(QString::number(def));
    }
    const int kind = dbm.SettingsField(u"fAHsyCD"_s).toInt();
    if (kind != 0) {
        mei.FieldByName(u"fHinsyu"_s).SetAsInteger(kind);
        return;
    }
    db::Table& hme = dbm.TblHme;
    const db::TableScope held(hme, {});
    // Without a default kind in the settings, the kind comes from the group row found by the
    // code's thousands: 12345 looks up 12. If there is no such row, fHinsyu stays as it is.
    if (hme.FindKey({def / 1000}))
        mei.FieldByName(u"fHinsyu"_s).SetAsInteger(intOf(hme.FieldByName(u"fHinsyu"_s)));
}

// Reprices the current line by the two formulas that belong to its item kind: the first gives
// fMTan, the second fMGen. A kind without a formula leaves the line unchanged.
void RecalcFukuTanka(IEstimateContext& est, int16_t priceSwitch, TFrmDbm& dbm) {
    db::Table& mei = est.TblMei();
    const std::optional<FukuFormula> row =
        FukuFormulaOfKind(dbm, intOf(mei.FieldByName(u"fHinsyu"_s)));
    if (!row) return;
    // A line without a chosen factor (typed, or from an older file) takes the first, as the
    // bulk price change does, rather than stopping the calculation at the "T".
    int n = intOf(mei.FieldByName(u"fKake1"_s));
    if (n < 1 || n > 5) n = 1;
    auto prepared = [&](const QString& siki, const QString& priceField) {
        // With no formula, the current price's own text serves as the formula, so that side is
        // evaluated from the price it already has.
        if (siki.isEmpty()) return mei.FieldByName(priceField).AsString().trimmed();
        return WithFukuFactor(siki, n);
    };
    auto digit = [](const QString& maru) { return maru.isEmpty() ? QChar() : maru.front(); };
    QString s1 = prepared(row->siki1, u"fMTan"_s), s2 = prepared(row->siki2, u"fMGen"_s);
    const QChar m1 = digit(row->maru1), m2 = digit(row->maru2);
    int16_t used = 0;
    db::Table& ken = est.TblKen();
    // Both prices are calculated before either is stored. The formulas read from this same line,
    // so storing fMTan first would let the cost formula see the new unit price.
    const Currency tan =
        Currency::fromDouble(dbm.FukuTanCalc({&mei, &ken}, s1, m1, priceSwitch, used));
    const Currency gen =
        Currency::fromDouble(dbm.FukuTanCalc({&mei, &ken}, s2, m2, priceSwitch, used));
    mei.FieldByName(u"fSouTan"_s)
        .SetAsFloat(RoundWithRate(intOf(ken.FieldByName(u"fZHasu"_s)), gTanSyo,
                                  intOf(ken.FieldByName(u"fZRitsu"_s)), tan));
    SetFieldCurrency(mei.FieldByName(u"fMTan"_s), tan);
    SetFieldCurrency(mei.FieldByName(u"fMGen"_s), gen);
}

// Spells the formula letters out as words by successive replacement, so the order matters. With
// factor 2, "A*T" becomes "単価*T", then "単価*D", then "単価*歩2". A number outside 1 to 5 leaves the T
// standing.
QString SpellFukuFormula(const QString& formula, int kake1) {
    static const char16_t kFactorLetters[] = u"CDQRS";
    QString s = formula;
    // These must be replaced first: the words inserted later for E and F contain the letters A and
    // B, which would otherwise be spelled out a second time.
    s.replace(u"A"_s, u"単価"_s).replace(u"B"_s, u"原価"_s).replace(u"V"_s, u"定価"_s);
    if (kake1 >= 1 && kake1 <= 5) s.replace(u'T', QChar(kFactorLetters[kake1 - 1]));
    // The order of the rows is significant for the same reason: C, D and E come before G, H and I,
    // whose words contain those letters.
    static const std::pair<char16_t, const char16_t*> kSpelled[] = {
        {u'C', u"歩1"}, {u'D', u"歩2"}, {u'Q', u"歩3"}, {u'R', u"歩4"}, {u'S', u"歩5"},
        {u'E', u"労A"}, {u'F', u"労B"}, {u'G', u"労C"}, {u'H', u"労D"}, {u'I', u"労E"},
        {u'J', u"率1"}, {u'K', u"率2"}, {u'L', u"定1"}, {u'M', u"定2"}, {u'U', u"補給率"},
    };
    for (const auto& [letter, text] : kSpelled) s.replace(QChar(letter), QString::fromUtf16(text));
    return s;
}

// Gives the formula's number for which = 0, the spelled unit-price formula for 1 and the cost
// formula for anything else. Lines of another kind, and kinds or formulas missing from the
// masters, give empty text.
QString FukuColumnText(TFrmDbm& dbm, int gyoKu, int hinsyu, int kake1, int which) {
    if (gyoKu != kGyoFuku) return {};
    int formula = 0;
    {
        const db::TableScope held(dbm.TblHsy, {});
        if (!dbm.TblHsy.FindKey({hinsyu})) return {};
        formula = intOf(dbm.TblHsy.FieldByName(u"fFTanCD"_s));
    }
    if (which == 0) return QString::number(formula);
    const db::TableScope held(dbm.TblFuk, {});
    if (!dbm.TblFuk.FindKey({formula})) return {};
    return SpellFukuFormula(
        dbm.TblFuk.FieldByName(which == 1 ? u"fSiki1"_s : u"fSiki2"_s).AsString().trimmed(), kake1);
}

// The local shared_ptr ends with this statement; from then on the closures installed on the fields
// are the rule object's only owners, and it goes away with the last of them.
void AttachLineFieldRules(IEstimateContext& est, ILineFieldHost& host, TFrmDbm& dbm) {
    std::make_shared<Rules>(est, host, dbm)->attach();
}

}  // namespace qe
