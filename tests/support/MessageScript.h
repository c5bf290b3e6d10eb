// Records every message shown during a test and answers each from a script; when the script
// runs out, the first button of the box answers.
#pragma once
#include <QString>
#include <deque>
#include <vector>

#include "platform/Msg.h"
#include "support/QtPrint.h"

namespace qe::test {

struct ShownMessage {
    MsgKind kind;
    QString text;
    MsgButtons buttons;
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
    const std::vector<ShownMessage>& shown() const { return mShown; }
    QStringList texts() const;
    void clear() { mShown.clear(); }

  private:
    std::deque<MsgResult> mAnswers;
    std::vector<ShownMessage> mShown;
    MessagePresenter mPrevious;
};

}  // namespace qe::test
