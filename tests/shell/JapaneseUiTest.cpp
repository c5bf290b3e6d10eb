/*
 * Checks the Japanese locale, Qt's translated texts and the program icon. The first two tests
 * change state of the whole process, so they note it beforehand and put it back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QWidget>

#include "shell/IconTable.h"
#include "shell/MessageBoxPresenter.h"

using namespace Qt::Literals::StringLiterals;

TEST(JapaneseUi, TheLocaleAndQtsOwnTextsAreJapanese) {
    // A default-constructed QLocale takes the default in force now.
    const QLocale before;
    ASSERT_TRUE(qe::loadJapaneseTranslations(*qApp));
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), u"2026/12/14"_s);
    EXPECT_NE(QCoreApplication::translate("QFileSystemModel", "Date Modified"),
              u"Date Modified"_s);
    QLocale::setDefault(before);
}

TEST(JapaneseUi, TheSystemLocaleQtsDialogsReadIsSetBeforeTheApplication) {
    const QByteArray all = qgetenv("LC_ALL"), time = qgetenv("LC_TIME"),
                     messages = qgetenv("LC_MESSAGES"), language = qgetenv("LANGUAGE");
    // LC_ALL overrides the single LC_ variables, so the call must remove it for the Japanese
    // values to count.
    qputenv("LC_ALL", "C");
    qe::useJapaneseSystemLocale();
    EXPECT_FALSE(qEnvironmentVariableIsSet("LC_ALL"));
    EXPECT_EQ(qgetenv("LC_TIME"), "ja_JP.UTF-8");
    EXPECT_EQ(qgetenv("LC_MESSAGES"), "ja_JP.UTF-8");
    auto restore = [](const char* name, const QByteArray& value) {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so both states are restored as they were.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("LC_ALL", all);
    restore("LC_TIME", time);
    restore("LC_MESSAGES", messages);
    restore("LANGUAGE", language);
}

TEST(JapaneseUi, ProgramIconIsDrawnAtTheDesktopsSizes) {
    const QIcon icon = qe::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : {16, 32, 48}) EXPECT_EQ(icon.pixmap(side, side).width(), side);
    // A pixel that is not fully transparent shows that something was drawn, which the width alone
    // would not.
    EXPECT_FALSE(icon.pixmap(32, 32).toImage().pixelColor(16, 12).alpha() == 0);
}
