// The numeric edit of the dialogs: it keeps a raw number text ("-1234.5"), shows it formatted
// (separators, fixed decimals, marks), takes only keys that keep a valid number within its
// digit limits and its width, edits at the end only, and selects all or nothing. One step of
// undo, the clipboard and a Japanese context menu of its own.
#pragma once
#include <QString>
#include <QWidget>

class QMenu;

namespace qe::numedit {

struct Limits {
    int integerLength = 9;
    int decimalLength = 3;
    bool minus = true;
};
// The longest valid number at the start of text: digits, one point and a leading sign,
// separators dropped, cut to the limits (an integer part over its limit empties the text).
QString Clean(QStringView text, const Limits& limits);
// Zeros before the integer digits go ("007" 7, "000" 0); a leading point gets "0" (".5" 0.5).
QString StripLeadingZeros(const QString& raw);

struct Display {
    bool comma = true;
    bool decimalFixed = false;
    bool integerFixed = false;
    int decimalLength = 3;
    QString leftMark, rightMark;
};
QString DisplayText(const QString& raw, const Display& display);

}  // namespace qe::numedit

class TSaNumEdit : public QWidget {
    Q_OBJECT
  public:
    enum class Align { Left, Right, Center };
    enum class VAlign { Top, Bottom, Center };
    enum Option : unsigned { eoMinusOnly = 1, eoArrowUp = 2, eoArrowDown = 4, eoAutoWidthSize = 8 };

    explicit TSaNumEdit(QWidget* parent = nullptr);

    // The raw number. Setting it cleans the text and drops leading zeros; no change signal.
    QString Text() const { return mText; }
    void SetText(const QString& text);
    // The text as shown.
    QString ValText() const { return mValText; }

    Align Alignment() const { return mAlign; }
    void SetAlignment(Align a);
    VAlign VertAlignment() const { return mVAlign; }
    void SetVertAlignment(VAlign a);
    bool ArrowFocusMove = false;
    bool AutoSelect = true;
    bool AutoSize() const { return mAutoSize; }
    void SetAutoSize(bool on);
    bool BorderSingle() const { return mBorder; }
    void SetBorderSingle(bool on);
    void SetMargins(int top, int bottom, int left, int right);  // negative values are ignored
    bool Comma() const { return mDisplay.comma; }
    void SetComma(bool on);
    int DecimalLength() const { return mLimits.decimalLength; }
    void SetDecimalLength(int n);
    int IntegerLength() const { return mLimits.integerLength; }
    void SetIntegerLength(int n);
    bool DecimalFixed() const { return mDisplay.decimalFixed; }
    void SetDecimalFixed(bool on);
    bool IntegerFixed() const { return mDisplay.integerFixed; }
    void SetIntegerFixed(bool on);
    bool Minus() const { return mLimits.minus; }
    void SetMinus(bool on);
    QString LeftMark() const { return mDisplay.leftMark; }
    void SetLeftMark(const QString& mark);
    QString RightMark() const { return mDisplay.rightMark; }
    void SetRightMark(const QString& mark);
    QColor DisabledColor;
    bool EnterFocusMove = false;
    bool ErrorBeep = true;
    bool HideSelection = true;
    bool ImageCopy = false;
    bool ReadOnly = false;
    unsigned Options = eoArrowUp | eoArrowDown;

    bool CanUndo() const { return mCanUndo; }
    int SelLength() const { return mSelected ? int(mValText.size()) : 0; }
    int SelStart() const { return 0; }
    bool Modified = false;

    void Clear();
    void ClearSelection();
    void SelectAll();
    void ClearSelect();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    void ClearUndo();

    // The context menu built on first use; the items' states follow the control.
    QMenu* ContextMenu();

    QSize sizeHint() const override { return {121, 20}; }

  signals:
    void changed();  // OnChange

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void changeEvent(QEvent* event) override;

  private:
    bool keyDown(QKeyEvent& event);
    void keyChar(QChar c);
    void refuse();
    // An accepted change: undo text, both texts, repaint, Modified, changed().
    void accept(const QString& raw);
    bool fits(const QString& raw) const;
    void setRaw(const QString& raw);  // both texts and a repaint
    void reclean();
    void adjustHeight();
    int borderWidth() const;
    QRect numberRect() const;
    QString widestText() const;

    QString mText, mValText, mUndo;
    bool mCanUndo = false;
    bool mSelected = false;
    bool mAutoSize = true;
    bool mBorder = true;
    int mTop = 2, mBottom = 2, mLeft = 2, mRight = 2;
    Align mAlign = Align::Right;
    VAlign mVAlign = VAlign::Center;
    qe::numedit::Limits mLimits;
    qe::numedit::Display mDisplay;
    QMenu* mMenu = nullptr;
    bool mPressAfterDouble = false;
};
