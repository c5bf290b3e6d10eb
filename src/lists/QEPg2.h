// The print dialog of the item-master list: the layout files of kind '4' with their paper, an
// optional range of item codes, the printer setup and the design resolution of older layouts.
// RunItemList is one run of the list without the dialog.
#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

#include "lists/ListRun.h"

#include "lists/LayoutList.h"
#include "lists/QEQr4.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;

namespace qe {

class TFrmDbm;

struct ItemListRequest {
    QString layoutFile;  // full path
    int fPixel = 96;     // the design resolution
    bool preview = false;
    int32_t strGyo = 0, endGyo = 0;  // 0: open
    int fromPage = 0, toPage = 0;    // 0: no bound (print only)
    int copies = 1;
    QString imageFile;  // a PDF to write in place of the printer; empty: the printer
};

using ItemListHooks = ReportRunHooks<TFrmQr4>;

// One run. printer: the shared printer (nullptr: none; a print to it is then refused). The
// printer's orientation is put back on every exit. Running when done, Cancelled, or
// PrintAgain when the preview's print button closed it.
RunState RunItemList(TFrmDbm& dbm, QPrinter* printer, const ItemListRequest& request,
                     const ItemListHooks& hooks = {});

class TFrmPg2 : public QDialog {
  public:
    TFrmPg2(TFrmDbm& dbm, QWidget* parent = nullptr);

    int16_t RepKind = 4;
    RunState LastState = RunState::Running;

    void FileListSet();
    void ListBox1Click();
    void BtnSetClick();
    void BtnPreClick(bool printButton);
    // The info string of each entry of ListBox1, in its order.
    const QStringList& Info() const { return mInfo; }

    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr,
              *GrLGrid = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* LbKami = nullptr;
    QCheckBox *cbDefault = nullptr, *CbFPixel = nullptr, *cbOut = nullptr;
    QPushButton *BtnPrt = nullptr, *BtnPre = nullptr, *Button2 = nullptr, *BtnSet = nullptr;

  private:
    TFrmDbm& mDbm;
    QStringList mInfo;
};

}  // namespace qe
