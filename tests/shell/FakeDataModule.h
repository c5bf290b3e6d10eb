// A data module for the shell's tests: folders in a temporary folder, settings from a map,
// and a log of the calls the maintenance tools make.
#pragma once
#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "platform/Msg.h"
#include "shell/ShellDataModule.h"

namespace qe::test {

// Tests set the public members before running a tool and read calls afterwards; entries stand in
// call order, so the sequence of closing, rebuilding and reopening can be compared as one list.
class FakeDataModule : public IShellDataModule {
  public:
    FakeDataModule() {
        for (const char* d : {"work", "tbl", "hin", "work/BACKUP"})
            QDir(mRoot.path()).mkpath(QString::fromUtf8(d));
    }
    int tag = 0;
    std::map<QString, QVariant> settings;
    QStringList calls;
    QString failIndexOf;  // RebuildIndex throws for this table

    QString root() const { return mRoot.path(); }
    int Tag() const override { return tag; }
    // An unknown name gives an invalid QVariant, which callers can tell from a stored empty value.
    QVariant SettingsField(const QString& name) const override {
        const auto it = settings.find(name);
        return it == settings.end() ? QVariant() : it->second;
    }
    QString WorkFolder() const override { return root() + u"/work"_s; }
    QString MasterFolder() const override { return root() + u"/tbl"_s; }
    QString ItemMasterFolder() const override { return root() + u"/hin"_s; }
    // Ends with a slash, unlike the other folders, so a file name can be appended directly.
    QString BackupDir() const override { return root() + u"/work/BACKUP/"_s; }
    void SessionTableClose(int no) override { calls << u"SessionTableClose %1"_s.arg(no); }
    void ReopenSettings() override { calls << u"ReopenSettings"_s; }
    void RebuildWorkTables() override { calls << u"RebuildWorkTables"_s; }
    void RebuildIndex(const MasterIndex& index) override {
        // Throws before logging, so a failed rebuild leaves no entry in calls.
        if (index.table == failIndexOf) throw AppError(u"index failed"_s);
        calls << u"RebuildIndex "_s + index.table + u' ' + index.indexName;
    }
    // A table never set counts as closed; count() comes first because at() throws for a missing
    // key.
    bool IsTableOpen(const QString& c) const override { return mOpen.count(c) && mOpen.at(c); }
    void SetTableOpen(const QString& c, bool open) override {
        mOpen[c] = open;
        calls << (open ? u"open "_s : u"close "_s) + c;
    }

  private:
    // Deletes the folder tree when destroyed, so the paths handed out are valid only while this
    // object lives.
    QTemporaryDir mRoot;
    std::map<QString, bool> mOpen;
};

}  // namespace qe::test
