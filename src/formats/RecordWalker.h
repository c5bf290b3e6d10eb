// The walk over a fixed-record estimate file of any format: records one by one, and the tagged
// blocks ("jpg" pictures, "rep" layout files, "ren" report names) gathered from the records
// they span. Sizes are checked against what is left of the file before anything is copied.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace qe::formats {

// Where a format keeps its tagged blocks.
struct TaggedLayout {
    int recordSize;
    int taggedKind;
    int tagWidth;    // tag slot at offset 1
    int sizeOffset;  // int32 total size
    int dataOffset;  // 451 data bytes
};

constexpr int kTaggedPiece = 451;

enum class Tag { None, Jpg, Ren, Rep, Other };

struct Block {
    int index = 0;    // record number of the first record
    int records = 0;  // records the block covers
    uint8_t kind = 0;
    const char* rec = nullptr;  // the first record, inside the file
    // Tagged records only:
    Tag tag = Tag::None;
    QByteArray tagText;
    int32_t size = 0;
    QByteArray data;  // "jpg": the picture; "rep": the file; "ren": the text
    QByteArray name;  // "rep": the file name, CP932
    bool truncated = false;
};

class RecordWalker {
  public:
    RecordWalker(QByteArrayView file, const TaggedLayout& layout);
    bool sizeValid() const { return mValid; }
    int recordCount() const { return mCount; }
    bool next(Block& block);  // false at the end, and always for an invalid size

  private:
    const char* recordAt(int i) const { return mFile.data() + qsizetype(i) * mLayout.recordSize; }
    QByteArrayView mFile;
    TaggedLayout mLayout;
    bool mValid;
    int mCount;
    int mNext = 0;
};

}  // namespace qe::formats
