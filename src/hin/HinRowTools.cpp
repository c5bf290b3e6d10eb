/*
 * Carries out bulk operations on rows of the item table and the set table: copy, cut, paste, move,
 * clear, recalculating prices and factors, replacing text, and undo. Each goes through run, which
 * posts a pending edit, holds one change date for the run and makes the cursors read again
 * afterwards. Operations that can be undone lock both tables with a BulkWrite and save old rows in
 * an UndoJournal as they go. They then finish the journal, commit the tables and commit the
 * journal, in that order. Undo replays those files while writing their mirror image, which becomes
 * the next undo file.
 */
#include "hin/HinRowTools.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "data/BulkValue.h"
#include "data/CalcFields.h"
#include "data/HinSets.h"
#include "data/QETbl.h"
#include "data/SetRow.h"
#include "data/myLib50.h"
#include "db/BulkWrite.h"
#include "db/Database.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "hin/HinClip.h"
#include "hin/HinMaster.h"
#include "platform/Choosers.h"
#include "platform/DateTime.h"
#include "platform/Msg.h"
#include "platform/SafeTextFile.h"
#include "platform/ScopeExit.h"
#include "platform/TextMatch.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// Index of the set table keyed on the child item. With an empty index name the table is instead
// keyed on fCD and then fGyo, which is what FindKey({code, gyo}) needs.
const QString kSetIndexByChild = u"fHinCD"_s;
// What every operation writes: locked from its start, so that its reads need no re-check.
const QStringList kItemFiles = {u"M10HINMEI.DB"_s, u"M9HINSET.DB"_s};

QString workFile(const char16_t* name) {
    return HinWorkFile(QString::fromUtf16(name));
}

// The undo files of one operation, and the codes already saved as changed in place: the
// first saving holds the state before the operation, so it is the only one kept.
struct UndoJournal {
    // Item records carry their kind as a character, which Undo branches on: '0' is a row that was
    // taken away, '1' a row that was added, '2' a row changed in place.
    HinClipWriter items{workFile(u"temp001.dat")};
    // Set records use the numbers 0 for a removed row, 1 for an added one and 2 for a re-keyed
    // one. A re-keyed record holds the new codes in fCD and fHinCD and the former ones in foCD and
    // foHinCD.
    HinClipWriter sets{workFile(u"setundo1.dat")};
    std::set<int> changed;
    std::optional<HinRecFields> fields;  // of the cursor last saved from

    // Must be called while the cursor stands on the row and before it is edited, since it saves
    // what the cursor shows now. Calling it again for the same code does nothing, so a row touched
    // first as a child and later as a paste target keeps its earliest state.
    void changedRow(db::Table& t) {
        if (!changed.insert(t.FieldByName(u"fCD"_s).AsInteger()).second) return;
        // Paste saves alternately from two cursors, so the field set is rebuilt whenever the
        // cursor differs from the last one. Fields of the wrong cursor would save another row.
        if (!fields || &fields->table() != &t) fields.emplace(t);
        items.writeRow(*fields, u'2');
    }
    // Runs before the table commit, so an exception here means the tables are not committed
    // either. Commit comes after it, so a failed table commit never gets as far as committing new
    // undo files.
    void finish() {
        items.Finish();
        sets.Finish();
    }
    void commit() {
        items.Commit();
        sets.Commit();
    }
};

// Turns a failed copy into an AppError, so the caller's run takes its failure path instead of
// carrying on with an old file.
void copyOver(const QString& from, const QString& to) {
    if (QString error; !CopyFileOver(from, to, &error)) throw AppError(error);
}

// The set rows whose first key on index is key, in that index's order, as records of kind 0.
std::vector<TSetRowRec> setRowsKeyed(db::Table& sets, const QString& index, int key) {
    std::vector<TSetRowRec> rows;
    const db::TableScope scope(sets, index);
    sets.SetRange({key}, {key});
    for (sets.First(); !sets.Eof(); sets.Next()) {
        TSetRowRec r;
        // ReadSetRow is given no cursor, and neither is WriteSetRow. Passing a different table as
        // sets would therefore move the range but not the place the record is read from.
        ReadSetRow(r);
        rows.push_back(r);
    }
    return rows;
}

// The rows of a set in row order.
std::vector<TSetRowRec> rowsOfSet(db::Table& sets, int code) {
    return setRowsKeyed(sets, {}, code);
}

// The set rows that name an item as child.
std::vector<TSetRowRec> rowsWithChild(db::Table& sets, int child) {
    return setRowsKeyed(sets, kSetIndexByChild, child);
}

// Orders by set code, then row number, and drops repeats of the same key, keeping the first. The
// sort has to come first because unique only removes neighbours.
void sortByKey(std::vector<TSetRowRec>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TSetRowRec& a, const TSetRowRec& b) {
        return std::pair(a.fCD, a.fGyo) < std::pair(b.fCD, b.fGyo);
    });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const TSetRowRec& a, const TSetRowRec& b) {
                               return a.fCD == b.fCD && a.fGyo == b.fGyo;
                           }),
               rows.end());
}

// A set's rows numbered 1, 2, 3 ... in their order.
void renumberSet(db::Table& sets, int code) {
    // The row numbers are collected before any is changed, because fGyo is part of the key being
    // walked. The cursor must be on the index by fCD and fGyo, as the FindKey below passes both.
    std::vector<int> rows;
    sets.SetRange({code}, {code});
    for (sets.First(); !sets.Eof(); sets.Next()) rows.push_back(sets.FieldByName(u"fGyo"_s).AsInteger());
    sets.CancelRange();
    // Each row takes the lowest free number, lowest row first, so no two rows share a key.
    int next = 1;
    // With rows 1, 2 and 4, the first two already match next and are left alone, and 4 becomes 3.
    for (const int gyo : rows) {
        if (gyo != next && sets.FindKey({code, gyo})) {
            sets.Edit();
            sets.FieldByName(u"fGyo"_s).SetAsInteger(next);
            sets.Post();
        }
        ++next;
    }
}

// Every row of the set at or above gyo one number up, the last row first.
void openGap(db::Table& sets, int code, int gyo) {
    // Like renumberSet, this collects the numbers first and needs the index by fCD and fGyo.
    // Opening a gap at 2 in rows 1, 2, 3 turns 3 into 4 and then 2 into 3; starting from the low
    // end would put 2 on the key that 3 still holds.
    std::vector<int> rows;
    sets.SetRange({code}, {code});
    for (sets.First(); !sets.Eof(); sets.Next()) {
        const int g = sets.FieldByName(u"fGyo"_s).AsInteger();
        if (g >= gyo) rows.push_back(g);
    }
    sets.CancelRange();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!sets.FindKey({code, *it})) continue;
        sets.Edit();
        sets.FieldByName(u"fGyo"_s).SetAsInteger(*it + 1);
        sets.Post();
    }
}

// Leaves the cursor on the new row once posted. Undo and Paste rely on this when they call
// ReadSetRow straight afterwards to journal the row.
void appendSetRow(db::Table& sets, const TSetRowRec& rec) {
    sets.Append();
    WriteSetRow(rec, true);
    sets.Post();
}

// The picture bytes into fImage, or an empty picture.
void putPicture(db::Table& items, const QByteArray& picture) {
    db::Field& image = items.FieldByName(u"fImage"_s);
    if (picture.isEmpty())
        image.Clear();
    else
        image.SetAsBytes(picture);
}

// Decides which fields are given 0 instead of being emptied: Clear uses it for ticked fields, and
// Paste to fill numbers that are still null.
bool isNumberField(db::FieldType t) {
    using db::FieldType;
    return t == FieldType::Number || t == FieldType::Short || t == FieldType::LongInt ||
           t == FieldType::Money;
}

// One field and its place in the fixed clipboard record. The places adjoin: fMei starts at 6 and
// is 81 wide, so fTani starts at 87, and its 5 bytes lead to fTanka at 92. Only text uses the
// width when read. Paste indexes kPasteSlots by box number, so entries must keep the order of the
// boxes, and those without a field hold the place of the picture and the date.
struct ClipFieldSlot {
    const char16_t* field;
    char type;  // 't' text, 'd' double, 's' 16-bit
    int off;
    int width;
};
// What each paste box writes, from where in the record.
const ClipFieldSlot kPasteSlots[] = {
    {u"fMei", 't', 6, 81},       {u"fTani", 't', 87, 5},     {u"fTanka", 'd', 92, 8},
    {u"fGenka", 'd', 100, 8},    {u"fKake1", 'd', 108, 8},   {u"fKake2", 'd', 116, 8},
    {u"fHinsyu", 's', 148, 2},   {u"fHinban", 't', 150, 65}, {u"fURL", 't', 259, 129},
    {nullptr, 0, 0, 0},  // the picture
    {u"fKake3", 'd', 124, 8},    {u"fKake4", 'd', 132, 8},   {u"fKake5", 'd', 140, 8},
    {u"fTiiki", 't', 215, 21},   {u"fExpCD1", 't', 392, 33}, {u"fExpCD2", 't', 425, 19},
    {u"fRi1", 's', 444, 2},      {u"fRi2", 's', 446, 2},     {u"fHokyu", 'd', 448, 8},
    {u"fTeika", 'd', 456, 8},    {u"fHinSu1", 'd', 464, 8},  {nullptr, 0, 0, 0},  // the date
};
// Written whatever is ticked (the colour and the set flag have rules of their own).
const ClipFieldSlot kPasteAlways[] = {
    {u"fType1", 't', 240, 1}, {u"fLMode", 's', 241, 2}, {u"fPen", 's', 243, 2},
    {u"fLine", 's', 245, 2},  {u"fClip", 's', 247, 2},  {u"fSymbol", 't', 249, 9},
};

void putSlot(db::Table& items, const HinClipRec& rec, const ClipFieldSlot& s) {
    db::Field& f = items.FieldByName(QString::fromUtf16(s.field));
    const FixedRecord r = rec.rec();
    switch (s.type) {
        case 't': f.SetAsString(r.text(s.off, s.width)); break;
        case 'd': f.SetAsFloat(r.f64(s.off)); break;
        default: f.SetAsInteger(r.i16(s.off)); break;
    }
}

// Clear uses the same index for its tick boxes, for this table and for the cast to ClearField, so
// the order here must match that enumeration. A name inserted in the middle would clear the wrong
// column.
const char16_t* const kClearFieldNames[] = {
    u"fMei",   u"fTani",   u"fTanka",  u"fGenka", u"fKake1", u"fKake2", u"fHinsyu", u"fHinban",
    u"fColor", u"fURL",    u"fImage",  u"fKake3", u"fKake4", u"fKake5", u"fTiiki",  u"fExpCD1",
    u"fExpCD2", u"fRi1",   u"fRi2",    u"fHokyu", u"fTeika", u"fHinSu1", u"fDate1",
};

}  // namespace

// Accepts whole numbers only, with blanks around them allowed and a minus sign too; "12.5" and an
// empty text throw. Callers test for an empty percentage first, since they give it a meaning of
// its own.
int PercentOf(const QString& text) {
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    if (!ok) throw AppError(u"'%1' は整数ではありません"_s.arg(text));
    return p;
}

// Takes a percentage of a price and rounds it as mode says. digits 0 or less keeps one decimal, 1
// gives a whole amount, and from 2 up it rounds at the tens, hundreds and so on. For example 1200
// at 80 percent is 960; with digits 3 the position is 2 and the unit 100, so 960 is rounded at the
// hundreds.
double PriceValue(double source, int percent, int digits, int mode) {
    const Currency v = MulDivCurrency(Currency::fromDouble(source), percent, 100);
    if (v.raw() == 0) return 0;
    if (digits <= 0) return RoundAmount(mode, 1, v);
    if (digits == 1) return RoundAmount(mode, 0, v);
    const int position = digits - 1;  // 10 ... 10,000,000
    int64_t unit = Currency::kScale;
    for (int i = 0; i < position; ++i) unit *= 10;
    // Only amounts above the unit are rounded at that position. With digits 3, an amount of 100 or
    // less, or a negative one, falls through and keeps one decimal.
    if (v.raw() > unit) return RoundToPosition(mode, position, v).toDouble();
    return RoundAmount(mode, 1, v);
}

// The factor counterpart of PriceValue, where digits counts the other way: 1 leaves three
// decimals, 2 two, 3 one, and 4 or more a whole number. With digits 2, a factor of 0.8 at 90
// percent gives 0.72, which already fits its two decimals.
double FactorValue(double source, int percent, int digits, int mode) {
    const Currency s = Currency::fromDouble(source);
    if (digits <= 0) return ScaledFactor(s, percent, mode).toDouble();
    const int decimals = std::max(0, 4 - digits);  // 0.001, 0.01, 0.1, whole
    return RoundAmount(mode, decimals, MulDivCurrency(s, percent, 100));
}

HinRowTools::HinRowTools(HinMaster& master) : mMaster(master), mDbm(master.Dbm()) {}

// The frame of every operation: pending edits posted, busy, quiet grid; afterwards, and after a
// failure, every cursor reads the table again. A failure puts the undo switch back.
template <class Work>
void HinRowTools::run(bool writesUndo, Work&& work) {
    const HinBusy busy(mMaster.Notifier());
    db::Table& items = mMaster.TblHin;
    // The pending edit is posted before ToolDate is set, so it does not take part in the run's
    // shared date.
    if (items.Editing()) items.Post();
    const int16_t undoSw = mMaster.UndoSw;
    // Every row of the run gets the same change date, read once: the clock's time-zone look-up
    // would otherwise run on every post.
    mMaster.ToolDate = toTDateTime(CurrentDate());
    const ScopeExit today([this] { mMaster.ToolDate = 0; });
    // Shared by the success and failure paths. The set table is closed and put back on its default
    // index, while the item cursors are refreshed only if open. The notifications come last, so
    // listeners find cursors that have already been read again.
    auto reread = [&] {
        mDbm.TblSet.Close();
        mDbm.TblSet.SetIndexName({});
        if (mMaster.TblHin2.Active()) mMaster.TblHin2.Refresh();
        if (mDbm.TblHin.Active()) mDbm.TblHin.Refresh();
        if (items.Active()) items.Refresh();
        HinNotifier& n = mMaster.Notifier();
        n.ItemsReloaded();
        n.CountChanged();
        n.SetRowsChanged();
    };
    try {
        // Ends with the try block, on success and on an exception alike, so the grid is no longer
        // held quiet when reread refreshes and notifies.
        const db::QuietControls quiet(items, items.Active());
        work();
    } catch (...) {
        // When this handler runs, the locals of work have already been destroyed, including a
        // BulkWrite that was not committed.
        mMaster.UndoSw = undoSw;
        try {
            // The row that failed keeps its edit in the cursor; it must never be posted later.
            for (db::Table* t : {&items, &mMaster.TblHin2, &mDbm.TblHin, &mDbm.TblSet})
                if (t->Editing()) t->Cancel();
            reread();
        } catch (...) {
        }
        // Passes on the original error. Anything thrown by the cancelling or rereading above was
        // swallowed so that it could not take its place.
        throw;
    }
    if (writesUndo) mMaster.UndoSw = 1;
    reread();
}

// Writes the chosen items and the rows of the chosen sets to the clipboard files, and with cut
// also journals and deletes them. Codes that no longer exist are skipped. An item's fSetFlg is "1"
// for a set and "2" for an item used as a child in one.
void HinRowTools::writeClipboard(const std::vector<int>& codes, bool cut) {
    db::Table& items = mMaster.TblHin2;
    db::Table& sets = mDbm.TblSet;
    const db::TableScope itemScope(items, {});
    HinClipWriter clip(workFile(u"temphin.dat"));
    HinClipWriter clipSets(workFile(u"temphinset.dat"));
    // The sets in the selection are gathered up front, because a child may come before its set in
    // codes. When set 1001 and its child 1005 are both cut, their shared row is saved with the set
    // and passed over when 1005 is reached.
    std::set<int> selectedSets;
    for (const int code : codes)
        if (items.FindKey({code}) && items.FieldByName(u"fSetFlg"_s).AsString() == u"1"_s)
            selectedSets.insert(code);

    std::unique_ptr<UndoJournal> journal;
    std::unique_ptr<db::BulkWrite> tx;
    // A plain copy takes no lock and leaves the undo files alone; from here on, the existence of
    // journal is what marks a cut.
    if (cut) {
        journal = std::make_unique<UndoJournal>();
        tx = std::make_unique<db::BulkWrite>(mDbm.DbHin, kItemFiles);
    }
    std::vector<TSetRowRec> removed;
    std::vector<int> found;
    db::Table& children = mDbm.TblHin;
    const db::TableScope childScope(children, {});
    for (const int code : codes) {
        if (!items.FindKey({code})) continue;
        found.push_back(code);
        clip.writeRow(items, u'0');
        const QString flag = items.FieldByName(u"fSetFlg"_s).AsString();
        const std::vector<TSetRowRec> own =
            flag == u"1"_s ? rowsOfSet(sets, code) : std::vector<TSetRowRec>{};
        for (const TSetRowRec& r : own) clipSets.writeSetRow(r);
        if (!journal) continue;
        // A child that is itself in the selection can end up with both a '0' and a '2' record.
        // Undo puts the '0' rows back before it looks at the '2' rows, so the second finds its
        // row.
        journal->items.writeRow(items, u'0');
        if (flag == u"1"_s) {
            removed.insert(removed.end(), own.begin(), own.end());
            // Deleting the set may clear its children's flags.
            for (const TSetRowRec& r : own)
                if (children.FindKey({r.fHinCD})) journal->changedRow(children);
        } else if (flag == u"2"_s) {
            for (const TSetRowRec& r : rowsWithChild(sets, code))
                if (!selectedSets.count(r.fCD)) removed.push_back(r);
        }
    }
    if (journal) {
        // In key order, so that putting them back opens each gap where it was.
        sortByKey(removed);
        for (TSetRowRec r : removed) {
            r.kind = 0;
            journal->sets.writeSetRow(r);
        }
        // Deleting waits until every chosen row has been saved. A deletion can change the flags of
        // other items, and one saved after that would come back with the wrong flag.
        for (const int code : found)
            if (items.FindKey({code})) HinDelKeepSets(mDbm, items);
        // All four files are finished before the tables are committed and committed after them. A
        // copy skips this block and needs only the two commits at the end.
        clip.Finish();
        clipSets.Finish();
        journal->finish();
        tx->Commit();
        journal->commit();
    }
    clip.Commit();
    clipSets.Commit();
}

void HinRowTools::Copy(const std::vector<int>& codes) {
    run(false, [&] { writeClipboard(codes, false); });
}

void HinRowTools::Cut(const std::vector<int>& codes) {
    run(true, [&] { writeClipboard(codes, true); });
}

// Reverses the last journalled operation and writes the opposite of each step to the redo files:
// what it deletes is saved as '0', what it puts back as '1', what it changes as '2'. As those
// files then replace the undo files, a second Undo reverses the first.
void HinRowTools::Undo() {
    run(false, [&] {
        db::Table& items = mMaster.TblHin2;
        db::Table& sets = mDbm.TblSet;
        const QString undoFile = workFile(u"temp001.dat");
        const QString redoFile = workFile(u"temp002.dat");
        const QString setUndoFile = workFile(u"setundo1.dat");
        const QString setRedoFile = workFile(u"setundo2.dat");
        // Both files are read whole and checked before any row changes.
        HinClipReader undo(undoFile);
        const std::vector<TSetRowRec> setRecords = ReadSetRowFile(setUndoFile);
        // Without set records no redo file for sets is opened, and the set undo file is left as it
        // is.
        const bool setFile = QFile::exists(setUndoFile) && !setRecords.empty();

        HinClipWriter redo(redoFile);
        std::unique_ptr<HinClipWriter> setRedo;
        if (setFile) setRedo = std::make_unique<HinClipWriter>(setRedoFile);
        db::BulkWrite tx(mDbm.DbHin, kItemFiles);
        const db::TableScope itemScope(items, {});
        // The caller must already have put the cursor into Edit or Append. i has to be the index
        // of rec, since the picture is fetched by position. A stored colour of 0 goes back as an
        // empty field.
        auto restore = [&](const HinClipRec& rec, int i) {
            PutHinRec(items, rec, true);
            putPicture(items, undo.picture(i));
            if (rec.rec().i32(236) == 0) items.FieldByName(u"fColor"_s).Clear();
            items.Post();
        };
        // Added rows go before removed ones return, because a move can use a code on both sides.
        // If 1001 and 1002 moved to 1002 and 1003, the file has '1' records for 1002 and 1003 and
        // '0' records for 1001 and 1002. Restoring first would let this loop delete the restored
        // 1002.
        for (int i = 0; i < undo.count(); ++i) {
            const HinClipRec rec = undo.record(i);
            if (rec.kind() != u'1' || !items.FindKey({rec.code()})) continue;
            redo.writeRow(items, u'0');
            items.Delete();
        }
        for (int i = 0; i < undo.count(); ++i) {
            const HinClipRec rec = undo.record(i);
            if (rec.kind() != u'0') continue;
            if (items.FindKey({rec.code()}))
                items.Edit();
            else
                items.Append();
            restore(rec, i);
            if (items.FindKey({rec.code()})) redo.writeRow(items, u'1');
        }
        for (int i = 0; i < undo.count(); ++i) {
            const HinClipRec rec = undo.record(i);
            // The row may be missing for good reason: an item pasted in and then flagged as a
            // child by the same paste has a '1' and a '2' record, and the first loop has just
            // deleted it.
            if (rec.kind() != u'2' || !items.FindKey({rec.code()})) continue;
            redo.writeRow(items, u'2');
            items.Edit();
            restore(rec, i);
        }

        if (setFile) {
            const db::TableScope setScope(sets, {});
            // Rows the operation added or re-keyed go first, then the sets that lost rows are
            // numbered again, and only then do removed rows take back their places: so a
            // set's rows that came and went in one operation never meet.
            std::set<int> shrunk;
            // All re-keyed rows are taken out before any is put back, so that one row's former key
            // cannot meet another row's new key when the ranges of a move overlapped. Only sets
            // that lost added rows are renumbered.
            for (const TSetRowRec& r : setRecords) {
                if (r.kind != 1 && r.kind != 2) continue;
                if (!sets.FindKey({r.fCD, r.fGyo})) continue;
                sets.Delete();
                if (r.kind != 1) continue;
                shrunk.insert(r.fCD);
                TSetRowRec back = r;
                back.kind = 0;
                setRedo->writeSetRow(back);
            }
            for (const int code : shrunk) renumberSet(sets, code);
            for (const TSetRowRec& r : setRecords) {
                if (r.kind != 2) continue;
                TSetRowRec moved = r;
                moved.fCD = r.foCD;
                moved.fHinCD = r.foHinCD;
                appendSetRow(sets, moved);
                // Reads back the row just added and swaps the roles of the codes for the next
                // Undo. For a set moved from 1001 to 1101, the undo record has fCD 1101 and foCD
                // 1001, and the redo record fCD 1001 and foCD 1101.
                TSetRowRec back;
                ReadSetRow(back);
                back.kind = 2;
                back.foCD = r.fCD;
                back.foHinCD = r.fHinCD;
                setRedo->writeSetRow(back);
            }
            std::vector<TSetRowRec> removed;
            for (const TSetRowRec& r : setRecords)
                if (r.kind == 0) removed.push_back(r);
            sortByKey(removed);
            // Ascending order makes the gaps come out right. If rows 2 and 3 of four were removed
            // and the rest are now 1 and 2, putting back 2 pushes the present 2 to 3, and putting
            // back 3 pushes that row on to 4, where it began.
            for (const TSetRowRec& r : removed) {
                if (sets.FindKey({r.fCD, r.fGyo})) openGap(sets, r.fCD, r.fGyo);
                appendSetRow(sets, r);
                TSetRowRec back = r;
                back.kind = 1;
                setRedo->writeSetRow(back);
            }
        }
        redo.Finish();
        if (setRedo) setRedo->Finish();
        tx.Commit();
        redo.Commit();
        // The copies follow the table commit. A failure before that point leaves the undo files
        // still describing the tables as they stand.
        copyOver(redoFile, undoFile);
        if (setRedo) {
            setRedo->Commit();
            copyOver(setRedoFile, setUndoFile);
        }
    });
}

// Gives the items from start to end new codes from newCode on, and re-keys the set rows that name
// them. Everything that can be refused is tested before run starts, so a refusal returns false
// with no row moved. focus receives 1 when the start or the range is at fault, 3 for the new code
// and 0 for clashing targets.
bool HinRowTools::Move(int start, int end, int newCode, bool renumber, int* focus) {
    std::unique_ptr<db::BulkWrite> lock;
    auto refuse = [&](const QString& text, int f, bool error) {
        lock.reset();  // no other program waits on a message
        error ? Msg::error(text) : Msg::warning(text);
        if (focus) *focus = f;
        return false;
    };
    // The thousands of a code are its class and the last three digits its number within it: 2015
    // is number 15 of class 2.
    if (start / 1000 != end / 1000)
        return refuse(u"\r\n開始と終了の品名ﾏｽﾀは同じ分類でなければなりません"_s, 1, true);
    if (newCode < 1001 || newCode > 90999)
        return refuse(u"\r\n新ｺｰﾄﾞは 1001 から 90999 の範囲で入力して下さい"_s, 3, true);
    if (!mMaster.TblHin.FindKey({start})) return refuse(u"\r\n開始品ｺｰﾄﾞが存在しません"_s, 1, true);
    {
        const db::TableScope hme(mDbm.TblHme, {});
        if (!mDbm.TblHme.FindKey({newCode / 1000}))
            return refuse(u"\r\n新ｺｰﾄﾞの分類が存在しません"_s, 3, true);
    }
    // The range and its targets are read under the lock that the move then writes under: what
    // was checked is what moves, and a thousand reads take no lock each. A pending edit is
    // posted by the move's own frame, not under this lock, where a refusal would undo it.
    if (!mMaster.TblHin.Editing()) lock = std::make_unique<db::BulkWrite>(mDbm.DbHin, kItemFiles);
    // Only codes are checked here: the rows themselves (pictures and all) are read once, below.
    auto codesIn = [&](int from, int to) {
        std::vector<int> found;
        db::Projection scan(mDbm.DbHin, u"M10HINMEI.DB"_s, {}, {u"fCD"_s});
        scan.Scan({from}, {to});
        while (scan.Next()) found.push_back(scan.Integer(0));
        return found;
    };
    const std::vector<int> codes = codesIn(start, end);
    if (codes.empty()) return refuse(u"\r\n開始品ｺｰﾄﾞが存在しません"_s, 1, true);
    // Narrows the range to the last code that exists. With 1001 to 1999 asked for and 1010 the
    // last item, a target of 1015 is then checked like any other instead of counting as inside the
    // range.
    end = codes.back();
    // For items 1001, 1003 and 1007 with newCode 1101, renumbering gives 1101, 1102 and 1103;
    // otherwise every code shifts by 100, giving 1101, 1103 and 1107.
    std::vector<int> targets;
    for (size_t i = 0; i < codes.size(); ++i)
        targets.push_back(renumber ? newCode + int(i) : codes[i] + (newCode - start));
    {
        const int base = newCode / 1000 * 1000;
        const std::vector<int> used = codesIn(base, base + 999);
        for (const int t : targets) {
            if (t >= start && t <= end) continue;  // that item moves away itself
            if (t / 1000 != newCode / 1000 || t % 1000 == 0)
                return refuse(u"\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません"_s, 0, false);
            if (std::binary_search(used.begin(), used.end(), t))
                return refuse(u"\r\n変更後の品ｺｰﾄﾞと同じ品名ﾏｽﾀが存在します"_s, 0, false);
        }
    }
    db::Table& shown = mMaster.TblHin;
    // Remembered before the move, because the grid's row may have another code afterwards.
    const int shownCode = shown.Active() && !shown.Eof() ? shown.FieldByName(u"fCD"_s).AsInteger() : 0;
    run(true, [&] {
        db::Table& items = mMaster.TblHin2;
        db::Table& sets = mDbm.TblSet;
        UndoJournal journal;
        HinClipWriter scratch(workFile(u"temphin2.dat"));
        // Reached without a lock only when an edit was pending at the checks; run has posted it by
        // now.
        if (!lock) lock = std::make_unique<db::BulkWrite>(mDbm.DbHin, kItemFiles);
        // A failure rolls back before the frame reads the tables again.
        const ScopeExit release([&lock] { lock.reset(); });
        db::BulkWrite& tx = *lock;
        const db::TableScope itemScope(items, {});
        const db::TableScope setScope(sets, {});
        std::map<int, int> setTargets, childTargets;
        // The rows by their ids from a walk of the codes alone: a cursor range over the rows
        // would sort them all again each time its read-ahead runs out.
        std::vector<std::pair<db::Bookmark, size_t>> rows;  // the row and its place in codes
        {
            db::Projection range(mDbm.DbHin, u"M10HINMEI.DB"_s, {}, {u"fCD"_s, u"fSetFlg"_s});
            range.Scan({start}, {end});
            // Walks two ascending lists side by side. Each row keeps its place in codes because
            // rows can be shorter than codes, and targets is looked up by that place, not by the
            // row's own index.
            size_t at = 0;
            while (at < codes.size() && range.Next()) {
                const int code = range.Integer(0);
                while (at < codes.size() && codes[at] < code) ++at;
                if (at == codes.size() || codes[at] != code) continue;
                rows.emplace_back(db::Bookmark{range.RowId()}, at);
                const QString flag = range.Text(1);
                if (flag == u"1"_s) setTargets[code] = targets[at];
                if (flag == u"2"_s) childTargets[code] = targets[at];
            }
        }
        // Keys that go up move from the top down, keys that go down from the bottom up: none
        // lands on a key that has yet to move away (the targets keep the order of the codes).
        auto inMoveOrder = [](size_t n, auto from, auto to, auto each) {
            for (size_t k = n; k-- > 0;)
                if (to(k) > from(k)) each(k);
            // Moving 1001, 1002 and 1003 up by one handles 1003 first; moving them down by one
            // handles 1001 first. When renumbering mixes both, as with 1001, 1005, 1010 becoming
            // 1004, 1005, 1006, the rows going up are done first and cannot hit the others, since
            // the targets ascend like the codes.
            for (size_t k = 0; k < n; ++k)
                if (to(k) <= from(k)) each(k);
        };
        // Each item keeps its row (and its picture) and takes its new code in place; it is read
        // once, for the undo files, on the way.
        struct Taken {
            HinClipRec rec;
            QByteArray picture;
        };
        std::vector<Taken> taken(rows.size());
        const HinRecFields fields(items);
        inMoveOrder(
            rows.size(), [&](size_t k) { return codes[rows[k].second]; },
            [&](size_t k) { return targets[rows[k].second]; },
            [&](size_t k) {
                // The record is read before the edit, so taken holds the old code. It is written
                // below once as '0' with that code and later as '1' with the new one, which is how
                // Undo knows what to delete and what to bring back.
                items.GotoBookmark(rows[k].first);
                GetHinRec(fields, taken[k].rec, &taken[k].picture);
                items.Edit();
                items.FieldByName(u"fCD"_s).SetAsInteger(targets[rows[k].second]);
                items.Post();
            });
        for (Taken& t : taken) {
            t.rec.setKind(u'0');
            scratch.write(t.rec, t.picture);
            journal.items.write(t.rec, t.picture);
        }
        // Every set row starts with its old codes equal to its codes, so that the rows marked
        // here are this move's own and no stale old code sends a row elsewhere.
        struct Marked {
            db::Bookmark row;
            TSetRowRec rec;  // kind 2: the new codes, the old ones in the old-code slots
        };
        std::vector<Marked> marked;
        // Covers the whole set table, even when no moved item belongs to a set. The early continue
        // comes after the old codes are evened out for that reason. Those posts leave fCD and fGyo
        // alone, so the walk keeps its place.
        for (sets.First(); !sets.Eof(); sets.Next()) {
            const bool stale = sets.FieldByName(u"foCD"_s).AsInteger() != sets.FieldByName(u"fCD"_s).AsInteger() ||
                               sets.FieldByName(u"foHinCD"_s).AsInteger() != sets.FieldByName(u"fHinCD"_s).AsInteger();
            if (stale) {
                sets.Edit();
                sets.FieldByName(u"foCD"_s).SetAsInteger(sets.FieldByName(u"fCD"_s).AsInteger());
                sets.FieldByName(u"foHinCD"_s).SetAsInteger(sets.FieldByName(u"fHinCD"_s).AsInteger());
                sets.Post();
            }
            if (setTargets.empty() && childTargets.empty()) continue;
            TSetRowRec r;
            ReadSetRow(r);
            const auto parent = setTargets.find(r.fCD);
            const auto child = childTargets.find(r.fHinCD);
            if (parent == setTargets.end() && child == childTargets.end()) continue;
            TSetRowRec m = r;
            m.kind = 2;
            m.foCD = r.fCD;
            m.foHinCD = r.fHinCD;
            // A row can be hit on both sides, when a set and its child move together; then both
            // codes change in the one record.
            if (parent != setTargets.end()) m.fCD = parent->second;
            if (child != childTargets.end()) m.fHinCD = child->second;
            if (m.fCD == r.fCD && m.fHinCD == r.fHinCD) continue;  // moved onto itself
            journal.sets.writeSetRow(m);
            marked.push_back({sets.GetBookmark(), m});
        }
        db::BulkUpdate rekey(sets, {u"fCD"_s, u"fHinCD"_s, u"foCD"_s, u"foHinCD"_s});
        inMoveOrder(
            marked.size(), [&](size_t k) { return marked[k].rec.foCD; }, [&](size_t k) { return marked[k].rec.fCD; },
            [&](size_t k) {
                const TSetRowRec& m = marked[k].rec;
                // The new codes are also written to the old-code fields, which keeps them equal as
                // the walk above established. A row that cannot be updated throws, so the entire
                // move is rolled back.
                if (!rekey(marked[k].row, {m.fCD, m.fHinCD, m.fCD, m.fHinCD}))
                    throw AppError(u"テーブル %1 のレコードまたはキーが削除されています。"_s.arg(
                        QFileInfo(sets.TableName()).fileName()));
            });
        for (size_t k = 0; k < taken.size(); ++k) {
            Taken& t = taken[k];
            t.rec.setKind(u'1');
            // Ends up as the highest target, since rows and targets both ascend.
            mLastCode = targets[rows[k].second];
            t.rec.setCode(mLastCode);
            journal.items.write(t.rec, t.picture);
        }
        scratch.Finish();
        journal.finish();
        tx.Commit();
        journal.commit();
        scratch.Commit();
    });
    // The grid's row, when it moved, is looked for where it stood, as for a row taken away.
    if (shownCode && std::binary_search(codes.begin(), codes.end(), shownCode) && shown.Active() &&
        shown.IndexName().isEmpty())
        shown.FindNearest({shownCode});
    // If the grid is left in another class than the moved items, it is taken to the last of them;
    // within the same class it stays where the search above put it.
    if (mLastCode && shown.Active() && !shown.Eof() &&
        shown.FieldByName(u"fCD"_s).AsInteger() / 1000 != mLastCode / 1000)
        shown.FindKey({mLastCode});
    return true;
}

// Empties the ticked fields of the items from start to end. Here focus receives 1 for a missing
// start code and 0 when nothing is ticked.
bool HinRowTools::Clear(int start, int end, const ClearFields& fields, int* focus) {
    db::Table& items = mMaster.TblHin;
    if (!items.FindKey({start})) {
        Msg::error(u"\r\n開始品ｺｰﾄﾞが存在しません"_s);
        if (focus) *focus = 1;
        return false;
    }
    if (fields.none()) {
        Msg::warning(u"\r\n削除項目を選択してください"_s);
        if (focus) *focus = 0;
        return false;
    }
    // Codes are listed first and each row is looked up again inside the run, so editing does not
    // depend on the cursor keeping its place in this walk.
    std::vector<int> codes;
    for (; !items.Eof() && items.FieldByName(u"fCD"_s).AsInteger() <= end; items.Next())
        codes.push_back(items.FieldByName(u"fCD"_s).AsInteger());
    run(true, [&] {
        UndoJournal journal;
        db::BulkWrite tx(mDbm.DbHin, kItemFiles);
        for (const int code : codes) {
            if (!items.FindKey({code})) continue;
            journal.changedRow(items);
            items.Edit();
            for (size_t f = 0; f < fields.size(); ++f) {
                if (!fields[f]) continue;
                db::Field& field = items.FieldByName(QString::fromUtf16(kClearFieldNames[f]));
                // Colour, picture, date and text become empty, whereas other number fields become
                // 0.
                if (ClearField(f) == ClearField::Color || ClearField(f) == ClearField::Image ||
                    ClearField(f) == ClearField::Date1 || !isNumberField(field.DataType()))
                    field.Clear();
                else
                    field.SetAsFloat(0);
            }
            // The change date stays empty only for this clear's own posts.
            const bool keepDate = fields[size_t(ClearField::Date1)];
            const bool was = mMaster.FClearDate;
            if (keepDate) mMaster.FClearDate = true;
            try {
                items.Post();
            } catch (...) {
                // The switch belongs to the master and outlives this call, so it is put back on a
                // failed post too; otherwise later posts would also leave the date empty.
                mMaster.FClearDate = was;
                throw;
            }
            mMaster.FClearDate = was;
        }
        journal.finish();
        tx.Commit();
        journal.commit();
    });
    return true;
}

// Puts the clipboard items at code d and after it, overwriting items already there. Returns false
// if d is refused, the clipboard is empty or the user declines to go on with only part of it.
bool HinRowTools::Paste(int d, const PasteFields& fields, bool keepGaps) {
    if (d < 1000 || d > 90999) {
        Msg::warning(u"品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"_s);
        return false;
    }
    // Catches what the range test lets through, such as 1000 or 2000, where the number within the
    // class is 0.
    if (d % 1000 == 0) {
        Msg::warning(u"品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"_s);
        return false;
    }
    const int cls = d / 1000;
    {
        const db::TableScope hme(mDbm.TblHme, {});
        if (!mDbm.TblHme.FindKey({cls})) {
            Msg::warning(u"分類ｺｰﾄﾞ "_s + QString::number(cls) +
                         u" がありません。分類を登録してからこの処理を行って下さい。"_s);
            return false;
        }
    }
    const int base = cls * 1000;
    const int last = base + 999;
    HinClipReader clip(workFile(u"temphin.dat"));
    if (clip.empty()) return false;
    const std::vector<TSetRowRec> clipSets = ReadSetRowFile(workFile(u"temphinset.dat"));
    std::vector<int> dest;
    bool overflow = false;
    // The first record is the anchor. Clipboard codes 1003, 1005 and 1010 pasted at 2001 become
    // 2001, 2003 and 2008 with keepGaps, and 2001, 2002 and 2003 without.
    const int first = clip.record(0).code();
    for (int i = 0; i < clip.count(); ++i) {
        const int t = keepGaps ? d + (clip.record(i).code() - first) : d + i;
        // Destinations outside the class (above its last code or below the start) are left out.
        if (t > last || t < d) {
            overflow = true;
            // 0 marks a record that is left out and keeps dest in step with the clipboard's
            // numbering. It cannot be a real target, as the smallest d accepted is 1001.
            dest.push_back(0);
        } else {
            dest.push_back(t);
        }
    }
    if (overflow && Msg::warning(u"複写先の品ｺｰﾄﾞが "_s + QString::number(last) + u" を越えます。"_s +
                                     u"全てのﾚｺｰﾄﾞを複写できません。続行しますか？"_s,
                                 MsgButtons::OkCancel) != MsgResult::Ok)
        return false;

    run(true, [&] {
        db::Table& items = mMaster.TblHin2;
        db::Table& sets = mDbm.TblSet;
        db::Table& others = mDbm.TblHin;
        UndoJournal journal;
        db::BulkWrite tx(mDbm.DbHin, kItemFiles);
        const db::TableScope itemScope(items, {});
        const db::TableScope otherScope(others, {});
        // Saves the children of a set that is about to be overwritten, before SetHinDel runs.
        auto flagChildren = [&](const std::vector<TSetRowRec>& rows) {
            for (const TSetRowRec& r : rows)
                if (others.FindKey({r.fHinCD})) journal.changedRow(others);
        };
        for (int i = 0; i < clip.count(); ++i) {
            const int t = dest[size_t(i)];
            if (t == 0) continue;
            const HinClipRec rec = clip.record(i);
            bool added = false;
            // An existing target first gives up its part in any set: its own rows if it is a set,
            // the rows naming it if it is a child. Those rows are journalled as removed before the
            // call that follows.
            if (items.FindKey({t})) {
                journal.changedRow(items);
                const QString flag = items.FieldByName(u"fSetFlg"_s).AsString();
                if (flag == u"1"_s) {
                    const std::vector<TSetRowRec> rows = rowsOfSet(sets, t);
                    flagChildren(rows);
                    for (TSetRowRec r : rows) {
                        r.kind = 0;
                        journal.sets.writeSetRow(r);
                    }
                    mDbm.SetHinDel(t);
                } else if (flag == u"2"_s) {
                    std::vector<TSetRowRec> rows = rowsWithChild(sets, t);
                    sortByKey(rows);
                    for (TSetRowRec r : rows) {
                        r.kind = 0;
                        journal.sets.writeSetRow(r);
                    }
                    mDbm.KoHinDel(t);
                }
                // The table is read again and the row found anew, so the edit starts from the row
                // as it stands after the set handling above. Fields that are not ticked keep the
                // target's values.
                items.Refresh();
                items.FindKey({t});
                items.Edit();
            } else {
                items.Append();
                added = true;
            }
            items.FieldByName(u"fCD"_s).SetAsInteger(t);
            for (size_t f = 0; f < fields.size(); ++f) {
                const ClipFieldSlot& s = kPasteSlots[f];
                if (!fields[f] || !s.field) continue;
                putSlot(items, rec, s);
            }
            if (fields[size_t(PasteField::Date1)]) {
                const double day = rec.rec().f64(472);
                // An empty date in the clipboard leaves the field as it is. The date has no slot
                // in the table above, so it is handled here.
                if (day != 0) items.FieldByName(u"fDate1"_s).SetAsDateTime(day);
            }
            for (const ClipFieldSlot& s : kPasteAlways) putSlot(items, rec, s);
            const QString flag = rec.setFlag();
            // A child's flag is not carried over, since no set row names the pasted item yet. If a
            // set pasted later in this loop contains it, the flag is set to "2" there.
            items.FieldByName(u"fSetFlg"_s).SetAsString(flag == u"2"_s ? QString() : flag);
            if (fields[size_t(PasteField::Image)]) putPicture(items, clip.picture(i));
            // Fills number fields that neither the clipboard nor the old row gave a value. The
            // colour is written after this loop, so that a missing one stays empty instead of
            // becoming 0.
            for (int f = 0; f < items.FieldCount(); ++f) {
                db::Field& field = items.Fields(f);
                if (isNumberField(field.DataType()) && field.IsNull()) field.SetAsInteger(0);
            }
            const int32_t color = rec.rec().i32(236);
            if (color != 0)
                items.FieldByName(u"fColor"_s).SetAsInteger(color);
            else
                items.FieldByName(u"fColor"_s).Clear();
            items.Post();
            if (flag == u"1"_s) {
                // The composition as it was copied, so a cut set or a set pasted onto its own
                // code keeps its rows.
                const db::TableScope setScope(sets, {});
                std::vector<TSetRowRec> rows;
                for (const TSetRowRec& r : clipSets)
                    if (r.fCD == rec.code()) rows.push_back(r);
                sortByKey(rows);
                for (TSetRowRec r : rows) {
                    r.fCD = t;
                    appendSetRow(sets, r);
                    TSetRowRec back;
                    ReadSetRow(back);
                    back.kind = 1;
                    journal.sets.writeSetRow(back);
                    // Only an item without a flag becomes a child; one that is a set itself keeps
                    // its "1".
                    if (others.FindKey({r.fHinCD}) &&
                        others.FieldByName(u"fSetFlg"_s).AsString().isEmpty()) {
                        journal.changedRow(others);
                        others.Edit();
                        others.FieldByName(u"fSetFlg"_s).SetAsString(u"2"_s);
                        others.Post();
                    }
                }
            }
            // The row is written as added once its sets are done. Undo needs only its code to
            // delete it, and saves the full row itself at that moment.
            if (added && items.FindKey({t})) journal.items.writeRow(items, u'1');
            mLastCode = t;
        }
        journal.finish();
        tx.Commit();
        journal.commit();
    });
    return true;
}

// The common loop behind the price and factor changes. An empty source counts as 0, and the value
// is worked out before the edit starts, so source and target may be the same column.
void HinRowTools::setFromColumn(const std::vector<int>& codes, const QString& source,
                                const QString& target, const std::function<double(double)>& value) {
    run(true, [&] {
        db::Table& items = mMaster.TblHin;
        UndoJournal journal;
        db::BulkWrite tx(mDbm.DbHin, kItemFiles);
        for (const int code : codes) {
            if (!items.FindKey({code})) continue;
            journal.changedRow(items);
            const db::Field& s = items.FieldByName(source);
            const double v = value(s.IsNull() ? 0 : s.AsFloat());
            items.Edit();
            items.FieldByName(target).SetAsFloat(v);
            items.Post();
        }
        journal.finish();
        tx.Commit();
        journal.commit();
    });
}

void HinRowTools::ChangePrices(const std::vector<int>& codes, const PriceChange& change) {
    // An empty percentage means the target column is set to 0. Other text is parsed here, ahead of
    // run, so a bad number throws before any row or undo file is touched.
    const bool empty = change.percent.trimmed().isEmpty();
    const int percent = empty ? 0 : PercentOf(change.percent);
    static const char16_t* const kPrices[] = {u"fTanka", u"fGenka", u"fTeika"};
    const QString source = QString::fromUtf16(kPrices[std::clamp(change.source, 0, 2)]);
    const QString target = QString::fromUtf16(kPrices[int(change.target)]);
    setFromColumn(codes, source, target, [&](double v) {
        return empty ? 0 : PriceValue(v, percent, change.digits, change.mode);
    });
}

void HinRowTools::ChangeFactors(const std::vector<int>& codes, const FactorChange& change) {
    const bool empty = change.percent.trimmed().isEmpty();
    const int percent = empty ? 0 : PercentOf(change.percent);
    // The choices 0 to 4 stand for fKake1 to fKake5, and anything outside is pulled to the nearest
    // end.
    const QString source = u"fKake"_s + QString::number(std::clamp(change.source, 0, 4) + 1);
    const QString target = u"fKake"_s + QString::number(std::clamp(change.target, 0, 4) + 1);
    setFromColumn(codes, source, target, [&](double v) {
        return empty ? 0 : FactorValue(v, percent, change.digits, change.mode);
    });
}

// Replaces text in the ticked columns of the given items. Returns true even if nothing matched;
// false means only that the input was refused.
bool HinRowTools::Replace(const std::vector<int>& codes, const ReplaceChange& change, int* focus) {
    auto refuse = [&](const QString& text, int f) {
        Msg::warning(text);
        if (focus) *focus = f;
        return false;
    };
    if (!change.name && !change.hinban && !change.unit)
        return refuse(u"\r\n置換する項目を選択してください"_s, 1);
    if (change.oldText.isEmpty()) return refuse(u"\r\n置換前の文字を入力してください"_s, 1);
    if (change.newText.isEmpty()) return refuse(u"\r\n置換後の文字を入力してください"_s, 2);
    const MatchRule rule = change.matchCase ? MatchRule::Exact : MatchRule::AsciiCaseFold;
    std::vector<QString> fields;
    if (change.name) fields.push_back(u"fMei"_s);
    if (change.hinban) fields.push_back(u"fHinban"_s);
    if (change.unit) fields.push_back(u"fTani"_s);
    int replaced = 0, tooLong = 0;  // a text the field would cut is left whole
    run(true, [&] {
        db::Table& items = mMaster.TblHin;
        UndoJournal journal;
        db::BulkWrite tx(mDbm.DbHin, kItemFiles);
        for (const int code : codes) {
            if (!items.FindKey({code})) continue;
            // New texts are gathered before the row is journalled or edited, so an item with no
            // usable match is neither posted nor given a new change date.
            std::vector<std::pair<db::Field*, QString>> results;
            bool left = false;
            for (const QString& name : fields) {
                db::Field& field = items.FieldByName(name);
                const QString text = field.AsString();
                if (text.isEmpty()) continue;
                int count = 0;
                QString result = ReplaceText(text, change.oldText, change.newText, rule, &count);
                if (count == 0) continue;
                // Judged field by field: if the new name fits and the new fHinban does not, the
                // name is changed and the other is left. Such an item counts in both replaced and
                // tooLong.
                if (field.HoldsWhole(result))
                    results.emplace_back(&field, std::move(result));
                else
                    left = true;
            }
            tooLong += left;
            if (results.empty()) continue;
            journal.changedRow(items);
            items.Edit();
            for (const auto& [field, result] : results) field->SetAsString(result);
            items.Post();
            ++replaced;
        }
        journal.finish();
        tx.Commit();
        journal.commit();
    });
    // Shown after run has returned, so the tables are no longer locked while the message waits.
    if (tooLong > 0)
        Msg::info(u"\r\n"_s + QString::number(replaced) + u" 件の品名を置換しました\r\n"_s +
                  QString::number(tooLong) +
                  u" 件の品名は置換後の文字列が項目の長さを超えるため、その項目を変更していません"_s);
    return true;
}

}  // namespace qe::masters
