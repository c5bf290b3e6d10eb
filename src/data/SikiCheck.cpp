#include "data/SikiCheck.h"

namespace qe {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool oneOf(QChar c, QStringView set) {
    return set.contains(c);
}

// What may follow c: the table of neighbouring characters.
bool mayFollow(QChar c, QChar d, QStringView letters) {
    const bool dLetter = oneOf(d, letters);
    const bool dDigit = isDigit(d);
    if (c == u'(') return d == u'(' || d == u'-' || dDigit || dLetter;
    if (c == u')') return oneOf(d, u")*+-/");
    if (c == u'*' || c == u'/') return oneOf(d, u"(+-.") || dDigit || dLetter;
    if (c == u'+' || c == u'-') return d == u'(' || dDigit || dLetter;
    if (c == u'.') return dDigit;
    if (isDigit(c)) return oneOf(d, u")*+-./") || dDigit;
    if (oneOf(c, letters)) return oneOf(d, u")*+-/");
    return false;
}

}  // namespace

bool SikiCheck(QStringView s, QStringView letters) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!oneOf(c, u"()*+-./") && !isDigit(c) && !oneOf(c, letters)) return true;
    if (s.count(u'(') != s.count(u')')) return true;
    if (oneOf(s.front(), u")*+-./")) return true;
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (!mayFollow(s[i], s[i + 1], letters)) return true;
    // A division by a literal zero needs a non-zero digit somewhere after it ("A/0.5" and
    // "A/0+2" pass, "A/0" and "A/0+B" do not).
    if (const qsizetype at = s.indexOf(u"/0"); at >= 0) {
        bool nonZero = false;
        for (QChar c : s.sliced(at + 1))
            if (c >= u'1' && c <= u'9') nonZero = true;
        if (!nonZero) return true;
    }
    return false;
}

bool FormulaKeyAllowed(QChar c, QStringView keyLetters) {
    return oneOf(c, u"()*+-./") || isDigit(c) || oneOf(c.toUpper(), keyLetters);
}

}  // namespace qe
