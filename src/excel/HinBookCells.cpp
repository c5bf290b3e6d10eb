/*
 * Turns workbook cells into checked field values. The plain readers report failure as an empty
 * optional, while the checks with a message parameter return false and word the refusal with the
 * column's label. Amounts, and whole numbers written with a point or comma, go through one
 * conversion to fixed-point Currency, so rounding and wholeness are decided on integers. On
 * success the message is left as it was, so callers must go by the return value.
 */
#include "excel/HinBookCells.h"

#include <cmath>
#include <limits>

#include "platform/CodePage.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// Base 10 is fixed, so "0x10" is refused and "010" gives 10; a number beyond int gives nothing.
std::optional<int> TextToInt(QStringView text) {
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<Currency> CellAmount(const xls::ReadCell& cell) {
    if (cell.kind == xls::CellKind::Number || cell.kind == xls::CellKind::Date) {
        // Currency counts ten-thousandths in an int64, which ends near 9.22e14 whole units, so
        // NaN, infinities and larger values must be turned away before the conversion.
        if (!std::isfinite(cell.number) || std::fabs(cell.number) >= 9.2e14) return std::nullopt;
        return Currency::fromDouble(cell.number);
    }
    const QString text = VarToTrimStr(cell);
    if (text.isEmpty()) return Currency();
    return ParseGroupedNumber(text);
}

HinSheetName ParseClassSheetName(const QString& name) {
    QString n = name.trimmed();
    if (n == u"分類登録"_s) return {HinSheetName::Classes, 0};
    // "B12", "b 12" and "12" all give class 12; a lone "B" keeps its letter, fails as a number and
    // ends as Other.
    if (n.size() > 1 && (n[0] == u'B' || n[0] == u'b')) n = n.mid(1).trimmed();
    if (const std::optional<int> c = TextToInt(n)) return {HinSheetName::Items, *c};
    return {};
}

bool VarIsBlank(const xls::ReadCell& cell) {
    return cell.isBlank();
}

QString VarToTrimStr(const xls::ReadCell& cell) {
    return cell.asText().trimmed();
}

bool IsAllBlank(const std::vector<xls::ReadCell>& cells) {
    for (const xls::ReadCell& c : cells)
        if (!VarToTrimStr(c).isEmpty()) return false;
    return true;
}

bool CheckAnsiLength(const QString& text, int max, const QString& label, QString& message) {
    // Comes before the length test, so characters CP932 cannot hold are refused even when max is
    // below 1.
    if (const QString note = unfitNote(text); !note.isEmpty()) {
        message = label + note;
        return false;
    }
    if (max < 1 || cp932Length(text) <= max) return true;
    message = label + u"の文字数が上限を超えています。"_s;
    return false;
}

Currency RoundCurrencyDecimals(int decimals, Currency amount) {
    if (decimals > 4) return amount;
    int64_t step = 1;
    for (int d = std::max(decimals, 0); d < 4; ++d) step *= 10;
    if (step == 1) return amount;
    const int64_t raw = amount.raw();
    int64_t q = raw / step, r = raw % step;
    if (r < 0) r += step, --q;  // q is the floor, r in [0, step)
    // A tie moves only an odd q: at 2 decimals 1.225 has q 122 and stays 1.22, while 1.235 has q
    // 123 and becomes 1.24.
    if (2 * r > step || (2 * r == step && (q & 1))) ++q;
    return Currency::fromRaw(q * step);
}

bool ParseCurrencyCell(const xls::ReadCell& cell, const QString& label, int decimals,
                       QString& message, Currency& amount) {
    if (VarToTrimStr(cell).isEmpty()) {
        amount = Currency();
        return true;
    }
    const std::optional<Currency> value = CellAmount(cell);
    if (!value) {
        message = label + u"：数値として解釈できません"_s;
        return false;
    }
    // Tested before rounding, because -0.4 at 0 decimals would become 0 and be accepted.
    if (*value < Currency()) {
        message = label + u"：マイナスは入力できません"_s;
        return false;
    }
    amount = decimals < 0 ? *value : RoundCurrencyDecimals(decimals, *value);
    return true;
}

bool ParseIntCell(const xls::ReadCell& cell, const QString& label, int& number, QString& message) {
    const QString text = VarToTrimStr(cell);
    if (text.isEmpty()) {
        number = 0;
        return true;
    }
    const bool isNumber = cell.kind == xls::CellKind::Number;
    if (isNumber || text.contains(u'.') || text.contains(u',')) {
        const std::optional<Currency> value = CellAmount(cell);
        // 12.5 is raw 125000 and leaves 5000, so it is refused; "12.0" leaves 0 and passes.
        if (!value || value->raw() % Currency::kScale != 0) {
            message = label + u"は整数で入力してください。"_s;
            return false;
        }
        const int64_t whole = value->raw() / Currency::kScale;
        if (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min()) {
            message = label + u"が数値ではありません。"_s;
            return false;
        }
        number = int(whole);
    } else if (const std::optional<int> n = TextToInt(text)) {
        number = *n;
    } else {
        message = label + u"が数値ではありません。"_s;
        return false;
    }
    // number already holds the negative value when this refuses.
    if (number < 0) {
        message = label + u"にマイナス値は登録できません。"_s;
        return false;
    }
    return true;
}

}  // namespace qe
