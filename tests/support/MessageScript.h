// Records every message shown during a test and answers each from a script; when the script
// runs out, the first button of the box answers.
#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Msg.h"
#include "support/QtPrint.h"

namespace qe::test {

struct ShownMessage {
    MsgKind kind;
    QString text;
    MsgButtons buttons;
    // The widget that had the keyboard as the box came up, and whether it was on the screen
    // (a widget on a page behind another is not).
    QPointer<QWidget> focus;
    bool focusShown = false;
};

class MessageScript {
  public:
    MessageScript();
    ~MessageScript();
    MessageScript(const MessageScript&) = delete;
    MessageScript& operator=(const MessageScript&) = delete;

    // Answers, in order, for the next boxes that are shown.
    MessageScript& answer(MsgResult r) {
        mAnswers.push_back(r);
        return *this;
    }
    // Answers the boxes that the answers above leave unanswered, in place of the first button.
    MessageScript& otherwise(std::function<MsgResult(MsgButtons)> answer) {
        mOtherwise = std::move(answer);
        return *this;
    }
    const std::vector<ShownMessage>& shown() const { return mShown; }
    QStringList texts() const;
    void clear() { mShown.clear(); }

  private:
    std::deque<MsgResult> mAnswers;
    std::function<MsgResult(MsgButtons)> mOtherwise;
    std::vector<ShownMessage> mShown;
    MessagePresenter mPrevious;
};

}  // namespace qe::test
