// The real message boxes of the program: a beep, then a QMessageBox of the asked kind with
// the asked buttons, titled with the application title. Installed once by main().
#pragma once
#include <QString>

#include "platform/Msg.h"

class QApplication;

namespace qe {

// The caption of the task-bar button and of every message box.
void setApplicationTitle(const QString& title);
QString applicationTitle();

MsgResult presentMessageBox(MsgKind kind, const QString& text, MsgButtons buttons);
void installMessageBoxPresenter();

// Qt's own Japanese texts ("はい", "いいえ", "キャンセル", file dialogs); false when the
// translation files are not installed.
bool loadJapaneseTranslations(QApplication& app);

// The program speaks Japanese whatever the account's locale: dates and file types in Qt's own
// dialogs, which follow the system locale, and every QLocale the program makes. Call before the
// application object is made; loadJapaneseTranslations then sets the default locale.
void useJapaneseSystemLocale();

}  // namespace qe
