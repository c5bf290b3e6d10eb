/*
 * Checks how net, tax and gross come out of a header's stored amounts, its tax processing, rate
 * and rounding mode. The first tests hand plain values to CalcHeaderTax, which gives no result for
 * an unknown processing and throws when an amount leaves the currency range. The last test writes
 * such values into a header row and reads them back through HeaderTaxOf, where an unknown
 * processing turns into zeros.
 */
#include <gtest/gtest.h>

#include "data/TaxAmounts.h"
#include "platform/Msg.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

Currency yen(const char* text) {
    return Currency::parse(QString::fromLatin1(text));
}

// Processing 1 adds the tax to kin, 2 takes zei out of kin (110000 - 10000 = 100000), and 3 splits
// souKin. For 3 the rounding mode works on the net and the tax is the remainder: 1000 / 1.08 =
// 925.92 gives 925 and 75 truncated, 926 and 74 rounded up.
struct Case {
    int zSyori, zRitsu, zHasu;
    const char *kin, *zei, *souKin;
    const char *net, *tax, *gross;
};
// clang-format off
const Case kCases[] = {
    {1, 10, 2, "10001", "0", "0", "10001", "1000", "11001"},       // truncated tax
    {1, 10, 1, "10005", "0", "0", "10005", "1001", "11006"},       // 1000.5 half up
    {1, 10, 3, "10001", "0", "0", "10001", "1001", "11002"},       // 1000.1 up
    {2, 10, 1, "110000", "10000", "0", "100000", "10000", "110000"},
    {3, 10, 1, "100000", "0", "110000", "100000", "10000", "110000"},
    // The net comes out of the gross, whatever the line amounts added up to.
    {3, 10, 1, "99998", "0", "110000", "100000", "10000", "110000"},
    {3, 8, 2, "0", "0", "1000", "925", "75", "1000"},              // 925.92 truncated
    {3, 8, 3, "0", "0", "1000", "926", "74", "1000"},
};
// clang-format on

}  // namespace

TEST(CalcHeaderTax, GivesNetTaxAndGrossByTheTaxProcessing) {
    for (const Case& c : kCases) {
        const auto r =
            CalcHeaderTax({c.zSyori, c.zRitsu, c.zHasu, yen(c.kin), yen(c.zei), yen(c.souKin)});
        ASSERT_TRUE(r) << c.zSyori;
        EXPECT_EQ(r->net, yen(c.net)) << c.zSyori << " " << c.kin;
        EXPECT_EQ(r->tax, yen(c.tax)) << c.zSyori << " " << c.kin;
        EXPECT_EQ(r->gross, yen(c.gross)) << c.zSyori << " " << c.kin;
    }
}

TEST(CalcHeaderTax, LeavesAnUnknownTaxProcessingToTheCaller) {
    for (int zSyori : {0, 4, -1})
        EXPECT_FALSE(CalcHeaderTax({zSyori, 10, 1, yen("1000"), {}, {}})) << zSyori;
}

TEST(CalcHeaderTax, RaisesAnErrorInsteadOfWrappingBeyondTheCurrencyRange) {
    // Ten raw units below the top, so adding 10 % overflows. In the second call the net itself
    // does, as taking away -huge doubles the amount.
    const Currency huge = Currency::fromRaw(INT64_MAX - 10);
    EXPECT_THROW(CalcHeaderTax({1, 10, 1, huge, {}, {}}), AppError);
    EXPECT_THROW(CalcHeaderTax({2, 10, 1, huge, -huge, {}}), AppError);
}

namespace {

// The processing is a text here because the header field is filled with one, which may be empty or
// no number at all.
struct HeaderCase {
    const char* zSyori;
    const char *net, *tax, *gross;
};
// fKin 12345, fZei 1000, fSouKin 13000, 10 %, truncated tax.
const HeaderCase kHeaderCases[] = {
    {"1", "12345", "1234", "13579"},  {"2", "11345", "1000", "12345"},
    {"3", "11818", "1182", "13000"},  {"", "0", "0", "0"},
    {"0", "0", "0", "0"},             {"4", "0", "0", "0"},
    {"x", "0", "0", "0"},
};

class HeaderTaxReader : public qe::test::DataModuleTest {};

}  // namespace

TEST_F(HeaderTaxReader, ReadsTheHeaderRowAndGivesZerosForAnUnknownTaxProcessing) {
    qe::test::EstimateFixture est(dbm(), u"FrmMis"_s, false);
    for (const HeaderCase& c : kHeaderCases) {
        est.header({{u"fKin"_s, 12345.0},
                    {u"fZei"_s, 1000.0},
                    {u"fSouKin"_s, 13000.0},
                    {u"fZRitsu"_s, 10},
                    {u"fZHasu"_s, u"2"_s},
                    {u"fZSyori"_s, QString::fromLatin1(c.zSyori)}});
        db::Table& ken = dbm().TblKen;
        ken.Open();
        ASSERT_TRUE(ken.FindKey({est.misNo()}));
        const TaxAmounts r = HeaderTaxOf(ken);
        EXPECT_EQ(r.net, yen(c.net)) << '"' << c.zSyori << '"';
        EXPECT_EQ(r.tax, yen(c.tax)) << '"' << c.zSyori << '"';
        EXPECT_EQ(r.gross, yen(c.gross)) << '"' << c.zSyori << '"';
        // The gross is non-zero in just the three rows with a known processing, so this comparison
        // ties IsKnownTaxProcessing to the zeros in both directions.
        EXPECT_EQ(IsKnownTaxProcessing(ReadHeaderAmounts(ken).zSyori), r.gross != Currency())
            << '"' << c.zSyori << '"';
    }
}
