// The data grid of every editable table view: a table view over a cursor model with the two
// modes of the line grid (row-select browsing and cell editing), the menus' edit commands
// reaching the cell editor, a settable editor colour and the mouse wheel as Up and Down keys.
// While editing, rows are added as in any data-aware grid: Down on the last row posts it and
// appends a new one, Up or Down leaves an untouched new row again, Esc cancels the row. Right
// and Left leave a cell just entered or from the end or start of its text.
#pragma once
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

#include "db/TableModel.h"
#include "widgets/ImeMode.h"

namespace qe {

// A column of the grid: what the model shows and how the view draws it.
struct GridColumn {
    QString field;
    QString title;
    int width = 64;  // pixels on screen
    bool readOnly = false;
    int32_t color;           // TColor of the cells
    int32_t fontColor;       // TColor of the cells' text
    int titleAlign = 2;      // 0 left, 1 right, 2 centre
    int32_t titleColor;      // TColor of the title
    int32_t titleFontColor;  // TColor of the title's text
    bool bold = false;
    bool rightAligned = false;        // numbers
    ImeMode ime = ImeMode::DontCare;  // the cell editor's, and the grid's while it is current
    // A half-width text (a postal code, a telephone number, a mail address): letters, digits
    // and signs composed or pasted in full width come in as ASCII.
    bool halfWidth = false;
    QString hint;                     // shown through OnHint when the column becomes current
    // Choices the cell's editor offers in a list that opens when the user asks for it.
    QStringList pickList;
    // A button at the editor's right end ("..."): runs this, with the cursor on the cell.
    std::function<void()> onEllipsis;
    // A read-only column with what the value of `field` names elsewhere.
    std::function<QString(const db::Field& key)> lookup;
    GridColumn();
    Qt::Alignment alignment() const;
};

class TQEGrid : public QTableView {
    Q_OBJECT
  public:
    explicit TQEGrid(QWidget* parent = nullptr);
    ~TQEGrid() override;
    using QTableView::edit;

    void SetModel(db::TableModel* model);
    db::TableModel* Model() const { return mModel; }

    // Columns in display order; widths are screen pixels.
    void SetColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& Columns() const { return mColumns; }
    int ColumnCount() const { return int(mColumns.size()); }
    // The column's width as the user left it.
    int ColumnWidth(int column) const { return columnWidth(column); }
    int FindColumn(const QString& field) const;  // -1 when no column shows the field
    // A column's cells become read-only or editable again; an editor open in it closes.
    void SetColumnReadOnly(int column, bool readOnly);
    // Title colours of a column: background and text (TColor).
    void SetTitleColors(int column, int32_t color, int32_t fontColor);

    // Ctrl+Delete deletes the current row, asking "レコードを削除しますか？" first while this is
    // on (the default).
    void SetConfirmDelete(bool on) { mConfirmDelete = on; }
    bool ConfirmDelete() const { return mConfirmDelete; }

    // dgEditing on: cells are edited, one cell selected; off: row-select browsing with several
    // rows selectable.
    void SetEditing(bool editing);
    bool Editing() const { return mEditing; }
    // dgAlwaysShowEditor: the cell editor opens as soon as a cell becomes current.
    void SetAlwaysShowEditor(bool on);
    bool AlwaysShowEditor() const { return mAlwaysShowEditor; }

    // The column a row is entered on while no cell is current (a fresh grid, a reset model):
    // by default the second, since the line grid's first column numbers the lines.
    void SetStartColumn(int column) { mStartColumn = column; }
    // Every new row (appended, inserted, begun in an empty grid) starts on the start column,
    // as the master editors enter a row by its code.
    void SetNewRowsAtStart(bool on) { mNewRowsAtStart = on; }

    // The current column (SelectedIndex) and its field; -1 and empty when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    QString SelectedField() const;
    // The rows selected in row-select browsing.
    std::vector<int> SelectedRows() const;
    void ClearRowSelection();
    // The rows chosen are let go and the cursor is drawn as the grid's mode draws it: its row
    // selected while the grid browses, its cell while it edits.
    void SelectCursorOnly();

    // The in-place editor: EditorColor paints its background when one exists.
    QColor EditorColor() const { return mEditorColor; }
    void SetEditorColor(const QColor& color);
    bool EditorMode() const;
    // Hands the in-place editor's text to the field now and closes the editor, so that a key
    // handler sees the field's rules run before the key moves the cursor. A refused text keeps
    // the editor open on its cell, selected for correction: false then.
    bool CommitEditor();
    QLineEdit* InplaceEditor() const { return EditorMode() ? mEditor.data() : nullptr; }
    // The cell the open editor edits; invalid when none is open. It is always on the model's
    // current row: an editor left behind by a move of the cursor is closed.
    QModelIndex EditorIndex() const {
        return InplaceEditor() ? QModelIndex(mEditorIndex) : QModelIndex();
    }
    // Hands the open editor's text to its field as a post takes it, the editor staying open on
    // its cell; false when the field refused it (its rule said why, the text stays selected).
    bool TakeEditorText();
    // A value chosen elsewhere (a guide) for the current row's field: it replaces what the open
    // editor of that field holds, as typed, and goes to the field at once; without such an
    // editor it goes to the field. False when the field refused it.
    bool ChooseValue(const QString& field, const QString& text);
    // The open cell's editor shows the grid's own pop-up menu (customContextMenuRequested, at
    // the point of the viewport) instead of its text menu.
    void SetEditorMenu(bool on) { mEditorMenu = on; }
    // Gives the grid the keyboard: to its open cell editor when one stands open, which would
    // otherwise look open and take no key.
    void TakeKeyboard();
    // What closing the grid's window does with the row in editing: a typed text is handed
    // over, a new row nobody typed into (or whose typing Esc took back) is dropped, any other
    // row is posted. A refusal shows with the grid's page in front and the editor on the
    // refused field: false then, and the window stays.
    bool PostPendingRow();
    void CopyToClipBoard();
    void CutToClipBoard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;
    void ClearSelection();
    void SelectAll();
    int SelLength() const;
    // Typing moves no cursor: there is no search by the first letters of a row.
    void keyboardSearch(const QString& search) override;

    // Events of the data-aware grid. A key handler returns true when it took the key.
    std::function<bool(QKeyEvent&)> OnKeyDown;
    std::function<bool(QKeyEvent&)> OnKeyPress;  // typed characters
    std::function<void()> OnColEnter, OnColExit;
    // The hint of a column that becomes current (a status panel shows it); columns without a
    // hint leave it as it is.
    std::function<void(const QString&)> OnHint;
    // Sets the cell's colours and font before it is drawn the default way.
    std::function<void(QStyleOptionViewItem&, const QModelIndex&)> OnDrawColumnCell;
    std::function<void()> OnDblClick, OnCellClick, OnEnter, OnExit;
    std::function<void(QMouseEvent&)> OnMouseUp;

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void focusInEvent(QFocusEvent* event) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

  protected slots:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    class Delegate;
    class Header;
    friend class Delegate;
    friend class Header;
    bool runKeyHooks(QKeyEvent& event);
    bool rowKey(const QKeyEvent& event);
    bool cancelRow();
    bool cellKey(const QKeyEvent& event);
    void moveToCell(CursorAction action);
    void showRefused();
    bool insertOrDeleteKey(const QKeyEvent& event);
    bool firstRowKey(QKeyEvent& event);
    static bool pageKey(const QKeyEvent& event);
    void followCursor();
    void selectCurrentRow();
    // How the cursor is selected: a whole row while browsing, one cell while editing.
    QItemSelectionModel::SelectionFlags cursorSelection() const;
    void showLandingRow(bool wasEditing);
    void applyColumns();
    void takeColumnIme(const QModelIndex& current);
    // The column hooks of a column the cursor comes to: the last one's exit, then its enter.
    void enterColumn(const QModelIndex& current, bool exitPrevious);
    void showHint(const QModelIndex& current);
    void keepRefused();
    void reopenEditor();
    bool openEditor(const QModelIndex& index);
    // Closes the open editor without handing its text over, also in the middle of a commit.
    void dropEditor();
    void keepRowsCellOpen();
    // A grid that shows its editor always shows it on its current cell once the keyboard came to
    // the grid, or a post or a move from outside has settled, where the grid holds the keyboard.
    void showEditorLater();
    void showEditorAgain();
    // Whether the cell opens as soon as the cursor stands on it: the grid edits and opens its
    // cells as they are entered, none is open, and the cell is editable.
    bool opensByItself(const QModelIndex& i) const;
    // An editor the cursor's move left on another row is closed: its text was handed over by
    // the move's own post, or belongs to no row.
    void dropStaleEditor();
    // An open cell carried through a new layout of the columns.
    struct OpenCell {
        QString field;
        int row = -1;
        QString text;
        bool changed = false;
        bool modified = false, touched = false;
        int cursor = 0, selStart = -1, selLength = 0;
        bool focus = false;
    };
    // Closes the open cell of `field` (the cursor's, in the old columns) without a word, the
    // new columns in place and the model not yet reset; false when there is none to open again.
    bool putAsideOpenCell(const QString& field, OpenCell& cell);
    void reopenOpenCell(const OpenCell& cell);
    // The column edits the field itself (not read-only, no lookup).
    bool editsField(int column, const QString& field) const;
    // The first column that edits the field itself; -1 when none does.
    int editableColumn(const QString& field) const;

    db::TableModel* mModel = nullptr;
    std::vector<GridColumn> mColumns;
    QPointer<QLineEdit> mEditor;
    QPersistentModelIndex mEditorIndex;  // the cell mEditor edits
    // The open cell's editor put aside while the columns are laid out anew, to stand in its
    // field's new column with its own text, marks and undo.
    QPointer<QLineEdit> mParked;
    bool mRelayout = false;  // an open cell is being carried through a new layout
    QColor mEditorColor;
    bool mEditing = false;
    bool mAlwaysShowEditor = false;
    const QEvent* mHookedEvent = nullptr;  // the editor's key whose hooks have run
    const QEvent* mResent = nullptr;       // a key the grid sends itself, its hooks run
    bool mInFocus = false;
    bool mFollowing = false;
    int mHintColumn = -1;  // the column whose hint was shown last
    int mEnteredColumn = -1;  // the column whose enter hook ran last
    bool mMovingToCell = false;  // the model is asked to follow the cursor to a clicked row
    bool mEnterAfterMove = false;  // the focus came back meanwhile: the enter hook is owed
    bool mConfirmDelete = true;
    int mStartColumn = 1;
    bool mNewRowsAtStart = false;
    // The field refused the text of this editor: it stays open instead of closing.
    QPointer<QWidget> mRefused;
    bool mCommitting = false;
    QPointer<QWidget> mCommitted;  // the editor whose text is being committed
    bool mTaking = false;  // the open editor's text is being handed over
    bool mApplying = false;
    // A refused post named this column's field: the editor reopens there.
    int mRefusedColumn = -1;
    bool mRowKeys = false;  // the grid itself posts or moves the row
    bool mShowingRefusal = false;  // PostPendingRow brings a refusal to front
    int mMovingColumn = -1;  // the column of the cell the cursor is moving to
    int mResetColumn = -1;   // the current column when the rows were last read anew
    int mLayoutColumn = -1;  // where the current field stands in a new layout of the columns
    bool mSelectRow = false;  // browsing began: the current row is to be shown selected
    bool mShowLater = false;  // showEditorAgain is on its way
    bool mLettingGo = false;  // the grid takes the keyboard from a cell about to go
    bool mEditorMenu = false;
};

}  // namespace qe
