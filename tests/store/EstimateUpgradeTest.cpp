// The data work of opening, run without any window: the version upgrades and the item totals.
#include <gtest/gtest.h>

#include "data/QETbl.h"
#include "platform/DateTime.h"
#include "store/EstimateUpgrade.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs UpgradeEstimate on a freshly built estimate for a version below 600 and one above it, and
// compares the stored data afterwards. The default that the old estimate must take over is first
// written into the first record of M11drv.DB, through a table that is closed again before the
// upgrade. Each pass builds its estimate under a key of its own, V450 or V900.
class EstimateUpgradeTest : public test::DataModuleTest {
  protected:
    void setDrv(const QString& field, const QVariant& value) {
        db::Table drv(dbm().DbIni, u"M11drv.DB"_s);
        drv.Open();
        drv.First();
        drv.Edit();
        drv.FieldByName(field).SetValue(value);
        drv.Post();
    }
};

TEST_F(EstimateUpgradeTest, AnOldFileIsBroughtUpToDateWithoutAWindow) {
    setDrv(u"fYusen"_s, u"2"_s);
    for (const int version : {450, 900}) {
        const QString key = u"V"_s + QString::number(version);
        test::EstimateFixture est(dbm(), key, false);
        est.header({{u"fYusen"_s, u"1"_s},
                    {u"fTanKu"_s, u"2"_s},
                    {u"fYY1"_s, 2001},
                    {u"fMM1"_s, 2},
                    {u"fDD1"_s, 3},
                    {u"fPrtColor1"_s, 255}});
        est.item(2, 999);
        est.item(3, 2);
        UpgradeEstimate(key, version);
        // At 450 item 2 goes from 999 to 1000 and the date is put together from 2001, 2 and 3; at
        // 900 the values given above must come back unchanged.
        const bool old = version < 600;
        EXPECT_EQ(est.headerText(u"fYusen"_s), old ? u"2"_s : u"1"_s) << version;
        EXPECT_EQ(est.headerText(u"fTanKu"_s), old ? u"1"_s : u"2"_s) << version;
        EXPECT_EQ(est.itemValue(2, u"fOKouNo"_s).toInt(), old ? 1000 : 999) << version;
        EXPECT_EQ(est.headerText(u"fPrtColor1"_s), old ? u"536870911"_s : u"255"_s) << version;
        if (old) {
            EXPECT_EQ(dateFromTDateTime(est.headerFloat(u"fCrDate"_s)), QDate(2001, 2, 3));
        }
        EXPECT_EQ(FrmDbm->TblKen.FieldByName(u"fMisNo"_s).AsString(), key);
    }
}

}  // namespace
