// Reading an older estimate file into the work tables: every row under the caller's key, all
// in one transaction, the .tq9 reader's rules for grids, memo pages, line texts and pictures.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "formats/ReadTransaction.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "store/Qeio8Records.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

using store::OwnCursor;

// The program makes item numbers 0 to 999 only; 1000 is the parent of items out of use.
bool IsItemNumber(int no) {
    return no >= 0 && no <= 999;
}
// Wider than IsItemNumber by one value: an item may hang under 1000, but no item or line may
// itself use that number.
bool IsItemParent(int no) {
    return IsItemNumber(no) || no == 1000;
}

// The line fields set to 0 when the line's fGyoKu is 4.
const char* const kTaxZeroed[] = {"fGen",  "fZai",  "fZGen",  "fRoumu", "fRGen",  "fKeihi", "fKGen",
                                  "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"};

// Gives an empty string for a value of another kind, so a null or numeric field reads as no text.
QString textOf(const Value& v) {
    return v.kind == Value::Text ? v.s : QString();
}

// Walks the file's records in order and hands each to the handler for its kind, which decodes into
// the shared mValues and posts rows under mKey. The header row stays open in mKen from its first
// record to its totals record, and that open insert is itself the state the handlers test. A rule
// broken by the data is thrown as a Refusal.
class Reader {
  public:
    Reader(const OlderEstimateFormat& format, const QString& fileName, const QString& key)
        : mFormat(format),
          mLayout(*format.layout),
          mFileName(fileName),
          mKey(key),
          mKen(OwnCursor(FrmDbm->TblKen)),
          mMei(OwnCursor(FrmDbm->TblMei)),
          mKbn(OwnCursor(FrmDbm->TblKbn)),
          mMem(OwnCursor(FrmDbm->TblMem)),
          mRep(OwnCursor(FrmDbm->TblRep)),
          mH1(*mLayout.kind(okHeader1), *mKen),
          mH2(*mLayout.kind(okHeader2), *mKen),
          mTot(*mLayout.kind(okHeaderTotals), *mKen),
          mLine(*mLayout.kind(okLine), *mMei),
          mItem(*mLayout.kind(okItem), *mKbn),
          mLines(*mMei),
          mMemo(*mMem, key),
          mKenKey(mKen->FieldByName(u"fMisNo"_s)),
          mKenPass(mKen->FieldByName(u"fPass"_s)),
          mMeiKey(mMei->FieldByName(u"fMisNo"_s)),
          mMeiSHin(mMei->FieldByName(u"fSHin"_s)),
          mKbnKey(mKbn->FieldByName(u"fMisNo"_s)) {
        // Positions used for every line and item are looked up once. The handlers index with them
        // untested, so each layout must have these fields.
        const RecordLayout& line = *mLayout.kind(okLine);
        mHinCD = line.indexOf("fHinCD");
        mGyoKu = line.indexOf("fGyoKu");
        mKouNo = line.indexOf("fKouNo");
        mGyoNo = line.indexOf("fGyoNo");
        mItemNo = mLayout.kind(okItem)->indexOf("fKouNo");
        mItemParent = mLayout.kind(okItem)->indexOf("fOKouNo");
        for (const char* name : kTaxZeroed)
            mTaxFields.push_back(&mMei->FieldByName(QString::fromLatin1(name)));
    }

    // Returns the format version found in the totals record, or 0 when the file has none.
    int read(QByteArrayView file, EstimateEditorState& state) {
        RecordWalker walker(file, mFormat.tagged());
        Block b;
        while (walker.next(b)) {
            try {
                store(b, state);
            } catch (Refusal& r) {
                // Block indexes start at 0, while the message counts from 1: a fault in block 4 is
                // reported as record 5. The same exception travels on with its longer text.
                r.detail = u"Record %1: %2"_s.arg(b.index + 1).arg(r.detail);
                throw;
            }
        }
        if (building()) post();  // a header without its totals record
        // Nothing in the file marks the last piece of a memo, so the gathered text can be closed
        // off only after the walk ends.
        mMemo.flush();
        return mVersion;
    }

    // Gives up rows left between Append or Edit and Post. The header is the likeliest one, as it
    // stays open over several records, and a refusal in between would leave mKen inserting.
    void cancel() {
        for (db::Table* t : {mKen.get(), mMei.get(), mKbn.get(), mMem.get(), mRep.get()})
            if (t->State() != db::DataSetState::Browse) t->Cancel();
    }

  private:
    void store(const Block& b, EstimateEditorState& state) {
        switch (b.kind) {
            case okHeader1:
                header1(b.rec, state);
                break;
            case okHeader2:
                header2(b.rec);
                break;
            case okHeaderTotals:
                totals(b.rec);
                break;
            case okLine:
                line(b.rec);
                break;
            case okItem:
                items(b.rec);
                break;
            case okGridLayout:
                // Grid columns are read only for a key beginning with FrmMis; under another key
                // the records are passed over and do not count as an error.
                if (!mKey.startsWith(u"FrmMis"_s)) break;
                if (mFormat.windowGrid)
                    windowGrid(b.rec, state);
                else
                    grid(b.rec);
                break;
            case okMemo:
                memo(b.rec);
                break;
            case okLineText:
                lineTexts(b.rec);
                break;
            case okTagged:
                // The record has no line key, so the picture belongs to the line stored last and
                // depends on the records' order.
                if (b.tag == Tag::Jpg) mLines.readImage(b.data);
                break;  // "rep": the layout files are extracted elsewhere
            // Unknown kinds are skipped without a refusal.
            default:
                break;
        }
    }

    // True from header1 until post; header2 and totals use it to ignore records that have no open
    // header row.
    bool building() const { return mKen->State() == db::DataSetState::Insert; }

    void post() {
        // The hook runs while the row is still open, so it can fill or correct fields before they
        // are stored.
        if (mFormat.beforeHeaderPost) mFormat.beforeHeaderPost(*mKen);
        mKen->Post();
        // Set only after Post has succeeded, as this is what lets lines, items and memos in.
        mHeaderDone = true;
    }

    // A format whose reader relies on the header coming first refuses rows before it.
    void needHeader(const char* what) {
        // For such a format it is not enough that header1 has been seen: a line between it and the
        // totals record is refused too, since the header is not yet posted.
        if (mFormat.headerFirst && !mHeaderDone)
            throw Refusal{u"%1 before the estimate's header"_s.arg(QLatin1StringView(what))};
    }

    void header1(const char* rec, EstimateEditorState& state) {
        if (building()) post();  // a second header: its key collides below
        const RecordLayout& l = *mLayout.kind(okHeader1);
        DecodeRecord(l, rec, 0, mValues);
        mKen->Append();
        // The row gets the caller's key, which ties it to the lines, items and memos stored under
        // the same key.
        mKenKey.SetAsString(mKey);
        mH1.set(mValues);
        // The editor's state comes from the first header alone; a later one does not change it.
        if (mSawHeader) return;
        mSawHeader = true;
        auto at = [&](const char* name) {
            const int i = l.indexOf(name);
            // A layout without the field yields an empty Value, so the caller's state gets an
            // empty caption where the text is missing.
            return i >= 0 ? mValues[size_t(i)] : Value{};
        };
        state.TreeViewSW = int(at("TreeViewSW").i);
        state.MeiPatNo = int(at("MeiPatNo").i);
        state.gMem1Str = textOf(at("gMem1Str"));
        state.gMem2Str = textOf(at("gMem2Str"));
    }

    void header2(const char* rec) {
        // Without an open header there is no row to set fields in, so a stray record is ignored,
        // also one that comes after the totals.
        if (!building()) return;
        const RecordLayout& l = *mLayout.kind(okHeader2);
        DecodeRecord(l, rec, 0, mValues);
        mH2.set(mValues);
        reportNames(l);
    }

    void totals(const char* rec) {
        if (!building()) return;
        const RecordLayout& l = *mLayout.kind(okHeaderTotals);
        DecodeRecord(l, rec, 0, mValues);
        mTot.set(mValues);
        mVersion = int(mValues[size_t(l.indexOf("FormatVersion"))].i);
        // Comes after the binding's set, so the name of the file being read replaces whatever the
        // record put in fPass.
        mKenPass.SetAsString(mFileName);
        reportNames(l);
        // The totals record ends the header: from here building() is false and mHeaderDone is
        // true.
        post();
    }

    // Report names of a file become slot names only as plain base names: they are looked up
    // as files in the report folder.
    void reportNames(const RecordLayout& l) {
        // Reads mValues as the caller has just decoded them, so it must be called with the same
        // layout and before the next decode.
        for (size_t i = 0; i < l.fields.size(); ++i) {
            const char* name = l.fields[i].name;
            if (std::strncmp(name, "report name ", 12) != 0) continue;
            const int slot = std::atoi(name + 12);
            const QString text = textOf(mValues[i]);
            // A name that fails the test is passed over without touching its slot, whereas an
            // empty name goes on and clears it.
            if (!text.isEmpty() && !IsPlainFileBaseName(text)) continue;
            // The four cases are: row and name, the row is edited; row and no name, it is deleted;
            // no row but a name, one is appended; neither, nothing happens.
            if (mRep->FindKey({mKey, slot})) {
                if (text.isEmpty()) {
                    mRep->Delete();
                    continue;
                }
                mRep->Edit();
            } else {
                if (text.isEmpty()) continue;
                mRep->Append();
                mRep->FieldByName(u"fMisNo"_s).SetAsString(mKey);
                mRep->FieldByName(u"fGyoNo"_s).SetAsInteger(slot);
            }
            mRep->FieldByName(u"fName"_s).SetAsString(text);
            mRep->Post();
        }
    }

    // The checks come before Append, so a refused line leaves no half-made row in mMei.
    void line(const char* rec) {
        needHeader("a line");
        const RecordLayout& l = *mLayout.kind(okLine);
        DecodeRecord(l, rec, 0, mValues);
        const qint64 kouNo = mValues[size_t(mKouNo)].i, gyoNo = mValues[size_t(mGyoNo)].i;
        // Item numbers bound every walk over the items; a line stored twice is a damaged file.
        if (!IsItemNumber(int(kouNo)))
            throw Refusal{u"line %1 belongs to item %2, outside 0 to 999"_s.arg(gyoNo).arg(kouNo)};
        if (!mLineKeys.insert({int(kouNo), int(gyoNo)}).second)
            throw Refusal{u"line %1 of item %2 appears twice"_s.arg(gyoNo).arg(kouNo)};
        mMei->Append();
        mMeiKey.SetAsString(mKey);
        mLine.set(mValues);
        // The code is kept as a number as well. Text that is not a whole number, such as "12a" or
        // an empty code, gives 0.
        mMeiSHin.SetAsLargeInt(textOf(mValues[size_t(mHinCD)]).toLongLong());
        // The zeros have to follow mLine.set, which would otherwise bring the file's amounts back.
        if (mValues[size_t(mGyoKu)].i == 4)  // a tax line carries no cost shares
            for (db::Field* f : mTaxFields) f->SetAsFloat(0);
        if (mFormat.beforeLinePost) mFormat.beforeLinePost(*mMei);
        mMei->Post();
        // The bookmark can be taken only once the row is stored; mLines needs it to find the line
        // that a following picture belongs to.
        mLines.last = mMei->GetBookmark();
    }

    // One record holds several items, and each is checked and posted by itself. A refusal at the
    // third entry comes when the first two are already posted, so undoing them is left to the
    // surrounding transaction.
    void items(const char* rec) {
        needHeader("a construction item");
        const RecordLayout& l = *mLayout.kind(okItem);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            const int kouNo = int(mValues[size_t(mItemNo)].i);
            const int parent = int(mValues[size_t(mItemParent)].i);
            if (!IsItemNumber(kouNo))
                throw Refusal{u"item number %1 is outside 0 to 999"_s.arg(kouNo)};
            // Item 5 under parent 1000 is accepted, under 1001 refused. Whether the parent itself
            // exists is not tested here, so a child may come before its parent.
            if (!IsItemParent(parent))
                throw Refusal{
                    u"item %1 hangs under item %2, outside 0 to 1000"_s.arg(kouNo).arg(parent)};
            if (!mItemKeys.insert(kouNo).second)
                throw Refusal{u"item %1 appears twice"_s.arg(kouNo)};
            mKbn->Append();
            mKbnKey.SetAsString(mKey);
            mItem.set(mValues);
            if (mFormat.beforeItemPost) mFormat.beforeItemPost(*mKbn);
            mKbn->Post();
        }
    }

    void grid(const char* rec) {
        const RecordLayout& l = *mLayout.kind(okGridLayout);
        // Made at the first grid record and kept for the rest, because the columns of one layout
        // can run over several records.
        if (!mGrid) mGrid = std::make_unique<store::GridLayoutReader>(mKey);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            auto at = [&](const char* name) { return mValues[size_t(l.indexOf(name))]; };
            GridEntry column;
            column.fPHyo = int8_t(at("fPHyo").i);
            column.fFldName = textOf(at("fFldName"));
            column.fWidth = int16_t(at("fWidth").i);
            // Any value other than 0 marks the column read-only.
            column.fRead = at("fRead").i != 0;
            column.fTAlign = uint8_t(at("fTAlign").i);
            mGrid->read(column);
        }
        // Called once per record, after its last entry, also when the record holds none.
        mGrid->endRecord();
    }

    // The window's grid of versions 4 and 3: the columns go back to the caller, which shows
    // them whole; as for stored layouts, only the grid's column kinds are taken, a width of 0
    // is the kind's, widths and alignments are bounded.
    void windowGrid(const char* rec, EstimateEditorState& state) {
        const RecordLayout& l = *mLayout.kind(okGridLayout);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            auto at = [&](const char* name) { return mValues[size_t(l.indexOf(name))]; };
            GridColumnState column;
            column.fieldName = textOf(at("fFldName"));
            const int kind = GridKindIndex(column.fieldName);
            // A name the grid does not know is dropped, and the columns after it move up in the
            // list.
            if (kind < 0) continue;
            const int width = int(at("fWidth").i);
            // A width of 0 or less takes the kind's own, 120 stays 120, and 5000 is held to 2000.
            column.width = std::min(width > 0 ? width : GridKinds()[size_t(kind)].width, 2000);
            // The column fKin stays editable whatever the file says.
            column.readOnly = at("fRead").i != 0 && column.fieldName != u"fKin"_s;
            const qint64 align = at("fTAlign").i;
            column.titleAlign = align <= 2 ? int(align) : 0;
            // Columns are added in file order, which is thus the order the caller gets them in.
            state.gridColumns.push_back(std::move(column));
        }
    }

    void memo(const char* rec) {
        needHeader("a memo");
        const RecordLayout& l = *mLayout.kind(okMemo);
        DecodeRecord(l, rec, 0, mValues);
        const int pageAt = l.indexOf("fPage");
        // A layout without a page field has one memo, and the format tells which page it belongs
        // to.
        const qint64 page = pageAt >= 0 ? mValues[size_t(pageAt)].i : mFormat.memoPage;
        if (page != 0 && page != 1) return;  // the window has two memo pages
        // The piece is passed on as undecoded bytes, so a double-byte character divided between
        // two records can still be joined before it becomes text.
        mMemo.add(int(page), mValues[size_t(l.indexOf("fMemo"))].b);
    }

    void lineTexts(const char* rec) {
        const RecordLayout& l = *mLayout.kind(okLineText);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            auto at = [&](const char* name) { return mValues[size_t(l.indexOf(name))]; };
            // Each entry names its own item and line, so unlike a picture it does not depend on
            // which line was stored last.
            const LineTextEntry entry{int16_t(at("fKouNo").i), int16_t(at("fGyoNo").i),
                                      textOf(at("field")), textOf(at("fURL"))};
            mLines.readText(mKey, entry);
        }
    }

    const OlderEstimateFormat& mFormat;
    const FormatLayout& mLayout;
    const QString mFileName;
    const QString mKey;
    // The cursors are declared before the bindings, readers and field references that point into
    // them, so they are built first and destroyed last.
    std::unique_ptr<db::Table> mKen, mMei, mKbn, mMem, mRep;
    RowBinding mH1, mH2, mTot, mLine, mItem;
    store::LineReader mLines;
    store::MemoReader mMemo;
    std::unique_ptr<store::GridLayoutReader> mGrid;
    db::Field &mKenKey, &mKenPass, &mMeiKey, &mMeiSHin, &mKbnKey;
    std::vector<db::Field*> mTaxFields;
    int mHinCD = -1, mGyoKu = -1, mKouNo = -1, mGyoNo = -1, mItemNo = -1, mItemParent = -1;
    std::set<std::pair<int, int>> mLineKeys;
    std::set<int> mItemKeys;
    // Scratch space shared by the handlers; each decode replaces what the one before left there.
    Values mValues;
    bool mSawHeader = false;
    // Differs from mSawHeader: that one is set when a header begins, this one when a header row
    // has been posted.
    bool mHeaderDone = false;
    int mVersion = 0;
};

}  // namespace

int ReadOlderEstimateFile(const OlderEstimateFormat& format, const QString& fileName,
                          const QString& key, EstimateEditorState* editorState) {
    // Tested first, because both the database and the Reader's cursors are reached through FrmDbm.
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"ファイル \"%1\" を開けません。%2"_s.arg(fileName, file.errorString()));
    // Shows the format's own refusal text and returns 1. A file that cannot be opened or read
    // throws instead, so the caller can tell the two apart.
    const auto refuse = [&] {
        Msg::warning(format.refusal, MsgButtons::YesOnly);
        return 1;
    };
    const qint64 size = file.size();
    // A file is a whole number of records. If they were 100 bytes long, 250 bytes would be refused
    // here, before a table is touched; an empty file passes this test.
    if (size % format.layout->recordSize != 0) return refuse();

    // Read whole, never mapped: a file another computer shortens during the read must give
    // the reader's error, not end the program.
    const QByteArray bytes = file.readAll();
    // readAll gives back what it has when reading fails, so a short result is the sign of an error
    // or of a file that shrank.
    if (bytes.size() != size)
        throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(fileName, file.errorString()));
    // The Reader is handed over as a function that makes it, so its cursors are not opened before
    // ReadAsOneTransaction asks for them.
    return ReadAsOneTransaction(FrmDbm->TblKen.GetDatabase(), format.refusal, fileName,
                                QByteArrayView(bytes), editorState,
                                [&] { return Reader(format, fileName, key); });
}

void KeepRateAbove999(const RecordLayout& layout, Values& values) {
    Value& kake = values[size_t(layout.indexOf("fKake"))];
    // Code 999 loses its rate and 1000 keeps it. An empty or non-numeric code counts as 0, so its
    // rate becomes 0 too.
    if (IntegerOf(values[size_t(layout.indexOf("fHinCD"))]) <= 999) kake = Value::real(0);
}

// Fills null number fields of the current row with 0, while other kinds of field may stay null. It
// writes to the row, so the row must be open for editing, as it is in the hooks that run before a
// Post.
void ZeroEmptyNumbers(db::Table& row) {
    for (int i = 0; i < row.FieldCount(); ++i) {
        db::Field& f = row.Fields(i);
        switch (f.DataType()) {
            case db::FieldType::Short:
            case db::FieldType::LongInt:
            case db::FieldType::Number:
            case db::FieldType::Money:
                if (f.IsNull()) f.SetAsLargeInt(0);
                break;
            default:
                break;
        }
    }
}

qint64 IntegerOf(const Value& value) {
    switch (value.kind) {
        case Value::Int:
            return value.i;
        case Value::Real:
            return qint64(value.d);
        case Value::Text:
            return value.s.trimmed().toLongLong();
        default:
            return 0;
    }
}

}  // namespace qe::formats
