/*
 * Sets up the process-wide locale, number format, message presenter, translations, icons and
 * 9-point default font, then hands control to RunProgram, whose result becomes the exit code.
 */
#include <QFont>

#include "guide/Guides.h"
#include "platform/ProgramStart.h"
#include "shell/DbmAdapter.h"
#include "shell/IconTable.h"
#include "shell/MessageBoxPresenter.h"
#include "shell/QEApplication.h"
#include "shell/QEmain.h"
#include "shell/StartUp.h"

int main(int argc, char** argv) {
    using namespace Qt::Literals::StringLiterals;
    qe::useJapaneseSystemLocale();
    qe::QEApplication app(argc, argv);
    qe::UseCNumbers();
    qe::installMessageBoxPresenter();
    qe::loadJapaneseTranslations(app);
    qe::setUpIconThemes();
    QApplication::setWindowIcon(qe::ProgramIcon());
    QFont font(u"IPAPGothic"_s);
    font.setPointSize(9);
    QApplication::setFont(font);

    qe::StartUpHooks hooks;
    hooks.createDataModule = qe::CreateDataModule;
    // File commands are wired before the guides are installed on the same window; the callback
    // captures nothing from main.
    hooks.mainWindowCreated = [](TFrmMain& main) {
        main.WireFileCommands();
        qe::InstallGuides(main);
    };
    return qe::RunProgram(app, hooks);
}
