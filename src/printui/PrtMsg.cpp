#include "printui/PrtMsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "print/QEQr0.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

TFrmPMsg2* FrmPMsg2 = nullptr;

namespace {
QString printingCaption() {
    return u"印刷中..."_s;
}
}  // namespace

QString EstimateProgressCaption(bool printButton) {
    return printButton ? printingCaption() : u"プレビュー準備中..."_s;
}

QString ListProgressCaption(bool printButton) {
    return printButton ? printingCaption() : u"ﾌﾟﾚﾋﾞｭｰ準備中..."_s;
}

TFrmPMsg::TFrmPMsg(QPrinter* printer, QWidget* parent) : QDialog(parent) {
    setObjectName(u"FrmPMsg"_s);
    setWindowTitle(printingCaption());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* box = new QVBoxLayout(this);
    LMsg1 = new QLabel(this);
    LName = new QLabel(this);
    LPrt = new QLabel(this);
    for (QLabel* l : {LMsg1, LName, LPrt}) {
        l->setAlignment(Qt::AlignHCenter);
        box->addWidget(l);
    }
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    box->addWidget(Button1, 0, Qt::AlignHCenter);
    if (printer) {
        const QPrinterInfo info(*printer);
        LPrt->setText(printer->printerName() + u" （ﾎﾟｰﾄ "_s + info.location() + u"）"_s);
    }
    SetPrintingPage(1);
    setMinimumWidth(320);
}

void TFrmPMsg::SetPrintingPage(int tPage) {
    LMsg1->setText(u"現在 "_s + QString::number(tPage) + u" ﾍﾟｰｼﾞを処理中です。"_s);
}

void TFrmPMsg::SetJobName(const QString& name) {
    LName->setText(name);
}

void TFrmPMsg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

TFrmPMsg2::TFrmPMsg2(QPrinter* printer, QWidget* parent) : TFrmPMsg(printer, parent) {
    // Modal for the whole application: nothing may change the estimate during the run.
    setWindowModality(Qt::ApplicationModal);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFrmPMsg2::Button1Click() {
    if (PrtForm) PrtForm->Tag = RunState::Cancelled;
}

void TFrmPMsg2::ProcessEvents() {
    // The first page lets events through at once, so a cancel is seen however fast the run;
    // after that, every 50 ms.
    if (mSince.isValid() && mSince.elapsed() < 50) return;
    mSince.start();
    QApplication::processEvents();
}

}  // namespace qe
