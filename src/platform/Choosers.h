// The one seam for questions and the environment: a file to open, a file to write, a folder,
// a line of text, a colour, a printer, the modal run of a dialog, the labour factor, the
// take-over and set count of a line, the master choosers of the estimate window and the
// questions of the main window's commands; today's date and the clock, the command line, the
// era list and the screen's dots per inch; the runs the list dialogs start and the steps tests
// interrupt. Every member starts empty, and an empty member asks with the program's own dialog
// or uses the machine's own value (widgets/Choosers.h asks the dialogs); a test replaces
// members of choosers() and every part of the program it drives asks those. Only the types are
// named here: the folders that own them fill and ask the members.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QColor;
class QDate;
class QDateTime;
class QDialog;
class QPrinter;
class QWidget;
class TFrmMis;

namespace qe {

struct Era;
struct KakeRequest;
struct KakeChoice;
struct EstimateBlock;
class TFrmDbm;
class EstimateList;
struct ItemListRequest;
struct ListRequest;
struct EstimateListRequest;
class TFrmQr4;
class TFrmQr7;
class TFrmQrList;
template <class Form>
struct ReportRunHooks;
enum class RunState : int;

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
    // The labour factor (TFrSelKake); empty counts as cancelled.
    std::function<KakeChoice(const KakeRequest& request)> kake;
    // Takes the line's figures over from construction item fromKouNo into toKouNo; true for
    // yes. Empty asks with the confirmation box.
    std::function<bool(const QString& misNo, int fromKouNo, int toKouNo)> takeOver;

    // The estimate window's master choosers: the print header ("明細印刷ﾍｯﾀﾞ選択": the chosen
    // code, 0 for "自動", nothing when cancelled), the condition names ("条件名選択": true after
    // OK, the header filled in) and the print layout ("印刷レイアウト選択": true after OK).
    std::function<std::optional<int>(TFrmMis& window)> printHeader;
    std::function<bool(TFrmMis& window)> conditionNames;
    std::function<bool(TFrmMis& window)> layout;

    // The main window's questions: the carry-over (TFrKuri1: the option's item index, -1 when
    // cancelled) and the era editor with a new row prefilled (fMei1, fSa1).
    std::function<int()> carryOver;
    std::function<void(const QString& fMei1, int fSa1)> editEra;

    // The environment: the program's command line (parameter 0 being the program), today's
    // date, the clock, the system's era list and the screen's dots per inch.
    std::function<QStringList()> commandLine;
    std::function<QDate()> today;
    // The moment a backup folder is named after.
    std::function<QDateTime()> now;
    std::function<QList<Era>()> eras;
    std::function<int()> screenDpi;

    // The runs the list dialogs start (in place of the report runs).
    std::function<RunState(TFrmDbm&, QPrinter*, const ItemListRequest&,
                           const ReportRunHooks<TFrmQr4>&)>
        runItemList;
    std::function<RunState(TFrmDbm&, QPrinter*, const ListRequest&,
                           const ReportRunHooks<TFrmQrList>&)>
        runList;
    std::function<RunState(TFrmDbm&, const EstimateList&, QPrinter*, const EstimateListRequest&,
                           const ReportRunHooks<TFrmQr7>&)>
        runEstimateList;
    // Runs after a set row's post or delete, before it is committed (tests make it fail).
    std::function<void()> afterSetChange;
    // Runs between opening a save's work file and locking it (tests pin two saves' order).
    std::function<void()> workFileOpened;
    // Runs after the estimate-file reader has stored each block (tests change the file there).
    std::function<void(const EstimateBlock& block)> readerStep;
};

// The process's choosers; a member left empty asks with the program's own dialog or uses the
// machine's own value.
Choosers& choosers();
// Empties every member: the program's own again.
void resetChoosers();

// The environment, through choosers(): today, now, and the screen's dots per inch (otherwise
// when no member answers).
QDate CurrentDate();
QDateTime CurrentDateTime();
int ScreenDotsPerInch(int otherwise);

// Puts the choosers back as they were when a scope ends.
class ChoosersScope {
  public:
    ChoosersScope() : mSaved(choosers()) {}
    ~ChoosersScope() { choosers() = mSaved; }
    ChoosersScope(const ChoosersScope&) = delete;
    ChoosersScope& operator=(const ChoosersScope&) = delete;

  private:
    Choosers mSaved;
};

}  // namespace qe
