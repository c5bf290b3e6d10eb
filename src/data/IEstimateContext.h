// The open estimate as the code below the window sees it (calculation engine, file writers,
// exports): the estimate window implements it, tests implement it without a window.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "data/ZaiGridView.h"

namespace qe {

namespace db {
class Table;
}

// One column of the estimate window's line grid, in display order.
struct GridColumnState {
    QString fieldName;
    int width = 0;  // pixels at 96 dots per inch
    bool readOnly = false;
    int32_t color = 0;      // TColor
    int32_t fontColor = 0;  // TColor
    int titleAlign = 0;     // 0 left, 1 right, 2 centre
};

// Window state that an estimate file carries in its first header record and hands back on
// reading (the main window applies it to the new estimate window).
struct EstimateEditorState {
    int TreeViewSW = 0;  // 1: the construction-item tree is hidden
    int MeiPatNo = 0;    // line display pattern: 1, 2, 4, 11 to 15
    QString gMem1Str;    // captions of memo tabs 1 and 2
    QString gMem2Str;
    // The line grid of a file that carries the window's grid (versions 4 and 3): the columns
    // the window shows, whole; empty when the file holds none.
    std::vector<GridColumnState> gridColumns;
};

class IEstimateContext {
  public:
    virtual ~IEstimateContext() = default;

    // The estimate's key in the work tables: the window's name ("FrmMis", "FrmMis_1" ...).
    virtual QString misNo() const = 0;
    // The window's cursors: the header on the estimate's row, its lines (the current row is
    // the current line), its construction items, its save history.
    virtual db::Table& TblKen() = 0;
    virtual db::Table& TblMei() = 0;
    virtual db::Table& TblKbn() = 0;
    virtual db::Table& TblMLog() = 0;
    // Construction items chosen for the material summary; empty means all.
    virtual QStringList ZaiKNos() const = 0;
    virtual EstimateEditorState editorState() const = 0;
    virtual std::vector<GridColumnState> gridColumns() const = 0;
    // Window title + " " + "mmdd_hhnnss" of opening; "~=..." for work and transient files.
    virtual QString BackUpFName() const = 0;

    // ---- Calculation engine ----
    // The engine reads the tax rate fZRitsu and the tax rounding fZHasu from the current row
    // of TblKen(); what it changed comes back in its results, and the window repaints.

    // The material-summary grid as the window shows it; empty without one.
    virtual ZaiGridView ZaiGridShown() const { return {}; }

    // ---- Construction-item tree ----
    // The top node of the window's tree; nullptr when it has none.
    virtual class ITreeNode* TreeTopNode() { return nullptr; }
};

}  // namespace qe
