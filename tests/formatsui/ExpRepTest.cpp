// The extraction of the report files an estimate file carries: listed from the file, written
// whole into the chosen folder and nowhere else, asked before an overwrite, or saved one by one.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include "formats/ExpRep.h"
#include "formatsui/ExpRepDlg.h"
#include "formatsui/FormatDialogs.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::formats;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::bytesOfSize;
using test::readAll;
using test::writeFile;

// The records of one embedded file in a format of 844-byte records (version 7): kind 8, "rep"
// at 1, the size at 5, the data at 9.
QByteArray repRecords(const QByteArray& name, const QByteArray& content, int recordSize = 844,
                      int kind = 8) {
    QByteArray out;
    qsizetype at = 0;
    bool first = true;
    // The body runs at least once, so empty content still yields one record carrying the name and
    // a size of 0.
    do {
        QByteArray r(recordSize, '\0');
        r[0] = char(kind);
        r.replace(1, 3, "rep");
        // Each record repeats the size of the whole content, not that of its own piece.
        qToLittleEndian<qint32>(qint32(content.size()), r.data() + 5);
        // The data area ends at byte 460 in both shapes of record: a following record has 9 + 451,
        // the first one 10 + name + (450 - name). With the name bb.rp7 and 1000 bytes the pieces
        // are 444, 451 and 105, hence three records.
        qsizetype room = 451, put = 9;
        if (first) {
            // The first record puts the name before the data as a length byte followed by the
            // characters, so a longer name leaves less room for content.
            r[9] = char(name.size());
            r.replace(10, name.size(), name);
            room = 450 - name.size();
            put = 10 + name.size();
        }
        // mid() stops at the end of the content, so the last piece may be shorter than the room;
        // the bytes behind it stay zero.
        const QByteArray piece = content.mid(at, room);
        r.replace(put, piece.size(), piece);
        at += room;
        first = false;
        out += r;
    } while (at < content.size());
    return out;
}

// A record with nothing but its kind, used as filler that the reader of embedded files has to step
// over.
QByteArray plainRecord(int kind, int recordSize = 844) {
    QByteArray r(recordSize, '\0');
    r[0] = char(kind);
    return r;
}

QStringList entriesUnder(const QString& dir) {
    QStringList out;
    // Folders and hidden entries are listed too, so a stray subfolder would show up in a
    // comparison as well as a stray file. The result is sorted because the iterator promises no
    // order.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Builds one version 7 file in the folder in and leaves the folder out empty as the target. Both
// lie under mRoot, so a test can compare the whole tree after an extraction.
class ExpRepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(mRoot.path()).mkpath(u"in"_s));
        ASSERT_TRUE(QDir(mRoot.path()).mkpath(u"out"_s));
        // 100 bytes fit into a single record, while 1000 bytes need three, so the second file also
        // tests that the pieces are joined.
        mA = bytesOfSize(100, 1);
        mB = bytesOfSize(1000, 2);
        mFile = mRoot.filePath(u"in/e.tq7"_s);
        // Six embedded files, of which a.rp6 and bb.rp7 have plain names. The others climb out of
        // the folder, are absolute, contain a backslash or are just two dots. One good file comes
        // after refused ones, so a refusal must not end the reading.
        writeFile(mFile, plainRecord(0) + repRecords("a.rp6", mA) + plainRecord(3) +
                             repRecords("../../x.rp6", mA) + repRecords("/tmp/abs.rp6", mA) +
                             repRecords("bb.rp7", mB) + repRecords("sub\\y.rp6", mA) +
                             repRecords("..", mA));
    }
    // A chooser set by a test may refer to that test's local variables and must not outlive it.
    void TearDown() override { resetChoosers(); }

    QString out() const { return mRoot.filePath(u"out"_s); }

    QTemporaryDir mRoot;
    QByteArray mA, mB;
    QString mFile;
};

TEST_F(ExpRepTest, FilesAreWrittenWholeIntoTheFolderAndHostileNamesNowhere) {
    TFrExpRep dialog(nullptr, mFile);
    EXPECT_EQ(dialog.myVerNo, 7);
    // Fatal on purpose: item(0) and item(1) below are null pointers if the list is shorter.
    ASSERT_EQ(dialog.List1->count(), 2);
    EXPECT_EQ(dialog.List1->item(0)->text(), u"a.rp6"_s);
    EXPECT_EQ(dialog.List1->item(1)->text(), u"bb.rp7"_s);
    EXPECT_TRUE(dialog.BtOk->isEnabled());
    dialog.EdFld->setText(out());
    dialog.BtOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(readAll(out() + u"/a.rp6"_s), mA);
    EXPECT_EQ(readAll(out() + u"/bb.rp7"_s), mB);
    // Compares everything below mRoot, the source file included, so an extra file or folder in
    // that tree fails the test.
    EXPECT_EQ(entriesUnder(mRoot.path()),
              (QStringList{u"in"_s, u"in/e.tq7"_s, u"out"_s, u"out/a.rp6"_s, u"out/bb.rp7"_s}));
    EXPECT_FALSE(QFileInfo::exists(u"/tmp/abs.rp6"_s));
}

TEST_F(ExpRepTest, AnOverwriteIsAskedAndADeclinedOneSkipsOnlyThatFile) {
    writeFile(out() + u"/a.rp6"_s, "old");
    writeFile(out() + u"/bb.rp7"_s, "old");
    test::MessageScript messages;
    // The answers are used up in the order of the list: No goes to a.rp6, which keeps its old
    // bytes, and Yes to bb.rp7, which is replaced.
    messages.answer(MsgResult::No).answer(MsgResult::Yes);
    TFrExpRep dialog(nullptr, mFile);
    dialog.EdFld->setText(out());
    dialog.BtOkClick();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[0], QDir::toNativeSeparators(out() + u"/a.rp6"_s) +
                                       u"は既に存在します。上書きしますか？"_s);
    EXPECT_EQ(readAll(out() + u"/a.rp6"_s), "old");
    EXPECT_EQ(readAll(out() + u"/bb.rp7"_s), mB);
}

TEST_F(ExpRepTest, OnlyTickedFilesAreWrittenAndNoTickDisablesBoth) {
    TFrExpRep dialog(nullptr, mFile);
    // One tick remains after this, so the OK button stays enabled; it goes grey only when the last
    // tick is removed further down.
    dialog.List1->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(dialog.BtOk->isEnabled());
    dialog.EdFld->setText(out());
    dialog.BtOkClick();
    EXPECT_EQ(entriesUnder(out()), QStringList{u"a.rp6"_s});
    dialog.List1->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dialog.BtOk->isEnabled());
    EXPECT_FALSE(dialog.BtSaveAs->isEnabled());
}

TEST_F(ExpRepTest, AFileEmbeddedTwiceFollowsTheFirstEntryAndAsksForTheSecondCopy) {
    const QString file = mRoot.filePath(u"in/twice.tq6"_s);
    // Both entries have the same name but different content, in the 788-byte records of a .tq6
    // file.
    writeFile(file, repRecords("a.rp5", mA, 788) + repRecords("a.rp5", mB, 788));
    {
        TFrExpRep dialog(nullptr, file);
        ASSERT_EQ(dialog.List1->count(), 2);
        // Only the first of the two equal names loses its tick. The second is still ticked, so OK
        // stays enabled, yet nothing is written: the first entry decides for both.
        dialog.List1->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(dialog.BtOk->isEnabled());
        dialog.EdFld->setText(out());
        dialog.BtOkClick();
        EXPECT_TRUE(entriesUnder(out()).isEmpty());
    }
    test::MessageScript messages;
    // A single answer is enough. The first copy goes into an empty folder without a question, the
    // second finds it there and asks, and Yes leaves the content of the second.
    messages.answer(MsgResult::Yes);
    TFrExpRep dialog(nullptr, file);
    dialog.EdFld->setText(out());
    dialog.BtOkClick();
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(readAll(out() + u"/a.rp5"_s), mB);
}

TEST_F(ExpRepTest, SaveAsProposesTheNameInTheFolderWithTheFormatsFilter) {
    QStringList asked;
    // Accepts a.rp6 under another name outside the target folder and cancels for any other file,
    // so one run shows both outcomes.
    choosers().saveFile = [&](const FileQuestion& q) {
        asked << q.folder + u'|' + q.proposed + u'|' + q.filter + u'|' + q.defaultSuffix;
        return q.proposed.endsWith(u"a.rp6"_s) ? mRoot.filePath(u"mine.rp6"_s) : QString();
    };
    TFrExpRep dialog(nullptr, mFile);
    dialog.EdFld->setText(out());
    dialog.BtSaveAsClick();
    // The folder is passed with the first question only; the second leaves it empty, though its
    // proposed name is still a full path. Filter and suffix follow each file's own extension.
    EXPECT_EQ(asked, (QStringList{out() + u'|' + out() + u"/a.rp6|ﾚﾎﾟｰﾄﾌｧｲﾙ(*.rp6)|rp6"_s,
                                  u"|"_s + out() + u"/bb.rp7|ﾚﾎﾟｰﾄﾌｧｲﾙ(*.rp7)|rp7"_s}));
    EXPECT_EQ(readAll(mRoot.filePath(u"mine.rp6"_s)), mA);
    EXPECT_TRUE(entriesUnder(out()).isEmpty());
    // Formats 9 and 53 get a filter with a full-width label and a separate pattern part, unlike
    // the half-width one of version 7 above. The extension comes from the file name, not from the
    // format.
    EXPECT_EQ(ReportSaveFilter(9, u"a.rp1"_s), u"レポートファイル(*.rp1)|*.rp1"_s);
    EXPECT_EQ(ReportSaveFilter(53, u"a.rp7"_s), u"レポートファイル(*.rp7)|*.rp7"_s);
}

TEST_F(ExpRepTest, TheSourceFormatFollowsTheExtensionWithoutRegardToCase) {
    struct Case {
        const char16_t* name;
        int verNo;
    };
    // The number is not always the digit in the extension: .tq4 shares 5 with .tq5, and .vr3 and
    // .vr2 give 53 and 52. Extensions without a reader, and names without one, give 0.
    const Case cases[] = {{u"a.tq9", 9},  {u"a.TQ9", 9}, {u"a.tq8", 8}, {u"a.Tq7", 7},
                          {u"a.tq6", 6},  {u"a.tq5", 5}, {u"a.tq4", 5}, {u"a.vr3", 53},
                          {u"a.vr2", 52}, {u"a.vr1", 0}, {u"a.tq3", 0}, {u"a.tw4", 0},
                          {u"a", 0},      {u"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReportSourceFor(QString::fromUtf16(c.name)).myVerNo, c.verNo)
            << QString::fromUtf16(c.name).toStdString();
    QFile::copy(mFile, mRoot.filePath(u"in/E.TQ7"_s));
    TFrExpRep upper(nullptr, mRoot.filePath(u"in/E.TQ7"_s));
    EXPECT_EQ(upper.List1->count(), 2);
    // An empty path yields an empty list and two disabled buttons instead of an error.
    TFrExpRep unsaved(nullptr, QString());
    EXPECT_EQ(unsaved.List1->count(), 0);
    EXPECT_FALSE(unsaved.BtOk->isEnabled());
    EXPECT_FALSE(unsaved.BtSaveAs->isEnabled());
}

TEST_F(ExpRepTest, AFileEmbeddedInAVantorFileOfVersionThreeIsRead) {
    const QString file = mRoot.filePath(u"in/v.vr3"_s);
    // Here the records are 729 bytes long and the embedded files have kind 11, but the layout
    // within the record is the same. The second file is empty and must still be reported.
    writeFile(file, plainRecord(0, 729) + repRecords("r.rp1", mB, 729, 11) +
                        repRecords("s.rp1", "", 729, 11));
    const std::vector<EmbeddedReportFile> files = ReadReportFiles(file);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].content, mB);
    EXPECT_EQ(files[1].name, u"s.rp1"_s);
    EXPECT_TRUE(files[1].content.isEmpty());
    // A file that is no whole number of records is an error, not an empty list.
    writeFile(file, plainRecord(0, 729).left(700));
    EXPECT_THROW(ReadReportFiles(file), AppError);
}

}  // namespace
