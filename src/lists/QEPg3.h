// The print dialog of the master lists: the printer and its paper, a code range, the columns
// per page and, for customers and item kinds, A4 or B4 landscape; print or preview, as often
// as the user likes. RunMasterList is one run of a list, without the dialog.
#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

#include "lists/ListRun.h"

#include "lists/QrList.h"
#include "print/QEQr0.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qe {

class TFrmDbm;

struct ListRequest {
    int repKind = 9;
    bool b4 = false;       // the landscape form of customers and item kinds
    bool preview = false;
    int32_t strGyo = 0, endGyo = 0;  // 0: open
    int16_t columns = 1;
    int fromPage = 0, toPage = 0;    // 0: no bound (print only)
    int copies = 1;
    QString jobTitle;
    QString imageFile;  // a PDF to write in place of the printer; empty: the printer
};

// What the run asks of the windows around it; every hook may be empty.
using ListRunHooks = ReportRunHooks<TFrmQrList>;

// One list run. printer: the shared printer (nullptr: none; a print is then refused with the
// message). The printer's orientation is put back on every exit. Running when done (also
// for an empty range), Cancelled, or PrintAgain when the preview's print button closed it.
RunState RunMasterList(TFrmDbm& dbm, QPrinter* printer, const ListRequest& request,
                       const ListRunHooks& hooks = {});

// The printer title of a kind: "'担当者 マスタリスト'" ...; empty for other kinds.
QString ListJobTitle(int repKind);
// The dialog caption of a kind: "担当者マスタ 印刷" ...
QString ListCaption(int repKind);

class TFrmPg3 : public QDialog {
  public:
    TFrmPg3(TFrmDbm& dbm, int repKind, QWidget* parent = nullptr);

    int16_t RepKind = 9;
    RunState LastState = RunState::Running;

    void cPNameChange(int index);
    void BtnSetClick();
    void BtnPreClick(bool printButton);
    void ShowPrinterPapers();

    QLabel *LPrtName = nullptr;
    QComboBox* cPName = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr,
              *RgPaper1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QSpinBox* Edit3 = nullptr;  // with its arrows: UpDown1
    QRadioButton *RbPaperA4 = nullptr, *RbPaperB4 = nullptr;
    QPushButton *BtnPrt = nullptr, *Button2 = nullptr, *BtnPre = nullptr, *BtnSet = nullptr;
    QCheckBox* cbOut = nullptr;

  private:
    void FormShow();
    TFrmDbm& mDbm;
};

}  // namespace qe
