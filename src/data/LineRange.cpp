/*
 * Parses the two texts of a range dialog, tests the pair against the number of lines and words the
 * problem; Read does no range test, so its result is a usable range once Check has returned None
 * and Clamped has cut a last line of 999.
 */
#include "data/LineRange.h"

#include "platform/Msg.h"

namespace qe {

namespace {

int readNumber(QStringView text, int empty) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return empty;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok) throw AppError(InvalidIntegerText(t.toString()));
    return n;
}

}  // namespace

LineRange LineRange::Read(QStringView firstText, QStringView lastText, int count) {
    return {readNumber(firstText, 1), readNumber(lastText, count)};
}

RangeProblem LineRange::Check(int count) const {
    // With 12 lines, 5 to 999 is tested as 5 to 12 and passes; 5 to 13 fails as BeyondLines.
    const int b = last >= kMaxGyoNo ? count : last;
    if (first <= 0 || last <= 0) return RangeProblem::Zero;
    if (count < first || count < b) return RangeProblem::BeyondLines;
    if (b < first) return RangeProblem::Reversed;
    return RangeProblem::None;
}

LineRange LineRange::Clamped(int count) const {
    return {first, last > count ? count : last};
}

QString RangeProblemText(RangeProblem problem) {
    switch (problem) {
        case RangeProblem::Zero:
            return u"行に 0 は指定できません。"_s;
        case RangeProblem::BeyondLines:
            return u"指定範囲が明細の最大行を超えています。"_s;
        case RangeProblem::Reversed:
            return u"開始行が終了行より大きい。"_s;
        case RangeProblem::None:
            break;
    }
    return {};
}

}  // namespace qe
