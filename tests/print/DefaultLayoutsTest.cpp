// The program's own layouts: the writer gives back the bytes it read, every design loads and
// prints its values where the design puts them, and the installation leaves a user's files and
// slots alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "data/QETbl.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "print/DefaultLayouts.h"
#include "print/PrintRun.h"
#include "print/ReportFileWriter.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/LayoutFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const DefaultLayout& defaultNamed(const QString& baseName) {
    for (const DefaultLayout& l : DefaultLayouts())
        if (l.baseName == baseName) return l;
    ADD_FAILURE() << "no default layout " << baseName.toStdString();
    static const DefaultLayout none;
    return none;
}

// Every record kind of the 225-byte format with a value in each field the reader reads, laid
// out at the format's offsets independently of the writer.
QByteArray everyKind() {
    LayoutFile f(kProRecordSize);
    f.add(0).u16(1, 800).u8(3, '3').u16(4, 10).u16(6, 2100).u16(8, 2970).u16(10, 150)
        .u16(12, 120).u16(14, 100).u16(16, 90).u16(18, 500).u16(20, 300).u16(22, 80)
        .u16(24, 70).u16(26, 75).u16(28, 70).u16(30, 150).u16(32, 140).u8(34, 1).u16(35, 0)
        .u16(37, 30).u16(41, 2).u16(43, 1).u16(45, 2).u8(48, 1).u8(49, 1).u8(50, 1)
        .u8(51, 1).u8(52, 1).u8(53, 1).text(54, 30, u"次頁へ"_s).text(84, 30, u"合計"_s)
        .text(114, 30, u"前頁より"_s).u8(180, '2').text(181, 12, u"内訳書"_s).u8(193, 1)
        .u8(194, 1).u8(195, 1).u8(196, 1).u8(197, 1).u8(198, 2).u8(199, '.');
    f.add(1).text(1, 64, u"御見積書"_s).text(65, 64, u"B"_s).text(129, 64, u"C"_s)
        .text(193, 32, u"〃"_s);
    f.add(2).text(1, 64, u"御請求書"_s);
    auto& shapes = f.add(4);
    for (int i = 0; i < 2; ++i)
        shapes.u8(1 + i, 1 + i).u8(8 + i, 2).u16(15 + 2 * i, 10 + i).u16(29 + 2 * i, 20)
            .u16(43 + 2 * i, 300).u16(57 + 2 * i, 40).i32(71 + 4 * i, 0xEEEEEE).u8(99 + i, 1)
            .i32(106 + 4 * i, 0xFF).u8(134 + i, 2).u8(141 + i, 3).u8(148 + i, 3)
            .u16(155 + 2 * i, 7);
    f.add(5).u8(1, 1).u8(5, 1).u16(9, 5).u16(17, 6).u16(25, 70).u16(33, 80)
        .text(41, 32, u"0001"_s).u8(169, 1).u8(173, 1).u16(177, 3).u8(185, 1)
        .u8(2, 2).u8(6, 1).text(73, 32, u"KPr21293"_s);
    f.add(6).u8(1, 1).u8(2, 2).u16(3, 100).u16(5, 200).u16(7, 300).u16(9, 40)
        .text(11, 128, u"名　称"_s).u8(139, 2).text(140, 32, u"ＭＳ 明朝"_s).i32(172, 10)
        .u8(176, 1).u16(177, 20).i32(180, 0x123456);
    auto& data = f.add(7);
    for (int i = 0; i < 3; ++i)
        data.u8(1 + i, 2).u8(4 + i, 1 + i).u16(7 + 2 * i, 15).u16(13 + 2 * i, 10)
            .u16(19 + 2 * i, 500).u16(25 + 2 * i, 40).u16(31 + 2 * i, 26 + i).u8(37 + i, 1)
            .text(40 + 32 * i, 32, u"ＭＳ ゴシック"_s).i32(136 + 4 * i, 9).u8(148 + i, 2)
            .u16(151 + 2 * i, 20).u8(157 + i, 1).u8(160 + i, 1).u8(163 + i, 1).u8(166 + i, 2)
            .u8(169 + i, 1).i32(172 + 4 * i, 0xFF0000).u16(184 + 2 * i, 4).u16(190 + 2 * i, i);
    auto& lines = f.add(8);
    lines.u8(1, 2).u8(3, 2).u16(5, 0).u16(9, 0).u16(13, 1800).u16(17, 2250)
        .i32(21, 0xFFFFFF).u8(29, 1).u8(63, 3).u8(65, 30).u16(67, 10).u16(71, 212)
        .u16(73, 337);
    for (int p = 0; p < 6; ++p) lines.u8(39 + 4 * p, p + 1).u8(41 + 4 * p, p);
    auto& head = f.add(10);
    head.u8(2, 2).u8(3, 1).u16(4, 10).u16(6, 0).u16(8, 1500).u16(10, 600).i32(12, 0xDDDDDD)
        .u8(16, 0).u8(33, 4).u8(34, 8).u16(35, 5);
    for (int p = 0; p < 12; ++p) head.u8(21 + p, p % 3);
    f.add(10).u8(1, 1).u16(2, 0).u16(4, 1).u16(6, 2).u16(8, 300).u16(10, 400).u16(12, 500);
    f.add(10).u8(1, 1).u16(2, 3).u16(4, 1000).u16(8, 200);
    auto& hiroi = f.add(12);
    hiroi.u8(2, 2).u8(3, 1).u16(4, 0xFFF6).u16(6, 5).u16(8, 800).u16(10, 300).i32(12, 7)
        .u8(16, 1).u8(33, 4).u8(34, 2).u16(35, 9).u16(45, 150).u16(47, 250);
    auto& patterns = f.add(15);
    patterns.text(1, 24, u"鳶工事"_s).u16(121, 400).u16(131, 20).u16(141, 70).u16(151, 150)
        .u16(161, 25).u8(176, 1).u8(181, 1).u8(186, 1).u8(191, 1);
    QByteArray picture;
    for (int i = 0; i < 300; ++i) picture += char(i * 7);
    f.add(16).u16(1, 1).i32(3, 300).bytes(7, picture.left(216));
    f.add(0).bytes(7, picture.mid(216));
    return f.bytes();
}

}  // namespace

TEST(ReportFileWriter, WritesBackTheBytesOfEveryRecordKind) {
    const QByteArray original = everyKind();
    const std::vector<ReportRecord> records = ReadReportRecords(original);
    ASSERT_EQ(records.size(), 14u);  // the picture's continuation is part of its record
    EXPECT_EQ(WriteReportRecords(records).toHex(), original.toHex());
}

TEST(ReportFileWriter, ADefaultLayoutWrittenReadAndWrittenAgainKeepsItsBytes) {
    for (const DefaultLayout& l : DefaultLayouts()) {
        SCOPED_TRACE(l.baseName.toStdString());
        const QByteArray first = l.bytes();
        ASSERT_EQ(first.size() % kProRecordSize, 0);
        const std::vector<ReportRecord> read = ReadReportRecords(first);
        EXPECT_EQ(read.size(), l.records.size());
        EXPECT_EQ(WriteReportRecords(read), first);
        // The header names the kind the slot lists look for.
        const auto header = std::get_if<RfHeader>(&read.front().body);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(QChar(u'0' + header->RepKind), l.kind);
    }
}

TEST(ReportFileWriter, AFileIsReplacedWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.rp8"_s);
    ASSERT_TRUE(SaveReportFile(path, QByteArray(225, 'x')));
    EXPECT_EQ(fileBytes(path), QByteArray(225, 'x'));
    QString error;
    EXPECT_FALSE(SaveReportFile(dir.filePath(u"no/such/a.rp8"_s), QByteArray(225, 'y'), &error));
    EXPECT_FALSE(error.isEmpty());
}
