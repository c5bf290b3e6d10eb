// Arbitrary bytes as an item text settings file: the first byte picks "hinstrV6.dat" (even)
// or "hinload.dat" (odd). Nothing may crash, every field read is one the dialog offers and
// none twice, numbers stay within 0..999, and once written and read again the settings stay
// what they are.
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store/HinText.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// Stores the input without its first byte under one of two file names, reads it back and aborts on
// a value outside the limits. These checks run on the first read, before a write has replaced the
// raw bytes. The settings are then written, read, written and read again, and the last two reads
// must agree. The folder is shared by every run, so each input overwrites the file an earlier one
// left.
struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    // QCoreApplication keeps references to argc and argv, so they are members declared above it:
    // built earlier and destroyed later.
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
};

// "0" and "999" pass; "1000", "-1" and "12a" abort. An empty text passes only where the caller
// allows it.
void checkNumber(const QString& s, bool emptyAllowed) {
    if (s.isEmpty() && emptyAllowed) return;
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < 0 || v > 999) std::abort();
}

bool same(const qe::HOutSettings& a, const qe::HOutSettings& b) {
    if (a.start != b.start || a.end != b.end || a.kind != b.kind || a.recLen != b.recLen ||
        a.gyoKu != b.gyoKu || a.rows.size() != b.rows.size())
        return false;
    // The row counts were compared above, so one index fits both lists.
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].label != b.rows[i].label || a.rows[i].width != b.rows[i].width ||
            a.rows[i].field != b.rows[i].field)
            return false;
    return true;
}

bool same(const qe::HLdSettings& a, const qe::HLdSettings& b) {
    return a.recStart == b.recStart && a.recEnd == b.recEnd && a.codeMode == b.codeMode &&
           a.hinCD1 == b.hinCD1 && a.hinCD2 == b.hinCD2 && a.tani == b.tani &&
           a.csvKind == b.csvKind && a.join == b.join && a.joinText == b.joinText &&
           a.recLen == b.recLen && a.positions == b.positions && a.widths == b.widths;
}

void checkOut(const QString& path) {
    const qe::HOutSettings first = qe::ReadHOut(path);
    if (first.kind < 0 || first.kind > 2 || first.gyoKu < 0 || first.gyoKu > 1) std::abort();
    QSet<QString> seen;
    for (const auto& r : first.rows) {
        if (seen.contains(r.field)) std::abort();
        seen.insert(r.field);
        bool known = false;
        for (const auto& f : qe::HOutFields()) known = known || f.field == r.field;
        if (!known) std::abort();
        checkNumber(r.width, false);
    }
    checkNumber(first.recLen, true);
    qe::WriteHOut(path, first);
    // The first read is not compared, since writing may still change what arbitrary bytes gave;
    // from the second read on nothing may move.
    const qe::HOutSettings second = qe::ReadHOut(path);
    qe::WriteHOut(path, second);
    if (!same(qe::ReadHOut(path), second)) std::abort();
}

void checkLd(const QString& path) {
    const qe::HLdSettings first = qe::ReadHLd(path);
    const int n = int(qe::HLdFields().size());
    // Both lists need one entry per field before the loop indexes them.
    if (first.positions.size() != n || first.widths.size() != n) std::abort();
    for (int i = 0; i < n; ++i) {
        checkNumber(first.positions[i], true);
        checkNumber(first.widths[i], true);
    }
    if (first.joinText.size() > 10) std::abort();
    qe::WriteHLd(path, first, true);
    const qe::HLdSettings second = qe::ReadHLd(path);
    qe::WriteHLd(path, second, true);
    if (!same(qe::ReadHLd(path), second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    if (size == 0) return 0;
    const bool load = data[0] & 1;
    const QString path = env.dir.filePath(load ? u"hinload.dat"_s : u"hinstrV6.dat"_s);
    {
        // The inner scope closes the file, which flushes it, before the reader opens the same
        // path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        // A one-byte input leaves an empty file, which the reader must also take.
        f.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    load ? checkLd(path) : checkOut(path);
    return 0;
}
