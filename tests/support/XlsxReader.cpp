#include "support/XlsxReader.h"

#include <unzip.h>

#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

namespace {

std::optional<QByteArray> entry(unzFile zip, const char* name) {
    if (unzLocateFile(zip, name, 0) != UNZ_OK) return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;
    QByteArray out;
    char buf[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) out.append(buf, n);
    unzCloseCurrentFile(zip);
    if (n < 0) return std::nullopt;
    return out;
}

// "B12" -> (11, 1)
std::pair<int, int> cellRef(QStringView ref) {
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) col = col * 26 + (ref[i++].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

QString builtInFormat(int id) {
    static const std::map<int, QString> k = {{0, u"General"_s},  {1, u"0"_s},
                                             {2, u"0.00"_s},     {3, u"#,##0"_s},
                                             {4, u"#,##0.00"_s}, {14, u"mm-dd-yy"_s}};
    const auto it = k.find(id);
    return it == k.end() ? u"#%1"_s.arg(id) : it->second;
}

}  // namespace

std::optional<std::vector<XlsxSheet>> ReadXlsx(const QString& fileName) {
    unzFile zip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!zip) return std::nullopt;
    struct Closer {
        unzFile z;
        ~Closer() { unzClose(z); }
    } closer{zip};

    QStringList shared;
    if (auto sst = entry(zip, "xl/sharedStrings.xml")) {
        QXmlStreamReader x(*sst);
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si")
                inSi = true, cur.clear();
            else if (x.isStartElement() && x.name() == u"t" && inSi)
                cur += x.readElementText();
            else if (x.isEndElement() && x.name() == u"si")
                inSi = false, shared << cur;
        }
    }
    std::map<int, QString> numFmts;
    std::vector<QString> xfFormats;
    if (auto styles = entry(zip, "xl/styles.xml")) {
        QXmlStreamReader x(*styles);
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"numFmt")
                numFmts[x.attributes().value(u"numFmtId"_s).toInt()] =
                    x.attributes().value(u"formatCode"_s).toString();
            else if (x.isStartElement() && x.name() == u"cellXfs")
                inXfs = true;
            else if (x.isEndElement() && x.name() == u"cellXfs")
                inXfs = false;
            else if (inXfs && x.isStartElement() && x.name() == u"xf") {
                const int id = x.attributes().value(u"numFmtId"_s).toInt();
                xfFormats.push_back(numFmts.count(id) ? numFmts[id] : builtInFormat(id));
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
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray path =
            "xl/worksheets/sheet" + QByteArray::number(qsizetype(i + 1)) + ".xml";
        auto xml = entry(zip, path.constData());
        if (!xml) return std::nullopt;
        XlsxSheet& s = sheets[i];
        QXmlStreamReader x(*xml);
        std::pair<int, int> pos;
        XlsxCell cell;
        QString type;
        bool inCell = false;
        while (!x.atEnd()) {
            x.readNext();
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
                type = a.value(u"t"_s).toString();
                const int xf = a.value(u"s"_s).toInt();
                cell.numberFormat =
                    size_t(xf) < xfFormats.size() ? xfFormats[size_t(xf)] : u"General"_s;
            } else if (x.name() == u"v" && inCell) {
                const QString v = x.readElementText();
                if (type == u"s")
                    cell.text = shared.value(v.toInt());
                else if (type == u"str" || type == u"b")
                    cell.text = v;
                else
                    cell.isNumber = true, cell.number = v.toDouble();
            } else if (x.name() == u"t" && inCell) {
                cell.text += x.readElementText();
            } else if (x.name() == u"mergeCell") {
                s.merges << a.value(u"ref"_s).toString();
            } else if (x.name() == u"col") {
                s.columnWidths[a.value(u"min"_s).toInt() - 1] = a.value(u"width"_s).toDouble();
            } else if (x.name() == u"sheetProtection") {
                s.protectedSheet = true;
            }
        }
    }
    return sheets;
}

}  // namespace qe::test
