/*
 * Turns picture bytes into an image, JPEG by its FF D8 start marker, the rest through Qt.
 */
#include "print/QEImageEx.h"

#include "platform/Jpeg.h"

namespace qe {

QImage LoadPictureBytes(const QByteArray& bytes) {
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
        return DecodeJpeg(bytes);
    return QImage::fromData(bytes);
}

}  // namespace qe
