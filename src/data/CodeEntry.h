// The code column of the line grid: what a typed text means in the current code-entry mode
// (a construction-item number, an item class, an item code, a special row or a part-number
// search), the refusals, and the take-over question when a link line changes its item.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/TextMatch.h"

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db
class TFrmDbm;

// The answer to "明細データを引き継ぎますか？" and the change it is about.
struct TakeOverState {
    int16_t ans = -1;  // -1 none, 0 no, 1 yes
    int fromKouNo = 0, toKouNo = 0;
    QString misNo;
    void clear() { *this = TakeOverState{}; }
};

// Asks the take-over question through choosers().takeOver; true for yes. Without one it asks
// with the confirmation box.
bool AskTakeOver(const QString& misNo, int fromKouNo, int toKouNo);

// How a typed part number is compared with the master's, whether the guide searches or not.
inline constexpr MatchRule kHinbanRule = MatchRule::AsciiCaseFold;

// The item and line fields that hold codes typed half-width: the part number, the web address
// and the two outside codes. What comes into them in full width is taken as ASCII, so that a
// part number typed in a line's code finds its item.
bool HalfWidthCodeField(const QString& field);

// Item codes whose part number begins with text under kHinbanRule (no pattern: wildcard
// characters in the text are plain characters).
std::vector<int> SearchItemsByHinban(TFrmDbm& dbm, const QString& text);

// What the window keeps of code entry from one entry to the next, as code entry reads it.
struct CodeEntryState {
    // KouFLG: 0 a number is a construction-item number, 1 a class or an item code, 2 an item
    // code.
    int8_t mode = 1;
    TakeOverState takeOver;
    QString misNo;
};

// What an entry comes to; the window applies it to its grid and its guide.
struct CodeEntryOutcome {
    // The code to store (fHinCD := code, which runs the field's validation); none: the field
    // keeps its value.
    std::optional<int> code;
    int8_t mode = 1;         // the code-entry mode afterwards
    TakeOverState takeOver;  // the take-over state afterwards
    bool refused = false;    // refused after its message: the cursor stays in its column
    bool abandoned = false;  // abandoned silently after its message (the window aborts)
    // The column to return to after the material guide (PrevIX).
    enum class Return { Keep, None, Here } returnColumn = Return::Keep;
    int help = -1;  // the input help to show; -1 none
    // The material guide: a part-number search to run (empty: none), then, when the guide is
    // visible, the class or item to show (0: none).
    QString guideSearch;
    int guideShows = 0;
};

// The OnSetText of fHinCD: what text means in the state's mode. ken stands on the estimate's
// header. The take-over question is asked here (AskTakeOver); a refusal shows its message.
CodeEntryOutcome HinCDSetText(const db::Field& fHinCD, const QString& text,
                              const CodeEntryState& st, db::Table& ken, TFrmDbm& dbm);

}  // namespace qe

namespace qe {

// The mode the code column starts in when it is entered. editWithCode: the line is in edit
// state and has a code; kouNo the shown item; yusen the header's fYusen.
int8_t CodeEntryModeOnEnter(int8_t current, bool editWithCode, int code, int kouNo,
                            const QString& yusen);

}  // namespace qe
