// CP932 tables are built once from iconv, so that the hot paths (record codecs, the table
// store's collation) never call iconv per character.
#include "platform/CodePage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace qe {
namespace {

constexpr char16_t kNoChar = 0xFFFF;
constexpr uint16_t kNoCode = 0xFFFF;

struct Tables {
    // Decoding: single bytes, then double bytes indexed (lead << 8 | trail).
    std::array<char16_t, 256> single{};
    std::vector<char16_t> dbl = std::vector<char16_t>(65536, kNoChar);
    // Encoding: BMP code point -> CP932 code (< 0x100 single byte), or kNoCode; what iconv
    // writes for every code point, also a second one of a character (U+301C as 81 60).
    std::vector<uint16_t> enc = std::vector<uint16_t>(65536, kNoCode);
    // The order of the table store's collations: enc, but a second code point sorts as '?', as
    // it did before the converter wrote it, so that indexes built then stay in order.
    std::vector<uint16_t> order = std::vector<uint16_t>(65536, kNoCode);
};

// Every ASCII character is its own single byte, so that ASCII texts compare as their bytes:
// set once the tables are built (0 before, 1 yes, 2 no). Read without the tables' guard, so
// that the comparison's ASCII path saves no registers for a call.
std::atomic<int> gAsciiIsItself{0};

bool iconvOne(iconv_t cd, const char* in, size_t inLen, char* out, size_t& outLen) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* pin = const_cast<char*>(in);
    char* pout = out;
    size_t left = outLen;
    size_t inLeft = inLen;
    if (iconv(cd, &pin, &inLeft, &pout, &left) == size_t(-1) || inLeft != 0) return false;
    outLen = outLen - left;
    return true;
}

Tables* buildTables() {
    auto* t = new Tables;
    iconv_t dec = iconv_open("UTF-16LE", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-16LE");
    if (dec == iconv_t(-1) || enc == iconv_t(-1)) qFatal("iconv has no CP932");
    auto decodeCode = [&](const char* in, size_t n) -> char16_t {
        char out[8];
        size_t outLen = sizeof out;
        if (!iconvOne(dec, in, n, out, outLen) || outLen != 2) return kNoChar;
        return char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
    };
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        t->single[b] = isCp932Lead(uint8_t(b)) ? kNoChar : decodeCode(&c, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCp932Lead(uint8_t(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char in[2] = {char(lead), char(trail)};
            t->dbl[(lead << 8) | trail] = decodeCode(in, 2);
        }
    }
    // Every BMP code point as iconv writes it (the surrogates are no characters).
    for (uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000) continue;
        char in[2] = {char(u & 0xFF), char(u >> 8)};
        char out[4];
        size_t outLen = sizeof out;
        if (!iconvOne(enc, in, 2, out, outLen)) continue;
        if (outLen == 1)
            t->enc[u] = uint8_t(out[0]);
        else if (outLen == 2)
            t->enc[u] = uint16_t((uint8_t(out[0]) << 8) | uint8_t(out[1]));
    }
    for (uint32_t u = 0; u < 0x10000; ++u) {
        const uint16_t c = t->enc[u];
        if (c == kNoCode) continue;
        const char16_t back = c > 0xFF ? t->dbl[c] : t->single[c];
        t->order[u] = back == char16_t(u) ? c : uint16_t('?');
    }
    bool asciiIsItself = true;
    for (uint16_t c = 0; c < 0x80; ++c) asciiIsItself = asciiIsItself && t->enc[c] == c;
    gAsciiIsItself.store(asciiIsItself ? 1 : 2, std::memory_order_relaxed);
    iconv_close(dec);
    iconv_close(enc);
    return t;
}

const Tables& tables() {
    static const Tables* t = buildTables();
    return *t;
}

inline uint16_t codeOf(const Tables& t, uint32_t cp) {
    if (cp > 0xFFFF) return '?';
    uint16_t c = t.enc[cp];
    return c == kNoCode ? uint16_t('?') : c;
}

inline uint16_t orderOf(const Tables& t, uint32_t cp) {
    if (cp > 0xFFFF) return '?';
    uint16_t c = t.order[cp];
    return c == kNoCode ? uint16_t('?') : c;
}

// Next code point of a UTF-8 text; malformed bytes read as U+FFFD.
inline uint32_t nextUtf8(const unsigned char*& p, const unsigned char* end) {
    uint32_t c = *p++;
    if (c < 0x80) return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    c &= (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (p == end || (*p & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

}  // namespace

QByteArray toCp932(QStringView text) {
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        uint16_t c = codeOf(t, cp);
        if (c > 0xFF) out.append(char(c >> 8));
        out.append(char(c & 0xFF));
    }
    return out;
}

namespace {

// Writes the characters of the bytes from d on, never more than there are bytes; their count.
qsizetype decodeCp932(QByteArrayView bytes, char16_t* d) {
    const Tables& t = tables();
    const qsizetype n = bytes.size();
    char16_t* const start = d;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char b = p[i];
        char16_t u;
        if (isCp932Lead(b) && i + 1 < n) {
            u = t.dbl[(b << 8) | p[i + 1]];
            ++i;
        } else {
            u = t.single[b];
        }
        *d++ = u == kNoChar ? char16_t(0xFFFD) : u;
    }
    return d - start;
}

}  // namespace

QString fromCp932(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    // Empty, not null; a literal allocates nothing, and most slots of a record are empty.
    if (n == 0) return QStringLiteral("");
    // Never more characters than bytes: written in place, then cut to what was written.
    QString out(n, Qt::Uninitialized);
    out.truncate(decodeCp932(bytes, reinterpret_cast<char16_t*>(out.data())));
    return out;
}

void appendCp932(QString& out, QByteArrayView bytes) {
    if (bytes.isEmpty()) return;
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    out.truncate(at + decodeCp932(bytes, reinterpret_cast<char16_t*>(out.data()) + at));
}

namespace {

// The code point at i and its length in UTF-16 units; a lone surrogate stands for itself.
inline uint32_t codePointAt(QStringView text, qsizetype i, int& units) {
    const char16_t c = text[i].unicode();
    units = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    return c;
}

inline bool fits(const Tables& t, uint32_t cp) {
    return cp <= 0xFFFF && t.enc[cp] != kNoCode;
}

}  // namespace

bool fitsCp932(QStringView text) {
    const Tables& t = tables();
    for (const QChar c : text)
        if (t.enc[c.unicode()] == kNoCode) return false;  // a surrogate never fits
    return true;
}

QStringList unfitCp932(QStringView text) {
    QStringList out;
    if (fitsCp932(text)) return out;
    const Tables& t = tables();
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        const uint32_t cp = codePointAt(text, i, units);
        if (!fits(t, cp)) {
            const QString c = text.sliced(i, units).toString();
            if (!out.contains(c)) out << c;
        }
        i += units;
    }
    return out;
}

Cp932Fit cp932FitUtf8(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p != end && *p < 0x80) ++p;
    if (p == end) return Cp932Fit::Whole;
    const Tables& t = tables();
    Cp932Fit fit = Cp932Fit::Whole;
    while (p != end) {
        const uint32_t cp = nextUtf8(p, end);
        if (!fits(t, cp)) return Cp932Fit::Unfit;
        if (t.order[cp] != t.enc[cp]) fit = Cp932Fit::Changed;  // a second code point
    }
    return fit;
}

QString nameCharacters(const QStringList& characters) {
    QStringList named;
    for (const QString& c : characters) {
        int units = 1;
        const uint32_t cp = c.isEmpty() ? 0 : codePointAt(c, 0, units);
        named << u"「"_s + c + u"」(U+"_s +
                     QString::number(cp, 16).toUpper().rightJustified(4, u'0') + u')';
    }
    return named.join(u"、"_s);
}

QString unfitNote(QStringView text) {
    const QStringList unfit = unfitCp932(text);
    return unfit.isEmpty() ? QString()
                           : u"に使用できない文字があります："_s + nameCharacters(unfit);
}

QString cp932Form(QStringView text) {
    return fromCp932(toCp932(text));
}

int cp932Length(QStringView text) {
    const Tables& t = tables();
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            n += 1;  // written as '?'
            continue;
        }
        n += codeOf(t, cp) > 0xFF ? 2 : 1;
    }
    return n;
}

QByteArray cutCp932(QByteArrayView bytes, int maxBytes) {
    if (maxBytes <= 0) return {};
    if (bytes.size() <= maxBytes) return bytes.toByteArray();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    int i = 0;
    while (i < maxBytes) {
        int w = isCp932Lead(p[i]) ? 2 : 1;
        if (i + w > maxBytes) break;
        i += w;
    }
    return QByteArray(bytes.data(), i);
}

QString cutToCp932Bytes(const QString& text, int maxBytes) {
    if (text.size() * 2 <= maxBytes) return text;
    const Tables& t = tables();
    int used = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        uint32_t cp = text[i].unicode();
        int step = 1;
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            step = 2;
        }
        int w = codeOf(t, cp) > 0xFF ? 2 : 1;
        if (used + w > maxBytes) break;
        used += w;
        i += step - 1;
    }
    return text.left(i);
}

namespace {

// The comparison from two character starts on, one CP932 byte of each side at a time; a
// shared run of ASCII bytes first, which is the same in both CP932 forms whatever their codes.
[[gnu::noinline]] int compareCp932From(const unsigned char* pa, const unsigned char* ea,
                                       const unsigned char* pb, const unsigned char* eb,
                                       bool foldCase) {
    const Tables& t = tables();
    while (pa != ea && pb != eb && *pa == *pb && *pa < 0x80) ++pa, ++pb;
    unsigned char bufA[2], bufB[2];
    int na = 0, nb = 0, ia = 0, ib = 0;
    for (;;) {
        if (ia == na) {
            if (pa == ea) {
                na = ia = 0;
            } else {
                uint32_t cp = nextUtf8(pa, ea);
                if (foldCase && cp >= 'a' && cp <= 'z') cp -= 32;
                uint16_t c = orderOf(t, cp);
                if (c > 0xFF) {
                    bufA[0] = uint8_t(c >> 8), bufA[1] = uint8_t(c), na = 2;
                } else {
                    bufA[0] = uint8_t(c), na = 1;
                }
                ia = 0;
            }
        }
        if (ib == nb) {
            if (pb == eb) {
                nb = ib = 0;
            } else {
                uint32_t cp = nextUtf8(pb, eb);
                if (foldCase && cp >= 'a' && cp <= 'z') cp -= 32;
                uint16_t c = orderOf(t, cp);
                if (c > 0xFF) {
                    bufB[0] = uint8_t(c >> 8), bufB[1] = uint8_t(c), nb = 2;
                } else {
                    bufB[0] = uint8_t(c), nb = 1;
                }
                ib = 0;
            }
        }
        const bool endA = na == 0, endB = nb == 0;
        if (endA || endB) return endA && endB ? 0 : endA ? -1 : 1;
        if (bufA[ia] != bufB[ib]) return bufA[ia] < bufB[ib] ? -1 : 1;
        ++ia, ++ib;
    }
}

// Short keys are the rule (estimate numbers, codes, prices): compared in a few words, the
// last one overlapping, without a call.
bool sameBytes(const char* a, const char* b, int n) {
    const auto word8 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    const auto word4 = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    if (n >= 8) {
        for (int i = 0; i + 8 <= n; i += 8)
            if (word8(a + i) != word8(b + i)) return false;
        return word8(a + n - 8) == word8(b + n - 8);
    }
    if (n >= 4) return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

int compareCp932Utf8(const char* a, int lenA, const char* b, int lenB, bool foldCase) {
    // Identical bytes are the same text however it is ordered: what an index seek meets
    // most, on every leading column that its key shares with the entries it passes.
    if (lenA == lenB && sameBytes(a, b, lenA)) return 0;
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const auto* ea = pa + lenA;
    const auto* eb = pb + lenB;
    // Index seeks compare mostly ASCII keys (estimate numbers, codes, prices as text): while
    // both sides are ASCII their bytes are their CP932 bytes, and the first difference decides.
    if (gAsciiIsItself.load(std::memory_order_relaxed) == 1) {
        while (pa != ea && pb != eb) {
            unsigned ca = *pa, cb = *pb;
            if (ca == cb) {
                if (ca >= 0x80) break;
                ++pa, ++pb;
                continue;
            }
            if ((ca | cb) >= 0x80) break;
            if (foldCase) {
                if (ca - 'a' < 26u) ca -= 32;
                if (cb - 'a' < 26u) cb -= 32;
                if (ca == cb) {
                    ++pa, ++pb;
                    continue;
                }
            }
            return ca < cb ? -1 : 1;
        }
        // Both stand at a character: a text that ends here is the other's head (every
        // character has at least one byte).
        if (pa == ea || pb == eb) return pa == ea ? (pb == eb ? 0 : -1) : 1;
    }
    return compareCp932From(pa, ea, pb, eb, foldCase);
}

int compareCp932(QStringView a, QStringView b, bool foldCase) {
    QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareCp932Utf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()),
                            foldCase);
}

QString decodeWith(const char* encoding, QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    iconv_t cd = iconv_open("UTF-16LE", encoding);
    if (cd == iconv_t(-1)) return {};
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* pin = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* pout = out.data();
    size_t outLeft = out.size();
    QString result;
    while (inLeft > 0) {
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1)) break;
        if (errno == E2BIG) break;  // cannot happen with 4x room; stop rather than loop
        // An undecodable or cut byte: emit U+FFFD and go on after it.
        if (outLeft < 2) break;
        *pout++ = char(0xFD), *pout++ = char(0xFF), outLeft -= 2;
        ++pin, --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush a pending shift state (ISO-2022-JP).
    iconv(cd, nullptr, nullptr, &pout, &outLeft);
    iconv_close(cd);
    const qsizetype written = out.size() - qsizetype(outLeft);
    return QString(reinterpret_cast<const QChar*>(out.constData()), written / 2);
}

QByteArray encodeWith(const char* encoding, QStringView text) {
    if (text.isEmpty()) return {};
    iconv_t cd = iconv_open(encoding, "UTF-16LE");
    if (cd == iconv_t(-1)) return {};
    QByteArray out(text.size() * 8 + 16, Qt::Uninitialized);
    char* pin = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = text.size() * 2;
    char* pout = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1)) break;
        if (errno == E2BIG || outLeft < 1) break;
        *pout++ = '?', --outLeft;
        pin += 2, inLeft -= 2;
    }
    iconv(cd, nullptr, nullptr, &pout, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

}  // namespace qe
