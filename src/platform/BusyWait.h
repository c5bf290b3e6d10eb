// A long step that a window runs under its busy window: while the step waits for a child
// process, the thread's events go on being processed (the window repaints; the busy window,
// modal, keeps other input away) and the busy window's cancel ends the child. A step given no
// BusyWait waits without processing events, as tools and tests that drive the engine do.
#pragma once
#include <QObject>

namespace qe {

class BusyWait : public QObject {
    Q_OBJECT
  public:
    // The busy window's cancel: the child under way ends and the step stops with SilentAbort.
    void Cancel();
    bool IsCancelled() const { return mCancelled; }
    // SilentAbort once cancelled: a step calls it between its parts.
    void StopIfCancelled() const;

  signals:
    void Cancelled();

  private:
    bool mCancelled = false;
};

}  // namespace qe
