// The printable picture: the platform image's picture and options with a printed frame in
// 0.1 mm. It paints nothing on screen: report forms are never shown.
#pragma once
#include <QImage>
#include <QString>

#include "print/QESys.h"

namespace qe {

class TQEImageEx {
  public:
    QString Name;
    QString FileName;  // kept only

    QImage Picture;
    bool AutoSize = false;
    bool Stretch = false;
    bool Transparent = false;

    TQEPrintableSize& Size() { return mSize; }
    const TQEPrintableSize& Size() const { return mSize; }
    void SetSize(const TQEPrintableSize& size) { mSize.Assign(size); }

    int Left = 0, Top = 0, Width = 105, Height = 105;  // pixel bounds

  private:
    TQEPrintableSize mSize;
};

// The picture in a layout's bytes: a Windows bitmap, a JPEG image or another format that Qt
// recognises by its signature; a null image for anything else.
QImage LoadPictureBytes(const QByteArray& bytes);

}  // namespace qe
