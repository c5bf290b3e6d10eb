// Compound unit prices: a formula of the compound-formula master evaluated over the window's
// current line, and the unit-price rounding bands of the settings.
#include <vector>

#include "data/CalcFields.h"
#include "data/FlatFormula.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "platform/Msg.h"

namespace qe {

namespace {

// Throws an AppError carrying the unreadable text. Being noreturn, it can end a branch of a
// function that returns a value, as in letter() and the factor lambda.
[[noreturn]] void notAFloat(QStringView text) {
    throw AppError(InvalidFloatText(text.toString()));
}

// Thrown by evalFlat and caught in FukuTanCalc, where the parenthesis-free part being evaluated
// then counts as 0 and the calculation goes on. It is kept apart from the AppError of an
// unreadable factor, which ends the whole calculation.
struct DivisionByZero {};

// What the letters of a formula read: the window's current line and header, the settings.
class FormulaValues {
  public:
    FormulaValues(db::Table& drv, int16_t tankaSW, const TFrmDbm::FormulaRow& row)
        : mDrv(drv), mTankaSW(tankaSW), mLine(row.line), mHeader(row.header) {}

    // C, D, Q, R and S also report their factor number 1 to 5 through kakeKu. Each one overwrites
    // the last, so after "C*A+D" the caller is told 2. A letter without a case ends in notAFloat.
    double letter(QChar c, int16_t& kakeKu) {
        switch (c.unicode()) {
            case u'A':
                return priceTimesRate();
            case u'B':
                return masterOr(u"fMasGen"_s, u"fMGen"_s);
            case u'C':
                return kake(1, kakeKu);
            case u'D':
                return kake(2, kakeKu);
            case u'Q':
                return kake(3, kakeKu);
            case u'R':
                return kake(4, kakeKu);
            case u'S':
                return kake(5, kakeKu);
            case u'E':
            case u'F':
            case u'G':
            case u'H':
            case u'I':
                // E reads fRoumu1 and so on up to I, which reads fRoumu5.
                return header(u"fRoumu"_s + QString::number(c.unicode() - u'E' + 1));
            case u'J':
                return line(u"fRitsu1"_s) / 100;
            case u'K':
                return line(u"fRitsu2"_s) / 100;
            case u'L':
                return settings(u"fFLSu1"_s);
            case u'M':
                return settings(u"fFMSu1"_s);
            case u'U':
                return line(u"fHokyu"_s);
            case u'V':
                return line(u"fTeiTan"_s);
            default:
                notAFloat(QString(c));
        }
    }

    // Public because FukuTanCalc reads the rounding mode fHasu through it as well. Without a
    // header row the value is 0.
    double header(const QString& name) {
        return mHeader ? GetFieldFloat(mHeader->FindField(name)) : 0;
    }

  private:
    double line(const QString& name) { return mLine ? GetFieldFloat(mLine->FindField(name)) : 0; }
    double settings(const QString& name) {
        if (!mDrv.Active()) return 0;
        return GetFieldFloat(mDrv.FindField(name));
    }
    // TankaSW 0 the master value, 1 the master value or the typed one where it is 0, 2 typed.
    double masterOr(const QString& master, const QString& typed) {
        // With switch 2 the master column is not looked at, even when it holds a value.
        if (mTankaSW == 2) return line(typed);
        const double m = line(master);
        return mTankaSW == 1 && m == 0 ? line(typed) : m;
    }
    double priceTimesRate() {
        const double price = masterOr(u"fMasTan"_s, u"fMTan"_s);
        const double rate = header(u"fTRitsu"_s);
        // raw() carries the rate multiplied by kScale, so the divisor 100 * kScale takes out both
        // that scale and the percent: price 1000 at rate 80 gives 800. Without a header the rate
        // is 0, and so is the result.
        const Currency v = MulDivCurrency(Currency::fromDouble(price),
                                          Currency::fromDouble(rate).raw(), 100 * Currency::kScale);
        return RoundAmount(int(header(u"fHasu"_s)), gTanSyo, v);
    }
    double kake(int n, int16_t& kakeKu) {
        // The number is recorded even when masterOr takes the typed fKake, which all five letters
        // share.
        kakeKu = int16_t(n);
        return masterOr(u"fMKake"_s + QString::number(n), u"fKake"_s);
    }

    db::Table& mDrv;
    int16_t mTankaSW;
    db::Table* mLine = nullptr;
    db::Table* mHeader = nullptr;
};

// A formula part without parentheses: terms joined by + and -, factors by * and / from left
// to right. The first character always belongs to its factor, so "-5" is a number.
double evalFlat(QStringView text, FormulaValues& values, const std::vector<double>& groups,
                int16_t& kakeKu) {
    const auto factor = [&](QStringView f) -> double {
        if (f.isEmpty()) notAFloat(f);
        const QChar c = f.front();
        if (c == u'Z') {
            bool ok = false;
            const int n = f.sliced(1).toInt(&ok);
            // Only slots already filled can be read: with one group evaluated, Z0 is valid and Z1
            // is an error.
            if (!ok || n < 0 || n >= int(groups.size())) notAFloat(f);
            return groups[size_t(n)];
        }
        if (c.isLetter()) return values.letter(c, kakeKu);
        bool ok = false;
        const double v = f.toString().trimmed().toDouble(&ok);
        if (!ok) notAFloat(f);
        return v;
    };
    // sum holds the finished terms, product the term being built, and termSign the sign that term
    // gets. "2+3*4-6" adds 2, builds 3 then 12 and adds it for 14, then subtracts 6 for 8. An
    // empty text never enters the loop and gives 0.
    double sum = 0, product = 0;
    QChar termSign = u'+', op;
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end) {
        // The search starts one character on, so a sign right after an operator stays with its
        // number: "2*-3" gives -6.
        qsizetype j = i + 1;
        while (j < end && !IsFormulaOperator(text[j])) ++j;
        const double f = factor(text.sliced(i, j - i));
        if (op.isNull()) {
            product = f;
        } else if (op == u'*') {
            product *= f;
        } else {
            // Leaves the whole flat part, not just this term; the terms already in sum are dropped
            // with it.
            if (f == 0) throw DivisionByZero{};
            product /= f;
        }
        const QChar next = j < end ? text[j] : QChar();
        if (next.isNull() || next == u'+' || next == u'-') {
            sum += termSign == u'-' ? -product : product;
            termSign = next;
            op = QChar();
        } else {
            op = next;
        }
        i = j + 1;
        if (!next.isNull() && i >= end) notAFloat(text);  // a trailing operator
    }
    return sum;
}

}  // namespace

// The formula text is left as it was; the groups are replaced in a copy. myKakeKu is set only when
// a calculation completes: an empty formula returns 0 and leaves the caller's value alone.
double TFrmDbm::FukuTanCalc(const FormulaRow& row, QString& wShiki, QChar MKeta, int16_t TankaSW,
                            int16_t& myKakeKu) {
    if (wShiki.isEmpty()) return 0;
    FormulaValues values(TblDrv, TankaSW, row);
    int16_t kakeKu = 0;
    // A division by zero costs only its own part: in "5+(1/0)" the group becomes 0 after the
    // warning and the result is 5.
    const auto flat = [&](QStringView part, const std::vector<double>& groups) {
        try {
            return evalFlat(part, values, groups, kakeKu);
        } catch (const DivisionByZero&) {
            Msg::warning(u"ぜろで割ろうとした"_s);
            return 0.0;
        }
    };
    // Innermost groups first; each becomes "Z" + its slot number. Groups beyond ten get
    // numbers of two digits rather than overwriting a slot.
    QString s = wShiki;
    std::vector<double> groups;
    for (;;) {
        const qsizetype close = s.indexOf(u')');
        if (close < 0) break;
        // The first closing parenthesis and the nearest opening one before it enclose a part
        // without parentheses, as evalFlat needs. "(2+(3*4))/2" becomes "(2+Z0)/2" with Z0 = 12,
        // then "Z1/2" with Z1 = 14, and gives 7.
        const qsizetype open = s.lastIndexOf(u'(', close);
        if (open < 0) notAFloat(wShiki);
        groups.push_back(flat(QStringView(s).sliced(open + 1, close - open - 1), groups));
        s.replace(open, close - open + 1, u'Z' + QString::number(groups.size() - 1));
    }
    double value = flat(s, groups);

    // A digit fixes the rounding position. Otherwise the band is chosen by the unrounded value, so
    // this has to follow the evaluation.
    const int p = MKeta.isDigit() ? MKeta.digitValue() : GetTankaHasu(value);
    value = RoundUnitPrice(int(values.header(u"fHasu"_s)), p, gTanSyo, value);
    myKakeKu = kakeKu;
    return value;
}

// Returns the rounding position for the price band myKin falls in, or -1 when there is no band or
// the settings table is closed. Bands count from 0 and the columns from 1, and the stored setting
// is one above the position: band 0 reads fTHasu1, and a 3 there returns 2.
int TFrmDbm::GetTankaHasu(double myKin) {
    const int band = UnitPriceBand(myKin, 1e300);
    if (band < 0 || !TblDrv.Active()) return -1;
    if (TblDrv.Eof() && TblDrv.Bof()) TblDrv.First();
    return int(GetFieldFloat(TblDrv.FindField(u"fTHasu"_s + QString::number(band + 1)))) - 1;
}

}  // namespace qe
