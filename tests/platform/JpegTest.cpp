/*
 * Sends generated pictures through EncodeJpeg and DecodeJpeg and compares pixels within a
 * tolerance, because the codec is lossy. gradient supplies colour input, and maxDifference reduces
 * two images to their worst channel error, which is held to 12 or compared between qualities.
 * Damaged bytes must decode to a null image, and a null image must encode to no bytes.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>

#include "platform/Jpeg.h"

using namespace qe;

namespace {

// The factors keep each channel within a byte at the sizes used: in a 64 x 48 picture red ends at
// 63 * 4 = 252 and green at 47 * 5 = 235. A wider picture would wrap to 0 and gain a hard edge.
QImage gradient(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    return img;
}

// Walks the size of a, so b must be at least as large.
int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

}  // namespace

TEST(Jpeg, RoundTripsAColourPicture) {
    const QImage src = gradient(64, 48);
    const QByteArray bytes = EncodeJpeg(src, 95);
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    ASSERT_TRUE(bytes.endsWith("\xFF\xD9"));
    const QImage back = DecodeJpeg(bytes);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), src.size());
    EXPECT_LE(maxDifference(src, back), 12);
}

TEST(Jpeg, RoundTripsAGreyPicture) {
    QImage src(20, 10, QImage::Format_Grayscale8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) src.scanLine(y)[x] = uchar(x * 12);
    const QImage back = DecodeJpeg(EncodeJpeg(src));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.format(), QImage::Format_Grayscale8);
    EXPECT_LE(maxDifference(src, back), 12);
}

TEST(Jpeg, HigherQualityKeepsMoreDetail) {
    const QImage src = gradient(64, 48);
    EXPECT_LT(EncodeJpeg(src, 10).size(), EncodeJpeg(src, 95).size());
    EXPECT_LT(maxDifference(src, DecodeJpeg(EncodeJpeg(src, 95))),
              maxDifference(src, DecodeJpeg(EncodeJpeg(src, 10))));
}

TEST(Jpeg, BadDataGivesANullImage) {
    const QByteArray good = EncodeJpeg(gradient(32, 32));
    QByteArray noise(4000, '\0');
    std::srand(7);
    for (char& c : noise) c = char(std::rand());
    QByteArray noSize = good;  // a frame header of 0 x 0 pixels
    const qsizetype sof = noSize.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // Marker (2 bytes), length (2) and precision (1) come first, so height and width are the four
    // bytes from offset 5.
    noSize.replace(sof + 5, 4, QByteArray(4, '\0'));
    const QByteArray cases[] = {QByteArray(), QByteArray("\xFF\xD8"),           good.left(40),
                                noise,        QByteArray("GIF89a............"), noSize};
    for (const auto& c : cases) EXPECT_TRUE(DecodeJpeg(c).isNull()) << c.size();
}

TEST(Jpeg, ANullImageEncodesToNothing) {
    EXPECT_TRUE(EncodeJpeg(QImage()).isEmpty());
}
