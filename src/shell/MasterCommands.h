// How the main window shows a master editor or chooser: modally by default; tests and the
// screen checks put their own runner in, which acts on the dialog and returns its result.
#pragma once
#include <QDialog>
#include <functional>

namespace qe {

using MasterDialogRunner = std::function<int(QDialog& dialog)>;
MasterDialogRunner& masterDialogRunner();

}  // namespace qe
