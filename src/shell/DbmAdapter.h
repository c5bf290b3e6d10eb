// The data module as the program block and the main window see it.
#pragma once
#include <memory>

#include "shell/ShellDataModule.h"

class TFrmSpr;

namespace qe {

// The start-up of the data module, as the program block runs it while the splash shows: the
// installer's defaults, then the data module, whose first step is the splash's environment
// check. The result's Tag tells the outcome.
std::unique_ptr<IShellDataModule> CreateDataModule(TFrmSpr& splash);

}  // namespace qe
