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
    // The printer: the system's default queue, nullptr when the machine has none. While there
    // is none every call looks again, so that a queue that appears later is found.
    QPrinter* Printer();
    // Puts another printer in place (a PDF-format printer in tests); nullptr: the system's.
    void SetPrinter(std::unique_ptr<QPrinter> printer) { mPrinter = std::move(printer); }

    int FromPage = 0, ToPage = 0;  // 0 to 999; 0 is no bound
    int Copies = 1;                // 1 to 999
    bool AllPages = true;

    // The printer dialog with these values; true when confirmed (the values are taken back).
    // The printer keeps its paper and orientation unless the user changes them there.
    // Without a printer the user is told so, and it is false.
    bool Execute(QWidget* parent = nullptr);
    void Reset();

  private:
    std::unique_ptr<QPrinter> mPrinter;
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
// The shared printer for a run from a dialog whose printer box is name and papers: a printer
// found since the box was filled is shown there.
QPrinter* PrinterShownIn(QLabel* printerName, QComboBox* papers);

}  // namespace qe
