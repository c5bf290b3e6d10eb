// The compound-price change, the unit-price text, the labour-factor switch, the layout choice
// of an item and the options of the full recalculation.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "EditorFixture.h"
#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "editor/ChgFuku.h"
#include "editor/LineToolsCmd.h"
#include "editor/Saikeisan.h"
#include "editor/SelLayout.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Runs the window's line commands on an estimate with one item and one line, which estimate()
// builds on the kinds and formulas stored by SetUp. A test selects a grid column where the command
// depends on it, scripts the dialogs through answer() or a ScriptedKakeChooser, and then calls the
// click handler. Line commands are checked on the window's current row through field() and text();
// the layout choice and the full recalculation are checked in the stored rows through mEst. The
// option dialogs are also built and clicked directly where their state between clicks matters.
class LineToolsFukuTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Both are globals, set again for each test so that no result hangs on what an earlier
        // test left in them.
        gTanSyo = 1;
        gKakeKu = 0;
        // Kind 100 prices by factor, kind 200 names a formula that is not there; kind 300 is
        // not a kind at all.
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 100}, {u"fMei"_s, u"内装"_s}, {u"fFTanCD"_s, 7}});
        AppendRow(dbm().TblHsy, {{u"fCD"_s, 200}, {u"fMei"_s, u"外装"_s}, {u"fFTanCD"_s, 99}});
        // fSiki1 prices the unit price and fSiki2 the cost: a factor of 0.5 gives 500, and a
        // master cost of 300 gives 600.
        AppendRow(dbm().TblFuk,
                  {{u"fCD"_s, 7}, {u"fSiki1"_s, u"T*1000"_s}, {u"fSiki2"_s, u"B*2"_s}});
        // No kind points to formula 8 yet; the recalculation test adds kind 101 for it.
        AppendRow(dbm().TblFuk, {{u"fCD"_s, 8}, {u"fSiki1"_s, u"A+10"_s}, {u"fSiki2"_s, u"B*2"_s}});
        dbm().TblHsy.Close();
        dbm().TblFuk.Close();
    }
    // Item 1 with one line of the given fields (code 1001, quantity 1), shown on the lines page.
    TFrmMis* estimate(const FieldValues& line, const FieldValues& header = {}) {
        // The tax rate of 10 is what turns a unit price of 500 into an fSouTan of 550.
        FieldValues h = {{u"fHasu"_s, u"1"_s}, {u"fZHasu"_s, u"2"_s}, {u"fZRitsu"_s, 10}};
        h.insert(h.end(), header.begin(), header.end());
        TFrmMis* w = NewEstimate(h);
        // Each call replaces the fixture, so mEst reads the newest estimate and not that of an
        // earlier case.
        mEst = std::make_unique<EstimateFixture>(dbm(), w->Name(), false);
        // The layout test counts on this 5: its dialog must open on it and a cancel must leave it.
        mEst->item(1, 0, {{u"fLayout"_s, 5}});
        mEst->linkLine(0, 1);
        FieldValues l = {
            {u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, 0}, {u"fMSu"_s, u"1"_s}, {u"fGSu"_s, u"1"_s}};
        // The caller's fields follow the defaults because they have to win: several tests give
        // fGyoKu again, as 1 or 7, over the 0 above.
        l.insert(l.end(), line.begin(), line.end());
        mEst->line(1, l);
        // The rows were stored without the window, so TblKen is refreshed and the tree rebuilt
        // before SetMeisai turns to item 1.
        w->TblKen().Refresh();
        w->BuildTree();
        w->SetMeisai(1);
        return w;
    }
    // The price commands act on the selected column, so this has to run before the click. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    static void column(TFrmMis* w, const QString& field) {
        w->DBGrd1->SetSelectedIndex(w->DBGrd1->FindColumn(field));
        ASSERT_EQ(w->DBGrd1->SelectedField(), field);
    }
    static double field(TFrmMis* w, const QString& name) {
        return GetFieldFloat(w->TblMei().FieldByName(name));
    }
    static QString text(TFrmMis* w, const QString& name) {
        return w->TblMei().FieldByName(name).AsString();
    }
    // The window's modal dialogs answered by a function of the dialog type.
    template <class Dialog, class F>
    void answer(F f) {
        // The cast is to a reference, so a dialog of another type throws instead of being
        // answered. A callback that presses no button leaves the result at 0, which the window
        // takes as a cancel. The function stays in mHost until the next answer() replaces it.
        mHost.modal = [f](QDialog& d) {
            f(dynamic_cast<Dialog&>(d));
            return d.result();
        };
    }
    void setDrv(const QString& name, const QVariant& value) {
        db::Table& drv = dbm().TblDrv;
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(name).SetValue(value);
        drv.Post();
    }
    // Null until estimate() is called. It reads what is stored, where field() reads the window's
    // current row.
    std::unique_ptr<EstimateFixture> mEst;
};

// ---- 複合単価に変更 ----

struct ChgCase {
    const char* what;
    int hinsyu;
    // Factors 1 and 3 of the line; 0 stands for a factor that is not set.
    double mKake1, mKake3;
    const char* column;
    int source;  // RgTan index: 0 master values, 1 input values
    double value;
    // Expected fSouTan. It follows the unit price with tax, but a change in the cost column leaves
    // the line's own 123.
    double souTan;
};
const ChgCase kChg[] = {
    {"no formula for the kind", 200, 0, 0, "fMTan", 0, 0, 0},
    {"not a kind", 300, 0, 0, "fMTan", 0, 0, 0},
    {"only factor 3: T is Q", 100, 0, 0.5, "fMTan", 0, 500, 550},
    {"no factor set: T is C", 100, 0, 0, "fMTan", 0, 0, 0},
    {"input values: the typed factor", 100, 0, 0.5, "fMTan", 1, 700, 770},
    {"cost column: the cost formula", 100, 0, 0.5, "fMGen", 0, 600, 123},
};

TEST_F(LineToolsFukuTest, CompoundChangeWritesTheKindsFormulaIntoTheSelectedColumn) {
    for (const ChgCase& c : kChg) {
        TFrmMis* w = estimate({{u"fHinsyu"_s, c.hinsyu},
                               {u"fMKake1"_s, c.mKake1},
                               {u"fMKake3"_s, c.mKake3},
                               {u"fKake"_s, 0.7},
                               {u"fMasGen"_s, 300},
                               {u"fMTan"_s, u"88"_s},
                               {u"fMGen"_s, u"99"_s},
                               {u"fSouTan"_s, 123}});
        // The column decides between the unit price formula and the cost formula.
        column(w, QString::fromLatin1(c.column));
        ScriptedKakeChooser chooser;
        answer<TFrChgFuku>([&c](TFrChgFuku& d) {
            EXPECT_EQ(d.windowTitle(), u"複合単価に変更"_s);
            // Master values must be the choice on opening; only then does the case set its own
            // source.
            EXPECT_TRUE(d.RgTanItems[0]->isChecked());
            d.RgTanItems[size_t(c.source)]->setChecked(true);
            d.Button1Click();
        });
        MnSelFukuClick(*w);
        EXPECT_EQ(field(w, QString::fromLatin1(c.column)), c.value) << c.what;
        EXPECT_EQ(field(w, u"fSouTan"_s), c.souTan) << c.what;
        // No case sets more than one factor, so there is nothing to choose and the chooser must
        // stay unused.
        EXPECT_TRUE(chooser.asked().empty()) << c.what;
        // Drops the changed row before the next case builds its own estimate.
        w->TblMei().Cancel();
    }
}

TEST_F(LineToolsFukuTest, SeveralFactorsAskAndACancelKeepsTheDialogOpen) {
    TFrmMis* w = estimate(
        {{u"fHinsyu"_s, 100}, {u"fMKake1"_s, 0.2}, {u"fMKake2"_s, 0.4}, {u"fMTan"_s, u"88"_s}});
    column(w, u"fMTan"_s);
    ScriptedKakeChooser chooser;
    // The answers are used up in order: the first click gets the cancel, the second gets row 2
    // with 0.4.
    chooser.answerCancel().answerRow(2, u"0.4"_s);
    // Built directly and not through the menu, so that its state can be read between two clicks.
    TFrChgFuku d(*w);
    d.Button1Click();
    // 0 means the dialog was not accepted, and RetKin must not carry a price from the cancelled
    // choice.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.RetKin, 0);
    ASSERT_EQ(chooser.asked().size(), 1u);
    EXPECT_EQ(chooser.asked()[0].msg1,
              u"設定された式に選択歩掛があります。歩掛を選択してください。"_s);
    EXPECT_EQ(chooser.asked()[0].msg2, u"式：T*1000"_s);
    EXPECT_EQ(chooser.asked()[0].myHsyCD, 100);
    d.Button1Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // 0.4 * 1000, the factor chosen at the second click.
    EXPECT_EQ(d.RetKin, 400);
    EXPECT_EQ(text(w, u"fMTan"_s), u"88"_s);  // the dialog itself writes nothing
}

// ---- 単価文字 ----

TEST_F(LineToolsFukuTest, UnitPriceTextTurnsALineIntoTextsAndBackToItsMasterPrice) {
    // The texts the command must copy into the line's fTanStr and fKinStr.
    setDrv(u"fTanStr"_s, u"別途"_s);
    setDrv(u"fKinStr"_s, u"一式"_s);
    QStringList& help = mHost.inputHelps;
    struct Case {
        const char* what;
        double masTan;
        double masGen;
        double tan, souTan, gen;
    };
    // Rate 90 %: 1000 -> 900, tax 10 % rounded down -> 990.
    const Case cases[] = {{"with a master price", 1000, 600, 900, 990, 600},
                          {"without a master price", 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        // The typed 500 and 400 differ from the master's 1000 and 600 on purpose: the way back
        // must take the master values, and 0 where there are none, not what was typed.
        TFrmMis* w = estimate({{u"fMTan"_s, u"500"_s},
                               {u"fMGen"_s, u"400"_s},
                               {u"fTeiTan"_s, u"700"_s},
                               {u"fMasTan"_s, c.masTan},
                               {u"fMasGen"_s, c.masGen},
                               {u"fSouTan"_s, 550}},
                              {{u"fTRitsu"_s, 90}});
        column(w, u"fMTan"_s);
        QAction* moji = w->MenuItem(u"MnTMoji"_s);
        // Cleared after the set-up, so that the count of 2 below covers the two clicks alone.
        help.clear();
        MnTMojiClick(*w);
        EXPECT_EQ(field(w, u"fGyoKu"_s), 7) << c.what;
        EXPECT_EQ(text(w, u"fTanStr"_s), u"別途"_s) << c.what;
        EXPECT_EQ(text(w, u"fKinStr"_s), u"一式"_s) << c.what;
        for (const char* f : {"fMTan", "fMGen", "fTeiTan"})
            EXPECT_EQ(field(w, QString::fromLatin1(f)), 0) << c.what << " " << f;
        EXPECT_TRUE(moji->isChecked()) << c.what;
        // The same command is a toggle: on a line of kind 7 it goes back to kind 0 and prices the
        // line again.
        MnTMojiClick(*w);
        EXPECT_EQ(field(w, u"fGyoKu"_s), 0) << c.what;
        EXPECT_EQ(field(w, u"fMTan"_s), c.tan) << c.what;
        EXPECT_EQ(field(w, u"fSouTan"_s), c.souTan) << c.what;
        EXPECT_EQ(field(w, u"fMGen"_s), c.gen) << c.what;
        EXPECT_FALSE(moji->isChecked()) << c.what;
        // One help text for each click. ASSERT, because the entries are indexed next.
        ASSERT_EQ(help.size(), 2) << c.what;
        EXPECT_EQ(help[0], FieldHelpText(39)) << c.what;
        EXPECT_EQ(help[1], FieldHelpText(32)) << c.what;
        w->TblMei().Cancel();
    }
}

TEST_F(LineToolsFukuTest, UnitPriceTextIsMarkedForItsLinesAndOfferedInTheUnitPriceColumn) {
    TFrmMis* w = estimate({{u"fGyoKu"_s, 7}, {u"fTanStr"_s, u"別途"_s}});
    QAction* moji = w->MenuItem(u"MnTMoji"_s);
    column(w, u"fMTan"_s);
    // Unchecked by hand, so that the mark seen below can only come from MnTanClick.
    moji->setChecked(false);
    MnTanClick(*w);
    EXPECT_TRUE(moji->isChecked());
    EXPECT_TRUE(moji->isEnabled());
    // In the cost column the command must be greyed out, though the line is still of kind 7.
    column(w, u"fMGen"_s);
    MnTanClick(*w);
    EXPECT_FALSE(moji->isEnabled());
}

// ---- 歩掛切換 ----

TEST_F(LineToolsFukuTest, FactorSwitchRepricesACompoundLineOnlyInBulkEditing) {
    struct Case {
        const char* what;
        bool bulk;
        // Goes into fGyoKu, where 1 is a compound line.
        int kind;
        bool answered;
        const char* tan;
        int kake1;
    };
    // The chosen factor is stored in bulk editing or not; the price follows only when bulk editing
    // meets a compound line, as 0.4 * 1000 = 400. Otherwise the typed 88 stays.
    const Case cases[] = {
        {"bulk editing, compound line", true, 1, true, "400", 2},
        {"not in bulk editing", false, 1, true, "88", 2},
        {"not a compound line", true, 0, true, "88", 2},
        {"cancelled", true, 1, false, "88", 1},
    };
    for (const Case& c : cases) {
        TFrmMis* w = estimate({{u"fHinsyu"_s, 100},
                               {u"fGyoKu"_s, c.kind},
                               {u"fKake1"_s, 1},
                               {u"fMKake1"_s, 0.2},
                               {u"fMKake2"_s, 0.4},
                               {u"fMTan"_s, u"88"_s}});
        w->MenuItem(u"MnFuEdit"_s)->setChecked(c.bulk);
        ScriptedKakeChooser chooser;
        // Without a scripted answer the chooser counts as cancelled, and fKake1 keeps its 1.
        if (c.answered) chooser.answerRow(2, u"0.4"_s);
        MnKakeClick(*w);
        EXPECT_EQ(text(w, u"fMTan"_s), QString::fromLatin1(c.tan)) << c.what;
        EXPECT_EQ(field(w, u"fKake1"_s), c.kake1) << c.what;
        if (c.answered) {
            EXPECT_EQ(field(w, u"fKake"_s), 0.4) << c.what;
        }
        w->TblMei().Cancel();
    }
}

// ---- 印刷レイアウト選択 ----

TEST_F(LineToolsFukuTest, LayoutChoiceShowsTheItemsLayoutAndStoresTheNewOne) {
    struct Case {
        int index;  // chosen in CbLayout; -1 cancels
        double stored;
        bool changed;
    };
    // The index in the list is not the layout number: index 5 stores 7, while index 0, the entry
    // for no layout, stores 0.
    for (const Case c : {Case{0, 0, true}, Case{5, 7, true}, Case{-1, 5, false}}) {
        TFrmMis* w = estimate({});
        // Clears the flag after the set-up, so that SaveFlg() below tells only of the layout
        // choice.
        w->MarkSaved();
        answer<TFrmLay>([&c, w](TFrmLay& d) {
            EXPECT_EQ(d.CbLayout->currentText(), u"5"_s);
            EXPECT_EQ(d.CbLayout->itemText(0), u"使用しない"_s);
            EXPECT_EQ(d.EdKouMei->text(), w->LKouName->text());
            if (c.index < 0) return;
            d.CbLayout->setCurrentIndex(c.index);
            d.BtOkClick();
        });
        w->MnLayoutClick();
        EXPECT_EQ(mEst->itemFloat(1, u"fLayout"_s), c.stored) << c.index;
        EXPECT_EQ(w->SaveFlg(), c.changed) << c.index;
    }
}

// ---- 再計算 ----

TEST_F(LineToolsFukuTest, RecalculationOptionIsZeroUnlessTheBoxIsChecked) {
    struct Case {
        bool checked;
        int radio;  // 0 to 2
        int fukuSW;
    };
    const Case cases[] = {{false, 0, 0}, {false, 1, 0}, {false, 2, 0},
                          {true, 0, 1},  {true, 1, 2},  {true, 2, 3}};
    for (const Case& c : cases) {
        TFrSai1 d;
        EXPECT_FALSE(d.CbFuku1->isChecked());
        EXPECT_TRUE(d.RbFuk1->isChecked());
        // The radio buttons are disabled until the box is checked, though the first is already
        // chosen.
        EXPECT_FALSE(d.RbFuk2->isEnabled());
        d.CbFuku1->setChecked(c.checked);
        EXPECT_EQ(d.RbFuk3->isEnabled(), c.checked);
        QRadioButton* radios[] = {d.RbFuk1, d.RbFuk2, d.RbFuk3};
        // setChecked also works on a disabled button, so the cases with the box off can still
        // choose another radio and must give 0.
        radios[c.radio]->setChecked(true);
        d.Button1Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // With the box on, the option is the radio index plus one.
        EXPECT_EQ(d.myFukuSW, c.fukuSW) << c.checked << " " << c.radio;
    }
}

TEST_F(LineToolsFukuTest, RecalculationRepricesCompoundLinesFromTheChosenValues) {
    struct Case {
        const char* what;
        bool checked;
        int radio;
        const char* tan;
        const char* gen;
    };
    // Formula 8: A+10 and B*2; master 100 and 50, typed 300 and 70.
    const Case cases[] = {
        {"left alone", false, 2, "300", "70"},
        {"master values", true, 0, "110", "100"},
        {"input values", true, 2, "310", "140"},
    };
    // Kind 101 links the lines of this test to formula 8.
    AppendRow(dbm().TblHsy, {{u"fCD"_s, 101}, {u"fFTanCD"_s, 8}});
    dbm().TblHsy.Close();
    // Master values give 100 + 10 = 110 and 50 * 2 = 100; input values give 300 + 10 = 310 and 70
    // * 2 = 140.
    for (const Case& c : cases) {
        TFrmMis* w = estimate({{u"fHinsyu"_s, 101},
                               {u"fGyoKu"_s, 1},
                               {u"fMasTan"_s, 100},
                               {u"fMasGen"_s, 50},
                               {u"fMTan"_s, u"300"_s},
                               {u"fMGen"_s, u"70"_s}});
        answer<TFrSai1>([&c](TFrSai1& d) {
            d.CbFuku1->setChecked(c.checked);
            QRadioButton* radios[] = {d.RbFuk1, d.RbFuk2, d.RbFuk3};
            radios[c.radio]->setChecked(true);
            d.Button1Click();
        });
        w->K11Click(TFrmMis::RecalcSender::Menu);
        EXPECT_EQ(mEst->lineText(1, 1, u"fMTan"_s), QString::fromLatin1(c.tan)) << c.what;
        EXPECT_EQ(mEst->lineText(1, 1, u"fMGen"_s), QString::fromLatin1(c.gen)) << c.what;
        // The quantity is 1, so the amount equals the unit price.
        EXPECT_EQ(mEst->lineText(1, 1, u"fKin"_s), QString::fromLatin1(c.tan)) << c.what;
    }
}

// The line has factors 0.3 and 0.4 but no chosen one. The first is taken, 0.3 * 1000 = 300, and no
// chooser is scripted.
TEST_F(LineToolsFukuTest, RecalculationTakesTheFirstFactorForALineWithoutAChosenOne) {
    TFrmMis* w = estimate({{u"fHinsyu"_s, 100},
                           {u"fGyoKu"_s, 1},
                           {u"fMKake1"_s, 0.3},
                           {u"fMKake2"_s, 0.4},
                           {u"fMTan"_s, u"88"_s}});
    answer<TFrSai1>([](TFrSai1& d) {
        // The first radio is chosen on opening, so this recalculates from the master values.
        d.CbFuku1->setChecked(true);
        d.Button1Click();
    });
    w->K11Click(TFrmMis::RecalcSender::Menu);
    EXPECT_EQ(mEst->lineText(1, 1, u"fMTan"_s), u"300"_s);
}

}  // namespace

}  // namespace qe::test
