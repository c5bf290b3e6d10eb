// The full recalculation computes most lines in memory and writes only what differs. Whatever
// route a line takes, the estimate must come out exactly as when every line is edited through
// a cursor by the engine's line routines, and a line that cannot be computed must stop the
// walk with the cursor's own message.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QSet>
#include <functional>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/LineFields.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Database.h"
#include "platform/CodePage.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"
#include "support/PostEstimate.h"

namespace qe::test {

namespace {

// Every line, item and header field of an estimate, as the table holds it (doubles exact).
QStringList rowsOf(TFrmDbm& dbm, const QString& mis) {
    QStringList out;
    const auto dump = [&out](db::Table& t, const QString& what) {
        for (int i = 1; i < t.FieldCount(); ++i) {  // field 0 is the estimate number
            const db::Field& f = t.Fields(i);
            const QVariant v = f.Value();
            const QString text = f.IsNull() ? u"null"_s
                                 : v.metaType().id() == QMetaType::Double
                                     ? QString::number(v.toDouble(), 'g', 17)
                                     : f.AsString();
            out << what + u' ' + f.FieldName() + u'=' + text;
        }
    };
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    if (ken.FindKey({mis})) dump(ken, u"header"_s);
    kbn.Open();
    kbn.SetRange({mis}, {mis});
    for (; !kbn.Eof(); kbn.Next()) dump(kbn, u"item "_s + kbn.FieldByName(u"fKouNo"_s).AsString());
    mei.Open();
    mei.SetRange({mis}, {mis});
    for (; !mei.Eof(); mei.Next())
        dump(mei, u"line "_s + mei.FieldByName(u"fKouNo"_s).AsString() + u'/' +
                      mei.FieldByName(u"fGyoNo"_s).AsString());
    return out;
}

QStringList differences(const QStringList& a, const QStringList& b) {
    QStringList out;
    if (a.size() != b.size()) out << u"row count"_s;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) out << a[i] + u" / "_s + b[i];
    return out;
}

struct Rules {
    int taxMode;
    int fuku;
    LineCalcRules line;
};

// The reference: every line of the walk edited through a cursor, children first, each item
// then recomputed in the one order.
class CursorWalk {
  public:
    CursorWalk(TFrmDbm& dbm, IEstimateContext& est, const Rules& r)
        : mDbm(dbm),
          mEst(est),
          mR(r),
          mKbn(dbm.DbPrv, u"M10KBN.DB"_s),
          mNone(dbm.DbPrv, u"M10KBN.DB"_s) {
        mKbn.Open();
        mNone.Open();
        mNone.SetRange({u"\x01"_s}, {u"\x01"_s});
        mZHasu = int(GetFieldFloat(est.TblKen().FieldByName(u"fZHasu"_s)));
        mZRitsu = int(GetFieldFloat(est.TblKen().FieldByName(u"fZRitsu"_s)));
    }

    void item(int kouNo) {
        mPath.insert(kouNo);
        db::Table& mei = mEst.TblMei();
        std::vector<db::Bookmark> rows;
        mei.SetRange({mEst.misNo(), kouNo}, {mEst.misNo(), kouNo});
        for (mei.First(); !mei.Eof(); mei.Next()) rows.push_back(mei.GetBookmark());
        for (const db::Bookmark& at : rows) {
            mei.SetRange({mEst.misNo(), kouNo}, {mEst.misNo(), kouNo});
            mei.GotoBookmark(at);
            const int link = LinkCode(mei.FieldByName(u"fHinCD"_s).AsString());
            const bool missing = link && mPath.contains(link);
            if (link && !missing && !mDone.contains(link)) {
                item(link);
                mei.SetRange({mEst.misNo(), kouNo}, {mEst.misNo(), kouNo});
                mei.GotoBookmark(at);
            }
            line(mei, link, missing);
        }
        mDbm.RecomputeItem(mEst.misNo(), kouNo, {0, 1, false, false});
        mPath.remove(kouNo);
        mDone.insert(kouNo);
    }

  private:
    void line(db::Table& mei, int link, bool missing) {
        db::Field& souTan = mei.FieldByName(u"fSouTan"_s);
        db::Field& souKin = mei.FieldByName(u"fSouKin"_s);
        db::Field& mTan = mei.FieldByName(u"fMTan"_s);
        const int kind = int(GetFieldFloat(mei.FieldByName(u"fGyoKu"_s)));
        const bool priced = kind == kGyoNormal || kind == kGyoFuku;
        if (!link && !priced && !souTan.IsNull() && !souKin.IsNull()) return;
        mei.Edit();
        if (link) {
            if (!missing && mKbn.FindKey({mEst.misNo(), link})) {
                const auto take = [&](const char16_t* to, const char16_t* from) {
                    SetFieldCurrency(mei.FieldByName(QString::fromUtf16(to)),
                                     GetFieldCurrency(mKbn.FieldByName(QString::fromUtf16(from))));
                };
                take(u"fMTan", u"fTKin");
                take(u"fMGen", u"fTGen");
                take(u"fSouTan", u"fTSouKin");
                take(u"fTeiTan", u"fTTeiKin");
                take(u"fKake", u"fTKakeF1");
            }
        } else {
            if (souTan.IsNull()) souTan.SetAsInteger(0);
            if (souKin.IsNull()) souKin.SetAsInteger(0);
        }
        if (priced) {
            if (!link) {
                if (kind == kGyoFuku && mR.fuku > 0)
                    RecalcFukuTanka(mEst, int16_t(mR.fuku - 1), mDbm);
                if (mR.taxMode == 3) {
                    const Currency net =
                        MulDivCurrency(GetFieldCurrency(souTan), 100, int64_t(mZRitsu) + 100);
                    SetFieldCurrency(mTan, Currency::fromDouble(RoundAmount(mZHasu, gTanSyo, net)));
                } else {
                    SetFieldCurrency(souTan,
                                     Currency::fromDouble(RoundWithRate(mZHasu, gTanSyo, mZRitsu,
                                                                        GetFieldCurrency(mTan))));
                }
            }
            MeisaiKinCalc(mei, missing ? mNone : mKbn, mR.line, mDbm);
            MeisaiBuKakeCalc(mei);
        }
        mei.Post();
    }

    TFrmDbm& mDbm;
    IEstimateContext& mEst;
    Rules mR;
    db::Table mKbn, mNone;
    int mZHasu = 0, mZRitsu = 0;
    QSet<int> mPath, mDone;
};

class RecalcWalkTest : public DataModuleTest {
  protected:
    // The benchmark's estimate (subtotals, a tax row, formula lines, links, a chain of items)
    // without amounts, with lines of every other sort added to items 1 and 5. Item 5 is long
    // enough that a first walk writes what it computed before it reaches the item's end.
    void build(const QString& mis) {
        GeneratePostEstimate(dbm(), mis, 2300, 150, {.amounts = false, .picture = false});
        EstimateFixture est(dbm(), mis, false);
        est.header({{u"fZRitsu"_s, 8}, {u"fZHasu"_s, u"2"_s}});
        for (const FieldValues& extra : kExtraLines) {
            FieldValues values = {{u"fGyoKu"_s, 0},          {u"fMSu"_s, u"3"_s},
                                  {u"fGSu"_s, u"2"_s},       {u"fMTan"_s, u"1234.5678"_s},
                                  {u"fMGen"_s, u"987.65"_s}, {u"fKin"_s, u"1"_s},
                                  {u"fGen"_s, 1.0}};
            values.insert(values.end(), extra.begin(), extra.end());
            est.line(1, values);
            est.line(5, values);
        }
    }

    static inline const std::vector<FieldValues> kExtraLines = {
        {{u"fHinCD"_s, u"1001"_s}, {u"fHinsyu"_s, 100}, {u"fKake"_s, 1.5}},
        {{u"fHinCD"_s, u"1002"_s}, {u"fTani"_s, u"%"_s}, {u"fTeiTan"_s, 333.3}},
        {{u"fHinCD"_s, u"1003"_s}, {u"fTani"_s, u" ％ "_s}, {u"fSouTan"_s, QVariant()}},
        {{u"fHinCD"_s, u"99001"_s}, {u"fHinsyu"_s, 9950}, {u"fZai"_s, 5.0}},
        {{u"fHinCD"_s, u"1004"_s}, {u"fGyoKu"_s, 1}, {u"fHinsyu"_s, 3}},
        {{u"fHinCD"_s, u" 1005 "_s}, {u"fMSu"_s, u""_s}, {u"fGSu"_s, u" "_s}},
        {{u"fHinCD"_s, u"0"_s}, {u"fSouKin"_s, QVariant()}, {u"fKake"_s, 2.0}},
        {{u"fHinCD"_s, QVariant()}, {u"fMSu"_s, u"-2.5"_s}},
        {{u"fHinCD"_s, u"ABC"_s}, {u"fMTan"_s, u"0.0001"_s}},
        {{u"fHinCD"_s, u"500"_s}},  // a link to an item that is not there
        {{u"fHinCD"_s, u"1006"_s}, {u"fGyoKu"_s, int(kGyoChuki)}, {u"fSouTan"_s, QVariant()}},
        {{u"fHinCD"_s, u"1007"_s}, {u"fGyoKu"_s, int(kGyoNyukin)}},
        {{u"fHinCD"_s, u"1008"_s}, {u"fGyoKu"_s, int(kGyoTanStr)}, {u"fSouKin"_s, QVariant()}},
        {{u"fHinCD"_s, u"1009"_s}, {u"fGyoKu"_s, -1}},
        {{u"fHinCD"_s, u"1010"_s}, {u"fMSu"_s, u"12345.6789"_s}, {u"fMTan"_s, u"-99.995"_s}},
        // An amount with more decimals than fKin holds: rounded to the ones it does.
        {{u"fHinCD"_s, u"1011"_s}, {u"fMSu"_s, u"1.0001"_s}, {u"fMTan"_s, u"99999999999.1"_s}},
        // Link lines: of a kind without amounts, a compound kind, without quantities, with a
        // word for a payment, and links into the items being walked (items 1 and 5 and their
        // ancestors read as missing items).
        {{u"fHinCD"_s, u"12"_s}, {u"fGyoKu"_s, int(kGyoChuki)}, {u"fMTan"_s, QVariant()}},
        {{u"fHinCD"_s, u"13"_s}, {u"fGyoKu"_s, int(kGyoFuku)}, {u"fTanStr"_s, u"一式"_s}},
        {{u"fHinCD"_s, u" 12"_s},
         {u"fMSu"_s, u""_s},
         {u"fGSu"_s, u" "_s},
         {u"fMasTan"_s, QVariant()}},
        {{u"fHinCD"_s, u"1"_s}, {u"fMSu"_s, u"1.5"_s}},
        {{u"fHinCD"_s, u"5"_s}, {u"fGSu"_s, u"-4"_s}},
    };
};

TEST_F(RecalcWalkTest, EveryRuleGivesTheEstimateOfTheWalkThroughTheCursor) {
    struct Case {
        const char* what;
        int taxMode, fuku, kinHa, taniPer, gSyori;
    };
    const Case cases[] = {
        {"tax mode 1, round half up", 1, 0, 1, 1, 1},
        {"tax-inclusive prices become net", 3, 0, 2, 1, 1},
        {"round up, cost by quantity, no per-cent unit", 1, 0, 3, 0, 2},
        {"compound prices from their formula", 1, 1, 1, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two copies of the estimate: one walked as the recalculation walks, one the reference.
        const QString walkedMis = u"A"_s + QString::number(n),
                      referenceMis = u"B"_s + QString::number(n);
        ++n;
        build(walkedMis);
        build(referenceMis);
        // Twice: the first computes every line, the second finds them computed and writes
        // nothing; after each the two copies agree.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (const QString& mis : {walkedMis, referenceMis}) {
                FakeEstimate est(dbm(), mis);
                const Rules rules{c.taxMode, c.fuku, {mis, c.kinHa, c.taniPer, c.gSyori}};
                db::Transaction tx(dbm().DbPrv);
                if (mis == walkedMis)
                    dbm().RecalcKouItem(est, rules.line, 0, c.taxMode, c.fuku, false);
                else
                    CursorWalk(dbm(), est, rules).item(0);
                tx.Commit();
            }
            const QStringList walked = rowsOf(dbm(), walkedMis);
            ASSERT_GT(walked.size(), 1000);
            EXPECT_EQ(differences(walked, rowsOf(dbm(), referenceMis)), QStringList());
        }
    }
}

// The walk adds each item's lines up from the values its own scan computed and moves the sums
// by what the formula, tax and subtotal rows change after it: the item rows must hold what
// adding up the lines as they are left gives.
TEST_F(RecalcWalkTest, ItemTotalsAreTheSumsOfTheLinesTheRecomputeLeaves) {
    struct Case {
        const char* what;
        std::vector<FieldValues> lines;  // added to items 1 and 5, with a tax and subtotal row
        bool staleRows;                  // formula, tax and subtotal rows hold other amounts
    };
    const QVariant null;
    const Case cases[] = {
        {"labour unit prices: the last non-zero one of the summed lines",
         {{{u"fRouTan"_s, 12.5}, {u"fRouGen"_s, 7.25}},
          {{u"fHinCD"_s, u"1002"_s}, {u"fRouTan"_s, 0.0}, {u"fRouGen"_s, null}},
          {{u"fHinCD"_s, u"13"_s}, {u"fRouTan"_s, 3.0}},
          {{u"fHinCD"_s, u"12"_s}, {u"fRouTan"_s, 0.0}, {u"fRouGen"_s, null}},
          {{u"fGyoKu"_s, int(kGyoChuki)}, {u"fRouTan"_s, 99.0}, {u"fRouGen"_s, 98.0}}},
         false},
        {"amounts empty or null on lines of every kind",
         {{{u"fGyoKu"_s, int(kGyoNyukin)}, {u"fKin"_s, null}},
          {{u"fGyoKu"_s, int(kGyoNyukin)}, {u"fKin"_s, u" "_s}},
          {{u"fGyoKu"_s, int(kGyoTanStr)},
           {u"fKin"_s, u""_s},
           {u"fBuKin"_s, null},
           {u"fBuGen"_s, null},
           {u"fSouKin"_s, null},
           {u"fTeiKin"_s, null}},
          {{u"fMSu"_s, u""_s},
           {u"fMTan"_s, u""_s},
           {u"fZai"_s, null},
           {u"fRGen"_s, null},
           {u"fBuKin"_s, null},
           {u"fTeiTan"_s, null}},
          {{u"fGyoKu"_s, int(kGyoJido)},
           {u"fHinCD"_s, u"5001"_s},
           {u"fHinsyu"_s, 9000},
           {u"fKin"_s, null},
           {u"fGen"_s, null}}},
         false},
        {"formula, tax and subtotal rows rewritten after the scan",
         {{{u"fGyoKu"_s, int(kGyoJido)}, {u"fHinCD"_s, u"5001"_s}, {u"fHinsyu"_s, 9000}}},
         true},
        {"link lines with payments, words and missing items",
         {{{u"fHinCD"_s, u"12"_s}, {u"fMSu"_s, u"2"_s}, {u"fTanStr"_s, u"一式"_s}},
          {{u"fHinCD"_s, u"13"_s}, {u"fTanStr"_s, u"2500"_s}, {u"fMKake1"_s, 4.0}},
          {{u"fHinCD"_s, u"999"_s}, {u"fTanStr"_s, u"10"_s}, {u"fMKake4"_s, 2.5}}},
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mis = u"S"_s + QString::number(n++);
        build(mis);
        EstimateFixture est(dbm(), mis, false);
        for (int kouNo : {1, 5}) {
            int first = 0, last = 0;
            for (const FieldValues& extra : c.lines) {
                FieldValues values = {
                    {u"fGyoKu"_s, 0},    {u"fHinCD"_s, u"1001"_s},     {u"fMSu"_s, u"3"_s},
                    {u"fGSu"_s, u"2"_s}, {u"fMTan"_s, u"1234.5678"_s}, {u"fMGen"_s, u"987.65"_s},
                    {u"fRouTan"_s, 1.5}};
                values.insert(values.end(), extra.begin(), extra.end());
                last = est.line(kouNo, values);
                if (!first) first = last;
            }
            const int tax = est.tax(kouNo, first, last);
            est.subtotal(kouNo, first, tax);
        }
        // Formula lines, the tax row over the item and two of its subtotals.
        const int stale[] = {10, 260, 50, 2250, 2300};
        if (c.staleRows) {
            for (int gyo : stale)
                est.setLine(5, gyo,
                            {{u"fKin"_s, u"777"_s}, {u"fZai"_s, 55.0}, {u"fMasTan"_s, 9.0}});
        }

        FakeEstimate window(dbm(), mis);
        {
            db::Transaction tx(dbm().DbPrv);
            dbm().RecalcKouItem(window, {mis, 1, 1, 1}, 0, 1, 0, false);
            tx.Commit();
        }
        if (c.staleRows) {
            for (int gyo : stale) EXPECT_NE(est.lineText(5, gyo, u"fKin"_s), u"777"_s) << gyo;
        }
        const QStringList walked = rowsOf(dbm(), mis);
        for (int kouNo = 0; kouNo <= 13; ++kouNo) dbm().SumItemLines(mis, kouNo);
        EXPECT_EQ(differences(walked, rowsOf(dbm(), mis)), QStringList());
    }
}

// The tax and subtotal rows take their sums from the lines as the walk computed them, moved by
// what the formula pass then changed: they must hold what reading the lines again gives.
TEST_F(RecalcWalkTest, RangeRowsHoldTheSumsOfTheLinesTheFormulaPassLeaves) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, FieldValues>> rows;  // item 5's rows changed before the walk
    };
    const FieldValues stale = {{u"fKin"_s, u"777"_s}, {u"fZai"_s, 55.0}, {u"fMasTan"_s, 9.0}};
    const Case cases[] = {
        {"as the estimate was generated", {}},
        // Formula lines, the tax row over the item and two of its subtotals.
        {"formula and range rows holding other amounts",
         {{10, stale}, {260, stale}, {50, stale}, {2250, stale}, {2300, stale}}},
        {"a formula line whose amounts are empty",
         {{10, {{u"fKin"_s, u""_s}, {u"fZai"_s, QVariant()}, {u"fBuKin"_s, QVariant()}}}}},
        {"a subtotal over another subtotal and stale formula lines",
         {{10, stale}, {50, stale}, {2250, {{u"fMSu"_s, u"1"_s}, {u"fGSu"_s, u"2249"_s}}}}},
        // A range is summed only from an existing first row.
        {"a range whose first row is missing", {{50, {{u"fMSu"_s, u"0"_s}}}}},
        {"a range over rows past the last", {{2250, {{u"fGSu"_s, u"9999"_s}}}}},
        // The formula lines read the lines above them as far as each needs: one far down
        // computed before the automatic ones above it, one on the first row, lines they sum
        // right after a formula line and just before one.
        {"formula lines out of row order and on the first row",
         {{2000,
           {{u"fGyoKu"_s, int(kGyoKeisiki)}, {u"fHinCD"_s, u"5001"_s}, {u"fHinsyu"_s, 9000}}},
          {1, {{u"fGyoKu"_s, int(kGyoJido)}, {u"fHinCD"_s, u"5001"_s}, {u"fHinsyu"_s, 9000}}},
          {11, {{u"fHinsyu"_s, 100}}},
          {259, {{u"fHinsyu"_s, 100}}},
          {261, {{u"fHinsyu"_s, 100}}},
          {1999, {{u"fHinsyu"_s, 100}}},
          {2001, {{u"fHinsyu"_s, 100}}}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString walkedMis = u"R"_s + QString::number(n),
                      referenceMis = u"Q"_s + QString::number(n);
        ++n;
        for (const QString& mis : {walkedMis, referenceMis}) {
            build(mis);
            EstimateFixture est(dbm(), mis, false);
            for (const auto& [gyo, values] : c.rows) est.setLine(5, gyo, values);
        }
        QString messages[2];
        for (const QString& mis : {walkedMis, referenceMis}) {
            FakeEstimate est(dbm(), mis);
            const Rules rules{1, 0, {mis, 1, 1, 1}};
            try {
                db::Transaction tx(dbm().DbPrv);
                if (mis == walkedMis)
                    dbm().RecalcKouItem(est, rules.line, 0, 1, 0, false);
                else
                    CursorWalk(dbm(), est, rules).item(0);
                tx.Commit();
            } catch (const AppError& e) {
                messages[mis == walkedMis ? 0 : 1] = e.message();
            }
        }
        EXPECT_EQ(messages[0], messages[1]);
        const QStringList walked = rowsOf(dbm(), walkedMis);
        ASSERT_GT(walked.size(), 1000);
        EXPECT_EQ(differences(walked, rowsOf(dbm(), referenceMis)), QStringList());
    }
}

// Values a damaged or foreign file leaves in a form other than their field's (a number in a
// text field, a text in a number field, wide blanks, a blob): the walk reads them as the cursor
// does, and stops where it stops.
TEST_F(RecalcWalkTest, ValuesStoredInAnotherFormReadAsTheCursorReadsThem) {
    struct Case {
        const char* what;
        FieldValues line;
        std::vector<std::pair<const char*, QVariant>> stored;  // written past the cursor
    };
    const Case cases[] = {
        {"whole numbers in text fields",
         {},
         {{"fMSu", qint64(3)},
          {"fMTan", qint64(1200)},
          {"fKin", qint64(1)},
          {"fHinCD", qint64(1001)}}},
        {"the amount already stored as a whole number",
         {{u"fMSu"_s, u"2"_s}, {u"fMTan"_s, u"50"_s}},
         {{"fKin", qint64(100)}, {"fGen", qint64(2)}}},
        {"reals in text fields",
         {},
         {{"fMSu", 2.5}, {"fGSu", 1.0}, {"fMTan", 99.5}, {"fMGen", 0.25}}},
        {"a link code stored as a real", {{u"fMSu"_s, u"2"_s}}, {{"fHinCD", 12.0}}},
        {"texts in number fields",
         {{u"fHinsyu"_s, 100}},
         {{"fGyoKu", u" 0 "_s},
          {"fHinsyu", u"100"_s},
          {"fKake", u"1.5"_s},
          {"fSouTan", u" 12.5"_s}}},
        {"a kind stored as a real", {}, {{"fGyoKu", 0.0}, {"fKake", qint64(2)}}},
        {"blanks wide and narrow",
         {},
         {{"fMSu", u"\u3000"_s}, {"fGSu", u" \t"_s}, {"fKin", u""_s}, {"fTani", u"\u3000%"_s}}},
        {"a quantity stored as a blob", {}, {{"fMSu", QByteArray("2")}}},
        {"a factor that is no number", {}, {{"fKake", u"x"_s}}},
        {"a quantity of wide digits", {}, {{"fMSu", u"\uff12"_s}}},
        {"a cost quantity of a wide blank and a wide digit", {}, {{"fGSu", u"\u3000\uff12"_s}}},
        {"a payment after a wide blank on a link to no item",
         {{u"fHinCD"_s, u"999"_s}},
         {{"fTanStr", u"\u300010"_s}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString walkedMis = u"W"_s + QString::number(n),
                      referenceMis = u"V"_s + QString::number(n);
        ++n;
        for (const QString& mis : {walkedMis, referenceMis}) {
            build(mis);
            EstimateFixture est(dbm(), mis, false);
            FieldValues values = {
                {u"fGyoKu"_s, 0},    {u"fHinCD"_s, u"1001"_s},     {u"fMSu"_s, u"3"_s},
                {u"fGSu"_s, u"2"_s}, {u"fMTan"_s, u"1234.5678"_s}, {u"fMGen"_s, u"987.65"_s}};
            values.insert(values.end(), c.line.begin(), c.line.end());
            const int rows[] = {est.line(1, values), est.line(5, values)};
            sqlite3* raw = nullptr;
            ASSERT_EQ(
                sqlite3_open(dbm().DbPrv.FilePath(u"M9MEISAI.DB"_s).toUtf8().constData(), &raw),
                SQLITE_OK);
            // The indexes' own orders.
            for (const bool fold : {false, true})
                sqlite3_create_collation(
                    raw, fold ? "CP932NC" : "CP932", SQLITE_UTF8, reinterpret_cast<void*>(fold),
                    [](void* fold, int la, const void* a, int lb, const void* b) {
                        return compareCp932Utf8(static_cast<const char*>(a), la,
                                                static_cast<const char*>(b), lb, fold != nullptr);
                    });
            for (const auto& [column, v] : c.stored) {
                const QByteArray sql = QByteArray("UPDATE M9MEISAI SET ") + column +
                                       "=?1 WHERE fMisNo=?2 AND fKouNo=?3 AND fGyoNo=?4";
                sqlite3_stmt* st = nullptr;
                ASSERT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr), SQLITE_OK)
                    << sqlite3_errmsg(raw);
                for (int i = 0; i < 2; ++i) {
                    const QByteArray text = v.toString().toUtf8(), bytes = v.toByteArray();
                    switch (v.typeId()) {
                        case QMetaType::LongLong:
                            sqlite3_bind_int64(st, 1, v.toLongLong());
                            break;
                        case QMetaType::Double:
                            sqlite3_bind_double(st, 1, v.toDouble());
                            break;
                        case QMetaType::QByteArray:
                            sqlite3_bind_blob(st, 1, bytes.constData(), int(bytes.size()),
                                              SQLITE_TRANSIENT);
                            break;
                        default:
                            sqlite3_bind_text(st, 1, text.constData(), int(text.size()),
                                              SQLITE_TRANSIENT);
                    }
                    const QByteArray key = mis.toUtf8();
                    sqlite3_bind_text(st, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(st, 3, i == 0 ? 1 : 5);
                    sqlite3_bind_int(st, 4, rows[i]);
                    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << column;
                    EXPECT_EQ(sqlite3_changes(raw), 1) << column;
                    sqlite3_reset(st);
                }
                sqlite3_finalize(st);
            }
            sqlite3_close(raw);
        }
        QString messages[2];
        for (const QString& mis : {walkedMis, referenceMis}) {
            FakeEstimate est(dbm(), mis);
            const Rules rules{1, 0, {mis, 1, 1, 1}};
            try {
                db::Transaction tx(dbm().DbPrv);
                if (mis == walkedMis)
                    dbm().RecalcKouItem(est, rules.line, 0, 1, 0, false);
                else
                    CursorWalk(dbm(), est, rules).item(0);
                tx.Commit();
            } catch (const AppError& e) {
                messages[mis == walkedMis ? 0 : 1] = e.message();
            }
        }
        EXPECT_EQ(messages[0], messages[1]);
        const QStringList walked = rowsOf(dbm(), walkedMis);
        ASSERT_GT(walked.size(), 1000);
        EXPECT_EQ(differences(walked, rowsOf(dbm(), referenceMis)), QStringList());
    }
}

TEST_F(RecalcWalkTest, ALineThatCannotBeComputedStopsTheWalkWithTheCursorsMessage) {
    struct Case {
        const char* what;
        FieldValues values;
    };
    const Case cases[] = {
        {"a quantity that is no number", {{u"fMSu"_s, u"many"_s}}},
        {"a price that is no number", {{u"fMTan"_s, u"12a"_s}}},
        {"an amount too long for its field",
         {{u"fMSu"_s, u"99999999"_s}, {u"fMTan"_s, u"999999999"_s}}},
        {"a payment that is no number", {{u"fGyoKu"_s, int(kGyoNyukin)}, {u"fKin"_s, u"abc"_s}}},
        {"a link line's quantity that is no number", {{u"fHinCD"_s, u"12"_s}, {u"fMSu"_s, u"x"_s}}},
        // Item 5 then totals 14 digits, which its link line's price cannot hold.
        {"an item total too long for its link line",
         {{u"fMSu"_s, u"9999999"_s}, {u"fMTan"_s, u"9999999"_s}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString messages[2];
        ++n;
        for (int i = 0; i < 2; ++i) {
            const QString mis = (i == 0 ? u"A"_s : u"B"_s) + QString::number(n);
            build(mis);
            EstimateFixture fixture(dbm(), mis, false);
            FieldValues values = {{u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, 0}};
            values.insert(values.end(), c.values.begin(), c.values.end());
            fixture.line(5, values);
            const QStringList before = rowsOf(dbm(), mis);
            FakeEstimate est(dbm(), mis);
            const Rules rules{1, 0, {mis, 1, 1, 1}};
            try {
                db::Transaction tx(dbm().DbPrv);
                if (i == 0)
                    dbm().RecalcKouItem(est, rules.line, 0, 1, 0, false);
                else
                    CursorWalk(dbm(), est, rules).item(0);
                tx.Commit();
                ADD_FAILURE() << "no error";
            } catch (const AppError& e) {
                messages[i] = e.message();
            }
            // All or nothing.
            EXPECT_EQ(differences(rowsOf(dbm(), mis), before), QStringList());
        }
        EXPECT_FALSE(messages[0].isEmpty());
        EXPECT_EQ(messages[0], messages[1]);
    }
}

}  // namespace

}  // namespace qe::test
