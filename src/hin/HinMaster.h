// The item master as the item screen edits it, without the screen: the two item cursors, the
// rules that keep codes, change dates and set rows right when an item is posted or deleted, the
// class renumbering, and the state the row tools share with those rules. Whoever shows the
// items hears of changes through HinNotifier.
#pragma once
#include <QString>
#include <cstdint>

#include "db/Table.h"

namespace qe {
class TFrmDbm;
}

namespace qe::masters {

// What the engine tells whoever shows the item master; every call may do nothing.
class HinNotifier {
  public:
    // Work that takes a while begins (true) or ends (false).
    virtual void Busy(bool on) { (void)on; }
    // Item rows changed under the cursors: views of them read again.
    virtual void ItemsReloaded() {}
    // The number of items may have changed.
    virtual void CountChanged() {}
    // Set rows changed.
    virtual void SetRowsChanged() {}
    // An item has just become a set; its rows are yet to be entered.
    virtual void SetCreated() {}
    // The class the shown items are limited to, 0 for every class.
    virtual int ChosenClass() const { return 0; }

  protected:
    ~HinNotifier() = default;
};

// Busy for the length of a scope.
class HinBusy {
  public:
    explicit HinBusy(HinNotifier& n) : mNotifier(n) { mNotifier.Busy(true); }
    ~HinBusy() { mNotifier.Busy(false); }
    HinBusy(const HinBusy&) = delete;
    HinBusy& operator=(const HinBusy&) = delete;

  private:
    HinNotifier& mNotifier;
};

class HinMaster {
  public:
    // Cursors on the data module's item-master database; a null notifier hears nothing.
    explicit HinMaster(TFrmDbm& dbm, HinNotifier* notifier = nullptr);
    HinMaster(const HinMaster&) = delete;
    HinMaster& operator=(const HinMaster&) = delete;

    TFrmDbm& Dbm() const { return mDbm; }
    HinNotifier& Notifier() const { return *mNotifier; }

    // TblHin carries the item rules, TblHin2 none.
    db::Table TblHin, TblHin2;

    // 1 while the row tools' undo files hold the last change; a row posted or deleted by hand
    // makes it 0.
    int16_t UndoSw = 0;
    // The code the current insert began at, and the last key of the grid (40: Down).
    int32_t InsCD = 0;
    int16_t LastKey = 0;
    // Set while a clear empties the change date: the post leaves fDate1 alone.
    bool FClearDate = false;
    // The change date a row tool stamps on every row it posts, taken once for the whole run
    // (0: the rule reads today's date at each post).
    double ToolDate = 0;
    // The row before the current edit or delete.
    int32_t OldHinCD = 0;
    QString OldSetFlg;

    // Opens both cursors and puts the item rules on TblHin.
    void Open();
    // The rules of TblHin: code checks, the code proposal of an insert, the change date, and
    // the set rows that follow a posted or deleted item.
    void AttachItemRules();
    // Every item of the old class takes the same number in the new class; an item already
    // holding a target code goes first, with its set rows. Runs in the caller's transaction.
    void ClassCodeChange(int oldClass, int newClass);

  private:
    void proposeCode();
    void afterItemPost();
    void afterItemDelete();

    TFrmDbm& mDbm;
    HinNotifier* mNotifier;
};

}  // namespace qe::masters
