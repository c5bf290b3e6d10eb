// The dialog of kept item fields: choosing, removing and the settings text it gives back.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "data/QETbl.h"
#include "support/DataModuleFixture.h"
#include "support/QtPrint.h"
#include "widgets/MeiIni3.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives TFrMIni3 through its own lists and buttons, then checks the row texts of LstSel and the
// text from KeysText. choose picks by row number in LstHin, so the tests depend on the order of
// the offered fields. The last test goes through EditKeptFields instead, where the keys come from
// and return to field fOffHin of a settings record.
QStringList labels(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void choose(TFrMIni3& d, int offeredRow) {
    d.LstHin->setCurrentRow(offeredRow);
    d.BtnSel->click();
}

TEST(MeiIni3, ChoosingQuantityStoresTheQuotedKeyOfBothQuantities) {
    TFrMIni3 d;
    EXPECT_EQ(d.windowTitle(), u"明細上書き項目の設定"_s);
    choose(d, 0);  // 品番
    choose(d, 2);  // 数量
    choose(d, 4);  // 単価
    choose(d, 2);  // already chosen: nothing changes
    EXPECT_EQ(labels(d.LstSel), (QStringList{u"品番"_s, u"数量"_s, u"単価"_s}));
    // A choice may stand for two fields. Its keys are joined by a comma and quoted, so that this
    // comma differs from the one between choices; a single key such as fHinban stays bare.
    EXPECT_EQ(d.KeysText(), u"fHinban,\"fMSu,fGSu\",\"fMTan,fSouTan\""_s);
}

TEST(MeiIni3, StoredKeysFillTheListWithDuplicatesAndWithoutUnknownKeys) {
    TFrMIni3 d;
    // Stored keys keep their duplicates, unlike choosing with the button, which ignores a field
    // already in the list.
    d.SetKeys({u"fMei"_s, u"fBogus"_s, u"fMei"_s, u"fKake1"_s});
    EXPECT_EQ(labels(d.LstSel), (QStringList{u"品名"_s, u"品名"_s, u"歩掛"_s}));
}

TEST(MeiIni3, RemovingTheLastRowEmptiesItAndStoresAQuotePair) {
    TFrMIni3 d;
    choose(d, 1);
    choose(d, 3);
    d.LstSel->setCurrentRow(0);
    d.BtnDel->click();
    EXPECT_EQ(labels(d.LstSel), QStringList{u"単位"_s});
    d.LstSel->setCurrentRow(0);
    d.BtnDel->click();
    EXPECT_EQ(labels(d.LstSel), QStringList{QString()});  // emptied, not removed
    EXPECT_EQ(d.KeysText(), u"\"\""_s);
    choose(d, 5);  // the emptied row takes the next choice
    EXPECT_EQ(labels(d.LstSel), QStringList{u"原価"_s});
}

TEST(MeiIni3, AllAndNoneCopyOrEmptyTheWholeList) {
    TFrMIni3 d;
    // This earlier choice must not remain as an 18th row or stay on top: the offered list replaces
    // it, in its own order.
    choose(d, 7);
    d.BtnAllSel->click();
    ASSERT_EQ(d.LstSel->count(), 17);
    EXPECT_EQ(d.LstSel->item(0)->text(), u"品番"_s);
    EXPECT_EQ(d.LstSel->item(16)->text(), u"外部コード2"_s);
    d.BtnAllDel->click();
    EXPECT_EQ(d.LstSel->count(), 0);
    EXPECT_EQ(d.KeysText(), u"\"\""_s);
}

class KeptFieldsSetting : public qe::test::DataModuleTest {};

TEST_F(KeptFieldsSetting, OkWritesTheChosenKeysIntoTheSettingsRecordAndCancelKeepsThem) {
    qe::db::Table& drv = dbm().TblDrv;
    drv.Open();
    drv.First();
    drv.Edit();
    drv.FieldByName(u"fOffHin"_s).SetAsString(u"fMei,fBogus"_s);
    drv.Post();
    QStringList shown;
    // The callback takes the place of showing the dialog: the stored keys are already listed when
    // it runs, and its return value decides whether they are written back.
    const bool ok = TFrMIni3::EditKeptFields(drv, [&](QDialog& dialog) {
        auto& d = static_cast<TFrMIni3&>(dialog);
        shown = labels(d.LstSel);
        choose(d, 2);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, QStringList{u"品名"_s});  // the unknown key was dropped
    EXPECT_TRUE(drv.Editing());                // posting is the settings dialog's
    EXPECT_EQ(drv.FieldByName(u"fOffHin"_s).AsString(), u"fMei,\"fMSu,fGSu\""_s);
    drv.Post();
    EXPECT_FALSE(TFrMIni3::EditKeptFields(drv, [](QDialog&) { return int(QDialog::Rejected); }));
    EXPECT_FALSE(drv.Editing());
    EXPECT_EQ(drv.FieldByName(u"fOffHin"_s).AsString(), u"fMei,\"fMSu,fGSu\""_s);
}

}  // namespace
