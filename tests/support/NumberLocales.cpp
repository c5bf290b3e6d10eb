/*
 * Checks that a workbook comes out the same under locales with different decimal signs. The caller
 * writes one workbook for each locale environment; every later one is compared with the first part
 * by part, and the numbers of each are read back through openpyxl. The needed locales are looked
 * up before anything is written, and the first file with its numbers is both the reference and the
 * result.
 */
#include "support/NumberLocales.h"

#include <langinfo.h>
#include <locale.h>

#include <QRegularExpression>
#include <cstring>

#include "support/OutsideTools.h"
#include "support/XlsxReader.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

struct Setting {
    const char16_t* name;
    std::vector<std::pair<QString, QString>> variables;
};

const Setting kSettings[] = {
    {u"LC_ALL=C", {{u"LC_ALL"_s, u"C"_s}}},
    {u"LC_ALL=de_DE.UTF-8", {{u"LC_ALL"_s, u"de_DE.UTF-8"_s}}},
    {u"LANG=ja_JP.UTF-8 LC_NUMERIC=de_DE.UTF-8",
     {{u"LANG"_s, u"ja_JP.UTF-8"_s}, {u"LC_NUMERIC"_s, u"de_DE.UTF-8"_s}}},
};

}  // namespace

std::vector<NumberLocale> NumberLocales() {
    QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    // Inherited settings must go first: a leftover LC_ALL would override the LANG and LC_NUMERIC
    // pair of the third setting. keys() returns a separate list, so removing entries inside the
    // loop is fine.
    for (const QString& key : own.keys())
        if (key.startsWith(u"LC_"_s) || key == u"LANG"_s || key == u"LANGUAGE"_s) own.remove(key);
    std::vector<NumberLocale> out;
    for (const Setting& s : kSettings) {
        QProcessEnvironment env = own;
        for (const auto& [key, value] : s.variables) env.insert(key, value);
        out.push_back({QString::fromUtf16(s.name), env});
    }
    return out;
}

QString MissingNumberLocales() {
    struct Wanted {
        const char* name;
        const char* decimalPoint;  // nullptr: any
    };
    QStringList missing;
    for (const Wanted& w : {Wanted{"de_DE.UTF-8", ","}, Wanted{"ja_JP.UTF-8", nullptr}}) {
        // Builds a locale object without changing the locale of the process; null means the system
        // can't provide it.
        const locale_t l = newlocale(LC_ALL_MASK, w.name, locale_t(nullptr));
        if (!l) {
            missing << QString::fromLatin1(w.name);
            continue;
        }
        // A German locale without the decimal comma would let the comparison pass without testing
        // anything. The string belongs to the locale object, so it is compared before freelocale.
        if (w.decimalPoint && std::strcmp(nl_langinfo_l(RADIXCHAR, l), w.decimalPoint) != 0)
            missing << QString::fromLatin1(w.name) + u" (with its decimal comma)"_s;
        freelocale(l);
    }
    if (missing.isEmpty()) return {};
    return u"the system lacks the locales %1: `make deps` (scripts/install-deps.sh) generates them"_s
        .arg(missing.join(u", "_s));
}

::testing::AssertionResult SameWorkbookParts(const QString& a, const QString& b) {
    const auto x = XlsxParts(a), y = XlsxParts(b);
    if (!x || !y)
        return ::testing::AssertionFailure() << "no workbook: " << (x ? b : a).toStdString();
    // The property part's <dcterms:created>/<dcterms:modified> hold the time of writing.
    static const QRegularExpression kTimes(u"(<dcterms:(created|modified)[^>]*>)[^<]*"_s);
    // Keeps the opening tag and drops the text up to the next "<", so two runs at different times
    // still compare equal.
    auto without = [](const XlsxPartBytes& p) {
        if (p.name != u"docProps/core.xml"_s) return p.bytes;
        return QString::fromUtf8(p.bytes).replace(kTimes, u"\\1"_s).toUtf8();
    };
    for (size_t i = 0; i < std::min(x->size(), y->size()); ++i) {
        const XlsxPartBytes &p = (*x)[i], &q = (*y)[i];
        if (p.name != q.name)
            return ::testing::AssertionFailure() << "part " << i << ": " << p.name.toStdString()
                                                 << " <> " << q.name.toStdString();
        const QByteArray u = without(p), v = without(q);
        if (u == v) continue;
        qsizetype at = 0;
        while (at < std::min(u.size(), v.size()) && u[at] == v[at]) ++at;
        // Shows up to 60 bytes before the difference: at byte 100 the excerpt covers bytes 40 to
        // 159, at byte 10 it starts at 0.
        const qsizetype from = std::max<qsizetype>(0, at - 60);
        return ::testing::AssertionFailure()
               << p.name.toStdString() << " differs at byte " << at << ":\n  "
               << u.mid(from, 120).toStdString() << "\n  " << v.mid(from, 120).toStdString();
    }
    // Checked after the common parts, so a differing name or content is reported ahead of a mere
    // count.
    if (x->size() != y->size())
        return ::testing::AssertionFailure() << x->size() << " parts <> " << y->size();
    return ::testing::AssertionSuccess();
}

OpenpyxlNumbers ReadNumbersWithOpenpyxl(const QString& fileName) {
    // Booleans are left out explicitly because Python counts them as int. The numbers are sorted
    // as text, so 10 comes before 9, which is harmless as both sides sort alike.
    const auto r = RunOpenpyxl(
        uR"(numbers = []
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
                numbers.append("n " + repr(c.value))
print("\n".join(sorted(numbers)))
)"_s,
        {fileName});
    if (!r) return {std::nullopt, u"no python3"_s};
    // The script run reports a missing openpyxl as status 77, kept apart from a real failure,
    // whose output becomes the reason.
    if (r->status == 77) return {std::nullopt, u"no openpyxl"_s};
    if (r->status != 0) return {std::nullopt, r->output};
    // Standard error comes along: the numbers are the lines marked.
    QStringList numbers;
    for (const QString& line : r->output.split(u'\n'))
        if (line.startsWith(u"n "_s)) numbers << line.mid(2);
    return {numbers, {}};
}

std::optional<LocaleWorkbook> WriteUnderEveryNumberLocale(
    const std::function<QString(const NumberLocale& locale, int run)>& write) {
    if (const QString missing = MissingNumberLocales(); !missing.isEmpty()) {
        ADD_FAILURE() << missing.toStdString();
        return std::nullopt;
    }
    std::optional<LocaleWorkbook> first;
    int run = 0;
    for (const NumberLocale& l : NumberLocales()) {
        SCOPED_TRACE(l.name.toStdString());
        const QString file = write(l, ++run);
        // An empty name from the callback ends the run without adding a failure here.
        if (file.isEmpty()) return std::nullopt;
        if (first) {
            // Expectations, not early returns, so a mismatch in one locale still lets the next be
            // tried.
            EXPECT_TRUE(SameWorkbookParts(first->file, file));
        }
        const OpenpyxlNumbers read = ReadNumbersWithOpenpyxl(file);
        if (!read.numbers) {
            ADD_FAILURE() << "openpyxl: " << read.why.toStdString();
            return std::nullopt;
        }
        if (first) {
            EXPECT_EQ(*read.numbers, first->numbers);
        } else {
            first = LocaleWorkbook{file, *read.numbers};
        }
    }
    return first;
}

}  // namespace qe::test
