// Bytes as a workbook the user chose to import: nothing may crash, hang or allocate past the
// reader's limits; a refusal is the one message with the file's name; every sheet read passes
// CheckSheet. Bytes that begin as a zip or a compound file are the whole file
// (either kind; the first bytes pick the reader). Any other bytes are the parts of an .xlsx
// that the harness zips itself, separated by FF FF: the sheet, the shared strings, the styles,
// the workbook and the workbook's relationships (a part not given is a plain valid one), so
// that mutations reach the XML of the parts instead of breaking the zip's structure.
#include <zip.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SheetCheck.h"
#include "excel/XlsBiffReader.h"
#include "excel/XlsRead.h"
#include "platform/Msg.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Env {
    int argc = 1;
    char arg0[8] = "fuzz";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString file = dir.filePath(u"input"_s);
    Env() { qe::xls::SetBiffReaderProgram(QStringLiteral(QE_XLS_READER)); }
};

const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char kRootRels[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// The parts in the order the bytes give them, each with the text it has when not given.
struct PartSlot {
    const char* name;
    const char* plain;
};
const PartSlot kParts[] = {
    {"xl/worksheets/sheet1.xml",
     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5</v></c></row></sheetData></worksheet>)"},
    {"xl/sharedStrings.xml",
     R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>a</t></si></sst>)"},
    {"xl/styles.xml",
     R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
    {"xl/workbook.xml",
     R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
    {"xl/_rels/workbook.xml.rels",
     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
};

bool addPart(zipFile z, const char* name, const QByteArray& bytes) {
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    // Stored, not deflated: the harness's time goes to the reader.
    if (zipOpenNewFileInZip3(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                             -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, crc) != ZIP_OK)
        return false;
    const bool written = zipWriteInFileInZip(z, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(z) == ZIP_OK && written;
}

void writeParts(const QString& fileName, const QByteArray& bytes) {
    QList<QByteArray> parts;
    for (qsizetype from = 0;;) {
        const qsizetype at = bytes.indexOf("\xFF\xFF", from);
        parts << bytes.mid(from, at < 0 ? -1 : at - from);
        if (at < 0) break;
        from = at + 2;
    }
    zipFile z = zipOpen64(QFile::encodeName(fileName).constData(), APPEND_STATUS_CREATE);
    if (!z) std::abort();
    bool ok = addPart(z, "[Content_Types].xml", kContentTypes) && addPart(z, "_rels/.rels", kRootRels);
    for (size_t i = 0; i < std::size(kParts); ++i)
        ok = ok && addPart(z, kParts[i].name,
                           qsizetype(i) < parts.size() ? parts[qsizetype(i)] : QByteArray(kParts[i].plain));
    if (zipClose(z, nullptr) != ZIP_OK || !ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Env env;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QFile::remove(env.file);
    if (bytes.startsWith("PK") || bytes.startsWith("\xD0\xCF")) {
        QFile f(env.file);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(bytes);
    } else {
        writeParts(env.file, bytes);
    }
    try {
        qe::xls::ForEachSheet(env.file, [](qe::xls::ReadSheet& s) { qe::fuzz::CheckSheet(s); });
    } catch (const qe::AppError& e) {
        if (e.message() != qe::xls::UnreadableWorkbookMessage(env.file)) std::abort();
    }
    return 0;
}
