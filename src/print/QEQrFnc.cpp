/*
 * Turns the fields of a report's current line into captions of its data labels, and holds the
 * rounding and length conversions. SetQuantityLabel and SetPriceLabel choose the fields for a
 * code, read them through LineFieldValue and hand the result to SetValueLabel, which finds the
 * label by the name from DataLabelName and picks the number format. A value that is skipped leaves
 * the captions as they were, so a caller that reuses labels from row to row must blank them first.
 * SplitItemName and GroupRepeatedName work on item names and touch no label.
 */
#include "print/QEQrFnc.h"

#include <cmath>
#include <limits>

#include "data/Globals.h"
#include "db/Table.h"
#include "platform/FloatFormat.h"
#include "print/QELabelEx.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

int32_t RoundOff(double x) {
    if (std::isnan(x)) return 0;
    const double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    // The limits are tested on the double, since converting one outside the range to int32_t is
    // undefined.
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

int32_t TenthMmToDotX(int dpiX, double v) {
    // An inch is 254 tenths of a millimetre: 2100 at 600 dpi is 4960.6, which rounds to 4961.
    return RoundOff(v * (dpiX > 0 ? dpiX : 96) / 254);
}

int32_t TenthMmToDotY(int dpiY, double v) {
    return RoundOff(v * (dpiY > 0 ? dpiY : 96) / 254);
}

bool IsKanmaCode(int c) {
    return (c >= 11 && c <= 14) || c == 27 || c == 29 || c == 30 || c == 33 || c == 34 ||
           (c >= 44 && c <= 48) || (c >= 51 && c <= 65) || c == 69 || c == 71 || c == 74 ||
           c == 75 || c == 77 || (c >= 79 && c <= 97) || (c >= 103 && c <= 126) || c == 141;
}

// A subset of IsKanmaCode, so a code with the yen mark by default has the separators too.
bool IsYenCode(int c) {
    return (c >= 11 && c <= 14) || c == 44 || (c >= 53 && c <= 65);
}

// Band page 21 and code 27 give 21027 and the name KPr21027; a code from 0 to 999 stays within the
// last three digits.
QString DataLabelName(int bandPage, int code) {
    // Asked for by every label of every row: written into the name in one go.
    const int64_t n = int64_t(bandPage) * 1000 + code;
    uint64_t rest = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    // The length must match the characters written below exactly, as the string starts
    // uninitialised.
    QString name(3 + (n < 0 ? 1 : 0) + count, Qt::Uninitialized);
    QChar* out = name.data();
    *out++ = u'K';
    *out++ = u'P';
    *out++ = u'r';
    if (n < 0) *out++ = u'-';
    while (count > 0) *out++ = QChar(digits[--count]);
    return name;
}

namespace {

// True when value x 10^decimals is not a whole number; exact on the ten-thousandths.
bool hasMoreDecimals(Currency value, int decimals) {
    // The lower limit keeps scale at 10^18, within int64_t. For 12.5, raw 125000, one decimal
    // gives scale 1000 and no rest; no decimals give 10000 and a rest of 5000.
    const int d = std::clamp(decimals, -14, 4);
    int64_t scale = 1;
    for (int i = d; i < 4; ++i) scale *= 10;
    return value.raw() % scale != 0;
}

QString fmt(const QString& mask, double v) {
    return FormatFloat(mask, v);
}

QString decimalsMask(int decimals) {
    return u".000"_s.left(std::max(0, decimals + 1));
}

}  // namespace

void SetValueLabel(IReportLabels& form, int bandPage, int code, Currency value, bool splitMode,
                   int decimals, int freeDecimals, int16_t skipZero) {
    if (skipZero == 1 && value.raw() == 0) return;
    const QString name = DataLabelName(bandPage, code);
    TQELabelEx* label = form.FindLabel(name);
    if (!label) return;
    const double v = value.toDouble();
    const bool more = hasMoreDecimals(value, decimals);
    if (splitMode && label->Alignment() == QEAlign::Right && decimals != 0) {
        // The value has more decimals than the split can show: it goes whole to "C", and the main
        // label and "B" keep their captions.
        if (more) {
            if (TQELabelEx* c = form.FindLabel(name + u'C')) c->SetCaption(fmt(u"#0.###"_s, v));
            return;
        }
        // 12.5 with two decimals puts 12 here and, with freeDecimals 0, .50 into "B". With
        // freeDecimals 1 a whole number leaves "B" alone.
        label->SetCaption(QString::number(value.raw() / Currency::kScale));
        const int64_t fraction = std::abs(value.raw() % Currency::kScale);
        if (freeDecimals == 1 && fraction == 0) return;
        if (TQELabelEx* b = form.FindLabel(name + u'B'))
            b->SetCaption(fmt(freeDecimals != 0 ? u".###"_s : decimalsMask(decimals),
                              double(fraction) / Currency::kScale));
        return;
    }
    if (freeDecimals != 0 || more)
        label->SetCaption(fmt(u"#0.###"_s, v));
    else
        label->SetCaption(fmt(u"#0"_s + decimalsMask(decimals), v));
}

namespace {

QString trimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() <= 0x20) ++i;
    return s.mid(i);
}

}  // namespace

Currency LineFieldValue(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    if (!f || f->IsNull()) return {};
    if (f->DataType() == db::FieldType::Alpha || f->DataType() == db::FieldType::Memo)
        return CommaStrToCurr(f->AsString());
    if (f->DataType() == db::FieldType::Money) return f->AsCurrency();
    const double d = f->AsFloat();
    // Currency counts ten-thousandths in 64 bits and so ends near 9.22e14; the limit stays just
    // below that to keep the conversion from overflowing.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e14) return {};
    return Currency::fromDouble(d);
}

void SetQuantityLabel(IReportLabels& form, int bandPage, int code, bool splitMode, int freeDecimals,
                      int16_t skipZero) {
    // Another code, or no active line, leaves the value at 0, which still prints unless skipZero
    // is 1.
    Currency value;
    if (db::Table* line = form.LineCursor(); line && line->Active()) {
        db::Table& mei = *line;
        if (code == 27)
            value = LineFieldValue(mei, u"fMSu"_s);
        else if (code == 45)
            value = LineFieldValue(mei, u"fGSu"_s);
        else if (code == 69)
            value = LineFieldValue(mei, u"fMSu"_s) - LineFieldValue(mei, u"fGSu"_s);
    }
    if (skipZero == 1 && value.raw() == 0) return;
    SetValueLabel(form, bandPage, code, value, splitMode, gSuSyo, freeDecimals, skipZero);
}

void SetPriceLabel(IReportLabels& form, int bandPage, int code, bool splitMode, int taxMode,
                   int freeDecimals, int suppressRule, int16_t skipZero) {
    db::Table* line = form.LineCursor();
    Currency value;
    Currency su, gsu;
    QString unit;
    if (line && line->Active()) {
        db::Table& mei = *line;
        auto v = [&](const char16_t* f) { return LineFieldValue(mei, FieldLiteral(f)); };
        switch (code) {
            case 29:
                value = taxMode == 3 ? v(u"fSouTan") : v(u"fMTan");
                break;
            case 46:
                value = v(u"fMGen");
                break;
            case 51:
                value = v(u"fMasTan");
                break;
            case 52:
                value = v(u"fMasGen");
                break;
            case 71:
                value = v(u"fMTan") - v(u"fMGen");
                break;
            case 94:
                value = v(u"fMTan") - v(u"fMasTan");
                break;
            case 95:
                value = v(u"fMGen") - v(u"fMasGen");
                break;
            case 325:
                value = v(u"fTeiTan");
                break;
            default:
                break;
        }
        su = v(u"fMSu");
        gsu = v(u"fGSu");
        if (db::Field* f = mei.FindField(u"fTani"_s)) unit = trimLeft(f->AsString());
    }
    if (skipZero == 1 && value.raw() == 0) return;
    const Currency one = Currency::fromRaw(Currency::kScale);
    const bool lump = unit == u"式"_s;
    // FrmQr1 looks at fMSu alone; under any other form name fGSu must be 1 as well before the
    // price may be left out.
    const bool quantityOne = form.Name() == u"FrmQr1"_s ? su == one : (su == one && gsu == one);
    if ((suppressRule == 1 && quantityOne) || (suppressRule == 2 && quantityOne && lump)) return;
    SetValueLabel(form, bandPage, code, value, splitMode, gTanSyo, freeDecimals, skipZero);
}

}  // namespace qe

namespace qe {

ItemNameParts SplitItemName(const QString& mei, bool has150, bool has323, bool hinUBFlg) {
    ItemNameParts p;
    p.name = mei;
    // This split has to come first: "A_B_C" with both labels gives C to spec2, then B to spec and
    // A to name. With has150 alone, spec takes B_C.
    if (has323) {
        const qsizetype first = p.name.indexOf(u'_');
        const qsizetype second = first < 0 ? -1 : p.name.indexOf(u'_', first + 1);
        if (second >= 0) {
            p.spec2 = p.name.mid(second + 1);
            p.name.truncate(second);
        }
    }
    if (has150) {
        const qsizetype first = p.name.indexOf(u'_');
        if (first >= 0) {
            p.spec = p.name.mid(first + 1);
            p.name.truncate(first);
        }
    }
    // Runs last, since both splits search for the "_" it replaces.
    if (hinUBFlg)
        for (QString* s : {&p.name, &p.spec, &p.spec2}) s->replace(u'_', u' ');
    return p;
}

bool GroupRepeatedName(QString& name, QString& lastName, bool grouping, const QString& repeatText) {
    if (!grouping) {
        lastName = kNoName;
        return false;
    }
    if (name == lastName) {
        // lastName keeps the real name, so a third equal row is still recognised although this one
        // prints repeatText.
        name = repeatText;
        return true;
    }
    lastName = name;
    return false;
}

}  // namespace qe
