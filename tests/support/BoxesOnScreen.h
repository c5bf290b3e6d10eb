// Message boxes as the program shows them on a display: each message is a real box that takes
// the keyboard while it is up, and is answered with the script's answer once it has the
// keyboard. Made after the MessageScript whose answers and record it uses.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/Msg.h"
#include "shell/MessageBoxPresenter.h"

namespace qe::test {

class BoxesOnScreen {
  public:
    BoxesOnScreen() {
        mPrevious = setMessagePresenter([this](MsgKind k, const QString& t, MsgButtons b) {
            const MsgResult answer = mPrevious(k, t, b);
            // A box that keeps coming back is shown only in the record after a while.
            if (++mShown > 10) return answer;
            QTimer answering;
            answering.setInterval(1);
            int waited = 0;
            QObject::connect(&answering, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || (QApplication::activeWindow() != box && ++waited < 500)) return;
                answering.stop();
                // An answer the box has no button for (Yes to an OK box) is its only button.
                QAbstractButton* button = box->button(buttonOf(answer));
                if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
                if (button) button->click();
            });
            answering.start();
            presentMessageBox(k, t, b);
            return answer;
        });
    }
    ~BoxesOnScreen() { setMessagePresenter(mPrevious); }
    BoxesOnScreen(const BoxesOnScreen&) = delete;
    BoxesOnScreen& operator=(const BoxesOnScreen&) = delete;

  private:
    static QMessageBox::StandardButton buttonOf(MsgResult answer) {
        switch (answer) {
            case MsgResult::Yes:
                return QMessageBox::Yes;
            case MsgResult::No:
                return QMessageBox::No;
            case MsgResult::Cancel:
                return QMessageBox::Cancel;
            default:
                return QMessageBox::Ok;
        }
    }

    MessagePresenter mPrevious;
    int mShown = 0;
};

}  // namespace qe::test
