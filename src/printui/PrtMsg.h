// The progress window of a report run (widgets/PrtMsg_Window.h) with the printer line: its
// cancel stops the report form it knows.
#pragma once
#include "widgets/PrtMsg_Window.h"

class QPrinter;

namespace qe {

class TFrmQr0;

class TFrmPMsg2 : public TFrmPMsg {
  public:
    explicit TFrmPMsg2(QPrinter* printer = nullptr, QWidget* parent = nullptr);

    // The cancel: the form's run state becomes Cancelled.
    void Button1Click();

    TFrmQr0* PrtForm = nullptr;
};

// The progress window of the run under way; nullptr outside a run.
extern TFrmPMsg2* FrmPMsg2;

// The progress window's caption for a run from the print button or the preview button. The
// estimate's print dialog writes the preview in full-width katakana, the list dialogs in
// half-width.
QString EstimateProgressCaption(bool printButton);
QString ListProgressCaption(bool printButton);

}  // namespace qe
