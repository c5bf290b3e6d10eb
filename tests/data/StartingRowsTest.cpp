// The rows a new data folder starts with, and that a later start leaves the user's rows alone.
#include <gtest/gtest.h>

#include "data/QETbl.h"
#include "data/StartingRows.h"
#include "db/TableScope.h"
#include "platform/ProgramFolder.h"
#include "support/MessageScript.h"

using namespace qe;

namespace {

std::unique_ptr<TFrmDbm> startFolder(int checkCode) {
    EnsureInstallDefaults();
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->DataModuleCreate([checkCode] { return checkCode; });
    return dbm;
}

// Every row of a table as one text, in key order, so that two starts can be compared whole.
QStringList allRows(db::Table& t) {
    const db::TableScope scope(t, {});
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList values;
        for (int i = 0; i < t.FieldCount(); ++i) values << t.Fields(i).AsString();
        rows << values.join(u'|');
    }
    return rows;
}

QString headingText(db::Table& t, const QVariantList& key, const QString& field) {
    const db::TableScope scope(t, {});
    return t.FindKey(key) ? t.FieldByName(field).AsString() : u"<none>"_s;
}

}  // namespace

TEST(StartingRows, AFirstRunLeavesTheMastersAnOfficeNeedsToStart) {
    auto dbm = startFolder(5);
    ASSERT_EQ(dbm->Tag, 0);
    EXPECT_EQ(dbm->SettingsField(u"fZRitsu"_s).toInt(), kStartingTaxRate);

    // Both system headings carry the captions the reports and workbooks print.
    struct Caption { const char16_t* field; const char16_t* text; };
    const Caption kCaptions[] = {{u"fHinM", u"名称"}, {u"fHin2M", u"規格"}, {u"fSuM", u"数量"},
                                 {u"fTaniM", u"単位"}, {u"fTanM", u"単価"}, {u"fKinM", u"金額"},
                                 {u"fBiM", u"備考"}};
    for (int code : {98, 99}) {
        for (const Caption& c : kCaptions)
            EXPECT_EQ(headingText(dbm->TblPrh, {code}, QString::fromUtf16(c.field)), QString::fromUtf16(c.text))
                << code << " " << QString::fromUtf16(c.field).toStdString();
        EXPECT_FALSE(headingText(dbm->TblPrh, {code}, u"fHyoM"_s).isEmpty()) << code;
        // Empty page-end texts leave the layout's own words.
        EXPECT_EQ(headingText(dbm->TblPrh, {code}, u"fMoji1"_s), QString()) << code;
        EXPECT_EQ(headingText(dbm->TblPrh, {code}, u"fMoji2"_s), QString()) << code;
    }
    EXPECT_EQ(allRows(dbm->TblPrh).size(), 2);

    QStringList units;
    {
        const db::TableScope tan(dbm->TblTan, {});
        for (tan->First(); !tan->Eof(); tan->Next()) units << tan->FieldByName(u"fMei"_s).AsString();
    }
    EXPECT_EQ(units, (QStringList{u"式"_s, u"m"_s, u"m2"_s, u"m3"_s, u"個"_s, u"台"_s, u"本"_s,
                                  u"枚"_s, u"箇所"_s, u"人工"_s, u"kg"_s, u"t"_s, u"組"_s,
                                  u"基"_s, u"面"_s, u"日"_s, u"回"_s, u"月"_s}));

    // A new estimate takes the built-in condition captions from an empty condition table.
    EXPECT_TRUE(allRows(dbm->TblJMe).isEmpty());
}

TEST(StartingRows, ASecondStartChangesNothing) {
    QStringList drv, prh, units;
    {
        auto dbm = startFolder(5);
        drv = allRows(dbm->TblDrv);
        prh = allRows(dbm->TblPrh);
        units = allRows(dbm->TblTan);
    }
    auto dbm = startFolder(0);
    ASSERT_EQ(dbm->Tag, 0);
    EXPECT_EQ(allRows(dbm->TblDrv), drv);
    EXPECT_EQ(allRows(dbm->TblPrh), prh);
    EXPECT_EQ(allRows(dbm->TblTan), units);
}

TEST(StartingRows, TheUsersRowsAreNeverChanged) {
    {
        auto dbm = startFolder(5);
        db::Table& drv = dbm->TblDrv;
        drv.First();
        drv.Edit();
        drv.FieldByName(u"fZRitsu"_s).SetAsInteger(8);
        drv.Post();
        db::Table& prh = dbm->TblPrh;
        prh.Open();
        ASSERT_TRUE(prh.FindKey({99}));
        prh.Edit();
        prh.FieldByName(u"fHinM"_s).SetAsString(u"品名"_s);
        prh.Post();
        ASSERT_TRUE(prh.FindKey({98}));
        prh.Delete();  // behind the editor's back: only the missing row comes back
        prh.Close();
        db::Table& tan = dbm->TblTan;
        tan.Open();
        while (!tan.IsEmpty()) tan.Delete();
        tan.Append();
        tan.FieldByName(u"fCode"_s).SetAsInteger(7);
        tan.FieldByName(u"fMei"_s).SetAsString(u"ｍ"_s);
        tan.Post();
        tan.Close();
    }
    auto dbm = startFolder(0);
    ASSERT_EQ(dbm->Tag, 0);
    EXPECT_EQ(dbm->SettingsField(u"fZRitsu"_s).toInt(), 8);
    EXPECT_EQ(headingText(dbm->TblPrh, {99}, u"fHinM"_s), u"品名"_s);
    EXPECT_EQ(headingText(dbm->TblPrh, {98}, u"fHinM"_s), u"名称"_s);
    EXPECT_EQ(allRows(dbm->TblTan), QStringList{u"7|ｍ"_s});
}

TEST(StartingRows, AnExistingSettingsRecordKeepsAnEmptyTaxRate) {
    {
        auto dbm = startFolder(5);
        dbm->TblDrv.First();
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName(u"fZRitsu"_s).Clear();
        dbm->TblDrv.Post();
    }
    auto dbm = startFolder(0);
    EXPECT_FALSE(dbm->SettingsField(u"fZRitsu"_s).isValid());
}
