// The one record walk, over files laid out byte by byte as each family of formats keeps its
// tagged blocks: the .tq9 family, the older estimate files and the sibling products' files.
#include <gtest/gtest.h>

#include <QtEndian>
#include <cstring>

#include "store/RecordWalker.h"

using namespace qe;

namespace {

struct Family {
    const char* name;
    TaggedLayout layout;
};
const Family kFamilies[] = {
    {"tq9", {859, 8, 4, 6, 10}},
    {"tq7", {844, 8, 4, 5, 9}},
    {"tq5", {586, 8, 4, 5, 9}},
    {"vr3", {729, 11, 4, 5, 9}},
    {"vr2", {539, 11, 4, 5, 9}},
};

QByteArray pattern(int n, char seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char(seed + i % 97);
    return b;
}

// A file of the family: records appended one by one.
struct File {
    TaggedLayout l;
    QByteArray bytes;

    char* add(int kind) {
        bytes.append(QByteArray(l.recordSize, '\0'));
        char* r = bytes.data() + bytes.size() - l.recordSize;
        r[0] = char(kind);
        return r;
    }
    char* tagged(const char* tag, qint32 size) {
        char* r = add(l.taggedKind);
        std::memcpy(r + 1, tag, std::strlen(tag));
        qToLittleEndian<qint32>(size, r + l.sizeOffset);
        return r;
    }
    // A picture cut into pieces, every record carrying tag and size.
    void jpg(const QByteArray& picture, qint32 size) {
        for (qsizetype at = 0; at < picture.size(); at += kTaggedPiece)
            std::memcpy(tagged("jpg", size) + l.dataOffset, picture.constData() + at,
                        size_t(std::min<qsizetype>(kTaggedPiece, picture.size() - at)));
    }
    void rep(const QByteArray& name, const QByteArray& content) {
        const qint32 size = qint32(content.size());
        char* r = tagged("rep", size) + l.dataOffset;
        r[0] = char(name.size());
        std::memcpy(r + 1, name.constData(), size_t(name.size()));
        const qsizetype head = std::min<qsizetype>(content.size(), kTaggedPiece - 1 - name.size());
        std::memcpy(r + 1 + name.size(), content.constData(), size_t(head));
        for (qsizetype at = head; at < content.size(); at += kTaggedPiece)
            std::memcpy(tagged("rep", size) + l.dataOffset, content.constData() + at,
                        size_t(std::min<qsizetype>(kTaggedPiece, content.size() - at)));
    }
};

}  // namespace

TEST(RecordWalker, GathersTaggedBlocksAsEveryFamilyLaysThemOut) {
    const QByteArray picture = pattern(1000, 'a');    // three pieces
    const QByteArray layout = pattern(700, 'A');      // a first piece and one more
    const QByteArray cut = pattern(kTaggedPiece, 'x');  // the file ends before its size
    for (const Family& f : kFamilies) {
        File file{f.layout, {}};
        file.add(0);
        file.jpg(picture, qint32(picture.size()));
        file.rep("a.rp5", layout);
        std::memcpy(file.tagged("ren", 0) + f.layout.dataOffset, "001name\r\n", 9);
        file.add(3);
        file.jpg(cut, 2 * kTaggedPiece);

        RecordWalker walker(file.bytes, f.layout);
        ASSERT_TRUE(walker.sizeValid()) << f.name;
        EXPECT_EQ(walker.recordCount(), 9) << f.name;
        struct Seen {
            int index, records, kind;
            BlockTag tag;
            QByteArray data, name;
            bool truncated;
        };
        std::vector<Seen> seen;
        EstimateBlock b;
        while (walker.next(b))
            seen.push_back({b.index, b.records, b.kind, b.tag, b.data, b.name, b.truncated});
        ASSERT_EQ(seen.size(), 6u) << f.name;
        EXPECT_EQ(seen[0].tag, BlockTag::None) << f.name;
        EXPECT_EQ(seen[1].tag, BlockTag::Jpg) << f.name;
        EXPECT_EQ(seen[1].records, 3) << f.name;
        EXPECT_EQ(seen[1].data, picture) << f.name;
        EXPECT_EQ(seen[2].tag, BlockTag::Rep) << f.name;
        EXPECT_EQ(seen[2].index, 4) << f.name;
        EXPECT_EQ(seen[2].records, 2) << f.name;
        EXPECT_EQ(seen[2].name, QByteArray("a.rp5")) << f.name;
        EXPECT_EQ(seen[2].data, layout) << f.name;
        EXPECT_FALSE(seen[2].truncated) << f.name;
        EXPECT_EQ(seen[3].tag, BlockTag::Ren) << f.name;
        EXPECT_EQ(seen[3].data, QByteArray("001name\r\n")) << f.name;
        EXPECT_EQ(seen[4].kind, 3) << f.name;
        EXPECT_EQ(seen[4].tag, BlockTag::None) << f.name;
        EXPECT_EQ(seen[5].tag, BlockTag::Jpg) << f.name;
        EXPECT_TRUE(seen[5].truncated) << f.name;
        EXPECT_EQ(seen[5].data, cut) << f.name;
    }
}

TEST(RecordWalker, RefusesPartRecordsAndPassesTaggedKindsOfFormatsWithout) {
    for (const Family& f : kFamilies) {
        QByteArray bytes(f.layout.recordSize + 1, '\0');
        RecordWalker part(bytes, f.layout);
        EstimateBlock b;
        EXPECT_FALSE(part.sizeValid()) << f.name;
        EXPECT_FALSE(part.next(b)) << f.name;

        // A format without tagged blocks reads a record of that kind as any other.
        TaggedLayout none = f.layout;
        none.taggedKind = -1;
        File file{f.layout, {}};
        file.jpg(pattern(600, 'p'), 600);
        RecordWalker plain(file.bytes, none);
        int blocks = 0;
        while (plain.next(b)) {
            EXPECT_EQ(b.tag, BlockTag::None) << f.name;
            EXPECT_EQ(b.records, 1) << f.name;
            ++blocks;
        }
        EXPECT_EQ(blocks, 2) << f.name;
    }
}
