// Seams of the main window's file commands: the questions of their own (carry-over, the era
// editor; files go through widgets/Choosers.h), the command line, the readers of each estimate-file
// extension and the full recalculation they run. The program uses the defaults; tests answer
// without any dialog.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace qe {

struct EstimateEditorState;

struct FileCommandHooks {
    // TFrKuri1: the option's item index (0 or 1), or -1 when cancelled.
    std::function<int()> chooseCarryOver;
    // The era editor, modal, with a new row prefilled (fMei1, fSa1).
    std::function<void(const QString& fMei1, int fSa1)> editEra;
    // The program's command line, parameter 0 being the program.
    std::function<QStringList()> commandLine;
};

FileCommandHooks& fileCommandHooks();
// Puts every hook back to the program's own.
void resetFileCommandHooks();

// Reads an estimate file into the work tables under key. Returns 1 when the file could not be
// read (after the reader's message), 2 when it belongs to another product version, else its
// format version (900 the current one; 0 for the DOS edition's files).
using EstimateReader =
    std::function<int(const QString& fileName, const QString& key, EstimateEditorState* state)>;
// The reader of a lower-case extension (".tq7"); an empty extension stands for every
// extension without a reader of its own.
void SetEstimateReader(const QString& extension, EstimateReader reader);
EstimateReader GetEstimateReader(const QString& extension);
void ResetEstimateReaders();

}  // namespace qe
