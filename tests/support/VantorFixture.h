// The import tests' data module: staged Vantor rows under the work key, the settings' class
// ranges, the item-kind mapping, and estimates written as Vantor files.
#pragma once
#include <QTemporaryDir>
#include <tuple>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "formats/ReadVantor.h"
#include "support/DataModuleFixture.h"
#include "support/EstimateFixture.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;
using formats::kVantorKey;

// Puts one estimate's rows into the staging tables under kVantorKey before the test body runs,
// then lets a test add items, lines and kind mappings, run an import and read the result back.
// Staged and work rows live in DbPrv, the mapping in DbIni. Each helper opens a table object of
// its own for the call, so the helpers share nothing but the databases.
class VantorImportTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // Header and item 0 exist before any test stages more, so stageItem(1, 0) finds its parent
        // row there.
        stage(u"P3KENMEI.DB"_s, {{u"fMisNo"_s, kVantorKey}});
        stage(u"P2KBN.DB"_s, {{u"fMisNo"_s, kVantorKey}, {u"fKouNo"_s, 0}});
    }
    void map(int vantorKind, int subCD) {
        db::Table t(dbm().DbIni, u"M10VtoT.DB"_s);
        AppendRow(t, {{u"fCD"_s, vantorKind}, {u"fSubCD"_s, subCD}});
    }
    void stage(const QString& table, const FieldValues& values) {
        db::Table t(dbm().DbPrv, table);
        AppendRow(t, values);
    }
    void stageLine(int kouNo, int gyoNo, const FieldValues& values) {
        // The three key fields come first and the caller's values follow, so a caller passes just
        // the fields its test is about.
        FieldValues all = {
            {u"fMisNo"_s, kVantorKey}, {u"fKouNo"_s, kouNo}, {u"fGyoNo"_s, gyoNo}};
        all.insert(all.end(), values.begin(), values.end());
        stage(u"P3MEISAI.DB"_s, all);
    }
    void stageItem(int kouNo, int parent) {
        stage(u"P2KBN.DB"_s,
              {{u"fMisNo"_s, kVantorKey}, {u"fKouNo"_s, kouNo}, {u"fOKouNo"_s, parent}});
    }
    QString work(const QString& table, const QVariantList& key, const QString& field) {
        db::Table t(dbm().DbPrv, table);
        t.Open();
        return t.FindKey(key) ? t.FieldByName(field).AsString() : u"<none>"_s;
    }
    int mappedClass(int vantorKind) {
        db::Table t(dbm().DbIni, u"M10VtoT.DB"_s);
        t.Open();
        // -1 stands for a kind without a mapping row, so a mapping to 0 stays distinguishable.
        return t.FindKey({vantorKind}) ? t.FieldByName(u"fSubCD"_s).AsInteger() : -1;
    }
    QString line(int kouNo, int gyoNo, const QString& field) {
        return work(u"M9WMEI.DB"_s, {kVantorKey, kouNo, gyoNo}, field);
    }
};

class VantorFileImportTest : public VantorImportTest {
  protected:
    void SetUp() override {
        // Names the grandparent's SetUp on purpose: the parent's would stage a header and item 0
        // beside those from the file.
        DataModuleTest::SetUp();  // no staged rows: the file brings them
    }

    // An estimate with one expense line and a memo, written by the Vantor writer.
    QString writeEstimate(void (*write)(const QString&, IEstimateContext&), const QString& name) {
        EstimateFixture est(dbm(), u"FrmMis"_s);
        est.header({{u"fKinHa"_s, 2}, {u"fTaniPer"_s, 0}});
        est.item(1, 0);
        est.linkLine(0, 1, u"1"_s, {}, {{u"fMei"_s, u"建築工事"_s}});
        est.amountLine(1, u"1000"_s, {}, {{u"fHinsyu"_s, 77}, {u"fHinCD"_s, u"1031"_s}});
        // The memo carries the same estimate key as the fixture's window, which ties it to this
        // estimate.
        db::Table memo(dbm().DbPrv, u"M9memo.db"_s);
        AppendRow(memo,
                        {{u"fMisNo"_s, u"FrmMis"_s}, {u"fPage"_s, 0}, {u"fMemo"_s, u"覚え書き"_s}});
        est.window().Sync();
        const QString file = mDir.filePath(name);
        write(file, est.window());
        return file;
    }

    // Removed with its files when the test object goes, so a path from writeEstimate is good only
    // within its test.
    QTemporaryDir mDir;
};

}  // namespace qe::test
