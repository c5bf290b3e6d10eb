/*
 * Reads an .xlsx file along two paths and joins them: the zip's XML parts give formats, layout and
 * formulas, and the program's own workbook reader gives the values. ReadXlsx goes through the
 * styles first, because cells name their format by index, then the sheet names, then each sheet's
 * part, and last lays the values over the cells by sheet position, row and column. The smaller
 * functions open the zip themselves and return raw parts or attributes. All part reading goes
 * through entry(), which moves the zip handle's current file, so a walk over the parts has to find
 * its place again after each call.
 */
#include "support/XlsxReader.h"

#include <unzip.h>

#include <QFile>
#include <QXmlStreamReader>

#include "excel/XlsRead.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

// The whole content of one part. An empty part gives an empty array; nullopt is kept for a part
// that is missing or fails to read.
std::optional<QByteArray> entry(unzFile zip, const char* name) {
    if (unzLocateFile(zip, name, 0) != UNZ_OK) return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;
    QByteArray out;
    char buf[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) out.append(buf, n);
    unzCloseCurrentFile(zip);
    // The loop ends on 0 at the end of the part or on a negative error code; after an error the
    // bytes read so far are dropped, not passed off as the part.
    if (n < 0) return std::nullopt;
    return out;
}

// "B12" -> (11, 1)
std::pair<int, int> cellRef(QStringView ref) {
    // Letters count in base 26 with A as 1, not 0, and the 1 comes off at the end: "AB3" gives 1,
    // then 1 * 26 + 2 = 28, so column 27 and row 2. The letters must be capitals.
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) col = col * 26 + (ref[i++].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

QString builtInFormat(int id) {
    static const std::map<int, QString> k = {{0, u"General"_s},  {1, u"0"_s},
                                             {2, u"0.00"_s},     {3, u"#,##0"_s},
                                             {4, u"#,##0.00"_s}, {14, u"mm-dd-yy"_s}};
    const auto it = k.find(id);
    // An id outside the table comes back as its number, 9 as "#9", so a failed comparison shows
    // which format the cell had.
    return it == k.end() ? u"#%1"_s.arg(id) : it->second;
}

// Serves both as a resolved cell format and as an entry of the border table, where just the four
// sides are filled. A cell is locked unless its format says otherwise, hence the default.
struct Style {
    QString numberFormat;
    double fontSize = 0;
    QString fontName;
    bool bold = false;
    bool locked = true;
    QString hAlign, vAlign;
    QString left, right, top, bottom;
};

// A missing attribute reads as an empty string, which toInt() turns into 0; where 0 would mean
// something else, callers test hasAttribute first.
QString attr(const QXmlStreamReader& x, const char16_t* name) {
    return x.attributes().value(QString::fromUtf16(name)).toString();
}

// The part a relationship of part `from` points to, as a path inside the zip.
QString relTarget(unzFile zip, const QString& from, const QString& id) {
    // A part's relationships lie in a _rels folder beside it: for "xl/worksheets/sheet1.xml" that
    // is "xl/worksheets/_rels/sheet1.xml.rels".
    const qsizetype slash = from.lastIndexOf(u'/');
    const QString dir = from.left(slash);
    const QString rels = dir + u"/_rels/"_s + from.mid(slash + 1) + u".rels"_s;
    auto xml = entry(zip, rels.toUtf8().constData());
    if (!xml) return {};
    QXmlStreamReader x(*xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"Relationship" && attr(x, u"Id") == id) {
            // Targets are relative to the folder of the part. From "xl/worksheets",
            // "../drawings/drawing1.xml" drops "worksheets" and gives "xl/drawings/drawing1.xml";
            // the zip knows no "..", so it has to be resolved here.
            QStringList parts = dir.split(u'/');
            for (const QString& p : attr(x, u"Target").split(u'/')) {
                if (p == u"..")
                    parts.removeLast();
                else
                    parts << p;
            }
            return parts.join(u'/');
        }
    }
    return {};
}

// Collects the pictures of one drawing part in file order. A drawing that is missing gives an
// empty list, the same as one without pictures.
std::vector<XlsxPicture> pictures(unzFile zip, const QString& drawing) {
    std::vector<XlsxPicture> out;
    auto xml = entry(zip, drawing.toUtf8().constData());
    if (!xml) return out;
    QXmlStreamReader x(*xml);
    XlsxPicture p;
    // An anchor's end corner has col and row too, so they count only inside "from". In the same
    // way ext counts only inside a pic, and only with a cx, since extension entries use that
    // element name as well.
    bool inFrom = false, inPic = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"from") inFrom = true;
            else if (x.name() == u"col" && inFrom) p.col = x.readElementText().toInt();
            else if (x.name() == u"row" && inFrom) p.row = x.readElementText().toInt();
            else if (x.name() == u"pic") inPic = true;
            else if (x.name() == u"ext" && inPic && x.attributes().hasAttribute(u"cx"_s))
                p.cx = attr(x, u"cx").toLongLong(), p.cy = attr(x, u"cy").toLongLong();
        } else if (x.isEndElement()) {
            if (x.name() == u"from") {
                inFrom = false;
            } else if (x.name() == u"pic") {
                inPic = false;
                // The anchor comes before the pic and the size within it, so the picture is
                // complete only at the pic's end. The reset keeps one picture's values from
                // reaching the next.
                out.push_back(p);
                p = {};
            }
        }
    }
    return out;
}

}  // namespace

const XlsxCell* XlsxSheet::at(const QString& ref) const {
    const auto [r, c] = cellRef(ref);
    return at(r, c);
}

QString XlsxSheet::text(const QString& ref) const {
    const XlsxCell* c = at(ref);
    if (!c) return {};
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads as "0.3", not
    // "0.30000000000000004".
    return c->isNumber ? QString::number(c->number, 'g', 15) : c->text;
}

std::optional<std::vector<XlsxSheet>> ReadXlsx(const QString& fileName) {
    unzFile zip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!zip) return std::nullopt;
    // Closes the zip on every way out, the early nullopt returns included.
    struct Closer {
        unzFile z;
        ~Closer() { unzClose(z); }
    } closer{zip};

    std::map<int, QString> numFmts;
    // fonts, boldFonts and fontNames run in parallel: each <font> appends to all three, so one
    // fontId indexes them all.
    std::vector<double> fonts;
    std::vector<bool> boldFonts;
    std::vector<QString> fontNames;
    std::vector<Style> borders;
    std::vector<Style> xfs;
    std::vector<QString> dxfFills;
    if (auto styles = entry(zip, "xl/styles.xml")) {
        QXmlStreamReader x(*styles);
        // The list the reader is inside. The same element names occur in several lists: xf also
        // stands in cellStyleXfs, and font and border also within a dxf. Without this, those
        // entries would shift the indexes that cells use.
        QString section;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() &&
                (x.name() == u"cellXfs" || x.name() == u"fonts" || x.name() == u"borders" ||
                 x.name() == u"cellStyleXfs" || x.name() == u"dxfs"))
                section.clear();
            if (!x.isStartElement()) continue;
            const auto n = x.name();
            if (n == u"cellXfs" || n == u"fonts" || n == u"borders" || n == u"cellStyleXfs" ||
                n == u"dxfs") {
                section = n.toString();
            } else if (section == u"dxfs" && n == u"dxf") {
                // Each dxf gets an entry even when it has no fill, because rules refer to them by
                // position.
                dxfFills.emplace_back();
            } else if (section == u"dxfs" && !dxfFills.empty() && dxfFills.back().isEmpty() &&
                       (n == u"bgColor" || n == u"fgColor") && x.attributes().hasAttribute(u"rgb"_s)) {
                // The first colour with an rgb value wins, since a filled entry is not
                // overwritten. The last six digits drop the alpha: "FFFFFF00" becomes "FFFF00".
                dxfFills.back() = attr(x, u"rgb").right(6);
            } else if (n == u"numFmt") {
                numFmts[attr(x, u"numFmtId").toInt()] = attr(x, u"formatCode");
            } else if (section == u"fonts" && n == u"font") {
                // 11 holds until an sz element gives the size.
                fonts.push_back(11);
                boldFonts.push_back(false);
                fontNames.emplace_back();
            } else if (section == u"fonts" && n == u"b" && !boldFonts.empty()) {
                // A bare <b/> means bold, so only an explicit "0" turns it off; the missing
                // attribute reads as empty and passes.
                boldFonts.back() = attr(x, u"val") != u"0";
            } else if (section == u"fonts" && n == u"name" && !fontNames.empty()) {
                fontNames.back() = attr(x, u"val");
            } else if (section == u"fonts" && n == u"sz" && !fonts.empty()) {
                fonts.back() = attr(x, u"val").toDouble();
            } else if (section == u"borders" && n == u"border") {
                borders.emplace_back();
            } else if (section == u"borders" && !borders.empty() &&
                       (n == u"left" || n == u"right" || n == u"top" || n == u"bottom")) {
                Style& b = borders.back();
                (n == u"left" ? b.left : n == u"right" ? b.right : n == u"top" ? b.top : b.bottom) =
                    attr(x, u"style");
            } else if (section == u"cellXfs" && n == u"xf") {
                Style st;
                const int id = attr(x, u"numFmtId").toInt();
                // Works in one pass because the styles part lists number formats, fonts and
                // borders ahead of cellXfs. The file's own formats are looked up before the
                // built-in ones.
                st.numberFormat = numFmts.count(id) ? numFmts[id] : builtInFormat(id);
                const int font = attr(x, u"fontId").toInt();
                // The cast makes a negative index huge, so the one comparison catches both ends of
                // the range.
                st.fontSize = size_t(font) < fonts.size() ? fonts[size_t(font)] : 11;
                st.bold = size_t(font) < boldFonts.size() && boldFonts[size_t(font)];
                if (size_t(font) < fontNames.size()) st.fontName = fontNames[size_t(font)];
                const int border = attr(x, u"borderId").toInt();
                if (size_t(border) < borders.size()) {
                    const Style& b = borders[size_t(border)];
                    st.left = b.left, st.right = b.right, st.top = b.top, st.bottom = b.bottom;
                }
                xfs.push_back(st);
            } else if (section == u"cellXfs" && n == u"protection" && !xfs.empty()) {
                // protection and alignment are children of the xf, so they change the entry just
                // pushed. A protection element without a locked attribute leaves the cell locked.
                xfs.back().locked = attr(x, u"locked") != u"0";
            } else if (section == u"cellXfs" && n == u"alignment" && !xfs.empty()) {
                xfs.back().hAlign = attr(x, u"horizontal");
                xfs.back().vAlign = attr(x, u"vertical");
            }
        }
    }
    auto wbXml = entry(zip, "xl/workbook.xml");
    if (!wbXml) return std::nullopt;
    std::vector<XlsxSheet> sheets;
    {
        QXmlStreamReader x(*wbXml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"sheet") {
                XlsxSheet s;
                s.name = x.attributes().value(u"name"_s).toString();
                sheets.push_back(s);
            }
        }
    }
    // Sheets are matched to parts by position, the third name to sheet3.xml, without asking the
    // workbook's relationships. The file must therefore number its parts in the order of its
    // sheets; a number without a part fails the whole read.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray path =
            "xl/worksheets/sheet" + QByteArray::number(qsizetype(i + 1)) + ".xml";
        auto xml = entry(zip, path.constData());
        if (!xml) return std::nullopt;
        XlsxSheet& s = sheets[i];
        QXmlStreamReader x(*xml);
        // The cell being read is gathered here across several events and stored when its c element
        // ends.
        std::pair<int, int> pos;
        XlsxCell cell;
        QString highlightRange;
        bool inCell = false, inColBreaks = false;
        while (!x.atEnd()) {
            x.readNext();
            // Of the end elements only that of c matters. The reader reports one for <c/> too, so
            // a cell with a format and no value is stored as well.
            if (!x.isStartElement() && !(x.isEndElement() && x.name() == u"c")) continue;
            if (x.isEndElement()) {
                if (inCell) s.cells[pos] = cell;
                inCell = false;
                continue;
            }
            const auto a = x.attributes();
            if (x.name() == u"c") {
                inCell = true;
                pos = cellRef(a.value(u"r"_s));
                cell = {};
                const int xf = a.value(u"s"_s).toInt();
                // A cell without an s attribute reads as 0 and takes the first format, which is
                // the file's default. The other branch is for a file with no usable style table.
                if (size_t(xf) < xfs.size()) {
                    const Style& st = xfs[size_t(xf)];
                    cell.numberFormat = st.numberFormat;
                    cell.fontSize = st.fontSize;
                    cell.fontName = st.fontName;
                    cell.hAlign = st.hAlign;
                    cell.vAlign = st.vAlign;
                    cell.borderLeft = st.left;
                    cell.borderRight = st.right;
                    cell.borderTop = st.top;
                    cell.borderBottom = st.bottom;
                    cell.bold = st.bold;
                    cell.locked = st.locked;
                } else {
                    cell.numberFormat = u"General"_s;
                    cell.fontSize = 11;
                    if (!fontNames.empty()) cell.fontName = fontNames.front();
                }
            } else if (x.name() == u"f" && inCell) {
                // readElementText stops at the end of f, so the end of the enclosing c still
                // arrives and stores the cell.
                cell.formula = x.readElementText();
            } else if (x.name() == u"mergeCell") {
                s.merges << a.value(u"ref"_s).toString();
            } else if (x.name() == u"col") {
                // One col element may span several columns. With min 2, max 4 and width 10,
                // columnWidths gets only key 1, while the XlsxColumn below keeps the range 1 to 3.
                s.columnWidths[a.value(u"min"_s).toInt() - 1] = a.value(u"width"_s).toDouble();
                XlsxColumn c;
                c.first = a.value(u"min"_s).toInt() - 1;
                c.last = a.value(u"max"_s).toInt() - 1;
                c.width = a.value(u"width"_s).toDouble();
                const int xf = a.value(u"style"_s).toInt();
                // A column whose style is not in the table counts as locked, as a cell does.
                c.locked = size_t(xf) >= xfs.size() || xfs[size_t(xf)].locked;
                s.columns.push_back(c);
            } else if (x.name() == u"sheetProtection") {
                s.protectedSheet = true;
                for (const auto& at : a) s.protection[at.name().toString()] = at.value().toString();
            } else if (x.name() == u"conditionalFormatting") {
                // The range stands on the outer element and the rules inside it, so it is
                // remembered and given to each rule that follows.
                highlightRange = a.value(u"sqref"_s).toString();
            } else if (x.name() == u"cfRule") {
                XlsxHighlight h;
                h.range = highlightRange;
                h.type = a.value(u"type"_s).toString();
                const int dxf = a.value(u"dxfId"_s).toInt();
                // Without the attribute test, a rule that names no format would read as 0 and take
                // the first fill.
                if (a.hasAttribute(u"dxfId"_s) && size_t(dxf) < dxfFills.size())
                    h.fill = dxfFills[size_t(dxf)];
                s.highlights.push_back(h);
            } else if (x.name() == u"formula" && !s.highlights.empty()) {
                // Belongs to the rule pushed last; when a rule has several formulas, the last one
                // stays.
                s.highlights.back().formula = x.readElementText();
            } else if (x.name() == u"autoFilter") {
                s.autoFilter = a.value(u"ref"_s).toString();
            } else if (x.name() == u"pane") {
                s.paneCol = a.value(u"xSplit"_s).toInt();
                s.paneRow = a.value(u"ySplit"_s).toInt();
                s.paneState = a.value(u"state"_s).toString();
            } else if (x.name() == u"row" && a.hasAttribute(u"ht"_s)) {
                s.rowHeights[a.value(u"r"_s).toInt() - 1] = a.value(u"ht"_s).toDouble();
            } else if (x.name() == u"brk" && !inColBreaks) {
                // A break's id is the row above it, counted from 1, so a break with id 40 starts a
                // page at row 41.
                s.pageStarts.push_back(a.value(u"id"_s).toInt() + 1);
            } else if (x.name() == u"colBreaks") {
                // Column breaks use the same brk element and come after the row breaks. The flag
                // keeps them out of pageStarts and starts afresh with each sheet.
                inColBreaks = true;
            } else if (x.name() == u"pageMargins") {
                s.marginLeft = a.value(u"left"_s).toDouble();
                s.marginRight = a.value(u"right"_s).toDouble();
                s.marginTop = a.value(u"top"_s).toDouble();
                s.marginBottom = a.value(u"bottom"_s).toDouble();
            } else if (x.name() == u"pageSetup") {
                s.paperSize = a.value(u"paperSize"_s).toInt();
                s.orientation = a.value(u"orientation"_s).toString();
                // Asked for first because a missing scale would read as 0 instead of the default
                // 100.
                if (a.hasAttribute(u"scale"_s)) s.scale = a.value(u"scale"_s).toInt();
            } else if (x.name() == u"drawing") {
                const QString target =
                    relTarget(zip, QString::fromLatin1(path), a.value(u"r:id"_s).toString());
                if (!target.isEmpty()) s.pictures = pictures(zip, target);
            }
        }
    }
    // The values come through the program's own reader, as an import reads them.
    std::vector<xls::ReadSheet> values;
    try {
        values = xls::ReadWorkbook(fileName);
    } catch (const AppError&) {
        // The reader reports an unreadable workbook by an exception; here it becomes the same
        // nullopt as the other failures.
        return std::nullopt;
    }
    // Values are joined to the sheets by index, so the two readings must agree on how many there
    // are.
    if (values.size() != sheets.size()) return std::nullopt;
    for (size_t i = 0; i < sheets.size(); ++i)
        for (const xls::ReadSheet::Row& row : values[i].rows)
            for (const auto& [col, v] : row.cells) {
                // Finds the cell the XML gave, with its format and formula, or makes a new one
                // when there was none; a new one has no number format yet and gets "General".
                XlsxCell& cell = sheets[i].cells[{row.index, col}];
                if (cell.numberFormat.isEmpty()) cell.numberFormat = u"General"_s;
                switch (v.kind) {
                    case xls::CellKind::Number:
                    case xls::CellKind::Date:
                        // A date stays a plain number, and only its number format shows that it is
                        // a date.
                        cell.isNumber = true;
                        cell.number = v.number;
                        break;
                    case xls::CellKind::Truth:
                        // A truth value is stored as text with isNumber false. text() gives "1"
                        // for both TRUE and the number 1, so a test that cares must look at
                        // isNumber.
                        cell.text = v.number != 0 ? u"1"_s : u"0"_s;
                        break;
                    default:
                        cell.text = v.text;
                }
            }
    return sheets;
}

// A file that cannot be opened, a part that is missing and a part that is empty all give an empty
// array.
QByteArray XlsxPart(const QString& fileName, const char* part) {
    unzFile zip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!zip) return {};
    const std::optional<QByteArray> bytes = entry(zip, part);
    unzClose(zip);
    return bytes.value_or(QByteArray());
}

std::optional<std::map<QString, QString>> ReadWorkbookProtection(const QString& fileName) {
    unzFile zip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!zip) return std::nullopt;
    const std::optional<QByteArray> xml = entry(zip, "xl/workbook.xml");
    // The part is a copy in memory by now, so the zip can close before the parsing and no return
    // below has to think of it.
    unzClose(zip);
    if (!xml) return std::nullopt;
    QXmlStreamReader x(*xml);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != u"workbookProtection") continue;
        // An element without attributes gives an empty map, which differs from nullopt for no
        // element at all.
        std::map<QString, QString> out;
        for (const QXmlStreamAttribute& a : x.attributes())
            out[a.name().toString()] = a.value().toString();
        return out;
    }
    return std::nullopt;
}

std::optional<std::vector<XlsxPartBytes>> XlsxParts(const QString& fileName) {
    unzFile zip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!zip) return std::nullopt;
    struct Closer {
        unzFile z;
        ~Closer() { unzClose(z); }
    } closer{zip};
    std::vector<XlsxPartBytes> parts;
    // A part that fails ends the walk with nullopt, so a caller never gets a partial list that
    // looks complete.
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        auto bytes = entry(zip, name);
        if (!bytes) return std::nullopt;
        parts.push_back({QString::fromUtf8(name), *bytes});
        // entry() located the part by name; the walk goes on from it.
        unzLocateFile(zip, name, 0);
    }
    return parts;
}

std::optional<QStringList> PartsNotXml(const QString& fileName) {
    const auto parts = XlsxParts(fileName);
    if (!parts) return std::nullopt;
    QStringList bad;
    for (const auto& [part, bytes] : *parts) {
        if (part.startsWith(u"xl/media/"_s)) continue;
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) x.readNext();
        // The reader counts as at its end after an error too, so the loop above stops at the first
        // fault and only hasError tells a broken part from a finished one.
        if (x.hasError()) bad << part;
    }
    return bad;
}

}  // namespace qe::test
