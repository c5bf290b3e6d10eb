// The program block: one copy per program folder, the splash while the data module starts,
// the main window, the message loop, and the clean-up on every path.
#pragma once
#include <functional>
#include <memory>

#include "shell/ShellDataModule.h"

class QApplication;
class TFrmMain;
class TFrmSpr;

namespace qe {

struct StartUpHooks {
    // Creates the data module while the splash is shown; its Tag tells the outcome. The
    // environment check (TFrmSpr::CheckAlias) is its first step.
    std::function<std::unique_ptr<IShellDataModule>(TFrmSpr& splash)> createDataModule;
    // Called with the new main window before the message loop, to wire later units.
    std::function<void(TFrmMain&)> mainWindowCreated;
    // The message loop; QApplication::exec when empty.
    std::function<int()> runLoop;
};

// Returns the process exit code: 1 when the start failed (after its message), else the message
// loop's. A second copy of the same user ends at once with 0 and shows nothing; a start on a
// folder another user's copy holds says so and ends with 1.
int RunProgram(QApplication& app, const StartUpHooks& hooks);

}  // namespace qe
