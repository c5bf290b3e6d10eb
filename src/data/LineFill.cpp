/*
 * Fills an estimate line from the code typed into its fHinCD. FillLineFromCode runs one Filler,
 * which picks a path from the code and ctx.mode: a special row, a link to another record of kbn,
 * or an item. The item path works in layers: the class supplies a fallback kind, the item master
 * supplies texts, prices and factors, the kind master fills rates still at 0, and a formula may
 * then replace the price. Later layers read what earlier ones stored on the line, so their order
 * matters. Results beyond the line go back through ctx.mode and ctx.setItem, while gKakeKu carries
 * a default factor from one fill to the next.
 */
#include "data/LineFill.h"

#include <QVariant>

#include "data/CalcFields.h"
#include "data/FukuPrice.h"
#include "data/Globals.h"
#include "data/KakeChooser.h"
#include "data/KeptFields.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Table.h"
#include "db/TableScope.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

bool blankOrNull(const db::Field& f) {
    return f.IsNull() || f.AsString().trimmed().isEmpty();
}

Currency cur(const db::Field& f) {
    return GetFieldCurrency(f);
}

// Null, blank and non-integer text such as "2.5" all give 0, so callers cannot tell a missing
// value from a stored 0.
int filledIntOf(const db::Field& f) {
    if (blankOrNull(f)) return 0;
    bool ok = false;
    const int v = f.AsString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Clears every field from first to last (by position, inclusive).
void clearFields(db::Table& mei, const QString& first, const QString& last) {
    const int a = mei.FieldByName(first).Index();
    // An empty last name means through the table's final column. The range follows column
    // positions, so reordering the table's fields changes what is cleared.
    const int b = last.isEmpty() ? mei.FieldCount() - 1 : mei.FieldByName(last).Index();
    for (int i = a; i <= b; ++i) mei.Fields(i).Clear();
}

// Works on one line for one call. It holds only references, so the three tables, ctx and dbm must
// outlive it.
class Filler {
  public:
    Filler(db::Table& mei, db::Table& kbn, db::Table& ken, LineFillContext& ctx, TFrmDbm& dbm)
        : mei(mei), kbn(kbn), ken(ken), ctx(ctx), dbm(dbm) {}

    void run();

  private:
    // Protection needs all three: the line is in the edit state, protection is switched on, and
    // the list names the field.
    bool prot(const QString& name) const {
        return ctx.editState && ctx.protectOn && CheckJyogaiHin(ctx.protectedFields, name);
    }
    db::Field& f(const QString& name) { return mei.FieldByName(name); }
    void setText(const QString& name, const QString& text) {
        if (!prot(name)) f(name).SetAsString(text);
    }
    void setNum(const QString& name, Currency v) {
        if (!prot(name)) SetFieldCurrency(f(name), v);
    }

    void itemLine(int code);
    void compositePrice(int chosen);
    void linkLine(int code);
    void specialRow(int code);

    db::Table &mei, &kbn, &ken;
    LineFillContext& ctx;
    TFrmDbm& dbm;
};

// A blank code leaves the line untouched. Special codes are handled before the row kind is reset,
// because specialRow sets its own.
void Filler::run() {
    const QString text = f(u"fHinCD"_s).IsNull() ? QString() : f(u"fHinCD"_s).AsString().trimmed();
    if (text.isEmpty()) return;
    const int code = LineCodeNumber(text);
    if (IsSpecialRowCode(code)) {
        specialRow(code);
        return;
    }
    // A range row's quantities held its row range.
    if (filledIntOf(f(u"fGyoKu"_s)) > kGyoJido) {
        // Must come before fGyoKu is reset below: the old row kind is the only sign that these
        // quantities were row numbers.
        f(u"fMSu"_s).SetAsString(QString());
        f(u"fGSu"_s).SetAsString(QString());
    }
    f(u"fGyoKu"_s).SetAsInteger(kGyoNormal);
    if (ctx.takeOverAccepted) return;  // the line keeps its content for the renumbered item
    // In mode 0 the number is looked up as a record's fKouNo, not as an item code.
    if (ctx.mode == 0)
        linkLine(code);
    else
        itemLine(code);
}

void Filler::itemLine(int code) {
    if (const QVariant hik = dbm.SettingsField(u"fHikCD"_s); hik.isValid())
        f(u"fHikCD"_s).SetAsInteger(hik.toInt());
    else
        f(u"fHikCD"_s).Clear();
    if (!prot(u"fHinsyu"_s)) f(u"fHinsyu"_s).SetAsInteger(0);
    int classKind = 0;
    // Master look-ups: each master's cursor comes back where it stood when the line is filled.
    const db::TableScope heldHme(dbm.TblHme, {});
    // Integer division gives the class: code 12345 looks up class 12. A missing class or a null
    // kind leaves classKind at 0.
    if (heldHme->FindKey({code / 1000}) && !dbm.TblHme.FieldByName(u"fHinsyu"_s).IsNull())
        classKind = dbm.TblHme.FieldByName(u"fHinsyu"_s).AsInteger();

    db::Table& hin = dbm.TblHin;
    const db::TableScope heldHin(hin, {});
    int chosen = 0;  // s: the factor chosen by question, 0 when none was asked
    if (hin.FindKey({code})) {
        auto h = [&](const QString& name) -> db::Field& { return hin.FieldByName(name); };
        if (!prot(u"fHinsyu"_s)) {
            int kind = h(u"fHinsyu"_s).IsNull() ? 0 : h(u"fHinsyu"_s).AsInteger();
            // An item without a kind of its own takes the one of its class.
            if (kind == 0) kind = classKind;
            f(u"fHinsyu"_s).SetAsInteger(kind);
        }
        setText(u"fMei"_s, h(u"fMei"_s).AsString());
        setText(u"fTani"_s, h(u"fTani"_s).AsString());

        const int tanKu = filledIntOf(ken.FieldByName(u"fTanKu"_s));
        // fTanKu picks the master price the line starts from. Any other value leaves p at zero,
        // and the line's price then becomes zero.
        Currency p;
        if (tanKu == 1) p = cur(h(u"fTanka"_s));
        if (tanKu == 2) p = cur(h(u"fGenka"_s));
        if (tanKu == 3) p = cur(h(u"fTeika"_s));
        Currency u;
        if (p != Currency()) {
            // The rate is a percentage: a price of 1000 with fTRitsu 85 gives 850, which is then
            // rounded by fHasu to gTanSyo. A blank rate counts as 0 and so gives a zero price.
            const Currency scaled =
                MulDivCurrency(p, filledIntOf(ken.FieldByName(u"fTRitsu"_s)), 100);
            u = Currency::fromDouble(
                RoundAmount(filledIntOf(ken.FieldByName(u"fHasu"_s)), gTanSyo, scaled));
        }
        if (!prot(u"fMasTan"_s)) SetFieldCurrency(f(u"fMasTan"_s), cur(h(u"fTanka"_s)));
        if (!prot(u"fRitsu1"_s)) f(u"fRitsu1"_s).SetAsInteger(filledIntOf(h(u"fRi1"_s)));
        if (!prot(u"fRitsu2"_s)) f(u"fRitsu2"_s).SetAsInteger(filledIntOf(h(u"fRi2"_s)));
        if (!prot(u"fHokyu"_s)) SetFieldCurrency(f(u"fHokyu"_s), cur(h(u"fHokyu"_s)));
        if (!prot(u"fSouTan"_s)) {
            // Derived from u and not from the line's fMTan, which still holds the earlier price at
            // this point.
            const double sou = RoundWithRate(filledIntOf(ken.FieldByName(u"fZHasu"_s)), gTanSyo,
                                             filledIntOf(ken.FieldByName(u"fZRitsu"_s)), u);
            f(u"fSouTan"_s).SetAsFloat(sou);
        }
        setNum(u"fMTan"_s, u);
        if (!h(u"fGenka"_s).IsNull()) {
            setNum(u"fMGen"_s, cur(h(u"fGenka"_s)));
            setNum(u"fMasGen"_s, cur(h(u"fGenka"_s)));
        } else {
            // A missing cost is written as zero so that the previous item's cost does not stay on
            // the line.
            setNum(u"fMGen"_s, {});
            setNum(u"fMasGen"_s, {});
        }
        setNum(u"fTeiTan"_s, cur(h(u"fTeika"_s)));

        // Counts the usable factors and remembers the last one. With only fKake3 filled, nonZero
        // is 1 and last is 3, so factor 3 is taken without a question.
        int nonZero = 0, last = 0;
        for (int i = 1; i <= 5; ++i) {
            const QString n = QString::number(i);
            const Currency k = cur(h(u"fKake"_s + n));
            SetFieldCurrency(f(u"fMKake"_s + n), k);
            if (k != Currency()) ++nonZero, last = i;
        }
        int n = 0;
        // A default factor settles the choice but leaves chosen at 0, so a composite formula with
        // a "T" still looks for its own factor. Without a default, chosen takes n even when it was
        // picked without a question.
        if (gKakeKu != 0) {
            n = gKakeKu;
        } else {
            if (nonZero == 0) n = 1;
            if (nonZero == 1) n = last;
            // The question uses the line's fHinsyu, so the kind has to be stored before this. It
            // returns 0 when cancelled.
            if (nonZero >= 2) n = SelectLineKake(mei, dbm);
            chosen = n;
        }
        // A cancelled question falls back to factor 1. Both assignments belong to the condition:
        // clearing chosen keeps this fallback from passing as a choice in compositePrice.
        if (n < 1 || n > 5) n = 1, chosen = 0;
        if (!prot(u"fKake"_s) && !h(u"fKake"_s + QString::number(n)).IsNull())
            SetFieldCurrency(f(u"fKake"_s), cur(h(u"fKake"_s + QString::number(n))));
        f(u"fKake1"_s).SetAsInteger(n);
        setText(u"fHinban"_s, h(u"fHinban"_s).AsString());

        // A set item stops here with ctx.setItem raised. Image, standard quantity, kind defaults
        // and formulas are skipped, and ctx.mode keeps its value.
        if (h(u"fSetFlg"_s).AsString() == u"1"_s) {
            ctx.setItem = true;
            return;
        }
        setText(u"fURL"_s, h(u"fURL"_s).AsString());
        if (!prot(u"fImage"_s)) CopyItemImage(mei, hin);
        setText(u"fTiiki"_s, h(u"fTiiki"_s).AsString());
        setText(u"fExpCD1"_s, h(u"fExpCD1"_s).AsString());
        setText(u"fExpCD2"_s, h(u"fExpCD2"_s).AsString());
        const Currency std = cur(h(u"fHinSu1"_s));
        SetFieldCurrency(f(u"fHinSu"_s), std);
        // A zero standard quantity leaves the quantities already on the line alone. Protection of
        // fMSu also decides for fGSu, so the two are written together or not at all.
        if (!prot(u"fMSu"_s) && std != Currency()) {
            const Currency q = Currency::fromDouble(RoundAmount(gSuHa, gSuSyo, std));
            SetFieldCurrency(f(u"fMSu"_s), q);
            SetFieldCurrency(f(u"fGSu"_s), q);
        }
    } else {
        // An unknown code keeps the line's name and unit but gets the class's kind and zero
        // prices, so no amounts of a former item remain.
        if (!prot(u"fHinsyu"_s)) f(u"fHinsyu"_s).SetAsInteger(classKind);
        setNum(u"fSouTan"_s, {});
        setNum(u"fMTan"_s, {});
        setNum(u"fMGen"_s, {});
        setNum(u"fKake"_s, {});
        for (const QString& name :
             {u"fTeiTan"_s, u"fMasTan"_s, u"fMasGen"_s, u"fMKake1"_s, u"fMKake2"_s, u"fMKake3"_s,
              u"fMKake4"_s, u"fMKake5"_s, u"fRitsu1"_s, u"fRitsu2"_s, u"fHokyu"_s})
            SetFieldCurrency(f(name), {});
        f(u"fKake1"_s).SetAsInteger(gKakeKu != 0 ? gKakeKu : 1);
    }

    // Item kind.
    if (!prot(u"fHinsyu"_s)) {
        // Read back from the line, where either branch above has stored it. With fHinsyu
        // protected, this whole step is skipped, including rates and factor names.
        const int kind = filledIntOf(f(u"fHinsyu"_s));
        db::Table& hsy = dbm.TblHsy;
        const db::TableScope heldHsy(hsy, {});
        if (hsy.FindKey({kind})) {
            auto k = [&](const QString& name) -> db::Field& { return hsy.FieldByName(name); };
            // The kind only fills a gap: an item rate of 15 stays, while an item rate of 0 takes
            // the kind's 20.
            if (!prot(u"fRitsu1"_s) && !k(u"fRi1"_s).IsNull() && filledIntOf(f(u"fRitsu1"_s)) == 0)
                f(u"fRitsu1"_s).SetAsInteger(k(u"fRi1"_s).AsInteger());
            if (!prot(u"fRitsu2"_s) && !k(u"fRi2"_s).IsNull() && filledIntOf(f(u"fRitsu2"_s)) == 0)
                f(u"fRitsu2"_s).SetAsInteger(k(u"fRi2"_s).AsInteger());
            if (!prot(u"fHokyu"_s) && !k(u"fHokyu"_s).IsNull() &&
                GetFieldFloat(f(u"fHokyu"_s)) == 0)
                SetFieldCurrency(f(u"fHokyu"_s), cur(k(u"fHokyu"_s)));
            if (!prot(u"fKake1"_s)) {
                for (int i = 1; i <= 5; ++i)
                    f(u"fKaMei"_s + QString::number(i))
                        .SetAsString(k(u"fKakeMei"_s + QString::number(i)).AsString());
                // fKaMei0 names the factor in use, so fKake1 must already be set.
                const int n = filledIntOf(f(u"fKake1"_s));
                if (n >= 1 && n <= 5)
                    f(u"fKaMei0"_s).SetAsString(k(u"fKakeMei"_s + QString::number(n)).AsString());
            }
        } else {
            // A kind that is not in the master sets the rates to 0, even those the item supplied.
            if (!prot(u"fRitsu1"_s)) f(u"fRitsu1"_s).SetAsInteger(0);
            if (!prot(u"fRitsu2"_s)) f(u"fRitsu2"_s).SetAsInteger(0);
        }
    }

    // Automatic calculation.
    bool formula = false;
    // A formula may change both price and cost, so protecting either one rules it out.
    if (!prot(u"fMTan"_s) && !prot(u"fMGen"_s)) {
        const db::TableScope heldKis(dbm.TblKis, {});
        // The key is kind and code together, so the same code under another kind finds no formula.
        // A match also suppresses the composite price below.
        if (heldKis->FindKey({filledIntOf(f(u"fHinsyu"_s)), code})) {
            formula = true;
            dbm.keiSikiCalc(ctx.misNo, ctx.kouNo, ctx.row, mei, &ken);
            // Read after the calculation, so TblKis must still stand on the row found above.
            // Values other than 2 and 3 leave the row normal.
            const int keiKu = filledIntOf(dbm.TblKis.FieldByName(u"fKeiKu"_s));
            if (keiKu == 3) f(u"fGyoKu"_s).SetAsInteger(kGyoJido);
            if (keiKu == 2) f(u"fGyoKu"_s).SetAsInteger(kGyoKeisiki);
        }
    }

    if (ctx.fukuMode && !formula) compositePrice(chosen);

    // Leading half-width and full-width spaces are dropped before the comparison; trailing ones
    // are kept and prevent a match. A match overrides the standard quantity set earlier.
    QString unit = f(u"fTani"_s).AsString();
    while (unit.startsWith(u' ') || unit.startsWith(u'　')) unit.remove(0, 1);
    if (unit == u"式"_s && dbm.SettingsField(u"fTaniMd"_s).toString().trimmed() == u"2"_s) {
        f(u"fMSu"_s).SetAsString(u"1"_s);
        f(u"fGSu"_s).SetAsString(u"1"_s);
    }
    ctx.mode = 2;
}

// The composite unit price of the line's item kind. The formulas read this line and header.
void Filler::compositePrice(int chosen) {
    // A kind without a formula row leaves the line as it is. Otherwise the line ends as kGyoFuku
    // even when the factor choice was cancelled; it then keeps its price and cost.
    const std::optional<FukuFormula> row = FukuFormulaOfKind(dbm, filledIntOf(f(u"fHinsyu"_s)));
    if (!row) return;
    const QString& siki1 = row->siki1;
    const QString& siki2 = row->siki2;

    // k: the labour factor a "T" of the formulas stands for; -1 when the choice was cancelled.
    int k = 0;
    // One factor serves both formulas. The price formula is preferred for finding it, and the cost
    // formula is consulted only when the price formula has no "T".
    const QString& withT = siki1.contains(u'T') ? siki1 : siki2;
    if (withT.contains(u'T')) k = chosen != 0 ? chosen : FukuFactorOf(mei, withT).value_or(-1);
    // One formula evaluated over the line; the factor it used becomes the line's factor.
    const auto evaluate = [&](const QString& siki, const QString& maru, const QString& field) {
        // An empty formula evaluates the field's own text, so the current price or cost passes
        // through the same calculation.
        QString text = WithFukuFactor(siki.isEmpty() ? f(field).AsString().trimmed() : siki, k);
        int16_t used = 0;
        const double v =
            dbm.FukuTanCalc({&mei, &ken}, text, maru.isEmpty() ? QChar() : maru.front(), 0, used);
        // Code, value and name of the factor change together so that they agree. The cost is
        // evaluated second, so if both formulas report a factor, the cost's one stays on the line.
        if (used > 0) {
            const QString n = QString::number(used);
            f(u"fKake1"_s).SetAsInteger(used);
            SetFieldCurrency(f(u"fKake"_s), cur(f(u"fMKake"_s + n)));
            f(u"fKaMei0"_s).SetAsString(f(u"fKaMei"_s + n).AsString());
        }
        return Currency::fromDouble(v);
    };
    // Starts from the stored price so that a cancelled choice writes the same value back.
    Currency tan = cur(f(u"fMTan"_s));
    if (k != -1) tan = evaluate(siki1, row->maru1, u"fMTan"_s);
    if (!prot(u"fMTan"_s)) {
        f(u"fSouTan"_s)
            .SetAsFloat(RoundWithRate(filledIntOf(ken.FieldByName(u"fZHasu"_s)), gTanSyo,
                                      filledIntOf(ken.FieldByName(u"fZRitsu"_s)), tan));
        SetFieldCurrency(f(u"fMTan"_s), tan);
    }
    // The new price is stored by now, so a cost formula that reads the line's price sees the new
    // one.
    Currency gen = cur(f(u"fMGen"_s));
    if (k != -1) gen = evaluate(siki2, row->maru2, u"fMGen"_s);
    setNum(u"fMGen"_s, gen);
    // The line's composite formula number is a look-up through its item kind.
    f(u"fGyoKu"_s).SetAsInteger(kGyoFuku);
}

// Turns the line into a link to another record of the same estimate number: item data is cleared,
// the quantity becomes 1 and the record's totals become the line's amounts.
void Filler::linkLine(int code) {
    f(u"fHinsyu"_s).Clear();
    f(u"fSHin"_s).Clear();
    f(u"fHinban"_s).Clear();
    clearFields(mei, u"fKake"_s, u"fEGen4"_s);
    clearFields(mei, u"fRitsu1"_s, u"fKinStr"_s);
    clearFields(mei, u"fHatCD"_s, u"fHinSu"_s);
    f(u"fHokyu"_s).Clear();
    f(u"fMSu"_s).SetAsString(u"1"_s);
    f(u"fGSu"_s).SetAsString(u"1"_s);
    f(u"fTani"_s).SetAsString(u"式"_s);
    // The cursor is not moved while kbn is being edited; the line then gets no totals. The same
    // happens when no record matches.
    if (kbn.Editing()) return;
    const db::TableScope keep(kbn, {});  // the item cursor stands where it stood afterwards
    if (kbn.Locate(u"fMisNo;fKouNo"_s, {ctx.misNo, code})) {
        auto k = [&](const QString& name) { return cur(kbn.FieldByName(name)); };
        // Read every total before writing: the field rules of the line move nothing here, but
        // the values must not depend on the order of the writes.
        const Currency souKin = k(u"fTSouKin"_s), kin = k(u"fTKin"_s), gen = k(u"fTGen"_s),
                       kake1 = k(u"fTKake1"_s), kake2 = k(u"fTKake2"_s), zei = k(u"fTZei"_s),
                       nyukin = k(u"fTNyukin"_s), f1 = k(u"fTKakeF1"_s), f2 = k(u"fTKakeF2"_s),
                       tei = k(u"fTTeiKin"_s);
        Currency run[16];
        // Sixteen adjacent columns starting at fTZai are copied by position to those starting at
        // fZai. Both tables must keep these runs in the same order and without gaps.
        const int itemRun = kbn.FieldByName(u"fTZai"_s).Index();
        for (int i = 0; i < 16; ++i) run[i] = cur(kbn.Fields(itemRun + i));
        // On a link line several columns carry totals instead of their usual content: fMKake1
        // takes fTZei, fTanStr takes fTNyukin, and fTKakeF1 goes to fMKake4, fBuKin and fKake
        // alike.
        SetFieldCurrency(f(u"fSouTan"_s), souKin);
        SetFieldCurrency(f(u"fMTan"_s), kin);
        SetFieldCurrency(f(u"fMGen"_s), gen);
        SetFieldCurrency(f(u"fMasTan"_s), kake1);
        SetFieldCurrency(f(u"fMasGen"_s), kake2);
        SetFieldCurrency(f(u"fMKake1"_s), zei);
        const int lineRun = f(u"fZai"_s).Index();
        for (int i = 0; i < 16; ++i) SetFieldCurrency(mei.Fields(lineRun + i), run[i]);
        SetFieldCurrency(f(u"fTanStr"_s), nyukin);
        SetFieldCurrency(f(u"fMKake4"_s), f1);
        SetFieldCurrency(f(u"fMKake5"_s), f2);
        SetFieldCurrency(f(u"fTeiTan"_s), tei);
        SetFieldCurrency(f(u"fBuKin"_s), f1);
        SetFieldCurrency(f(u"fBuGen"_s), f2);
        SetFieldCurrency(f(u"fKake"_s), f1);
    }
}

void Filler::specialRow(int code) {
    // Clears through the last column and so must precede the writes below.
    clearFields(mei, u"fHinban"_s, QString());
    f(u"fHinsyu"_s).SetAsInteger(0);
    // Last row of the range a subtotal or tax row covers: on row 8 it is 7. The first row has
    // nothing above it and gets 1.
    const int e = std::max(1, ctx.row - 1);
    switch (code) {
        case kHeadingCode:
            f(u"fGyoKu"_s).SetAsInteger(kGyoKouMei);
            break;
        case kSubtotalCode: {
            const QString label = dbm.SettingsField(u"fSumStr"_s).toString();
            f(u"fMei"_s).SetAsString(label.isEmpty() ? u"小      計"_s : label);
            f(u"fGyoKu"_s).SetAsInteger(kGyoSyoukei);
            // fMSu and fGSu hold the first and last row of the range, not quantities, and match
            // the bounds passed to SyoukeiMod. run() blanks such values when the row later gets an
            // ordinary code.
            f(u"fMSu"_s).SetAsString(u"1"_s);
            f(u"fGSu"_s).SetAsInteger(e);
            dbm.SyoukeiMod(ctx.misNo, ctx.kouNo, ctx.row, 1, e, mei);
            break;
        }
        // The label shows the rate from the header: fZRitsu 10 gives "消 費 税 (10%)". The quantities
        // are a row range, as for a subtotal.
        case kTaxRowCode:
            f(u"fMei"_s).SetAsString(u"消 費 税 ("_s + ken.FieldByName(u"fZRitsu"_s).AsString() +
                                     u"%)"_s);
            f(u"fGyoKu"_s).SetAsInteger(kGyoZei);
            f(u"fMSu"_s).SetAsString(u"1"_s);
            f(u"fGSu"_s).SetAsInteger(e);
            dbm.ZeiMod(ctx.misNo, ctx.kouNo, ctx.row, 1, e, mei, &ken);
            break;
        case kCommentCode:
            f(u"fGyoKu"_s).SetAsInteger(kGyoChuki);
            break;
        case kPaymentCode:
            f(u"fMei"_s).SetAsString(u"当月入金額"_s);
            f(u"fGyoKu"_s).SetAsInteger(kGyoNyukin);
            // Here the two ones are plain quantities; nothing is summed over rows.
            f(u"fMSu"_s).SetAsString(u"1"_s);
            f(u"fGSu"_s).SetAsString(u"1"_s);
            break;
    }
    ctx.mode = 2;
}

}  // namespace

void FillLineFromCode(db::Table& mei, db::Table& kbn, db::Table& ken, LineFillContext& ctx,
                      TFrmDbm& dbm) {
    // Reset on every call, since run() only ever raises it and a blank code returns at once.
    ctx.setItem = false;
    Filler(mei, kbn, ken, ctx, dbm).run();
}

// Asks for a factor and stores its value, number and name on the line. Cancelling returns 0 and
// changes nothing. From itemLine, the value is then written again from the item master unless
// fKake is protected or the master's factor is null.
int SelectLineKake(db::Table& mei, TFrmDbm& dbm) {
    KakeRequest request;
    request.myHsyCD = int16_t(filledIntOf(mei.FieldByName(u"fHinsyu"_s)));
    request.myHinCD = mei.FieldByName(u"fHinCD"_s).AsString();
    request.line = &mei;
    const KakeChoice choice = ChooseKake(request);
    if (!choice.accepted) return 0;
    SetFieldCurrency(mei.FieldByName(u"fKake"_s), choice.SelValue);
    mei.FieldByName(u"fKake1"_s).SetAsInteger(choice.SelCD);
    mei.FieldByName(u"fKaMei0"_s).SetAsString(choice.SelName);
    if (choice.makeDefault) {
        // From now on itemLine uses this factor without asking, even for items with several.
        gKakeKu = uint8_t(choice.SelCD);
        db::Table& drv = dbm.TblDrv;
        if (!drv.Active()) drv.Open();
        // A pending edit of this table is discarded, not posted, before moving to its first row.
        // If the table is empty, the default lives only in gKakeKu.
        if (drv.Editing()) drv.Cancel();
        drv.First();
        if (!drv.Eof()) {
            drv.Edit();
            drv.FieldByName(u"fKakeKu"_s).SetAsInteger(choice.SelCD);
            drv.Post();
        }
    }
    return choice.SelCD;
}

void CopyItemImage(db::Table& mei, db::Table& hin) {
    const db::Field& image = hin.FieldByName(u"fImage"_s);
    // An item without an image must clear the field, or the previous item's image would stay on
    // the line.
    if (image.IsNull())
        mei.FieldByName(u"fImage"_s).Clear();
    else
        mei.FieldByName(u"fImage"_s).SetAsBytes(image.AsBytes());
}

}  // namespace qe
