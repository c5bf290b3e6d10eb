// The one seam for questions and the environment: a file to open, a file to write, a folder,
// a line of text, a colour, a printer, the modal run of a dialog, the questions of the main
// window's commands, today's date, the era list, the screen's dots per inch and the runs the
// list dialogs start. The program uses its own dialogs and the machine's values; a test
// replaces members of choosers() and every dialog it drives asks those.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QColor;
class QDate;
class QDialog;
class QPrinter;
class QWidget;
class TFrmMis;

namespace qe {

struct Era;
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
    // date, the system's era list and the screen's dots per inch.
    std::function<QStringList()> commandLine;
    std::function<QDate()> today;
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
};

// The process's choosers; a member left empty asks with the program's own dialog or uses the
// machine's own value.
Choosers& choosers();
// Puts every chooser back to the program's own.
void resetChoosers();

// The questions, through choosers().
QString ChooseOpenFile(const FileQuestion& q);
QString ChooseSaveFile(const FileQuestion& q);
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);
bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& text);
int RunModal(QDialog& dialog);
QColor ChooseColor(const QColor& current);
QDate CurrentDate();
// The screen's dots per inch, whole; otherwise when no member answers.
int ScreenDotsPerInch(int otherwise);

// A modal run for tests: dialogs of type D go to answer, any other is cancelled.
template <class D, class F>
std::function<int(QDialog&)> AnswerDialogs(F answer) {
    return [answer](QDialog& dialog) mutable {
        D* d = dynamic_cast<D*>(&dialog);
        return d ? int(answer(*d)) : 0;
    };
}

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
