/*
 * Cuts links in two passes: first those from each descendant to the object, then those from the
 * application to the object and its descendants.
 */
#include "widgets/Teardown.h"

#include <QCoreApplication>
#include <QObject>

namespace qe {

void DetachFromEvents(QObject* self) {
    QList<QObject*> all = self->findChildren<QObject*>();
    for (QObject* child : all) {
        child->removeEventFilter(self);
        QObject::disconnect(child, nullptr, self, nullptr);
    }
    self->removeEventFilter(self);
    // Added after the first loop, so that loop handles descendants alone.
    all.append(self);
    if (QCoreApplication* app = QCoreApplication::instance())
        for (QObject* o : all) {
            app->removeEventFilter(o);
            QObject::disconnect(app, nullptr, o, nullptr);
        }
}

}  // namespace qe
