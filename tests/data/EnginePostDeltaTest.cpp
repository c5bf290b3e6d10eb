// A post that moves its item's totals and ranges by the change of the rows it touched leaves
// every range row, item, link line and the header where adding up the item's lines again
// puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/PostEstimate.h"

namespace qe::test {

namespace {

const QString kMis = u"FrmMis"_s;
constexpr int kItem = 5;

// Every item row, the header, and the link, formula, subtotal and tax rows of items 0 and 5,
// field by field.
QStringList totals(TFrmDbm& dbm) {
    QStringList out;
    const auto dump = [&out](db::Table& t, const QString& what) {
        for (int i = 0; i < t.FieldCount(); ++i)
            out << what + u' ' + t.Fields(i).FieldName() + u'=' + t.Fields(i).AsString();
    };
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    if (ken.FindKey({kMis})) dump(ken, u"header"_s);
    kbn.Open();
    kbn.SetRange({kMis}, {kMis});
    for (; !kbn.Eof(); kbn.Next())
        dump(kbn, u"item "_s + kbn.FieldByName(u"fKouNo"_s).AsString());
    mei.Open();
    for (int k : {0, kItem}) {
        mei.SetRange({kMis, k}, {kMis, k});
        for (; !mei.Eof(); mei.Next()) {
            const int kind = mei.FieldByName(u"fGyoKu"_s).AsInteger();
            if (IsLinkLine(mei.FieldByName(u"fHinCD"_s)) || kind == kGyoZei ||
                kind == kGyoSyoukei || kind == kGyoJido)
                dump(mei, u"row "_s + mei.FieldByName(u"fGyoNo"_s).AsString());
        }
    }
    return out;
}

// The entries that differ, so that a failure names the fields.
QStringList differences(const QStringList& byChange, const QStringList& summed) {
    QStringList out;
    if (byChange.size() != summed.size()) out << u"row count"_s;
    for (qsizetype i = 0; i < std::min(byChange.size(), summed.size()); ++i)
        if (byChange[i] != summed[i]) out << byChange[i] + u" / "_s + summed[i];
    return out;
}

struct Edit {
    const char* what;
    int row;  // 0: a new line inserted at insertAt
    int insertAt;
    FieldValues values;
};

// Rows of item 5 (600 lines): subtotals every 50 rows, formula lines at 10, 260 and 510, a
// link at 30, a tax row at 600 over 1..599; made in SetUp: a tax row at 99 over 51..98, and
// row 150 a subtotal over 1..149. Each edit finds the rows as the edits before it left them.
const Edit kEdits[] = {
    {"a line under a tax row inside a subtotal", 60, 0,
     {{u"fKin"_s, u"4321.5"_s}, {u"fZai"_s, 12.5}}},
    {"quantity and amount of a line above the formula lines", 7, 0,
     {{u"fMSu"_s, u"9"_s}, {u"fKin"_s, u"9063"_s}, {u"fGen"_s, 7250.4}}},
    {"amounts with fractions", 333, 0,
     {{u"fKin"_s, u"1234.5678"_s}, {u"fZai"_s, 99.25}, {u"fGen"_s, 0.0001}}},
    {"tax-inclusive, list and labour-factor amounts", 120, 0,
     {{u"fSouKin"_s, 5500.0}, {u"fTeiKin"_s, 6000.0}, {u"fBuKin"_s, 1.5}, {u"fBuGen"_s, 2.25}}},
    {"a line becomes a comment", 44, 0, {{u"fGyoKu"_s, int(kGyoChuki)}}},
    {"a line becomes a payment", 45, 0, {{u"fGyoKu"_s, int(kGyoNyukin)}, {u"fKin"_s, u"800"_s}}},
    {"a line becomes a compound line", 46, 0,
     {{u"fGyoKu"_s, int(kGyoFuku)}, {u"fBuKin"_s, 3.0}, {u"fBuGen"_s, 4.0}}},
    {"an amount cleared", 47, 0, {{u"fKin"_s, QVariant()}, {u"fGen"_s, QVariant()}}},
    {"a labour unit price appears (the last one counts)", 48, 0, {{u"fRouTan"_s, 350.0}}},
    {"the link line's quantity", 30, 0, {{u"fMSu"_s, u"3"_s}}},
    {"the last line before the tax row", 599, 0, {{u"fKin"_s, u"77777"_s}}},
    // Lines that a formula line sums (a goods kind under 9900): the formula lines follow.
    {"a line takes a goods kind that the formula lines sum", 70, 0, {{u"fHinsyu"_s, 100}}},
    {"the amount of a line that the formula lines sum", 70, 0, {{u"fKin"_s, u"5000"_s}}},
    // Range rows posted themselves: their ranges move, the others keep theirs.
    {"a subtotal's range starts elsewhere", 100, 0, {{u"fMSu"_s, u"20"_s}}},
    {"a tax row's range ends earlier", 99, 0, {{u"fGSu"_s, u"80"_s}}},
    {"a subtotal's range ends past the last line", 200, 0, {{u"fGSu"_s, u"9999"_s}}},
    {"a subtotal's range starts at a row that is not there", 250, 0, {{u"fMSu"_s, u"0"_s}}},
    {"a line becomes a subtotal", 320, 0,
     {{u"fGyoKu"_s, int(kGyoSyoukei)}, {u"fHinCD"_s, u"91001"_s}, {u"fMSu"_s, u"301"_s},
      {u"fGSu"_s, u"319"_s}}},
    {"a subtotal becomes a line", 350, 0,
     {{u"fGyoKu"_s, int(kGyoNormal)}, {u"fHinCD"_s, u"1001"_s}, {u"fKin"_s, u"10"_s}}},
    {"a new line in front of a subtotal right after its range", 0, 450,
     {{u"fHinCD"_s, u"1001"_s}, {u"fMSu"_s, u"3"_s}, {u"fKin"_s, u"333"_s}}},
    {"a new line that the formula lines sum", 0, 240,
     {{u"fHinCD"_s, u"1001"_s}, {u"fHinsyu"_s, 100}, {u"fMSu"_s, u"2"_s}, {u"fKin"_s, u"300"_s},
      {u"fGen"_s, 240.0}}},
    {"a new line after the last", 0, 0,
     {{u"fHinCD"_s, u"1001"_s}, {u"fMSu"_s, u"1"_s}, {u"fKin"_s, u"41"_s}}},
    {"a new line inside a subtotal's range", 0, 275,
     {{u"fHinCD"_s, u"1001"_s}, {u"fMSu"_s, u"2"_s}, {u"fMTan"_s, u"100"_s},
      {u"fKin"_s, u"200"_s}, {u"fGen"_s, 160.0}}},
    {"a new line at the top", 0, 1,
     {{u"fHinCD"_s, u"1001"_s}, {u"fMSu"_s, u"1"_s}, {u"fKin"_s, u"50.5"_s}}},
};

class PostDeltaTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        GeneratePostEstimate(dbm(), kMis, 600, 300, {true, false});
        // A tax row inside a subtotal's range (99 over 51..98, under the subtotal at 100) and
        // a subtotal over other subtotals (150 over 1..149).
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        for (const auto& [row, kind, code, first, last] :
             {std::tuple{99, int(kGyoZei), u"91002"_s, u"51"_s, u"98"_s},
              std::tuple{150, int(kGyoSyoukei), u"91001"_s, u"1"_s, u"149"_s}}) {
            ASSERT_TRUE(mei.FindKey({kMis, kItem, row}));
            mei.Edit();
            SetFields(mei, {{u"fGyoKu"_s, kind},
                            {u"fHinCD"_s, code},
                            {u"fMSu"_s, first},
                            {u"fGSu"_s, last}});
            mei.Post();
        }
        // A consistent start: every item from its lines, children first.
        for (int k : {13, 12, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
            dbm().RecomputeItem(kMis, k, {0, 1, false, true});
    }

    // The edit as the window posts it: the line's share read first, the row written, then
    // the data module's after-post step with that share.
    void post(const Edit& e) {
        db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
        mei.Open();
        TFrmDbm::LinePost p;
        p.misNo = kMis;
        p.kouNo = kItem;
        p.gyoNo = e.row;
        p.insGyoNo = e.insertAt;
        if (e.row) {
            ASSERT_TRUE(mei.FindKey({kMis, kItem, e.row})) << e.what;
            p.before = dbm().LineShareOf(kMis, kItem, e.row);
            mei.Edit();
        } else {
            p.before.emplace();
            mei.Append();
            SetFields(mei, {{u"fMisNo"_s, kMis}, {u"fKouNo"_s, kItem}, {u"fGyoNo"_s, 0},
                            {u"fGyoKu"_s, 0}});
        }
        SetFields(mei, e.values);
        p.hinCD = mei.FieldByName(u"fHinCD"_s).AsString();
        mei.Post();
        dbm().AfterLinePost(p);
    }
};

TEST_F(PostDeltaTest, EachEditLeavesTheTotalsWhereAFullSumPutsThem) {
    for (const Edit& e : kEdits) {
        post(e);
        const QStringList byChange = totals(dbm());
        dbm().RecomputeItem(kMis, kItem, {});  // every range and the item summed again
        EXPECT_EQ(differences(byChange, totals(dbm())), QStringList()) << e.what;
    }
}

TEST_F(PostDeltaTest, EditsInARowStayExact) {
    // The totals carried from post to post drift from nothing: after every edit of the
    // table, one after another, the full sum changes nothing.
    for (const Edit& e : kEdits) post(e);
    db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    int posted = 0;
    for (int i = 0; i < 20; ++i) {
        // Item lines only: a formula or range row posted by hand is the window's to compute.
        const int row = 100 + i * 23;
        ASSERT_TRUE(mei.FindKey({kMis, kItem, row}));
        if (mei.FieldByName(u"fGyoKu"_s).AsInteger() != kGyoNormal) continue;
        post({"quantity", row, 0,
              {{u"fMSu"_s, QString::number(i % 4 + 1)},
               {u"fKin"_s, QString::number(i * 37.5 + 0.25)}}});
        ++posted;
    }
    EXPECT_GT(posted, 15);
    const QStringList byChange = totals(dbm());
    dbm().RecomputeItem(kMis, kItem, {});
    EXPECT_EQ(differences(byChange, totals(dbm())), QStringList());
}

TEST_F(PostDeltaTest, TheLinesSharesAddUpToTheItemsTotals) {
    db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s), kbn(dbm().DbPrv, u"M10KBN.DB"_s);
    mei.Open();
    mei.SetRange({kMis, kItem}, {kMis, kItem});
    TFrmDbm::KinArray sum{};
    int lines = 0;
    for (; !mei.Eof(); mei.Next(), ++lines) {
        const TFrmDbm::LineShare s =
            *dbm().LineShareOf(kMis, kItem, mei.FieldByName(u"fGyoNo"_s).AsInteger());
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += s.kin[i];
    }
    EXPECT_EQ(lines, 600);
    kbn.Open();
    ASSERT_TRUE(kbn.FindKey({kMis, kItem}));
    EXPECT_EQ(sum[0], GetFieldCurrency(kbn.FieldByName(u"fTKin"_s)));
    EXPECT_EQ(sum[1], GetFieldCurrency(kbn.FieldByName(u"fTGen"_s)));
    EXPECT_EQ(sum[TFrmDbm::kTax], GetFieldCurrency(kbn.FieldByName(u"fTZei"_s)));
    EXPECT_NE(sum[0], Currency());
    // A missing line has no share.
    const std::optional<TFrmDbm::LineShare> none = dbm().LineShareOf(kMis, kItem, 9999);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->kin, TFrmDbm::KinArray{});
}

}  // namespace

}  // namespace qe::test
