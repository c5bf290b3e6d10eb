#include <gtest/gtest.h>

#include "data/TaxAmounts.h"
#include "platform/Msg.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

Currency yen(const char* text) {
    return Currency::parse(QString::fromLatin1(text));
}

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
    const Currency huge = Currency::fromRaw(INT64_MAX - 10);
    EXPECT_THROW(CalcHeaderTax({1, 10, 1, huge, {}, {}}), AppError);
    EXPECT_THROW(CalcHeaderTax({2, 10, 1, huge, -huge, {}}), AppError);
}
