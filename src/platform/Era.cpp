/*
 * Finds the era and the year in the era for a date. All lookups read one table shared by the whole
 * process, which starts as the built-in list and which setEras and resetEras replace.
 */
#include "platform/Era.h"

#include <algorithm>

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

QList<Era> builtIn() {
    return {
        {u"明治"_s, u"M"_s, QDate(1868, 1, 1)},   {u"大正"_s, u"T"_s, QDate(1912, 7, 30)},
        {u"昭和"_s, u"S"_s, QDate(1926, 12, 25)}, {u"平成"_s, u"H"_s, QDate(1989, 1, 8)},
        {u"令和"_s, u"R"_s, QDate(2019, 5, 1)},
    };
}

QList<Era>& table() {
    static QList<Era> t = builtIn();
    return t;
}

}  // namespace

const QList<Era>& eras() {
    return table();
}

QList<Era> builtInEras() {
    return builtIn();
}

void setEras(QList<Era> t) {
    std::stable_sort(t.begin(), t.end(),
                     [](const Era& a, const Era& b) { return a.start < b.start; });
    table() = std::move(t);
}

void resetEras() {
    table() = builtIn();
}

// Walks from the newest era back, so the first start not after the date wins; this relies on the
// table's order. The pointer leads into the shared table and must not be kept across setEras or
// resetEras.
const Era* eraOf(const QDate& date) {
    if (!date.isValid()) return nullptr;
    const QList<Era>& t = table();
    for (qsizetype i = t.size() - 1; i >= 0; --i)
        if (t[i].start.isValid() && date >= t[i].start) return &t[i];
    return nullptr;
}

int eraYear(const QDate& date) {
    const Era* era = eraOf(date);
    // Counts calendar years, not anniversaries: 1926-12-25 is year 1 and 1927-01-01 already year
    // 2.
    return era ? date.year() - era->start.year() + 1 : date.year();
}

QString eraNameText(const QDate& date) {
    const Era* era = eraOf(date);
    return era ? era->name : QString();
}

QString eraYearText(const QDate& date) {
    return QString::number(eraYear(date));
}

}  // namespace qe
