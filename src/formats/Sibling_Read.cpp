// Reading a Vantor file into the import's staging tables: every row under the caller's key,
// all in one transaction, with the reading rules of the older estimate files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "formats/ReadTransaction.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
#include "platform/CodePage.h"
#include "platform/DumpText.h"
#include "platform/Msg.h"
#include "store/Qeio8Records.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

using store::OwnCursor;

// Null, integer and raw values come out as an empty string, so callers need not test the kind
// first.
QString textOf(const Value& v) {
    return v.kind == Value::Text ? v.s : QString();
}

// Item kinds of the other product become ours: 1203 -> 12003, 1200 -> 12100.
qint64 ownItemKind(qint64 h) {
    qint64 z = h % 100 + (h / 100) * 1000;
    // A remainder of 0 is lifted to 100: 1200 gives 12000 and then 12100, and 0 gives 100. 1203
    // already ends in 03 and stays 12003.
    if (z % 100 == 0) z += 100;
    return z;
}

// Reads one file into the staging tables. read() walks the blocks and store() hands each one to
// the method for its kind, which decodes it into the shared mValues and fills a row. The next
// decode overwrites mValues, so nothing may be kept by reference across records. The header row
// stays open over several records, while line and item rows are posted at once.
class Reader {
  public:
    // Members initialise in the order of their declarations, so the cursors must stay declared
    // above the bindings and readers built from them. The layout must hold the six record kinds
    // bound here, as their pointers are dereferenced without a test.
    Reader(const SiblingFormat& format, const QString& fileName, const QString& key, bool skip)
        : mFormat(format),
          mSkip(skip),
          mLayout(*format.layout),
          mFileName(fileName),
          mKey(key),
          mKen(OwnCursor(FrmDbm->TblKKen)),
          mMei(OwnCursor(FrmDbm->TblKMei)),
          mKbn(OwnCursor(FrmDbm->TblKKbn)),
          mRep(OwnCursor(FrmDbm->TblKRep)),
          mMem(OwnCursor(format.memoStaged ? FrmDbm->TblKMem : FrmDbm->TblMem)),
          mH1(*mLayout.kind(skHeader1), *mKen),
          mH2(*mLayout.kind(skHeader2), *mKen),
          mTot(*mLayout.kind(skHeaderTotals), *mKen),
          mLine(*mLayout.kind(skLine), *mMei),
          mItem(*mLayout.kind(skItem), *mKbn),
          mLines(*mMei),
          mMemo(*mMem, key) {
        // The positions are looked up once, not for each line record. line() indexes mValues with
        // them unchecked, so a layout read here must hold all five names.
        const RecordLayout& line = *mLayout.kind(skLine);
        mHinCD = line.indexOf("fHinCD");
        mHinsyu = line.indexOf("fHinsyu");
        mKouNo = line.indexOf("fKouNo");
        mGyoNo = line.indexOf("fGyoNo");
        mLink = line.indexOf("fCKouNo");
    }

    // Returns the FormatVersion of the last first-header record stored, or 0 when the file has
    // none. The checks that need the whole file, such as that of the links, wait until the walk is
    // over.
    int read(QByteArrayView file, EstimateEditorState& state) {
        RecordWalker walker(file, mFormat.tagged());
        Block b;
        while (walker.next(b)) {
            try {
                store(b, state);
            } catch (Refusal& r) {
                // b.index counts from 0 and the message from 1, so a refusal in the very first
                // record reads "Record 1: ...". Refusals raised after the loop carry no record
                // number.
                r.detail = u"Record %1: %2"_s.arg(b.index + 1).arg(r.detail);
                throw;
            }
        }
        // The import walks from a link line to its item: one the file lacks is damage.
        for (const auto& [line, item] : mLinks)
            if (!mItemKeys.contains(item))
                throw Refusal{u"line %1 of item %2 links to item %3, which the file does not hold"_s
                                  .arg(line.second)
                                  .arg(line.first)
                                  .arg(item)};
        // A header without its totals record is kept, not lost with the cursor.
        if (building()) mKen->Post();
        // The flush waits for the end of the walk, because any later record could still bring
        // another piece of a memo.
        mMemo.flush();
        return mVersion;
    }

    // Drops the half-filled row of each cursor that is still inserting or editing. A Refusal
    // between Append and Post leaves one: a bad fID, for example, stops totals() while the header
    // row is open.
    void cancel() {
        for (db::Table* t : {mKen.get(), mMei.get(), mKbn.get(), mMem.get(), mRep.get()})
            if (t->State() != db::DataSetState::Browse) t->Cancel();
    }

  private:
    void store(const Block& b, EstimateEditorState& state) {
        // With mSkip the headers, grid layout and memo are still read. Lines and items are dropped
        // together, so mLinks stays empty and the link check in read() has nothing to refuse.
        if (mSkip &&
            (b.kind == skLine || b.kind == skItem || b.kind == skLineText || b.kind == skTagged))
            return;
        switch (b.kind) {
            case skHeader1:
                header1(b.rec, state);
                break;
            case skHeader2:
                header2(b.rec);
                break;
            case skHeaderTotals:
                totals(b.rec);
                break;
            case skLine:
                line(b.rec);
                break;
            case skItem:
                items(b.rec);
                break;
            case skGridLayout:
                // Column layouts are taken over only under a key that begins with FrmMis; under
                // any other key the record is passed over.
                if (mKey.startsWith(u"FrmMis"_s)) grid(b.rec);
                break;
            case skMemo:
                memo(b.rec);
                break;
            case skLineText:
                if (mFormat.hasTagged()) lineTexts(b.rec);
                break;
            case skTagged:
                if (!mFormat.hasTagged()) break;
                // Picture data names no line. It follows the record of its line, whose bookmark
                // line() has left in mLines.last, so blocks must be handled in file order.
                if (b.tag == Tag::Jpg) mLines.readImage(b.data);
                if (b.tag == Tag::Ren) renNames(b.data);
                break;  // "rep": the layout files are extracted elsewhere
            default:
                break;
        }
    }

    // The insert state of mKen is the one sign that a header is open: it begins with Append in
    // header1() and ends with Post in totals() or, failing that, in read().
    bool building() const { return mKen->State() == db::DataSetState::Insert; }

    // The layouts differ in their fields, and a missing one yields an empty Value instead of an
    // error. The reference points into mValues and is good only until the next DecodeRecord.
    const Value& at(const RecordLayout& l, const char* name) {
        static const Value kNone;
        const int i = l.indexOf(name);
        return i >= 0 ? mValues[size_t(i)] : kNone;
    }

    void header1(const char* rec, EstimateEditorState& state) {
        if (building()) mKen->Post();  // a second header: its key collides below
        const RecordLayout& l = *mLayout.kind(skHeader1);
        DecodeRecord(l, rec, 0, mValues);
        // The row is left unposted here, since header2() and totals() add their fields to the same
        // row.
        mKen->Append();
        mKen->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        mH1.set(mValues);
        mVersion = int(at(l, "FormatVersion").i);
        // The captions go to the editor's state, not to the table. A layout without them leaves
        // the state as it was.
        if (l.indexOf("gMem1Str") >= 0) {
            state.gMem1Str = textOf(at(l, "gMem1Str"));
            state.gMem2Str = textOf(at(l, "gMem2Str"));
        }
    }

    // Without an open header row the record is ignored, as there is no row to fill.
    void header2(const char* rec) {
        if (!building()) return;
        const RecordLayout& l = *mLayout.kind(skHeader2);
        DecodeRecord(l, rec, 0, mValues);
        mH2.set(mValues);
        for (int slot = 1; slot <= 6; ++slot) {
            // The fields are named "report name 1" to "report name 6"; a layout that lacks one
            // ends the loop there.
            const int i = l.indexOf(("report name " + std::to_string(slot)).c_str());
            if (i < 0) break;
            addReportName(slot, textOf(mValues[size_t(i)]), true);
        }
    }

    // A slot that has a name already keeps it. Names from a file become slot names only as
    // plain base names: they are looked up as files in the report folder.
    void addReportName(int slot, const QString& name, bool emptyToo) {
        // An empty name is stored only if emptyToo is set, which header2() does and renNames()
        // does not. Any other name must pass the base-name test or is dropped without a refusal.
        if (name.isEmpty() ? !emptyToo : !IsPlainFileBaseName(name)) return;
        // The test is for the row, not for its name, so a slot already stored with an empty name
        // is left alone too. It also keeps a repeated slot from colliding on the key.
        if (mRep->FindKey({mKey, slot})) return;
        mRep->Append();
        mRep->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        mRep->FieldByName(u"fGyoNo"_s).SetAsInteger(slot);
        mRep->FieldByName(u"fName"_s).SetAsString(name);
        mRep->Post();
    }

    void totals(const char* rec) {
        if (!building()) return;
        const RecordLayout& l = *mLayout.kind(skHeaderTotals);
        DecodeRecord(l, rec, 0, mValues);
        mTot.set(mValues);
        // The file holds fID as text, the table as a number. A blank one is no error and sets
        // nothing here.
        if (mFormat.readsID) {
            const QString id = textOf(at(l, "fID")).trimmed();
            if (!id.isEmpty()) {
                bool ok = false;
                const double d = id.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    throw Refusal{u"'%1' is not a valid value for field 'fID'"_s.arg(id)};
                mKen->FieldByName(u"fID"_s).SetAsFloat(d);
            }
        }
        if (!mFormat.passUnlessTilde || !QFileInfo(mFileName).fileName().startsWith(u"~="_s))
            mKen->FieldByName(u"fPass"_s).SetAsString(mFileName);
        // Posting ends building(): a further second-header or totals record is ignored until
        // another first header opens a row.
        mKen->Post();
    }

    void line(const char* rec) {
        const RecordLayout& l = *mLayout.kind(skLine);
        DecodeRecord(l, rec, 0, mValues);
        const qint64 kouNo = mValues[size_t(mKouNo)].i, gyoNo = mValues[size_t(mGyoNo)].i;
        // Item numbers bound every walk over the items; a line stored twice is a damaged file.
        if (kouNo < 0 || kouNo > 999)
            throw Refusal{u"line %1 belongs to item %2, outside 0 to 999"_s.arg(gyoNo).arg(kouNo)};
        // insert() reports false in second when the pair is already there, so the duplicate is
        // refused before a row is appended.
        if (!mLineKeys.insert({int(kouNo), int(gyoNo)}).second)
            throw Refusal{u"line %1 of item %2 appears twice"_s.arg(gyoNo).arg(kouNo)};
        mMei->Append();
        mMei->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        mLine.set(mValues);
        // fSHin is the numeric form of the code; toLongLong() gives 0 for text that is not a
        // number. It is set after mLine.set(), as is the converted item kind below.
        mMei->FieldByName(u"fSHin"_s).SetAsLargeInt(textOf(mValues[size_t(mHinCD)]).toLongLong());
        mMei->FieldByName(u"fZHsyCD"_s).SetAsLargeInt(ownItemKind(mValues[size_t(mHinsyu)].i));
        mMei->Post();
        // The bookmark can be taken only once the row is posted; it marks the line for the picture
        // records that follow.
        mLines.last = mMei->GetBookmark();
        // 0 means no link. The linked item may come later in the file, as items are usually stored
        // after the lines, so the pair is only noted here and checked in read().
        if (const qint64 item = mValues[size_t(mLink)].i; item != 0)
            mLinks.push_back({{int(kouNo), int(gyoNo)}, item});
    }

    void items(const char* rec) {
        const RecordLayout& l = *mLayout.kind(skItem);
        const int no = l.indexOf("fKouNo"), parent = l.indexOf("fOKouNo");
        // One record holds several items, and each becomes a row of its own. The range and
        // duplicate tests come before Append, so a refused item leaves no open row.
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            const qint64 kouNo = mValues[size_t(no)].i, up = mValues[size_t(parent)].i;
            if (kouNo < 0 || kouNo > 999)
                throw Refusal{u"item number %1 is outside 0 to 999"_s.arg(kouNo)};
            // A parent may be 1000, one more than the highest item number.
            if (up < 0 || up > 1000)
                throw Refusal{
                    u"item %1 hangs under item %2, outside 0 to 1000"_s.arg(kouNo).arg(up)};
            if (!mItemKeys.insert(int(kouNo)).second)
                throw Refusal{u"item %1 appears twice"_s.arg(kouNo)};
            mKbn->Append();
            mKbn->FieldByName(u"fMisNo"_s).SetAsString(mKey);
            mItem.set(mValues);
            mKbn->Post();
        }
    }

    void grid(const char* rec) {
        const RecordLayout& l = *mLayout.kind(skGridLayout);
        if (!mGrid) mGrid = std::make_unique<store::GridLayoutReader>(mKey);
        // The columns belong to the pattern the header prints with.
        const db::Field& pattern = mKen->FieldByName(u"fPHyo"_s);
        // A null pattern counts as 1 and others are forced into 1 to 99: 0 becomes 1 and 120
        // becomes 99. The result therefore fits the int8_t of the entry. The header must have been
        // read before this record.
        const int fPHyo = pattern.IsNull() ? 1 : std::clamp<int>(int(pattern.AsLargeInt()), 1, 99);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            GridEntry column;
            column.fPHyo = int8_t(fPHyo);
            column.fFldName = textOf(at(l, "fFldName"));
            if (column.fFldName == u"fSiyo"_s || column.fFldName == u"fTanKu"_s ||
                column.fFldName == u"fTanMei"_s)
                continue;  // the other product's own columns
            if (column.fFldName == u"fBuMei"_s) column.fFldName = u"fKaMei0"_s;
            column.fWidth = int16_t(at(l, "fWidth").i);
            column.fRead = at(l, "fRead").i != 0;
            column.fTAlign = uint8_t(at(l, "fTAlign").i);
            mGrid->read(column);
        }
        mGrid->endRecord();
    }

    void memo(const char* rec) {
        const RecordLayout& l = *mLayout.kind(skMemo);
        DecodeRecord(l, rec, 0, mValues);
        const qint64 page = at(l, "fPage").i;  // 0 where the record has no page byte
        if (page != 0 && page != 1) return;    // the window has two memo pages
        // The bytes are passed on undecoded, in file order.
        mMemo.add(int(page), at(l, "fMemo").b);
    }

    // Unlike a picture, each entry names its item and line number, so it need not follow its line
    // directly.
    void lineTexts(const char* rec) {
        const RecordLayout& l = *mLayout.kind(skLineText);
        for (int e = 0, n = EntryCount(l, rec); e < n; ++e) {
            DecodeRecord(l, rec, e, mValues);
            const LineTextEntry entry{int16_t(at(l, "fKouNo").i), int16_t(at(l, "fGyoNo").i),
                                      textOf(at(l, "field")), textOf(at(l, "fURL"))};
            mLines.readText(mKey, entry);
        }
    }

    void renNames(const QByteArray& text) {
        for (const QByteArray& line : SplitReportNameText(text)) {
            const std::optional<ReportNameEntry> entry = ParseReportNameLine(line);
            if (!entry)
                throw Refusal{u"report slot line \"%1\" does not begin with a number"_s.arg(
                    EscapedText(fromCp932(line)))};
            // Slots outside 1 to 10 are passed over, while a line without a leading number refuses
            // the file.
            if (entry->fGyoNo >= 1 && entry->fGyoNo <= 10)
                addReportName(entry->fGyoNo, entry->fName, false);
        }
    }

    const SiblingFormat& mFormat;
    const bool mSkip;
    const FormatLayout& mLayout;
    const QString mFileName;
    const QString mKey;
    // Cursors of the reader's own, so reading does not move those of the data module.
    // format.memoStaged decides which memo table mMem opens.
    std::unique_ptr<db::Table> mKen, mMei, mKbn, mRep, mMem;
    RowBinding mH1, mH2, mTot, mLine, mItem;
    store::LineReader mLines;
    store::MemoReader mMemo;
    std::unique_ptr<store::GridLayoutReader> mGrid;
    int mHinCD = -1, mHinsyu = -1, mKouNo = -1, mGyoNo = -1, mLink = -1;
    std::vector<std::pair<std::pair<int, int>, qint64>> mLinks;  // (item, line) -> linked item
    std::set<std::pair<int, int>> mLineKeys;
    // Filled by items(); it serves both the duplicate test there and the link check at the end of
    // read().
    std::set<int> mItemKeys;
    Values mValues;
    int mVersion = 0;
};

}  // namespace

// Returns 1 after a warning when the file size does not fit the format; otherwise the result comes
// from ReadAsOneTransaction. A file that cannot be opened or fully read throws AppError.
int ReadVantorFile(const SiblingFormat& format, const QString& fileName, const QString& key,
                   EstimateEditorState* editorState, bool skip) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    QFile file(fileName);
    // Read only: a write-protected file imports as well as any other.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"ファイル \"%1\" を開けません。%2"_s.arg(fileName, file.errorString()));
    const qint64 size = file.size();
    // The size must be a whole number of records. With 514-byte records, 1028 bytes are two
    // records, while 1030 leave 2 over and are refused before anything is read.
    if (size % format.layout->recordSize != 0) {
        Msg::warning(format.refusal, MsgButtons::YesOnly);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(fileName, file.errorString()));

    // The Reader is passed as a factory, so its cursors are opened when the callee builds it and
    // not before the call.
    return ReadAsOneTransaction(FrmDbm->TblKKen.GetDatabase(), format.refusal, fileName, bytes,
                                editorState, [&] { return Reader(format, fileName, key, skip); });
}

}  // namespace qe::formats
