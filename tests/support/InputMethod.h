// What an input method does with a widget: it asks whether the widget takes composed text as the
// widget takes the focus (and again when told the answer changed), and composes into it.
#pragma once
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QString>

namespace qe::test {

// The answer an input method such as ibus reads: false sends the keys past the input method.
inline bool TakesInputMethod(QObject* widget) {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(widget, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// Text typed through an input method in kana mode: shown as a composition, then committed, both
// sent where the composition began (a grid opens its cell editor on the composition and hands
// the commit on to it).
inline void ComposeAndCommit(QObject* target, const QString& text) {
    QInputMethodEvent composing(text, {});
    QCoreApplication::sendEvent(target, &composing);
    QInputMethodEvent committed;
    committed.setCommitString(text);
    QCoreApplication::sendEvent(target, &committed);
}

}  // namespace qe::test
