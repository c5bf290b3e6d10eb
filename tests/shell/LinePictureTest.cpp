// "明細の画像(&G)": offered on the lines page only, opened on the current line with its name as
// caption, and a stored picture reaching the line and marking the estimate changed.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QToolButton>

#include "FileFixture.h"
#include "platform/Jpeg.h"
#include "widgets/Choosers.h"
#include "widgets/Image1.h"

namespace qe::test {

TEST_F(FileCommandTest, TheLinePictureIsOfferedOnTheLinesPageAndStoresIntoTheLine) {
    MessageScript script;
    TFrmMis* w = Open(WriteEstimate(Path(u"picture.tq9"_s)));
    ASSERT_NE(w, nullptr);
    QAction* gazo = main().action(u"MnGazo"_s);
    // Opening the view menu decides what it offers.
    auto openViewMenu = [gazo] {
        for (QObject* o : gazo->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
    };
    w->ShowPage(0);
    openViewMenu();
    EXPECT_FALSE(gazo->isEnabled());
    w->ShowPage(1);
    openViewMenu();
    EXPECT_TRUE(gazo->isEnabled());

    w->SetMeisai(1);  // the item's own line, not a link
    ASSERT_GT(w->DBGrd1->model()->rowCount(), 0);
    w->TblMei().First();
    w->TblMei().Edit();
    w->TblMei().FieldByName(u"fMei"_s).SetAsString(u"基礎鉄筋"_s);
    w->TblMei().Post();
    w->TblMei().First();
    const QString name = w->TblMei().FieldByName(u"fMei"_s).AsString();
    ASSERT_EQ(name, u"基礎鉄筋"_s);
    ASSERT_FALSE(w->DBGrd1->Editing());
    w->MarkSaved();

    QImage image(70, 35, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(image);
    ChoosersScope scope;
    QString caption;
    std::vector<bool> before;
    choosers().runModal = AnswerDialogs<TFrImage>([&](TFrImage& d) {
        caption = d.windowTitle();
        for (QToolButton* b : {d.BtReal, d.BtCopy, d.BtOk, d.BtDelete}) before.push_back(b->isEnabled());
        d.BtPasteClick();
        d.BtOkClick();
        return d.result();
    });
    gazo->trigger();
    EXPECT_EQ(caption, name);
    EXPECT_EQ(before, (std::vector<bool>{false, false, false, false}));
    // The grid selects whole rows: the line is posted at once and the estimate is changed.
    EXPECT_FALSE(w->TblMei().Editing());
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_EQ(DecodeJpeg(w->TblMei().FieldByName(u"fImage"_s).AsBytes()).size(), QSize(70, 35));
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
    w->MarkSaved();
}

}  // namespace qe::test
