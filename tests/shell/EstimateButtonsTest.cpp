// The main window's calculator and mode buttons with an estimate window in front.
#include <QAction>
#include <QSplitter>
#include <QTest>

#include "FileFixture.h"
#include "support/UserKeys.h"
#include "widgets/ScreenDpi.h"

namespace qe::test {

TEST_F(FileCommandTest, TheCalculatorButtonFollowsTheLineGrid) {
    MessageScript script;
    TFrmMis* w = Open(WriteEstimate(Path(u"calc.tq9"_s)));
    ASSERT_NE(w, nullptr);
    main().show();
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    QAction* calc = main().action(u"SpCalc"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(calc->isEnabled());  // the cover page is in front

    w->ShowPage(1);
    ASSERT_GT(w->DBGrd1->model()->rowCount(), 0);
    w->wEditFLG = 1;
    w->DBGrd1->SetEditing(true);
    w->DBGrd1->setCurrentIndex(w->DBGrd1->model()->index(0, w->DBGrd1->FindColumn(u"fMSu"_s)));
    w->DBGrd1->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calc->isEnabled());
    w->Tree1->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(calc->isEnabled());
    w->MarkSaved();
}

TEST_F(FileCommandTest, TheModeButtonsAndTheMenuShowOneState) {
    MessageScript script;
    TFrmMis* w = Open(WriteEstimate(Path(u"modes.tq9"_s)));
    ASSERT_NE(w, nullptr);
    w->ShowPage(1);
    QAction* dedit = main().action(u"SpDEdit"_s);
    ASSERT_FALSE(dedit->isChecked());
    ASSERT_TRUE(dedit->isEnabled());
    dedit->trigger();
    EXPECT_TRUE(w->MenuItem(u"MnDEdit"_s)->isChecked());
    EXPECT_EQ(w->wEditFLG, 1);
    ASSERT_TRUE(w->TblMei().Editing());  // the grid took an Enter
    // The button is off while a line is edited; pressed anyway, the refusal puts it back.
    dedit->setEnabled(true);
    dedit->trigger();
    EXPECT_TRUE(dedit->isChecked());
    EXPECT_TRUE(w->MenuItem(u"MnDEdit"_s)->isChecked());
    EXPECT_EQ(script.texts(), QStringList{u"\r\n明細編集中は切換はできません"_s});
    w->TblMei().Cancel();
    w->MenuItem(u"MnDEdit"_s)->trigger();
    EXPECT_FALSE(dedit->isChecked());

    QAction* fuEdit = main().action(u"SpFuEdit"_s);
    ASSERT_TRUE(fuEdit->isEnabled());
    fuEdit->trigger();
    EXPECT_TRUE(w->MenuItem(u"MnFuEdit"_s)->isChecked());
    EXPECT_EQ(w->GetMeisaiPattern(), 4);
    w->MenuItem(u"MnFuEdit"_s)->trigger();
    EXPECT_FALSE(fuEdit->isChecked());
    EXPECT_EQ(w->GetMeisaiPattern(), 1);
    w->MarkSaved();
}

TEST_F(FileCommandTest, TheTreeCommandHidesAndShowsTheTreeAndTheKeysGoToTheGrid) {
    MessageScript script;
    TFrmMis* w = Open(WriteEstimate(Path(u"tree.tq9"_s)));
    ASSERT_NE(w, nullptr);
    main().show();
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    w->ShowPage(1);
    QAction* button = main().action(u"SpTree"_s);
    QAction* item = main().action(u"MnTree"_s);
    ASSERT_TRUE(button->isEnabled());
    ASSERT_TRUE(button->isChecked());  // the tree is shown
    w->Tree1->setFocus();
    QCoreApplication::processEvents();

    item->trigger();
    EXPECT_TRUE(w->Tree1->isHidden());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(w->DBGrd1->hasFocus());

    button->trigger();
    EXPECT_FALSE(w->Tree1->isHidden());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_GT(w->Tree1->width(), 0);
    EXPECT_TRUE(script.texts().isEmpty());
    w->MarkSaved();
}

using TreeMenuTest = JapaneseProgramTest;

// 表示 → 工事階層 off and on by the mouse: the tree comes back as wide as it was, whether as laid
// out or as the user dragged it; a tree the user had dragged shut comes back wide enough to read.
TEST_F(TreeMenuTest, TheTreeComesBackAsWideAsItWas) {
    TFrmMis* w = OpenShown(u"tree.tq9"_s);
    ASSERT_TRUE(w);
    w->ShowPage(1);
    auto* splitter = w->findChild<QSplitter*>(u"Splitter1"_s);
    ASSERT_TRUE(splitter);
    const int readable = 185 * ScreenDots(w) / 96;
    struct Case {
        const char* name;
        int dragged;  // the tree's width the user dragged it to; -1 as laid out
    };
    const Case cases[] = {{"as laid out", -1}, {"dragged wider", 320}, {"dragged shut", 0}};
    MessageScript script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dragged >= 0) {
            const QList<int> sizes = splitter->sizes();
            splitter->setSizes({c.dragged, sizes[0] + sizes[1] - c.dragged});
        }
        QCoreApplication::processEvents();
        const int before = splitter->sizes().value(0);
        ASSERT_EQ(before == 0, c.dragged == 0);
        chooseFromMenuBar(&main(), u"表示(&V)"_s, u"工事階層(&K)"_s);
        menuClosed(&main());
        ASSERT_TRUE(w->Tree1->isHidden());
        chooseFromMenuBar(&main(), u"表示(&V)"_s, u"工事階層(&K)"_s);
        menuClosed(&main());
        ASSERT_FALSE(w->Tree1->isHidden());
        QCoreApplication::processEvents();
        EXPECT_EQ(splitter->sizes().value(0), before > 0 ? before : readable);
        EXPECT_EQ(w->Tree1->width(), splitter->sizes().value(0));
    }
    EXPECT_TRUE(script.texts().isEmpty());
    w->MarkSaved();
}

}  // namespace qe::test
