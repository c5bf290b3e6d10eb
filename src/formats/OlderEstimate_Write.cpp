// Writing the current estimate window's estimate in an older format, through cursors of our
// own, into a file that replaces its target only when whole.
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "formats/EmbeddedReports.h"
#include "formats/EstimateLayouts.h"
#include "formats/OlderEstimate.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8Records.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

using store::OwnCursor;

// Writes one estimate, once. write() appends records of one fixed size to the buffer of mOut in a
// set order: headers, lines with their pictures and texts, items, grid, memo, layout files. What a
// format has or lacks comes from its layout and from the hooks and limits in mFormat, so a
// difference between formats belongs there and not in these methods. Format and window are held by
// reference and must outlive the object.
class Writer {
  public:
    // Members initialise in their declared order, so mHeader has to stand before mKey, which reads
    // fMisNo from it. FrmDbm must exist by now, because its TblRep is opened here.
    Writer(const OlderEstimateFormat& format, const QString& fileName, IEstimateContext& window)
        : mFormat(format),
          mLayout(*format.layout),
          mSize(format.layout->recordSize),
          mWindow(window),
          mHeader(window.TblKen()),
          mKey(mHeader.FieldByName(u"fMisNo"_s).AsString()),
          mOut(fileName),
          mRep(OwnCursor(FrmDbm->TblRep)),
          mFull(!format.fullSubVersion || format.fullSubVersion(fileName)) {}

    void write() {
        headers();
        lines();
        items();
        grid();
        memo();
        reportFiles();
        // Reached when no step threw; an exception from above leaves without a commit.
        mOut.commit();
    }

  private:
    // Adds one zeroed record with its kind in byte 0 and returns a pointer into the buffer. The
    // next record() or a flush may invalidate that pointer, so finish with it first. The zeros
    // count: unfilled entries and the tail of a short piece rely on them.
    char* record(int kind) {
        QByteArray& buf = mOut.buf();
        const qsizetype at = buf.size();
        buf.resize(at + mSize);
        char* rec = buf.data() + at;
        std::memset(rec, 0, size_t(mSize));
        rec[0] = char(kind);
        return rec;
    }

    // Sets a field that the hooks fill (kNotField) by name; absent in a format: nothing.
    static void put(const RecordLayout& l, Values& v, const char* name, Value value) {
        const int i = l.indexOf(name);
        if (i >= 0) v[size_t(i)] = std::move(value);
    }

    // Fills the fields called "report name N" from row N of this estimate in TblRep. The prefix is
    // 12 characters long, so for "report name 3" atoi reads "3" and the key is {mKey, 3}. Without
    // such a row the value stays as it was.
    void putReportNames(const RecordLayout& l, Values& v) {
        for (size_t i = 0; i < l.fields.size(); ++i) {
            const char* name = l.fields[i].name;
            if (std::strncmp(name, "report name ", 12) != 0) continue;
            if (mRep->FindKey({mKey, std::atoi(name + 12)}))
                v[i] = Value::text(mRep->FieldByName(u"fName"_s).AsString());
        }
    }

    void headers() {
        const EstimateEditorState state = mWindow.editorState();
        Values v;
        const RecordLayout& h1 = *mLayout.kind(okHeader1);
        // v serves all three headers in turn. Each put comes after get(), so that it has the last
        // word over what the binding read.
        RowBinding(h1, mHeader).get(v);
        put(h1, v, "TreeViewSW", Value::integer(state.TreeViewSW));
        put(h1, v, "MeiPatNo", Value::integer(state.MeiPatNo));
        put(h1, v, "gMem1Str", Value::text(state.gMem1Str));
        put(h1, v, "gMem2Str", Value::text(state.gMem2Str));
        if (!mFull && mFormat.dropsSyaCD) put(h1, v, "fSyaCD", Value{});
        EncodeRecord(h1, v, record(okHeader1), mSize, 0);

        const RecordLayout& h2 = *mLayout.kind(okHeader2);
        RowBinding(h2, mHeader).get(v);
        putReportNames(h2, v);
        if (mFormat.beforeHeader2Write) mFormat.beforeHeader2Write(h2, v);
        EncodeRecord(h2, v, record(okHeader2), mSize, 0);

        const RecordLayout& tot = *mLayout.kind(okHeaderTotals);
        RowBinding(tot, mHeader).get(v);
        put(tot, v, "FormatVersion", Value::integer(mFormat.version));
        putReportNames(tot, v);
        EncodeRecord(tot, v, record(okHeaderTotals), mSize, 0);
    }

    // Writes each kept line as its own record, then its picture, then its link text. Link texts go
    // two to a record, so one waits in mPendingText between lines. With links on lines A, B and C,
    // A waits, B completes the record and sends it out, and C is appended alone after the loop.
    void lines() {
        auto rows = OwnCursor(mWindow.TblMei());
        rows->SetRange({mKey}, {mKey});
        const RecordLayout& l = *mLayout.kind(okLine);
        // Formats without line texts carry no pictures either.
        const RecordLayout* lt = mLayout.kind(okLineText);
        RowBinding binding(l, *rows);
        const db::Field& hinCD = rows->FieldByName(u"fHinCD"_s);
        const db::Field& image = rows->FieldByName(u"fImage"_s);
        const db::Field& url = rows->FieldByName(u"fURL"_s);
        // indexOf gives a negative number for an absent field. The uses below are unchecked: a
        // layout with line texts must have fKouNo and fGyoNo, and a format with maxLineKind must
        // have fGyoKu.
        const int kouNo = l.indexOf("fKouNo"), gyoNo = l.indexOf("fGyoNo");
        const int gyoKu = l.indexOf("fGyoKu");
        Values v, text(lt ? lt->fields.size() : 0);
        qsizetype pendingAt = -1;  // a line-text record holding one entry
        for (; !rows->Eof(); rows->Next()) {
            if (hinCD.AsString().trimmed().isEmpty()) continue;  // a blank row leaves no trace
            binding.get(v);
            // Payment lines and what follows them are no lines of the oldest formats.
            if (mFormat.maxLineKind > 0 && IntegerOf(v[size_t(gyoKu)]) > mFormat.maxLineKind)
                continue;
            // The row tests come before this point, so a line left out takes its picture and link
            // with it.
            if (mFormat.beforeLineWrite) mFormat.beforeLineWrite(l, v);
            if (!mFull) put(l, v, "fHatCD", Value{});
            EncodeRecord(l, v, record(okLine), mSize, 0);
            if (!lt) continue;
            if (!image.IsNull()) jpg(image.AsBytes());
            const QString u = url.AsString();
            if (u.isEmpty()) continue;
            put(*lt, text, "fKouNo", v[size_t(kouNo)]);
            put(*lt, text, "fGyoNo", v[size_t(gyoNo)]);
            put(*lt, text, "field", Value::text(u"fURL"_s));
            put(*lt, text, "fURL", Value::text(u));
            if (pendingAt < 0) {
                // Held back until a second text comes; pictures of later lines go before it.
                mPendingText = QByteArray(mSize, 0);
                // The buffer was just made anew, so a record that gets no second text ends with an
                // empty second entry, not with an old one.
                mPendingText[0] = char(okLineText);
                EncodeRecord(*lt, text, mPendingText.data(), mSize, 0);
                pendingAt = 0;
            } else {
                EncodeRecord(*lt, text, mPendingText.data(), mSize, 1);
                mOut.buf().append(mPendingText);
                pendingAt = -1;
            }
            mOut.flushIfLarge();
        }
        if (pendingAt >= 0) mOut.buf().append(mPendingText);
    }

    // Splits a picture over as many tagged records as it needs, each repeating the tag and the
    // total size, with data from byte 9. A picture of 2 * kTaggedPiece + 1 bytes takes three
    // records, the last holding one byte of it. An empty picture writes none.
    void jpg(const QByteArray& picture) {
        // The size field is a signed 32-bit number, so anything larger could not be stated in the
        // record.
        if (picture.size() > INT32_MAX) throw AppError(u"Picture above 2 GB"_s);
        const auto size = qint32(picture.size());
        for (qsizetype at = 0; at < picture.size(); at += kTaggedPiece) {
            char* rec = record(okTagged);
            std::memcpy(rec + 1, "jpg", 3);
            qToLittleEndian<qint32>(size, rec + 5);
            std::memcpy(rec + 9, picture.constData() + at,
                        size_t(std::min<qsizetype>(kTaggedPiece, picture.size() - at)));
        }
    }

    void items() {
        auto rows = OwnCursor(mWindow.TblKbn());
        rows->SetRange({mKey}, {mKey});
        const RecordLayout& l = *mLayout.kind(okItem);
        RowBinding binding(l, *rows);
        Values v;
        char* rec = nullptr;
        int entry = 0;
        for (; !rows->Eof(); rows->Next()) {
            // A record is opened when a row needs it, so no items means no record. With l.entries
            // at 2, three rows fill entries 0 and 1 of the first record and entry 0 of the second,
            // whose other entry stays zero.
            if (entry == 0) rec = record(okItem);
            binding.get(v);
            EncodeRecord(l, v, rec, mSize, entry);
            entry = (entry + 1) % l.entries;
            // The buffer may move as records are added; a record is complete before that.
            if (entry == 0) mOut.flushIfLarge();
        }
    }

    void grid() {
        if (mFormat.windowGrid) return windowGrid();
        auto rows = OwnCursor(FrmDbm->TblGrd);
        const RecordLayout& l = *mLayout.kind(okGridLayout);
        RowBinding binding(l, *rows);
        const db::Field& name = rows->FieldByName(u"fFldName"_s);
        const db::Field& pattern = rows->FieldByName(u"fPHyo"_s);
        Values v;
        // One walk over the stored columns of patterns first to last; relabel: the pattern
        // byte every column gets instead of its own.
        auto walk = [&](int last, int relabel) {
            // The range is set again for every walk, since the one before left the cursor further
            // on.
            rows->SetRange({mKey}, {mKey});
            char* rec = nullptr;
            int entry = 0;
            for (; !rows->Eof(); rows->Next()) {
                // Stopping here instead of skipping relies on the rows coming in order of pattern.
                // A last of 0 means no limit.
                if (last > 0 && pattern.AsInteger() > last) break;
                if (mFormat.skipGridColumn && mFormat.skipGridColumn(name.AsString())) continue;
                if (entry == 0) rec = record(okGridLayout);
                binding.get(v);
                if (relabel) put(l, v, "fPHyo", Value::integer(relabel));
                EncodeRecord(l, v, rec, mSize, entry);
                entry = (entry + 1) % l.entries;
            }
        };
        walk(mFormat.maxGridPattern, 0);
        // For an estimate whose fPHyo is 3, the columns up to pattern 1 are written a second time,
        // now marked 3. This walk starts a record of its own, because rec and entry are local to
        // the lambda.
        if (mFormat.titlePattern3 && mHeader.FieldByName(u"fPHyo"_s).AsString().trimmed() == u"3"_s)
            walk(1, 3);
    }

    // The window's own line grid, in display order.
    void windowGrid() {
        const RecordLayout& l = *mLayout.kind(okGridLayout);
        Values v(l.fields.size());
        char* rec = nullptr;
        int entry = 0;
        for (const GridColumnState& c : mWindow.gridColumns()) {
            if (mFormat.skipGridColumn && mFormat.skipGridColumn(c.fieldName)) continue;
            // Opened after the skip test, so a left-out column neither uses up an entry nor starts
            // an empty record.
            if (entry == 0) rec = record(okGridLayout);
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

    void memo() {
        auto rows = OwnCursor(FrmDbm->TblMem);
        if (!mFull) return;
        const RecordLayout& l = *mLayout.kind(okMemo);
        Values v(l.fields.size());
        // With memoPages the pages are 0 and 1; otherwise the range shrinks to the single page
        // memoPage. A page without a row is passed over, and an empty text writes no record.
        const int first = mFormat.memoPages ? 0 : mFormat.memoPage;
        const int last = mFormat.memoPages ? 1 : mFormat.memoPage;
        for (int page = first; page <= last; ++page) {
            if (!rows->FindKey({mKey, page})) continue;
            const QByteArray text = toCp932(rows->FieldByName(u"fMemo"_s).AsString());
            put(l, v, "fPage", Value::integer(page));
            for (qsizetype at = 0; at < text.size();) {
                // Never split a double-byte character; a stray lead byte goes alone.
                QByteArray piece = cutCp932(QByteArrayView(text).sliced(at), kMemoPieceWrite);
                // Guarantees progress: an empty piece would leave at unchanged and the loop would
                // not end.
                if (piece.isEmpty()) piece = text.mid(at, 1);
                at += piece.size();
                Value b;
                // The piece is already in code page 932, so it is handed over as bytes and not as
                // text.
                b.kind = Value::Raw;
                b.b = std::move(piece);
                put(l, v, "fMemo", std::move(b));
                EncodeRecord(l, v, record(okMemo), mSize, 0);
            }
        }
    }

    void reportFiles() {
        ForEachEmbeddedReport(mHeader, *mRep, mKey, mFormat.reportExtensions,
                              [this](const QByteArray& fileName, const QByteArray& content) {
                                  rep(fileName, content);
                                  mOut.flushIfLarge();
                              });
    }

    // Like jpg(), but the first record also carries a length byte and the file name ahead of the
    // content. With a 12-byte name, that record has room for kTaggedPiece - 13 content bytes and
    // the later ones for kTaggedPiece. The size field counts the content alone, and empty content
    // writes no record.
    void rep(const QByteArray& name, const QByteArray& content) {
        if (content.size() > INT32_MAX) throw AppError(u"Layout file above 2 GB"_s);
        const auto size = qint32(content.size());
        const qsizetype n = name.size();
        for (qsizetype at = 0; at < content.size();) {
            char* rec = record(okTagged);
            std::memcpy(rec + 1, "rep", 3);
            qToLittleEndian<qint32>(size, rec + 5);
            qsizetype room = kTaggedPiece;
            char* data = rec + 9;
            if (at == 0) {
                data[0] = char(uint8_t(n));
                std::memcpy(data + 1, name.constData(), size_t(n));
                room = kTaggedPiece - 1 - n;
                data += 1 + n;
            }
            const qsizetype take = std::min(room, content.size() - at);
            std::memcpy(data, content.constData() + at, size_t(take));
            at += take;
        }
    }

    const OlderEstimateFormat& mFormat;
    const FormatLayout& mLayout;
    const int mSize;
    IEstimateContext& mWindow;
    db::Table& mHeader;
    const QString mKey;
    store::RecordFile mOut;
    std::unique_ptr<db::Table> mRep;
    QByteArray mPendingText;
    // False when the format's fullSubVersion hook turns the target name down. Then lines() blanks
    // fHatCD, memo() writes nothing, and headers() blanks fSyaCD if the format asks for it.
    const bool mFull;
};

}  // namespace

void WriteOlderEstimateFile(const OlderEstimateFormat& format, const QString& fileName) {
    // Both checks must come before the Writer is built, as its constructor already uses FrmDbm and
    // the window.
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    IEstimateContext* window = CurrentEstimate();
    if (!window) throw AppError(u"No estimate window is open"_s);
    Writer(format, fileName, *window).write();
}

}  // namespace qe::formats
