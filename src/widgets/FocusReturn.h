// Gives the keyboard back after a modal dialog: the window that was active is activated again
// by the program itself (without a window manager nothing else does) and the widget that had
// the focus, or its nearest surviving parent, takes it again.
#pragma once
#include <QPointer>
#include <QWidget>
#include <vector>

namespace qe {

class FocusReturn {
  public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

  private:
    QPointer<QWidget> mWindow;
    std::vector<QPointer<QWidget>> mChain;  // the focused widget, then its parents
};

}  // namespace qe
