// TDateTime values as tables and files hold them: days since 1899-12-30 in the whole part and
// the time of day in the fraction. Before 1899-12-30 the fraction still counts forward from
// midnight (-1.25 is 1899-12-29 06:00), as the original run time did.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

namespace qe {

inline constexpr int64_t kMSecsPerDay = 86400000;

// Local (wall-clock) time; the values carry no zone. An invalid date gives 0.
double toTDateTime(const QDateTime& dateTime);
double toTDateTime(const QDate& date, const QTime& time = QTime(0, 0));
// Rounded to the millisecond first, so 0.99999999999 is the next midnight. Not finite or
// outside the years 1 to 9999: an invalid result.
QDateTime fromTDateTime(double value);
QDate dateFromTDateTime(double value);
QTime timeFromTDateTime(double value);

// The Japanese short date "yyyy/MM/dd" whatever the locale; empty for an invalid date.
QString formatDate(const QDate& date);
QString formatDate(double value);

}  // namespace qe
