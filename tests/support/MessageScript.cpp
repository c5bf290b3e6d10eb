/*
 * Stands in for the program's message presenter while the object lives. Destruction puts back the
 * presenter found at construction, so nested scripts must end in reverse order.
 */
#include "support/MessageScript.h"

#include <QApplication>
#include <QStringList>

namespace qe::test {

MessageScript::MessageScript() {
    mPrevious = setMessagePresenter([this](MsgKind k, const QString& t, MsgButtons b) {
        QWidget* focus = QApplication::focusWidget();
        mShown.push_back({k, t, b, focus, focus && focus->isVisible()});
        if (!mAnswers.empty()) {
            MsgResult r = mAnswers.front();
            mAnswers.pop_front();
            return r;
        }
        // Reached only once the queued answers are used up; the callback sees which buttons were
        // offered.
        if (mOtherwise) return mOtherwise(b);
        return (b == MsgButtons::Ok || b == MsgButtons::OkCancel) ? MsgResult::Ok : MsgResult::Yes;
    });
}

MessageScript::~MessageScript() {
    setMessagePresenter(mPrevious);
}

QStringList MessageScript::texts() const {
    QStringList l;
    for (const auto& m : mShown) l << m.text;
    return l;
}

}  // namespace qe::test
