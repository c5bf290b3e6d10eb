/*
 * Puts the printer's name and port into the progress window, picks its caption for printing or
 * preview, and turns the cancel button into a run state on the report form.
 */
#include "printui/PrtMsg.h"

#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include "print/QEQr0.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

TFrmPMsg2* FrmPMsg2 = nullptr;

QString EstimateProgressCaption(bool printButton) {
    return printButton ? PrintingCaption() : u"プレビュー準備中..."_s;
}

QString ListProgressCaption(bool printButton) {
    return printButton ? PrintingCaption() : u"ﾌﾟﾚﾋﾞｭｰ準備中..."_s;
}

TFrmPMsg2::TFrmPMsg2(QPrinter* printer, QWidget* parent) : TFrmPMsg(parent) {
    if (printer) {
        const QPrinterInfo info(*printer);
        LPrt->setText(printer->printerName() + u" （ﾎﾟｰﾄ "_s + info.location() + u"）"_s);
    }
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFrmPMsg2::Button1Click() {
    // A click before PrtForm is set, or after it is cleared, does nothing.
    if (PrtForm) PrtForm->Tag = RunState::Cancelled;
}

}  // namespace qe
