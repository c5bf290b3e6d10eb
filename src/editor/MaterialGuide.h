// The material guide as the estimate window drives it: code entry's outcome says what it shows
// (the class list, a class, an item, a part-number search) and the window moves it there.
// guide/ implements it.
#pragma once
#include <QString>
#include <vector>

namespace qe {

class IMaterialGuide {
  public:
    virtual ~IMaterialGuide() = default;
    virtual bool Visible() const { return false; }
    // 0: the class list; a class (1 to 90) or an item code: that class, on the item.
    virtual void DisplayMod(int mode) { (void)mode; }
    // F1 on the code column: the guide is shown and its visible list takes the focus.
    virtual void ShowList() {}
    // F5 on the code column in item-code mode: the guide's button SpChg switches its view.
    virtual void SpChgClick() {}
    // The item master changed under the guide: its item table and open item lists re-read.
    virtual void RefreshItems() {}
    // Searches the part numbers that begin with text and lists them; the codes found.
    virtual std::vector<int> SearchHinban(const QString& text) = 0;
};

}  // namespace qe
