// A private program folder of one run of a tool, in the temporary folder: named after the tool
// and the run's process, held by the program's single-instance lock while the run lasts and
// removed when it ends. A run killed before its end leaves its folder; the next run of the same
// tool removes it.
#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/SingleInstance.h"

namespace qe::tools {

class ToolScratch {
  public:
    // First removes the folders of runs of tool whose process is gone.
    explicit ToolScratch(const QString& tool);
    ToolScratch(const ToolScratch&) = delete;
    ToolScratch& operator=(const ToolScratch&) = delete;

    bool isValid() const { return mDir.isValid() && mLock && mLock->isHeld(); }
    QString path() const { return mDir.path(); }

  private:
    QTemporaryDir mDir;
    std::unique_ptr<SingleInstance> mLock;  // released before the folder goes
};

// Removes the folders that runs of tool left in the temporary folder and whose process is
// gone. Never a folder whose run goes on, another user's, a link, or one of another name.
void RemoveLeftScratch(const QString& tool);

}  // namespace qe::tools
