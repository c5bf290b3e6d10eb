// Prints what the layout reader takes from a report layout file, one field a line, so that
// layout files can be checked field by field and compared with diff.
//   layoutdump FILE
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <variant>

#include "platform/DumpText.h"
#include "platform/Msg.h"
#include "platform/ProgramStart.h"
#include "platform/ReadableFile.h"
#include "print/ReportFile.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// Writes the text as UTF-8 by its byte count and adds no line break, so callers put their own "\n"
// at the end.
void print(FILE* to, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
}

// Builds the field lines of one record. It appends to a string owned by the caller and keeps only
// a reference to it, so that string must outlive the Out. The slot suffix stays in force for every
// following field until slot is called again.
class Out {
  public:
    explicit Out(QString& text) : mText(text) {}
    // The slot suffix "[i]" of the fields that follow; -1 for none.
    void slot(int i) { mSuffix = i < 0 ? QString() : u"[%1]"_s.arg(i); }
    void num(const char* name, long long v) { line(name, QString::number(v)); }
    void flag(const char* name, bool v) { line(name, v ? u"1"_s : u"0"_s); }
    // Text read from the layout goes through EscapedText; raw skips that and is used for a list of
    // numbers joined in this program.
    void text(const char* name, const QString& v) { line(name, EscapedText(v)); }
    void raw(const char* name, const QString& v) { line(name, v); }

  private:
    // After slot(2), num("Left", 40) appends "  Left[2] = 40"; without a slot the same call gives
    // "  Left = 40".
    void line(const char* name, const QString& value) {
        mText += u"  "_s + QLatin1StringView(name) + mSuffix + u" = "_s + value + u'\n';
    }
    QString& mText;
    QString mSuffix;
};

// Takes the common base, so shapes, images, labels, data labels and grids can be passed as they
// are and start with the same six lines.
void frame(Out& o, const RfFrame& f) {
    o.num("Band", f.Band);
    o.num("Page", f.Page);
    o.num("Left", f.Left);
    o.num("Top", f.Top);
    o.num("Width", f.Width);
    o.num("Height", f.Height);
}

void gridLook(Out& o, const RfGridLook& g) {
    frame(o, g);
    o.num("BrushColor", g.BrushColor);
    o.num("BrushStyle", g.BrushStyle);
    // Indexed with the same p as g.pens, so the pairs must stand in the order of the pen
    // constants. A constant added before rpCount without a pair here would leave its two names
    // null.
    static const char* const kPens[rpCount][2] = {
        {"LeftPenWidth", "LeftPenStyle"},   {"TopPenWidth", "TopPenStyle"},
        {"RightPenWidth", "RightPenStyle"}, {"BottomPenWidth", "BottomPenStyle"},
        {"HorPenWidth", "HorPenStyle"},     {"VerPenWidth", "VerPenStyle"}};
    for (int p = 0; p < rpCount; ++p) {
        o.num(kPens[p][0], g.pens[p].width);
        o.num(kPens[p][1], g.pens[p].style);
    }
    o.num("ColCount", g.ColCount);
    o.num("RowCount", g.RowCount);
    o.num("Order", g.Order);
}

// Fields that are taken only from the Pro format are printed only when pro is set, so a dump of
// the other format does not show values its file has no part in. Their place among the common
// fields is fixed, which keeps two dumps comparable by diff.
void header(Out& o, const RfHeader& h, bool pro) {
    o.num("FormatVersion", h.FormatVersion);
    o.num("RepKind", h.RepKind);
    o.num("PaperCode", h.PaperCode);
    o.num("CustomWidth", h.CustomWidth);
    o.num("CustomLength", h.CustomLength);
    o.num("LeftMargin", h.LeftMargin);
    o.num("TopMargin", h.TopMargin);
    if (pro) {
        o.num("RightMargin", h.RightMargin);
        o.num("BottomMargin", h.BottomMargin);
    }
    // The number in brackets is part of the name here, not a slot: it counts from 1 while the
    // array counts from 0, so PgHHeight[1] is element 0. No slot is set for a header, so no second
    // suffix follows.
    o.num("PgHHeight[1]", h.PgHHeight[0]);
    o.num("PgHHeight[2]", h.PgHHeight[1]);
    if (pro) {
        o.num("PgCHeight[1]", h.PgCHeight[0]);
        o.num("PgCHeight[2]", h.PgCHeight[1]);
    }
    o.num("PgDHeight[1]", h.PgDHeight[0]);
    o.num("PgDHeight[2]", h.PgDHeight[1]);
    if (pro) {
        o.num("PgFHeight[1]", h.PgFHeight[0]);
        o.num("PgFHeight[2]", h.PgFHeight[1]);
        o.flag("UseCBand", h.UseCBand);
    }
    o.num("PgGyo[1]", h.PgGyo[0]);
    o.num("PgGyo[2]", h.PgGyo[1]);
    o.num("PgSta", h.PgSta);
    o.num("PgInt", h.PgInt);
    o.num("PgPat", h.PgPat);
    o.num("rSu1", h.rSu1);
    o.num("rSyo0", h.rSyo0);
    o.flag("rSyousu", h.rSyousu);
    o.num("rSu0", h.rSu0);
    o.num("rTan0", h.rTan0);
    o.num("rKin0", h.rKin0);
    o.text("rJiyoM1", h.rJiyoM1);
    o.text("rJiyoM2", h.rJiyoM2);
    o.text("rZenM1", h.rZenM1);
    o.num("HeadSW", h.HeadSW);
    o.text("gTitle2", h.gTitle2);
    if (pro) {
        o.num("rRuiKu", h.rRuiKu);
        o.flag("UseHead[2]", h.UseHead2);
        o.flag("UseGHead[2]", h.UseGHead2);
        o.flag("UseDetail[2]", h.UseDetail2);
        o.flag("UseFoot[2]", h.UseFoot2);
        o.num("YearStyle", h.YearStyle);
        o.text("DateSeparator", QString(h.DateSeparator));
        o.text("YMDFormat1", h.YMDFormat1);
        o.text("YMDFormat2", h.YMDFormat2);
    }
    o.flag("HyosiSW", h.HyosiSW);
}

// Chooses the fields by the type the record body holds, not by its kind number. A skipped record
// gives an empty string and so prints nothing, which leaves a gap in the record numbers of the
// dump. A body type without a branch below would print its heading line alone.
QString dumpRecord(const ReportRecord& rec, bool pro) {
    if (std::holds_alternative<RfSkipped>(rec.body)) return {};
    QString text = u"record %1 kind %2\n"_s.arg(rec.index).arg(rec.kind);
    Out o(text);
    if (const auto* h = std::get_if<RfHeader>(&rec.body)) {
        header(o, *h, pro);
    } else if (const auto* t = std::get_if<RfTexts>(&rec.body)) {
        o.text("TextA", t->TextA);
        o.text("TextB", t->TextB);
        o.text("TextC", t->TextC);
        // The line is left out when the record has no such field, so that a missing string differs
        // from an empty one in the dump.
        if (t->hasRepStr) o.text("rRepStr", t->rRepStr);
    } else if (const auto* v = std::get_if<std::vector<RfShape>>(&rec.body)) {
        for (size_t i = 0; i < v->size(); ++i) {
            const RfShape& s = (*v)[i];
            // Slots count from 0 in the order of the vector. An empty vector leaves just the
            // record's heading.
            o.slot(int(i));
            frame(o, s);
            o.num("BrushColor", s.BrushColor);
            o.num("BrushStyle", s.BrushStyle);
            o.num("PenColor", s.PenColor);
            o.num("PenStyle", s.PenStyle);
            o.num("PenWidth", s.PenWidth);
            o.num("Shape", s.Shape);
            o.num("Order", s.Order);
        }
    } else if (const auto* v = std::get_if<std::vector<RfImage>>(&rec.body)) {
        for (size_t i = 0; i < v->size(); ++i) {
            const RfImage& m = (*v)[i];
            o.slot(int(i));
            frame(o, m);
            o.text("Picture", m.Picture);
            o.flag("AutoSize", m.AutoSize);
            o.flag("Stretch", m.Stretch);
            o.num("Order", m.Order);
            if (pro) o.flag("Transparent", m.Transparent);
            // The picture's source decides what identifies it: a number for a numbered picture, a
            // file name and length for one in a file. Any other source adds no line.
            if (m.source == RfImage::Numbered) {
                o.num("PictureNo", m.PictureNo);
            } else if (m.source == RfImage::File) {
                o.text("PictureFile", m.PictureFile);
                // A file that was not read counts as 0 bytes, the same as an empty one.
                o.num("PictureBytes", m.fileRead ? m.fileBytes.size() : 0);
            }
        }
    } else if (const auto* l = std::get_if<RfLabel>(&rec.body)) {
        frame(o, *l);
        o.text("Caption", l->Caption);
        o.num("Alignment", l->Alignment);
        o.text("FontName", l->FontName);
        o.num("FontSize", l->FontSize);
        o.num("FontStyle", l->FontStyle);
        o.num("Order", l->Order);
        // Printed only if the record carried a colour; otherwise no line appears, rather than a
        // default that could be taken for a stored value.
        if (l->hasFontColor) o.num("FontColor", l->FontColor);
    } else if (const auto* v = std::get_if<std::vector<RfDataLabel>>(&rec.body)) {
        for (size_t i = 0; i < v->size(); ++i) {
            const RfDataLabel& d = (*v)[i];
            o.slot(int(i));
            frame(o, d);
            o.num("PrintItemCode", d.PrintItemCode);
            o.num("Alignment", d.Alignment);
            o.text("FontName", d.FontName);
            o.num("FontSize", d.FontSize);
            o.num("FontStyle", d.FontStyle);
            o.num("Order", d.Order);
            o.flag("QEAuto", d.QEAuto);
            o.flag("ShowYen", d.ShowYen);
            o.flag("ShowKanma", d.ShowKanma);
            o.num("FontSpace", d.FontSpace);
            o.flag("WordWrap", d.WordWrap);
            if (pro) {
                o.num("FontColor", d.FontColor);
                o.num("HsyCD", d.HsyCD);
                o.num("NameSuffix", d.NameSuffix);
            }
        }
    } else if (const auto* v = std::get_if<std::vector<RfLineGrid>>(&rec.body)) {
        for (size_t i = 0; i < v->size(); ++i) {
            const RfLineGrid& g = (*v)[i];
            o.slot(int(i));
            gridLook(o, g);
            // The column lines stay on one line, parted by blanks: 10, 25 and 40 in the first grid
            // give "ColLines[0] = 10 25 40".
            QStringList lines;
            for (uint16_t x : g.ColLines) lines << QString::number(x);
            o.raw("ColLines", lines.join(u' '));
        }
    } else if (const auto* g = std::get_if<RfGridLook>(&rec.body)) {
        gridLook(o, *g);
    } else if (const auto* c = std::get_if<RfMeisaiColumns>(&rec.body)) {
        for (size_t i = 0; i < c->entries.size(); ++i) {
            o.slot(int(i));
            o.num("Guard", c->entries[i].Guard);
            o.num("ColWidth", c->entries[i].ColWidth);
            o.num("ColIndex", c->entries[i].ColIndex);
        }
    } else if (const auto* g = std::get_if<RfHiroiGrid>(&rec.body)) {
        gridLook(o, *g);
        o.num("EvenColWidth", g->EvenColWidth);
        o.num("OddColWidth", g->OddColWidth);
    } else if (const auto* p = std::get_if<RfPatterns>(&rec.body)) {
        for (int i = 0; i < 5; ++i) {
            const RfPattern& x = p->patterns[i];
            // A pattern without a name is passed over, but the others keep their numbers: if only
            // the first and the third are named, the dump shows slots 3 and 5.
            if (x.Name.isEmpty()) continue;
            // Elements 0 to 4 appear as 3 to 7, following on from the [1] and [2] under which the
            // header prints the same heights.
            o.slot(i + 3);
            o.text("Name", x.Name);
            o.num("PgHHeight", x.PgHHeight);
            o.num("PgCHeight", x.PgCHeight);
            o.num("PgDHeight", x.PgDHeight);
            o.num("PgFHeight", x.PgFHeight);
            o.num("PgGyo", x.PgGyo);
            o.flag("UseHead", x.UseHead);
            o.flag("UseGHead", x.UseGHead);
            o.flag("UseDetail", x.UseDetail);
            o.flag("UseFoot", x.UseFoot);
        }
    } else if (const auto* p = std::get_if<RfPicture>(&rec.body)) {
        long long sum = 0;
        // The cast keeps bytes from 0x80 up positive where char is signed: 0xFF and 0x01 add up to
        // 256, not 0. The sum lets diff notice changed picture data without printing the data
        // itself.
        for (char b : p->bytes) sum += uint8_t(b);
        o.num("PictureNo", p->PictureNo);
        // ByteCount is the record's own field and BytesRead the length of the data held, so the
        // dump shows when the two differ.
        o.num("ByteCount", p->ByteCount);
        o.num("BytesRead", p->bytes.size());
        o.num("ByteSum", sum);
        o.flag("Used", p->Used);
    } else if (const auto* r = std::get_if<RfRuiKu>(&rec.body)) {
        o.num("rRuiKu", r->value);
    }
    return text;
}

// A reader's error after the records read completely escapes to main, which says it.
int dumpFile(const QString& fileName) {
    // Reads the whole file before walking it, and prints each record as soon as it is read, so
    // whatever came before a damaged record is already on its way out. Returns 1 if the file
    // cannot be opened within the size limit.
    qe::CheckedFile file(fileName);
    if (QString why; !qe::OpenToRead(file, qe::kMaxLayoutFile, &why)) {
        print(stderr, why + u"\n"_s);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // The format is judged from the file name, not from the contents. It steers both the walker
    // and the choice of the Pro fields in the dump, so a renamed file can be read and printed
    // differently.
    const ReportFormat format = ReportFormatOf(fileName);
    ReportFileWalker walker(bytes, format, QFileInfo(fileName).absolutePath(), 96);
    ReportRecord rec;
    while (walker.next(rec)) print(stdout, dumpRecord(rec, format == ReportFormat::Pro));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qe::UseCNumbers();
    const QStringList args = app.arguments();
    // The first argument is the program's own name, so a size of 2 means exactly one file.
    if (args.size() != 2) {
        print(stderr, u"usage: layoutdump FILE\n"_s);
        return 2;
    }
    const QString fileName = args[1];
    try {
        return dumpFile(fileName);
    } catch (...) {
        // Standard output is buffered; flushing it first puts the records already dumped ahead of
        // the error message when both streams go to the same place.
        std::fflush(stdout);
        // Both values go into a single arg call, so a "%2" inside the file name is not taken for a
        // placeholder.
        print(stderr, u"%1: %2\n"_s.arg(fileName, qe::currentExceptionText()));
        return 1;
    }
}
