#include "shell/QEApplication.h"

#include "platform/Msg.h"

namespace qe {

bool QEApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The interrupted action is abandoned; nothing is rolled back here.
        reportCurrentException();
        return false;
    }
}

}  // namespace qe
