// The masters menu opens the master editors, and the estimate window chooses condition names
// and print headings from their masters.
#include <QAction>
#include <QPushButton>

#include "FileFixture.h"
#include "data/QETbl.h"
#include "editor/EditorSeam.h"
#include "lists/QEPg2.h"
#include "lists/QEPg3.h"
#include "masters/QEHin.h"
#include "masters/QEJMei.h"
#include "masters/QEPrh.h"
#include "masters/QERki.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

// Runs the shown dialog through the given answer instead of a modal loop.
class RunnerScope {
  public:
    // mSaved is a member, so it is built before this body replaces the runner and goes with the
    // scope. A runner that captures by reference needs its variables declared ahead of the scope.
    explicit RunnerScope(std::function<int(QDialog&)> runner) {
        choosers().runModal = std::move(runner);
    }

  private:
    ChoosersScope mSaved;
};

// Returns the last entry of Windows(), so it tells a failure by null only when no other estimate
// is open.
TFrmMis* openNewEstimate(TFrmMain& main) {
    main.action(u"New1"_s)->trigger();
    return TFrmMis::Windows().empty() ? nullptr : TFrmMis::Windows().back();
}

}  // namespace

TEST_F(FileCommandTest, TheMastersMenuOpensEachEditor) {
    QStringList titles;
    // Answering Rejected at once lets trigger() return, and the titles come in the order of the
    // items below.
    RunnerScope runner([&](QDialog& d) {
        titles << d.windowTitle();
        return int(QDialog::Rejected);
    });
    const char16_t* items[] = {u"K9", u"MnMbc", u"K10", u"K11", u"K12",
                               u"MnHat", u"MnSya", u"K2", u"KM1", u"MnGengo",
                               u"K8",  u"K13",   u"K15", u"N24"};
    for (const char16_t* item : items) {
        QAction* a = main().action(QString::fromUtf16(item));
        ASSERT_NE(a, nullptr);
        // The K8 item is among these: a TFrmMain without a data module leaves it disabled, here it
        // has to be wired.
        EXPECT_TRUE(a->isEnabled()) << QString::fromUtf16(item).toStdString();
        a->trigger();
    }
    // Comparing whole lists also catches an item that opens no dialog or two, since the fourteen
    // titles have to match one for one.
    EXPECT_EQ(titles, (QStringList{u"備考設定"_s, u"明細備考設定"_s, u"工事項目名設定"_s,
                                   u"単位設定"_s, u"担当者設定"_s, u"発注先設定"_s,
                                   u"自社名設定"_s, u"条件名設定"_s, u"明細印刷ﾍｯﾀﾞ設定"_s,
                                   u"元号設定"_s, u"提出先設定"_s, u"複合単価計算式設定"_s,
                                   u"自動計算品番設定"_s, u"提出先テキスト出力"_s}));
}

TEST_F(FileCommandTest, ThePriceBookItemsOpenTheirDialogs) {
    QStringList titles;
    RunnerScope runner([&](QDialog& d) {
        titles << d.windowTitle();
        return int(QDialog::Rejected);
    });
    for (const char16_t* item : {u"N15", u"L1", u"MnTaniKB"}) {
        QAction* a = main().action(QString::fromUtf16(item));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled()) << QString::fromUtf16(item).toStdString();
        a->trigger();
    }
    EXPECT_EQ(titles, (QStringList{u"建設物価データ入力"_s, u"積算資料単価ﾃﾞｰﾀ入力"_s,
                                   u"建設物価単位設定"_s}));
}

TEST_F(FileCommandTest, TheReportsMenuOpensTheListDialogOfEachKind) {
    struct Shown {
        int kind;
        QString title;
        bool columns, paper;
    };
    // The dialog's values are copied out while it runs and checked afterwards, once for all kinds.
    std::vector<Shown> shown;
    RunnerScope runner([&](QDialog& d) {
        auto* dlg = dynamic_cast<TFrmPg3*>(&d);
        // EXPECT and not ASSERT: the lambda returns a value, and ASSERT returns without one. The
        // if below keeps a failed cast from being used.
        EXPECT_NE(dlg, nullptr);
        if (dlg)
            shown.push_back({dlg->RepKind, dlg->windowTitle(), !dlg->GroupBox2->isHidden(),
                             dlg->RgPaper1->isEnabled()});
        return int(QDialog::Rejected);
    });
    for (int kind = 5; kind <= 19; ++kind) {
        QAction* a = main().action(u"MnList"_s + QString::number(kind));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled()) << kind;
        a->trigger();
    }
    // The fixed indexes below need this to hold. Kinds 5 to 19 make 15 dialogs, so shown[0] is
    // kind 5 and shown[4] is kind 9.
    ASSERT_EQ(shown.size(), 15u);
    for (const Shown& s : shown) {
        EXPECT_EQ(s.title, ListCaption(s.kind)) << s.kind;
        // For kinds 9 and 13 the two groups change places: the paper choice is open and the column
        // box hidden.
        const bool paperKind = s.kind == 9 || s.kind == 13;
        EXPECT_EQ(s.columns, !paperKind) << s.kind;
        EXPECT_EQ(s.paper, paperKind) << s.kind;
    }
    // The loop compares with the program's own ListCaption; these two compare with written-out
    // text.
    EXPECT_EQ(shown[0].title, u"担当者マスタ 印刷"_s);
    EXPECT_EQ(shown[4].title, u"提出先マスタ 印刷"_s);
}

TEST_F(FileCommandTest, TheItemMasterListItemOpensItsPrintDialogWithTheFilesListed) {
    QString title;
    // Starts at -1, so 0 or more below means the dialog was reached; the number of listed files
    // may be 0.
    int listed = -1;
    RunnerScope runner([&](QDialog& d) {
        auto* dlg = dynamic_cast<TFrmPg2*>(&d);
        EXPECT_NE(dlg, nullptr);
        if (dlg) {
            title = dlg->windowTitle();
            listed = int(dlg->Info().size());
        }
        return int(QDialog::Rejected);
    });
    QAction* a = main().action(u"K3"_s);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(title, u"品名ﾏｽﾀ 印刷"_s);
    EXPECT_GE(listed, 0);
}

TEST_F(FileCommandTest, TheItemMasterMenuOpensTheScreenOnItsPage) {
    using masters::HinPage;
    std::vector<HinPage> pages;
    RunnerScope runner([&](QDialog& d) {
        auto* screen = dynamic_cast<masters::TFrmHin*>(&d);
        EXPECT_NE(screen, nullptr);
        // The global points at the screen while it runs and, as checked further down, is null once
        // it has closed.
        EXPECT_EQ(masters::FrmHin, screen);
        if (screen) pages.push_back(screen->Page());
        return int(QDialog::Rejected);
    });
    MessageScript script;
    for (const char16_t* item : {u"MnHin", u"MnBun", u"MnHinKanri", u"MnHsy", u"MnHsy2"}) {
        QAction* a = main().action(QString::fromUtf16(item));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled()) << QString::fromUtf16(item).toStdString();
        a->trigger();
    }
    EXPECT_EQ(pages, (std::vector<HinPage>{HinPage::Items, HinPage::Classes, HinPage::Masters,
                                           HinPage::Kinds, HinPage::Kinds}));
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_EQ(masters::FrmHin, nullptr);

    // Without a registered item master the list page opens instead, after a warning.
    db::Table(FrmDbm->DbIni, u"M9hink.DB"_s).EmptyTable();
    pages.clear();
    // MnHin is sent to the Masters page with one warning, while MnHsy still opens on Kinds without
    // one: the single text expected below covers both commands.
    main().action(u"MnHin"_s)->trigger();
    main().action(u"MnHsy"_s)->trigger();
    EXPECT_EQ(pages, (std::vector<HinPage>{HinPage::Masters, HinPage::Kinds}));
    EXPECT_EQ(script.texts(),
              QStringList{u"品名ﾏｽﾀが品名管理ﾌｧｲﾙに登録されていません。使用する品名ﾏｽﾀを品名管理ﾌｧｲﾙ に登録してください。"_s});
}

TEST_F(FileCommandTest, TheEstimateWindowTakesConditionNamesAndPrintHeadingsFromTheMasters) {
    MessageScript script;
    {
        // Both tables are cleared and given one row, because OK is clicked below without picking a
        // row. The block ends their use before the estimate window is made.
        db::Table sets(FrmDbm->DbTbl, u"M7JYOMEI.DB"_s);
        sets.Open();
        sets.DeleteRange();
        sets.Append();
        sets.FieldByName(u"fCD"_s).SetAsInteger(8);
        sets.FieldByName(u"fMei1"_s).SetAsString(u"現場名"_s);
        sets.FieldByName(u"fDMei2"_s).SetAsString(u"本社"_s);
        sets.Post();
        db::Table headings(FrmDbm->DbTbl, u"M8PRH.db"_s);
        headings.Open();
        headings.DeleteRange();
        headings.Append();
        headings.FieldByName(u"fCD"_s).SetAsInteger(12);
        headings.Post();
    }
    TFrmMis* w = openNewEstimate(main());
    ASSERT_NE(w, nullptr);
    // Clears the changed mark, so that SaveFlg tells below whether the dialog changed the
    // estimate.
    w->MarkSaved();
    ASSERT_TRUE(w->MenuItem(u"MnJyo"_s)->isEnabled());
    ASSERT_TRUE(w->BtJyo->isEnabled());

    // Cancel changes nothing.
    {
        RunnerScope runner([](QDialog& d) {
            static_cast<masters::TFrmJMei&>(d).BtnCan->click();
            return d.result();
        });
        w->BtJyo->click();
    }
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_NE(w->TblKen().FieldByName(u"fJyo1"_s).AsString(), u"現場名"_s);

    {
        RunnerScope runner([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), u"条件名選択"_s);
            static_cast<masters::TFrmJMei&>(d).BtnOk->click();
            return d.result();
        });
        w->MenuItem(u"MnJyo"_s)->trigger();
    }
    EXPECT_TRUE(w->SaveFlg());
    // fMei1 of the master row becomes the caption fJyo1, and fDMei2 the text in fKBasyo.
    EXPECT_EQ(w->TblKen().FieldByName(u"fJyo1"_s).AsString(), u"現場名"_s);
    EXPECT_EQ(w->TblKen().FieldByName(u"fKBasyo"_s).AsString(), u"本社"_s);

    const struct {
        const char* button;
        // Three outcomes have to stay apart: 12 is the fCD of the row stored above, 0 comes from
        // the automatic button, and no value means cancelled.
        std::optional<int> chosen;
    } cases[] = {{"ok", 12}, {"auto", 0}, {"cancel", std::nullopt}};
    for (const auto& c : cases) {
        RunnerScope runner([&](QDialog& d) {
            auto& prh = static_cast<masters::TFrmPrh&>(d);
            EXPECT_EQ(prh.windowTitle(), u"明細印刷ﾍｯﾀﾞ選択"_s);
            const QString b = QString::fromUtf8(c.button);
            (b == u"ok" ? prh.BtnOk : b == u"auto" ? prh.BtnAuto : prh.BtnCan)->click();
            return d.result();
        });
        EXPECT_EQ(editorWiring().printHeader(*w), c.chosen) << c.button;
    }
    w->MarkSaved();
}

TEST_F(FileCommandTest, TheEraQuestionOpensTheEditorWithTheRowPrefilled) {
    // With this hook empty EditEra opens the real editor, which the runner then answers.
    choosers().editEra = nullptr;
    QString shown;
    RunnerScope runner([&](QDialog& d) {
        auto& rki = static_cast<masters::TFrmRki&>(d);
        shown = rki.Tbl().FieldByName(u"fMei1"_s).AsString() + u"/"_s +
                rki.Tbl().FieldByName(u"fSa1"_s).AsString();
        rki.Tbl().FieldByName(u"fMei2"_s).SetAsString(u"N"_s);
        d.reject();
        return d.result();
    });
    EditEra(u"新元"_s, 2030);
    EXPECT_EQ(shown, u"新元/2030"_s);
    db::Table eras(FrmDbm->DbTbl, u"M10Rki.db"_s);
    eras.Open();
    // The row is found by the N that the runner put into fMei2, although the dialog was rejected:
    // the edited row is kept.
    EXPECT_TRUE(eras.FindKey({u"N"_s}));
}

}  // namespace qe::test
