// The one walk over a fixed-record estimate file of any format (.tq9 and its undo and backup
// copies, the older estimate files, the sibling products' files): records one by one, and the
// tagged blocks ("jpg" pictures, "rep" layout files, "ren" report names) gathered from the
// records they span. Where a format keeps its tagged blocks is data; sizes are checked against
// what is left of the file before anything is copied.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace qe {

// Where a format keeps its tagged blocks.
struct TaggedLayout {
    int recordSize;
    int taggedKind;  // -1: the format has none
    int tagWidth;    // tag slot at offset 1
    int sizeOffset;  // int32 total size
    int dataOffset;  // kTaggedPiece data bytes
};

constexpr int kTaggedPiece = 451;

enum class BlockTag { None, Jpg, Ren, Rep, Other };

// One record, or one tagged block of one or more records, as a reader meets it.
struct EstimateBlock {
    int index = 0;    // record number of the first record
    int records = 0;  // records the block covers
    uint8_t kind = 0;
    const char* rec = nullptr;  // the first record, inside the file
    // Tagged records only:
    BlockTag tag = BlockTag::None;
    QByteArray tagText;      // the tag as stored, up to its zero byte
    int32_t size = 0;        // the size field
    QByteArray data;         // "jpg": the picture; "rep": the file; "ren": the text
    QByteArray name;         // "rep": the file name, CP932
    bool truncated = false;  // the file ended (or the block broke off) before size was reached
};

// Splits a file's bytes into blocks. A "jpg" block takes the records its size asks for,
// whatever they hold; a "rep" block takes only following "rep" records.
class RecordWalker {
  public:
    RecordWalker(QByteArrayView file, const TaggedLayout& layout);
    bool sizeValid() const { return mValid; }
    int recordCount() const { return mCount; }
    bool next(EstimateBlock& block);  // false at the end, and always for an invalid size

  private:
    const char* recordAt(int i) const { return mFile.data() + qsizetype(i) * mLayout.recordSize; }
    QByteArrayView mFile;
    TaggedLayout mLayout;
    bool mValid;
    int mCount;
    int mNext = 0;
};

}  // namespace qe
