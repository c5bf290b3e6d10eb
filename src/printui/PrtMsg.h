// The progress window of a report run: which page is being produced, the job and printer,
// and a cancel that stops the run at its next test. TFrmPMsg2 knows the report form it stops.
#pragma once
#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;
class QPrinter;

namespace qe {

class TFrmQr0;

class TFrmPMsg : public QDialog {
  public:
    explicit TFrmPMsg(QPrinter* printer = nullptr, QWidget* parent = nullptr);

    void SetPrintingPage(int tPage);
    // The job line (the print job's title).
    void SetJobName(const QString& name);

    QLabel* LMsg1 = nullptr;
    QLabel* LName = nullptr;
    QLabel* LPrt = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    // The window goes when the run ends, never by its close box or Escape.
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
};

class TFrmPMsg2 : public TFrmPMsg {
  public:
    explicit TFrmPMsg2(QPrinter* printer = nullptr, QWidget* parent = nullptr);

    // The cancel: the form's run state becomes Cancelled.
    void Button1Click();
    // Lets window messages through about every 50 ms, so the cancel can run while the
    // report keeps the user interface thread.
    void ProcessEvents();

    TFrmQr0* PrtForm = nullptr;

  private:
    QElapsedTimer mSince;
};

// The progress window of the run under way; nullptr outside a run.
extern TFrmPMsg2* FrmPMsg2;

// The progress window's caption for a run from the print button or the preview button. The
// estimate's print dialog writes the preview in full-width katakana, the list dialogs in
// half-width.
QString EstimateProgressCaption(bool printButton);
QString ListProgressCaption(bool printButton);

}  // namespace qe
