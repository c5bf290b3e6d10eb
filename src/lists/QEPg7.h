// The print dialog of the estimate list: the layout files of kind '6' with their paper, the
// printer and its paper, the printer setup, the design resolution of older layouts and the
// choice to follow the printer's own orientation. RunEstimateList is one run without the
// dialog.
#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/TableScope.h"
#include "lists/ListRun.h"
#include "lists/QEQr7.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;

namespace qe {

class TFrmDbm;
class EstimateList;

struct EstimateListRequest {
    QString layoutFile;  // full path
    int fPixel = 96;     // the design resolution
    bool preview = false;
    bool printerOrientation = false;  // TateFlg: the printer's orientation, not the layout's
    QString folderText;               // the browser's folder box
    int fromPage = 0, toPage = 0;     // 0: no bound (print only)
    int copies = 1;
    QString imageFile;  // a PDF to write in place of the printer; empty: the printer
};

using EstimateListHooks = ReportRunHooks<TFrmQr7>;

// One run over the list's rows. printer: the shared printer (nullptr: none; a print is then
// refused). The printer's orientation is put back on every exit. Running when done,
// Cancelled, or PrintAgain when the preview's print button closed it.
RunState RunEstimateList(TFrmDbm& dbm, const EstimateList& list, QPrinter* printer,
                         const EstimateListRequest& request, const EstimateListHooks& hooks = {});

class TFrmPg7 : public QDialog {
  public:
    // The list and the folder text stay as they are while the dialog runs.
    TFrmPg7(TFrmDbm& dbm, const EstimateList& list, const QString& folderText,
            QWidget* parent = nullptr);
    ~TFrmPg7() override;

    int16_t RepKind = 6;
    RunState LastState = RunState::Running;

    void ShowPrinterPapers();
    void cPNameChange(int index);
    void Button1Click();
    void FileListSet();
    void ListBox1Click();
    void BtnPreClick(bool printButton);
    // The info string of each entry of ListBox1, in its order.
    const QStringList& Info() const { return mInfo; }

    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr,
              *GrLGrid = nullptr;
    QLabel *LPrtName = nullptr, *LbKami = nullptr;
    QComboBox* cPName = nullptr;
    QListWidget* ListBox1 = nullptr;
    QCheckBox *cbDefault = nullptr, *CbFPixel = nullptr, *cbOut = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *BtnPrt = nullptr, *BtnPre = nullptr;

  private:
    TFrmDbm& mDbm;
    const EstimateList& mList;
    QString mFolderText;
    QStringList mInfo;
    std::unique_ptr<db::TableScope> mHat;  // the supplier table of DsrHat5, as it was found
};

}  // namespace qe
