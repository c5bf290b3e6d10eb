// A currency value: a signed 64-bit count of ten-thousandths, as amounts are held in tables and
// passed to the rounding routines, so that decimal halves are never lost to binary floats.
#pragma once
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

namespace qe {

class Currency {
  public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t tenThousandths) { return Currency(tenThousandths); }
    // Nearest ten-thousandth of the exact binary value, ties to even (the conversion of the
    // original run time). NaN and values beyond the 64-bit range raise AppError.
    static Currency fromDouble(double value);
    // Exact decimal text ("-1234.5", "12,345" is refused); more than four decimals are
    // rounded half to even. ok is false for anything that is not a number.
    static Currency parse(QStringView text, bool* ok = nullptr);

    constexpr int64_t raw() const { return mRaw; }
    double toDouble() const { return double(mRaw) / kScale; }
    // Plain decimal text with '.' and no trailing zeros ("1234.5", "-3", "0.0001").
    QString toString() const;

    constexpr Currency operator-() const { return Currency(-mRaw); }
    constexpr Currency operator+(Currency o) const { return Currency(mRaw + o.mRaw); }
    constexpr Currency operator-(Currency o) const { return Currency(mRaw - o.mRaw); }
    constexpr Currency& operator+=(Currency o) {
        mRaw += o.mRaw;
        return *this;
    }
    constexpr Currency& operator-=(Currency o) {
        mRaw -= o.mRaw;
        return *this;
    }
    constexpr auto operator<=>(const Currency&) const = default;

  private:
    constexpr explicit Currency(int64_t raw) : mRaw(raw) {}
    int64_t mRaw = 0;
};

// A displayed number back to currency: every ',' is dropped, an empty text is 0, and the rest
// must be a plain number (an optional leading '-', digits with at most one '.'); anything else
// ("12a", "1.2.3", "--5") and a value beyond the 64-bit range give 0. Never throws. The
// reports and the exports of the material summary share it.
Currency CommaStrToCurr(QStringView text);
// The same reading, with nothing for an empty text or one that is not a plain number.
std::optional<Currency> ParseCommaNumber(QStringView text);
// A number as people write it: '.' is the decimal point and ',' only groups thousands in the
// whole part ("1,234.5"; "1,5" and "12,34" are refused). Surrounding blanks are ignored; more
// than four decimals are rounded half to even. Nothing for anything else.
std::optional<Currency> ParseGroupedNumber(QStringView text);

}  // namespace qe
