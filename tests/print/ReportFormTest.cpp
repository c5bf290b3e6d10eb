// The report base form: a layout file loaded into components (names, companions, placement,
// drawing order, page patterns) and the estimate-wide codes written into them.
#include <gtest/gtest.h>

#include <QDate>
#include <QFontMetrics>

#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "platform/Era.h"
#include "print/QEQr0.h"
#include "print/ReportLayout.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/LayoutFixture.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ReportForm : public DataModuleTest {
  protected:
    void TearDown() override {
        gSuSyo = 3;
        gTanSyo = 1;
        DataModuleTest::TearDown();
    }
    // Loads the layout into a new form.
    std::unique_ptr<TFrmQr0> load(const ProLayout& layout) {
        auto form = std::make_unique<TFrmQr0>(dbm());
        EXPECT_TRUE(layout.save(u"form.rp8"_s));
        form->FileLoadPro(u"form.rp8"_s, 96);
        return form;
    }
    // The estimate's header under the data module's header cursor, as the print dialog
    // leaves it for a run.
    void openHeader(EstimateFixture& est) {
        db::Table& ken = dbm().TblKen;
        if (!ken.Active()) ken.Open();
        ASSERT_TRUE(ken.Locate(u"fMisNo"_s, {est.misNo()}));
    }
    QString text(TFrmQr0& form, const QString& name) {
        TQELabelEx* l = form.FindLabel(name);
        return l ? l->Caption() : u"<none>"_s;
    }
};

// The decimal width of the loader: the sample in the label's font at 96 pixels per inch.
int decimalWidth(const QString& sample) {
    const QFontMetrics fm(MakePrintFont(u"ＭＳ 明朝"_s, 10, 0, 96));
    return RoundOff(PixelsToMm(fm.horizontalAdvance(sample), 96) * 10);
}

}  // namespace

TEST_F(ReportForm, ASplitQuantityLosesItsDecimalWidthToItsCompanions) {
    gSuSyo = 2;
    ProLayout layout;
    layout.header().u8(50, 1);  // rSyousu
    layout.dataLabel(2, 1, 27, 100, 0, 200, 50, QEAlign::Right);
    layout.dataLabel(2, 1, 29, 400, 0, 200, 50, QEAlign::Left);
    auto form = load(layout);
    const int w = decimalWidth(u".00"_s);
    ASSERT_GT(w, 0);
    TQELabelEx* main = form->FindLabel(u"KPr21027"_s);
    TQELabelEx* b = form->FindLabel(u"KPr21027B"_s);
    TQELabelEx* c = form->FindLabel(u"KPr21027C"_s);
    ASSERT_TRUE(main && b && c);
    EXPECT_EQ(main->Size().Width(), 200 - w);
    EXPECT_EQ(b->Size().Left(), 100 + 200 - w);
    EXPECT_EQ(b->Size().Width(), w);
    EXPECT_EQ(c->Size().Width(), 200);
    EXPECT_EQ(c->Caption(), u" "_s);
    // A unit price, even left-aligned, always has its whole-value companion.
    EXPECT_NE(form->FindLabel(u"KPr21029C"_s), nullptr);
    EXPECT_EQ(form->FindLabel(u"KPr21029B"_s), nullptr);

    gSuSyo = 0;
    auto none = load(layout);
    EXPECT_EQ(none->FindLabel(u"KPr21027B"_s), nullptr);
    EXPECT_EQ(none->FindLabel(u"KPr21027C"_s), nullptr);
    EXPECT_EQ(none->FindLabel(u"KPr21027"_s)->Size().Width(), 200);
}

TEST_F(ReportForm, NamesCountComponentsInFileOrder) {
    ProLayout layout;
    layout.label(1, 1, u"見積書"_s, 100, 100, 500, 80, 3);
    layout.dataLabel(1, 1, 15, 100, 200, 500, 80);
    layout.shape(1, 2, 0, 0, 0, 100, 100, 1);
    layout.lineGrid(3, 1, 0, 0, 1000, 100, 3, 2, 1);
    auto form = load(layout);
    EXPECT_NE(form->FindLabel(u"LPr110"_s), nullptr);
    EXPECT_NE(form->FindLabel(u"KPr11015"_s), nullptr);
    EXPECT_NE(form->FindComponent(u"SPr121"_s), nullptr);  // data labels are not counted
    EXPECT_NE(form->FindComponent(u"GPr312"_s), nullptr);
    // A shape of following pages sets the band flags.
    EXPECT_TRUE(form->Pg2HFlg);
    EXPECT_TRUE(form->Page2Flg);
    EXPECT_FALSE(form->Pg2DFlg);
}

TEST_F(ReportForm, AnOlderDetailGridDrawsBehindARuledGridOfTheSameOrder) {
    for (int version : {700, 800}) {
        ProLayout layout(version);
        layout.lineGrid(2, 1, 0, 0, 1000, 500, 3, 5, 5);  // GPr210
        layout.meisaiGrid(2, 1, 0, 0, 1000, 500, 3, 5, 5);  // MPr211
        auto form = load(layout);
        const auto& grids = form->Children(QrParent::Form);
        ASSERT_EQ(grids.size(), 2u) << version;
        // Below 800 "MPr" sorts as "APr": the detail grid comes first and is drawn under.
        EXPECT_EQ(grids.front().name(), version < 800 ? u"MPr211"_s : u"GPr210"_s) << version;
    }
}

// Components are drawn in the order of their band and order, then name, compared as texts
// without regard to case (order 9000 of band 1 is "10000" and comes before order 5's "1005");
// a split label's "B" and "C" companions follow it.
TEST_F(ReportForm, ComponentsDrawByBandOrderAndNameWithCompanionsAfterTheirLabel) {
    gSuSyo = 2;
    ProLayout layout;
    layout.header().u8(50, 1);                                     // rSyousu
    layout.label(1, 1, u"A"_s, 0, 0, 100, 50, 5);                  // LPr110
    layout.label(1, 1, u"B"_s, 0, 0, 100, 50, 50);                 // LPr111
    layout.label(1, 1, u"C"_s, 0, 0, 100, 50, 5);                  // LPr112
    layout.shape(1, 1, 0, 0, 100, 50, 500);                        // SPr113
    layout.label(1, 1, u"D"_s, 0, 0, 100, 50, 1000);               // LPr114
    layout.dataLabel(2, 1, 27, 0, 0, 200, 50, QEAlign::Right, 7);  // KPr21027, C, B
    layout.dataLabel(2, 1, 15, 0, 0, 200, 50, QEAlign::Left, 7);   // KPr21015
    layout.label(2, 1, u"E"_s, 0, 0, 100, 50, 7);                  // LPr215
    layout.dataLabel(1, 1, 29, 0, 0, 200, 50, QEAlign::Right, 3);  // KPr11029, C, B
    layout.label(1, 1, u"H"_s, 0, 0, 100, 50, 9000);               // LPr116
    auto form = load(layout);
    auto names = [](const std::vector<QrControl>& list) {
        QStringList out;
        for (const QrControl& c : list) out << c.name();
        return out;
    };
    const QStringList band1{u"LPr116"_s, u"KPr11029"_s, u"KPr11029B"_s, u"KPr11029C"_s, u"LPr110"_s,
                            u"LPr112"_s, u"LPr111"_s,   u"SPr113"_s,    u"LPr114"_s};
    const QStringList band2{u"KPr21015"_s, u"KPr21027"_s, u"KPr21027B"_s, u"KPr21027C"_s,
                            u"LPr215"_s};
    EXPECT_EQ(names(form->Children(QrParent::Band1)), band1);
    EXPECT_EQ(names(form->Children(QrParent::Band2)), band2);
    // Each band and page draws its components in the same order.
    EXPECT_EQ(names(form->BandComponents(QrParent::Band1, 11)), band1);
    EXPECT_EQ(names(form->BandComponents(QrParent::Band2, 21)), band2);
    EXPECT_FALSE(form->Page2Flg);
}

TEST_F(ReportForm, ACBandComponentSitsBelowItsPatternsHeadBand) {
    ProLayout layout;
    layout.patterns(3, 300, 0, 50, 0, 10);
    layout.shape(4, 3, 100, 120, 200, 50, 0);
    auto form = load(layout);
    const QrControl* c = form->FindComponent(u"SPr430"_s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shape->Size().Top(), 120 + 300);
    EXPECT_EQ(form->PgHeadNo[3], 3);
    EXPECT_EQ(form->PgDetailNo[3], 1);  // no detail band of its own: page digit 2's
}

TEST_F(ReportForm, ADuplicateNameEndsTheLoadWithTheFilesName) {
    ProLayout layout;
    layout.dataLabel(1, 1, 15, 0, 0, 100, 50);
    layout.dataLabel(1, 1, 15, 0, 100, 100, 50);
    TFrmQr0 form(dbm());
    ASSERT_TRUE(layout.save(u"dup.rp8"_s));
    try {
        form.FileLoadPro(u"dup.rp8"_s, 96);
        FAIL() << "loaded";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"\r\nレポートファイルに同じ名前の部品があります\r\ndup.rp8"_s);
    }
    EXPECT_NE(form.FindLabel(u"KPr11015"_s), nullptr);  // what was built stays
}

TEST_F(ReportForm, FormCreateStoresANullUnderscoreSettingAsTrue) {
    db::Table& drv = dbm().TblDrv;
    if (!drv.Active()) drv.Open();
    ASSERT_GT(drv.RecordCount(), 0);
    drv.First();
    drv.Edit();
    drv.FieldByName(u"fHinUBFlg"_s).Clear();
    drv.Post();
    TFrmQr0 form(dbm());
    EXPECT_TRUE(form.HinUBFlg);
    drv.Refresh();
    EXPECT_FALSE(drv.FieldByName(u"fHinUBFlg"_s).IsNull());
    EXPECT_TRUE(drv.FieldByName(u"fHinUBFlg"_s).AsBoolean());
    drv.Edit();
    drv.FieldByName(u"fHinUBFlg"_s).SetAsBoolean(false);
    drv.Post();
    EXPECT_FALSE(TFrmQr0(dbm()).HinUBFlg);
}

// ---- Estimate-wide codes ----

namespace {
ProLayout amountLayout(int rKin0 = 0) {
    ProLayout layout;
    layout.header().u8(53, rKin0);
    int top = 0;
    for (int code : {11, 12, 13, 14, 298})
        layout.dataLabel(1, 1, code, 0, top += 60, 400, 50, QEAlign::Right);
    return layout;
}
}  // namespace

TEST_F(ReportForm, AmountCodesFollowTheTaxProcessing) {
    struct Case {
        const char* zSyori;
        const char* kin;
        const char* souKin;
        const char* zei;
        const char* hasu;
        int rKin0;
        const char16_t* expect[5];  // 011 012 013 014 298
    };
    const Case cases[] = {
        {"1", "100000", "0", "0", "2", 0, {u"100000", u"10000", u"110000", u"100000", u"110000"}},
        {"3", "0", "110000", "0", "1", 0, {u"100000", u"10000", u"110000", u"110000", u"110000"}},
        {"2", "50000", "0", "0", "1", 1, {u"50000", u"", u"50000", u"50000", u"50000"}},
        {"2", "50000", "0", "0", "1", 0, {u"50000", u"0", u"50000", u"50000", u"50000"}},
        {"9", "50000", "0", "0", "1", 0, {u"50000", u"0", u"0", u"50000", u"0"}},
    };
    EstimateFixture est(dbm());
    for (const Case& c : cases) {
        est.header({{u"fZSyori"_s, QString::fromUtf8(c.zSyori)},
                    {u"fKin"_s, QString::fromUtf8(c.kin).toDouble()},
                    {u"fSouKin"_s, QString::fromUtf8(c.souKin).toDouble()},
                    {u"fZei"_s, QString::fromUtf8(c.zei).toDouble()},
                    {u"fZHasu"_s, QString::fromUtf8(c.hasu)},
                    {u"fZRitsu"_s, 10}});
        openHeader(est);
        auto form = load(amountLayout(c.rKin0));
        const int codes[] = {11, 12, 13, 14, 298};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(text(*form, DataLabelName(11, codes[i])), QString::fromUtf16(c.expect[i]))
                << c.zSyori << " code " << codes[i];
    }
}

// The item-master list (kind 4) shows no tax and no total with it, but the amount before tax
// of a tax-inclusive estimate is its net all the same.
TEST_F(ReportForm, TheItemMasterListShowsTheNetBeforeTaxButNoTax) {
    EstimateFixture est(dbm());
    est.header({{u"fZSyori"_s, u"3"_s},
                {u"fSouKin"_s, 110000.0},
                {u"fZHasu"_s, u"1"_s},
                {u"fZRitsu"_s, 10}});
    openHeader(est);
    ProLayout layout = amountLayout();
    layout.header().u8(3, '4');
    auto form = load(layout);
    EXPECT_EQ(text(*form, DataLabelName(11, 11)), u"100000"_s);
    EXPECT_EQ(text(*form, DataLabelName(11, 12)), u" "_s);
    EXPECT_EQ(text(*form, DataLabelName(11, 13)), u" "_s);
    EXPECT_EQ(text(*form, DataLabelName(11, 298)), u"0"_s);
}

TEST_F(ReportForm, DateCodesFollowThePrintDateOptionAndTheEraLabel) {
    EstimateFixture est(dbm());
    est.header({{u"fNengo2"_s, u"令和"_s}, {u"fYY2"_s, 7}, {u"fMM2"_s, 4}, {u"fDD2"_s, 1}});
    openHeader(est);
    ProLayout layout;
    for (int code : {3, 36, 37, 38, 40}) layout.dataLabel(1, 1, code, 0, code * 10, 300, 50);
    layout.dataLabel(1, 2, 39, 0, 0, 300, 50);
    layout.dataLabel(1, 2, 40, 0, 60, 300, 50);
    const QDate today = QDate::currentDate();

    auto off = load(layout);
    EXPECT_EQ(text(*off, u"KPr11003"_s), u"令和"_s);
    EXPECT_EQ(text(*off, u"KPr11036"_s), u" "_s);
    EXPECT_EQ(text(*off, u"KPr11037"_s), u" "_s);
    EXPECT_EQ(text(*off, u"KPr11038"_s), u" "_s);
    // Without an era label the year is the four-digit year and a blank; with one, the era year.
    EXPECT_EQ(text(*off, u"KPr11040"_s), QString::number(today.year()) + u' ');
    EXPECT_EQ(text(*off, u"KPr12039"_s), eraNameText(today));
    EXPECT_EQ(text(*off, u"KPr12040"_s), eraYearText(today));

    TFrmQr0 on(dbm());
    on.PrintDate = true;
    ASSERT_TRUE(layout.save(u"on.rp8"_s));
    on.FileLoadPro(u"on.rp8"_s, 96);
    EXPECT_EQ(text(on, u"KPr11036"_s), u"7"_s);
    EXPECT_EQ(text(on, u"KPr11037"_s), u"4"_s);
    EXPECT_EQ(text(on, u"KPr11038"_s), u"1"_s);

    est.header({{u"fYY2"_s, 0}});
    openHeader(est);
    TFrmQr0 zero(dbm());
    zero.PrintDate = true;
    zero.FileLoadPro(u"on.rp8"_s, 96);
    EXPECT_EQ(text(zero, u"KPr11036"_s), u" "_s);
    EXPECT_EQ(text(zero, u"KPr11037"_s), u"4"_s);
}

TEST_F(ReportForm, TheSummaryReportsNameAllWorksAndOtherBandsStayBlank) {
    EstimateFixture est(dbm());
    est.header({{u"fTei1"_s, u"株式会社テスト"_s}});
    openHeader(est);
    ProLayout layout;
    layout.header().u8(3, '2');
    layout.dataLabel(1, 1, 169, 0, 0, 800, 50);
    layout.dataLabel(3, 1, 4, 0, 0, 800, 50);
    layout.dataLabel(4, 1, 4, 0, 100, 800, 50);  // C band
    layout.dataLabel(2, 1, 4, 0, 0, 800, 50);    // detail band
    auto form = load(layout);
    EXPECT_EQ(text(*form, u"KPr11169"_s), u"全工事"_s);
    EXPECT_EQ(text(*form, u"KPr31004"_s), u"株式会社テスト"_s);
    EXPECT_EQ(text(*form, u"KPr41004"_s), u" "_s);
    EXPECT_EQ(text(*form, u"KPr21004"_s), u" "_s);
}
