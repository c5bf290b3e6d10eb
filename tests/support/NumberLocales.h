// The locales a writer is run under to show that its files do not follow the user's number
// format: C, a decimal-comma locale for everything, and a Japanese desktop that takes that
// locale's numbers. install-deps.sh generates the locales a system lacks.
#pragma once
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qe::test {

struct NumberLocale {
    QString name;  // as a message names the run: "LC_ALL=de_DE.UTF-8"
    // This process's environment with the locale variables replaced.
    QProcessEnvironment environment;
};

// C first, then the decimal-comma settings.
std::vector<NumberLocale> NumberLocales();

// Empty when the system has the locales of NumberLocales, each with its decimal comma; else
// which are missing and how to get them.
QString MissingNumberLocales();

// Every part of the two workbooks is the same byte for byte, the creation and change times
// of the document's properties aside (the clock's, not the locale's).
::testing::AssertionResult SameWorkbookParts(const QString& a, const QString& b);

// What openpyxl reads of the workbook: every number of every sheet in its shortest form,
// sorted; the reason when it cannot open it.
struct OpenpyxlNumbers {
    std::optional<QStringList> numbers;
    QString why;
};
OpenpyxlNumbers ReadNumbersWithOpenpyxl(const QString& fileName);

// A workbook written under each of NumberLocales by write, which gives the file it wrote under
// the locale of the run (counted from 1), or nothing after failing the test itself. Each file
// must be the first one's (SameWorkbookParts) and give openpyxl the same numbers. The first
// file and its numbers, for the caller's own checks; nullopt when the test failed.
struct LocaleWorkbook {
    QString file;
    QStringList numbers;
};
std::optional<LocaleWorkbook> WriteUnderEveryNumberLocale(
    const std::function<QString(const NumberLocale& locale, int run)>& write);

}  // namespace qe::test
