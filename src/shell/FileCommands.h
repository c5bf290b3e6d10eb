// The main window's file commands: their own questions and the command line (asked through
// widgets/Choosers.h, so that tests answer without any dialog) and the readers of each
// estimate-file extension.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace qe {

struct EstimateEditorState;

// TFrKuri1: the option's item index (0 or 1), or -1 when cancelled.
int ChooseCarryOver();
// The era editor, modal, with a new row prefilled (fMei1, fSa1).
void EditEra(const QString& fMei1, int fSa1);
// The program's command line, parameter 0 being the program.
QStringList CommandLine();

// Reads an estimate file into the work tables under key. Returns 1 when the file could not be
// read (after the reader's message), 2 when it belongs to another product version, else its
// format version (900 the current one; 0 for the DOS edition's files).
using EstimateReader =
    std::function<int(const QString& fileName, const QString& key, EstimateEditorState* state)>;
// The reader of a lower-case extension (".tq7"), held by the seam's wiring (shell/ShellSeam.h);
// an empty extension stands for every extension without a reader of its own.
void SetEstimateReader(const QString& extension, EstimateReader reader);
EstimateReader GetEstimateReader(const QString& extension);
void ResetEstimateReaders();

}  // namespace qe
