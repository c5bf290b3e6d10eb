// The dialog "Vantorのファイルを開く": the import of a Vantor file with its log.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "formats/ReadVantor.h"

class QPlainTextEdit;
class QPushButton;

namespace qe::formats {

class TFrReadVantor : public QDialog {
  public:
    explicit TFrReadVantor(QWidget* owner);

    void BtOpenClick();
    void BtKeihiClick();
    void Button1Click() { close(); }
    // Adds a line to the log memo (and to the import's log).
    void AddLog(const QString& line);

    VantorImport import;
    QPlainTextEdit* MeLog1 = nullptr;
    QPushButton* BtOpen = nullptr;
    QString OpenDlg2InitialDir;

    // The main window's part: open myTempName as a new estimate with ok = the import's result
    // (TFrmMain.OpenVantorFile); the mapping editor (TFrmMain.MnVtoTClick).
    std::function<void(TFrReadVantor& dialog, bool ok)> OpenVantorFile;
    std::function<void()> ShowVtoT;

  private:
    void showLog();
};

}  // namespace qe::formats
