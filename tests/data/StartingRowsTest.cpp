// The rows a new data folder starts with, and that a later start leaves the user's rows alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>

#include "data/QETbl.h"
#include "data/StartingRows.h"
#include "db/Database.h"
#include "db/TableScope.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/ChildProcess.h"
#include "support/FreshProgramFolder.h"
#include "support/MessageScript.h"

using namespace qe;

// A first run, killed as the table component named posts its n-th row, as a crash or a power
// cut stops a first run in the middle of a fill. Arguments: the program folder, the user's
// configuration folder, the component and n.
QE_CHILD(firstRunKilledAtPost) {
    qputenv("QEVO_HOME", args.value(0).toUtf8());
    qputenv("XDG_CONFIG_HOME", args.value(1).toUtf8());
    EnsureInstallDefaults();
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    db::Table* table = dbm->FindTable(args.value(2));
    if (!table) return 2;
    const int at = args.value(3).toInt();
    int posted = 0;
    table->AfterPost = [&](db::Table&) {
        if (++posted == at) ::raise(SIGKILL);
    };
    dbm->DataModuleCreate([] { return 5; });
    return 1;  // the run never posted that row
}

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

// The start the splash makes of what is there: a first run until AliasIni is written.
int checkCodeAsFound() {
    return IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"AliasIni"_s, {}).isEmpty()
               ? 5
               : 0;
}

QString headingText(db::Table& t, const QVariantList& key, const QString& field) {
    const db::TableScope scope(t, {});
    return t.FindKey(key) ? t.FieldByName(field).AsString() : u"<none>"_s;
}

// Each test starts from a program folder of its own, as a new installation: what an earlier
// test of the process started or left is not its first run.
class StartingRows : public ::testing::Test {
    const qe::test::FreshProgramFolder mHome;
};

}  // namespace

TEST_F(StartingRows, AFirstRunLeavesTheMastersAnOfficeNeedsToStart) {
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

TEST_F(StartingRows, ASecondStartChangesNothing) {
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

TEST_F(StartingRows, TheUsersRowsAreNeverChanged) {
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

TEST_F(StartingRows, AnExistingSettingsRecordKeepsAnEmptyTaxRate) {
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

// Killed as it posts a row of each fill (the first, one half way, the last), the first run is
// completed by the next start: every table it fills holds what a whole first run leaves.
TEST_F(StartingRows, AFirstRunKilledInTheMiddleOfAFillIsCompletedByTheNextStart) {
    const std::vector<std::pair<QString, db::Table TFrmDbm::*>> tables = {
        {u"TblDrv"_s, &TFrmDbm::TblDrv},
        {u"TblHik"_s, &TFrmDbm::TblHik},
        {u"TblRki"_s, &TFrmDbm::TblRki},
        {u"TblPrh"_s, &TFrmDbm::TblPrh},
        {u"TblTan"_s, &TFrmDbm::TblTan}};
    std::map<QString, QStringList> whole;
    {
        const qe::test::FreshProgramFolder clean;
        auto dbm = startFolder(5);
        for (const auto& [name, table] : tables)
            whole[name] = allRows((*dbm).*table).replaceInStrings(clean.home(), u"<home>"_s);
    }
    ASSERT_EQ(whole[u"TblTan"_s].size(), 18);
    struct Case {
        const char* table;
        int at;
    };
    const Case cases[] = {{"TblTan", 1}, {"TblTan", 9}, {"TblTan", 18},
                          {"TblPrh", 1}, {"TblPrh", 2}, {"TblRki", 3},
                          {"TblDrv", 1}, {"TblDrv", 2}, {"TblHik", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.at));
        const qe::test::FreshProgramFolder home;
        ::test::Child run(
            u"firstRunKilledAtPost"_s,
            {home.home(), home.config(), QString::fromLatin1(c.table), QString::number(c.at)});
        ASSERT_EQ(run.finish(60000), -1) << run.output().toStdString();
        qe::test::MessageScript messages;
        auto dbm = startFolder(checkCodeAsFound());
        ASSERT_EQ(dbm->Tag, 0);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u"|"_s).toStdString();
        for (const auto& [name, table] : tables)
            EXPECT_EQ(allRows((*dbm).*table).replaceInStrings(home.home(), u"<home>"_s),
                      whole[name])
                << name.toStdString();
        dbm.reset();
        db::Database::ReleaseIdleFiles();
    }
}

// A fill that an older start left cut short, its first run not done: the next start adds the
// starting units it left out. The same rows in a folder whose first run is done stay as they are.
TEST_F(StartingRows, UnitsLeftShortByAStoppedFirstRunAreCompletedOnlyWhileItIsNotDone) {
    auto cut = [](TFrmDbm& dbm) {
        db::Table& tan = dbm.TblTan;
        const db::TableScope scope(tan, {});
        while (tan.RecordCount() > 5) {
            tan.Last();
            tan.Delete();
        }
    };
    {
        auto dbm = startFolder(5);
        cut(*dbm);
    }
    IniFile(programFile(u"QE130.ini"_s)).DeleteKey(u"Path"_s, u"AliasIni"_s);
    {
        auto dbm = startFolder(checkCodeAsFound());
        EXPECT_EQ(allRows(dbm->TblTan).size(), 18);
        cut(*dbm);
    }
    auto dbm = startFolder(checkCodeAsFound());
    EXPECT_EQ(allRows(dbm->TblTan).size(), 5);
}
