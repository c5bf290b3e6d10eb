// The main window's print dialog PrtDlg1: one printer shared by every report run, with the
// page range (from, to, all pages) and copies the user last chose. Every run puts the range
// back to 0, 0, one copy, all pages.
#pragma once
#include <QPrinter>
#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace qe {

class TPrtDlg1 {
  public:
    // The printer: the system's default queue, nullptr when the machine has none.
    QPrinter* Printer();
    // Puts another printer in place (a PDF-format printer in tests); nullptr: the system's.
    void SetPrinter(std::unique_ptr<QPrinter> printer);
    // No printer at all, as on a machine without queues (tests).
    void SetNoPrinter() {
        mPrinter.reset();
        mLooked = true;
    }

    int FromPage = 0, ToPage = 0;  // 0 to 999; 0 is no bound
    int Copies = 1;                // 1 to 999
    bool AllPages = true;

    // The printer dialog with these values; true when confirmed (the values are taken back).
    // Without a printer the user is told so, and it is false.
    bool Execute(QWidget* parent = nullptr);
    void Reset();

  private:
    std::unique_ptr<QPrinter> mPrinter;
    bool mLooked = false;
};

TPrtDlg1& PrtDlg1();

// The shared printer's name and its papers, the current one selected (the papers of a queue
// that reports none: A4, A3, B5, B4). Without a printer both are emptied.
void ShowPrinterPapers(QLabel* printerName, QComboBox* papers);
// The "プリンタ" box of the print dialogs: a grid with the printer's name and the paper sizes
// that ShowPrinterPapers fills; the caller adds what else the box holds.
struct PrinterBox {
    QGroupBox* box = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* name = nullptr;
    QComboBox* papers = nullptr;
};
PrinterBox MakePrinterBox(QWidget& parent);
// The paper of that item becomes the shared printer's paper for the following runs.
void ChoosePrinterPaper(QComboBox* papers, int index);

}  // namespace qe
