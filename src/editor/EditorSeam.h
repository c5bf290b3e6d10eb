// The estimate window's seam (platform/Choosers.h tells how the seams go). Its questions: the
// window's master choosers; an empty member asks with what the main window wired in, or with
// the built-in dialog; resetChoosers() empties them. Apart from them, its wiring: the main
// window it reports to, the master choosers the main window puts in, the answerer of the edit
// commands' options that a test installs for its run, and the engine routines it calls.
#pragma once
#include <functional>
#include <optional>

#include "editor/EditQuestions.h"
#include "editor/MisHost.h"
#include "platform/Choosers.h"

class TFrmMis;

namespace qe {

using PrintHeaderChooser = std::function<std::optional<int>(TFrmMis& window)>;
using MasterChooser = std::function<bool(TFrmMis& window)>;

struct EditorChoosers {
    // The print header ("明細印刷ﾍｯﾀﾞ選択": the chosen code, 0 for "自動", nothing when
    // cancelled), the condition names ("条件名選択": true after OK, the header filled in) and
    // the print layout ("印刷レイアウト選択": true after OK).
    PrintHeaderChooser printHeader;
    MasterChooser conditionNames;
    MasterChooser layout;
};

inline EditorChoosers& editorChoosers() {
    return SeamOf<EditorChoosers>();
}

struct EditorWiring {
    // The main window; nullptr: a plain default (misHost()).
    IMisHost* host = nullptr;
    // Where to paste, the options of the full recalculation and of the zero-line deletion, as
    // a test scripts them for its run; nullptr asks with the built-in dialogs (EditQuestions()).
    IEditQuestions* edit = nullptr;
    // The master choosers with the main window's dialogs; empty without one.
    PrintHeaderChooser printHeader;
    MasterChooser conditionNames;
    // The engine routines (misEngine()).
    MisEngine engine = DefaultMisEngine();
};

EditorWiring& editorWiring();

// The window's master choosers: the question member when set, else the wired dialog; empty
// when neither is there.
inline const PrintHeaderChooser& PrintHeaderChooserOf() {
    return editorChoosers().printHeader ? editorChoosers().printHeader : editorWiring().printHeader;
}
inline const MasterChooser& ConditionNamesChooserOf() {
    return editorChoosers().conditionNames ? editorChoosers().conditionNames
                                           : editorWiring().conditionNames;
}

}  // namespace qe
