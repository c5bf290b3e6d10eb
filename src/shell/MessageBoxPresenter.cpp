/*
 * Shows the program's messages in modal boxes and switches Qt to Japanese.
 * installMessageBoxPresenter registers presentMessageBox, which translates the asked kind and
 * buttons to Qt's values and the pressed button back to a MsgResult. The title is read anew for
 * each box, so a change applies from the next box on.
 */
#include "shell/MessageBoxPresenter.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "widgets/FocusReturn.h"

namespace qe {
namespace {

QString& titleSlot() {
    static QString title;
    return title;
}

QMessageBox::Icon iconOf(MsgKind kind) {
    switch (kind) {
        case MsgKind::Information:
            return QMessageBox::Information;
        case MsgKind::Warning:
            return QMessageBox::Warning;
        case MsgKind::Error:
            return QMessageBox::Critical;
        case MsgKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return QMessageBox::Ok;
        case MsgButtons::YesOnly:
            return QMessageBox::Yes;
        case MsgButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MsgButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

}  // namespace

void setApplicationTitle(const QString& title) {
    titleSlot() = title;
}
QString applicationTitle() {
    return titleSlot();
}

MsgResult presentMessageBox(MsgKind kind, const QString& text, MsgButtons buttons) {
    QApplication::beep();
    // Declared before the box, so it is destroyed after the box is gone.
    const FocusReturn back;
    QMessageBox box(iconOf(kind), applicationTitle(), text, buttonsOf(buttons),
                    QApplication::activeWindow());
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Ok:
            return MsgResult::Ok;
        default:
            break;
    }
    // Closing a box by its frame or Esc is the safe answer: Cancel, or No without Cancel.
    if (buttons == MsgButtons::YesNo) return MsgResult::No;
    // A box with a single button has one possible answer, so closing it counts as pressing that
    // button. Cancel is left for YesNoCancel and OkCancel.
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    if (buttons == MsgButtons::YesOnly) return MsgResult::Yes;
    return MsgResult::Cancel;
}

void installMessageBoxPresenter() {
    setMessagePresenter(presentMessageBox);
}

void useJapaneseSystemLocale() {
    // Only the parts Qt reads for its texts and dates; numbers in files never use the locale.
    qunsetenv("LC_ALL");
    // LC_ALL outranks the single LC_ variables, so these settings would have no effect if it were
    // still set. LANGUAGE in turn outranks LC_MESSAGES when message texts are chosen.
    qputenv("LC_TIME", "ja_JP.UTF-8");
    qputenv("LC_MESSAGES", "ja_JP.UTF-8");
    qputenv("LANGUAGE", "ja");
}

bool loadJapaneseTranslations(QApplication& app) {
    // Set before the translation is looked for, so dates and numbers follow the Japanese locale
    // even when the function returns false.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Qt does not take ownership of an installed translator. The application as parent keeps it
    // alive for as long as it is in use.
    auto* translator = new QTranslator(&app);
    if (!translator->load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

}  // namespace qe
