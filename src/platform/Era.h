// The Japanese eras behind the "ggg" (era name) and "e" (year in era) date styles: a small
// built-in table of the modern eras with the start dates Windows uses; the era master table
// can replace it.
#pragma once
#include <QDate>
#include <QList>
#include <QString>

namespace qe {

struct Era {
    QString name;          // 令和
    QString abbreviation;  // R
    QDate start;           // first day of the era
};

// Oldest first.
const QList<Era>& eras();
// The system's own list of the modern eras, oldest first, whatever replaced the table.
QList<Era> builtInEras();
// Replaces the table (sorted by start date here).
void setEras(QList<Era> table);
// Puts the built-in table back.
void resetEras();

// The era a date falls in; nullptr before the first era or for an invalid date.
const Era* eraOf(const QDate& date);
// 1 in the era's first year; the Gregorian year when the date has no era.
int eraYear(const QDate& date);

// "ggg": the era's name, empty when the date has no era.
QString eraNameText(const QDate& date);
// "e": the year in the era without leading zeros.
QString eraYearText(const QDate& date);

}  // namespace qe
