/*
 * These tests drive the store that keeps the list layout, filter, view state and folder history in
 * files, and check both the loaded objects and the raw bytes. A test usually calls Load first,
 * then changes the list or view and saves, because saving compares with what was loaded or last
 * written and skips the write when nothing differs. Reading back goes through a fresh
 * HyoSettingsFiles on the same folder, so values held in memory by the first object cannot hide a
 * bad file. Other tests write hand-built bytes with put() and look at what Load makes of them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FixedSlot.h"
#include "store/DirSel4List.h"
#include "store/DirSel4Settings.h"
#include "support/MessageScript.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

class BrowserSettings : public ::testing::Test {
  protected:
    // Must stay ahead of `files`, whose initialiser calls dir.path(): members are built in
    // declaration order. Every test gets a new folder, removed again with the fixture.
    QTemporaryDir dir;
    HyoSettingsFiles files{dir.path()};
    EstimateList list;
    HyoViewState view;

    // Opening with WriteOnly truncates, so a shorter file fully replaces a longer one. The ASSERT
    // needs a void function and leaves just this helper; the calling test goes on after a failed
    // open.
    void put(const QByteArray& bytes) {
        QFile f(files.settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file and an empty one both come back as an empty array; tests that care about the
    // difference ask QFile::exists instead.
    QByteArray stored() const {
        QFile f(files.settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A 129-byte record with every column shown at its own position.
    static HyoSettingsRecord plain() {
        HyoSettingsRecord r;
        r.sortCol = 1;
        r.listTq9 = r.listOlder = 1;
        // Columns are counted from 1 to 25, so element 0 of the arrays is left alone. The widths
        // run from 41 to 65, which makes a width read for the wrong column visible.
        for (int k = 1; k <= 25; ++k) {
            r.visible[k] = 1;
            r.order[k] = uint8_t(k);
            r.widths[k] = uint16_t(40 + k);
        }
        return r;
    }
};

}  // namespace

TEST_F(BrowserSettings, WhatIsSavedLoadsBackAndWritesTheSameBytes) {
    // The folder is still empty, so this load supplies the defaults that the changes below start
    // from.
    files.Load(list, view);
    HyoColumnLayout& L = list.layout;
    L.HyoColVisible[3] = false;
    L.HyoColVisible[18] = true;
    // The positions of columns 18 and 2 are swapped rather than one being overwritten, so no two
    // columns claim the same place. The check of LogToGrid(18) == 2 further down depends on it.
    L.HyoColOrder[18] = 2;
    L.HyoColOrder[2] = 18;
    L.HyoColWidth[1] = 333;
    L.HyoSortCol = 17;
    L.HyoSortDesc = true;
    HyoFilter& f = list.filter;
    f.gJyuKu = 3;
    f.gMisKu = 2;
    f.gStrYMD = 20240101;
    f.gEndYMD = 20241231;
    // A negative code shows that the sign survives the trip through the file.
    f.gTeiCD = -2;
    f.gTanCD = 40;
    f.gSyaCD = 5;
    f.gFileSelTq8 = false;
    f.gFileSelTq17 = false;
    // The kind flags were set directly, so the extension string has to be brought in line by this
    // call. With two kinds off it becomes ".tq9", which is what the reloaded filter must show.
    f.SyncExtStrFromFilterFlags();
    view = {false, true, 250};
    ASSERT_TRUE(files.SaveHyoSettings(list, view));
    const QByteArray first = stored();
    // The fixed record takes 129 bytes and the text line after it 16: 9 for "EXTFLAGS=", 5 for
    // "1,0,0" and 2 for the line end.
    ASSERT_EQ(first.size(), 129 + 16);
    EXPECT_TRUE(first.endsWith("EXTFLAGS=1,0,0\r\n"));

    EstimateList back;
    HyoViewState backView;
    HyoSettingsFiles again(dir.path());
    EXPECT_EQ(again.Load(back, backView), HyoSettingsFiles::Loaded::Read);
    EXPECT_EQ(back.layout.HyoColVisible, L.HyoColVisible);
    EXPECT_EQ(back.layout.HyoColOrder, L.HyoColOrder);
    EXPECT_EQ(back.layout.HyoColWidth, L.HyoColWidth);
    EXPECT_EQ(back.layout.HyoSortCol, 17);
    EXPECT_TRUE(back.layout.HyoSortDesc);
    EXPECT_EQ(back.filter.gExtStr, u".tq9"_s);
    EXPECT_EQ(back.filter.gTeiCD, -2);
    EXPECT_EQ(back.filter.gEndYMD, 20241231);
    EXPECT_TRUE(back.filter.SelectFlg);
    EXPECT_FALSE(backView.subFolders);
    EXPECT_TRUE(backView.treeShown);
    EXPECT_EQ(backView.treeWidth, 250);
    EXPECT_EQ(back.LogToGrid(18), 2);

    // Deleting the file makes a skipped write visible: the save still returns true, yet no file
    // appears.
    QFile::remove(files.settingsPath());
    ASSERT_TRUE(again.SaveHyoSettings(back, backView));
    EXPECT_FALSE(QFile::exists(files.settingsPath())) << "nothing changed, nothing written";
    back.layout.HyoColWidth[5] = 99;
    ASSERT_TRUE(again.SaveHyoSettings(back, backView));
    QByteArray want = first;
    // Widths are 16-bit, low byte first, starting at offset 5. Column 5 therefore sits at 5 + 2 *
    // 4 = 13, with 99 in byte 13 and 0 in byte 14. All other bytes, the flags line included, must
    // equal the first save.
    want[5 + 2 * 4] = 99;
    want[5 + 2 * 4 + 1] = 0;
    EXPECT_EQ(stored(), want);
}

TEST_F(BrowserSettings, AHiddenTreeStoresNoWidthAndTheBackupListWritesNothing) {
    files.Load(list, view);
    view = {true, false, 300};
    ASSERT_TRUE(files.SaveHyoSettings(list, view));
    // The last three bytes of the record must be zero: with the tree hidden, its width of 300 is
    // not stored.
    EXPECT_EQ(stored().mid(126, 3), QByteArray(3, '\0'));
    QFile::remove(files.settingsPath());
    // The changed width would normally cause a write, so the missing file is due to BackUpFlg
    // alone.
    list.layout.HyoColWidth[1] = 10;
    list.BackUpFlg = true;
    ASSERT_TRUE(files.SaveHyoSettings(list, view));
    EXPECT_FALSE(QFile::exists(files.settingsPath()));
}

TEST_F(BrowserSettings, AnOlderRecordLoadsWithTheTwentyFifthColumnHidden) {
    // The older form is 125 bytes with 24 columns, and its size is what tells it from the 129-byte
    // one. With one column fewer, the order bytes begin at 98, right after the 24 visibility bytes
    // from 74.
    QByteArray old(125, '\0');
    FixedRecord r(old);
    r.putI32(0, 3);
    // Odd columns are shown and the order is reversed, column 1 at 24 and column 24 at 1, so
    // mixing up the arrays or shifting by one column would fail.
    for (int k = 1; k <= 24; ++k) {
        r.putU16(5 + 2 * (k - 1), uint16_t(50 + k));
        r.putU8(74 + k - 1, k % 2);
        r.putU8(98 + k - 1, uint8_t(25 - k));
    }
    r.putU8(55, 2);   // gJyuKu
    r.putU8(71, 0);   // no .tq9
    r.putU8(72, 1);   // older kinds
    r.putU8(73, 0);   // no sub-folders
    r.putU8(122, 1);  // tree
    r.putU16(123, 180);
    put(old);
    EXPECT_EQ(files.Load(list, view), HyoSettingsFiles::Loaded::Read);
    const HyoColumnLayout& L = list.layout;
    for (int k = 1; k <= 24; ++k) {
        EXPECT_EQ(L.HyoColWidth[k], 50 + k) << k;
        EXPECT_EQ(L.HyoColVisible[k], k % 2 == 1) << k;
        EXPECT_EQ(L.HyoColOrder[k], 25 - k) << k;
    }
    // The record has nothing for column 25, so it gets a width of 80, stays hidden and has
    // position 0.
    EXPECT_EQ(L.HyoColWidth[25], 80);
    EXPECT_FALSE(L.HyoColVisible[25]);
    EXPECT_EQ(L.HyoColOrder[25], 0);
    EXPECT_EQ(L.HyoSortCol, 3);
    EXPECT_EQ(list.filter.gJyuKu, 2);
    EXPECT_FALSE(list.filter.gFileSelTq9);
    // The single byte for the older kinds sets both of these flags; the record has no separate
    // value for each.
    EXPECT_TRUE(list.filter.gFileSelTq8);
    EXPECT_TRUE(list.filter.gFileSelTq17);
    EXPECT_TRUE(list.filter.SelectFlg);
    EXPECT_FALSE(view.subFolders);
    EXPECT_TRUE(view.treeShown);
    EXPECT_EQ(view.treeWidth, 180);
}

TEST_F(BrowserSettings, TheFlagsLineDecidesTheFileKinds) {
    HyoSettingsRecord rec = plain();
    rec.listTq9 = 0;
    put(rec.encode() + "EXTFLAGS=0,1,1\r\n");
    EXPECT_EQ(files.Load(list, view), HyoSettingsFiles::Loaded::Read);
    EXPECT_EQ(list.filter.gExtStr, u".tq8.tvl.tqa.tq3.tq4.tq5.tq6.tq7"_s);
    EXPECT_TRUE(list.filter.SelectFlg);

    // Fewer than three values leave what the record said.
    rec.listTq9 = 1;
    // The empty middle value does not count, so the line is ignored as a whole. Its leading 0
    // would otherwise have switched .tq9 off.
    put(rec.encode() + "EXTFLAGS=0,,1\r\n");
    HyoSettingsFiles other(dir.path());
    EstimateList l2;
    EXPECT_EQ(other.Load(l2, view), HyoSettingsFiles::Loaded::Read);
    EXPECT_TRUE(l2.filter.gFileSelTq9 && l2.filter.gFileSelTq8 && l2.filter.gFileSelTq17);
    EXPECT_FALSE(l2.filter.SelectFlg);
}

TEST_F(BrowserSettings, AFileOfAnotherSizeGivesTheDefaults) {
    // 128 and 130 are one byte either side of the full record, and 128 also lies above the 125 of
    // the older form. A size in between is not rounded to the nearest known one.
    for (int size : {200, 128, 130, 0}) {
        put(QByteArray(size, '\x01'));
        EstimateList l;
        HyoViewState v;
        HyoSettingsFiles f(dir.path());
        EXPECT_EQ(f.Load(l, v), HyoSettingsFiles::Loaded::Invalid) << size;
        // The count is one more than the number of shown columns, so 17 means 16 columns by
        // default; with all 25 shown it is 26.
        EXPECT_EQ(l.GridColCount(), 17) << size;
        EXPECT_EQ(l.layout.HyoSortCol, 1) << size;
        EXPECT_FALSE(l.filter.SelectFlg) << size;
        EXPECT_TRUE(v.subFolders) << size;  // the box keeps its designed state
    }
}

TEST_F(BrowserSettings, StrangeStoredValuesReadAsSaneOnes) {
    // Both values lie outside the columns 1 to 25, one below and one above, and fall back to
    // column 1.
    for (int sortCol : {0, 99}) {
        HyoSettingsRecord rec = plain();
        // With no column visible and no position set, the load shows all 25 in their own order
        // instead of leaving an empty grid.
        rec.visible.fill(0);
        rec.order.fill(0);
        rec.widths[7] = 0;
        rec.widths[8] = 60000;
        rec.jyuKu = 9;
        rec.sortCol = sortCol;
        put(rec.encode());
        EstimateList l;
        HyoSettingsFiles f(dir.path());
        EXPECT_EQ(f.Load(l, view), HyoSettingsFiles::Loaded::Read);
        EXPECT_EQ(l.GridColCount(), 26);
        EXPECT_EQ(l.GridToLog(25), 25);
        EXPECT_EQ(l.layout.HyoSortCol, 1);
        EXPECT_EQ(l.layout.HyoColWidth[7], 90);  // the default of the column
        EXPECT_EQ(l.layout.HyoColWidth[8], 2000);
        EXPECT_EQ(l.filter.gJyuKu, 0);
    }
}

TEST_F(BrowserSettings, AWriteErrorIsReportedOnceAndLeavesNoFile) {
    // A path below a plain file cannot be created, so saving fails on every platform without
    // touching permissions.
    const QString notAFolder = dir.filePath(u"plain-file"_s);
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    HyoSettingsFiles bad(notAFolder);
    test::MessageScript messages;
    bad.Load(list, view);
    EXPECT_FALSE(bad.SaveHyoSettings(list, view));
    // A new change makes the second save a real attempt. It must fail too, but the same object
    // shows its message just once.
    list.layout.HyoColWidth[1] = 11;
    EXPECT_FALSE(bad.SaveHyoSettings(list, view));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(u"\r\nファイル \""_s));
}

TEST_F(BrowserSettings, ResetDeletesTheFileAndPutsTheLayoutBack) {
    files.Load(list, view);
    list.layout.HyoColVisible[20] = true;
    list.layout.HyoSortCol = 5;
    list.filter.gMisKu = 1;
    view = {true, true, 200};
    ASSERT_TRUE(files.SaveHyoSettings(list, view));
    // Reset puts back columns and sorting and switches both view flags off, but leaves the filter
    // alone: gMisKu is still 1 afterwards.
    files.ResetLayout(list, view);
    EXPECT_FALSE(QFile::exists(files.settingsPath()));
    EXPECT_EQ(list.GridColCount(), 17);
    EXPECT_EQ(list.layout.HyoSortCol, 1);
    EXPECT_FALSE(view.subFolders);
    EXPECT_FALSE(view.treeShown);
    EXPECT_EQ(list.filter.gMisKu, 1);
    // After the delete, the next save has to create the file again and must not treat the settings
    // as already stored.
    ASSERT_TRUE(files.SaveHyoSettings(list, view));
    EXPECT_TRUE(QFile::exists(files.settingsPath()));
}

// ---- folder history

TEST_F(BrowserSettings, TheHistoryKeepsTheTwelveNewestFoldersNewestFirst) {
    // The startup folder counts just for an empty history, and on the first pass it equals
    // "/est/f1/" apart from the slash, so it adds no second entry. The thirteenth folder then
    // pushes out f1.
    for (int i = 1; i <= 13; ++i)
        ASSERT_TRUE(files.AddFolderHistory(u"/est/f%1/"_s.arg(i), u"/est/f1"_s));
    QFile f(files.historyPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray want = "\xEF\xBB\xBF";
    // The file holds a UTF-8 mark and a trailing slash on each folder, while FolderHistory()
    // returns them without the slash.
    for (int i = 13; i >= 2; --i) want += "/est/f" + QByteArray::number(i) + "/\r\n";
    EXPECT_EQ(f.readAll(), want);

    HyoSettingsFiles again(dir.path());
    again.LoadFolderHistory();
    EXPECT_EQ(again.FolderHistory().size(), 12);
    EXPECT_EQ(again.FolderHistory().first(), u"/est/f13"_s);
    // A folder already in the list moves to the front instead of appearing twice: f5 comes first,
    // then f13 and f12.
    ASSERT_TRUE(again.AddFolderHistory(u"/est/f5"_s, {}));
    EXPECT_EQ(again.FolderHistory().mid(0, 3),
              (QStringList{u"/est/f5"_s, u"/est/f13"_s, u"/est/f12"_s}));
}

// A history file of any length reads as its first twelve folders: the rest is never read.
TEST_F(BrowserSettings, AHugeHistoryFileReadsAsItsFirstTwelveFolders) {
    QByteArray bytes = "\xEF\xBB\xBF";
    for (int i = 0; i < 100000; ++i) bytes += "/est/f" + QByteArray::number(i) + "\r\n";
    QFile f(files.historyPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    HyoSettingsFiles again(dir.path());
    again.LoadFolderHistory();
    ASSERT_EQ(again.FolderHistory().size(), 12);
    // The first line counts as the newest, so it is the end of the file that is cut off: f0 to f11
    // remain.
    EXPECT_EQ(again.FolderHistory().first(), u"/est/f0"_s);
    EXPECT_EQ(again.FolderHistory().last(), u"/est/f11"_s);
}

TEST_F(BrowserSettings, TheFirstOpenWithoutHistoryAlsoKeepsTheStartupFolder) {
    // Spaces around the name are trimmed, and the opened folder goes ahead of the startup folder.
    ASSERT_TRUE(files.AddFolderHistory(u" /est/b "_s, u"/est/a/"_s));
    QFile f(files.historyPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF/est/b/\r\n/est/a/\r\n"));
    // Another settings folder means an empty history again, so the startup folder is considered
    // once more; being the same folder, it gives a single entry.
    HyoSettingsFiles same(dir.path() + u"/other"_s);
    ASSERT_TRUE(same.AddFolderHistory(u"/est/a"_s, u"/est/a"_s));
    EXPECT_EQ(same.FolderHistory(), QStringList{u"/est/a"_s});
}
