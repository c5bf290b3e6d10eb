/*
 * Runs a table of grid field names through five predicates and compares each answer with the one
 * expected. The names come in near pairs that differ by a letter's case, a digit or a trailing
 * space, so a predicate that folded case, trimmed or matched on a prefix would fail here.
 */
#include <gtest/gtest.h>

#include <QString>

#include "formats/GridColumns.h"

using namespace qe;

TEST(GridColumns, GridFiltersMatchWholeNamesCaseSensitively) {
    using Filter = bool (*)(QStringView);
    struct Case {
        Filter f;
        const char16_t* name;
        bool expected;
    };
    // The lists do not build on one another: fURL is refused by IsVantorV1GridField and taken by
    // IsVantorV2GridField, while fImage passes the second and fails IsVantorV3GridField.
    const Case cases[] = {
        {IsPostV5GridField, u"fBikou2", true},    {IsPostV5GridField, u"fbikou2", false},
        {IsPostV5GridField, u"fFTanCD", true},    {IsPostV5GridField, u"fKaMei3", true},
        {IsPostV5GridField, u"fMKake5", true},    {IsPostV5GridField, u"xfKaMei", true},
        {IsPostV5GridField, u"fkamei3", false},   {IsPostV5GridField, u"fKake", false},
        {IsPostV5GridField, u"fBikou2 ", false},  {IsPostV6GridField, u"fEKei3", true},
        {IsPostV6GridField, u"fEKei2", false},    {IsPostV6GridField, u"fHinSu", true},
        {IsPostV6GridField, u"fKaMei1", false},   {IsVantorV1GridField, u"fGyoNo", true},
        {IsVantorV1GridField, u"fKake1", true},   {IsVantorV1GridField, u"fBuMei", true},
        {IsVantorV1GridField, u"fURL", false},    {IsVantorV2GridField, u"fImage", true},
        {IsVantorV2GridField, u"fImage2", false}, {IsVantorV2GridField, u"fURL", true},
        {IsVantorV2GridField, u"furl", false},    {IsVantorV3GridField, u"fTiiki", true},
        {IsVantorV3GridField, u"fExpCD2", true},  {IsVantorV3GridField, u"fImage", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.f(QStringView(c.name)), c.expected) << QString::fromUtf16(c.name).toStdString();
}
