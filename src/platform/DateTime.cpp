/*
 * Turns Qt dates and times into day-count doubles and back, and writes dates as text. Every
 * reading goes through split, which rounds the value once to whole milliseconds, so the date and
 * the time taken separately from one value belong together.
 */
#include "platform/DateTime.h"

#include <cmath>

namespace qe {
namespace {

const QDate kEpoch(1899, 12, 30);
// 0001-01-01 and the end of 9999-12-31, in days from the epoch.
constexpr double kMinDays = -693593.0;
constexpr double kMaxDays = 2958466.0;

struct Parts {
    bool valid = false;
    int64_t days = 0;
    int msecs = 0;
};

Parts split(double value) {
    Parts p;
    // Keeps llround within its range. The lower bound is a day loose because -693593.75 still has
    // the first day as its whole part; the exact check follows the rounding, which can carry a
    // value up to kMaxDays.
    if (!std::isfinite(value) || value <= kMinDays - 1 || value >= kMaxDays) return p;
    const auto ms = int64_t(std::llround(value * double(kMSecsPerDay)));
    // For -2.75, ms is -237600000: the days are -2 and the rest is 64800000 ms, so 1899-12-28
    // 18:00.
    p.days = ms / kMSecsPerDay;  // toward zero: the fraction is the time whatever the sign
    p.msecs = int((ms < 0 ? -ms : ms) % kMSecsPerDay);
    p.valid = p.days >= int64_t(kMinDays) && p.days < int64_t(kMaxDays);
    return p;
}

}  // namespace

double toTDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid()) return 0;
    const double days = double(kEpoch.daysTo(date));
    const double t = time.isValid() ? double(time.msecsSinceStartOfDay()) / kMSecsPerDay : 0.0;
    // Mirrors split: before the epoch the time is subtracted, so 18:00 on day -2 gives -2.75, not
    // -1.25.
    return days >= 0 ? days + t : days - t;
}

double toTDateTime(const QDateTime& dateTime) {
    return toTDateTime(dateTime.date(), dateTime.time());
}

QDateTime fromTDateTime(double value) {
    const Parts p = split(value);
    if (!p.valid) return {};
    return QDateTime(kEpoch.addDays(p.days), QTime::fromMSecsSinceStartOfDay(p.msecs));
}

QDate dateFromTDateTime(double value) {
    const Parts p = split(value);
    return p.valid ? kEpoch.addDays(p.days) : QDate();
}

QTime timeFromTDateTime(double value) {
    const Parts p = split(value);
    return p.valid ? QTime::fromMSecsSinceStartOfDay(p.msecs) : QTime();
}

QString formatDate(const QDate& date) {
    if (!date.isValid()) return {};
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The digits below hold only four places and no sign.
    if (y < 0 || y > 9999) return QString::asprintf("%04d/%02d/%02d", y, m, d);
    // Digit by digit: a list formats dates for each of thousands of rows.
    const auto digit = [](int v) { return QChar(char16_t(u'0' + v % 10)); };
    const QChar text[10] = {digit(y / 1000), digit(y / 100), digit(y / 10), digit(y),
                            u'/',            digit(m / 10),  digit(m),      u'/',
                            digit(d / 10),   digit(d)};
    return QString(text, 10);
}

QString formatDate(double value) {
    return formatDate(dateFromTDateTime(value));
}

}  // namespace qe
