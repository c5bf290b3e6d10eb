/*
 * Checks conversion between calendar values and a double that counts days from 1899-12-30, with
 * the fraction as time of day. One table serves both directions; the other tests cover rounding,
 * the ends of the calendar and the displayed form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/DateTime.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

struct DateCase {
    double value;
    QDate date;
    QTime time;
};
// Below zero the fraction is still added to the day, not taken from it: -1.25 is day -1,
// 1899-12-29, at 06:00, and -2.75 is 1899-12-28 at 18:00.
const DateCase kDateCases[] = {
    {0.0, {1899, 12, 30}, {0, 0}},       {1.0, {1899, 12, 31}, {0, 0}},
    {2.5, {1900, 1, 1}, {12, 0}},        {-1.0, {1899, 12, 29}, {0, 0}},
    {-1.25, {1899, 12, 29}, {6, 0}},  // the fraction stays the time of day
    {-2.75, {1899, 12, 28}, {18, 0}},    {45000.75, {2023, 3, 15}, {18, 0}},
    {36526.0, {2000, 1, 1}, {0, 0}},     {-693593.0, {1, 1, 1}, {0, 0}},
    {2958465.0, {9999, 12, 31}, {0, 0}},
};

}  // namespace

TEST(DateTime, ConvertsBothWaysAroundTheEpoch) {
    for (const auto& c : kDateCases) {
        EXPECT_EQ(fromTDateTime(c.value), QDateTime(c.date, c.time)) << c.value;
        EXPECT_EQ(dateFromTDateTime(c.value), c.date) << c.value;
        EXPECT_EQ(timeFromTDateTime(c.value), c.time) << c.value;
        EXPECT_DOUBLE_EQ(toTDateTime(QDateTime(c.date, c.time)), c.value) << c.value;
        EXPECT_DOUBLE_EQ(toTDateTime(c.date, c.time), c.value) << c.value;
    }
    EXPECT_DOUBLE_EQ(toTDateTime(QDate(2023, 3, 15)), 45000.0);
    // An invalid date gives 0.0, the same number as 1899-12-30, so the two cannot be told apart
    // afterwards.
    EXPECT_EQ(toTDateTime(QDate()), 0.0);
    EXPECT_EQ(toTDateTime(QDateTime()), 0.0);
}

TEST(DateTime, RoundsToTheMillisecondBeforeSplitting) {
    // The value is less than a microsecond short of midnight, so rounding must carry into the next
    // day.
    EXPECT_EQ(fromTDateTime(0.99999999999), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_EQ(timeFromTDateTime(45000.0 + 1.0 / 86400.0), QTime(0, 0, 1));
    EXPECT_EQ(timeFromTDateTime(45000.0 + 1.5 / 86400000.0), QTime(0, 0, 0, 2));
    // Between -1 and 0 the day is still 1899-12-30, as the original run time read it.
    EXPECT_EQ(fromTDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
}

TEST(DateTime, ValuesOutsideTheCalendarAreInvalid) {
    // 2958466 is the day after 9999-12-31, and -693595 lies just before year 1.
    const double bad[] = {
        std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300, -693595.0, 2958466.0};
    for (double v : bad) {
        EXPECT_FALSE(fromTDateTime(v).isValid()) << v;
        EXPECT_FALSE(dateFromTDateTime(v).isValid()) << v;
        EXPECT_EQ(formatDate(v), QString()) << v;
    }
}

TEST(DateTime, ShowsDatesInTheJapaneseShortForm) {
    EXPECT_EQ(formatDate(QDate(2024, 2, 9)), u"2024/02/09"_s);
    EXPECT_EQ(formatDate(QDate(987, 12, 1)), u"0987/12/01"_s);
    EXPECT_EQ(formatDate(QDate(5, 10, 31)), u"0005/10/31"_s);
    EXPECT_EQ(formatDate(QDate(9999, 12, 31)), u"9999/12/31"_s);
    // The year is padded to four digits but never cut. As a QDate the year 10000 is shown, though
    // its day number is refused above.
    EXPECT_EQ(formatDate(QDate(10000, 1, 2)), u"10000/01/02"_s);
    EXPECT_EQ(formatDate(45000.99), u"2023/03/15"_s);
    EXPECT_EQ(formatDate(-1.25), u"1899/12/29"_s);
    EXPECT_EQ(formatDate(QDate()), QString());
}
