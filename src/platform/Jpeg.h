// JPEG pictures of items and reports through libjpeg. Stored JPEG bytes are kept as they
// are; these run only when a picture is shown or a new one is made.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace qe {

// A null image for anything that is not a readable JPEG.
QImage DecodeJpeg(QByteArrayView data);

// Empty for a null image or when the encoder fails. quality 1..100.
QByteArray EncodeJpeg(const QImage& image, int quality = 90);

}  // namespace qe
