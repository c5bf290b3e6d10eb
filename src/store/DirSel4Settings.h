// The estimate browser's two settings files in the work database's folder: "M8HYO.dat" with
// the column layout, sort, filter, file kinds and folder-tree state (a 129-byte record, or
// the older 125-byte one, then an "EXTFLAGS=" line), and "pathlog.dat" with the folders
// files were last opened from.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace qe {

class EstimateList;
struct HyoFilter;

constexpr int kHyoSettingsSize = 129;
constexpr int kHyoSettingsOldSize = 125;  // without the 25th width, visible flag and position
constexpr int kFolderHistoryMax = 12;

// The record as stored; arrays indexed by logical column 1..25.
struct HyoSettingsRecord {
    int32_t sortCol = 0;
    uint8_t sortDesc = 0;
    std::array<uint16_t, 26> widths{};
    uint8_t jyuKu = 0;
    uint8_t misKu = 0;
    int32_t strYMD = 0;
    int32_t endYMD = 0;
    int16_t teiCD = 0;
    int16_t tanCD = 0;
    int16_t syaCD = 0;
    uint8_t listTq9 = 0;
    uint8_t listOlder = 0;  // .tq8 or any older kind
    uint8_t subFolders = 0;
    std::array<uint8_t, 26> visible{};
    std::array<uint8_t, 26> order{};
    uint8_t treeShown = 0;
    uint16_t treeWidth = 0;

    QByteArray encode() const;  // the 129-byte form
};

// Recognises either form at the start of the file's bytes; *consumed is the record's size.
// False when the bytes are neither form.
bool ReadHyoSettingsRecord(QByteArrayView file, HyoSettingsRecord& rec, int* consumed);
// The "EXTFLAGS=" line in the bytes after the record: with three values it sets the three
// file kinds; otherwise they stay. True when it set them.
bool LoadExtraSettingsFromStream(QByteArrayView rest, HyoFilter& filter);
QByteArray SaveExtraSettingsToStream(const HyoFilter& filter);

// What the browser window shows beside the list that the settings keep.
struct HyoViewState {
    bool subFolders = true;  // the designed state of the sub-folder box
    bool treeShown = false;
    int treeWidth = 0;
};

class HyoSettingsFiles {
  public:
    // folder: the work database's folder (alias QEVOINI8).
    explicit HyoSettingsFiles(QString folder);
    QString settingsPath() const;
    QString historyPath() const;

    enum class Loaded { Read, Missing, Invalid };
    // The layout, sort, filter and view state from "M8HYO.dat", or the defaults; the layout
    // is applied to the list. The folder history is read as well.
    Loaded Load(EstimateList& list, HyoViewState& view);
    // Writes "M8HYO.dat" when its bytes differ from what was read or last written (never in
    // the backup list), then the folder history when it changed, as every settings file is
    // written (platform/SettingsFile.h). False on a failure.
    bool SaveHyoSettings(EstimateList& list, const HyoViewState& view);
    // "表示を初期値に": deletes "M8HYO.dat" and puts the layout, sort and view back.
    // The filter stays; the next save writes a new file.
    void ResetLayout(EstimateList& list, HyoViewState& view);

    // ---- folder history, newest first
    void LoadFolderHistory();
    // A file was opened from folder; startupRoot is the first folder this browser listed.
    // The history is written at once.
    bool AddFolderHistory(const QString& folder, const QString& startupRoot);
    bool SaveFolderHistory();
    const QStringList& FolderHistory() const { return mHistory; }

  private:
    QString mFolder;
    QByteArray mLastWritten;  // the file's bytes as read or last written; empty: write
    QStringList mHistory;
    bool FFolderHistoryLoaded = false;
    bool FFolderHistoryDirty = false;
};

}  // namespace qe
