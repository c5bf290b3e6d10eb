// The code column of the line grid: what a typed text means in the current code-entry mode
// (a construction-item number, an item class, an item code, a special row or a part-number
// search), the refusals, and the take-over question when a link line changes its item.
#pragma once
#include <QString>
#include <cstdint>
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

// The material guide as code entry uses it; the guide itself comes later. Without one, a
// part-number search runs on the item master directly.
class IMaterialGuide {
  public:
    virtual ~IMaterialGuide() = default;
    virtual bool Visible() const { return false; }
    virtual void DisplayMod(int mode) { (void)mode; }
    // F1 on the code column: the guide is shown and its visible list takes the focus.
    virtual void ShowList() {}
    // F5 on the code column in item-code mode: the guide's button SpChg switches its view.
    virtual void SpChgClick() {}
    // The item master changed under the guide: its item table and open item lists re-read.
    virtual void RefreshItems() {}
    // Codes of the items whose part number the text selects.
    virtual std::vector<int> SearchHinban(const QString& text) = 0;
};

// How a typed part number is compared with the master's, whether the guide searches or not.
inline constexpr MatchRule kHinbanRule = MatchRule::AsciiCaseFold;

// Item codes whose part number begins with text under kHinbanRule (no pattern: wildcard
// characters in the text are plain characters).
std::vector<int> SearchItemsByHinban(TFrmDbm& dbm, const QString& text);

struct CodeEntryState {
    int8_t& mode;  // KouFLG
    int& errIX;
    int8_t& prevIX;
    int& tag;  // the code field's tag
    TakeOverState& takeOver;
    QString misNo;
    int currentColumn = 0;  // the grid's column index, for a refusal
    db::Table& ken;         // on the header
};

// The OnSetText of fHinCD. An accepted code is stored with fHinCD := code, which runs the
// field's validation; a refusal shows its message and sets errIX to the current column.
void HinCDSetText(db::Field& fHinCD, const QString& text, CodeEntryState& st, TFrmDbm& dbm,
                  IMaterialGuide* guide);

}  // namespace qe

namespace qe {

// The mode the code column starts in when it is entered. editWithCode: the line is in edit
// state and has a code; kouNo the shown item; yusen the header's fYusen.
int8_t CodeEntryModeOnEnter(int8_t current, bool editWithCode, int code, int kouNo,
                            const QString& yusen);

}  // namespace qe
