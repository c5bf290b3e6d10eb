/*
 * Runs the item screen's row tools. The screen passes a tool to Run, which works out the selected
 * rows, turns them into item codes and hands those to mTools or to a dialog. The grid's selection
 * is the shared state: the range and all tools set it, and the copying, cutting and bulk tools
 * read it back through SelectedCodes. Several code paths rely on a class being the item code
 * divided by 1000.
 */
#include "masters/HinRowCommands.h"

#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <algorithm>

#include "db/TableModel.h"
#include "db/TableScope.h"
#include "hin/HinClip.h"
#include "masters/Hinpst.h"
#include "masters/QEHani.h"
#include "masters/QEHin.h"
#include "masters/Replace1.h"
#include "masters/TanHen5.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

HinRowCommands::HinRowCommands(TFrmHin& screen)
    : QObject(&screen), mScreen(screen), mTools(screen.Master) {
    mScreen.OnRowTool = [this](HinRowTool tool) { Run(tool); };
    mScreen.RefreshToolButtons();
}

void AttachRowCommands(TFrmHin& screen) {
    // The screen is the QObject parent and deletes the object, so no pointer is kept here.
    new HinRowCommands(screen);
}

void HinRowCommands::Run(HinRowTool tool) {
    if (!mScreen.TblHin.Active()) return;
    TQEGrid* grid = mScreen.DBGrd5;
    switch (tool) {
        case HinRowTool::Range: RangeSelect(); return;
        case HinRowTool::SelectAll: SelectAllRows(); return;
        case HinRowTool::Copy: {
            const std::vector<int> codes = SelectedCodes();
            if (!codes.empty()) mTools.Copy(codes);
            return;
        }
        // Delete is a cut that asks first: after the confirmation it falls through and removes the
        // rows by the same mTools.Cut.
        case HinRowTool::Delete:
            if (mScreen.TblHin.IsEmpty()) return;
            if (Msg::confirm(u"明細を削除しますか？"_s) == MsgResult::No) return;
            [[fallthrough]];
        case HinRowTool::Cut: {
            const std::vector<int> codes = SelectedCodes();
            if (codes.empty()) return;
            mTools.Cut(codes);
            grid->ClearRowSelection();
            return;
        }
        case HinRowTool::Paste: paste(); return;
        case HinRowTool::Undo:
            // While a row is being edited, undo goes to the grid; the row tools' own undo runs
            // only outside an edit.
            if (mScreen.TblHin.Editing()) {
                grid->Undo();
                return;
            }
            mTools.Undo();
            grid->ClearRowSelection();
            return;
        case HinRowTool::Tanka:
        case HinRowTool::Genka:
        case HinRowTool::Teika:
        case HinRowTool::Kake:
        case HinRowTool::Replace: bulk(tool); return;
        case HinRowTool::CodeMove:
        case HinRowTool::Clear: rangeTool(tool); return;
    }
}

// Adds rows first to last, both included, to the selection without clearing it, so a caller that
// wants only these rows clears first. A reversed range selects nothing.
void HinRowCommands::selectRows(int first, int last) {
    QItemSelectionModel* sel = mScreen.DBGrd5->selectionModel();
    db::TableModel* model = mScreen.ModHin;
    if (!sel || first > last) return;
    const QItemSelection range(model->index(first, 0), model->index(last, std::max(0, model->columnCount() - 1)));
    sel->select(range, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool HinRowCommands::RangeSelect() {
    // Row-select mode is switched on before the dialog opens and stays on when the dialog is
    // cancelled.
    if (!mScreen.RowSelect()) mScreen.SetRowSelect(true);
    TFrmHani2 dialog(&mScreen);
    dialog.BunCD = mScreen.ChosenClass();
    if (RunModal(dialog) != QDialog::Accepted) return false;
    const int start = dialog.StartCode(), end = dialog.EndCode();
    mScreen.DBGrd5->ClearRowSelection();
    db::TableModel* model = mScreen.ModHin;
    const db::QuietControls quiet(mScreen.TblHin);
    int first = -1;
    const int rows = model->rowCount();
    int row = 0;
    // The scan counts on rows in ascending fCD order, since it stops at the first code past the
    // end. With codes 1001, 1003, 1005, 1010 and the range 1002 to 1005, first becomes 1, the loop
    // breaks at row 3, and rows 1 to 2 are selected.
    for (; row < rows; ++row) {
        const int code = model->Value(row, u"fCD"_s).toInt();
        if (code > end) break;
        if (code >= start && first < 0) first = row;
    }
    // The old selection is already gone here, so a range without items leaves nothing selected.
    if (first < 0) return false;
    selectRows(first, row - 1);
    return true;
}

void HinRowCommands::SelectAllRows() {
    if (mScreen.TblHin.IsEmpty()) return;
    const WaitCursor wait;
    selectRows(0, mScreen.ModHin->rowCount() - 1);
}

std::vector<int> HinRowCommands::SelectedCodes() const {
    std::vector<int> codes;
    for (const int row : mScreen.DBGrd5->SelectedRows()) {
        const QVariant code = mScreen.ModHin->Value(row, u"fCD"_s);
        // Rows without a code are left out, so the list can be shorter than the selection.
        if (code.isValid() && !code.isNull()) codes.push_back(code.toInt());
    }
    return codes;
}

void HinRowCommands::paste() {
    const QFileInfo clip(HinWorkFile(u"temphin.dat"_s));
    // Without a filled clipboard file there is nothing to paste, and the dialog does not open.
    if (!clip.exists() || clip.size() == 0) return;
    TFrmHpt dialog(&mScreen, mTools);
    db::Table& items = mScreen.TblHin;
    // The code after the current item's is proposed as the start: on item 12005 the field shows
    // 12006.
    if (!items.IsEmpty() && !items.Eof() && !items.FieldByName(u"fCD"_s).IsNull())
        dialog.eStrHin->setText(QString::number(items.FieldByName(u"fCD"_s).AsInteger() + 1));
    const int shown = mScreen.ChosenClass();
    if (RunModal(dialog) != QDialog::Accepted) return;
    mScreen.DBGrd5->ClearRowSelection();
    const int last = mTools.LastCode();
    // When the last pasted code lies outside the chosen class, the combo goes back to its first
    // entry before the key is looked up. With class 12 chosen and last code 13005, 13005 / 1000 =
    // 13 differs from 12.
    if (shown != 0 && last / 1000 != shown) {
        mScreen.Combo1->setCurrentIndex(0);
        mScreen.Combo1Change();
    }
    mScreen.UndoSw = 1;
    if (last != 0 && items.FindKey({last})) mScreen.ModHin->Reload();
}

void HinRowCommands::bulk(HinRowTool tool) {
    TQEGrid* grid = mScreen.DBGrd5;
    // Called from cell mode, the tool asks for a range first and stops if that is cancelled or
    // holds no item.
    if (mScreen.RowToolFromCellMode && !RangeSelect()) return;
    std::vector<int> codes = SelectedCodes();
    // With nothing selected the current row serves, and it is selected so that the grid shows what
    // the tool will work on.
    if (codes.empty()) {
        const int row = mScreen.ModHin->CurrentRow();
        if (row >= 0) selectRows(row, row);
        codes = SelectedCodes();
    }
    if (codes.empty()) return;
    std::unique_ptr<QDialog> dialog;
    switch (tool) {
        case HinRowTool::Tanka: dialog = std::make_unique<TFrmTan5>(&mScreen, mTools, codes, PriceTarget::Tanka); break;
        case HinRowTool::Genka: dialog = std::make_unique<TFrmTan5>(&mScreen, mTools, codes, PriceTarget::Genka); break;
        case HinRowTool::Teika: dialog = std::make_unique<TFrmTan5>(&mScreen, mTools, codes, PriceTarget::Teika); break;
        case HinRowTool::Kake: dialog = std::make_unique<TFrmKake1>(&mScreen, mTools, codes); break;
        default: dialog = std::make_unique<TFrmRpl>(&mScreen, mTools, codes); break;
    }
    RunModal(*dialog);
    // The selection is cleared whether the dialog was accepted or cancelled.
    grid->ClearRowSelection();
}

void HinRowCommands::rangeTool(HinRowTool tool) {
    // The start values are reversed on purpose: high stays 0 when no code is selected, and the
    // dialog's fields are then not filled in.
    int low = 99999, high = 0;
    if (!mScreen.RowToolFromCellMode) {
        for (const int code : SelectedCodes()) {
            low = std::min(low, code);
            high = std::max(high, code);
        }
        // The proposed range is kept within the lowest code's class. Codes 12003, 12040 and 13001
        // give low 12003 and high 13001; as 13 > 12, high becomes 12 * 1000 + 999 = 12999.
        if (high > 0 && high / 1000 > low / 1000) high = low / 1000 * 1000 + 999;
    }
    std::unique_ptr<TFrmHani2> dialog;
    if (tool == HinRowTool::CodeMove)
        dialog = std::make_unique<TFrmHani3>(&mScreen, mTools);
    else
        dialog = std::make_unique<TFrmHani4>(&mScreen, mTools);
    dialog->BunCD = mScreen.ChosenClass();
    if (high > 0) {
        dialog->eStrHin->setText(QString::number(low));
        dialog->eEndHin->setText(QString::number(high));
    }
    RunModal(*dialog);
    if (tool == HinRowTool::Clear) mScreen.DBGrd5->ClearRowSelection();
}

}  // namespace qe::masters
