/*
 * Moves item rows between table cursors, fixed-layout records and files. The slot tables pair
 * field names with record offsets and drive both directions, so fillHinRec and PutHinRec agree on
 * the layout. HinClipWriter gathers records and pictures in memory, drains them to a temporary
 * file and renames that on Commit. HinClipReader walks a finished file once to find where its
 * records start, then reads records and pictures by index. Set rows go through the same writer but
 * come back through ReadSetRowFile.
 */
#include "hin/HinClip.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <iterator>

#include "data/QETbl.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// The width counts the terminator: fMei at 6 with width 81 holds 80 bytes of text in 6 to 85, byte
// 86 stays zero, and fTani starts at 87.
struct ClipTextSlot {
    const char16_t* field;
    int off;
    int width;  // the slot, one byte longer than the field
};
const ClipTextSlot kClipTexts[] = {
    {u"fMei", 6, 81},     {u"fTani", 87, 5},   {u"fHinban", 150, 65}, {u"fTiiki", 215, 21},
    {u"fSymbol", 249, 9}, {u"fURL", 259, 129}, {u"fExpCD1", 392, 33}, {u"fExpCD2", 425, 19},
};
struct ClipNumberSlot {
    const char16_t* field;
    int off;
};
const ClipNumberSlot kClipDoubles[] = {
    {u"fTanka", 92},  {u"fGenka", 100}, {u"fKake1", 108}, {u"fKake2", 116}, {u"fKake3", 124},
    {u"fKake4", 132}, {u"fKake5", 140}, {u"fHokyu", 448}, {u"fTeika", 456}, {u"fHinSu1", 464},
};
const ClipNumberSlot kClipShorts[] = {
    {u"fHinsyu", 148}, {u"fLMode", 241}, {u"fPen", 243}, {u"fLine", 245},
    {u"fClip", 247},   {u"fRi1", 444},   {u"fRi2", 446},
};
const ClipNumberSlot kClipChars[] = {{u"fType1", 240}, {u"fSetFlg", 258}};

// HinClipRec::pictureSize reads the same offset as a literal 388, so the two must change together.
constexpr int kClipPictureOff = 388;
constexpr int kClipColorOff = 236;
constexpr int kClipDateOff = 472;

QString clipField(const char16_t* f) {
    return QString::fromUtf16(f);
}

}  // namespace

// Keeps a reference to the table and pointers to its fields, so it must not outlive either.
HinRecFields::HinRecFields(db::Table& items)
    : mTable(items),
      mCode(&items.FieldByName(u"fCD"_s)),
      mColor(&items.FieldByName(u"fColor"_s)),
      mImage(&items.FieldByName(u"fImage"_s)),
      mDate(&items.FieldByName(u"fDate1"_s)) {
    // Slot i of an array receives the field named in entry i of its table; fillHinRec relies on
    // this shared index to find the offset.
    auto find = [&](const auto& names, auto& fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i] = &items.FieldByName(clipField(names[i].field));
    };
    // The array sizes are fixed in the header. A shorter table would be read past its end by find,
    // and the extra entries of a longer one would never be looked up.
    static_assert(std::size(kClipTexts) == 8 && std::size(kClipDoubles) == 10 &&
                  std::size(kClipShorts) == 7 && std::size(kClipChars) == 2);
    find(kClipTexts, mTexts);
    find(kClipDoubles, mDoubles);
    find(kClipShorts, mShorts);
    find(kClipChars, mChars);
}

// Looks up every field again for one row; for a run of rows, build HinRecFields once and use the
// other overload.
void GetHinRec(db::Table& items, HinClipRec& out, QByteArray* picture) {
    GetHinRec(HinRecFields(items), out, picture);
}

void GetHinRec(const HinRecFields& items, HinClipRec& out, QByteArray* picture) {
    QByteArray bytes = items.mImage->IsNull() ? QByteArray() : items.mImage->AsBytes();
    // The size is taken before the bytes are moved out below. It is recorded even when the caller
    // passes no picture pointer.
    fillHinRec(items, out, bytes.size());
    if (picture) *picture = std::move(bytes);
}

QByteArrayView GetHinRecPicture(const HinRecFields& items, HinClipRec& out, QByteArray& holder) {
    const db::Field& image = *items.mImage;
    const QByteArrayView bytes = image.BytesView(holder);
    fillHinRec(items, out, bytes.size());
    return bytes;
}

void fillHinRec(const HinRecFields& items, HinClipRec& out, qsizetype pictureSize) {
    // Clears what an earlier row left, so null texts stay zero-filled. It also resets the kind,
    // which is why setKind has to come after the fill.
    out = HinClipRec();
    FixedRecord r = out.rec();
    r.putI32(2, items.mCode->AsInteger());
    for (size_t i = 0; i < items.mTexts.size(); ++i) {
        const db::Field& f = *items.mTexts[i];
        // The slot's last byte stays the terminator.
        if (!f.IsNull()) r.putText(kClipTexts[i].off, kClipTexts[i].width - 1, f.AsString());
    }
    for (size_t i = 0; i < items.mDoubles.size(); ++i) {
        const db::Field& f = *items.mDoubles[i];
        r.putF64(kClipDoubles[i].off, f.IsNull() ? 0.0 : f.AsFloat());
    }
    for (size_t i = 0; i < items.mShorts.size(); ++i) {
        const db::Field& f = *items.mShorts[i];
        r.putI16(kClipShorts[i].off, f.IsNull() ? 0 : int16_t(f.AsInteger()));
    }
    for (size_t i = 0; i < items.mChars.size(); ++i) {
        const db::Field& f = *items.mChars[i];
        if (!f.IsNull()) r.putText(kClipChars[i].off, 1, f.AsString());
    }
    const db::Field& color = *items.mColor;
    r.putI32(kClipColorOff, color.IsNull() ? 0 : color.AsInteger());
    r.putI32(kClipPictureOff, int32_t(pictureSize));
    const db::Field& date = *items.mDate;
    r.putF64(kClipDateOff, date.IsNull() ? 0.0 : date.AsDateTime());
}

// Nulls do not survive the round trip for numbers: fillHinRec stored them as 0, and 0 is what is
// set here. Posting the row is left to the caller.
int PutHinRec(db::Table& items, const HinClipRec& in, bool withCode) {
    const FixedRecord r = in.rec();
    if (withCode) items.FieldByName(u"fCD"_s).SetAsInteger(r.i32(2));
    for (const ClipTextSlot& s : kClipTexts)
        items.FieldByName(clipField(s.field)).SetAsString(r.text(s.off, s.width));
    for (const ClipNumberSlot& s : kClipDoubles)
        items.FieldByName(clipField(s.field)).SetAsFloat(r.f64(s.off));
    for (const ClipNumberSlot& s : kClipShorts)
        items.FieldByName(clipField(s.field)).SetAsInteger(r.i16(s.off));
    for (const ClipNumberSlot& s : kClipChars)
        items.FieldByName(clipField(s.field)).SetAsString(r.text(s.off, 1));
    // fillHinRec stores 0 for a null colour too, so a 0 here cannot be told from no colour.
    if (const int32_t color = r.i32(kClipColorOff); color != 0)
        items.FieldByName(u"fColor"_s).SetAsInteger(color);
    db::Field& date = items.FieldByName(u"fDate1"_s);
    if (const double day = r.f64(kClipDateOff); day != 0)
        date.SetAsDateTime(day);
    else
        date.Clear();
    return r.i32(kClipPictureOff);
}

QString HinClipFolder() {
    // The trailing slash lets HinWorkFile append a bare file name.
    const QString folder = PrivateWorkFolder() + u"/hin/"_s;
    QDir().mkpath(folder);
    return folder;
}

QString HinWorkFile(const QString& name) {
    return HinClipFolder() + name;
}

// The message tells the user that nothing was changed, so call this before touching any data.
void HinClipDamaged(const QString& path) {
    throw AppError(u"ファイル \"%1\" は壊れています。何も変更していません。"_s.arg(
        QDir::toNativeSeparators(path)));
}

// The temporary file sits in the target's own folder, so Commit's rename stays within one
// directory. Truncate discards the content of a leftover from an earlier run.
HinClipWriter::HinClipWriter(const QString& target) : mTarget(target), mFile(target + u".tmp"_s) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The records and pictures are gathered here and written a chunk at a time: a write per
    // record and another per picture cost more than the copy of their bytes.
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw AppError(u"ファイル \"%1\" を作成できません。%2"_s.arg(
            QDir::toNativeSeparators(mFile.fileName()), mFile.errorString()));
}

// After a successful Commit the temporary name no longer exists and nothing is removed. A writer
// that was finished but not committed still has its file deleted here.
HinClipWriter::~HinClipWriter() {
    if (mFile.isOpen()) mFile.close();
    if (!mFinished || QFile::exists(mFile.fileName())) QFile::remove(mFile.fileName());
}

// A short write counts as a failure, just like an error return.
void HinClipWriter::writeOut(QByteArrayView bytes) {
    if (mFile.write(bytes.data(), bytes.size()) != bytes.size())
        throw AppError(u"ファイル \"%1\" に書き込めません。%2"_s.arg(
            QDir::toNativeSeparators(mFile.fileName()), mFile.errorString()));
}

void HinClipWriter::drain() {
    if (mPending.isEmpty()) return;
    writeOut(mPending);
    mPending.resize(0);
}

// Drains before the block would overflow the chunk of 1048576 bytes. With 2184 records without
// pictures pending (1048320 bytes), the next 480 would make 1048800, so the pending ones are
// written first.
void HinClipWriter::writeBytes(QByteArrayView bytes) {
    if (bytes.isEmpty()) return;
    if (mPending.size() + bytes.size() > kChunk) drain();
    // A block this large bypasses the buffer. Order is kept, because anything pending has just
    // been drained by the check above.
    if (bytes.size() >= kChunk) {
        writeOut(bytes);
        return;
    }
    if (mPending.capacity() < kChunk) mPending.reserve(kChunk);
    mPending.append(bytes);
}

// The picture must be as long as the size stored in the record: the reader finds the next record
// by that size, and nothing here compares the two.
void HinClipWriter::write(const HinClipRec& rec, QByteArrayView picture) {
    writeBytes(QByteArrayView(rec.data(), kHinClipRecSize));
    writeBytes(picture);
    ++mCount;
}

void HinClipWriter::writeRow(db::Table& items, char16_t kind) {
    writeRow(HinRecFields(items), kind);
}

void HinClipWriter::writeRow(const HinRecFields& items, char16_t kind) {
    HinClipRec rec;
    QByteArray holder;
    // The view may point into holder, which therefore lives until write has copied or written the
    // bytes.
    const QByteArrayView picture = GetHinRecPicture(items, rec, holder);
    rec.setKind(kind);
    write(rec, picture);
}

void HinClipWriter::writeSetRow(const TSetRowRec& rec) {
    writeBytes(EncodeSetRow(rec));
    ++mCount;
}

// Repeated calls do nothing once it has succeeded. Write nothing afterwards: a small block would
// stay in mPending and never reach the file.
void HinClipWriter::Finish() {
    if (mFinished) return;
    drain();
    // The result is kept from before the close, so a failed flush is reported whatever state close
    // leaves.
    const bool flushed = mFile.flush();
    mFile.close();
    if (!flushed || mFile.error() != QFileDevice::NoError)
        throw AppError(u"ファイル \"%1\" に書き込めません。%2"_s.arg(
            QDir::toNativeSeparators(mFile.fileName()), mFile.errorString()));
    mFinished = true;
}

// Calling Finish beforehand brings write errors out early, leaving just the rename for this step.
// If the rename fails, the target is untouched and the destructor removes the temporary file.
void HinClipWriter::Commit() {
    Finish();
    // The rename replaces the target in one step: it is never missing.
    if (::rename(QFile::encodeName(mFile.fileName()).constData(),
                 QFile::encodeName(mTarget).constData()) != 0)
        throw AppError(
            u"ファイル \"%1\" を作成できません。"_s.arg(QDir::toNativeSeparators(mTarget)));
}

// Reads just the picture size of each record and skips ahead by it: a first record with a
// 1000-byte picture puts the second at 1480. In a file of 1480 bytes, a first size above 1000 is
// refused.
HinClipReader::HinClipReader(const QString& path) : mFile(path) {
    if (!mFile.exists()) return;
    OpenToReadOrThrow(mFile, kMaxImportFile);
    const qint64 size = mFile.size();
    qint64 at = 0;
    while (at < size) {
        if (size - at < kHinClipRecSize || !mFile.seek(at + kClipPictureOff)) HinClipDamaged(path);
        char raw[4];
        if (mFile.read(raw, 4) != 4) HinClipDamaged(path);
        const int32_t picture = FixedRecord(raw, 4).i32(0);
        // Checked against what is left before anything is allocated for it.
        if (picture < 0 || picture > size - at - kHinClipRecSize) HinClipDamaged(path);
        mOffsets.push_back(at);
        at += kHinClipRecSize + picture;
    }
}

// Leaves the file position at the first picture byte, which picture depends on. An index out of
// range throws from at.
HinClipRec HinClipReader::record(int i) {
    HinClipRec rec;
    if (!mFile.seek(mOffsets.at(size_t(i))) ||
        mFile.read(rec.data(), kHinClipRecSize) != kHinClipRecSize)
        HinClipDamaged(mFile.fileName());
    return rec;
}

QByteArray HinClipReader::picture(int i) {
    const HinClipRec rec = record(i);
    const int32_t n = rec.pictureSize();
    if (n <= 0) return {};
    QByteArray bytes = mFile.read(n);
    // The size was checked on opening, but the read itself can still come up short.
    if (bytes.size() != n) HinClipDamaged(mFile.fileName());
    return bytes;
}

std::vector<TSetRowRec> ReadSetRowFile(const QString& path) {
    std::vector<TSetRowRec> rows;
    CheckedFile file(path);
    if (!file.exists()) return rows;
    OpenToReadOrThrow(file, kMaxImportFile);
    const QByteArray all = file.readAll();
    // With 40-byte records, a file of 100 bytes leaves 20 over and is refused, while an empty file
    // passes and gives no rows.
    if (all.size() % kSetRowRecSize != 0) HinClipDamaged(path);
    for (qsizetype at = 0; at < all.size(); at += kSetRowRecSize) {
        const auto rec = DecodeSetRow(QByteArrayView(all).sliced(at, kSetRowRecSize));
        // One record that does not decode rejects the whole file; rows already gathered are not
        // returned.
        if (!rec) HinClipDamaged(path);
        rows.push_back(*rec);
    }
    return rows;
}

}  // namespace qe::masters
