// The item clipboard and undo files of the item-master screen: one 480-byte record per item
// row followed by its picture bytes, and the 40-byte set-row records beside them. Files are
// written under a temporary name and only take their own name when the work they record has
// been committed, so a failed operation never leaves a half-written undo file behind.
//
//   offset size  field            offset size  field
//     0     2    kind "0"/"1"/"2"   241    2    fLMode
//     2     4    fCD                243    2    fPen
//     6    81    fMei               245    2    fLine
//    87     5    fTani              247    2    fClip
//    92     8    fTanka             249    9    fSymbol
//   100     8    fGenka             258    1    fSetFlg
//   108    40    fKake1..fKake5     259  129    fURL
//   148     2    fHinsyu            388    4    picture size
//   150    65    fHinban            392   33    fExpCD1
//   215    21    fTiiki             425   19    fExpCD2
//   236     4    fColor             444    4    fRi1, fRi2
//   240     1    fType1             448   24    fHokyu, fTeika, fHinSu1
//                                   472    8    fDate1 (day count, 0 for none)
// Little-endian; texts in CP932, zero-terminated, zero-filled.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/SetRow.h"
#include "platform/FixedSlot.h"
#include "platform/ReadableFile.h"

namespace qe {
namespace db {
class Field;
class Table;
}

namespace masters {

inline constexpr int kHinClipRecSize = 480;

class HinClipRec {
  public:
    HinClipRec() { mBytes.fill(0); }
    HinClipRec(const HinClipRec& o) : mBytes(o.mBytes) {}
    HinClipRec& operator=(const HinClipRec& o) {
        mBytes = o.mBytes;
        return *this;
    }

    FixedRecord rec() { return FixedRecord(mBytes.data(), kHinClipRecSize); }
    const FixedRecord rec() const {
        return FixedRecord(const_cast<char*>(mBytes.data()), kHinClipRecSize);
    }
    char* data() { return mBytes.data(); }
    const char* data() const { return mBytes.data(); }

    // '0' removed or overwritten, '1' created, '2' changed in place.
    char16_t kind() const { return char16_t(rec().u16(0)); }
    void setKind(char16_t k) { rec().putU16(0, uint16_t(k)); }
    int32_t code() const { return rec().i32(2); }
    void setCode(int32_t c) { rec().putI32(2, c); }
    int32_t pictureSize() const { return rec().i32(388); }
    QString setFlag() const { return rec().text(258, 1); }

  private:
    std::array<char, kHinClipRecSize> mBytes;
};

// The fields of a cursor on the item table that a record holds, looked up once for a run of
// its rows; valid while the cursor stays open.
class HinRecFields {
  public:
    explicit HinRecFields(db::Table& items);
    db::Table& table() const { return mTable; }

  private:
    friend void GetHinRec(const HinRecFields&, HinClipRec&, QByteArray*);
    friend QByteArrayView GetHinRecPicture(const HinRecFields&, HinClipRec&, QByteArray&);
    friend void fillHinRec(const HinRecFields&, HinClipRec&, qsizetype);
    db::Table& mTable;
    db::Field *mCode, *mColor, *mImage, *mDate;
    std::array<db::Field*, 8> mTexts;
    std::array<db::Field*, 10> mDoubles;
    std::array<db::Field*, 7> mShorts;
    std::array<db::Field*, 2> mChars;
};

// The current row of any cursor on the item table into a record: kind 0, picture size the
// byte count of fImage, whose bytes go to picture when asked for.
void GetHinRec(db::Table& items, HinClipRec& rec, QByteArray* picture = nullptr);
void GetHinRec(const HinRecFields& items, HinClipRec& rec, QByteArray* picture = nullptr);
// The same with the picture left where the cursor's row holds it: valid until the cursor
// moves (or in holder, for a picture field that holds no blob).
QByteArrayView GetHinRecPicture(const HinRecFields& items, HinClipRec& rec, QByteArray& holder);
// Every field but the picture's bytes, whose size is given.
void fillHinRec(const HinRecFields& items, HinClipRec& rec, qsizetype pictureSize);
// The record into the current row (in edit or insert state), fCD only with withCode. A stored
// colour 0 leaves the row's colour, a date 0 leaves fDate1 empty; the picture is the caller's.
// Returns the picture size.
int PutHinRec(db::Table& items, const HinClipRec& rec, bool withCode);

// The folder of the clipboard and undo family, apart from the estimate's undo snapshots;
// created on demand.
QString HinClipFolder();
// A file of that family.
QString HinWorkFile(const QString& name);

// Writes records to "<name>.tmp" beside the target; Commit renames it over the target. Left
// without Commit, the temporary file goes and the target stays as it was.
class HinClipWriter {
  public:
    explicit HinClipWriter(const QString& target);
    ~HinClipWriter();
    HinClipWriter(const HinClipWriter&) = delete;
    HinClipWriter& operator=(const HinClipWriter&) = delete;

    void write(const HinClipRec& rec, QByteArrayView picture);
    // Writes the current row of the table with the kind and its picture.
    void writeRow(db::Table& items, char16_t kind);
    void writeRow(const HinRecFields& items, char16_t kind);
    void writeSetRow(const TSetRowRec& rec);
    void writeBytes(QByteArrayView bytes);
    // Flushes and closes; raises the write error. Then Commit may rename.
    void Finish();
    void Commit();
    int count() const { return mCount; }

  private:
    static constexpr qsizetype kChunk = qsizetype(1) << 20;
    void writeOut(QByteArrayView bytes);
    void drain();

    QString mTarget;
    QFile mFile;
    QByteArray mPending;  // written when a chunk is full, and by Finish
    int mCount = 0;
    bool mFinished = false;
};

// Reads a file of item records, each with its picture. The whole file is checked when it is
// opened: a picture size that is negative or runs past the end raises AppError before the
// caller changes anything. A missing file reads as empty.
class HinClipReader {
  public:
    explicit HinClipReader(const QString& path);
    int count() const { return int(mOffsets.size()); }
    bool empty() const { return mOffsets.empty(); }
    // Record i; the picture is read only when asked for.
    HinClipRec record(int i);
    QByteArray picture(int i);

  private:
    CheckedFile mFile;
    std::vector<qint64> mOffsets;
};

// Every set-row record of a file; a missing file gives none, a size that is no whole number
// of records raises AppError.
std::vector<TSetRowRec> ReadSetRowFile(const QString& path);

// The damaged-file refusal of the readers.
[[noreturn]] void HinClipDamaged(const QString& path);

}  // namespace masters
}  // namespace qe
