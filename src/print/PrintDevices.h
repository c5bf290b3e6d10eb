// The canvases that draw through QPainter: the printer, a preview recorded page by page as
// pictures, and the image file written as one multi-page PDF.
#pragma once
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QSaveFile>
#include <memory>

#include "print/PrintCanvas.h"

class QPdfWriter;
class QPrinter;

namespace qe {

class PainterCanvas : public PrintCanvas {
  public:
    DeviceValues device() const override { return mDevice; }
    QSize textSize(const QString& text) const override;
    void drawLine(QPoint from, QPoint to) override;
    void drawRect(const QRect& rect) override;
    void fillRect(const QRect& rect) override;
    void drawEllipse(const QRect& rect) override;
    void drawImage(const QRect& target, const QImage& image) override;

  protected:
    explicit PainterCanvas(const DeviceValues& device) : mDevice(device.normalised()) {}
    void doDrawText(const QRect& clip, int x, int y, const QString& text) override;
    QFont deviceFont() const;

    QPainter mPainter;
    DeviceValues mDevice;
};

// A print job on a printer that the caller has set up (printer, paper, copies, job title).
// The origin is the printable area, as on a Windows printer canvas.
class PrinterCanvas : public PainterCanvas {
  public:
    explicit PrinterCanvas(QPrinter& printer);
    ~PrinterCanvas() override;
    bool isActive() const { return mPainter.isActive(); }
    bool newPage() override;
    bool finish() override;
    // Cancels the job; nothing more is printed.
    void abort();

    static DeviceValues deviceOf(QPrinter& printer);

  private:
    QPrinter& mPrinter;
};

// The pages of a preview or image-file run, each recorded as one picture in the dots of the
// device it stands for (normally the printer that would print it).
class PictureCanvas : public PainterCanvas {
  public:
    explicit PictureCanvas(const DeviceValues& device);
    ~PictureCanvas() override;
    bool newPage() override;
    bool finish() override;
    // Every finished page; the page being drawn is added by newPage or finish.
    const QList<QPicture>& pages() const { return mPages; }

  private:
    void begin();
    QList<QPicture> mPages;
    QPicture mCurrent;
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

  private:
    static DeviceValues deviceFor(const QPageSize& pageSize, QPageLayout::Orientation orientation,
                                  int dpi);
    QSaveFile mFile;
    std::unique_ptr<QPdfWriter> mWriter;
    bool mFinished = false;
};

}  // namespace qe
