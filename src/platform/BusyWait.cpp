/*
 * Keeps a one-way cancel flag: signalled once, then thrown at each later check.
 */
#include "platform/BusyWait.h"

#include "platform/Msg.h"

namespace qe {

void BusyWait::Cancel() {
    if (mCancelled) return;
    mCancelled = true;
    emit Cancelled();
}

void BusyWait::StopIfCancelled() const {
    if (mCancelled) throw SilentAbort{};
}

}  // namespace qe
