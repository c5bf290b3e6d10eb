// Gives the keyboard back after a modal dialog: the window that was active is activated again
// by the program itself (without a window manager nothing else does) and the widget that had
// the focus, or its nearest surviving parent, takes it again.
#pragma once
#include <QObject>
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

// A window opened from a line of another (the set editor from the item grid) takes the
// keyboard at once: while it is the active window, the keys the window system still sends to
// the window behind it (typed while it opened) go to its focused widget instead.
class KeysFollowActive : public QObject {
  public:
    // For window, opened from behind.
    KeysFollowActive(QWidget* window, QWidget* behind);
    ~KeysFollowActive() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> mWindow;
    QPointer<QWidget> mBehind;
};

}  // namespace qe
