/*
 * Asks for a number of sets and hands it back as a double. Key presses in the input field pass
 * through the dialog's event filter, which drops unwanted characters as they are typed; OK then
 * converts the whole text and closes the dialog when that succeeds. AskSetCount is the way in and
 * may be answered by an installed function instead of the dialog.
 */
#include "editor/SetSu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/MisHost.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/Teardown.h"

using namespace Qt::Literals::StringLiterals;

TFrmSetSu::TFrmSetSu(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FrmSetSu"_s);
    setWindowTitle(u"ｾｯﾄ数入力"_s);
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(u"この品番はｾｯﾄ品番です。"_s, this));
    top->addWidget(new QLabel(u"ｾｯﾄ数を入力してください。"_s, this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"ｾｯﾄ数"_s, this));
    eSu = new QLineEdit(this);
    eSu->setObjectName(u"eSu"_s);
    eSu->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    eSu->installEventFilter(this);
    row->addWidget(eSu);
    top->addLayout(row);
    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(u"OK"_s, this);
    Button1 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button2->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    top->addLayout(buttons);
    connect(Button2, &QPushButton::clicked, this, &TFrmSetSu::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrmSetSu::eSuKeyPress(QChar key) {
    if (key == u'\b' || key == u'\r' || key == QChar(27)) return true;
    if (key >= u'0' && key <= u'9') return true;
    // The whole text is searched, so with "1.5" in the field another "." is refused.
    if (key == u'.' && !eSu->text().contains(u'.')) return true;
    QApplication::beep();
    return false;
}

TFrmSetSu::~TFrmSetSu() {
    // Done here because the child widgets live on until the base class destructor deletes them,
    // when this class's eventFilter is already gone.
    qe::DetachFromEvents(this);
}

bool TFrmSetSu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eSu && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Returning true swallows the key before the line edit sees it; keys without text, such as
        // the arrows, go through.
        if (!text.isEmpty() && !eSuKeyPress(text[0])) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSetSu::Button2Click() {
    const QString text = eSu->text();
    bool ok = false;
    // The key filter cannot guarantee a number: an empty field or a lone "." fails here and leaves
    // the dialog open.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) {
        qe::Msg::error(u"\r\n"_s + qe::InvalidFloatText(text));
        return;
    }
    mSetCount = v;
    accept();
}

namespace qe {

bool AskSetCount(double& count) {
    if (const auto& f = choosers().setCount) return f(count);
    QApplication::beep();
    TFrmSetSu dialog;
    if (RunModal(dialog) != QDialog::Accepted) return false;
    // Assigned after OK, so cancelling the dialog leaves the caller's value as it was.
    count = dialog.SetCount();
    return true;
}

}  // namespace qe
