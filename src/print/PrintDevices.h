// The canvases that draw through QPainter: the printer, a preview recorded page by page as
// pictures, and the image file written as one multi-page PDF.
#pragma once
#include <QFile>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/FileReplace.h"
#include "print/PrintCanvas.h"
#include "print/PrintJob.h"

class QPdfWriter;
class QPrinter;

namespace qe {

class PainterCanvas : public PrintCanvas {
  public:
    DeviceValues device() const override { return mDevice; }
    QSize textSize(const QString& text) const override;
    int textWidthBound(const QString& text) const override;
    QSize textSizeInFrame(const QRect& frame, int flags, const QString& text) const override;
    void drawLine(QPoint from, QPoint to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void drawEllipse(const QRect& rect) override;
    void drawImage(const QRect& target, const QImage& image) override;

  protected:
    explicit PainterCanvas(const DeviceValues& device) : mDevice(device.normalised()) {}
    void doDrawText(const QRect& clip, int x, int y, const QString& text) override;
    void doDrawTextInFrame(const QRect& frame, int flags, const QString& text) override;
    void clipChanged() override;
    // Whether a shape within box leaves no mark under the clip, with the current pen.
    bool outsideClip(const QRect& box) const;
    QFont deviceFont() const;
    void useTextState(const QFont& font);
    // Puts the lines held back and the clip last set on the painter: everything else drawn and
    // a page change come after them.
    void sync();
    static bool surelyInside(const QRect& clip, QPoint origin, const TextMeasures::Face& face,
                             const QString& text);

    QPainter mPainter;
    DeviceValues mDevice;

  private:
    // Consecutive lines in one solid opaque pen go to the painter together, as a PDF strokes
    // them as one path: a ruled row is a dozen lines, and each line alone is a path of its own.
    std::vector<QLine> mLines;
    // A clip reaches the painter only when something is drawn under it: a row's clip cleared
    // and the next row's set are one clip change, not two.
    bool mClipDirty = false;
    void flushLines();
    void applyClip();
};

// A print job on a printer that the caller has set up (printer, paper, copies, job title).
// The origin is the printable area, as on a Windows printer canvas.
class PrinterCanvas : public PainterCanvas {
  public:
    explicit PrinterCanvas(QPrinter& printer);
    ~PrinterCanvas() override;
    bool isActive() const { return mPainter.isActive(); }
    // Why the job could not begin (empty: the printer refused it without a word).
    const QString& why() const { return mJob->why(); }
    bool newPage() override;
    // Also hands the job to the printing system: AppError naming the printer when the system
    // refuses it or cannot be reached.
    bool finish() override;
    // Cancels the job; nothing more is printed and nothing is sent (aborted() turns true).
    void abort();

    static DeviceValues deviceOf(QPrinter& printer);

  private:
    QPrinter& mPrinter;
    std::unique_ptr<PrinterJob> mJob;
};

// The printer canvas of a run, with the printer's copies and document name set. AppError when
// the job cannot begin.
std::unique_ptr<PrinterCanvas> OpenPrinterCanvas(QPrinter& printer, int copies,
                                                 const QString& docName);

// The pages of a preview run, each recorded as one picture in the dots of the device it
// stands for (normally the printer that would print it) and appended to the spool file as it
// is finished; MetaPos holds the offset at which each page begins, as decimal text.
class PictureCanvas : public PainterCanvas {
  public:
    // The spool is created anew; isActive() is false when it cannot be.
    PictureCanvas(const DeviceValues& device, const QString& spoolFileName);
    ~PictureCanvas() override;
    bool isActive() const { return mPainter.isActive(); }
    bool newPage() override;
    bool finish() override;
    const QStringList& MetaPos() const { return mMetaPos; }
    QString spoolFileName() const { return mSpool.fileName(); }

    // Page k (from 0) of a spool: the bytes from its offset to the next one (or the end).
    // A null picture when the span is not in the file or does not hold a picture.
    static QPicture ReadSpoolPage(const QString& spoolFileName, const QStringList& metaPos,
                                  int k);

  private:
    void begin();
    bool appendPage();
    QFile mSpool;
    QStringList mMetaPos;
    QPicture mCurrent;
    bool mFailed = false;
};

// The image file: one PDF page per report page, written to a temporary file that replaces
// fileName only when the whole document was written.
class PdfCanvas : public PainterCanvas {
  public:
    PdfCanvas(const QString& fileName, const QPageSize& pageSize,
              QPageLayout::Orientation orientation, int dpi = 600);
    ~PdfCanvas() override;
    // False when the file could not be opened; nothing is drawn then.
    bool isActive() const { return mPainter.isActive(); }
    bool newPage() override;
    bool finish() override;
    // Why the file could not be opened or replaced.
    const QString& why() const { return mFile.why(); }

  private:
    static DeviceValues deviceFor(const QPageSize& pageSize, QPageLayout::Orientation orientation,
                                  int dpi);
    ReplacingFile mFile;
    std::unique_ptr<QPdfWriter> mWriter;
};

}  // namespace qe
