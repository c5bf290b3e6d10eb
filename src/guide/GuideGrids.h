// The two kinds of list the guide windows show: a grid of repeated panels (a code and one or
// two name lines per record, current panel in its own text colour, records running down then
// across) and a read-only item grid whose columns the user may move and resize. Both move one
// record per wheel step, choose on Enter or a double click and give the focus away on Esc.
#pragma once
#include <QColor>
#include <QListView>
#include <QTableView>
#include <functional>
#include <vector>

#include "guide/ZaiColLayout.h"

namespace qe {

class PanelGrid : public QListView {
    Q_OBJECT
  public:
    explicit PanelGrid(QWidget* parent = nullptr);

    // The model's columns 0, 1 and 2 are the code, the name and the second name line.
    int ColCount() const { return mColCount; }
    void SetColCount(int count);
    int RowCount() const { return mRowCount; }
    void SetRowCount(int count);
    // Widths and positions of the panel texts, in pixels.
    int CodeWidth() const { return mCodeWidth; }
    void SetCodeWidth(int width);
    void SetTwoLines(bool on);
    bool TwoLines() const { return mTwoLines; }
    // The height of one text line of a panel, with its 2-pixel gap.
    int LineHeight() const;
    int PanelHeight() const { return LineHeight() * (mTwoLines ? 2 : 1); }

    QColor SelectColor = Qt::yellow;
    QColor FontColor = Qt::white;

    int CurrentRow() const;
    void SetCurrentRow(int row);

    std::function<void()> OnChoose, OnEscape;
    std::function<void(int row)> OnRowChanged;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    friend class PanelDelegate;
    void relayout();
    int mColCount = 1, mRowCount = 4, mCodeWidth = 40;
    bool mTwoLines = false;
};

class ItemGrid : public QTableView {
    Q_OBJECT
  public:
    explicit ItemGrid(QWidget* parent = nullptr);
    ~ItemGrid() override;

    // The columns in their present order, and setting them (the model's columns are the
    // item fields in ItemColumns order).
    std::vector<GridColumnLayout> Layout() const;
    void ApplyLayout(const std::vector<GridColumnLayout>& columns);

    int CurrentRow() const;
    void SetCurrentRow(int row);

    std::function<void()> OnChoose, OnEscape;
    std::function<void(int row)> OnRowChanged;
    std::function<void()> OnLayoutMouseUp;  // a left-button release on the titles or cells
    std::function<void(int column)> OnTitleClick;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    std::vector<int> mHiddenWidths;  // a hidden section reports no width of its own
};

}  // namespace qe
