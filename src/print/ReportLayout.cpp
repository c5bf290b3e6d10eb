/*
 * Fills a ReportLayout from a layout file. The three public loaders differ only in how they choose
 * the format; all of them run load, which opens the file, lets a ReportFileWalker deliver one
 * record at a time and sorts each body into the member for its type. Components also get an entry
 * in order, which keeps their sequence across the vectors. Loading adds to the components the
 * layout already holds, and some records refer back to earlier ones, as column widths do to a grid
 * and embedded pictures to image slots.
 */
#include "print/ReportLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "print/QEImageEx.h"
#include "platform/ReadableFile.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void load(ReportLayout& layout, const QString& fileName, int fPixel, ReportFormat format) {
    CheckedFile file(fileName);
    // A failure to open throws before the layout is changed.
    OpenToReadOrThrow(file, kMaxLayoutFile);
    layout.format = format;
    const int printTitle = layout.printTitle;
    ReportFileWalker walker(file, format, QFileInfo(fileName).absolutePath(), fPixel);
    auto note = [&](LayoutEntry::Kind kind, size_t index, int record) {
        layout.order.push_back({kind, index, record});
    };
    // Most records hold one component. Room a layout does not fill is never touched.
    layout.order.reserve(size_t(walker.recordCount()));
    layout.labels.reserve(size_t(walker.recordCount()));
    layout.dataLabels.reserve(size_t(walker.recordCount()));
    // A record's body is moved into the layout: the next record replaces it.
    auto apply = [&](ReportRecord& rec) {
        // Handlers that take a plain reference move the body's contents out, so apply needs a
        // record it may spoil.
        std::visit(
            Overloaded{
                [](const RfSkipped&) {},
                [&](const RfHeader& h) {
                    layout.header = h;
                    note(LayoutEntry::Header, 0, rec.index);
                    // In the other format rRuiKu comes from an RfRuiKu record, and the header
                    // leaves it alone.
                    if (format == ReportFormat::Pro) layout.rRuiKu = h.rRuiKu;
                },
                [&](const RfTexts& t) {
                    if (t.hasRepStr) layout.rRepStr = t.rRepStr;
                    // Until a header has been read, the report kind counts as 1. With printTitle 2
                    // and RepKind 1, only a record of kind 2 gives the texts; with RepKind 4 none
                    // does.
                    const int repKind = layout.header ? layout.header->RepKind : 1;
                    if (printTitle != 0 && repKind != 4 && repKind != 6 && printTitle == rec.kind)
                        layout.texts = t;
                },
                [&](std::vector<RfShape>& v) {
                    // Indexes are noted before the insert, while size still gives the first free
                    // place: with 4 shapes present, a record of 3 adds entries for 4, 5 and 6.
                    for (size_t i = 0; i < v.size(); ++i)
                        note(LayoutEntry::Shape, layout.shapes.size() + i, rec.index);
                    layout.shapes.insert(layout.shapes.end(), std::make_move_iterator(v.begin()),
                                         std::make_move_iterator(v.end()));
                },
                [&](const std::vector<RfImage>& v) {
                    for (const RfImage& m : v) {
                        LayoutImage li{m, {}};
                        // Only a file picture that was read is decoded here; a Numbered slot stays
                        // empty until its RfPicture record comes.
                        if (m.source == RfImage::File && m.fileRead)
                            li.picture = LoadPictureBytes(m.fileBytes);
                        li.slot.fileBytes.clear();
                        note(LayoutEntry::Image, layout.images.size(), rec.index);
                        layout.images.push_back(std::move(li));
                    }
                },
                [&](RfLabel& l) {
                    note(LayoutEntry::Label, layout.labels.size(), rec.index);
                    layout.labels.push_back(std::move(l));
                },
                [&](std::vector<RfDataLabel>& v) {
                    for (size_t i = 0; i < v.size(); ++i)
                        note(LayoutEntry::DataLabel, layout.dataLabels.size() + i, rec.index);
                    layout.dataLabels.insert(layout.dataLabels.end(),
                                             std::make_move_iterator(v.begin()),
                                             std::make_move_iterator(v.end()));
                },
                [&](std::vector<RfLineGrid>& v) {
                    for (size_t i = 0; i < v.size(); ++i)
                        note(LayoutEntry::LineGrid, layout.lineGrids.size() + i, rec.index);
                    layout.lineGrids.insert(layout.lineGrids.end(),
                                            std::make_move_iterator(v.begin()),
                                            std::make_move_iterator(v.end()));
                },
                [&](const RfGridLook& g) {
                    note(LayoutEntry::MeisaiGrid, layout.meisaiGrids.size(), rec.index);
                    LayoutMeisaiGrid grid{g, {}};
                    // A ColCount of 0 still gives one column, so colWidths starts with at least
                    // one width.
                    grid.colWidths.assign(size_t(std::max<int>(1, g.ColCount)),
                                          20.0);  // a new column's default
                    layout.meisaiGrids.push_back(std::move(grid));
                },
                [&](const RfMeisaiColumns& c) {
                    // Widths before any head record, or past the grid's columns, have no column.
                    if (!c.afterHead || layout.meisaiGrids.empty()) return;
                    // Widths belong to the grid added last. A grid with ColCount 4 has columns 0
                    // to 3, so an entry for column 4 is passed over.
                    std::vector<double>& widths = layout.meisaiGrids.back().colWidths;
                    for (const RfMeisaiColumn& e : c.entries)
                        if (e.ColIndex >= 0 && size_t(e.ColIndex) < widths.size())
                            widths[size_t(e.ColIndex)] = e.ColWidth;
                },
                [&](const RfHiroiGrid& g) {
                    note(LayoutEntry::HiroiGrid, layout.hiroiGrids.size(), rec.index);
                    layout.hiroiGrids.push_back(g);
                },
                [&](const RfPatterns& p) {
                    layout.patterns = p;
                    note(LayoutEntry::Patterns, 0, rec.index);
                },
                [&](const RfPicture& p) {
                    if (!p.Used || p.bytes.isEmpty()) return;
                    // Decoded once and given to every matching slot read so far, as several images
                    // may carry the same number; QImage shares the pixels between its copies.
                    const QImage picture = LoadPictureBytes(p.bytes);
                    for (LayoutImage& li : layout.images)
                        if (li.slot.source == RfImage::Numbered && li.slot.PictureNo == p.PictureNo)
                            li.picture = picture;
                },
                [&](const RfRuiKu& r) { layout.rRuiKu = r.value; },
            },
            rec.body);
    };
    ReportRecord rec;
    try {
        while (walker.next(rec)) apply(rec);
    } catch (const ReportFileError&) {
        if (walker.partial()) {
            // What was read of the record that failed is applied too, before the error goes on to
            // the caller. It is copied because apply moves contents out of the record it is given.
            ReportRecord partial = *walker.partial();
            apply(partial);
        }
        throw;
    }
}

}  // namespace

void FileLoadPro(ReportLayout& layout, const QString& tFName, int FPixel) {
    load(layout, tFName, FPixel, ReportFormat::Pro);
}

void FileLoad(ReportLayout& layout, const QString& tFName, int FPixel) {
    load(layout, tFName, FPixel, ReportFormat::Tqp);
}

void LoadReportFile(ReportLayout& layout, const QString& fileName, int FPixel) {
    load(layout, fileName, FPixel, ReportFormatOf(fileName));
}

}  // namespace qe
