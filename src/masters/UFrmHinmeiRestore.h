// "品名バックアップから復元": puts the item master in use back from a backup folder, after a
// backup of what it replaces. Also the backup the workbook import makes before it writes.
#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace qe {
class TFrmDbm;
}

namespace qe::masters {

class TFrmHinmeiRestore : public QDialog {
    Q_OBJECT
  public:
    // True when the user restored. doReindex is always returned false: the restore has
    // rebuilt the indexes itself.
    static bool Execute(QWidget* owner, const QString& currentMasterName, bool& doReindex,
                        const QString& backupRoot, const QString& currentMasterPath);

    TFrmHinmeiRestore(QWidget* owner, const QString& currentMasterName, const QString& backupRoot,
                      const QString& currentMasterPath);

    QLabel* LblCurrentMaster = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* EdSelectedFolder = nullptr;
    QPushButton *BtBrowse = nullptr, *BtRestore = nullptr, *BtCancel = nullptr;

    void BtBrowseClick();
    void BtRestoreClick();

  private:
    QString FCurrentMasterName, FCurrentMasterPath, FBackupRoot;
};

// Backs the item master in use up into a new dated folder under the backup root, before the
// workbook import changes it. False, with the reason shown, when no backup was made; the
// import then stops.
bool BackupHinMaster(TFrmDbm& dbm, QString& backupFolder);

}  // namespace qe::masters
