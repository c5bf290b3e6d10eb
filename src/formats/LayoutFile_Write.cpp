// Writing an estimate window's estimate in a layout-table format, through cursors of
// our own, into a file that replaces its target only when whole.
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "formats/EmbeddedReports.h"
#include "formats/LayoutFile.h"
#include "formats/OlderEstimate.h"
#include "formats/Sibling.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "store/Qeio8Records.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

using store::OwnCursor;

using namespace layout_kind;

// Sets a field that the writer fills (kNotField) by name; absent in a format: nothing.
void put(const RecordLayout& l, Values& v, const char* name, Value value) {
    // A name the layout lacks gives an index of -1 and the value is dropped, so callers can offer
    // one set of fields to layouts that differ.
    const int i = l.indexOf(name);
    if (i >= 0) v[size_t(i)] = std::move(value);
}

// Turns one estimate into fixed-size records, appended to the buffer of mOut in the order write
// calls the parts. Stored rows reach a record by a RowBinding that fills Values, overrides made
// with put, then EncodeRecord into zeroed space from record(). Since that space lies in a growing
// buffer, a record must be finished before the next one is begun.
class Writer {
  public:
    Writer(const LayoutFileFormat& format, const QString& fileName, IEstimateContext& window)
        : mFormat(format),
          mLayout(*format.layout),
          mSize(format.layout->recordSize),
          mWindow(window),
          mHeader(window.TblKen()),
          mKey(mHeader.FieldByName(u"fMisNo"_s).AsString()),
          mOut(fileName),
          mRep(OwnCursor(FrmDbm->TblRep)),
          mFull(!format.fullSubVersion || format.fullSubVersion(fileName)) {}

    // The three header records go first because a reader may refuse lines, items and memos that
    // arrive before the header is stored. The commit comes last, so an exception in an earlier
    // step leaves before it is reached.
    void write() {
        headers();
        lines();
        items();
        grid();
        memo();
        // Report names and files travel in tagged records, so a format without that kind has no
        // place for either.
        if (mFormat.hasTagged()) {
            if (mFormat.reportNamesInRen) reportNames();
            reportFiles();
        }
        mOut.commit();
    }

  private:
    // Appends a zeroed record of the given kind and returns its start. The pointer is good only
    // until the buffer is next resized or flushed. The zeros matter: unused entries, short pieces
    // and the end of a "ren" text are left as they are here.
    char* record(int kind) {
        QByteArray& buf = mOut.buf();
        const qsizetype at = buf.size();
        buf.resize(at + mSize);
        char* rec = buf.data() + at;
        std::memset(rec, 0, size_t(mSize));
        rec[0] = char(kind);
        return rec;
    }

    // The format's version and the report slot names, in whichever records carry them.
    void common(const RecordLayout& l, Values& v) {
        // This must follow the binding's get, because v starts empty and put writes into an
        // element that has to exist already.
        put(l, v, "FormatVersion", Value::integer(mFormat.version));
        for (size_t i = 0; i < l.fields.size(); ++i) {
            const char* name = l.fields[i].name;
            // The prefix is 12 characters long, so the slot number starts at name + 12: "report
            // name 3" looks up the row with key mKey and 3. A slot without a row leaves the field
            // as the binding filled it.
            if (std::strncmp(name, "report name ", 12) != 0) continue;
            if (mRep->FindKey({mKey, std::atoi(name + 12)}))
                v[i] = Value::text(mRep->FieldByName(u"fName"_s).AsString());
        }
    }

    // Three records are drawn from the one header row, and v is reused between them. In each, the
    // overrides come after get, which would otherwise write over them.
    void headers() {
        const EstimateEditorState state = mWindow.editorState();
        Values v;
        const RecordLayout& h1 = *mLayout.kind(kHeader1);
        RowBinding(h1, mHeader).get(v);
        common(h1, v);
        put(h1, v, "TreeViewSW", Value::integer(state.TreeViewSW));
        put(h1, v, "MeiPatNo", Value::integer(state.MeiPatNo));
        // Captions come from the editor's state; the codec cuts them at a character boundary.
        put(h1, v, "gMem1Str", Value::text(state.gMem1Str));
        put(h1, v, "gMem2Str", Value::text(state.gMem2Str));
        // Null is put in place of the stored value, so the field still takes its room in the
        // record but carries nothing.
        if (!mFull && mFormat.dropsSyaCD) put(h1, v, "fSyaCD", Value{});
        EncodeRecord(h1, v, record(kHeader1), mSize, 0);

        const RecordLayout& h2 = *mLayout.kind(kHeader2);
        RowBinding(h2, mHeader).get(v);
        common(h2, v);
        // A format with this flag must have fZSyori in its second header, as the index is used
        // without a test. A stored 3 becomes the text "1", while 1, 2 and null pass unchanged.
        if (mFormat.taxInclusiveAsOne) {
            // Tax-inclusive prices have no counterpart in these files.
            Value& tax = v[size_t(h2.indexOf("fZSyori"))];
            if (!tax.isNull() && IntegerOf(tax) > 2) tax = Value::text(u"1"_s);
        }
        EncodeRecord(h2, v, record(kHeader2), mSize, 0);

        const RecordLayout& tot = *mLayout.kind(kTotals);
        RowBinding(tot, mHeader).get(v);
        common(tot, v);
        const db::Field* id = mHeader.FindField(u"fID"_s);
        // The id goes in as text, whatever the binding made of it; a null or missing one leaves
        // the binding's value alone.
        if (id && !id->IsNull()) put(tot, v, "fID", Value::text(id->AsString()));
        EncodeRecord(tot, v, record(kTotals), mSize, 0);
    }

    // Decides from the row the cursor stands on, through fields that lines() looked up once. A
    // maxLineKind of 0 sets no limit; with 8, a line of kind 9 is left out and one of kind 8 is
    // written. A null kind counts as 0 and so passes both tests.
    bool skipLine(const db::Field& hinCD, const db::Field& gyoKu) const {
        if (hinCD.AsString().trimmed().isEmpty()) return true;  // a blank row leaves no trace
        if (!mFormat.maxLineKind && !mFormat.skipsPayments) return false;
        const qint64 kind = gyoKu.IsNull() ? 0 : gyoKu.AsLargeInt();
        // Payment lines and what follows them are no lines of some formats.
        return (mFormat.maxLineKind > 0 && kind > mFormat.maxLineKind) ||
               (mFormat.skipsPayments && kind == 11);
    }

    // Writes each kept line as a record of its own, then its picture, and gathers the links two to
    // a line-text record. A skipped line also loses its picture and link, since the loop moves on
    // before reaching them.
    void lines() {
        auto rows = OwnCursor(mWindow.TblMei());
        rows->SetRange({mKey}, {mKey});
        const RecordLayout& l = *mLayout.kind(kLine);
        // Formats without line texts carry no pictures either.
        const RecordLayout* lt =
            mFormat.lineTextKind >= 0 ? mLayout.kind(mFormat.lineTextKind) : nullptr;
        // The binding and the field references are made once and follow the cursor, so they give
        // the current row's values after each Next.
        RowBinding binding(l, *rows);
        const db::Field& hinCD = rows->FieldByName(u"fHinCD"_s);
        const db::Field& gyoKu = rows->FieldByName(u"fGyoKu"_s);
        const db::Field& kouNo = rows->FieldByName(u"fKouNo"_s);
        const db::Field& gyoNo = rows->FieldByName(u"fGyoNo"_s);
        const db::Field& image = rows->FieldByName(u"fImage"_s);
        const db::Field& url = rows->FieldByName(u"fURL"_s);
        Values v, text(lt ? lt->fields.size() : 0);
        bool pending = false;  // a line-text record holding one entry
        for (; !rows->Eof(); rows->Next()) {
            if (skipLine(hinCD, gyoKu)) continue;
            binding.get(v);
            // The format's hook sees the values after they are read and before they are encoded,
            // so it can move or clear fields without touching the stored row.
            if (mFormat.beforeLineWrite) mFormat.beforeLineWrite(l, v);
            if (!mFull) put(l, v, "fHatCD", Value{});
            EncodeRecord(l, v, record(kLine), mSize, 0);
            if (!lt) continue;
            // A picture record holds no item or line number, and the reader gives it to the line
            // it stored last. It therefore has to follow its own line record before another line
            // is written.
            if (!image.IsNull()) tagged("jpg", {}, image.AsBytes());
            const QString u = url.AsString();
            if (u.isEmpty()) continue;
            // Unlike a picture, a link names its item and line, which is why it may be written
            // after later lines.
            put(*lt, text, "fKouNo", Value::integer(kouNo.AsLargeInt()));
            put(*lt, text, "fGyoNo", Value::integer(gyoNo.AsLargeInt()));
            put(*lt, text, "field", Value::text(u"fURL"_s));
            put(*lt, text, "fURL", Value::text(u));
            if (!pending) {
                // Held back until a second text comes; pictures of later lines go before it.
                mPendingText = QByteArray(mSize, 0);
                mPendingText[0] = char(mFormat.lineTextKind);
                EncodeRecord(*lt, text, mPendingText.data(), mSize, 0);
                pending = true;
            } else {
                // The second link fills entry 1 and completes the record. Three lines with links
                // thus give one full record and one with entry 1 still zero.
                EncodeRecord(*lt, text, mPendingText.data(), mSize, 1);
                mOut.buf().append(mPendingText);
                pending = false;
            }
            mOut.flushIfLarge();
        }
        // An odd number of links leaves a half-filled record, which would be lost without this.
        if (pending) mOut.buf().append(mPendingText);
    }

    // Packs l.entries items into a record. With 4 entries, 10 items take three records, the last
    // with two entries left zero.
    void items() {
        auto rows = OwnCursor(mWindow.TblKbn());
        rows->SetRange({mKey}, {mKey});
        const RecordLayout& l = *mLayout.kind(kItem);
        RowBinding binding(l, *rows);
        Values v;
        char* rec = nullptr;
        int entry = 0;
        for (; !rows->Eof(); rows->Next()) {
            // A record is begun only when there is an item to put in it, so an empty table, or a
            // count that fills the last record exactly, adds no blank record.
            if (entry == 0) rec = record(kItem);
            binding.get(v);
            EncodeRecord(l, v, rec, mSize, entry);
            entry = (entry + 1) % l.entries;
            // The buffer may move as records are added; a record is complete before that.
            if (entry == 0) mOut.flushIfLarge();
        }
    }

    bool skipColumn(QStringView name) const {
        return mFormat.skipGridColumn && mFormat.skipGridColumn(name);
    }

    // Takes the columns from the window, from the one stored pattern the header prints with, or
    // from the stored patterns up to a limit, as the format asks.
    void grid() {
        if (mFormat.windowGrid) return windowGrid();
        auto rows = OwnCursor(FrmDbm->TblGrd);
        const RecordLayout& l = *mLayout.kind(kGrid);
        RowBinding binding(l, *rows);
        const db::Field& name = rows->FieldByName(u"fFldName"_s);
        const db::Field& pattern = rows->FieldByName(u"fPHyo"_s);
        Values v;
        // One walk over the stored columns of the patterns in range, up to last (0: every
        // one); relabel: the pattern byte every column gets instead of its own.
        auto walk = [&](const QVariantList& range, int last, int relabel) {
            rows->SetRange(range, range);
            char* rec = nullptr;
            int entry = 0;
            for (; !rows->Eof(); rows->Next()) {
                // Leaving at the first pattern above last relies on the cursor running in
                // ascending pattern order.
                if (last > 0 && pattern.AsInteger() > last) break;
                // The test stands before a record is begun, so skipped columns neither use an
                // entry nor leave an empty record.
                if (skipColumn(name.AsString())) continue;
                if (entry == 0) rec = record(kGrid);
                binding.get(v);
                if (relabel) put(l, v, "fPHyo", Value::integer(relabel));
                if (mFormat.fixedGridColors) {
                    // The fixed colours replace the stored ones after get, and vanish silently in
                    // a layout without colour fields.
                    put(l, v, "fCColor", Value::integer(kVantorFixedCellColor));
                    put(l, v, "fFColor", Value::integer(kVantorFixedFontColor));
                }
                EncodeRecord(l, v, rec, mSize, entry);
                entry = (entry + 1) % l.entries;
            }
        };
        const db::Field& fPHyo = mHeader.FieldByName(u"fPHyo"_s);
        if (mFormat.gridOfPrintPattern) {
            // The records carry one pattern: the one the header prints with.
            const int printed = fPHyo.AsString().trimmed().isEmpty() ? 1 : int(fPHyo.AsLargeInt());
            return walk({mKey, printed}, 0, 0);
        }
        walk({mKey}, mFormat.maxGridPattern, 0);
        // When the header prints with pattern 3, the columns of the patterns up to 1 are written a
        // second time, labelled 3. This walk starts a record of its own and does not fill up the
        // last one of the walk before.
        if (mFormat.titlePattern3 && fPHyo.AsString().trimmed() == u"3"_s) walk({mKey}, 1, 3);
    }

    // The window's own line grid, in display order.
    void windowGrid() {
        const RecordLayout& l = *mLayout.kind(kGrid);
        // The values are sized here because no binding does it. They carry over from column to
        // column, which is harmless as the same six fields are set each time.
        Values v(l.fields.size());
        char* rec = nullptr;
        int entry = 0;
        for (const GridColumnState& c : mWindow.gridColumns()) {
            if (skipColumn(c.fieldName)) continue;
            if (entry == 0) rec = record(kGrid);
            put(l, v, "fFldName", Value::text(c.fieldName));
            put(l, v, "fWidth", Value::integer(c.width));
            put(l, v, "fRead", Value::integer(c.readOnly ? 1 : 0));
            put(l, v, "fCColor", Value::integer(c.color));
            put(l, v, "fFColor", Value::integer(c.fontColor));
            put(l, v, "fTAlign", Value::integer(c.titleAlign));
            EncodeRecord(l, v, rec, mSize, entry);
            entry = (entry + 1) % l.entries;
        }
    }

    // A page without a row, or with empty text, gives no record. With memoPages both 0 and 1 are
    // tried; otherwise first equals last and the single memoPage is taken.
    void memo() {
        auto rows = OwnCursor(FrmDbm->TblMem);
        if (!mFull) return;
        const RecordLayout& l = *mLayout.kind(kMemo);
        Values v(l.fields.size());
        const int first = mFormat.memoPages ? 0 : mFormat.memoPage;
        const int last = mFormat.memoPages ? 1 : mFormat.memoPage;
        for (int page = first; page <= last; ++page) {
            if (!rows->FindKey({mKey, page})) continue;
            const QByteArray text = toCp932(rows->FieldByName(u"fMemo"_s).AsString());
            put(l, v, "fPage", Value::integer(page));
            for (qsizetype at = 0; at < text.size();) {
                // Never split a double-byte character; a stray lead byte goes alone.
                QByteArray piece = cutCp932(QByteArrayView(text).sliced(at), mFormat.memoPiece);
                // An empty piece would leave the position where it is and the loop would never
                // end, so at least one byte is taken.
                if (piece.isEmpty()) piece = text.mid(at, 1);
                at += piece.size();
                Value b;
                // The bytes are already in the code page, so they go in raw and are not converted
                // again.
                b.kind = Value::Raw;
                b.b = std::move(piece);
                put(l, v, "fMemo", std::move(b));
                EncodeRecord(l, v, record(kMemo), mSize, 0);
            }
        }
    }

    // "ren" records: "NNNname\r\n" per named slot, as many whole lines as fit before a zero.
    void reportNames() {
        auto rows = OwnCursor(FrmDbm->TblRep);
        rows->SetRange({mKey}, {mKey});
        const TaggedLayout t = mFormat.tagged();
        QByteArray text;
        // Copies the gathered lines into a new record and empties the text. Callers keep the text
        // shorter than kTaggedPiece, so at least one zero stays behind it.
        auto flush = [&] {
            if (text.isEmpty()) return;
            char* rec = record(mFormat.taggedKind);
            std::memcpy(rec + 1, "ren", 3);
            std::memcpy(rec + t.dataOffset, text.constData(), size_t(text.size()));
            text.clear();
        };
        for (; !rows->Eof(); rows->Next()) {
            const QString name = rows->FieldByName(u"fName"_s).AsString();
            if (name.isEmpty()) continue;
            const int slot = int(rows->FieldByName(u"fGyoNo"_s).AsLargeInt());
            // Adding 1000 and dropping the first digit pads the slot to three digits: 7 becomes
            // 1007 and then "007".
            QByteArray entry = toCp932(QString::number(slot + 1000).mid(1) + name) + "\r\n";
            // An entry too long for a record by itself is cut to kTaggedPiece - 3 bytes; with the
            // line end that is kTaggedPiece - 1, leaving one byte for the zero.
            if (entry.size() + 1 > kTaggedPiece)
                entry = cutCp932(entry.left(kTaggedPiece - 3), kTaggedPiece - 3) + "\r\n";
            if (text.size() + entry.size() + 1 > kTaggedPiece) flush();
            text += entry;
        }
        flush();
    }

    void reportFiles() {
        ForEachEmbeddedReport(mHeader, *mRep, mKey, mFormat.reportExtensions,
                              [this](const QByteArray& fileName, const QByteArray& content) {
                                  tagged("rep", fileName, content);
                                  mOut.flushIfLarge();
                              });
    }

    // A picture ("jpg") or a layout file ("rep", whose first piece begins with its name) in
    // pieces of kTaggedPiece bytes.
    void tagged(const char* tag, const QByteArray& name, const QByteArray& content) {
        // The size is stored as a signed 32-bit number, so the limit is tested before the
        // narrowing below.
        if (content.size() > INT32_MAX) throw AppError(u"埋め込むファイルが 2 GB を超えています。"_s);
        const TaggedLayout t = mFormat.tagged();
        const auto size = qint32(content.size());
        for (qsizetype at = 0; at < content.size();) {
            char* rec = record(mFormat.taggedKind);
            std::memcpy(rec + 1, tag, 3);
            // Each piece repeats the size of the whole content, not its own; the name and its
            // length byte are not counted in it.
            qToLittleEndian<qint32>(size, rec + t.sizeOffset);
            qsizetype room = kTaggedPiece;
            char* data = rec + t.dataOffset;
            // The name costs its length plus one byte of the first piece. If kTaggedPiece were
            // 100, an 8-byte name would leave room for 91 bytes, and 250 bytes of content would go
            // out as 91, 100 and 59. Empty content writes no record at all, not even the name.
            if (at == 0 && !name.isEmpty()) {
                data[0] = char(uint8_t(name.size()));
                std::memcpy(data + 1, name.constData(), size_t(name.size()));
                room = kTaggedPiece - 1 - name.size();
                data += 1 + name.size();
            }
            const qsizetype take = std::min(room, content.size() - at);
            std::memcpy(data, content.constData() + at, size_t(take));
            at += take;
        }
    }

    // The format, its layout and the window are held by reference and must outlive the writer.
    const LayoutFileFormat& mFormat;
    const FormatLayout& mLayout;
    const int mSize;
    IEstimateContext& mWindow;
    // Has to stay declared before mKey, which is read from it: members are initialised in
    // declaration order.
    db::Table& mHeader;
    const QString mKey;
    store::RecordFile mOut;
    std::unique_ptr<db::Table> mRep;
    QByteArray mPendingText;
    // Decided once from the target's file name. When false, the order code fHatCD and the memo are
    // left out, and fSyaCD too where the format says so.
    const bool mFull;
};

}  // namespace

void WriteLayoutFile(const LayoutFileFormat& format, const QString& fileName,
                     IEstimateContext& window) {
    // Must come before the Writer is built, because its constructor already opens a cursor through
    // FrmDbm.
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    Writer(format, fileName, window).write();
}

// Where IsItemLineNumber turns the code down, the rate becomes a real 0 and not null. Both fields
// must be in the layout, as their indexes are used untested.
void KeepRateAbove999(const RecordLayout& layout, Values& values) {
    Value& kake = values[size_t(layout.indexOf("fKake"))];
    if (!IsItemLineNumber(IntegerOf(values[size_t(layout.indexOf("fHinCD"))])))
        kake = Value::real(0);
}

// Moves a number that IsItemLineNumber turns down out of the code field: if it rejects 12, fCKouNo
// gets 12 while fHinCD and fKake become null. Other lines stay as they are. The number is read
// before the code is cleared, and the layout must have both fHinCD and fCKouNo.
void LinkInOwnSlot(const RecordLayout& layout, Values& values) {
    const int code = layout.indexOf("fHinCD");
    const qint64 n = IntegerOf(values[size_t(code)]);
    if (IsItemLineNumber(n)) return;
    values[size_t(code)] = Value{};
    values[size_t(layout.indexOf("fCKouNo"))] = Value::integer(n);
    put(layout, values, "fKake", Value{});
}

}  // namespace qe::formats
