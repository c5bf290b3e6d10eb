// The main window's seam (platform/Choosers.h tells how the seams go). Its questions are the
// platform's (the carry-over, the era editor, the command line); here is its wiring, which
// tests replace for their run and resetChoosers() leaves alone: the reader of each
// estimate-file extension, and the starter and folder of the sibling programs.
#pragma once
#include <QString>
#include <map>

#include "shell/FileCommands.h"
#include "shell/SiblingTools.h"

namespace qe {

struct ShellWiring {
    // By lower-case extension; empty: the formats' own readers (filled on first use).
    std::map<QString, EstimateReader> readers;
    // Empty: the program is started detached.
    ProcessLauncher launcher;
    // Empty: the executable's folder.
    QString siblingFolder;
};

ShellWiring& shellWiring();

}  // namespace qe
