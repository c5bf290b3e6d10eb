// A node of the construction-item tree as the data module builds it, so that the tree is
// filled the same way in the estimate window (over a QTreeWidget) and in tests (in memory).
#pragma once
#include <QString>

namespace qe {

class ITreeNode {
  public:
    virtual ~ITreeNode() = default;
    // Appends a child node with the text and returns it; the tree owns it.
    virtual ITreeNode* AddChild(const QString& text) = 0;
    virtual void DeleteChildren() = 0;
    virtual void SetImageIndex(int index) = 0;
    virtual void SetSelectedIndex(int index) = 0;
    // The construction item the node stands for, kept beside its text.
    virtual void SetKouNo(int kouNo) { (void)kouNo; }
};

}  // namespace qe
