/*
 * Pins how a calendar date maps to a Japanese era, to the year within it and to text written from
 * a date pattern. The era table is state shared by the whole process: one test swaps it and puts
 * it back, and the pattern test relies on the built-in table being in force.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "platform/Era.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(Era, FindsTheEraAndTheYearInItOfADate) {
    struct Case {
        QDate date;
        QString name;
        QString abbreviation;
        int year;
    };
    // The first and last days of neighbouring eras stand side by side, so a start date that is off
    // by one day fails. The first calendar year counts as 1: 1989 - 1926 + 1 = 64.
    const Case cases[] = {
        {QDate(1868, 1, 1), u"明治"_s, u"M"_s, 1},   {QDate(1912, 7, 29), u"明治"_s, u"M"_s, 45},
        {QDate(1912, 7, 30), u"大正"_s, u"T"_s, 1},  {QDate(1926, 12, 24), u"大正"_s, u"T"_s, 15},
        {QDate(1926, 12, 25), u"昭和"_s, u"S"_s, 1}, {QDate(1989, 1, 7), u"昭和"_s, u"S"_s, 64},
        {QDate(1989, 1, 8), u"平成"_s, u"H"_s, 1},   {QDate(2019, 4, 30), u"平成"_s, u"H"_s, 31},
        {QDate(2019, 5, 1), u"令和"_s, u"R"_s, 1},   {QDate(2024, 12, 31), u"令和"_s, u"R"_s, 6},
    };
    for (const auto& c : cases) {
        const Era* era = eraOf(c.date);
        ASSERT_NE(era, nullptr) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(era->name, c.name) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(era->abbreviation, c.abbreviation);
        EXPECT_EQ(eraYear(c.date), c.year) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(eraNameText(c.date), c.name);
        EXPECT_EQ(eraYearText(c.date), QString::number(c.year));
    }
}

TEST(Era, ADateBeforeTheFirstEraHasNone) {
    const QDate d(1867, 12, 31);
    EXPECT_EQ(eraOf(d), nullptr);
    EXPECT_TRUE(eraNameText(d).isEmpty());
    // Without an era the year falls back to the calendar year.
    EXPECT_EQ(eraYear(d), 1867);
    EXPECT_EQ(eraOf(QDate()), nullptr);
}

TEST(Era, TheTableCanBeReplaced) {
    // The entries are passed newest first on purpose, to show the sorting. The new table replaces
    // the old one whole, so a date in 2000 then has no era.
    setEras({{u"新"_s, u"N"_s, QDate(2030, 1, 1)}, {u"令和"_s, u"R"_s, QDate(2019, 5, 1)}});
    EXPECT_EQ(eras().front().name, u"令和"_s);  // sorted by start
    EXPECT_EQ(eraNameText(QDate(2031, 6, 1)), u"新"_s);
    EXPECT_EQ(eraYear(QDate(2031, 6, 1)), 2);
    EXPECT_EQ(eraOf(QDate(2000, 1, 1)), nullptr);
    // The checks above are EXPECTs, which go on after a failure, so this reset still runs.
    resetEras();
    EXPECT_EQ(eras().size(), 5);
    EXPECT_EQ(eraNameText(QDate(2000, 1, 1)), u"平成"_s);
}

TEST(FormatDatePattern, WritesEachPartOfTheDate) {
    struct Case {
        const char16_t* pattern;
        const char16_t* out;
    };
    // A doubled letter pads to two digits: 2026 is year 8 of its era, so ee gives 08 and e gives
    // 8.
    const Case cases[] = {
        {u"yyyy/mm/dd", u"2026/04/05"}, {u"yy.mm.dd", u"26.04.05"}, {u"ee年m月d日", u"08年4月5日"},
        {u"ggge", u"令和8"},            {u"yyyy ", u"2026 "},       {u"mm/dd", u"04/05"},
    };
    const QDate date(2026, 4, 5);
    for (const Case& c : cases)
        EXPECT_EQ(FormatDatePattern(QString::fromUtf16(c.pattern), date), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.pattern).toStdString();
    EXPECT_EQ(FormatDatePattern(u"ggg e", QDate(1800, 1, 1)), u" 1800"_s);  // before any era
}
