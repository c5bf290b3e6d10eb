// The dialog that reads an edited item-master workbook back: "入力品名チェック" lists the row
// errors and counts the changes, "入力開始" backs the master up and applies them.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace qe {

class TFrmDbm;
class HinBookImport;

class TFrmHinmeiImport : public QDialog {
    Q_OBJECT
  public:
    enum TCheckState { csNeedCheck, csOK, csNG, csNoChange };

    // backup makes the copy of the item master that precedes the apply; false when it
    // failed (it has said why).
    TFrmHinmeiImport(TFrmDbm& dbm, std::function<bool()> backup, QWidget* parent = nullptr);
    ~TFrmHinmeiImport() override;

    QLineEdit* EdFile;
    QPushButton *BtnBrowse, *BtnPreview, *BtnApply, *BtnClose;
    QLabel* LblCheckStatus;
    QProgressBar* ProgressBar;
    QTableWidget* Grid;

    void BtnBrowseClick();
    void BtnPreviewClick();
    void BtnApplyClick();
    TCheckState CheckState() const { return FCheckState; }

  private:
    void SetCheckState(TCheckState state);
    void FillResultGrid();
    void ClearResults();

    std::function<bool()> mBackup;
    std::unique_ptr<HinBookImport> mImport;
    TCheckState FCheckState = csNeedCheck;
};

}  // namespace qe
