/*
 * Walks a byte view record by record, gathering tagged records that continue into later ones into
 * a single block. The constructor settles whether the size is usable and how many records there
 * are; each next() then fills one block and moves mNext past what it covered. Gathered data is
 * copied, but rec points into the view, so the file's bytes must outlive both walker and blocks.
 */
#include "store/RecordWalker.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace qe {

// mCount reads mValid, so mValid must stay declared before it. An empty file is valid with zero
// records.
RecordWalker::RecordWalker(QByteArrayView file, const TaggedLayout& layout)
    : mFile(file),
      mLayout(layout),
      mValid(layout.recordSize > 0 && file.size() % layout.recordSize == 0 &&
             file.size() / layout.recordSize <= qsizetype(INT32_MAX)),
      mCount(mValid ? int(file.size() / layout.recordSize) : 0) {}

bool RecordWalker::next(EstimateBlock& b) {
    if (mNext >= mCount) return false;
    b = EstimateBlock{};
    b.index = mNext;
    b.records = 1;
    b.rec = recordAt(mNext);
    b.kind = uint8_t(b.rec[0]);
    ++mNext;
    // kind is 0 to 255, so a taggedKind of -1 never matches.
    if (b.kind != mLayout.taggedKind) return true;

    const char* tag = b.rec + 1;
    // A tag that fills its slot has no zero byte and is taken at full width.
    const char* end = static_cast<const char*>(std::memchr(tag, 0, size_t(mLayout.tagWidth)));
    b.tagText = QByteArray(tag, end ? end - tag : mLayout.tagWidth);
    b.size = qFromLittleEndian<qint32>(b.rec + mLayout.sizeOffset);
    const int data = mLayout.dataOffset;
    const int left = mCount - mNext;  // records after this one
    // A negative size counts as zero here, while b.size keeps the stored value.
    const qsizetype want = std::max<int32_t>(b.size, 0);
    if (b.tagText == "jpg") {
        b.tag = BlockTag::Jpg;
        // The records the size asks for, whatever they hold, bounded by what the file holds.
        const qsizetype needed = (want + kTaggedPiece - 1) / kTaggedPiece;
        // Size 1000 needs 3 records, so more is 2 and the last piece copies 98 bytes. With one
        // record left, have is 902 and the block is truncated. Size 0 still covers its own record.
        const qsizetype more = std::min<qsizetype>(std::max<qsizetype>(needed - 1, 0), left);
        const qsizetype have = std::min(want, (more + 1) * kTaggedPiece);
        b.truncated = have < want;
        b.data.resize(have);
        for (qsizetype k = 0, at = 0; at < have; ++k, at += kTaggedPiece)
            std::memcpy(b.data.data() + at, recordAt(b.index + int(k)) + data,
                        size_t(std::min<qsizetype>(kTaggedPiece, have - at)));
        b.records = int(more + 1);
        mNext += int(more);
    } else if (b.tagText == "ren") {
        b.tag = BlockTag::Ren;
        const char* text = b.rec + data;
        const int width = mLayout.recordSize - data;
        const char* stop = static_cast<const char*>(std::memchr(text, 0, size_t(width)));
        b.data = QByteArray(text, stop ? stop - text : width);
    } else if (b.tagText == "rep") {
        b.tag = BlockTag::Rep;
        const int n = std::min(uint8_t(b.rec[data]), uint8_t(kTaggedPiece - 1));
        b.name = QByteArray(b.rec + data + 1, n);
        // The name and its length byte share the first piece with the data: a 10-byte name leaves
        // 440 bytes, so size 1000 needs 2 further records.
        const qsizetype firstRoom = kTaggedPiece - 1 - n;
        const qsizetype needed =
            (std::max<qsizetype>(want - firstRoom, 0) + kTaggedPiece - 1) / kTaggedPiece;
        // Further records of the file: only "rep" ones, no more than the size asks for.
        int more = 0;
        while (more < needed && more < left) {
            const char* next = recordAt(mNext + more);
            // The fourth byte compared is the tag's zero, so a longer tag beginning with "rep"
            // ends the block too.
            if (uint8_t(next[0]) != mLayout.taggedKind || std::memcmp(next + 1, "rep\0", 4) != 0)
                break;
            ++more;
        }
        const qsizetype have = std::min(want, firstRoom + qsizetype(more) * kTaggedPiece);
        b.truncated = have < want;
        b.data.resize(have);
        const qsizetype head = std::min(have, firstRoom);
        std::memcpy(b.data.data(), b.rec + data + 1 + n, size_t(head));
        // mNext still points just after the first record here; advancing it before this copy would
        // skip data.
        for (qsizetype k = 0, at = head; at < have; ++k, at += kTaggedPiece)
            std::memcpy(b.data.data() + at, recordAt(mNext + int(k)) + data,
                        size_t(std::min<qsizetype>(kTaggedPiece, have - at)));
        b.records = 1 + more;
        mNext += more;
    } else {
        b.tag = BlockTag::Other;
    }
    return true;
}

}  // namespace qe
