// What the program block, the main window and its maintenance tools need of the data module.
// The data module lives below the GUI; an adapter over TFrmDbm implements this.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qe {

struct MasterIndex {
    QString table;      // data-module component, "TblTis"
    QString indexName;  // empty: the primary index
    QStringList fields;
    bool unique = false;
    bool descending = false;
};

class IShellDataModule {
  public:
    virtual ~IShellDataModule() = default;

    // 0 when the start-up succeeded; else the code of the failure, already reported.
    virtual int Tag() const = 0;

    // A field of the settings record; an invalid QVariant when the field is null.
    virtual QVariant SettingsField(const QString& name) const = 0;

    // Folder of the private work tables and the undo snapshots.
    virtual QString WorkFolder() const = 0;
    virtual QString MasterFolder() const = 0;      // QEVOTBL8
    virtual QString ItemMasterFolder() const = 0;  // QEVOHIN8, the current item master
    virtual QString BackupDir() const = 0;         // the hidden backup folder, trailing '/'

    virtual void SessionTableClose(int myNo) = 0;
    virtual void ReopenSettings() = 0;  // TblDrv after a SessionTableClose(0)

    // Builds the estimate work tables again, empty, with the work-table builder; the shared
    // tables stay as they are.
    virtual void RebuildWorkTables() = 0;
    // Drops and builds one index of a master table; throws on failure.
    virtual void RebuildIndex(const MasterIndex& index) = 0;

    virtual bool IsTableOpen(const QString& component) const = 0;
    virtual void SetTableOpen(const QString& component, bool open) = 0;
};

}  // namespace qe
