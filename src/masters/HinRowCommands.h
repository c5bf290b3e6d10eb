// The item screen's row tools in row-select mode: the range and all selections, and the
// dialogs of the bulk tools with what each is given and what the screen does after them.
#pragma once
#include <QObject>
#include <vector>

#include "hin/HinRowTools.h"

namespace qe::masters {

class TFrmHin;
enum class HinRowTool;

class HinRowCommands : public QObject {
    Q_OBJECT
  public:
    // Serves the screen's row tools from now on; a child of the screen.
    explicit HinRowCommands(TFrmHin& screen);

    void Run(HinRowTool tool);
    // "範囲指定": true when the range selected a row.
    bool RangeSelect();
    void SelectAllRows();
    // The codes of the selected rows, in the grid's order.
    std::vector<int> SelectedCodes() const;
    HinRowTools& Tools() { return mTools; }

  private:
    void selectRows(int first, int last);
    void paste();
    void bulk(HinRowTool tool);
    void rangeTool(HinRowTool tool);

    TFrmHin& mScreen;
    HinRowTools mTools;
};

}  // namespace qe::masters
