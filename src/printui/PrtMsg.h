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

}  // namespace qe
