// Writing the current estimate window's estimate as a Vantor or Korvel file, through cursors of
// our own, into a file that replaces its target only when whole.
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <string>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "formats/EmbeddedReports.h"
#include "formats/Sibling.h"
#include "formats/SiblingLayouts.h"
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

// A field the layout lacks is skipped silently, so the same code serves all the layouts. v must
// already have one value per field of the layout.
void put(const RecordLayout& l, Values& v, const char* name, Value value) {
    const int i = l.indexOf(name);
    if (i >= 0) v[size_t(i)] = std::move(value);
}

// Wraps bytes that are already in the file's code page, as memo() has them after cutting.
Value raw(QByteArray b) {
    Value v;
    v.kind = Value::Raw;
    v.b = std::move(b);
    return v;
}

// Writes one file. The methods fill fixed-size records in the buffer of mOut, and write() commits
// at the very end, so an exception on the way leaves the target as it was.
class Writer {
  public:
    // The header is read from the window's own cursor at its current row, which also gives the
    // key. mHeader must stay declared before mKey for that. The other tables go through separate
    // cursors, so the window's position in them does not move.
    Writer(const SiblingFormat& format, const QString& fileName, IEstimateContext& window)
        : mFormat(format),
          mLayout(*format.layout),
          mSize(format.layout->recordSize),
          mWindow(window),
          mHeader(window.TblKen()),
          mKey(mHeader.FieldByName(u"fMisNo"_s).AsString()),
          mOut(fileName),
          mRep(OwnCursor(FrmDbm->TblRep)) {}

    // The headers must come first: on reading, the grid takes its pattern from the header row.
    // Report names and files are written only for formats with tagged records.
    void write() {
        headers();
        lines();
        items();
        grid();
        memo();
        if (mFormat.hasTagged()) {
            reportNames();
            reportFiles();
        }
        mOut.commit();
    }

  private:
    // Appends a zeroed record with its kind in byte 0. The pointer goes into the buffer itself, so
    // it is good only until the next record is added or the buffer is flushed.
    char* record(int kind) {
        QByteArray& buf = mOut.buf();
        const qsizetype at = buf.size();
        buf.resize(at + mSize);
        char* rec = buf.data() + at;
        // resize() leaves the new bytes uninitialised. Clearing them makes unused fields and
        // entries zero and keeps stray memory out of the file.
        std::memset(rec, 0, size_t(mSize));
        rec[0] = char(kind);
        return rec;
    }

    void headers() {
        const EstimateEditorState state = mWindow.editorState();
        Values v;
        const RecordLayout& h1 = *mLayout.kind(skHeader1);
        RowBinding(h1, mHeader).get(v);
        // Set after get(), so the file carries the version of its format whatever the binding put
        // there.
        put(h1, v, "FormatVersion", Value::integer(mFormat.version));
        // Captions come from the editor's state; the codec cuts them at a character boundary.
        put(h1, v, "gMem1Str", Value::text(state.gMem1Str));
        put(h1, v, "gMem2Str", Value::text(state.gMem2Str));
        EncodeRecord(h1, v, record(skHeader1), mSize, 0);

        const RecordLayout& h2 = *mLayout.kind(skHeader2);
        RowBinding(h2, mHeader).get(v);
        put(h2, v, "FormatVersion", Value::integer(mFormat.version));
        for (int slot = 1; slot <= 6; ++slot) {
            const std::string name = "report name " + std::to_string(slot);
            if (h2.indexOf(name.c_str()) < 0) break;
            // A slot without a row keeps what the binding supplied.
            if (mRep->FindKey({mKey, slot}))
                put(h2, v, name.c_str(), Value::text(mRep->FieldByName(u"fName"_s).AsString()));
        }
        // The index is used without a test, so each layout written here must have fZSyori. Where
        // taxInclusiveAsOne is set, a value of "3" becomes "1", while "1" and "2" stay.
        Value& tax = v[size_t(h2.indexOf("fZSyori"))];
        // Tax-inclusive prices have no counterpart in these files.
        if (mFormat.taxInclusiveAsOne && tax.kind == Value::Text && tax.s.trimmed().toInt() > 2)
            tax = Value::text(u"1"_s);
        EncodeRecord(h2, v, record(skHeader2), mSize, 0);

        const RecordLayout& tot = *mLayout.kind(skHeaderTotals);
        RowBinding(tot, mHeader).get(v);
        const db::Field& id = mHeader.FieldByName(u"fID"_s);
        // The reverse of the reader's conversion: the number in the table goes out as text, and a
        // null one is not put.
        if (!id.IsNull()) put(tot, v, "fID", Value::text(id.AsString()));
        EncodeRecord(tot, v, record(skHeaderTotals), mSize, 0);
    }

    bool skipLine(const db::Field& hinCD, const db::Field& gyoKu) const {
        // A line with a blank item code is left out, whatever its kind.
        if (hinCD.AsString().trimmed().isEmpty()) return true;
        const qint64 kind = gyoKu.IsNull() ? 0 : gyoKu.AsLargeInt();
        // With paymentsFromKind11, all kinds from 11 up are left out; otherwise just 11, so a line
        // of kind 12 is written. A null kind counts as 0 and is written.
        return mFormat.paymentsFromKind11 ? kind > 10 : kind == 11;
    }

    void lines() {
        auto rows = OwnCursor(mWindow.TblMei());
        // The range on the first key field limits the walk to this estimate's lines, in key order.
        rows->SetRange({mKey}, {mKey});
        const RecordLayout& l = *mLayout.kind(skLine);
        const RecordLayout* lt = mLayout.kind(skLineText);
        RowBinding binding(l, *rows);
        // The field references are fetched once and show the current row as the cursor moves on.
        const db::Field& hinCD = rows->FieldByName(u"fHinCD"_s);
        const db::Field& gyoKu = rows->FieldByName(u"fGyoKu"_s);
        const db::Field& image = rows->FieldByName(u"fImage"_s);
        const db::Field& url = rows->FieldByName(u"fURL"_s);
        const int code = l.indexOf("fHinCD"), link = l.indexOf("fCKouNo");
        // text has no binding to size it, so it gets one value per field here, or none when the
        // layout has no line-text record.
        Values v, text(lt ? lt->fields.size() : 0);
        bool pending = false;  // a line-text record holding one entry
        for (; !rows->Eof(); rows->Next()) {
            if (skipLine(hinCD, gyoKu)) continue;
            binding.get(v);
            // A code of 999 or less links to a construction item: it lives in its own slot,
            // and such a line has no rate.
            const qint64 n = hinCD.AsString().trimmed().toLongLong();
            // Code "25" empties the code field and puts 25 in the link field; code "1000" stays an
            // ordinary item code.
            if (n <= 999) {
                v[size_t(code)] = Value{};
                v[size_t(link)] = Value::integer(n);
                put(l, v, "fKake", Value{});
            }
            EncodeRecord(l, v, record(skLine), mSize, 0);
            if (!lt) continue;
            // Picture records go directly after the line's own record, because they carry no line
            // number and the reader gives them to the line before.
            if (!image.IsNull()) chunks("jpg", {}, image.AsBytes());
            const QString u = url.AsString();
            if (u.isEmpty()) continue;
            put(*lt, text, "fKouNo", Value::integer(rows->FieldByName(u"fKouNo"_s).AsLargeInt()));
            put(*lt, text, "fGyoNo", Value::integer(rows->FieldByName(u"fGyoNo"_s).AsLargeInt()));
            put(*lt, text, "field", Value::text(u"fURL"_s));
            put(*lt, text, "fURL", Value::text(u));
            // Two texts share a record. With three texts, the first two fill entries 0 and 1 of
            // one record, and the third waits in entry 0 of the next.
            if (!pending) {
                // Held back until a second text comes; pictures of later lines go before it.
                mPendingText = QByteArray(mSize, 0);
                mPendingText[0] = char(skLineText);
                EncodeRecord(*lt, text, mPendingText.data(), mSize, 0);
                pending = true;
            } else {
                EncodeRecord(*lt, text, mPendingText.data(), mSize, 1);
                mOut.buf().append(mPendingText);
                pending = false;
            }
            mOut.flushIfLarge();
        }
        // An odd number of texts leaves a record with its second entry still zero; without this
        // the last text would be lost.
        if (pending) mOut.buf().append(mPendingText);
    }

    void items() {
        auto rows = OwnCursor(mWindow.TblKbn());
        rows->SetRange({mKey}, {mKey});
        const RecordLayout& l = *mLayout.kind(skItem);
        RowBinding binding(l, *rows);
        Values v;
        char* rec = nullptr;
        int entry = 0;
        for (; !rows->Eof(); rows->Next()) {
            // A record is opened only when a row is there to go into it, so an estimate without
            // items gets none. A last record that is not full keeps zeros in its remaining
            // entries.
            if (entry == 0) rec = record(skItem);
            binding.get(v);
            EncodeRecord(l, v, rec, mSize, entry);
            // Wraps to 0 after the last entry: with 3 entries per record the values run 0, 1, 2,
            // 0, and the next row then opens a new record.
            entry = (entry + 1) % l.entries;
            // The buffer may move as records are added; a record is complete before that.
            if (entry == 0) mOut.flushIfLarge();
        }
    }

    void grid() {
        // The records carry one pattern: the one the header prints with.
        const db::Field& fPHyo = mHeader.FieldByName(u"fPHyo"_s);
        // A blank pattern counts as 1, as it does for a null one in the reader.
        const int pattern = fPHyo.AsString().trimmed().isEmpty() ? 1 : int(fPHyo.AsLargeInt());
        auto rows = OwnCursor(FrmDbm->TblGrd);
        rows->SetRange({mKey, pattern}, {mKey, pattern});
        const RecordLayout& l = *mLayout.kind(skGridLayout);
        RowBinding binding(l, *rows);
        const db::Field& name = rows->FieldByName(u"fFldName"_s);
        // Vantor files hold the system colours; Korvel files the column's own.
        const bool fixedColors = l.fields[size_t(l.indexOf("fCColor"))].has(kNotField);
        Values v;
        char* rec = nullptr;
        int entry = 0;
        for (; !rows->Eof(); rows->Next()) {
            // Tested before record() is called, so a skipped column neither takes up an entry nor
            // opens a record.
            if (!mFormat.keepGridColumn(name.AsString())) continue;
            if (entry == 0) rec = record(skGridLayout);
            binding.get(v);
            // The colours from the row are overwritten after get(), just before encoding.
            if (fixedColors) {
                put(l, v, "fCColor", Value::integer(kVantorFixedCellColor));
                put(l, v, "fFColor", Value::integer(kVantorFixedFontColor));
            }
            EncodeRecord(l, v, rec, mSize, entry);
            entry = (entry + 1) % l.entries;
        }
    }

    void memo() {
        auto rows = OwnCursor(FrmDbm->TblMem);
        const RecordLayout& l = *mLayout.kind(skMemo);
        // No binding fills these values, so the vector is sized by hand before put() indexes it.
        Values v(l.fields.size());
        for (int page = 0; page <= (mFormat.memoPages ? 1 : 0); ++page) {
            if (!rows->FindKey({mKey, page})) continue;
            // Converted before cutting, because the piece length is measured in bytes of the
            // file's code page, not in characters. An empty memo writes no record.
            const QByteArray text = toCp932(rows->FieldByName(u"fMemo"_s).AsString());
            put(l, v, "fPage", Value::integer(page));
            for (qsizetype at = 0; at < text.size();) {
                // Never split a double-byte character; a stray lead byte goes alone.
                QByteArray piece = cutCp932(QByteArrayView(text).sliced(at), mFormat.memoPiece);
                // Taking at least one byte guarantees progress; an empty piece would keep the loop
                // at the same place for ever.
                if (piece.isEmpty()) piece = text.mid(at, 1);
                // The size must be added before the piece is moved away in the next step.
                at += piece.size();
                put(l, v, "fMemo", raw(std::move(piece)));
                EncodeRecord(l, v, record(skMemo), mSize, 0);
            }
        }
    }

    // "ren" records: "NNNname\r\n" per named slot, as many whole lines as fit before a zero.
    void reportNames() {
        auto rows = OwnCursor(FrmDbm->TblRep);
        rows->SetRange({mKey}, {mKey});
        QByteArray text;
        auto flush = [&] {
            if (text.isEmpty()) return;
            char* rec = record(skTagged);
            // The tag lies in bytes 1 to 3 and the text begins at byte 9. The bytes between stay
            // zero, as these records carry no length.
            std::memcpy(rec + 1, "ren", 3);
            std::memcpy(rec + 9, text.constData(), size_t(text.size()));
            text.clear();
        };
        for (; !rows->Eof(); rows->Next()) {
            const QString name = rows->FieldByName(u"fName"_s).AsString();
            if (name.isEmpty()) continue;
            const int slot = int(rows->FieldByName(u"fGyoNo"_s).AsLargeInt());
            // Adding 1000 and dropping the first digit pads the slot to three digits: 7 gives
            // "1007" and then "007".
            QByteArray entry = toCp932(QString::number(slot + 1000).mid(1) + name) + "\r\n";
            // An entry too long for a record of its own is shortened. With pieces of 451 bytes it
            // is cut to 448 at a character boundary; the line end and the closing zero then make
            // up 451.
            if (entry.size() + 1 > kTaggedPiece)
                entry = cutCp932(entry.left(kTaggedPiece - 3), kTaggedPiece - 3) + "\r\n";
            // The extra 1 keeps room for the closing zero. An entry that does not fit goes whole
            // into the next record.
            if (text.size() + entry.size() + 1 > kTaggedPiece) flush();
            text += entry;
        }
        // Writes the names gathered since the last full record.
        flush();
    }

    void reportFiles() {
        // The callback gets one layout file at a time, and the buffer may be flushed after each,
        // when no record pointer is in use.
        ForEachEmbeddedReport(mHeader, *mRep, mKey, mFormat.reportExtensions,
                              [this](const QByteArray& fileName, const QByteArray& content) {
                                  chunks("rep", fileName, content);
                                  mOut.flushIfLarge();
                              });
    }

    // A picture ("jpg") or a layout file ("rep", whose first chunk begins with its name) in
    // 451-byte pieces.
    void chunks(const char* tag, const QByteArray& name, const QByteArray& content) {
        // The size field is a signed 32-bit number, so larger content could not be described.
        // Empty content writes no record at all.
        if (content.size() > INT32_MAX) throw AppError(u"Embedded file above 2 GB"_s);
        const auto size = qint32(content.size());
        for (qsizetype at = 0; at < content.size();) {
            char* rec = record(skTagged);
            std::memcpy(rec + 1, tag, 3);
            // Each chunk repeats the size of the whole content, not its own length.
            qToLittleEndian<qint32>(size, rec + 5);
            qsizetype room = kTaggedPiece;
            char* data = rec + 9;
            if (at == 0 && !name.isEmpty()) {
                // The name's length takes one byte, so a name may have at most 255 bytes. A
                // 12-byte name leaves 451 - 1 - 12 = 438 bytes for content in the first chunk;
                // 1000 bytes then go out as 438, 451 and 111.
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

    const SiblingFormat& mFormat;
    const FormatLayout& mLayout;
    const int mSize;
    IEstimateContext& mWindow;
    db::Table& mHeader;
    const QString mKey;
    store::RecordFile mOut;
    std::unique_ptr<db::Table> mRep;
    // The half-filled line-text record is kept outside the buffer of mOut, so that lines and
    // pictures can be added there meanwhile.
    QByteArray mPendingText;
};

}  // namespace

// Writes whatever estimate window is current at the call. With no data module or no window it
// throws before a file is touched.
void WriteSiblingFile(const SiblingFormat& format, const QString& fileName) {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    IEstimateContext* window = CurrentEstimate();
    if (!window) throw AppError(u"No estimate window is open"_s);
    Writer(format, fileName, *window).write();
}

}  // namespace qe::formats
