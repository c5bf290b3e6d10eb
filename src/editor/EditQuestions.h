// The questions the edit commands of the estimate window ask before a bulk change: where to
// paste, the options of the full recalculation and of the zero-line deletion. They go through
// one installable chooser, so that the dialogs can be replaced and tests answer without any
// window; the built-in chooser shows small modal dialogs through the window's host.
#pragma once
#include <cstdint>

namespace qe {

// "再計算": cancelled, or the compound-price option myFukuSW (0 leaves compound prices alone,
// 1 master values, 2 master values or input values where the master value is 0, 3 input values).
struct RecalcOptions {
    bool accepted = false;
    int16_t myFukuSW = 0;
};

// "明細行削除": cancelled, or which zero lines go (CbSu "見積数量=0", CbTan "見積単価=0").
struct ZeroLineOptions {
    bool accepted = false;
    bool zeroQuantity = true;
    bool zeroPrice = false;
};

// "貼り付けｵﾌﾟｼｮﾝ" on the last line: after it (OK) or before it (anything else).
enum class PastePlace { AfterLast, BeforeCurrent };

class IEditQuestions {
  public:
    virtual ~IEditQuestions() = default;
    virtual RecalcOptions AskRecalcOptions();
    virtual ZeroLineOptions AskZeroLineOptions();
    virtual PastePlace AskPastePlace();
};

// The chooser of the editor's seam (editor/EditorSeam.h; the built-in one when none); Set
// returns the previous one and nullptr puts the built-in one back.
IEditQuestions& EditQuestions();
IEditQuestions* SetEditQuestions(IEditQuestions* questions);

}  // namespace qe
