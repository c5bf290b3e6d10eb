// libjpeg reports errors by calling error_exit, which must not return: it longjmps back to
// the entry point here. Only plain C objects live in the frame it returns to; the image and
// buffers are owned by the caller's frame.
#include "platform/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace qe {

namespace {

// Pictures larger than this are refused rather than risk an allocation a damaged header asks
// for.
constexpr unsigned long long kMaxPixels = 100ull * 1000 * 1000;

// libjpeg knows only the address of pub. It must stay the first member, because errorExit casts
// that address back to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Takes the place of libjpeg's default, which prints to stderr. Warnings about damaged data do not
// stop the decoding; only error_exit does.
void silentMessage(j_common_ptr) {}

// The image and the row buffer belong to the caller, so a longjmp leaves nothing behind.
bool decodeInto(const unsigned char* data, unsigned long size, QImage& out,
                std::vector<unsigned char>& rowBuffer) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // The error manager has to be in place before the create call, which can already report an
    // error through it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    // setjmp returns 0 at first and the code goes on below; after an error in a later libjpeg
    // call, control comes back here with 1.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so those pictures are taken as CMYK and
    // converted in the loop below.
    cinfo.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is set by jpeg_start_decompress, so it cannot be read earlier. A picture of
    // 10000 x 10000 is exactly at the limit and passes.
    const unsigned long long pixels =
        static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height;
    if (pixels == 0 || pixels > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out = QImage(int(cinfo.output_width), int(cinfo.output_height),
                 gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (out.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A CMYK row takes four bytes a pixel and the image line only three, so it needs a buffer of
    // its own.
    if (cmyk) rowBuffer.resize(size_t(cinfo.output_width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the target line must be fetched before
        // the call.
        unsigned char* line = out.scanLine(int(cinfo.output_scanline));
        JSAMPROW row = cmyk ? rowBuffer.data() : line;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted; the marker tells.
            const bool inverted = cinfo.saw_Adobe_marker;
            for (unsigned x = 0; x < cinfo.output_width; ++x) {
                const unsigned char* px = row + 4 * x;
                unsigned c = px[0], m = px[1], y = px[2], k = px[3];
                if (!inverted) {
                    c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
                }
                // Here c, m, y and k are amounts of light, 255 meaning no ink, and black dims each
                // colour: c = 200 with k = 128 gives 200 * 128 / 255 = 100. Stored uninverted, the
                // same pixel is 55 and 127 and is flipped to these values first.
                line[3 * x] = static_cast<unsigned char>(c * k / 255);
                line[3 * x + 1] = static_cast<unsigned char>(m * k / 255);
                line[3 * x + 2] = static_cast<unsigned char>(y * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Expects Grayscale8 or RGB888, which EncodeJpeg ensures; rows of another format would be read
// with the wrong pixel size.
bool encodeInto(const QImage& image, int quality, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    const bool gray = image.format() == QImage::Format_Grayscale8;
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so it is set before this call; they also reset the
    // quality, so that is set after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast only satisfies libjpeg's signature; the compressor reads the row and does not
        // change it.
        JSAMPROW row = const_cast<unsigned char*>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out the remaining data and stores the final address and length in buffer and size.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

QImage DecodeJpeg(QByteArrayView data) {
    if (data.size() < 4) return QImage();
    QImage image;
    std::vector<unsigned char> rowBuffer;
    // An error in mid-picture can leave image partly filled, so a failure returns a new null image
    // instead.
    if (!decodeInto(reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<unsigned long>(data.size()), image, rowBuffer))
        return QImage();
    return image;
}

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) return QByteArray();
    const QImage src = image.format() == QImage::Format_Grayscale8
                           ? image
                           : image.convertToFormat(QImage::Format_RGB888);
    // Starting from null makes libjpeg allocate the buffer with malloc, hence the std::free below,
    // after QByteArray has copied the bytes.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encodeInto(src, std::clamp(quality, 1, 100), &buffer, &size);
    QByteArray bytes;
    if (ok && buffer) bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

}  // namespace qe
