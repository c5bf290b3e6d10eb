/*
 * Starts the real data module through CreateDataModule and checks that calls on the adapter act on
 * the tables of the global FrmDbm. A Tag of 0 is required before anything else is used. The repair
 * test closes the tables, rebuilds the work tables and then every master index, and finally checks
 * each index twice: in the SQLite file itself and by the order in which rows come back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/QETbl.h"
#include "shell/DbmAdapter.h"
#include "shell/QESpr.h"
#include "shell/QEmain.h"
#include "support/QtPrint.h"

using namespace qe;

TEST(DbmAdapter, StartsTheRealDataModuleForTheProgramBlock) {
    TFrmSpr splash;
    auto dbm = CreateDataModule(splash);
    ASSERT_EQ(dbm->Tag(), 0);
    ASSERT_NE(FrmDbm, nullptr);
    EXPECT_EQ(dbm->SettingsField(u"fHikCD"_s).toInt(), 1);
    EXPECT_FALSE(dbm->SettingsField(u"fBkDay"_s).isValid());  // empty: its default applies
    EXPECT_EQ(dbm->BackupDir(), gBackupDir);
    EXPECT_TRUE(dbm->IsTableOpen(u"TblDrv"_s));
    // Opened by name through the adapter and then seen open on FrmDbm, which shows that both work
    // on the same table.
    dbm->SetTableOpen(u"TblTan"_s, true);
    EXPECT_TRUE(FrmDbm->TblTan.Active());
}

TEST(DbmAdapter, RepairsRebuildTheNamedWorkTablesAndEveryMasterIndex) {
    TFrmSpr splash;
    auto dbm = CreateDataModule(splash);
    ASSERT_EQ(dbm->Tag(), 0);
    FrmDbm->TblKen.Open();
    // A row is left in the work table so that the rebuild can be seen: the count is 0 afterwards.
    FrmDbm->TblKen.Append();
    FrmDbm->TblKen.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis"_s);
    FrmDbm->TblKen.Post();
    dbm->SessionTableClose(0);
    dbm->RebuildWorkTables(TFrmMain::WorkTableFiles());
    dbm->ReopenSettings();
    FrmDbm->TblKen.Open();
    EXPECT_EQ(FrmDbm->TblKen.RecordCount(), 0);
    dbm->SessionTableClose(1);
    for (const MasterIndex& index : TFrmMain::MasterIndexes())
        EXPECT_NO_THROW(dbm->RebuildIndex(index)) << index.table.toStdString();
    // A table name that does not exist is reported as an error, not passed over.
    EXPECT_THROW(dbm->RebuildIndex({u"TblNone"_s, {}, {}, false, false}), AppError);

    // Each index is in the file afterwards and serves its order: rows posted as 2, 3, 1 come
    // back as 1, 2, 3 (3, 2, 1 when descending), and a unique one refuses a second 1.
    for (const MasterIndex& index : TFrmMain::MasterIndexes()) {
        const std::string name = (index.table + u' ' + index.indexName).toStdString();
        db::Table& component = *FrmDbm->FindTable(index.table);
        // A separate table object on the same file, so the index can be chosen without changing
        // the data module's own component.
        db::Table t(component.GetDatabase(), component.TableName());
        t.SetIndexName(index.indexName);
        ASSERT_NO_THROW(t.Open()) << name;
        EXPECT_EQ(t.IndexFieldNames(), index.fields) << name;
        sqlite3* raw = nullptr;
        // A direct SQLite connection looks the index up in sqlite_master, independently of the
        // table class that has just opened it.
        ASSERT_EQ(sqlite3_open(t.GetDatabase().FilePath(t.TableName()).toUtf8().constData(), &raw),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?",
                           -1, &st, nullptr);
        // In the file an index is called by table name, "$" and index name; an empty index name
        // becomes "pk". For a table T that gives "T$pk".
        const QByteArray sqlName =
            (t.Def().name + u'$' + (index.indexName.isEmpty() ? u"pk"_s : index.indexName))
                .toUtf8();
        sqlite3_bind_text(st, 1, sqlName.constData(), int(sqlName.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 1) << name;
        sqlite3_finalize(st);
        sqlite3_close(raw);

        t.EmptyTable();
        // All key, index and required fields of a row get the same number, so rows 2, 3 and 1
        // differ in every key and none is refused. A field listed twice is simply written twice.
        QStringList keyed = t.Def().primaryKey + index.fields;
        for (const db::FieldDef& f : t.Def().fields)
            if (f.required) keyed << f.name;
        auto post = [&](int order) {
            t.Append();
            for (const QString& f : keyed) t.FieldByName(f).SetAsString(QString::number(order));
            t.Post();
        };
        for (int order : {2, 3, 1}) post(order);
        QList<int> seen;
        for (t.First(); !t.Eof(); t.Next()) seen << t.FieldByName(index.fields[0]).AsInteger();
        const QList<int> wanted = index.descending ? QList<int>{3, 2, 1} : QList<int>{1, 2, 3};
        EXPECT_EQ(seen, wanted) << name;
        if (index.unique) {
            // Repeats the row with 1 in all its key fields.
            EXPECT_THROW(post(1), KeyViolation) << name;
        }
        t.Close();
    }
}
