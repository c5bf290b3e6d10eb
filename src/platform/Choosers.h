// The platform's seam. The questions and the environment: a file to open, a file to write, a
// folder, a line of text, a colour, a printer, the modal run of a dialog, the report slots,
// the set count and take-over of a line, the main window's questions; today's date and the
// clock, the command line, the era list and the screen's dots per inch. Every member starts
// empty, and an empty member asks with the program's own dialog or uses the machine's own
// value (widgets/Choosers.h asks the dialogs); a test replaces members of choosers() and every
// part of the program it drives asks those. Apart from them, the wiring the program puts in
// at its start: the message box and the desktop's opener of addresses.
//
// Each folder above keeps its own questions and test steps in a seam beside its types (the
// data module's, the store's, the lists', the masters', the editor's), held by SeamOf<T>():
// resetChoosers() empties every such seam and ChoosersScope puts every one back.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Msg.h"

class QColor;
class QDate;
class QDateTime;
class QDialog;
class QPrinter;
class QScreen;
class QUrl;
class QWidget;

namespace qe {

struct Era;

// A file question. filter is in Qt's form ("説明 (*.csv);;..."); proposed is a name or a
// full path; defaultSuffix has no dot.
struct FileQuestion {
    QWidget* parent = nullptr;  // nullptr: the active window
    QString title{};
    QString folder{};
    QString proposed{};
    QString filter{};
    QString defaultSuffix{};
};

struct Choosers {
    // An existing file; empty when cancelled.
    std::function<QString(const FileQuestion& q)> openFile;
    // A file to write (the dialog asks before overwriting); empty when cancelled.
    std::function<QString(const FileQuestion& q)> saveFile;
    // A folder; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> folder;
    // A one-line input box that starts with text; false when cancelled (text unchanged).
    std::function<bool(QWidget* parent, const QString& title, const QString& prompt, QString& text)>
        inputText;
    // Shows a dialog modally and returns its result (QDialog::exec).
    std::function<int(QDialog& dialog)> runModal;
    // A colour starting at current; an invalid colour when cancelled.
    std::function<QColor(const QColor& current)> color;
    // The printer dialog on printer; true when confirmed.
    std::function<bool(QPrinter& printer, QWidget* parent)> printer;
    // The report slots to print (TFrSelRep) among items; true after OK with checks set.
    std::function<bool(std::array<bool, 10>& checks, const QStringList& items)> reports;
    // The set count of a set line; false when cancelled.
    std::function<bool(double& count)> setCount;
    // Takes the line's figures over from construction item fromKouNo into toKouNo; true for
    // yes. Empty asks with the confirmation box.
    std::function<bool(const QString& misNo, int fromKouNo, int toKouNo)> takeOver;

    // The main window's questions: the carry-over (TFrKuri1: the option's item index, -1 when
    // cancelled) and the era editor with a new row prefilled (fMei1, fSa1).
    std::function<int()> carryOver;
    std::function<void(const QString& fMei1, int fSa1)> editEra;

    // The environment: the program's command line (parameter 0 being the program), today's
    // date, the clock, the system's era list and the screen's dots per inch.
    std::function<QStringList()> commandLine;
    std::function<QDate()> today;
    // The moment a backup folder, a save or a print is stamped with.
    std::function<QDateTime()> now;
    std::function<QList<Era>()> eras;
    std::function<int()> screenDpi;
};

// What the program puts in once at its start and a test replaces for its run, apart from the
// questions: resetChoosers() leaves it alone.
struct Wiring {
    // The message box of showMessage (platform/Msg.h); empty: said on stderr, answered with
    // the first button (command-line tools).
    MessagePresenter message;
    // Opens an address in the desktop's handler (platform/Mail.h); empty: the desktop's own.
    std::function<bool(const QUrl& url)> openUrl;
};
Wiring& wiring();

// The process's choosers; a member left empty asks with the program's own dialog or uses the
// machine's own value.
Choosers& choosers();
// Empties every member of every seam: the program's own again.
void resetChoosers();

// The environment, through choosers(): today, now, and the screen's dots per inch (otherwise
// when no member answers).
QDate CurrentDate();
QDateTime CurrentDateTime();
int ScreenDotsPerInch(int otherwise);
// The screen's logical dots per inch: the member's answer when it gives one above 0, else the
// screen `on` (the primary screen without one), 96 outside a GUI application or without a
// screen; times the screen's device pixel ratio with devicePixels.
double ScreenDpi(const QScreen* on = nullptr, bool devicePixels = false);

namespace seam_detail {
struct Slot {
    std::function<std::shared_ptr<const void>()> save;
    std::function<void(const void* saved)> restore;
    std::function<void()> reset;
};
// Adds a seam at its first use; the seams are reset and restored in that order.
void AddSeam(Slot slot);
}  // namespace seam_detail

// The process's one T, a seam struct whose members start as T{} has them.
template <class T>
T& SeamOf() {
    static T value{};
    static const bool added = [] {
        seam_detail::AddSeam(
            {[] { return std::shared_ptr<const void>(std::make_shared<const T>(value)); },
             [](const void* saved) { value = *static_cast<const T*>(saved); },
             [] { value = T{}; }});
        return true;
    }();
    (void)added;
    return value;
}

// Puts every seam back as it was when a scope ends (a seam first used inside the scope is
// emptied).
class ChoosersScope {
  public:
    ChoosersScope();
    ~ChoosersScope();
    ChoosersScope(const ChoosersScope&) = delete;
    ChoosersScope& operator=(const ChoosersScope&) = delete;

  private:
    std::vector<std::shared_ptr<const void>> mSaved;
};

}  // namespace qe
