/*
 * Checks the estimate windows that the main window makes itself: new ones, copies of an open one,
 * and balances carried over from a billing file. The estimates live in shared working tables,
 * where the rows of one estimate are found by the Name() of its window. So a test prepares
 * settings, master rows or a file, runs the command, takes the newest window from
 * TFrmMis::Windows() and reads its rows back by that key. The order matters, since the defaults
 * are taken when the window is made. Numbers in the captions depend on what is still open or was
 * made before.
 */
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "FileFixture.h"
#include "data/Globals.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "shell/Kuri1.h"
#include "shell/SelKake.h"
#include "store/Qeio8.h"
#include "widgets/Choosers.h"

namespace qe::test {

namespace {

QString headerText(TFrmDbm& dbm, const QString& key, const QString& field) {
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    return ken.FindKey({key}) ? ken.FieldByName(field).AsString() : u"<none>"_s;
}

// Compares the count before and after, because with other estimates open the last entry alone
// would not show that New1 failed.
TFrmMis* startNewEstimate(TFrmMain& main) {
    const size_t before = TFrmMis::Windows().size();
    main.action(u"New1"_s)->trigger();
    return TFrmMis::Windows().size() > before ? TFrmMis::Windows().back() : nullptr;
}

}  // namespace

TEST_F(FileCommandTest, NewEstimatesAreNumberedThroughTheRun) {
    MessageScript script;
    TFrmMis* first = startNewEstimate(main());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption(), u"無題1"_s);
    EXPECT_EQ(startNewEstimate(main())->Caption(), u"無題2"_s);
    // Closing 無題1 does not free its number: the next one is 3. Copies, further down, do reuse a
    // freed number.
    CloseWindow(first);
    TFrmMis* third = startNewEstimate(main());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Caption(), u"無題3"_s);
    EXPECT_EQ(third->Tree1->topLevelItem(0)->text(0), u"無題3"_s);
    EXPECT_TRUE(third->BackUpFName().startsWith(u"無題3 "_s));
    EXPECT_FALSE(third->SaveFlg());
    EXPECT_EQ(FrmMis, third);
    EXPECT_EQ(gNewCount, 3);
    EXPECT_TRUE(script.texts().isEmpty());
    // An unchanged new estimate closes without a question.
    CloseWindow(third);
    EXPECT_TRUE(script.texts().isEmpty());
}

TEST_F(FileCommandTest, ANewEstimateTakesTheSettingsDefaults) {
    SetDrv({{u"fNengo"_s, u"令和"_s},
            {u"fWa"_s, 2018},
            {u"fZSyori"_s, u"2"_s},
            {u"fZRitsu"_s, 8},  // not the starting rate
            {u"fZHasu"_s, u"3"_s},
            {u"fHyodai1Str"_s, u"御見積"_s},
            {u"fKinHa"_s, u"2"_s},
            {u"fRekiKu"_s, u"R"_s},
            {u"fRou1"_s, 1500.5},
            {u"fRou3"_s, 20000},
            {u"fSyaCD"_s, 4},
            {u"fYusen"_s, u"2"_s}});
    TFrmMis* w = startNewEstimate(main());
    ASSERT_NE(w, nullptr);
    const QString key = w->Name();
    const QDate today = QDate::currentDate();
    // Expected texts of two kinds: those set by SetDrv above, such as 1500.5 for fRoumu1, and
    // fixed starting values, such as 100 for fTRitsu. fRou2 is not set, so fRoumu2 has to come out
    // as 0 and not as an empty text.
    const std::pair<const char*, QString> expected[] = {
        {"fNengo2", u"令和"_s},
        {"fYY2", QString::number(today.year())},
        {"fMM2", QString::number(today.month())},
        {"fDD2", QString::number(today.day())},
        {"fWa2", u"2018"_s},
        {"fTRitsu", u"100"_s},
        {"fHasu", u"1"_s},
        {"fKeiCD", u"1"_s},
        {"fKeisyo", u"御中"_s},
        {"fZSyori", u"2"_s},
        {"fZRitsu", u"8"_s},
        {"fZHasu", u"3"_s},
        {"fJyuKu", u"1"_s},
        {"fPHyo", u"1"_s},
        {"fHyodai", u"御見積"_s},
        {"fTaniPer", u"1"_s},
        {"fKinHa", u"2"_s},
        {"fRekiKu", u"R"_s},
        {"fPPatNo", u"1"_s},
        {"fTanKu", u"1"_s},
        {"fRoumu1", u"1500.5"_s},
        {"fRoumu2", u"0"_s},
        {"fRoumu3", u"20000"_s},
        {"fSyaCD", u"4"_s},
        {"fYusen", u"2"_s},
        {"fKin", u"0"_s},
        {"fZenSei", u"0"_s},
        {"fPrtColor1", u""_s},
        {"fPrtColor2", u""_s},
        {"fPass", u""_s},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(headerText(dbm(), key, QString::fromLatin1(field)), value) << field;
    EXPECT_EQ(w->mKinha, 2);
    EstimateFixture view(dbm(), key, false);
    EXPECT_EQ(view.itemValue(0, u"fFLG"_s).toInt(), 1);
    EXPECT_EQ(view.itemValue(0, u"fTKin"_s).toDouble(), 0);
}

TEST_F(FileCommandTest, TheConditionCaptionsComeFromTheConditionMaster) {
    const QStringList builtIn = {u"工事名"_s, u"工事場所"_s, u"有効期限"_s,
                                 u"備  考"_s, u"概　要"_s,   u"支払条件"_s};
    TFrmMis* plain = startNewEstimate(main());
    ASSERT_NE(plain, nullptr);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(headerText(dbm(), plain->Name(), u"fJyo"_s + QString::number(i)), builtIn[i - 1]);
    EXPECT_EQ(headerText(dbm(), plain->Name(), u"fKMei"_s), u""_s);

    {
        // One row with code 1 serves the next estimate: fMei1 to fMei6 are captions, and fDMei1 to
        // fDMei6 the starting texts. The plain estimate made earlier is not looked at again.
        db::Table jme(dbm().DbTbl, u"M7JYOMEI.DB"_s);
        jme.Open();
        jme.Append();
        jme.FieldByName(u"fCD"_s).SetAsInteger(1);
        for (int i = 1; i <= 6; ++i) {
            jme.FieldByName(u"fMei"_s + QString::number(i))
                .SetAsString(u"条件"_s + QString::number(i));
            jme.FieldByName(u"fDMei"_s + QString::number(i))
                .SetAsString(u"既定"_s + QString::number(i));
        }
        jme.Post();
    }
    TFrmMis* w = startNewEstimate(main());
    ASSERT_NE(w, nullptr);
    // The place in this list pairs field and default: the second, fKBasyo, takes fDMei2, the text
    // 既定2.
    const char* texts[] = {"fKMei", "fKBasyo", "fKigen", "fBikou", "fGaiyo", "fHarai"};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(headerText(dbm(), w->Name(), u"fJyo"_s + QString::number(i)),
                  u"条件"_s + QString::number(i));
        EXPECT_EQ(headerText(dbm(), w->Name(), QString::fromLatin1(texts[i - 1])),
                  u"既定"_s + QString::number(i));
    }
}

TEST_F(FileCommandTest, ReportNamesComeFromTheIniFile) {
    IniFile ini(programFile(u"QE130.ini"_s));
    ini.WriteString(u"ReportFiles"_s, u"1"_s, u"M8REP1.qrp"_s);
    // Number 2 is left out. The ten names below keep its place with an empty text, so the third
    // row still holds report 3 instead of moving up.
    ini.WriteString(u"ReportFiles"_s, u"3"_s, u"M8REP3.qrp"_s);
    TFrmMis* w = startNewEstimate(main());
    ASSERT_NE(w, nullptr);
    db::Table rep(dbm().DbPrv, u"M10RepName.DB"_s);
    rep.Open();
    rep.SetRange({w->Name()}, {w->Name()});
    QStringList names;
    for (rep.First(); !rep.Eof(); rep.Next()) names << rep.FieldByName(u"fName"_s).AsString();
    EXPECT_EQ(names, (QStringList{u"M8REP1.qrp"_s, u""_s, u"M8REP3.qrp"_s, u""_s, u""_s, u""_s,
                                  u""_s, u""_s, u""_s, u""_s}));
}

TEST_F(FileCommandTest, CopiesAreNumberedFromTheFirstFreeNumber) {
    const QString file = WriteEstimate(u"元.tq9"_s);
    TFrmMis* src = Open(file);
    ASSERT_NE(src, nullptr);
    MessageScript script;
    main().MnCopy2Click(*src);
    TFrmMis* copy1 = TFrmMis::Windows().back();
    main().MnCopy2Click(*src);
    TFrmMis* copy2 = TFrmMis::Windows().back();
    EXPECT_EQ(copy1->Caption(), u"コピー1 ～ 元"_s);
    EXPECT_EQ(copy2->Caption(), u"コピー2 ～ 元"_s);
    EXPECT_TRUE(copy2->BackUpFName().startsWith(u"コピー2 ～ 元 "_s));
    EXPECT_EQ(headerText(dbm(), copy1->Name(), u"fPass"_s), u""_s);
    EXPECT_EQ(headerText(dbm(), copy1->Name(), u"fKin"_s),
              headerText(dbm(), src->Name(), u"fKin"_s));
    EXPECT_EQ(LineRows(copy1->Name()), LineRows(src->Name()));
    EXPECT_FALSE(QFile::exists(programFile(u"~=temp000.tq9"_s)));
    // Closing the first copy frees its number, so the next copy is コピー1 again while コピー2 stays
    // open.
    CloseWindow(copy1);
    main().MnCopy2Click(*src);
    EXPECT_EQ(TFrmMis::Windows().back()->Caption(), u"コピー1 ～ 元"_s);
    EXPECT_TRUE(script.texts().isEmpty());
    // The copy saves under a new name.
    copy2->MarkChanged(TFrmMis::Changed::Unsaved);
    // The copy has no file of its own, so Save1Click asks for a name; mSaveAnswer is the name the
    // dialog gives back, and its base name becomes the caption.
    mSaveAnswer = Path(u"copy.tq9"_s);
    EXPECT_EQ(copy2->Save1Click(), TFrmMis::SaveResult::Saved);
    EXPECT_EQ(copy2->Caption(), u"copy"_s);
}

// One billing file and the balance it should lead to. The old balance zenSei less the payment
// nyukin is carried on, and zSyori decides the amount added to it.
struct CarryCase {
    const char* zSyori;
    double kin, souKin;
    int rate;
    const char* zHasu;
    double zenSei, nyukin;
    double expected;
};

// Row 1: 500 - 100 + 2000 + 160 = 2560. Row 2 takes 7%, so 140 and 2140. With zSyori 2 no tax is
// added, 300 + 2000 = 2300. With 3 the total souKin, 2222, stands in for the lines. With 0 no
// amount is added, 10 - 5 = 5.
TEST_F(FileCommandTest, CarryOverAddsTheBilledAmountToTheBalance) {
    // kin 2000 from the lines; 2000 x 8% = 160; 2005 x 8% = 160.4
    const CarryCase cases[] = {
        {"1", 2000, 0, 8, "1", 500, 100, 500 - 100 + 2160},
        {"1", 2000, 0, 7, "3", 0, 0, 2140},
        {"2", 2000, 0, 8, "1", 300, 0, 2300},
        {"3", 2000, 2222, 8, "1", 0, 0, 2222},
        {"0", 2000, 2222, 8, "1", 10, 5, 5},
    };
    SetDrv({{u"fZRitsu"_s, QVariant()}});  // no default rate to compare the files' rates with
    for (const auto& c : cases) {
        const QString file =
            WriteEstimate(u"inv.tq9"_s, {{u"fZSyori"_s, QString::fromLatin1(c.zSyori)},
                                         {u"fSouKin"_s, c.souKin},
                                         {u"fZRitsu"_s, c.rate},
                                         {u"fZHasu"_s, QString::fromLatin1(c.zHasu)},
                                         {u"fZenSei"_s, c.zenSei},
                                         {u"fNyukin"_s, c.nyukin},
                                         {u"fPHyo"_s, u"2"_s},
                                         {u"fEdDate"_s, 40000.0}});
        // The last argument is the option index: 0 drops every line, 1 keeps headings and links.
        main().KurikosiQevoFile(file, u"請求"_s, 0);
        TFrmMis* w = TFrmMis::Windows().back();
        const QString key = w->Name();
        // Still number 1 in every round, because the window of the round before has been closed.
        EXPECT_EQ(w->Caption(), u"繰越1 ～ 請求"_s);
        EXPECT_DOUBLE_EQ(headerText(dbm(), key, u"fZenSei"_s).toDouble(), c.expected) << c.zSyori;
        EXPECT_EQ(headerText(dbm(), key, u"fNyukin"_s), u"0"_s);
        EXPECT_EQ(headerText(dbm(), key, u"fJyuKu"_s), u"4"_s);
        // The file carries 40000.0 here, so the empty text shows that the date was cleared and not
        // merely missing.
        EXPECT_EQ(headerText(dbm(), key, u"fEdDate"_s), u""_s);
        EXPECT_EQ(w->StBarPanels[1]->text(), u""_s);
        EXPECT_TRUE(w->StBarPanels[0]->text().startsWith(u"作成　"_s));
        CloseWindow(w);
    }
}

TEST_F(FileCommandTest, CarryOverOptionsStripTheLines) {
    const QString file = WriteEstimate(u"inv.tq9"_s, {{u"fPHyo"_s, u"2"_s}});
    {
        // A second item with a line, a heading in item 1 and one more line in the root.
        ASSERT_EQ(ReadEstimateFileV9(file, u"EDIT"_s), 900);
        // The file has been read into the working tables under the key EDIT, is extended there and
        // written back under the same name.
        EstimateFixture est(dbm(), u"EDIT"_s);
        est.item(2, 1);
        est.amountLine(2, u"50"_s);
        est.line(1, {{u"fHinCD"_s, u"91000"_s}, {u"fMei"_s, u"見出し2"_s}});
        est.linkLine(1, 2, u"1"_s, {}, {{u"fMei"_s, u"内装"_s}});
        est.amountLine(0, u"7"_s);
        est.window().Sync();
        WriteEstimateFileV9(file, nullptr, est.window().TblKen(), est.window().TblMei(),
                            est.window().TblKbn());
    }
    dbm().DeleteMitsumoriFile(u"EDIT"_s);

    main().KurikosiQevoFile(file, u"請求"_s, 1);
    TFrmMis* keep = TFrmMis::Windows().back();
    EstimateFixture kept(dbm(), keep->Name(), false);
    // Root: link to 1, heading (the 7 went); item 1: heading, link to 2 (the 1000 went).
    EXPECT_EQ(kept.lineCount(0), 2);
    EXPECT_EQ(kept.lineText(0, 1, u"fHinCD"_s), u"1"_s);
    EXPECT_EQ(kept.lineText(0, 2, u"fHinCD"_s), u"91000"_s);
    // With the 1000 line gone the two that stay are numbered 1 and 2 without a gap.
    EXPECT_EQ(kept.lineCount(1), 2);
    EXPECT_EQ(kept.lineText(1, 1, u"fHinCD"_s), u"91000"_s);
    EXPECT_EQ(kept.lineText(1, 2, u"fHinCD"_s), u"2"_s);
    EXPECT_EQ(kept.lineCount(2), 0);
    EXPECT_EQ(headerText(dbm(), keep->Name(), u"fKin"_s), u"0"_s);
    ASSERT_EQ(keep->Tree1->topLevelItemCount(), 1);
    EXPECT_EQ(keep->Tree1->topLevelItem(0)->childCount(), 1);

    main().KurikosiQevoFile(file, u"請求"_s, 0);
    TFrmMis* all = TFrmMis::Windows().back();
    // Number 2, because the window of the first carry-over is still open.
    EXPECT_EQ(all->Caption(), u"繰越2 ～ 請求"_s);
    EXPECT_EQ(LineRows(all->Name()), 0);
    db::Table kbn(dbm().DbPrv, u"M10KBN.DB"_s);
    kbn.Open();
    kbn.SetRange({all->Name()}, {all->Name()});
    // Just the root row, item 0, is left: option 0 also removes the item rows and not only their
    // lines.
    EXPECT_EQ(kbn.RecordCount(), 1);
    EXPECT_EQ(kbn.FieldByName(u"fKouNo"_s).AsInteger(), 0);
    EXPECT_EQ(all->Tree1->topLevelItem(0)->childCount(), 0);
}

TEST_F(FileCommandTest, TheCarryOverCommandAsksItsDialogFirst) {
    const QString file = WriteEstimate(u"inv.tq9"_s, {{u"fPHyo"_s, u"2"_s}});
    TFrmMis* src = Open(file);
    ASSERT_NE(src, nullptr);
    // -1 is the dialog cancelled, and no window may appear. 0 is the index of the first option,
    // which the zero line count below confirms.
    mCarryOverAnswer = -1;
    main().action(u"MnKuri"_s)->trigger();
    EXPECT_EQ(TFrmMis::Windows().size(), 1u);
    mCarryOverAnswer = 0;
    main().action(u"MnKuri"_s)->trigger();
    ASSERT_EQ(TFrmMis::Windows().size(), 2u);
    EXPECT_EQ(TFrmMis::Windows().back()->Caption(), u"繰越1 ～ inv"_s);
    EXPECT_EQ(LineRows(TFrmMis::Windows().back()->Name()), 0);
    EXPECT_FALSE(QFile::exists(programFile(u"~=temp000.tq9"_s)));
}

TEST(Kuri1, OffersBothOptionsWithDeletingEverythingFirst) {
    TFrKuri1 dialog;
    EXPECT_EQ(dialog.windowTitle(), u"請求繰越処理"_s);
    // ItemIndex() gives the number that KurikosiQevoFile takes as its option, so the order of the
    // two buttons is part of the contract: 0 deletes everything.
    EXPECT_EQ(dialog.ItemIndex(), 0);
    EXPECT_EQ(dialog.RgOption[0]->text(), u"工事項目行、内訳明細行を全て削除する"_s);
    EXPECT_EQ(dialog.RgOption[1]->text(), u"工事項目行を残し、内訳明細行を削除する"_s);
    EXPECT_TRUE(dialog.BtnOK->isDefault());
    EXPECT_EQ(dialog.BtnCancel->text(), u"ｷｬﾝｾﾙ(&C)"_s);
    dialog.RgOption[1]->setChecked(true);
    EXPECT_EQ(dialog.ItemIndex(), 1);
}

TEST_F(FileCommandTest, TheEstimateWindowReachesTheMainWindowThroughItsHost) {
    TFrmMis* w = startNewEstimate(main());
    ASSERT_NE(w, nullptr);
    misHost().SetPanelText(1, u"F1:ヘルプ"_s);
    EXPECT_EQ(main().PanelText(1), u"F1:ヘルプ"_s);
    main().gMem2Str = u"工程"_s;
    EXPECT_EQ(misHost().MemoTitle(1), u"工程"_s);
    gUndoReady = 1;
    misHost().ClearUndo();
    EXPECT_EQ(gUndoReady, 0);
    // The window's menu item and panel 2 follow the button, whether it is set here or through
    // MnAutoClick below.
    main().action(u"SpAuto"_s)->setChecked(true);
    EXPECT_TRUE(misHost().AutoMasterOn());
    EXPECT_TRUE(w->MenuItem(u"MnAuto"_s)->isChecked());
    EXPECT_EQ(main().PanelText(2), u"ｵｰﾄﾏｽﾀ ON"_s);
    // The window's item switches the main window's button.
    w->MnAutoClick();
    EXPECT_FALSE(main().action(u"SpAuto"_s)->isChecked());
    EXPECT_FALSE(w->MenuItem(u"MnAuto"_s)->isChecked());
    EXPECT_EQ(main().PanelText(2), QString());
    w->MnAutoClick();
    misHost().New1Click();
    EXPECT_EQ(TFrmMis::Windows().back()->Caption(), u"無題2"_s);
    // The engine asks its labour-factor question through the main window's dialog.
    ASSERT_TRUE(bool(dataWiring().kake));
    {
        bool shown = false;
        choosers().runModal = AnswerDialogs<TFrSelKake>([&](TFrSelKake&) {
            shown = true;
            return QDialog::Rejected;
        });
        EXPECT_FALSE(dataWiring().kake(KakeRequest{}).accepted);
        // The runner refers to shown, which ends with this block, so it is taken out first.
        choosers().runModal = nullptr;
        EXPECT_TRUE(shown);
    }
    // The last window closing resets the tool buttons.
    for (TFrmMis* x : std::vector<TFrmMis*>(TFrmMis::Windows())) CloseWindow(x);
    // The loop goes over a copy of the list, since Windows() shrinks as windows close.
    EXPECT_FALSE(main().action(u"SpSave"_s)->isEnabled());
}

}  // namespace qe::test
