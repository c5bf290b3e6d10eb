// The subtotal and tax rows of an item, all recomputed in one walk over its lines, against
// each range summed on its own by the per-row routines.
#include <gtest/gtest.h>

#include "data/CalcFields.h"
#include "data/TableLayouts.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

namespace qe::test {

namespace {

class RangeSumsTest : public DataModuleTest {
  protected:
    // Item 1's lines: amounts with fractions, costs, tax-inclusive and list amounts, labour
    // factors, a comment, a unit-price text and a payment among them.
    void fill(EstimateFixture& est, int rows) {
        est.item(1, 0);
        for (int g = 1; g <= rows; ++g) {
            const QString kin = QString::number(g * 100 + 7) + u".25"_s;
            if (g % 17 == 0)
                est.comment(1, u"memo"_s, {{u"fKin"_s, u"5"_s}});
            else if (g % 23 == 0)
                est.line(1, {{u"fHinCD"_s, u"1001"_s},
                             {u"fGyoKu"_s, kGyoTanStr},
                             {u"fKin"_s, u"40"_s},
                             {u"fBuKin"_s, 1.5},
                             {u"fBuGen"_s, 2.5}});
            else if (g % 29 == 0)
                est.payment(1, u"300"_s);
            else
                est.amountLine(1, kin, QString::number(g * 80),
                               {{u"fZai"_s, g * 10.5},
                                {u"fSouKin"_s, g * 110.0},
                                {u"fTeiKin"_s, g * 120.0},
                                {u"fBuKin"_s, 0.5},
                                {u"fBuGen"_s, 0.25},
                                {u"fGyoKu"_s, g % 11 == 0 ? 2 : 0}});
        }
    }

    // Every range row as the per-range routines compute it after the taxes are in place.
    void expectEachRangeSummedAlone(EstimateFixture& est, const char* layout) {
        const QString mis = est.misNo();
        dbm().SyoukeiPageCalc(mis, 1, 0, false);
        db::Table t(dbm().DbPrv, u"M9MEISAI.DB"_s);
        t.Open();
        t.SetRange({mis, 1}, {mis, 1});
        const int start = AmountRunStart(t.Def());
        QStringList fields;
        for (int i = 0; i < kAmountFieldCount; ++i) fields << t.Fields(start + i).FieldName();
        fields << u"fSouKin"_s << u"fTeiKin"_s << u"fBuKin"_s << u"fBuGen"_s << u"fMasTan"_s;
        int ranges = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            const int kind = t.FieldByName(u"fGyoKu"_s).AsInteger();
            if (kind != kGyoZei && kind != kGyoSyoukei) continue;
            ++ranges;
            const int gyo = t.FieldByName(u"fGyoNo"_s).AsInteger();
            QStringList walked;
            for (const QString& f : fields) walked << t.FieldByName(f).AsString();
            t.Edit();
            const int first = t.FieldByName(u"fMSu"_s).AsInteger();
            const int last = t.FieldByName(u"fGSu"_s).AsInteger();
            if (kind == kGyoZei)
                dbm().ZeiMod(mis, 1, gyo, first, last, t);
            else
                dbm().SyoukeiMod(mis, 1, gyo, first, last, t);
            for (qsizetype i = 0; i < fields.size(); ++i)
                EXPECT_EQ(walked[i], t.FieldByName(fields[i]).AsString())
                    << layout << ": row " << gyo << " (" << first << ".." << last << ") "
                    << qPrintable(fields[i]);
            t.Cancel();
        }
        EXPECT_GT(ranges, 0) << layout;
    }
};

struct Range {
    int kind;  // 4 tax, 5 subtotal
    int first, last;
};
struct Layout {
    const char* what;
    int rows;  // lines before the range rows are appended
    std::vector<Range> ranges;
    int deleted = 0;  // a line removed from inside the ranges (no renumbering)
};

TEST_F(RangeSumsTest, EveryLayoutSumsAsEachRangeAlone) {
    const Layout layouts[] = {
        {"nested ranges", 60, {{5, 1, 60}, {5, 10, 20}, {5, 12, 15}, {4, 1, 60}}},
        {"a subtotal before any line", 30, {{5, 0, 0}, {5, 0, 5}, {5, 40, 50}}},
        {"two tax rows", 40, {{4, 1, 20}, {4, 10, 40}, {5, 1, 45}, {5, 15, 42}}},
        {"a range ending past the last line", 25, {{5, 20, 500}, {4, 3, 999}, {5, 26, 30}}},
        {"a deleted line inside a range", 50, {{5, 1, 50}, {4, 10, 30}, {5, 20, 25}}, 20},
        {"a range row inside its own range", 30, {{5, 1, 40}, {4, 1, 40}}},
        {"first after last", 30, {{5, 20, 10}, {4, 9, 3}}},
    };
    for (const Layout& l : layouts) {
        EstimateFixture est(dbm(), QString::fromLatin1(l.what).left(12), true);
        est.header();
        fill(est, l.rows);
        for (const Range& r : l.ranges)
            r.kind == kGyoZei ? est.tax(1, r.first, r.last) : est.subtotal(1, r.first, r.last);
        if (l.deleted) {
            db::Table t(dbm().DbPrv, u"M9MEISAI.DB"_s);
            t.Open();
            ASSERT_TRUE(t.FindKey({est.misNo(), 1, l.deleted}));
            t.Delete();
        }
        expectEachRangeSummedAlone(est, l.what);
    }
}

TEST_F(RangeSumsTest, AnInsertedLineMovesAndSumsEveryRangeBelow) {
    EstimateFixture est(dbm());
    est.header();
    est.item(1, 0);
    for (int g = 1; g <= 5000; ++g) {
        if (g % 50 == 0)
            est.subtotal(1, g - 49, g - 1);
        else
            est.amountLine(1, QString::number(g) + u".5"_s, QString::number(g / 2));
    }
    est.tax(1, 1, 5000);
    // Where the editor puts a new line at row 2,500: ranges move, rows below shift.
    dbm().SyouGyoNoAdd(est.misNo(), 1, 2500, 1);
    {
        db::Table t(dbm().DbPrv, u"M9MEISAI.DB"_s);
        t.Open();
        t.SetRange({est.misNo(), 1}, {est.misNo(), 1});
        for (t.Last(); !t.Bof() && t.FieldByName(u"fGyoNo"_s).AsInteger() >= 2500; t.Prior()) {
            t.Edit();
            t.FieldByName(u"fGyoNo"_s).SetAsInteger(t.FieldByName(u"fGyoNo"_s).AsInteger() + 1);
            t.Post();
        }
    }
    est.line(1, {{u"fGyoNo"_s, 2500},
                 {u"fHinCD"_s, u"1001"_s},
                 {u"fGyoKu"_s, 0},
                 {u"fMSu"_s, u"1"_s},
                 {u"fKin"_s, u"12345.5"_s}});
    expectEachRangeSummedAlone(est, "insert at 2500");
    // The subtotal that held row 2,500 now covers one line more and takes the new amount.
    EXPECT_EQ(est.lineText(1, 2501, u"fGSu"_s), u"2500"_s);  // the subtotal of 2451..2499
    EXPECT_EQ(est.lineText(1, 2551, u"fMSu"_s), u"2502"_s);
    EXPECT_EQ(est.lineText(1, 2551, u"fGSu"_s), u"2550"_s);
}

}  // namespace

}  // namespace qe::test
