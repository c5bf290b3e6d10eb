#include "print/PrintDevices.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "platform/Msg.h"

namespace qe {

QFont PainterCanvas::deviceFont() const {
    QFont f = font();
    if (characterExtra() != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, characterExtra());
    return f;
}

QSize PainterCanvas::textSize(const QString& text) const {
    if (!mPainter.isActive()) return PrintCanvas::textSize(text);
    TextMeasures::Face& face = mMeasures.of(deviceFont(), mPainter.device());
    return QSize(TextMeasures::advance(face, YenText(text)), face.height);
}

// A preview records every painter state change as a command of its page, so a text that
// already lies inside its clip is drawn without a clip of its own, and the font and pen are
// set only when they change. Text is filled with the pen's colour alone (its width and dashes
// are for lines), so the pen of the lines before it serves as long as the colour is the same.
void PainterCanvas::useTextState(const QFont& font) {
    if (mPainter.font() != font) mPainter.setFont(font);
    const QPen& pen = mPainter.pen();
    const QBrush& fill = pen.brush();  // equal to QBrush(textColor()), without making one
    if (pen.style() == Qt::NoPen || fill.style() != Qt::SolidPattern ||
        fill.color() != textColor() || !fill.transform().isIdentity())
        mPainter.setPen(QPen(textColor()));
}

// The text's box within the font's widest advance per character and a margin of twice its
// height all round: a text inside that needs no measuring to be known inside its clip.
bool PainterCanvas::surelyInside(const QRect& clip, QPoint origin, const TextMeasures::Face& face,
                                 const QString& text) {
    const int64_t margin = 2 * int64_t(face.height);
    const int64_t step = face.maxWidth + std::max(0, int(std::ceil(face.font.letterSpacing())));
    const int64_t left = origin.x() - margin;
    const int64_t right = origin.x() + step * text.size() + margin;
    const int64_t top = origin.y() - face.ascent - margin;
    const int64_t bottom = origin.y() + face.descent + margin;
    return left >= clip.left() && right <= clip.right() && top >= clip.top() &&
           bottom <= clip.bottom();
}

void PainterCanvas::doDrawText(const QRect& clip, int x, int y, const QString& text) {
    if (!mPainter.isActive()) return;
    sync();
    TextMeasures::Face& face = mMeasures.of(deviceFont(), mPainter.device());
    const QPoint origin(x, y + face.ascent);
    // Texts lie well inside the sheet that clips them: measuring each one's box only to learn
    // that would shape it a second time.
    if (surelyInside(clip, origin, face, text) ||
        clip.contains(TextMeasures::boundingRect(face, text).translated(origin))) {
        useTextState(face.font);
        mPainter.drawText(origin, text);
        return;
    }
    mPainter.save();
    mPainter.setClipRect(clip, this->clip().isNull() ? Qt::ReplaceClip : Qt::IntersectClip);
    mPainter.setFont(deviceFont());
    mPainter.setPen(textColor());
    mPainter.drawText(origin, text);
    mPainter.restore();
}

int PainterCanvas::textWidthBound(const QString& text) const {
    if (!mPainter.isActive()) return PrintCanvas::textWidthBound(text);
    const TextMeasures::Face& face = mMeasures.of(deviceFont(), mPainter.device());
    // The character extra is in the font's letter spacing; a negative one only narrows.
    return TextMeasures::widthBound(face, text.size(),
                                    std::max(0, int(std::ceil(face.font.letterSpacing()))));
}

QSize PainterCanvas::textSizeInFrame(const QRect& frame, int flags, const QString& text) const {
    if (!mPainter.isActive()) return PrintCanvas::textSizeInFrame(frame, flags, text);
    return mMeasures.of(deviceFont(), mPainter.device())
        .metrics.boundingRect(frame, flags, YenText(text))
        .size();
}

void PainterCanvas::doDrawTextInFrame(const QRect& frame, int flags, const QString& text) {
    if (!mPainter.isActive()) return;
    sync();
    const TextMeasures::Face& face = mMeasures.of(deviceFont(), mPainter.device());
    if (frame.contains(face.metrics.boundingRect(frame, flags, text))) {
        useTextState(face.font);
        mPainter.drawText(frame, flags, text);
        return;
    }
    mPainter.save();
    mPainter.setClipRect(frame, clip().isNull() ? Qt::ReplaceClip : Qt::IntersectClip);
    mPainter.setFont(deviceFont());
    mPainter.setPen(textColor());
    mPainter.drawText(frame, flags, text);
    mPainter.restore();
}

void PainterCanvas::clipChanged() {
    if (!mPainter.isActive()) return;
    flushLines();
    mClipDirty = true;
}

void PainterCanvas::applyClip() {
    mClipDirty = false;
    if (clip().isNull())
        mPainter.setClipping(false);
    else
        mPainter.setClipRect(clip());
}

void PainterCanvas::sync() {
    flushLines();
    if (mClipDirty) applyClip();
}

// A row's band draws its whole line grid under the row's clip, which shows one row of it: the
// drawing that cannot reach into the clip is left out of the page instead of being put into
// it to be clipped away (it made the PDF page half again as long and as slow to write).
bool PainterCanvas::outsideClip(const QRect& box) const {
    if (clip().isNull()) return false;
    // The pen's width and caps reach beyond the shape's own box.
    const int reach = int(std::ceil(pen().widthF())) + 2;
    return !clip().intersects(box.adjusted(-reach, -reach, reach, reach));
}

void PainterCanvas::drawLine(QPoint from, QPoint to) {
    if (!mPainter.isActive()) return;
    if (outsideClip(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                          QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())))))
        return;
    if (mClipDirty) applyClip();  // nothing is held back while the clip is pending
    const QPen& p = pen();
    if (p != mPainter.pen()) {
        flushLines();
        mPainter.setPen(p);
    }
    if (p.style() != Qt::SolidLine || p.color().alpha() != 255) {
        mPainter.drawLine(from, to);
        return;
    }
    // A rule through the clip is cut to it: the page then repeats the clip's own edges instead
    // of the grid's far ends, and a solid line shows the same.
    if (!clip().isNull()) {
        const int reach = int(std::ceil(p.widthF())) + 2;
        const QRect c = clip().adjusted(-reach, -reach, reach, reach);
        auto cut = [](int& a, int& b, int low, int high) {
            a = std::clamp(a, low, high);
            b = std::clamp(b, low, high);
        };
        if (from.x() == to.x())
            cut(from.ry(), to.ry(), c.top(), c.bottom());
        else if (from.y() == to.y())
            cut(from.rx(), to.rx(), c.left(), c.right());
    }
    mLines.emplace_back(from, to);
}

void PainterCanvas::flushLines() {
    if (mLines.empty()) return;
    mPainter.drawLines(mLines.data(), int(mLines.size()));
    mLines.clear();
}

void PainterCanvas::drawRect(const QRect& rect) {
    if (!mPainter.isActive() || outsideClip(rect.normalized())) return;
    sync();
    mPainter.setPen(pen());
    mPainter.setBrush(brush());
    mPainter.drawRect(rect);
}

void PainterCanvas::fillRect(const QRect& rect) {
    if (!mPainter.isActive() || outsideClip(rect.normalized())) return;
    sync();
    mPainter.fillRect(rect, brush());
}

void PainterCanvas::drawEllipse(const QRect& rect) {
    if (!mPainter.isActive()) return;
    sync();
    mPainter.setPen(pen());
    mPainter.setBrush(brush());
    mPainter.drawEllipse(rect);
}

void PainterCanvas::drawImage(const QRect& target, const QImage& image) {
    if (!mPainter.isActive() || image.isNull()) return;
    sync();
    mPainter.drawImage(target, image);
}

// ---- Printer ----

DeviceValues PrinterCanvas::deviceOf(QPrinter& printer) {
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    DeviceValues d;
    d.dpiX = printer.logicalDpiX();
    d.dpiY = printer.logicalDpiY();
    d.physicalWidth = paper.width();
    d.physicalHeight = paper.height();
    d.offsetX = page.left() - paper.left();
    d.offsetY = page.top() - paper.top();
    return d.normalised();
}

PrinterCanvas::PrinterCanvas(QPrinter& printer)
    : PainterCanvas(deviceOf(printer)), mPrinter(printer),
      mJob(std::make_unique<PrinterJob>(printer)) {
    mPrinter.setFullPage(false);
    mDevice = deviceOf(printer);
    if (mJob->ready()) mPainter.begin(&mPrinter);
}

// The painter ends before the job puts the printer's output back.
PrinterCanvas::~PrinterCanvas() {
    if (mPainter.isActive()) mPainter.end();
}

bool PrinterCanvas::newPage() {
    if (mPainter.isActive()) sync();
    return mPainter.isActive() && !aborted() && mPrinter.newPage();
}

bool PrinterCanvas::finish() {
    if (!mPainter.isActive()) return false;
    sync();
    if (!mPainter.end() || mPrinter.printerState() == QPrinter::Error ||
        mPrinter.printerState() == QPrinter::Aborted)
        return false;
    mJob->submit();
    return true;
}

std::unique_ptr<PrinterCanvas> OpenPrinterCanvas(QPrinter& printer, int copies,
                                                 const QString& docName) {
    printer.setCopyCount(std::clamp(copies, 1, 999));
    printer.setDocName(docName);
    auto p = std::make_unique<PrinterCanvas>(printer);
    if (!p->isActive())
        throw AppError(p->why().isEmpty() ? u"プリンタが見つかりません"_s : p->why());
    return p;
}

void PrinterCanvas::abort() {
    setAborted();
    if (!mPainter.isActive()) return;
    mPrinter.abort();
    mPainter.end();
}

// ---- Pictures ----

PictureCanvas::PictureCanvas(const DeviceValues& device, const QString& spoolFileName)
    : PainterCanvas(device), mSpool(spoolFileName) {
    if (!mSpool.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    begin();
}

PictureCanvas::~PictureCanvas() {
    if (mPainter.isActive()) mPainter.end();
}

void PictureCanvas::begin() {
    // The picture is measured in the dots of the device it stands for.
    mCurrent.setBoundingRect(QRect(0, 0, mDevice.physicalWidth, mDevice.physicalHeight));
    mPainter.begin(&mCurrent);
}

bool PictureCanvas::appendPage() {
    sync();
    mPainter.end();
    const qint64 at = mSpool.size();
    mMetaPos.append(QString::number(at));
    // A picture that fails to go whole into the spool fails the run: the preview would show
    // a page that is not there.
    if (!mSpool.seek(at) || !mCurrent.save(&mSpool) || !mSpool.flush()) mFailed = true;
    return !mFailed;
}

bool PictureCanvas::newPage() {
    if (!mPainter.isActive()) return false;
    if (!appendPage()) return false;
    begin();
    return true;
}

bool PictureCanvas::finish() {
    if (!mPainter.isActive()) return false;
    const bool ok = appendPage();
    mSpool.close();
    return ok;
}

QPicture PictureCanvas::ReadSpoolPage(const QString& spoolFileName, const QStringList& metaPos,
                                      int k) {
    if (k < 0 || k >= metaPos.size()) return QPicture();
    QFile f(spoolFileName);
    if (!f.open(QIODevice::ReadOnly)) return QPicture();
    bool ok = false, okEnd = true;
    const qint64 from = metaPos[k].toLongLong(&ok);
    const qint64 to = k + 1 < metaPos.size() ? metaPos[k + 1].toLongLong(&okEnd) : f.size();
    if (!ok || !okEnd || from < 0 || to < from || to > f.size() || !f.seek(from)) return QPicture();
    // QPicture::load reads to the device's end and would fail on a page followed by others.
    QByteArray bytes = f.read(to - from);
    if (bytes.size() != to - from) return QPicture();
    QBuffer span(&bytes);
    span.open(QIODevice::ReadOnly);
    QPicture picture;
    if (!picture.load(&span)) return QPicture();
    return picture;
}

// ---- PDF ----

DeviceValues PdfCanvas::deviceFor(const QPageSize& pageSize, QPageLayout::Orientation orientation,
                                  int dpi) {
    QSize size = pageSize.sizePixels(dpi);
    if (orientation == QPageLayout::Landscape) size.transpose();
    DeviceValues d;
    d.dpiX = d.dpiY = dpi;
    d.physicalWidth = size.width();
    d.physicalHeight = size.height();
    return d.normalised();
}

PdfCanvas::PdfCanvas(const QString& fileName, const QPageSize& pageSize,
                     QPageLayout::Orientation orientation, int dpi)
    : PainterCanvas(deviceFor(pageSize, orientation, dpi)), mFile(fileName) {
    if (!mFile.isOpen()) return;
    mWriter = std::make_unique<QPdfWriter>(&mFile.device());
    mWriter->setResolution(mDevice.dpiX);
    mWriter->setPageLayout(QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0)));
    mWriter->setCreator(QStringLiteral("QEVO"));
    mPainter.begin(mWriter.get());
}

// Without a finish the temporary file goes with mFile.
PdfCanvas::~PdfCanvas() {
    if (mPainter.isActive()) mPainter.end();
}

bool PdfCanvas::newPage() {
    if (mPainter.isActive()) sync();
    return mPainter.isActive() && mWriter->newPage();
}

bool PdfCanvas::finish() {
    if (!mPainter.isActive()) return false;
    sync();
    if (!mPainter.end()) return false;
    // A full disk is said as such, naming the file, rather than as a failed print.
    mFile.commitOrThrow();
    return true;
}

}  // namespace qe
