// The report menu's list commands open the print dialog of their kind; the purchase order
// waits for a supplier chosen on the summary page.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "FileFixture.h"
#include "widgets/Choosers.h"

namespace qe::test {

TEST_F(FileCommandTest, EachListCommandOpensThePrintDialogOfItsKind) {
    MessageScript script;
    main().action(u"New1"_s)->trigger();
    TFrmMis* w = FrmMis;
    ASSERT_NE(w, nullptr);
    AppendRow(dbm().TblHat, {{u"fCD"_s, 3}, {u"fMei"_s, u"山田商会"_s}});
    AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                             {u"fKouNo"_s, 0},
                             {u"fGyoNo"_s, 1},
                             {u"fHinCD"_s, u"1001"_s},
                             {u"fGyoKu"_s, 0},
                             {u"fHatCD"_s, 3}});
    // Every modal dialog is cancelled; the print dialogs say which report they print.
    QStringList titles;
    const ChoosersScope restore;
    choosers().runModal = [&](QDialog& d) {
        titles << d.windowTitle();
        return 0;
    };
    auto enabled = [this](const QString& name) {
        for (QAction* top : main().menuBar()->actions())
            if (top->menu()) emit top->menu()->aboutToShow();
        return main().action(name)->isEnabled();
    };

    ASSERT_TRUE(enabled(u"MnLstGen"_s));
    main().action(u"MnLstGen"_s)->trigger();
    EXPECT_EQ(titles.value(titles.size() - 1), u"原価明細表 印刷"_s);

    ASSERT_TRUE(enabled(u"MnLstZai"_s));
    main().action(u"MnLstZai"_s)->trigger();
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs4);
    EXPECT_EQ(titles.value(titles.size() - 1), u"材料集計表 印刷"_s);

    EXPECT_FALSE(enabled(u"MnLstHat"_s));  // no supplier chosen yet
    EXPECT_FALSE(w->BtPrtHat->isEnabled());
    w->CbHat->setCurrentIndex(1);
    EXPECT_TRUE(w->BtPrtHat->isEnabled());
    EXPECT_TRUE(enabled(u"MnLstHat"_s));
    titles.clear();
    w->BtPrtHat->click();
    EXPECT_EQ(titles.value(titles.size() - 1), u"発注書 印刷"_s);

    titles.clear();
    w->BtnPrt1->click();
    EXPECT_EQ(titles, QStringList{u"材料集計表 印刷"_s});
    w->MarkSaved();
}

}  // namespace qe::test
