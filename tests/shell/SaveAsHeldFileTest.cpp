// Save As in the program as it runs, onto a file an estimate window holds: one file is held by
// one window, whatever path leads to it.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FileFixture.h"
#include "editor/DBControls.h"
#include "store/Qeio8.h"
#include "support/BoxesOnScreen.h"
#include "support/TestFiles.h"
#include "support/UserKeys.h"

namespace qe::test {

namespace {

class SaveAsHeldFileTest : public JapaneseProgramTest {
  protected:
    // ファイル → 名前を付けて保存 on window w, the save dialog answering target.
    void saveAsByMenu(TFrmMis& w, const QString& target) {
        ASSERT_TRUE(clickKeyboardInto(w.Edit(u"EditKouBasyo"_s)));
        ASSERT_EQ(FrmMis, &w);
        mSaveAnswer = target;
        mSaveProposals.clear();
        chooseFromMenuBar(&main(), u"ファイル(&F)"_s, u"名前を付けて保存(&A)..."_s);
        menuClosed(&main());
        EXPECT_EQ(mSaveProposals.size(), 1);
    }
    static QString pathOf(TFrmMis& w) { return w.TblKen().FieldByName(u"fPass"_s).AsString(); }
};

}  // namespace

// A new estimate and an estimate of another file, each saved as T1.tq9 while T1.tq9 is open,
// by its name and through a link to it: the open command's refusal once, before the file or any
// window changes.
TEST_F(SaveAsHeldFileTest, SaveAsOntoAFileAnotherWindowHoldsIsRefusedAndWritesNothing) {
    TFrmMis* held = OpenShown(u"T1.tq9"_s);
    ASSERT_TRUE(held);
    const QString file = pathOf(*held);
    const QString link = Path(u"L1.tq9"_s);
    ASSERT_TRUE(QFile::link(file, link));
    TFrmMis* other = Open(WriteEstimate(u"t1.tq9"_s));
    ASSERT_TRUE(other);
    pressKey(Qt::Key_N, Qt::ControlModifier);
    TFrmMis* fresh = TFrmMis::Windows().back();
    ASSERT_EQ(fresh->Caption(), u"無題1"_s);
    const QByteArray bytes = readAll(file);

    for (TFrmMis* source : {fresh, other}) {
        for (const QString& target : {file, link}) {
            SCOPED_TRACE(source->Caption().toStdString() + " onto " + target.toStdString());
            const QString caption = source->Caption(), path = pathOf(*source);
            const bool changed = source->SaveFlg();
            MessageScript script;
            const BoxesOnScreen boxes;
            saveAsByMenu(*source, target);
            ASSERT_EQ(script.shown().size(), 1u) << script.texts().join(u'|').toStdString();
            EXPECT_EQ(script.shown()[0].text,
                      u"ﾌｧｲﾙ "_s + QFileInfo(target).fileName() + u" は既に開かれています"_s);
            EXPECT_EQ(script.shown()[0].kind, MsgKind::Warning);
            EXPECT_EQ(script.shown()[0].buttons, MsgButtons::YesOnly);
            EXPECT_EQ(readAll(file), bytes);
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_FALSE(QFile::exists(Path(u"~=T1.tq9"_s)));
            EXPECT_EQ(source->Caption(), caption);
            EXPECT_EQ(pathOf(*source), path);
            EXPECT_EQ(source->SaveFlg(), changed);
            EXPECT_EQ(held->Caption(), u"T1"_s);
            EXPECT_EQ(pathOf(*held), file);
            EXPECT_EQ(TFrmMis::Windows().size(), 3u);
        }
    }
}

// The window's own file through a link or a linked folder is its file still: saved, with the
// window's caption and path as they were.
TEST_F(SaveAsHeldFileTest, SaveAsOntoTheWindowsOwnFileByAnotherPathKeepsItsCaptionAndPath) {
    TFrmMis* w = OpenShown(u"T1.tq9"_s);
    ASSERT_TRUE(w);
    const QString file = pathOf(*w);
    const QString link = Path(u"L1.tq9"_s), folder = Path(u"via"_s);
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(QFile::link(QFileInfo(file).absolutePath(), folder));
    for (const QString& target : {link, folder + u"/T1.tq9"_s}) {
        SCOPED_TRACE(target.toStdString());
        const QString place = QFileInfo(target).fileName();
        TDBEdit* basyo = w->Edit(u"EditKouBasyo"_s);
        ASSERT_TRUE(clickKeyboardInto(basyo));
        basyo->selectAll();
        typeText(basyo, place);
        MessageScript script;
        const BoxesOnScreen boxes;
        saveAsByMenu(*w, target);
        EXPECT_TRUE(script.shown().empty()) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(w->Caption(), u"T1"_s);
        EXPECT_EQ(pathOf(*w), file);
        EXPECT_FALSE(w->SaveFlg());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // The file the window holds took the save.
        ASSERT_EQ(ReadEstimateFileV9(file, u"BACK"_s), 900);
        EXPECT_EQ(EstimateFixture(dbm(), u"BACK"_s, false).headerText(u"fKBasyo"_s), place);
        dbm().DeleteMitsumoriFile(u"BACK"_s);
    }
}

}  // namespace qe::test
