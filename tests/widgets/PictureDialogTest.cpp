// Pictures of lines and items: loading by extension, the stored JPEG data, and the picture
// dialog on a line (buttons, real size, storing, pasting, deleting) and as a plain viewer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include "db/Table.h"
#include "platform/Jpeg.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/SpecialFiles.h"
#include "widgets/Choosers.h"
#include "widgets/Image1.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// Checks the way of a picture from a file or the clipboard through TFrImage into field fImage of a
// line, and back. PictureFiles tests LoadPictureFile and StoredPicture on files in a temporary
// folder. PictureDialog opens the dialog on the first of two lines: DrawImage comes first, then
// the button handlers are called, and the result is read from the button states, LoadSW and the
// stored bytes. The dialog reaches the fixture through the callbacks of target, so rowSelect and
// changes are shared between them.
QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

class PictureFiles : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return mDir.filePath(name); }
    QString writeJpeg(const QString& name, int w, int h) {
        const QByteArray data = EncodeJpeg(picture(w, h));
        writeBytes(name, data);
        return path(name);
    }
    QString writeBmp(const QString& name, int w, int h) {
        EXPECT_TRUE(picture(w, h).save(path(name), "BMP"));
        return path(name);
    }
    // The file is flushed and closed when f goes out of scope on return, so a caller can load the
    // complete file from the returned path.
    QString writeBytes(const QString& name, const QByteArray& data) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path(name);
    }
    QTemporaryDir mDir;
};

TEST_F(PictureFiles, TheExtensionInAnyCaseDecidesHowAFileLoads) {
    // Name and content are separate so that they can disagree: a real PNG is refused for its
    // extension, and a JPEG named i.bmp is refused because the extension alone picks the decoder.
    struct Case {
        QString name;
        char content;  // 'j' JPEG, 'b' bitmap, 'p' PNG, 'x' no picture
        int loadSW;    // 0: refused with the file's name
    };
    const Case cases[] = {
        {u"a.jpg"_s, 'j', 1},  {u"b.JPG"_s, 'j', 1},  {u"c.jpeg"_s, 'j', 1}, {u"d.jpe"_s, 'j', 1},
        {u"e.bmp"_s, 'b', 2},  {u"f.BMP"_s, 'b', 2},  {u"g.png"_s, 'p', 0},  {u"h.jpg"_s, 'x', 0},
        {u"i.bmp"_s, 'j', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.content == 'j') writeJpeg(c.name, 30, 20);
        if (c.content == 'b') writeBmp(c.name, 30, 20);
        if (c.content == 'p') picture(30, 20).save(path(c.name), "PNG");
        if (c.content == 'x') writeBytes(c.name, "not a picture at all");
        if (c.loadSW == 0) {
            try {
                LoadPictureFile(path(c.name));
                ADD_FAILURE() << "loaded";
            } catch (const AppError& e) {
                // The full path was passed in, but the message must begin with the bare file name.
                EXPECT_TRUE(e.message().startsWith(c.name)) << e.message().toStdString();
            }
            continue;
        }
        const LoadedPicture p = LoadPictureFile(path(c.name));
        // loadSW tells the kinds apart: 1 for a JPEG file, 2 for a bitmap. The dialog's LoadSW
        // uses the same numbers.
        EXPECT_EQ(p.loadSW, c.loadSW);
        EXPECT_EQ(p.image.size(), QSize(30, 20));
    }
}

// A picture a user names may be a pipe, a device or a folder: refused by name, without waiting.
TEST_F(PictureFiles, AFileThatIsNoRegularFileIsRefusedByName) {
    for (const QString& suffix : {u".jpg"_s, u".bmp"_s}) {
        QTemporaryDir folder;
        for (const SpecialFile& f : makeSpecialFiles(folder.path(), suffix)) {
            if (!f.path.endsWith(suffix)) continue;  // the device itself has no picture's name
            SCOPED_TRACE(std::string(f.kind) + " " + suffix.toStdString());
            const bool isFolder = std::string_view(f.kind) == "a folder";
            try {
                LoadPictureFile(f.path);
                ADD_FAILURE() << "loaded";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(),
                          u"ファイル \"%1\" を開けません。%2"_s.arg(
                              f.path, isFolder ? u"フォルダです。"_s : u"通常のファイルではありません。"_s));
            }
        }
    }
}

TEST_F(PictureFiles, AJpegIsStoredAsItsOwnBytesAndABitmapAsAJpegOfItsSize) {
    const QString jpg = writeJpeg(u"p.jpg"_s, 64, 48);
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    // Byte equality shows that the JPEG was not decoded and encoded again, which would lose
    // quality each time a picture is stored.
    EXPECT_EQ(StoredPicture(LoadPictureFile(jpg)), original);

    const QByteArray fromBmp = StoredPicture(LoadPictureFile(writeBmp(u"p.bmp"_s, 70, 33)));
    EXPECT_EQ(DecodeJpeg(fromBmp).size(), QSize(70, 33));
    // FF D8 is the marker that starts every JPEG stream.
    EXPECT_TRUE(fromBmp.startsWith("\xff\xd8"));
}

// The dialog on a line of the line table.
class PictureDialog : public DataModuleTest {
  protected:
    // Leaves two posted lines, 名称1 and 名称2, with the cursor on the first. fImage is never set
    // here, so each test starts with a null picture.
    void SetUp() override {
        DataModuleTest::SetUp();
        mLines = std::make_unique<db::Table>(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mLines->EmptyTable();
        mLines->Open();
        for (int i = 1; i <= 2; ++i) {
            mLines->Append();
            mLines->FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
            mLines->FieldByName(u"fKouNo"_s).SetAsInteger(0);
            mLines->FieldByName(u"fGyoNo"_s).SetAsInteger(i);
            mLines->FieldByName(u"fMei"_s).SetAsString(u"名称"_s + QString::number(i));
            mLines->Post();
        }
        mLines->First();
    }
    // Reverse order of SetUp: the table was made on the data module's database, so it is released
    // before the base class tears down.
    void TearDown() override {
        mLines.reset();
        DataModuleTest::TearDown();
    }
    // Writes to the line under the cursor and posts, so the table is back in browse state before a
    // dialog opens on it.
    void storePicture(const QImage& image) {
        mLines->Edit();
        mLines->FieldByName(u"fImage"_s).SetAsBytes(EncodeJpeg(image));
        mLines->Post();
    }
    // The callbacks capture the fixture, not copies of its values: rowSelect is read when the
    // dialog asks, and changes counts each notice of a changed line.
    TFrImage::LineTarget target() {
        return {mLines.get(), [this] { return rowSelect; }, [this] { ++changes; }};
    }
    // The stored picture of the first line, read back by another cursor.
    QByteArray stored() {
        db::Table t(dbm().DbPrv, u"M9MEISAI.DB"_s);
        t.Open();
        // The marker text keeps a null field distinct from one holding zero bytes.
        return t.FieldByName(u"fImage"_s).IsNull() ? QByteArray("<null>")
                                                   : t.FieldByName(u"fImage"_s).AsBytes();
    }
    // The flags come in this order: load, real size, copy, paste, OK, Cancel, delete. The expected
    // lists in the tests are read by these positions.
    static std::vector<bool> enabled(const TFrImage& d) {
        std::vector<bool> out;
        for (QToolButton* b : {d.BtSelect, d.BtReal, d.BtCopy, d.BtPaste, d.BtOk, d.BtCancel, d.BtDelete})
            out.push_back(b->isEnabled());
        return out;
    }

    std::unique_ptr<db::Table> mLines;
    bool rowSelect = true;
    int changes = 0;
    QTemporaryDir mDir;
};

TEST_F(PictureDialog, ALineWithoutPictureOpensWithOnlyLoadAndPaste) {
    TFrImage d(nullptr);
    d.DrawImage(target());
    EXPECT_TRUE(d.Picture().isNull());
    EXPECT_EQ(enabled(d), (std::vector<bool>{true, false, false, true, false, false, false}));

    storePicture(picture(50, 40));
    TFrImage d2(nullptr);
    d2.DrawImage(target());
    EXPECT_EQ(d2.Picture().size(), QSize(50, 40));
    // A stored picture enables real size, copy and delete. OK and Cancel stay off, because nothing
    // new has been loaded or pasted yet.
    EXPECT_EQ(enabled(d2), (std::vector<bool>{true, true, true, true, false, false, true}));
    EXPECT_EQ(d2.LoadSW, 0);

    mLines->Edit();
    mLines->FieldByName(u"fImage"_s).SetAsBytes("broken");
    mLines->Post();
    TFrImage d3(nullptr);
    // Stored data that is no JPEG makes DrawImage throw; it is not shown as a line without a
    // picture.
    EXPECT_THROW(d3.DrawImage(target()), AppError);
}

TEST_F(PictureDialog, RealSizeKeepsTheWidthUpToTheToolBarAndGrowsBeyondIt) {
    struct Case {
        int w, h;
        int width;  // expected client width; 0: as it was
    };
    // 120 is narrower than the dialog's minimum of at least 236, so the width stays; 600 is wider,
    // so the dialog grows to 600. The height follows the picture both times: tool bar plus 90,
    // then plus 300.
    for (const Case& c : {Case{120, 90, 0}, Case{600, 300, 600}}) {
        SCOPED_TRACE(c.w);
        storePicture(picture(c.w, c.h));
        TFrImage d(nullptr);
        d.DrawImage(target());
        const int before = d.width();
        EXPECT_GE(before, 236);
        d.BtRealClick();
        EXPECT_EQ(d.width(), c.width ? c.width : before);
        EXPECT_EQ(d.height(), d.ToolBar1->height() + c.h);
        EXPECT_EQ(d.Image2->size(), QSize(c.w, c.h));
    }
    // Without a tool bar nothing holds the width open, so the viewer shrinks to exactly 120 by 90
    // with the picture at its corner.
    TFrImage viewer(nullptr, ImageMode::Viewer);
    viewer.SetPicture(picture(120, 90));
    viewer.BtRealClick();
    EXPECT_TRUE(viewer.ToolBar1->isHidden());
    EXPECT_EQ(viewer.size(), QSize(120, 90));
    EXPECT_EQ(viewer.Image2->geometry(), QRect(0, 0, 120, 90));
}

TEST_F(PictureDialog, StoringAFilePostsAtOnceOnlyWhileTheGridSelectsRows) {
    const QString file = mDir.filePath(u"line.JPG"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeJpeg(picture(80, 60)));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ChoosersScope scope;
    choosers().openFile = [&](const FileQuestion&) { return file; };
    for (bool rows : {true, false}) {
        SCOPED_TRACE(rows);
        rowSelect = rows;
        changes = 0;
        TFrImage d(nullptr);
        d.DrawImage(target());
        d.BtSelectClick();
        EXPECT_EQ(d.LoadSW, 1);
        // Delete is enabled although the line has no stored picture yet: the buttons go by the
        // picture shown.
        EXPECT_EQ(enabled(d), (std::vector<bool>{true, true, true, true, true, true, true}));
        // Storing reads nothing again: a file gone meanwhile still gives its picture.
        QFile::rename(file, file + u".moved"_s);
        d.BtOkClick();
        QFile::rename(file + u".moved"_s, file);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(changes, 1);
        // With row selection the line is posted at once. While cells are edited it stays in edit
        // state, and the picture reaches the table only with the caller's own post.
        EXPECT_EQ(mLines->Editing(), !rows);
        if (!rows) mLines->Post();
        EXPECT_EQ(stored(), bytes);
        // Puts the line back to no picture, so that the second pass starts like the first.
        mLines->Edit();
        mLines->FieldByName(u"fImage"_s).Clear();
        mLines->Post();
    }
}

TEST_F(PictureDialog, APastedBitmapIsStoredAsJpegAndCancelStoresNothing) {
    QApplication::clipboard()->setImage(picture(44, 22));
    {
        TFrImage d(nullptr);
        d.DrawImage(target());
        d.BtPasteClick();
        // A pasted image counts as a bitmap, so OK encodes it as a JPEG instead of keeping file
        // bytes.
        EXPECT_EQ(d.LoadSW, 2);
        d.BtCancelClick();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(stored(), QByteArray("<null>"));
    }
    TFrImage d(nullptr);
    d.DrawImage(target());
    d.BtPasteClick();
    d.BtOkClick();
    EXPECT_EQ(DecodeJpeg(stored()).size(), QSize(44, 22));

    // Nothing on the clipboard: nothing happens.
    QApplication::clipboard()->clear();
    TFrImage empty(nullptr);
    empty.DrawImage(target());
    empty.BtPasteClick();
    // The line already holds the 44 by 22 picture here, yet an empty clipboard leaves LoadSW at 0
    // and OK disabled.
    EXPECT_EQ(empty.LoadSW, 0);
    EXPECT_FALSE(empty.BtOk->isEnabled());
}

TEST_F(PictureDialog, DeletePostsAtOnceEvenWhileTheGridEditsCells) {
    storePicture(picture(30, 30));
    // With this setting storing leaves the line in edit state; deleting must post all the same.
    rowSelect = false;
    MessageScript script;
    // The answers are used in order: the first click on delete is declined and the second
    // confirmed.
    script.answer(MsgResult::No).answer(MsgResult::Yes);
    TFrImage d(nullptr);
    d.DrawImage(target());
    d.BtDeleteClick();
    EXPECT_FALSE(stored().isEmpty());
    EXPECT_FALSE(d.Picture().isNull());
    d.BtDeleteClick();
    EXPECT_EQ(script.texts(), (QStringList{u"この画像を削除しますか？"_s, u"この画像を削除しますか？"_s}));
    EXPECT_FALSE(mLines->Editing());
    EXPECT_EQ(stored(), QByteArray("<null>"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(d.Picture().isNull());
    // The same flags as for a line opened without a picture.
    EXPECT_EQ(enabled(d), (std::vector<bool>{true, false, false, true, false, false, false}));
}

TEST_F(PictureDialog, AFileThatIsNoPictureIsReportedAndChangesNothing) {
    storePicture(picture(30, 30));
    const QString file = mDir.filePath(u"bad.jpg"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage");
    }
    ChoosersScope scope;
    choosers().openFile = [&](const FileQuestion& q) {
        EXPECT_EQ(q.filter, PictureFileFilter());
        return file;
    };
    MessageScript script;
    TFrImage d(nullptr);
    d.DrawImage(target());
    // A real click, not a direct call of the handler: the load error must arrive as one error
    // message and not as an exception out of the click.
    d.BtSelect->click();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, MsgKind::Error);
    EXPECT_TRUE(script.shown()[0].text.contains(u"bad.jpg"_s));
    EXPECT_EQ(d.LoadSW, 0);
    EXPECT_FALSE(d.BtOk->isEnabled());
    // The picture shown before the failed load stays in the dialog.
    EXPECT_EQ(d.Picture().size(), QSize(30, 30));
}

}  // namespace

}  // namespace qe::test
