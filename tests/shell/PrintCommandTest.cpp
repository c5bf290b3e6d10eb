// The print command of the main window: Ctrl+P and the tool button open the estimate's print
// dialog, and both are off without an estimate.
#include <QAction>

#include "FileFixture.h"
#include "printui/QEPg1.h"
#include "widgets/Choosers.h"

namespace qe::test {

TEST_F(FileCommandTest, CtrlPAndThePrintButtonOpenTheEstimatesPrintDialog) {
    MessageScript script;
    ChoosersScope scope;
    QStringList captions;
    choosers().runModal = AnswerDialogs<TFrmPg1>([&](TFrmPg1& d) {
        captions << d.windowTitle();
        return QDialog::Rejected;
    });
    QAction* print = main().action(u"PrintSetup1"_s);
    QAction* button = main().action(u"SpPrt"_s);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), u"印刷(&P)..."_s);
    EXPECT_EQ(print->shortcut(), QKeySequence(u"Ctrl+P"_s));
    EXPECT_EQ(main().action(u"Print1"_s)->text(), u"プリンタ設定(&U)..."_s);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    main().action(u"New1"_s)->trigger();
    TFrmMis* w = FrmMis;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(button->isEnabled());
    print->trigger();
    button->trigger();
    EXPECT_EQ(captions, (QStringList{u"見積書 印刷"_s, u"見積書 印刷"_s}));
    EXPECT_TRUE(script.texts().isEmpty());
    CloseWindow(w);
    EXPECT_FALSE(button->isEnabled());
}

}  // namespace qe::test
