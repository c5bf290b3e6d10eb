/*
 * Shows the progress of a long job that runs on the user interface thread. The job sets the labels
 * and calls ProcessEvents between its steps; without those calls neither repaints nor clicks get
 * through.
 */
#include "widgets/PrtMsg_Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qe {

using namespace Qt::Literals::StringLiterals;

QString PrintingCaption() {
    return u"印刷中..."_s;
}

TFrmPMsg::TFrmPMsg(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FrmPMsg"_s);
    setWindowTitle(PrintingCaption());
    // CustomizeWindowHint with only the title hint leaves out the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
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
    SetPrintingPage(1);
    setMinimumWidth(320);
}

void TFrmPMsg::SetPrintingPage(int tPage) {
    LMsg1->setText(u"現在 "_s + QString::number(tPage) + u" ﾍﾟｰｼﾞを処理中です。"_s);
}

void TFrmPMsg::SetJobName(const QString& name) {
    LName->setText(name);
}

void TFrmPMsg::ProcessEvents() {
    // The first call lets events through at once, so a cancel is seen however fast the work;
    // after that, every 50 ms.
    if (mSince.isValid() && mSince.elapsed() < 50) return;
    // Restarted before the events run, so a handler that calls back in here within 50 ms returns
    // at once. Calls at 0, 30 and 60 ms let events through at 0 and 60.
    mSince.start();
    QApplication::processEvents();
}

void TFrmPMsg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace qe
