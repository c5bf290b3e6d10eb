// The progress window: what is being done, the job and its device, and a cancel that stops the
// work at its next test. The report runs show it (printui/PrtMsg.h), and so do the long steps a
// window waits for, such as the reading of an .xls workbook. Modal for the whole application:
// nothing may change what the work reads while it runs.
#pragma once
#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;

namespace qe {

// The window's title while a job prints; the report runs' progress captions start from it.
QString PrintingCaption();

class TFrmPMsg : public QDialog {
  public:
    explicit TFrmPMsg(QWidget* parent = nullptr);

    void SetPrintingPage(int tPage);
    // The job line (the print job's title, the file read).
    void SetJobName(const QString& name);
    // Lets window messages through about every 50 ms, so the cancel can run while the work
    // keeps the user interface thread.
    void ProcessEvents();

    QLabel* LMsg1 = nullptr;
    QLabel* LName = nullptr;
    QLabel* LPrt = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    // The window goes when the work ends, never by its close box or Escape.
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

  private:
    QElapsedTimer mSince;
};

}  // namespace qe
