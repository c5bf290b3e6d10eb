// The component printers: one label, shape, picture or grid put on the output canvas at its
// printed frame, with the pen widening of fine devices, the fitting of item names and the
// capture of detail texts that do not fit.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "print/QEQr0.h"
#include "print/QEQrFnc.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// Windows rectangles: right and bottom are the first dots outside.
struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
    // Since right and bottom lie outside, the plain difference is the size: left 10 and right 30
    // give a width of 20, the last dot being 29.
    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
};

// Turns a printed frame in 0.1 mm into dots. In mode 1, Y and X are already dots and are added to
// the converted position. In any other mode they are 0.1 mm on the sheet, and the device's offset
// is taken off because canvas coordinates start at the printable area.
Frame frameOf(const TQEPrintableSize& s, const DeviceValues& d, int offsetMode, int Y, int X) {
    Frame f;
    if (offsetMode == 1) {
        f.left = X + TenthMmToDotX(d.dpiX, s.Left());
        f.top = Y + TenthMmToDotY(d.dpiY, s.Top());
    } else {
        // Band position and component position are summed before the conversion, so only one
        // rounding falls on the edge.
        f.left = TenthMmToDotX(d.dpiX, double(X) + s.Left()) - d.offsetX;
        f.top = TenthMmToDotY(d.dpiY, double(Y) + s.Top()) - d.offsetY;
    }
    // The size is converted apart from the position, so components of equal width get equal dots
    // wherever they stand.
    f.right = f.left + TenthMmToDotX(d.dpiX, s.Width());
    f.bottom = f.top + TenthMmToDotY(d.dpiY, s.Height());
    return f;
}

// The character extra of a label on a device: FontSpace is in screen pixels.
int characterExtra(const TQELabelEx& l, int dpiX) {
    if (l.FontSpace() == 0) return 0;
    // A FontSpace of 4 on a 96 dpi screen becomes 25 dots at 600 dpi. An unknown screen resolution
    // gives no extra instead of a division by zero.
    const int screen = ScreenPixelsPerInch();
    return screen > 0 ? RoundOff(double(dpiX) * l.FontSpace() / screen) : 0;
}

// The clip for single-line texts: the full paper, not the label's frame, so a text wider than its
// frame is not cut at the frame. It starts at minus the offsets because dot 0 is the first
// printable one, and a device without a size still gets a rectangle of one dot.
QRect wholeSheet(const DeviceValues& d) {
    return QRect(-d.offsetX, -d.offsetY, std::max(d.physicalWidth, 1), std::max(d.physicalHeight, 1));
}

int alignFlag(QEAlign a) {
    switch (a) {
        case QEAlign::Right:
            return Qt::AlignRight;
        case QEAlign::Center:
            return Qt::AlignHCenter;
        case QEAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

// Only the pair CR LF counts as a line break; a lone line feed leaves the text on the single-line
// path.
bool isMultiLine(const TQELabelEx& l, const QString& text) {
    return l.WordWrap || text.contains(u"\r\n"_s);
}

// Looks at the ninth character, the one right after the three digits codeOf reads: "KPr21026B" is
// a companion, "KPr21026" is not.
bool isBCompanion(const TQELabelEx& l) {
    return l.Name.size() >= 9 && l.Name[8] == u'B';
}

// "KPr21150" gives 150 and "KPr21026" gives 26. A name that is too short or has no number there
// gives 0, which matches none of the codes tested here.
int codeOf(const TQELabelEx& l) {
    return QStringView(l.Name).mid(5, 3).toInt();
}

// Steps shared by both label printers once the canvas font is set: the frame, the automatic
// size, and the text by TextOut or in the frame.
void drawLabelText(PrintCanvas& canvas, const TQELabelEx& label, const QString& text, Frame f) {
    // The text is measured with the canvas's current font and character extra, so callers must set
    // both before this call.
    const DeviceValues d = canvas.device();
    if (label.QEAuto()) {
        const QSize sz = canvas.textSize(text);
        const int oldRight = f.right;
        f.right = f.left + sz.width();
        f.bottom = f.top + sz.height();
        // The frame first grows to the right, then moves back by its alignment. A frame 100 to 200
        // with a text 140 wide becomes 100 to 240; right-aligned it ends as 60 to 200, centred as
        // 80 to 220. A shorter text gives a negative growth and moves the other way.
        const int growth = f.right - oldRight;
        if (label.Alignment() == QEAlign::Right) {
            f.left -= growth;
            f.right -= growth;
        } else if (label.Alignment() == QEAlign::Center) {
            f.left -= growth / 2;
            f.right -= growth / 2;
        }
    }
    // The additional dots matter only to the multi-line branch, since a single line is placed by
    // its top alone.
    if (label.Font().Style & 4) f.bottom += 4;
    if (isMultiLine(label, text)) {
        // Frame layout runs without character extra, just as FitFontToRect measures it; a
        // difference here would make the fitted size wrong.
        canvas.setCharacterExtra(0);
        canvas.drawTextInFrame(f.rect(),
                               alignFlag(label.Alignment()) | Qt::AlignTop |
                                   (label.WordWrap ? int(Qt::TextWordWrap) : 0),
                               text);
        return;
    }
    // Only a text set from the right or centred needs its width.
    int x = f.left;
    if (label.Alignment() == QEAlign::Right) x = f.right - canvas.textSize(text).width();
    if (label.Alignment() == QEAlign::Center)
        x = (f.left + f.right - canvas.textSize(text).width()) / 2;
    // By now x is the left edge of the text for every alignment. The flag goes along with the text
    // and is set back to 0 below so that later texts do not inherit it.
    canvas.setTextAlignment(alignFlag(label.Alignment()));
    canvas.drawText(wholeSheet(d), x, f.top, text);
    canvas.setTextAlignment(0);
}

// Leaves the pen selected on the canvas, which is what the callers here rely on; they ignore the
// returned copy. The layout's width must be set afresh first, because ScalePenWidth reads the
// width from the canvas. Pass true for vertical lines, whose thickness runs across the sheet, and
// false for horizontal ones.
QPen scaledPen(TFrmQr0& owner, PrintCanvas& canvas, const QEPen& p, bool horizontal) {
    canvas.setPen(ToQPen(p, p.Width));
    ScalePenWidth(owner, canvas, horizontal);
    return canvas.pen();
}

void line(PrintCanvas& canvas, int x1, int y1, int x2, int y2) {
    if (canvas.pen().style() == Qt::NoPen) return;
    canvas.drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

// The area of a grid: its Size offset by X and Y, a negative left or top counting as 0.
Frame gridArea(const TQEPrintableSize& s, const DeviceValues& d, int Y, int X) {
    Frame f;
    // Only the position is raised to 0, the width stays: a Left of -20 with a Width of 500 covers
    // 0 to 500, not 0 to 480.
    f.left = TenthMmToDotX(d.dpiX, double(X) + std::max<int>(0, s.Left())) - d.offsetX;
    f.top = TenthMmToDotY(d.dpiY, double(Y) + std::max<int>(0, s.Top())) - d.offsetY;
    f.right = f.left + TenthMmToDotX(d.dpiX, s.Width());
    f.bottom = f.top + TenthMmToDotY(d.dpiY, s.Height());
    return f;
}

// Draws the four outer edges, each with its own pen. The grid printers call it last so that the
// edges lie over the ends of the inner lines.
template <class G>
void gridEdges(TFrmQr0& owner, PrintCanvas& canvas, const G& g, const Frame& a) {
    scaledPen(owner, canvas, g.TopPen, false);
    line(canvas, a.left, a.top, a.right, a.top);
    scaledPen(owner, canvas, g.LeftPen, true);
    line(canvas, a.left, a.top, a.left, a.bottom);
    scaledPen(owner, canvas, g.RightPen, true);
    line(canvas, a.right, a.top, a.right, a.bottom);
    scaledPen(owner, canvas, g.BottomPen, false);
    line(canvas, a.left, a.bottom, a.right, a.bottom);
    // Puts back a plain pen, so whatever is drawn after a grid has to select its own.
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
}

// The fill stops one dot before a.right and a.bottom, the dots on which gridEdges draws its right
// and bottom lines.
void fillArea(PrintCanvas& canvas, const QEBrush& brush, const Frame& a) {
    canvas.setBrush(ToQBrush(brush));
    canvas.fillRect(a.rect());
}

// Records that a detail text did not fit: one overflow row per line, one column per code.
void captureOverflow(TFrmQr0& owner, const TQELabelEx& label, int code, int points, int style) {
    // Pairs of label code and column number. The number becomes the suffix of the field names
    // below, so code 323 writes fFName3, fFSize3, fFStyle3 and fOverP3. PrintMeisaiLabel keeps a
    // list of the same codes, and a code must stand in both to be captured.
    static const int kColumn[][2] = {{26, 1}, {150, 2}, {323, 3}, {31, 4}, {313, 5}, {25, 6}};
    int n = 0;
    for (const auto& c : kColumn)
        if (c[0] == code) n = c[1];
    db::Table* mei = owner.LineCursor();
    if (n == 0 || !mei || !mei->Active()) return;
    TFrmDbm& dbm = owner.Dbm();
    const db::TableScope scope(dbm.TblPMei);
    db::Table& pm = dbm.TblPMei;
    const QVariant misNo = mei->FieldByName(u"fMisNo"_s).Value();
    const QVariant kouNo = mei->FieldByName(u"fKouNo"_s).Value();
    const QVariant gyoNo = mei->FieldByName(u"fGyoNo"_s).Value();
    // The three numbers identify the detail line. The first label of a line that overflows creates
    // the row and copies the line's values; further ones find that row and only fill in their own
    // column.
    if (pm.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {misNo, kouNo, gyoNo})) {
        pm.Edit();
    } else {
        pm.Append();
        static const char16_t* const kCopied[] = {
            u"fMisNo", u"fKouNo", u"fGyoNo", u"fHinCD", u"fGyoKu", u"fHinsyu", u"fHinban",
            u"fMSu",   u"fGSu",   u"fTani",  u"fKake",  u"fMTan",  u"fMGen",   u"fKin",
            u"fGen",   u"fBikou", u"fBikou2", u"fTanStr", u"fKinStr"};
        for (const char16_t* f : kCopied) {
            const QString name = QString::fromUtf16(f);
            // A field that the line cursor does not have is skipped.
            if (db::Field* src = mei->FindField(name)) pm.FieldByName(name).SetValue(src->Value());
        }
        pm.FieldByName(u"fMei2Flg"_s).SetAsBoolean(false);
        pm.FieldByName(u"fMei3Flg"_s).SetAsBoolean(false);
        QString mei1 = mei->FieldByName(u"fMei"_s).AsString(), mei2, mei3;
        // The fourth and fifth characters of the name, used to look for labels 150 and 323 with
        // the same two characters.
        const QString bandPage = label.Name.mid(3, 2);
        bool flg2 = false;
        // The name is split at underscores by the labels the layout has, not by the text alone.
        // For "A_B_C", label 150 alone gives "A" and "B_C"; both labels give "A", "B" and "C". The
        // flag is set even if there is no underscore to split at.
        if (owner.FindLabel(u"KPr"_s + bandPage + u"150"_s)) {
            flg2 = true;
            const qsizetype cut = mei1.indexOf(u'_');
            if (cut >= 0) {
                mei2 = mei1.mid(cut + 1);
                mei1 = mei1.left(cut);
            }
            pm.FieldByName(u"fMei2Flg"_s).SetAsBoolean(true);
        }
        if (owner.FindLabel(u"KPr"_s + bandPage + u"323"_s)) {
            pm.FieldByName(u"fMei3Flg"_s).SetAsBoolean(true);
            if (flg2) {
                const qsizetype cut = mei2.indexOf(u'_');
                if (cut >= 0) {
                    mei3 = mei2.mid(cut + 1);
                    mei2 = mei2.left(cut);
                }
            } else {
                // With label 323 but no 150 there is no second part, so the cut is at the second
                // underscore: "A_B_C" leaves "A_B" in the first part and puts "C" in the third.
                // With fewer than two underscores the name stays whole.
                const qsizetype first = mei1.indexOf(u'_');
                const qsizetype second = first >= 0 ? mei1.indexOf(u'_', first + 1) : -1;
                if (second >= 0) {
                    mei3 = mei1.mid(second + 1);
                    mei1 = mei1.left(second);
                }
            }
        }
        pm.FieldByName(u"fMei"_s).SetAsString(mei1);
        pm.FieldByName(u"fMei2"_s).SetAsString(mei2);
        pm.FieldByName(u"fMei3"_s).SetAsString(mei3);
    }
    // Written for new and found rows alike. The size and style are those the text was printed
    // with, after any shrinking, and fOverP is the frame's width in 0.1 mm.
    const QString k = QString::number(n);
    pm.FieldByName(u"fFName"_s + k).SetAsString(label.Font().Name);
    pm.FieldByName(u"fFSize"_s + k).SetAsInteger(points);
    pm.FieldByName(u"fFStyle"_s + k).SetAsInteger(style);
    pm.FieldByName(u"fOverP"_s + k).SetAsInteger(label.Size().Width());
    pm.Post();
}

}  // namespace

// Keeps the picture's proportions and centres it. In a frame of 400 by 300, a picture of 200 by
// 100 becomes 400 by 200 with 50 free above; one of 100 by 200 would be 800 high, so it becomes
// 150 by 300 with 125 free at the left. An empty picture returns the frame itself and avoids a
// division by zero.
QRect FitPictureRect(const QRect& frame, const QSize& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return frame;
    int w = frame.width();
    int h = int(std::lround(double(picture.height()) / picture.width() * frame.width()));
    if (h > frame.height()) {
        w = int(std::lround(double(picture.width()) / picture.height() * frame.height()));
        h = frame.height();
    }
    return QRect(frame.left() + (frame.width() - w) / 2, frame.top() + (frame.height() - h) / 2, w,
                 h);
}

void ScalePenWidth(TFrmQr0& owner, PrintCanvas& canvas, bool Horizontal) {
    ScalePenWidth(owner.Tag, canvas, Horizontal);
}

// Widens the canvas's current pen so that thin lines stay visible on fine devices. At 600 dpi,
// widths 1, 2 and 3 become 6, 10 and 15 dots; other widths, and devices under 180 dpi, are left
// alone. Call it once for each freshly set pen: at 180 dpi width 1 becomes 2, and a second call
// would make that 3.
void ScalePenWidth(RunState tag, PrintCanvas& canvas, bool Horizontal) {
    const DeviceValues d = canvas.device();
    const int dpi = Horizontal ? d.dpiX : d.dpiY;
    if (dpi < 180 || tag != RunState::Running) return;
    QPen pen = canvas.pen();
    switch (pen.width()) {
        case 1:
            pen.setWidth(dpi / 90);
            break;
        case 2:
            pen.setWidth(dpi / 60);
            break;
        case 3:
            pen.setWidth(dpi / 40);
            break;
        default:
            return;
    }
    canvas.setPen(pen);
}

void PrintLabelEx(TFrmQr0& owner, PrintCanvas& canvas, const TQELabelEx& label, int OffsetMode,
                  int Y, int X) {
    PrintLabelEx(owner.Tag, canvas, label, OffsetMode, Y, X);
}

void PrintLabelEx(RunState tag, PrintCanvas& canvas, const TQELabelEx& label, int OffsetMode,
                  int Y, int X) {
    if (tag != RunState::Running) return;
    const DeviceValues d = canvas.device();
    const QEFont& font = label.Font();
    // Font and character extra come before drawLabelText, which measures with them.
    canvas.setFont(MakePrintFont(font.Name, font.Size, font.Style, d.dpiY));
    canvas.setTextColor(TColorToQColor(font.Color));
    canvas.setCharacterExtra(characterExtra(label, d.dpiX));
    canvas.setBrush(label.Transparent ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    drawLabelText(canvas, label, label.PrintedText(), frameOf(label.Size(), d, OffsetMode, Y, X));
}

// Prints a label of a detail line in up to three steps: fit the font size, draw, then record a
// text that is still too wide. The size found in the first step is used in the other two.
void PrintMeisaiLabel(TFrmQr0& owner, PrintCanvas& canvas, const TQELabelEx& label,
                      int32_t Colour, bool Bold, bool Scale, int OffsetMode, int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    const DeviceValues d = canvas.device();
    const QEFont& font = label.Font();
    const int style = font.Style | (Bold ? 1 : 0);
    int points = font.Size;
    canvas.setFont(MakePrintFont(font.Name, points, style, d.dpiY));
    // clNone stands for the label's own colour; any other value replaces it.
    canvas.setTextColor(TColorToQColor(Colour == clNone ? font.Color : Colour));
    const int extra = characterExtra(label, d.dpiX);
    canvas.setCharacterExtra(extra);
    canvas.setBrush(label.Transparent ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    const QString text = label.PrintedText();
    const bool multi = isMultiLine(label, text);
    bool narrowed = false;
    // An automatic label is left out because its frame follows the text, so there is nothing to
    // shrink into.
    if (Scale && !label.QEAuto() && label.Name.startsWith(u'K')) {
        if (multi) {
            // FitFontToRect selects the fitted font on this canvas itself, while FitFontToWidth
            // only returns the size and the font has to be set here.
            points = FitFontToRect(owner, canvas, text, label);
        } else {
            points = FitFontToWidth(owner, text, label, style);
            canvas.setFont(MakePrintFont(font.Name, points, style, d.dpiY));
        }
        // Small mapped faces in a preview: one dot less between characters keeps the
        // shrunk name inside its frame on screen.
        if (points != font.Size && owner.PrevFlg && points <= 8 &&
            (font.Name == u"ＭＳ 明朝"_s || font.Name == u"ＭＳ ゴシック"_s)) {
            canvas.setCharacterExtra(-1);
            narrowed = true;
        }
    }
    const bool isKPr = label.Name.startsWith(u"KPr"_s);
    const int code = isKPr ? codeOf(label) : -1;
    Frame f = frameOf(label.Size(), d, OffsetMode, Y, X);
    // Moves only the left edge, so a left-aligned text is indented by the full amount, a centred
    // one by half and a right-aligned one not at all. The factor 10 turns the value into 0.1 mm: 5
    // becomes 50, which is 118 dots at 600 dpi.
    if (!multi && code == 26 && owner.myIndent.raw() != 0)
        f.left += TenthMmToDotX(d.dpiX, owner.myHinLeft.toDouble() * 10);
    drawLabelText(canvas, label, text, f);
    if (narrowed) canvas.setCharacterExtra(extra);
    // Must list the same codes as kColumn in captureOverflow.
    static const int kOverflow[] = {26, 150, 323, 31, 313, 25};
    // The measuring test stands last so that it runs only for labels that could be recorded.
    if (!multi && isKPr && !label.QEAuto() &&
        std::find(std::begin(kOverflow), std::end(kOverflow), code) != std::end(kOverflow) &&
        TextExceedsFrame(owner, text, label, points, style))
        captureOverflow(owner, label, code, points, style);
}

// Returns the largest size, from the designed one downwards, at which the text fits the label's
// width. It measures on the reference canvas, so the result does not depend on the device being
// printed on, and the caller must set the font on its own canvas.
int FitFontToWidth(TFrmQr0& owner, const QString& text, const TQELabelEx& label, int fontStyle) {
    // A decimal part is never shrunk: it keeps the size it was designed with.
    if (isBCompanion(label)) return label.Font().Size;
    PrintCanvas& ref = owner.ReferenceCanvas();
    const DeviceValues d = ref.device();
    const QEFont& font = label.Font();
    int points = font.Size;
    ref.setFont(MakePrintFont(font.Name, points, fontStyle, d.dpiY));
    // This stays set on the reference canvas. TextExceedsFrame sets no character extra of its own
    // and measures with the one it finds.
    ref.setCharacterExtra(characterExtra(label, d.dpiX));
    const int width = TenthMmToDotX(d.dpiX, label.Size().Width());
    // The last size tried is 4, so a text still too wide there comes back as 3. A label designed
    // below 4 points keeps its size.
    while (points >= 4 && ref.textSize(text).width() > width) {
        --points;
        ref.setFont(MakePrintFont(font.Name, points, fontStyle, d.dpiY));
    }
    return points;
}

// Shrinks until both the width and the height of the laid-out text fit, going down to 1 point if
// need be. A decimal companion skips the search but still gets its font set on the canvas.
int FitFontToRect(TFrmQr0& owner, PrintCanvas& canvas, const QString& text,
                  const TQELabelEx& label) {
    const QEFont& font = label.Font();
    // The caller's bold is not passed in; it is read from the canvas, whose font must therefore be
    // set before this call.
    const int style = canvas.font().bold() ? (font.Style | 1) : font.Style;
    int points = font.Size;
    if (!isBCompanion(label)) {
        PrintCanvas& ref = owner.ReferenceCanvas();
        const DeviceValues d = ref.device();
        const QRect frame(0, 0, TenthMmToDotX(d.dpiX, label.Size().Width()),
                          TenthMmToDotY(d.dpiY, label.Size().Height()));
        // Alignment and wrapping must match what drawLabelText passes, or the text would be
        // measured in another layout than it is drawn in.
        int flags = alignFlag(label.Alignment()) | Qt::AlignTop;
        if (label.WordWrap) flags |= Qt::TextWordWrap;
        if (!label.WordWrap && !text.contains(u"\r\n"_s)) flags |= Qt::TextSingleLine;
        ref.setCharacterExtra(0);
        auto exceeds = [&](int pt) {
            ref.setFont(MakePrintFont(font.Name, pt, style, d.dpiX));
            const QSize s = ref.textSizeInFrame(frame, flags, text);
            return s.width() > frame.width() || s.height() > frame.height();
        };
        while (points > 1 && exceeds(points)) --points;
    }
    canvas.setFont(MakePrintFont(font.Name, points, style, canvas.device().dpiY));
    return points;
}

// Compares the width only. A text exactly as wide as its frame fits.
bool TextExceedsFrame(TFrmQr0& owner, const QString& text, const TQELabelEx& label,
                      int fontSize, int fontStyle) {
    PrintCanvas& ref = owner.ReferenceCanvas();
    const DeviceValues d = ref.device();
    // The reference canvas gets its font back at the end, so the check leaves no trace in later
    // measurements.
    const QFont saved = ref.font();
    ref.setFont(MakePrintFont(label.Font().Name, fontSize, fontStyle, d.dpiY));
    // Most names lie well inside their frames: shaping them to learn that would shape each
    // name twice, as it is drawn.
    const int width = TenthMmToDotX(d.dpiX, label.Size().Width());
    const bool wider = ref.textWidthBound(text) > width && ref.textSize(text).width() > width;
    ref.setFont(saved);
    return wider;
}

void PrintShapeEx(TFrmQr0& owner, PrintCanvas& canvas, const TQEShapeEx& shape, int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    const Frame f = frameOf(shape.Size(), canvas.device(), 0, Y, X);
    // One pen serves the whole shape, so its width follows the horizontal resolution even for
    // horizontal lines.
    scaledPen(owner, canvas, shape.Pen, true);
    canvas.setBrush(ToQBrush(shape.Brush));
    switch (shape.Shape()) {
        case TQEShapeType::qesCircle:
            canvas.drawEllipse(f.rect());
            break;
        case TQEShapeType::qesRectangle:
            canvas.drawRect(f.rect());
            break;
        // The line types use single edges of the frame: a vertical line runs down the left edge
        // and a horizontal one along the top.
        case TQEShapeType::qesVerLine:
            line(canvas, f.left, f.top, f.left, f.bottom);
            break;
        case TQEShapeType::qesHorLine:
            line(canvas, f.left, f.top, f.right, f.top);
            break;
        case TQEShapeType::qesTopAndBottom:
            line(canvas, f.left, f.top, f.right, f.top);
            line(canvas, f.left, f.bottom, f.right, f.bottom);
            break;
        case TQEShapeType::qesRightAndLeft:
            line(canvas, f.left, f.top, f.left, f.bottom);
            line(canvas, f.right, f.top, f.right, f.bottom);
            break;
    }
}

void PrintImageEx(TFrmQr0& owner, PrintCanvas& canvas, const TQEImageEx& image, int Y, int X) {
    if (owner.Tag != RunState::Running || image.Picture.isNull()) return;
    const QRect frame = frameOf(image.Size(), canvas.device(), 0, Y, X).rect();
    // A picture whose name has '2' as its fourth character keeps its proportions; any other is
    // stretched to the whole frame.
    const bool detailBand = image.Name.size() > 3 && image.Name[3] == u'2';
    canvas.drawImage(detailBand ? FitPictureRect(frame, image.Picture.size()) : frame,
                     image.Picture);
}

void PrintLineGridEx(TFrmQr0& owner, PrintCanvas& canvas, const TQELineGridEx& grid, bool Fill,
                     int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    const DeviceValues d = canvas.device();
    const Frame a = gridArea(grid.Size(), d, Y, X);
    if (Fill && !grid.Brush.isClear()) fillArea(canvas, grid.Brush, a);
    scaledPen(owner, canvas, grid.HorPen, false);
    int y = a.top;
    for (int k = 1; k < grid.RowCount(); ++k) {
        // Each step shares the height that is left among the rows that are left, so rounding
        // errors do not add up at the last row. With 100 dots and 3 rows, 33.3 gives 33, then 67 /
        // 2 = 33.5 gives 34, so the lines are at 33 and 67 and the last row has 33.
        y += int(std::nearbyint(double(a.bottom - y) / (grid.RowCount() - k + 1)));
        if (y > a.bottom) break;
        line(canvas, a.left, y, a.right, y);
    }
    scaledPen(owner, canvas, grid.VerPen, true);
    for (int j = 0; j < grid.ColCount() - 1; ++j) {
        // ColLeft is measured from the grid's left edge, so each line is placed independently of
        // the others. The last column gets no line here because gridEdges draws the right edge.
        const int x = a.left + TenthMmToDotX(d.dpiX, grid.ColLeft(j));
        if (x > a.right) break;
        line(canvas, x, a.top, x, a.bottom);
    }
    gridEdges(owner, canvas, grid, a);
}

void PrintMeisaiGridPage(TFrmQr0& owner, PrintCanvas& canvas, const TQEMeisaiGridEx& grid,
                         bool Fill, int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    const DeviceValues d = canvas.device();
    const Frame a = gridArea(grid.Size(), d, Y, X);
    if (Fill && !grid.Brush.isClear()) fillArea(canvas, grid.Brush, a);
    scaledPen(owner, canvas, grid.HorPen, false);
    int y = a.top;
    for (int k = 1; k < grid.RowCount(); ++k) {
        // Shares out the remaining height as PrintLineGridEx does, but rounds with RoundOff
        // instead of nearbyint.
        y += RoundOff(double(a.bottom - y) / (grid.RowCount() - k + 1));
        if (y > a.bottom) break;
        line(canvas, a.left, y, a.right, y);
    }
    scaledPen(owner, canvas, grid.VerPen, true);
    // The widths are summed in 0.1 mm and only the sum is converted, so the rounding of one column
    // does not shift the next ones.
    double at = 0;
    for (int j = 0; j < grid.ColCount() - 1; ++j) {
        at += grid.ColWidth(j);
        const int x = a.left + TenthMmToDotX(d.dpiX, at);
        if (x > a.right) break;
        line(canvas, x, a.top, x, a.bottom);
    }
    gridEdges(owner, canvas, grid, a);
}

void PrintMeisaiGridEx(TFrmQr0& owner, PrintCanvas& canvas, const TQEMeisaiGridEx& grid,
                       bool Fill, int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    const DeviceValues d = canvas.device();
    const Frame a = gridArea(grid.Size(), d, Y, X);
    if (Fill && !grid.Brush.isClear()) fillArea(canvas, grid.Brush, a);
    scaledPen(owner, canvas, grid.HorPen, false);
    for (int k = 1; k < grid.RowCount(); ++k) {
        // Here each line is a fraction of the full height and is converted by itself: 3 rows in
        // 300 put lines at 100 and 200. As k stays below RowCount, no line passes the bottom, and
        // a grid without rows never reaches the division.
        const int y =
            a.top + TenthMmToDotY(d.dpiY, double(k) / grid.RowCount() * grid.Size().Height());
        line(canvas, a.left, y, a.right, y);
    }
    scaledPen(owner, canvas, grid.VerPen, true);
    double at = 0;
    for (int j = 0; j < grid.ColCount() - 1; ++j) {
        at += grid.ColWidth(j);
        const int x = a.left + TenthMmToDotX(d.dpiX, at);
        if (x > a.right) break;
        line(canvas, x, a.top, x, a.bottom);
    }
    gridEdges(owner, canvas, grid, a);
}

namespace {
void fillBack(PrintCanvas& canvas, const TQEPrintableSize& s, const QEBrush& brush, int BandTop,
              int Y, int X) {
    const DeviceValues d = canvas.device();
    Frame f = frameOf(s, d, 0, Y, X);
    // A fill that would begin above the band starts at the band's top instead. The bottom is then
    // counted from the new top, so the height stays whole: with Y at 0, a top of 100, a band at
    // 150 and a height of 300 the fill covers 150 to 450.
    f.top = std::max(f.top, TenthMmToDotY(d.dpiY, BandTop) - d.offsetY);
    f.bottom = f.top + TenthMmToDotY(d.dpiY, s.Height());
    fillArea(canvas, brush, f);
}
}  // namespace

// Paints the background without any line, so a grid printed afterwards with Fill false draws its
// lines over it.
void FillLineGridBack(TFrmQr0& owner, PrintCanvas& canvas, const TQELineGridEx& grid,
                      int BandTop, int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    fillBack(canvas, grid.Size(), grid.Brush, BandTop, Y, X);
}

void FillMeisaiGridBack(TFrmQr0& owner, PrintCanvas& canvas, const TQEMeisaiGridEx& grid,
                        int BandTop, int Y, int X) {
    if (owner.Tag != RunState::Running) return;
    // The brush is not tested here, as a clear one becomes an empty brush in ToQBrush.
    fillBack(canvas, grid.Size(), grid.Brush, BandTop, Y, X);
}

}  // namespace qe
