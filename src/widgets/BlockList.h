// The chosen-columns lists of the column dialogs: the selected entries move as one block, up,
// down or dropped on another entry, and stay selected.
#pragma once
#include <QListWidget>
#include <functional>

namespace qe {

// One step up (before the entry above the first selected) or down (after the first unselected
// entry that follows the first selected); false when nothing moved.
bool MoveSelectedBlock(QListWidget& list, bool up);
// The selected entries go after `target` when the first of them stood above it, else before
// it; nothing when the target is missing or selected itself.
bool DropSelectedBlockOn(QListWidget& list, QListWidgetItem* target);

// A list whose drags within itself end in OnDropOn with the entry under the pointer (marked
// while dragging) instead of the list's own move.
class TBlockList : public QListWidget {
  public:
    explicit TBlockList(QWidget* parent = nullptr);
    std::function<void(QListWidgetItem* target)> OnDropOn;

  protected:
    void dropEvent(QDropEvent* event) override;
};

}  // namespace qe
