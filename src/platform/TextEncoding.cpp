/*
 * Guesses the encoding of a text from its bytes and turns the bytes into a QString. A load reads
 * the whole file, runs the detector over its head, leaves the result in the global
 * DetectedCodePage and hands all the bytes to the decoder. The code-page number is the one link
 * between detection, decoding and the displayed name, so a new encoding needs its number in each
 * of them.
 */
#include "platform/TextEncoding.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

// A load that throws while opening leaves the earlier value here, as the assignment comes after
// the read.
int DetectedCodePage = 0;

namespace {

bool in(unsigned char c, int lo, int hi) {
    return c >= lo && c <= hi;
}

QString decodeUtf16(QStringDecoder::Encoding encoding, QByteArrayView bytes, QByteArrayView mark) {
    if (bytes.startsWith(mark)) bytes = bytes.sliced(mark.size());
    // The flag makes the decoder keep a mark as U+FEFF, so only the one cut off above is dropped.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

}  // namespace

int DetectTextCodePage(const char* bytes, int count) {
    if (!bytes || count <= 0) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const int n = count;

    // A UTF-16 mark counts only when at least one more byte follows it.
    if (n >= 3) {
        if (b[0] == 0xFF && b[1] == 0xFE) return 1200;
        if (b[0] == 0xFE && b[1] == 0xFF) return 1201;
    }
    if (n >= 4 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 65001;

    // 1252 means no evidence yet and 2 means it fits both Shift-JIS and EUC-JP; both keep the scan
    // going, and any other value ends it.
    int r = 1252;
    int i = 0;
    // The last two bytes are never looked at as a first byte.
    while ((r == 1252 || r == 2) && i < n - 2) {
        const unsigned char a = b[i];
        const unsigned char c = b[i + 1];
        if (a <= 0x07 || a == 0xFF) {
            // Control bytes 00 to 07 or FF mean binary; 0 also skips the UTF-8 check below.
            r = 0;
        } else if (a == 0x1B) {
            if (c == 0x24) {
                if (b[i + 2] == 0x42 || b[i + 2] == 0x40) r = 50220;
                i += 3;
            } else {
                i += 2;
            }
        } else if (a <= 0x7F || a == 0x80 || a == 0xA0) {
            i += 1;
        } else if (in(a, 0x81, 0x8D) || in(a, 0x8F, 0x9F)) {
            r = 932;
        } else if (a == 0x8E) {
            // 8E leads a Shift-JIS pair but also announces a half-width kana in EUC-JP, so 8E B1
            // settles nothing.
            if (in(c, 0x40, 0x7E) || in(c, 0x80, 0xA0) || in(c, 0xE0, 0xFC))
                r = 932;
            else if (in(c, 0xA1, 0xDF))
                r = 2;
            i += 2;
        } else if (in(a, 0xA1, 0xDF)) {
            // These are single half-width kana in Shift-JIS and lead bytes in EUC-JP: A4 A2 gives
            // 2, and a later A4 E9 settles 20932. A second byte of A0 or FF leaves r as it was.
            if (in(c, 0xE0, 0xFE))
                r = 20932;
            else if (in(c, 0xA1, 0xDF))
                r = 2;
            else if (c <= 0x9F)
                r = 932;
            i += 2;
        } else if (in(a, 0xE0, 0xEF)) {
            if (in(c, 0x40, 0x7E) || in(c, 0x80, 0xA0))
                r = 932;
            else if (c == 0xFD || c == 0xFE)
                r = 20932;
            else if (in(c, 0xA1, 0xFC))
                r = 2;
            i += 2;
        } else {  // F0..FE
            r = 20932;
        }
    }

    // Only the first byte of 80 or above decides, and only a three-byte sequence counts.
    if (r == 2 || r == 932 || r == 20932) {
        // UTF-8 text has passed for one of the double-byte encodings so far: あ is E3 81 82, whose
        // E3 81 gave 932, and becomes 65002 here. The bound keeps b[j + 2] inside the buffer.
        for (int j = 0; j < n - 4; ++j) {
            const unsigned char c = b[j];
            if (c < 0x80) continue;
            if ((c == 0xE0 && in(b[j + 1], 0xA0, 0xBF) && in(b[j + 2], 0x80, 0xBF)) ||
                (in(c, 0xE1, 0xEF) && in(b[j + 1], 0x80, 0xBF) && in(b[j + 2], 0x80, 0xBF)))
                r = 65002;
            break;
        }
    }
    return r;
}

QString LoadTextFileAutoEncoding(const QString& fileName) {
    CheckedFile file(fileName);
    OpenToReadOrThrow(file, kMaxImportFile);
    const QByteArray bytes = file.readAll();
    // The minimum is taken in qsizetype, before the cast, so a huge file cannot overflow int.
    DetectedCodePage =
        DetectTextCodePage(bytes.constData(), int(std::min<qsizetype>(bytes.size(), kDetectBytes)));
    // An empty file ends here as well, since the detector returns 0 for a count of 0.
    if (DetectedCodePage <= 0) return QString();
    return DecodeWithCodePage(DetectedCodePage, bytes);
}

QString CodePageName(int codePage) {
    switch (codePage) {
        case 932:
            return u"Shift-JIS"_s;
        case 1200:
            return u"UTF-16 LE"_s;
        case 1201:
            return u"UTF-16 BE"_s;
        case 1252:
            return u"ANSI"_s;
        case 20932:
            return u"EUC-JP"_s;
        case 50220:
            return u"JIS"_s;
        case 65000:
            return u"UTF-7"_s;
        case 65001:
            return u"UTF-8 BOM付き"_s;
        case 65002:
            return u"UTF-8N"_s;
        default:
            return u"Unknown"_s;
    }
}

QString DecodeWithCodePage(int codePage, QByteArrayView bytes) {
    switch (codePage) {
        case 2:  // undecided between Shift-JIS and EUC-JP: read as the more common one
        case 932:
            return fromCp932(bytes);
        case 20932:
            return decodeWith("EUC-JP", bytes);
        case 50220:
            return decodeWith("ISO-2022-JP", bytes);
        case 1200:
            return decodeUtf16(QStringDecoder::Utf16LE, bytes, "\xFF\xFE");
        case 1201:
            return decodeUtf16(QStringDecoder::Utf16BE, bytes, "\xFE\xFF");
        case 1252:
            return decodeWith("CP1252", bytes);
        case 65000:
            return decodeWith("UTF-7", bytes);
        case 65001:
        case 65002:
            // The mark is optional for both numbers, so changing 65002 to 65001 does not alter the
            // text.
            if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
            return QString::fromUtf8(bytes);
        default:
            return QString();
    }
}

}  // namespace qe
