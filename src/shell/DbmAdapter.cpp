#include "shell/DbmAdapter.h"

#include <QDir>
#include <QGuiApplication>

#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "data/create0.h"
#include "db/TableModel.h"
#include "platform/Msg.h"
#include "print/DefaultLayouts.h"
#include "shell/QEmain.h"
#include "shell/QESpr.h"

namespace qe {
namespace {

class DbmAdapter : public IShellDataModule {
  public:
    DbmAdapter() : mDbm(std::make_unique<TFrmDbm>()) { FrmDbm = mDbm.get(); }
    ~DbmAdapter() override {
        if (FrmDbm == mDbm.get()) FrmDbm = nullptr;
    }

    TFrmDbm& dbm() { return *mDbm; }

    int Tag() const override { return mDbm->Tag; }

    QVariant SettingsField(const QString& name) const override { return mDbm->SettingsField(name); }

    QString WorkFolder() const override { return mDbm->DbPrv.Path(); }
    QString MasterFolder() const override { return mDbm->DbTbl.Path(); }
    QString ItemMasterFolder() const override { return mDbm->DbHin.Path(); }
    QString BackupDir() const override { return gBackupDir; }

    void SessionTableClose(int myNo) override {
        if (myNo >= 0) mDbm->SessionTableClose(unsigned(myNo));
    }
    void ReopenSettings() override { mDbm->TblDrv.Open(); }

    void RebuildWorkTables() override { TFrCreate1(mDbm->DbPrv).CreateData0(); }

    // Every index of the table is rebuilt from its layout, which holds the one named.
    void RebuildIndex(const MasterIndex& index) override {
        db::Table* t = mDbm->FindTable(index.table);
        if (!t) throw AppError(u"Unknown table: "_s + index.table);
        const db::TableDef* def = Layout(t->TableName());
        if (!def) throw AppError(u"Unknown table: "_s + t->TableName());
        t->GetDatabase().RebuildIndexes(t->TableName(), *def);
    }

    bool IsTableOpen(const QString& component) const override {
        db::Table* t = mDbm->FindTable(component);
        return t && t->Active();
    }
    void SetTableOpen(const QString& component, bool open) override {
        if (db::Table* t = mDbm->FindTable(component)) t->SetActive(open);
    }

  private:
    std::unique_ptr<TFrmDbm> mDbm;
};

}  // namespace

std::unique_ptr<IShellDataModule> CreateDataModule(TFrmSpr&) {
    EnsureInstallDefaults();
    // While another computer holds a shared table file, the program shows that it waits.
    db::Database::SetBusyHook([](bool waiting) {
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // A grid that keeps its rows while another computer writes says so in the status bar.
    db::TableModel::SetBusyNotice([](const QString& tableFile, bool busy) {
        if (!FrmMain) return;
        const QString text = u"テーブル "_s + tableFile +
                             u" は他のコンピュータが書き込み中です。終わるのを待っています"_s;
        if (busy)
            FrmMain->SetPanelText(0, text);
        else if (FrmMain->PanelText(0) == text)
            FrmMain->SetPanelText(0, QString());
    });
    auto adapter = std::make_unique<DbmAdapter>();
    adapter->dbm().DataModuleCreate([] { return int(TFrmSpr::CheckAlias()); });
    // A new installation prints at once: the program's own layouts where none is.
    if (adapter->Tag() == 0) runGuarded([] { InstallDefaultReports(); });
    return adapter;
}

}  // namespace qe
