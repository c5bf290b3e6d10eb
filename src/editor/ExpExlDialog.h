// The export dialog "エクセルファイル出力": the paper layout and options of the estimate
// workbook, kept in "M7expexl.dat"; its OK asks for the file and runs the workbook writer.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "excel/ExpExl.h"

namespace qe {
class IEstimateContext;
}

class TFrExpExl : public QDialog {
    Q_OBJECT
  public:
    // FormCreate. proposedName: the estimate window's caption; dateText: its date as shown.
    TFrExpExl(QWidget* owner, qe::IEstimateContext& estimate, QString proposedName,
              QString dateText);

    void LoadSettings();
    void SaveSettings();
    void CbHyodaiChange();
    // The save dialog, the settings, the workbook; the dialog closes with OK. Stays open when
    // the save dialog is cancelled; an error propagates (the dialog stays open).
    void BtOkClick();
    void ExportWorkbook(const QString& fileName);

    // What the dialog holds, and setting it (tests).
    qe::ExpExlOptions Options() const;
    void SetOptions(const qe::ExpExlOptions& options);
    bool HinUBFlg = true;

    QPushButton *BtOk = nullptr, *BtCancel = nullptr;
    QComboBox *CbPaper = nullptr, *CbHyodai = nullptr;
    QCheckBox *CbKeisen = nullptr, *CbPageBreak = nullptr, *CbSheet = nullptr, *CbSiki = nullptr,
              *CbSpeed1 = nullptr, *CbPrintMargin = nullptr;
    QLabel* LbHyodai = nullptr;
    QLineEdit *EdHyodai = nullptr, *EdMMoji1 = nullptr, *EdMMoji2 = nullptr, *EdMMoji3 = nullptr,
              *EdJiyo = nullptr, *EdKei = nullptr, *EdZenyo = nullptr;

  private:
    qe::IEstimateContext& mEstimate;
    QString mProposedName, mDateText;
};
