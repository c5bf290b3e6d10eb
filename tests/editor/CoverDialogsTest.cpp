// The cover page's dialogs: invoice figures, customer and person details, the estimate's
// calculation settings and its save history.
#include <QRadioButton>

#include "EditorFixture.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "editor/MisDrv.h"
#include "editor/MisLog.h"
#include "editor/Seikyu.h"
#include "editor/TisInfo.h"
#include "editor/TntInfo.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

// Records the main status bar's panel texts.
class PanelHost : public FakeHost {
  public:
    void SetPanelText(int panel, const QString& text) override {
        // Texts for the other panels are ignored, so they cannot overwrite the hint under test.
        if (panel == 0) panel0 = text;
    }
    QString panel0;
};

// Opens each dialog either directly on a window or through the cover page's button, and compares
// what it shows with the header row. Edits made in a dialog stay pending in that row until the
// cover page posts them.
class CoverDialogsTest : public EditorTest {
  protected:
    TFrmMis* invoice(const FieldValues& values = {}) {
        // These two values turn the estimate into an invoice, which is what enables the invoice
        // button; the caller's values are added after them.
        FieldValues all = {{u"fPHyo"_s, u"2"_s}, {u"fJyuKu"_s, u"4"_s}};
        all.insert(all.end(), values.begin(), values.end());
        return NewEstimate(all);
    }
    double header(TFrmMis& w, const QString& field) {
        // Reads the current record, so a change that is not posted yet is seen as well.
        return w.TblKen().FieldByName(field).AsFloat();
    }
};

// ---- invoice details ----

TEST_F(CoverDialogsTest, InvoiceFiguresFollowTheTaxProcessing) {
    TFrmMis* w = invoice({{u"fZSyori"_s, u"1"_s},
                          {u"fKin"_s, 100000},
                          {u"fZRitsu"_s, 10},
                          {u"fZHasu"_s, u"1"_s},
                          {u"fZenSei"_s, 50000},
                          {u"fNyukin"_s, 30000}});
    TFrSeikyu d(*w);
    d.InitMod();
    EXPECT_EQ(d.EdKin->text(), u"100,000"_s);
    EXPECT_EQ(d.EdZei->text(), u"10,000"_s);
    // Carried over 50,000 - 30,000 = 20,000, plus sales of 100,000 and tax of 10,000.
    EXPECT_EQ(d.EdSei->text(), u"130,000"_s);
    EXPECT_EQ(d.EdKuri->text(), u"20,000"_s);
    EXPECT_EQ(d.DbZenSei->text(), u"50,000"_s);  // shown with separators while open
    EXPECT_EQ(d.EdNyukin->text(), u"30,000"_s);
    d.reject();
    // The separators are a display format of the shared header field, so closing the dialog must
    // take them off again for the cover page.
    EXPECT_EQ(w->TblKen().FieldByName(u"fZenSei"_s).DisplayText(), u"50000"_s);
}

TEST_F(CoverDialogsTest, TaxInclusiveInvoiceSplitsTheGrossIntoSalesAndTax) {
    TFrmMis* w = invoice({{u"fZSyori"_s, u"3"_s}, {u"fSouKin"_s, 110001}, {u"fZRitsu"_s, 10}});
    TFrSeikyu d(*w);
    // The tax is taken out of the gross first: 110001 x 10 / 110 = 10000.09, kept as 10,000. Sales
    // are the rest, 110,001 - 10,000, so the two always add up to the gross.
    EXPECT_EQ(d.EdKin->text(), u"100,001"_s);
    EXPECT_EQ(d.EdZei->text(), u"10,000"_s);
    EXPECT_EQ(d.EdSei->text(), u"110,001"_s);
}

TEST_F(CoverDialogsTest, TypedPaymentModeIsRefusedWhilePaymentLinesExist) {
    TFrmMis* w = invoice({{u"fNyuKu"_s, 0}});
    // A payment line (fGyoKu 11) in item 0 of this estimate is what blocks the change of mode.
    AppendRow(dbm().TblMei, {{u"fMisNo"_s, w->Name()},
                             {u"fKouNo"_s, 0},
                             {u"fGyoNo"_s, 1},
                             {u"fGyoKu"_s, 11},
                             {u"fHinCD"_s, u"99000"_s}});
    MessageScript msgs;
    TFrSeikyu d(*w);
    d.InitMod();
    // The handler must put the choice back to 0 and keep the typed payment hidden, as the two
    // sources of payment would otherwise be mixed.
    d.RbKubunClick(1);
    EXPECT_EQ(msgs.texts(),
              QStringList{
                  u"明細に入金行が存在します。入金行を削除した後、入金区分を変更してください。"_s});
    EXPECT_EQ(d.RbKubunIndex(), 0);
    EXPECT_TRUE(d.DbNyukin->isHidden());
}

TEST_F(CoverDialogsTest, PaymentLinesModeClearsTheTypedPayment) {
    TFrmMis* w = invoice({{u"fNyuKu"_s, 1}, {u"fNyukin"_s, 30000}, {u"fZenSei"_s, 50000}});
    TFrSeikyu d(*w);
    d.InitMod();
    EXPECT_EQ(d.RbKubunIndex(), 1);
    EXPECT_FALSE(d.DbNyukin->isHidden());
    // setChecked() does not emit clicked, so the handler is called by hand on the next line.
    d.RbKubunItems[0]->setChecked(true);
    d.RbKubunClick(0);
    // The typed amount is cleared in the header at once, and the carried-over sum becomes 50,000 -
    // 0.
    EXPECT_EQ(header(*w, u"fNyukin"_s), 0);
    EXPECT_EQ(d.EdNyukin->text(), u"0"_s);
    EXPECT_EQ(d.EdKuri->text(), u"50,000"_s);
    d.Button2Click();
    EXPECT_EQ(w->TblKen().FieldByName(u"fNyuKu"_s).AsInteger(), 0);
}

TEST_F(CoverDialogsTest, CancelPutsTheTypedBillingBackAndOkKeepsIt) {
    for (bool ok : {false, true}) {
        // A new window for each pass, since the first one has already changed its header.
        TFrmMis* w = invoice({{u"fNyuKu"_s, 1}, {u"fZenSei"_s, 50000}, {u"fNyukin"_s, 30000}});
        {
            TFrSeikyu d(*w);
            d.InitMod();
            ASSERT_TRUE(Type(d.DbZenSei, u"70000"_s));
            ASSERT_TRUE(Type(d.DbNyukin, u"10000"_s));
            // Typing alone is not relied on for the totals; the sum is asked for here and gives
            // 70,000 - 10,000.
            d.CalcSeikyu();
            EXPECT_EQ(d.EdKuri->text(), u"60,000"_s);
            if (ok)
                d.Button2Click();
            else
                d.reject();
        }
        EXPECT_EQ(header(*w, u"fZenSei"_s), ok ? 70000 : 50000);
        EXPECT_EQ(header(*w, u"fNyukin"_s), ok ? 10000 : 30000);
        EXPECT_TRUE(w->TblKen().Editing());  // the cover page posts it
        // Ends the edit that the dialog left open before the window is deleted.
        w->TblKen().Cancel();
        delete w;
    }
}

TEST_F(CoverDialogsTest, InvoiceButtonOpensTheDialogOnInvoicesOnly) {
    TFrmMis* estimate = NewEstimate();
    // The same button is off on a plain estimate, which is why the invoice below needs its own
    // header values.
    EXPECT_FALSE(estimate->BtSei->isEnabled());
    TFrmMis* w = invoice({{u"fNyuKu"_s, 1}});
    EXPECT_TRUE(w->BtSei->isEnabled());
    QString title;
    // The hook stands in for the modal loop; the title proves which dialog the button opened.
    mHost.modal = [&](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    };
    w->BtSei->click();
    EXPECT_EQ(title, u"請求書　詳細"_s);
}

// ---- customer and person ----

TEST_F(CoverDialogsTest, CustomerDetailsEditTheHeaderAndScaleWithTheCoverFont) {
    db::Table& drv = dbm().TblDrv;
    drv.Open();
    drv.First();
    drv.Edit();
    // Written before the window is created, so the cover and the dialog take the size 12 from the
    // start.
    drv.FieldByName(u"fKenFSize"_s).SetAsString(u"12"_s);
    drv.Post();
    TFrmMis* w = NewEstimate({{u"fTei1"_s, u"株式会社"_s}, {u"fTei2"_s, u"東支店"_s}});
    PanelHost host;
    // The previous host is put back below, before the local one goes out of scope.
    IMisHost* previous = setMisHost(&host);
    // Turns true only if the hook ran and the dialog was accepted, so a button that opens nothing
    // fails the test.
    bool shown = false;
    mHost.modal = [&](QDialog& dialog) {
        auto& d = static_cast<TFrTisInfo&>(dialog);
        EXPECT_EQ(d.LbMei[0]->text(), u"株式会社"_s);
        EXPECT_EQ(d.LbMei[1]->text(), u"東支店"_s);
        // 440 x 12 / 9 = 586.67 is rounded to 587, and 240 x 12 / 9 is exactly 320.
        EXPECT_EQ(d.size(), QSize(587, 320));  // 440 x 240 scaled by 12 / 9
        TDBEdit* yubin = d.Edit(u"DbYubin"_s);
        // Called directly, because the dialog is not on the screen and gets no focus events.
        yubin->OnEnter();
        EXPECT_EQ(host.panel0, u"郵便番号　入力（８文字以内）"_s);
        // Eight characters with the hyphen, just the length that the hint allows.
        EXPECT_TRUE(Type(yubin, u"100-0001"_s));
        d.Button1Click();
        shown = d.result() == QDialog::Accepted;
        return d.result();
    };
    w->BtTisClick();
    setMisHost(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->TblKen().FieldByName(u"fTYubin"_s).AsString(), u"100-0001"_s);
}

TEST_F(CoverDialogsTest, ChangedCoverFontReachesAnOpenWindow) {
    TFrmMis* w = NewEstimate();
    db::Table& drv = dbm().TblDrv;
    drv.Open();
    drv.First();
    const struct {
        const char16_t* size;
        int points;
        int panelWidth;
    } cases[] = {{u"12", 12, 147}, {u"9", 9, 110}, {u"20", 20, 244}};
    // The panels are 110 wide at size 9: size 12 gives 146.67, so 147, and size 20 gives 244.4, so
    // 244. Going back to 9 in between shows that the widths come from the design width and not
    // from the last scaled one, which would let rounding errors add up.
    for (const auto& c : cases) {
        drv.Edit();
        drv.FieldByName(u"fKenFSize"_s).SetAsString(QString::fromUtf16(c.size));
        drv.Post();
        // Storing the setting alone changes nothing in an open window; this call makes it read the
        // size again.
        w->SettingsChanged();
        EXPECT_EQ(w->PaBase1->font().pointSize(), c.points) << c.points;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w->StBarPanels[size_t(i)]->minimumWidth(), c.panelWidth) << c.points;
        // The fourth panel keeps its width at each size.
        EXPECT_EQ(w->StBarPanels[3]->minimumWidth(), 342);
    }
}

TEST_F(CoverDialogsTest, EveryNameOnTheCoverFitsItsBoxAtEachCoverFontSize) {
    TFrmMis* w = NewEstimate();
    db::Table& drv = dbm().TblDrv;
    drv.Open();
    drv.First();
    const struct {
        const char16_t* display;
        const char16_t* longest;
    } kNames[] = {{u"EditZei", u"自動計算しない"}, {u"EditTanHa", u"四捨五入"},
                  {u"EditHaName", u"四捨五入"},    {u"EdHyodai2", u"見積書"},
                  {u"EditJMei", u"請求前"},        {u"EditTankaMei", u"単価"}};
    // The designed size and a clearly larger one: box and text do not grow by exactly the same
    // amount, so fitting at 9 does not prove fitting at 16.
    for (const char16_t* size : {u"9", u"16"}) {
        drv.Edit();
        drv.FieldByName(u"fKenFSize"_s).SetAsString(QString::fromUtf16(size));
        drv.Post();
        w->SettingsChanged();
        for (const auto& n : kNames) {
            QLineEdit* d = w->Display(QString::fromUtf16(n.display));
            ASSERT_NE(d, nullptr);
            // The text room of a frameless line edit: its width less the edit's own margins.
            EXPECT_GE(d->width() - 8, d->fontMetrics().horizontalAdvance(QString::fromUtf16(n.longest)))
                << QString::fromUtf16(n.display).toStdString() << " at "
                << QString::fromUtf16(size).toStdString();
        }
        // An edit keeps room for its digits at any size.
        TDBEdit* rate = w->Edit(u"EditSyoZei"_s);
        // Three digits, the widest whole percentage from 0 to 100.
        EXPECT_GE(rate->width() - 8, rate->fontMetrics().horizontalAdvance(u"100"_s));
    }
}

TEST_F(CoverDialogsTest, PersonDetailsShowTheNameAndEditTelephoneAndMail) {
    TFrmMis* w = NewEstimate({{u"fTMei"_s, u"山田"_s}});
    mHost.modal = [&](QDialog& dialog) {
        auto& d = static_cast<TFrTntInfo&>(dialog);
        // Unlike the customer dialog, which shows two name lines, this one has a single label.
        EXPECT_EQ(d.LbMei.size(), 1u);
        EXPECT_EQ(d.LbMei[0]->text(), u"山田"_s);
        // No font size is stored in this test, so the scale is 9 / 9 and the size stays as
        // designed.
        EXPECT_EQ(d.size(), TFrTntInfo::kDesignSize);  // the designed size 9
        EXPECT_TRUE(Type(d.Edit(u"DbMail"_s), u"yamada@example.jp"_s));
        d.Button1Click();
        return d.result();
    };
    w->BtTntClick();
    EXPECT_EQ(w->TblKen().FieldByName(u"fTMail"_s).AsString(), u"yamada@example.jp"_s);
}

// ---- calculation settings ----

TEST_F(CoverDialogsTest, CalculationSettingsWriteTheHeaderAndAlwaysRecalculate) {
    TFrmMis* w = NewEstimate({{u"fKinHa"_s, 2}, {u"fTaniPer"_s, 1}});
    int recalcs = 0;
    // Replaces the recalculation with a counter, so the test sees how often it is asked for
    // without needing lines to calculate.
    misEngine().FullRecalc = [&](TFrmMis&) { ++recalcs; };
    // The second pass accepts the dialog without a change and must still recalculate, hence one
    // more call after each pass.
    for (int pass = 0; pass < 2; ++pass) {
        mHost.modal = [&](QDialog& dialog) {
            auto& d = static_cast<TFrMisDrv&>(dialog);
            // The header counts the rounding from 1 and the radio group from 0: fKinHa 2 is index
            // 1, and index 2 is stored as 3. fTaniPer has no such shift.
            EXPECT_EQ(d.KinHaIndex(), pass == 0 ? 1 : 2);
            EXPECT_EQ(d.TaniPerIndex(), pass == 0 ? 1 : 0);
            if (pass == 0) {
                d.SetKinHaIndex(2);
                d.SetTaniPerIndex(0);
            }
            return int(QDialog::Accepted);  // the second time unchanged
        };
        w->BtMisDrvClick();
        EXPECT_EQ(w->TblKen().FieldByName(u"fKinHa"_s).AsInteger(), 3);
        EXPECT_EQ(w->TblKen().FieldByName(u"fTaniPer"_s).AsInteger(), 0);
        EXPECT_EQ(recalcs, pass + 1);
    }
    // The last panel spells out the stored settings, here 3 and 0.
    EXPECT_EQ(w->StBarPanels[3]->text(),
              u"[金額端数：切り上げ] [単位が％の場合、金額＝数量×単価]"_s);
    // Rejecting is the only way out that skips the recalculation, so the count stays at 2.
    mHost.modal = [](QDialog&) { return int(QDialog::Rejected); };
    w->BtMisDrvClick();
    EXPECT_EQ(recalcs, 2);
}

TEST_F(CoverDialogsTest, SettingsDefaultsLoadIntoTheDialogOnlyAndNullRoundingShowsHalfUp) {
    TFrmMis* w = NewEstimate({{u"fKinHa"_s, QVariant()}, {u"fTaniPer"_s, 1}});
    // These globals are shared by all tests in the process, so they are kept here and restored
    // after the dialog.
    const auto kinHa = gKinHa, taniPer = gTaniPer;
    gKinHa = 2;
    gTaniPer = 0;
    mHost.modal = [&](QDialog& dialog) {
        auto& d = static_cast<TFrMisDrv&>(dialog);
        // A null in the header shows the first choice without being written back.
        EXPECT_EQ(d.KinHaIndex(), 0);
        // Loads the globals into the radio buttons, gKinHa 2 as index 1; the header keeps its null
        // and its 1 until the dialog is accepted.
        d.BtIniClick();
        EXPECT_EQ(d.KinHaIndex(), 1);
        EXPECT_EQ(d.TaniPerIndex(), 0);
        EXPECT_TRUE(w->TblKen().FieldByName(u"fKinHa"_s).IsNull());
        EXPECT_EQ(w->TblKen().FieldByName(u"fTaniPer"_s).AsInteger(), 1);
        return int(QDialog::Rejected);
    };
    w->BtMisDrvClick();
    gKinHa = kinHa;
    gTaniPer = taniPer;
    EXPECT_EQ(w->TblKen().FieldByName(u"fTaniPer"_s).AsInteger(), 1);
}

// ---- save history ----

struct HistoryRow {
    // The first five fields are stored in the history row, the last four are the texts expected in
    // the grid.
    const char16_t* newMisKu;
    bool kenEdit;
    const char16_t* prtMis;
    const char16_t* prtTa;
    double saveKin;
    const char16_t* title;
    const char16_t* kenMark;
    const char16_t* printed;
    const char16_t* amount;
};

TEST_F(CoverDialogsTest, SaveHistoryShowsItsColumnsByTheirRules) {
    // A print mark needs only one of the two report names, so the first row sets one and the
    // second row the other. Kinds 0 and empty have no title.
    const HistoryRow rows[] = {
        {u"1", true, u"mis.rep", u"", 1234567, u"見積書", u"〇", u"〇", u"1,234,567"},
        {u"2", false, u"", u"other.rep", 0, u"請求書", u"", u"〇", u"0"},
        {u"3", false, u"", u"", 5, u"その他", u"", u"", u"5"},
        {u"0", false, u"", u"", 5, u"", u"", u"", u"5"},
        {u"", false, u"", u"", 5, u"", u"", u"", u"5"},
    };
    TFrmMis* w = NewEstimate();
    int i = 0;
    for (const HistoryRow& r : rows)
        AppendRow(dbm().TblMLog, {{u"fMisNo"_s, w->Name()},
                                  {u"fSaveDate"_s, 46000.0 + ++i},
                                  {u"fNewMisKu"_s, QString::fromUtf16(r.newMisKu)},
                                  {u"fKenEdit"_s, r.kenEdit},
                                  {u"fMeiEdit"_s, false},
                                  {u"fPrtMis"_s, QString::fromUtf16(r.prtMis)},
                                  {u"fPrtTa"_s, QString::fromUtf16(r.prtTa)},
                                  {u"fSaveKin"_s, r.saveKin}});
    // Belongs to another estimate and has the earliest date, so it would shift the rows if the
    // filter let it through.
    AppendRow(dbm().TblMLog, {{u"fMisNo"_s, u"FrmMis_9"_s}, {u"fSaveDate"_s, 46000.0}});
    // Tells a dialog that never opened from one that showed no rows.
    int shownRows = -1;
    mHost.modal = [&](QDialog& dialog) {
        auto& d = static_cast<TFrMisLog&>(dialog);
        const db::TableModel& m = *d.Model();
        shownRows = m.rowCount();
        EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), u"印刷有無"_s);
        // Limited to the five expected rows, so extra rows fail the count below and do not read
        // past the array.
        for (int row = 0; row < m.rowCount() && row < 5; ++row) {
            const HistoryRow& r = rows[row];
            auto cell = [&](int col) { return m.data(m.index(row, col)).toString(); };
            EXPECT_EQ(cell(2), QString::fromUtf16(r.title)) << row;
            EXPECT_EQ(cell(3), QString::fromUtf16(r.kenMark)) << row;
            // fMeiEdit is false in all the rows, so this column stays blank even where the header
            // mark is set.
            EXPECT_EQ(cell(4), QString()) << row;
            EXPECT_EQ(cell(5), QString::fromUtf16(r.printed)) << row;
            EXPECT_EQ(cell(6), QString::fromUtf16(r.amount)) << row;
        }
        return int(QDialog::Accepted);
    };
    w->BtMLogClick();
    EXPECT_EQ(shownRows, 5);  // the other estimate's row is not shown
}

}  // namespace

}  // namespace qe::test
