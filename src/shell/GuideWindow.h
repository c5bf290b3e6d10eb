// A guide window (code guide 1, material guide 2) as the main window sees it; the guides are
// made in guide/, which the main window reaches only through a factory.
#pragma once
#include <functional>
#include <optional>

class QWidget;

namespace qe {

class IGuideWindow {
  public:
    virtual ~IGuideWindow() = default;
    virtual QWidget* window() = 0;
    virtual int itemColumnCount() const { return 0; }  // the material guide's item grid
    // A master was edited: a guide that lists it (by the code guide's list number) reads
    // it again, and stands on the row of code when one is given.
    virtual void ReloadList(int list, std::optional<int> code) {
        (void)list;
        (void)code;
    }
};
using GuideFactory = std::function<IGuideWindow*(QWidget* owner)>;

}  // namespace qe
