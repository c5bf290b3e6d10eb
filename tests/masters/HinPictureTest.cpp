// The item screen's picture pane: what each kind of stored picture shows, loading and storing
// a JPEG file or a bitmap, paste then cancel, delete, the real-size viewer and the toggle kept
// between sessions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include "db/Table.h"
#include "masters/HinPicture.h"
#include "masters/QEHin.h"
#include "platform/Jpeg.h"
#include "platform/RegistryStore.h"
#include "support/DataModuleFixture.h"
#include "support/HinMasterFixture.h"
#include "support/MessageScript.h"
#include "widgets/Choosers.h"
#include "widgets/Image1.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe::masters;

namespace qe::test {

namespace {

// One flat colour for every picture: the tests tell pictures apart by size alone, so each one that
// must be recognised gets its own width and height.
QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    return image;
}

class HinPicture : public HinMasterTest {
  protected:
    // The toggle is written as 1 before any window is built, because the window takes the pane's
    // state from it when it opens. The last test of this fixture leaves a 0 behind, so without
    // this line the result would depend on the order of the tests.
    void SetUp() override {
        HinMasterTest::SetUp();
        emptyHinMaster();
        addClass(3);
        for (int code : {3001, 3002, 3003, 3004}) addItem(code);
        RegistryStore().WriteInteger(u"HinPic"_s, 1);
    }

    // fImage of an item: nullptr leaves it null.
    void setBlob(int code, const QByteArray* bytes) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        ASSERT_TRUE(t.FindKey({code}));
        t.Edit();
        // Null and zero-length are two different stored states. A pointer to an empty array writes
        // zero bytes, and only nullptr clears the field.
        if (bytes)
            t.FieldByName(u"fImage"_s).SetAsBytes(*bytes);
        else
            t.FieldByName(u"fImage"_s).Clear();
        t.Post();
    }
    // Reads through a table of its own, so it reports what has been posted and not what the window
    // holds in its edit. The text "<null>" keeps a null field apart from an empty one.
    QByteArray blob(int code) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        EXPECT_TRUE(t.FindKey({code}));
        const db::Field& f = t.FieldByName(u"fImage"_s);
        return f.IsNull() ? QByteArray("<null>") : f.AsBytes();
    }
    // A failed ASSERT leaves only this function, not the calling test, which then goes on with the
    // wrong item current.
    static void go(TFrmHin& w, int code) { ASSERT_TRUE(w.TblHin.Locate(u"fCD"_s, {code})); }
    // Load, copy, paste, real size, store, cancel, delete.
    static std::vector<bool> enabled(const THinPicture& p) {
        std::vector<bool> out;
        for (QToolButton* b : {p.BtnLoad, p.BtnPicCopy, p.BtnPicPaste, p.BtnReal, p.BtnOk,
                               p.BtnCancel, p.BtnDelete})
            out.push_back(b->isEnabled());
        return out;
    }
    // The file is flushed and closed when f goes out of scope, so the returned path can be read at
    // once.
    QString writeJpeg(const QString& name, int w, int h) {
        QFile f(mDir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeJpeg(picture(w, h)));
        return f.fileName();
    }

    QTemporaryDir mDir;
};

// The three button states, in the order that enabled() collects them. Without a picture only load
// and paste work; a stored picture adds copy, real size and delete; a picture loaded but not yet
// stored adds store and cancel, the fifth and sixth entries.
const std::vector<bool> kNone{true, false, true, false, false, false, false};
const std::vector<bool> kShown{true, true, true, true, false, false, true};
const std::vector<bool> kLoaded{true, true, true, true, true, true, true};

TEST_F(HinPicture, EachKindOfStoredPictureShowsAsItShould) {
    // The corrupt bytes begin like a JPEG (ff d8) but cannot be decoded. The space after d8
    // matters: a hex escape takes every hex digit that follows, so a "b" straight after it would
    // become part of the number.
    const QByteArray empty, valid = EncodeJpeg(picture(40, 30)), corrupt("\xff\xd8 broken");
    setBlob(3002, &empty);
    setBlob(3003, &valid);
    setBlob(3004, &corrupt);
    struct Case {
        int code;
        bool shown;
        QString mark;  // the grid's picture column
    };
    // 3003 stands before both the null and the empty item, so a picture left over from the
    // previous row would be noticed. 3004 has the mark although nothing is shown: the mark goes by
    // the field holding bytes, not by their being readable.
    const Case cases[] = {
        {3003, true, u"○"_s}, {3001, false, u""_s}, {3003, true, u"○"_s},
        {3002, false, u""_s}, {3004, false, u"○"_s},
    };
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    ASSERT_TRUE(w.BtnPic->isChecked());
    ASSERT_FALSE(w.PnImage->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        go(w, c.code);
        EXPECT_EQ(w.PnImage->Image1->Picture().isNull(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(w.PnImage->Image1->Picture().size(), QSize(40, 30));
        }
        EXPECT_EQ(enabled(*w.PnImage), c.shown ? kShown : kNone);
        EXPECT_EQ(w.TblHin.FieldByName(u"fImage"_s).Text(), c.mark);
    }
    // Off, the pane neither shows nor reads; on again, it shows the current item.
    w.BtnPic->click();
    EXPECT_TRUE(w.PnImage->isHidden());
    go(w, 3003);
    // The last case left the pane empty, so a picture here could only come from reading 3003 while
    // the pane is hidden.
    EXPECT_TRUE(w.PnImage->Image1->Picture().isNull());
    w.BtnPic->click();
    EXPECT_EQ(w.PnImage->Image1->Picture().size(), QSize(40, 30));
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(HinPicture, AStoredJpegKeepsItsBytesEvenWhenTheFileIsGoneBeforeStoring) {
    // The extension is in capitals and the load must still count as a JPEG, which LoadSW shows as
    // 1; a bitmap file or a paste gives 2.
    const QString file = writeJpeg(u"item.JPG"_s, 64, 32);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    ChoosersScope scope;
    choosers().openFile = [&](const FileQuestion& q) {
        EXPECT_EQ(q.filter, PictureFileFilter());
        return file;
    };
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    go(w, 3002);
    w.PnImage->BtnLoad->click();
    EXPECT_EQ(w.LoadSW, 1);
    EXPECT_EQ(enabled(*w.PnImage), kLoaded);
    EXPECT_EQ(w.PnImage->Image1->Picture().size(), QSize(64, 32));
    // From here on the bytes can only come from what the load kept in memory. Reading the file
    // again at the store would fail.
    ASSERT_TRUE(QFile::remove(file));
    w.PnImage->BtnOk->click();
    // Storing only puts the picture into the row being edited. Nothing reaches the table until
    // that row is posted.
    EXPECT_TRUE(w.TblHin.Editing());
    EXPECT_FALSE(w.PnImage->BtnOk->isEnabled());
    EXPECT_FALSE(w.PnImage->BtnCancel->isEnabled());
    go(w, 3001);  // the move posts the row
    // Equal bytes prove that the file was taken over as it was; decoding and encoding it again
    // would change them.
    EXPECT_EQ(blob(3002), bytes);
    go(w, 3002);
    EXPECT_EQ(w.PnImage->Image1->Picture().size(), QSize(64, 32));
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(HinPicture, ABitmapIsStoredAsJpegAndAStoreLeftPendingIsPostedByTheClose) {
    const QString file = mDir.filePath(u"item.bmp"_s);
    ASSERT_TRUE(picture(50, 25).save(file, "BMP"));
    ChoosersScope scope;
    choosers().openFile = [&](const FileQuestion&) { return file; };
    MessageScript script;
    {
        TFrmHin w(nullptr, dbm());
        go(w, 3004);
        w.PnImage->LoadClick();
        EXPECT_EQ(w.LoadSW, 2);
        w.PnImage->OkClick();
        // No move to another row comes before this, so the close is the only thing that can post
        // the edit. The block then destroys the window before the blob is read.
        w.reject();
    }
    const QByteArray stored = blob(3004);
    EXPECT_TRUE(stored.startsWith("\xff\xd8"));
    EXPECT_EQ(DecodeJpeg(stored).size(), QSize(50, 25));
}

TEST_F(HinPicture, PasteThenCancelShowsTheStoredPictureAgainAndStoresNothing) {
    const QByteArray valid = EncodeJpeg(picture(40, 30));
    setBlob(3003, &valid);
    QApplication::clipboard()->setImage(picture(90, 10));
    MessageScript script;
    TFrmHin w(nullptr, dbm());
    go(w, 3003);
    w.PnImage->PasteClick();
    EXPECT_EQ(w.LoadSW, 2);
    EXPECT_EQ(w.PnImage->Image1->Picture().size(), QSize(90, 10));
    w.PnImage->CancelClick();
    EXPECT_EQ(w.LoadSW, 0);
    EXPECT_EQ(w.PnImage->Image1->Picture().size(), QSize(40, 30));
    EXPECT_EQ(enabled(*w.PnImage), kShown);
    // A paste leaves the table out of edit state, so the move below has nothing to post and the
    // stored bytes stay the same.
    EXPECT_FALSE(w.TblHin.Editing());
    go(w, 3001);
    EXPECT_EQ(blob(3003), valid);

    // A load not stored is dropped by a move to another item.
    go(w, 3003);
    w.PnImage->PasteClick();
    go(w, 3002);
    EXPECT_EQ(w.LoadSW, 0);
    EXPECT_EQ(enabled(*w.PnImage), kNone);
    EXPECT_EQ(blob(3003), valid);
}

TEST_F(HinPicture, DeleteAfterYesLeavesTheItemWithoutPicture) {
    const QByteArray valid = EncodeJpeg(picture(40, 30));
    setBlob(3003, &valid);
    MessageScript script;
    // The answers are used up in order: the first click on delete gets No and must change nothing,
    // the second gets Yes.
    script.answer(MsgResult::No).answer(MsgResult::Yes);
    TFrmHin w(nullptr, dbm());
    go(w, 3003);
    w.PnImage->BtnDelete->click();
    EXPECT_FALSE(w.TblHin.Editing());
    EXPECT_FALSE(w.PnImage->Image1->Picture().isNull());
    w.PnImage->BtnDelete->click();
    EXPECT_EQ(script.texts(), (QStringList{u"この画像を削除しますか？"_s, u"この画像を削除しますか？"_s}));
    EXPECT_TRUE(w.PnImage->Image1->Picture().isNull());
    EXPECT_EQ(enabled(*w.PnImage), kNone);
    // Leaving the row posts the deletion, and coming back reads it again. The field must then be
    // null, not an empty picture.
    go(w, 3001);
    go(w, 3003);
    EXPECT_EQ(blob(3003), QByteArray("<null>"));
    EXPECT_EQ(w.TblHin.FieldByName(u"fImage"_s).Text(), QString());
}

TEST_F(HinPicture, RealSizeShowsTheItemInAViewerAndTheToggleIsKept) {
    const QByteArray valid = EncodeJpeg(picture(300, 200));
    setBlob(3003, &valid);
    ChoosersScope scope;
    QString caption;
    QSize size;
    // Starts as true so that the check below fails if the viewer is never opened; the empty
    // caption and size serve the same end.
    bool toolBar = true;
    choosers().runModal = AnswerDialogs<TFrImage>([&](TFrImage& d) {
        caption = d.windowTitle();
        size = d.size();
        toolBar = !d.ToolBar1->isHidden();
        return QDialog::Rejected;
    });
    MessageScript script;
    {
        TFrmHin w(nullptr, dbm());
        go(w, 3003);
        w.PnImage->BtnReal->click();
        EXPECT_EQ(caption, u"品3003"_s);
        EXPECT_EQ(size, QSize(300, 200));
        EXPECT_FALSE(toolBar);
        w.BtnPic->click();
        w.reject();
    }
    // The default of -1 tells a value that was never written from a stored 0.
    EXPECT_EQ(RegistryStore().ReadInteger(u"HinPic"_s, -1), 0);
    TFrmHin w(nullptr, dbm());
    EXPECT_FALSE(w.BtnPic->isChecked());
    EXPECT_TRUE(w.PnImage->isHidden());
}

}  // namespace

}  // namespace qe::test
