// The printable label: a fixed text or a data label filled by a report, with its printed
// frame in 0.1 mm and the number options of the layout. Reports are never shown on screen, so
// the label keeps its properties and its display text but paints nothing itself.
#pragma once
#include <QString>
#include <cstdint>

#include "platform/Color.h"
#include "print/QESys.h"

namespace qe {

enum class QEAlign : uint8_t { Left = 0, Right = 1, Center = 2 };

// A font as layouts name it; MakePrintFont maps it to a device font.
struct QEFont {
    QString Name = QStringLiteral("ＭＳ Ｐゴシック");
    int Size = 9;       // points
    uint8_t Style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    int32_t Color = clBlack;
};

class TQELabelEx {
  public:
    TQELabelEx() = default;
    explicit TQELabelEx(const QString& name) : Name(name) {}

    QString Name;

    const QString& Caption() const { return mCaption; }
    void SetCaption(const QString& caption);
    const QEFont& Font() const { return mFont; }
    void SetFont(const QEFont& font);
    QEAlign Alignment() const { return mAlignment; }
    void SetAlignment(QEAlign a) { mAlignment = a; }
    bool WordWrap = false;

    // Pixel bounds on a screen of ScreenPixelsPerInch().
    int Left = 0, Top = 0, Width = 65, Height = 17;

    TQEPrintableSize& Size() { return mSize; }
    const TQEPrintableSize& Size() const { return mSize; }
    void SetSize(const TQEPrintableSize& size) { mSize.Assign(size); }

    // QEAuto and AutoSize are one flag; turning it on fits the bounds to the text.
    bool QEAuto() const { return mAuto; }
    bool AutoSize() const { return mAuto; }
    void SetQEAuto(bool on);
    void SetAutoSize(bool on) { SetQEAuto(on); }

    bool ShowKanma = false;
    bool ShowYen = false;
    int16_t FontSpace() const { return mFontSpace; }
    void SetFontSpace(int64_t pixels);

    int32_t RectColor = clNavy;
    int16_t Page = 0;
    int16_t HsyCD = 0;
    int16_t KouNo = 0;
    bool Selected = false;
    bool Transparent = true;
    // The design alignment of an item-name label (code 026), which the reports restore per row.
    int Tag = 0;

    // The caption as shown: a numeric caption gets thousands separators (ShowKanma, more than
    // three characters) and a leading "\" (ShowYen); any other caption is shown unchanged.
    QString DisplayText() const;
    // The caption as printed: the same numeric captions get their separators inserted, the
    // digits themselves kept (2800.0 prints 2,800.0, where the screen shows 2,800).
    QString PrintedText() const;

  private:
    QString numericText(bool printed) const;
    void adjustBounds();

    QString mCaption;
    QEFont mFont;
    QEAlign mAlignment = QEAlign::Left;
    TQEPrintableSize mSize;
    bool mAuto = false;
    int16_t mFontSpace = 0;
};

// The pixels per inch of the screen that pixel bounds are measured on, through the seam
// (platform/Choosers.h): 96 outside a GUI application.
int ScreenPixelsPerInch();

}  // namespace qe
