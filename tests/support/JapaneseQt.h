// Qt's own texts in Japanese for the length of a test, as the program loads them at its start:
// the menus of line edits then read "貼り付け(P)", without the shortcut a window already has.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qe::test {

class JapaneseQt {
  public:
    JapaneseQt() {
        mLoaded = mQt.load(QStringLiteral("qtbase_ja"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        EXPECT_TRUE(mLoaded) << "Qt's Japanese translation is not installed";
        if (mLoaded) QCoreApplication::installTranslator(&mQt);
    }
    ~JapaneseQt() {
        if (mLoaded) QCoreApplication::removeTranslator(&mQt);
    }
    JapaneseQt(const JapaneseQt&) = delete;
    JapaneseQt& operator=(const JapaneseQt&) = delete;

  private:
    QTranslator mQt;
    bool mLoaded = false;
};

}  // namespace qe::test
