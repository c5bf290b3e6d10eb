/*
 * Reads spreadsheet files into sheets of non-blank cells and passes them one at a time to a
 * callback. The first bytes decide the path: a zip signature leads to the XML reader here, a
 * compound-file signature to ReadBiffSheets. On the zip path, relationship parts locate the
 * workbook, shared strings and styles; these tables must be complete before a worksheet is parsed,
 * because cells refer to them by position. Parsed rows are then put in order, which the binary
 * search in ReadSheet::at depends on. Content the zip path rejects throws Refused, which
 * ForEachSheet turns into an AppError naming the file.
 */
#include "excel/XlsRead.h"

#include <unistd.h>
#include <unzip.h>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/BusyWait.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::xls {

void ReadBiffSheets(QFile& file, const std::function<void(ReadSheet&, int)>& visit, BusyWait* wait);

namespace xlsxread {

// Larger parts are refused before they are inflated: no workbook of ours comes near.
constexpr uint64_t kMaxPartBytes = 256ull << 20;
// Both limits count from 1, as the file does, while stored rows and columns count from 0. The last
// valid indexes are therefore 1048575 and 16383.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// Carries no detail: ForEachSheet catches it and raises the same user message whatever the cause.
struct Refused {};

// The zip read through the descriptor of the file that was checked, at offsets of its own.
class Zip {
  public:
    // Only the descriptor and size are taken from the file, so the QFile must stay open as long as
    // this object lives. The size is fixed here and bounds later seeks.
    explicit Zip(const QFile& file) : mStream{file.handle(), file.size(), 0} {
        zlib_filefunc64_def io{};
        // The name is ignored; the Stream passed as opaque comes back as the handle that the other
        // callbacks receive as their stream argument.
        io.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
        io.zread_file = [](voidpf, voidpf stream, void* buf, uLong size) -> uLong {
            auto& s = *static_cast<Stream*>(stream);
            // pread leaves the descriptor's own position alone, so the header bytes ForEachSheet
            // has already read do not shift anything here.
            const ssize_t n = ::pread(s.fd, buf, size_t(size), off_t(s.at));
            // End of file and a read error both come back as 0 bytes, which minizip sees as a
            // short read.
            if (n <= 0) return 0;
            s.at += n;
            return uLong(n);
        };
        io.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
        io.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T {
            return ZPOS64_T(static_cast<Stream*>(stream)->at);
        };
        io.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
            auto& s = *static_cast<Stream*>(stream);
            const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? s.at
                                : origin == ZLIB_FILEFUNC_SEEK_END ? s.size
                                                                   : 0;
            // The offset is unsigned, so a negative one arrives as a huge number and fails here.
            // Checking it before the cast also keeps the sum below from overflowing. From the end,
            // only offset 0 passes.
            if (offset > ZPOS64_T(s.size)) return -1;
            const qint64 to = base + qint64(offset);
            if (to < 0 || to > s.size) return -1;
            s.at = to;
            return 0;
        };
        // Closing does nothing because the descriptor belongs to the QFile.
        io.zclose_file = [](voidpf, voidpf) -> int { return 0; };
        io.zerror_file = [](voidpf, voidpf) -> int { return 0; };
        io.opaque = &mStream;
        mZip = unzOpen2_64("", &io);
    }
    ~Zip() {
        if (mZip) unzClose(mZip);
    }
    // minizip holds the address of mStream, so a copy would share the handle, point into the first
    // object and close the handle twice.
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool isOpen() const { return mZip != nullptr; }

    // A part by its path inside the zip; nullopt when there is none. A part whose inflated
    // bytes are not what its entry says (size or checksum) refuses the file.
    std::optional<QByteArray> part(const QString& path) {
        QString name = path;
        if (name.startsWith(u'/')) name.remove(0, 1);
        // Zip entries have no leading slash, so it is stripped first. The 0 selects minizip's
        // platform default for letter case, which on Unix is an exact match.
        if (unzLocateFile(mZip, name.toUtf8().constData(), 0) != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(mZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw Refused{};
        // Tested before memory is reserved or data inflated, so an oversized claim costs nothing.
        if (info.uncompressed_size > kMaxPartBytes || (info.flag & 1)) throw Refused{};  // 1: encrypted
        if (unzOpenCurrentFile(mZip) != UNZ_OK) throw Refused{};
        QByteArray out;
        // Deflate packs at most about 1032 to 1: a claim beyond that is not believed.
        out.reserve(qsizetype(std::min<uint64_t>(info.uncompressed_size,
                                                 info.compressed_size * 1032 + 65536)));
        char buf[65536];
        int n = 0;
        // The loop ends with n at 0 for the end of the part or below 0 for an error; the test
        // after closing tells them apart. The inner check keeps the buffer within the declared
        // size.
        while ((n = unzReadCurrentFile(mZip, buf, sizeof buf)) > 0) {
            if (uint64_t(out.size()) + uint64_t(n) > info.uncompressed_size) break;
            out.append(buf, n);
        }
        // minizip reports a checksum mismatch when the entry is closed, once it has been read to
        // its end, so this result matters as much as those of the reads.
        const int closed = unzCloseCurrentFile(mZip);
        if (n < 0 || closed != UNZ_OK || uint64_t(out.size()) != info.uncompressed_size)
            throw Refused{};
        return out;
    }

  private:
    struct Stream {
        int fd;
        // at is the current offset from the start of the file; the read and seek callbacks move
        // it, and it stays between 0 and size.
        qint64 size, at;
    };
    Stream mStream;
    unzFile mZip = nullptr;
};

// A missing attribute and an empty one both give an empty string.
QString attr(const QXmlStreamReader& x, const char* name) {
    return x.attributes().value(QLatin1StringView(name)).toString();
}

// The targets of a part's relationships by id, as paths inside the zip.
std::unordered_map<QString, std::pair<QString, QString>> relationships(Zip& zip,
                                                                       const QString& from) {
    std::unordered_map<QString, std::pair<QString, QString>> out;  // id -> (type, path)
    // For "xl/workbook.xml" the relationships are in "xl/_rels/workbook.xml.rels". An empty path
    // stands for the package itself and gives "_rels/.rels".
    const qsizetype slash = from.lastIndexOf(u'/');
    const QString dir = slash < 0 ? QString() : from.left(slash);
    const QString rels =
        (dir.isEmpty() ? QString() : dir + u'/') + u"_rels/"_s + from.mid(slash + 1) + u".rels"_s;
    const std::optional<QByteArray> xml = zip.part(rels);
    // A part without relationships is normal and gives an empty map, not a refusal.
    if (!xml) return out;
    QXmlStreamReader x(*xml);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != u"Relationship") continue;
        const QString target = attr(x, "Target");
        QStringList parts;
        // A target with a leading slash starts at the zip's root, others at the folder of the
        // source part. From "xl/workbook.xml", "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml" and "../a.xml" becomes "a.xml".
        if (!target.startsWith(u'/') && !dir.isEmpty()) parts = dir.split(u'/');
        for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
            if (p == u"..") {
                // A ".." above the root is ignored, so the path cannot climb out of the zip.
                if (!parts.isEmpty()) parts.removeLast();
            } else if (p != u".") {
                parts << p;
            }
        }
        out[attr(x, "Id")] = {attr(x, "Type"), parts.join(u'/')};
    }
    // The reader also reports its end after a syntax error, so the loop stops quietly and the
    // error has to be asked for here.
    if (x.hasError()) throw Refused{};
    return out;
}

// Only the last segment of the type is compared, because the transitional and strict forms of the
// format use different prefixes. The added slash stops a longer word with the same ending from
// matching.
bool endsWithType(const QString& type, QStringView last) {
    return type.endsWith(u'/' + last.toString());
}

// Strings of the shared table: rich runs joined, phonetic guides (rPh) left out.
std::vector<QString> sharedStrings(const QByteArray& xml) {
    std::vector<QString> out;
    QXmlStreamReader x(xml);
    QString cur;
    int phonetic = 0;
    bool inItem = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"si") {
                inItem = true;
                cur.clear();
            } else if (x.name() == u"rPh") {
                ++phonetic;
            } else if (x.name() == u"t" && inItem && phonetic == 0) {
                // readElementText moves past the closing tag, and an element nested inside the
                // text sets the reader's error, which refuses the file below.
                cur += x.readElementText();
            }
        } else if (x.isEndElement()) {
            if (x.name() == u"rPh") {
                --phonetic;
            } else if (x.name() == u"si") {
                inItem = false;
                // Empty items are kept too: cells name a string by its position, so dropping one
                // would shift those after it.
                out.push_back(cur);
            }
        }
    }
    if (x.hasError()) throw Refused{};
    return out;
}

// Ids that mean a date without a format code in the file; dateStyles asks this only when the file
// gives the id no code of its own. So 14 and 22 are dates and 23 is not.
bool isBuiltInDate(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A number format shows a date or time when, outside quoted texts, escapes and bracketed
// parts (colours, locales), it has a date or time letter. "General" and the exponent of a
// scientific format (E+, E-) hold such letters and are no dates; a lone e is the era's year.
bool isDateFormat(const QString& code) {
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // With no closing quote the rest of the code is literal text, and no date letter was
            // found before it.
            if (end < 0) return false;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after a backslash, underscore or asterisk is a literal, a width or a
            // fill, so it is skipped: the d in "\d" is no day.
            ++i;
        } else if (c == u'[') {
            // An elapsed time ([h], [mm], [ss]) is a time; colours and locales are not.
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // The content must be one letter repeated: "[hh]" has 2 h in 2 characters and is a
            // time, while "[Red]" has 1 r in 3 and is not.
            if (!inner.isEmpty() && inner.count(inner[0]) == inner.size() &&
                (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                return true;
            // The index stays on the bracket, so the content is still walked, but its letters are
            // ignored until the closing bracket lowers the count.
            ++bracket;
        } else if (c == u']') {
            --bracket;
        } else if (bracket == 0) {
            if (QStringView(code).mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
                // Six here and one from the loop step over the seven letters of "general", whose g
                // and e would otherwise count as date letters.
                i += 6;
                continue;
            }
            const QChar l = c.toLower();
            // In "0.00E+00" the E and its sign are passed over and only digits remain, so the
            // answer is no. In "yyyy/m/d" the first y already answers yes.
            if (l == u'e' && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
                ++i;
                continue;
            }
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's' || l == u'e' ||
                l == u'g')
                return true;
        }
    }
    return false;
}

// For each cell style: does it show a date?
std::vector<bool> dateStyles(const QByteArray& xml) {
    std::unordered_map<int, bool> custom;
    std::vector<bool> out;
    QXmlStreamReader x(xml);
    bool inXfs = false, inFormats = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            // Differential formats (dxfs) carry number formats of their own under the same ids.
            if (x.name() == u"numFmts") {
                inFormats = true;
            } else if (inFormats && x.name() == u"numFmt") {
                // Codes are judged as they are met and looked up when an xf follows, so this
                // relies on numFmts coming before cellXfs, the order the format prescribes.
                custom[attr(x, "numFmtId").toInt()] = isDateFormat(attr(x, "formatCode"));
            } else if (x.name() == u"cellXfs") {
                inXfs = true;
            } else if (inXfs && x.name() == u"xf") {
                const int id = attr(x, "numFmtId").toInt();
                const auto it = custom.find(id);
                // One entry per xf keeps the index equal to the style number in a cell's s
                // attribute. The file's own code wins over the built-in meaning: id 14 is a date
                // unless the file defines 14 otherwise.
                out.push_back(it != custom.end() ? it->second : isBuiltInDate(id));
            }
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inXfs = false;
        } else if (x.isEndElement() && x.name() == u"numFmts") {
            inFormats = false;
        }
    }
    if (x.hasError()) throw Refused{};
    return out;
}

// "B12" -> (11, 1); letters then digits, within the format's limits.
bool parseRef(QStringView ref, int& row, int& col) {
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z') {
        // Base 26 with A as 1, not 0: "AB" is 1*26+2 = 28, so column index 27. "XFD" gives 16384,
        // the last column allowed, and "XFE" is rejected below.
        c = c * 26 + (ref[i].unicode() - u'A' + 1);
        // A fourth letter fails at once, which also keeps c small.
        if (++i > 3) return false;
    }
    // Letters alone or digits alone are no reference. Lower case and "$" fail as well.
    if (i == 0 || i == ref.size() || c > kMaxColumns) return false;
    int r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < u'0' || ref[i] > u'9') return false;
        r = r * 10 + (ref[i].unicode() - u'0');
        // Checked after each digit, so a long run of digits is rejected before r can overflow.
        if (r > kMaxRows) return false;
    }
    if (r < 1) return false;
    // The outputs are written only on success; after a failure the caller's values are unchanged.
    row = r - 1;
    col = c - 1;
    return true;
}

// Holds references to the tables in readXlsx, so it must not outlive them. A cell's value indexes
// shared, its style number indexes dates.
struct SheetContext {
    const std::vector<QString>& shared;
    const std::vector<bool>& dates;
    bool base1904 = false;
};

void putCell(ReadSheet& sheet, int row, int col, ReadCell&& cell) {
    if (cell.isBlank()) return;
    // Only the last row is compared, so a row the file returns to later gets a second entry with
    // the same index; readSheet joins such entries at its end. Rows without non-blank cells get no
    // entry.
    if (sheet.rows.empty() || sheet.rows.back().index != row) {
        sheet.rows.emplace_back();
        sheet.rows.back().index = row;
    }
    sheet.rows.back().cells.emplace_back(col, std::move(cell));
}

// Text of an inline string: its runs joined, phonetic guides left out.
QString inlineText(QXmlStreamReader& x) {
    // Starts with the reader on the opening is tag and stops on the closing one, so the caller can
    // go on with the rest of the cell.
    QString out;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"rPh")
                ++phonetic;
            else if (x.name() == u"t" && phonetic == 0)
                out += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == u"rPh")
                --phonetic;
            else if (x.name() == u"is")
                break;
        }
    }
    return out;
}

double parseNumber(const QString& v) {
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw Refused{};
    return d;
}

// Works in two stages: the stream is read in file order, then rows and cells are sorted and
// duplicates resolved so that ReadSheet::at can search them.
void readSheet(const QByteArray& xml, const SheetContext& ctx, ReadSheet& sheet) {
    QXmlStreamReader x(xml);
    // Zero-based position of the last row and cell seen; -1 lets an unnumbered first one land on
    // 0.
    int row = -1, col = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == u"row") {
            const QStringView r = x.attributes().value("r"_L1);
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                const int n = r.toInt(&ok);
                if (!ok || n < 1 || n > kMaxRows) throw Refused{};
                row = n - 1;
            }
            // Each row starts over, so its first cell without a reference gets column 0.
            col = -1;
            continue;
        }
        if (x.name() != u"c") continue;
        if (row < 0) row = 0;
        const QXmlStreamAttributes attrs = x.attributes();
        const QStringView r = attrs.value("r"_L1);
        if (r.isEmpty()) {
            // A cell without a reference follows the one before it: after C5 comes D5.
            if (++col >= kMaxColumns) throw Refused{};
        } else {
            int cellRow = 0;
            if (!parseRef(r, cellRow, col)) throw Refused{};
            // The cell's own reference outranks the number of its row element, and later
            // unnumbered cells and rows count on from it.
            row = cellRow;
        }
        // Views into the reader's buffer die at the next token: the type is kept as a letter.
        const QStringView t = attrs.value("t"_L1);
        // No type means a number. Capital S marks text held in the cell itself, apart from s,
        // which is an index into the shared strings. Other types go by their first letter.
        const char16_t type = t.isEmpty() ? u'n' : t == u"str" || t == u"inlineStr" ? u'S' : t[0].unicode();
        const QStringView style = attrs.value("s"_L1);
        bool styled = false;
        if (!style.isEmpty()) {
            const uint s = style.toUInt(&styled);
            // A missing, malformed or out-of-range style number just means no date; it does not
            // refuse the file.
            styled = styled && s < ctx.dates.size() && ctx.dates[s];
        }
        ReadCell cell;
        // The value comes from <v>, or from <is> for an inline string; a formula's text is
        // not read.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c") break;
            if (!x.isStartElement()) continue;
            if (x.name() == u"is") {
                cell.kind = CellKind::Text;
                cell.text = inlineText(x);
            } else if (x.name() == u"v") {
                const QString v = x.readElementText();
                // A formula whose value was never calculated (as scripts save it) is a blank.
                if (type != u's' && type != u'S' && v.trimmed().isEmpty()) continue;
                if (type == u's') {
                    bool ok = false;
                    const uint i = v.trimmed().toUInt(&ok);
                    // An index past the table refuses the whole file: with 3 strings, 0 to 2 are
                    // valid and 3 is not.
                    if (!ok || i >= ctx.shared.size()) throw Refused{};
                    cell.kind = CellKind::Text;
                    cell.text = ctx.shared[i];
                } else if (type == u'S') {
                    cell.kind = CellKind::Text;
                    cell.text = v;
                } else if (type == u'b') {
                    cell.kind = CellKind::Truth;
                    cell.number = v.trimmed() == u"1" ? 1 : 0;
                } else if (type == u'e') {
                    cell.kind = CellKind::Error;
                    cell.text = v;
                } else if (type == u'd') {
                    const QDateTime t = QDateTime::fromString(v.trimmed(), Qt::ISODateWithMs);
                    if (!t.isValid()) throw Refused{};
                    cell.kind = CellKind::Date;
                    // Dates written as ISO text are stored as serials, so date cells have one form
                    // whatever their source.
                    cell.number = DateTimeToSerial(t);
                } else {
                    cell.number = parseNumber(v);
                    cell.kind = styled ? CellKind::Date : CellKind::Number;
                    // Date cells are moved to the 1900 system here, so ReadCell::date needs no
                    // flag: 0 in the 1904 system is 1 January 1904 and becomes 1462. Plain numbers
                    // stay as they are.
                    if (styled && ctx.base1904)
                        cell.number = DateTimeToSerial(SerialToDateTime(cell.number, true));
                }
            }
        }
        putCell(sheet, row, col, std::move(cell));
    }
    if (x.hasError()) throw Refused{};
    // Rows and cells as the file wrote them are almost always in order already.
    auto byIndex = [](const ReadSheet::Row& a, const ReadSheet::Row& b) { return a.index < b.index; };
    if (!std::is_sorted(sheet.rows.begin(), sheet.rows.end(), byIndex)) {
        // The sort must be stable: entries of the same row keep the file's order, which decides
        // below which of two values for one cell is the last.
        std::stable_sort(sheet.rows.begin(), sheet.rows.end(), byIndex);
        std::vector<ReadSheet::Row> joined;
        for (ReadSheet::Row& r : sheet.rows) {
            if (!joined.empty() && joined.back().index == r.index) {
                for (auto& c : r.cells) joined.back().cells.push_back(std::move(c));
            } else {
                joined.push_back(std::move(r));
            }
        }
        sheet.rows = std::move(joined);
    }
    for (ReadSheet::Row& r : sheet.rows) {
        auto byColumn = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (std::is_sorted(r.cells.begin(), r.cells.end(), byColumn)) continue;
        // Stable for the same reason: of two cells in one column, the later one must stay behind
        // the earlier.
        std::stable_sort(r.cells.begin(), r.cells.end(), byColumn);
    }
    // A cell given twice keeps its last value.
    for (ReadSheet::Row& r : sheet.rows) {
        std::vector<std::pair<int, ReadCell>> unique;
        bool twice = false;
        // Sorting has put equal columns side by side, so comparing neighbours is enough. The list
        // is rebuilt only when a pair is found.
        for (size_t i = 1; i < r.cells.size() && !twice; ++i)
            twice = r.cells[i - 1].first == r.cells[i].first;
        if (!twice) continue;
        // With A1 as 5, B1 as 2 and A1 again as 7, the sorted columns are 0, 0, 1; the 7 replaces
        // the 5 and two cells remain.
        for (auto& c : r.cells) {
            if (!unique.empty() && unique.back().first == c.first)
                unique.back() = std::move(c);
            else
                unique.push_back(std::move(c));
        }
        r.cells = std::move(unique);
    }
}

void readXlsx(const QFile& file, const std::function<void(ReadSheet&, int)>& visit) {
    Zip zip(file);
    if (!zip.isOpen()) throw Refused{};
    // Used when the package relationships are absent or name no main document.
    QString workbook = u"xl/workbook.xml"_s;
    for (const auto& [id, rel] : relationships(zip, QString()))
        if (endsWithType(rel.first, u"officeDocument")) workbook = rel.second;
    const std::optional<QByteArray> wbXml = zip.part(workbook);
    if (!wbXml) throw Refused{};
    const auto rels = relationships(zip, workbook);
    std::vector<QString> shared;
    std::vector<bool> dates;
    for (const auto& [id, rel] : rels) {
        if (endsWithType(rel.first, u"sharedStrings")) {
            // A missing strings or styles part is tolerated and leaves its table empty. Cells
            // pointing to shared strings then refuse the file, while styled numbers stay plain
            // numbers.
            if (const auto xml = zip.part(rel.second)) shared = sharedStrings(*xml);
        } else if (endsWithType(rel.first, u"styles")) {
            if (const auto xml = zip.part(rel.second)) dates = dateStyles(*xml);
        }
    }
    struct Entry {
        QString name, path;
    };
    // The list is completed before any sheet is parsed, so the first visit already knows the
    // count. It keeps the order of the workbook.
    std::vector<Entry> sheets;
    bool base1904 = false;
    {
        QXmlStreamReader x(*wbXml);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            if (x.name() == u"workbookPr") {
                const QString d = attr(x, "date1904");
                base1904 = d == u"1" || d == u"true";
            } else if (x.name() == u"sheet") {
                // The relationship id is in the office relationships namespace, whatever its prefix.
                QString id;
                // Requiring a namespace skips a plain id attribute, since attributes without a
                // prefix belong to none.
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty()) id = a.value().toString();
                const auto it = rels.find(id);
                // Chart sheets and dialog sheets hold no cells.
                if (it == rels.end() || !endsWithType(it->second.first, u"worksheet")) continue;
                sheets.push_back({attr(x, "name"), it->second.second});
            }
        }
        if (x.hasError()) throw Refused{};
    }
    const SheetContext ctx{shared, dates, base1904};
    for (const Entry& e : sheets) {
        const std::optional<QByteArray> xml = zip.part(e.path);
        // A listed worksheet without its part refuses the file; it is not skipped.
        if (!xml) throw Refused{};
        // A fresh sheet per round keeps one parsed sheet here at a time and lets the visitor move
        // its content away.
        ReadSheet sheet;
        sheet.name = e.name;
        readSheet(*xml, ctx, sheet);
        visit(sheet, int(sheets.size()));
    }
}

}  // namespace xlsxread

bool IsDateFormat(const QString& code) {
    return xlsxread::isDateFormat(code);
}

bool IsBuiltInDateFormat(int id) {
    return xlsxread::isBuiltInDate(id);
}

QString UnreadableWorkbookMessage(const QString& fileName) {
    return u"エクセルファイルとして読み込めません。\r\n"_s + fileName;
}

// Needs rows and cells sorted with no index repeated, as readSheet leaves them. A position without
// a cell gives a shared blank, so the result can always be read; a reference to a real cell lasts
// only while the sheet's vectors are unchanged.
const ReadCell& ReadSheet::at(int row, int col) const {
    static const ReadCell kEmpty;
    const auto r = std::lower_bound(rows.begin(), rows.end(), row,
                                    [](const Row& a, int i) { return a.index < i; });
    if (r == rows.end() || r->index != row) return kEmpty;
    const auto c = std::lower_bound(r->cells.begin(), r->cells.end(), col,
                                    [](const auto& a, int i) { return a.first < i; });
    return c == r->cells.end() || c->first != col ? kEmpty : c->second;
}

QString ReadCell::asText() const {
    switch (kind) {
        case CellKind::Empty:
            return {};
        case CellKind::Number:
            // The shortest digits that read back as the same double: 0.1 gives "0.1", with no
            // trailing noise.
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        case CellKind::Truth:
            return number != 0 ? u"TRUE"_s : u"FALSE"_s;
        case CellKind::Date: {
            const QDateTime t = date();
            // Midnight is shown as a date alone. A bare time keeps the day of serial 0: 0.5 gives
            // "1899/12/31 12:00:00".
            return t.time() == QTime(0, 0) ? t.toString(u"yyyy/MM/dd"_s)
                                           : t.toString(u"yyyy/MM/dd HH:mm:ss"_s);
        }
        case CellKind::Text:
        case CellKind::Error:
            return text;
    }
    return text;
}

QDateTime ReadCell::date() const {
    return SerialToDateTime(number);
}

QDateTime SerialToDateTime(double serial, bool base1904) {
    // Rounding to whole milliseconds first absorbs the small error of fractions of a day. 1.5
    // becomes 129600000 ms: 1 day and 43200000 ms, noon on 1 January 1900.
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    qint64 days = ms / 86400000, rest = ms % 86400000;
    // C++ division rounds toward zero, so a negative serial leaves a negative rest. For -0.25 the
    // rest of -21600000 becomes 64800000 and the day -1, which is 18:00 the day before.
    if (rest < 0) rest += 86400000, --days;
    QDate base = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Serials before 1 March 1900 count a 29 February that never was.
    if (!base1904 && days < 61) base = QDate(1899, 12, 31);
    return QDateTime(base.addDays(days), QTime(0, 0).addMSecs(int(rest)), Qt::UTC);
}

double DateTimeToSerial(const QDateTime& moment) {
    const QDate d = moment.date();
    qint64 days = QDate(1899, 12, 30).daysTo(d);
    // The reverse of the shift in SerialToDateTime: 28 February 1900 counts 60 from the first base
    // and becomes 59, while 1 March stays 61. Whole day 60 is never returned, so a serial of 60
    // comes back as 61.
    if (days < 61) days = QDate(1899, 12, 31).daysTo(d);
    return double(days) + double(moment.time().msecsSinceStartOfDay()) / 86400000.0;
}

void ForEachSheet(const QString& fileName, const std::function<void(ReadSheet&)>& visit,
                  BusyWait* wait) {
    ForEachSheet(
        fileName, [&](ReadSheet& s, int) { visit(s); }, wait);
}

// Sheets are visited while the file is still being read, so a visitor may have received some
// before a later one fails with AppError. The count passed is the total, not the position.
void ForEachSheet(const QString& fileName, const std::function<void(ReadSheet&, int count)>& visit,
                  BusyWait* wait) {
    CheckedFile f(fileName);
    if (!OpenToRead(f, kMaxImportFile)) throw AppError(UnreadableWorkbookMessage(fileName));
    // Eight bytes cover the longer of the two signatures. A shorter file gives a shorter head,
    // which cannot match the compound one.
    const QByteArray head = f.read(8);
    static const char kCompound[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // A cancel seen between sheets stops the read there.
    const auto visitUnlessCancelled = [&](ReadSheet& sheet, int count) {
        // This runs once a sheet is parsed and before it is handed over. wait may be null when
        // nothing can cancel.
        if (wait) wait->StopIfCancelled();
        visit(sheet, count);
    };
    try {
        if (head.startsWith("PK\x03\x04"))
            xlsxread::readXlsx(f, visitUnlessCancelled);
        else if (head == QByteArray(kCompound, 8))
            ReadBiffSheets(f, visitUnlessCancelled, wait);
        else
            throw xlsxread::Refused{};
    } catch (const xlsxread::Refused&) {
        throw AppError(UnreadableWorkbookMessage(fileName));
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as an unreadable file. The visitor runs inside this
        // try, so its own bad_alloc ends here too, while its other exceptions, apart from Refused,
        // pass through.
        throw AppError(UnreadableWorkbookMessage(fileName));
    }
}

std::vector<ReadSheet> ReadWorkbook(const QString& fileName) {
    std::vector<ReadSheet> out;
    // Moving is allowed because the visitor gets the sheet by non-const reference and the reader
    // does not use it again. If a later sheet fails, the exception discards those already
    // collected.
    ForEachSheet(fileName, [&](ReadSheet& s) { out.push_back(std::move(s)); });
    return out;
}

}  // namespace qe::xls
