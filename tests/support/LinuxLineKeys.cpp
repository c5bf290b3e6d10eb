/*
 * Event filter that claims the two keys at ShortcutOverride, then edits on the KeyPress that
 * follows.
 */
#include "support/LinuxLineKeys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace qe::test {

namespace {

bool bound(const QKeyEvent& k) {
    // The keypad flag is ignored, but Shift or Alt held as well breaks the equality.
    return (k.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
           (k.key() == Qt::Key_U || k.key() == Qt::Key_D);
}

QLineEdit* editOf(QObject* field) {
    // A combo box that isn't editable returns null here, and the filter then lets the event
    // through.
    if (auto* box = qobject_cast<QComboBox*>(field)) return box->lineEdit();
    return qobject_cast<QLineEdit*>(field);
}

}  // namespace

LinuxLineKeys::LinuxLineKeys(QWidget* field) : mField(field) {
    field->installEventFilter(this);
}

LinuxLineKeys::~LinuxLineKeys() {
    if (mField) mField->removeEventFilter(this);
}

bool LinuxLineKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != mField || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    QLineEdit* edit = editOf(watched);
    if (!edit || !bound(*k)) return false;
    // An accepted override makes Qt deliver the key as a KeyPress instead of firing the window's
    // shortcut.
    k->accept();
    if (type == QEvent::KeyPress && !edit->isReadOnly()) {
        if (k->key() == Qt::Key_U) {
            edit->selectAll();
            edit->cut();
        } else {
            edit->del();
        }
    }
    return true;
}

}  // namespace qe::test
