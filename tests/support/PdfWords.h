// The words of a PDF as pdftotext finds them, with their boxes on paper, and the check that a
// word stands inside the frame a default layout gives its data label.
#pragma once
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "print/DefaultLayouts.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;

// A word that pdftotext found on a page, its box in 0.1 mm from the sheet's top left.
struct PdfWord {
    int page = 0;
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

inline std::vector<PdfWord> PdfWords(const QString& file) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(u"pdftotext"_s), {u"-bbox"_s, file, u"-"_s});
    if (!p.waitForFinished(60000)) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<PdfWord> words;
    const double tenth = 254.0 / 72.0;  // 0.1 mm per point
    int page = 0;
    static const QRegularExpression token(
        u"<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        "yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        PdfWord w;
        w.page = page;
        w.left = m.captured(1).toDouble() * tenth;
        w.top = m.captured(2).toDouble() * tenth;
        w.right = m.captured(3).toDouble() * tenth;
        w.bottom = m.captured(4).toDouble() * tenth;
        w.text = m.captured(5).replace(u"&amp;"_s, u"&"_s);
        words.push_back(w);
    }
    return words;
}

inline const RfHeader& HeaderOf(const DefaultLayout& l) {
    return std::get<RfHeader>(l.records.front().body);
}

// Where a data label of the design lies on paper: its frame moved by the left margin and by
// the top of its band on the page.
struct LabelFrame {
    double left, top, right, bottom;
};
inline LabelFrame FrameOf(const DefaultLayout& l, int band, int page, int code, int bandTop) {
    const RfHeader& h = HeaderOf(l);
    for (const ReportRecord& r : l.records)
        if (const auto* labels = std::get_if<std::vector<RfDataLabel>>(&r.body))
            for (const RfDataLabel& d : *labels)
                if (d.Band == band && d.Page == page && d.PrintItemCode == code)
                    return {double(h.LeftMargin + d.Left), double(bandTop + d.Top),
                            double(h.LeftMargin + d.Left + d.Width),
                            double(bandTop + d.Top + d.Height)};
    ADD_FAILURE() << "no code " << code << " in band " << band << " page " << page;
    return {};
}

// The word stands inside the label's frame: within half a millimetre across, its glyphs
// starting in the frame's height.
inline void ExpectWordIn(const std::vector<PdfWord>& words, int pdfPage, const QString& text, const LabelFrame& at) {
    for (const PdfWord& w : words) {
        if (w.page != pdfPage || w.text != text) continue;
        if (w.left >= at.left - 5 && w.right <= at.right + 5 && w.top >= at.top - 10 &&
            w.top <= at.bottom && w.bottom <= at.bottom + 15)
            return;
    }
    std::string seen;
    for (const PdfWord& w : words)
        if (w.page == pdfPage && w.text.contains(text))
            seen += " [" + std::to_string(int(w.left)) + "," + std::to_string(int(w.top)) + "-" +
                    std::to_string(int(w.right)) + "," + std::to_string(int(w.bottom)) + "]";
    ADD_FAILURE() << text.toStdString() << " not on page " << pdfPage << " in [" << int(at.left)
                  << "," << int(at.top) << "-" << int(at.right) << "," << int(at.bottom)
                  << "]; seen" << seen;
}

// No two words of a page between top and bottom (0.1 mm from the sheet's top) overlap, as the
// texts of two labels do when one runs out of its frame into its neighbour's.
inline void ExpectNoWordsOverlap(const std::vector<PdfWord>& words, int pdfPage, double top,
                                 double bottom) {
    std::vector<const PdfWord*> on;
    for (const PdfWord& w : words)
        if (w.page == pdfPage && w.bottom > top && w.top < bottom) on.push_back(&w);
    const double hair = 1;  // glyph boxes that only touch
    for (size_t i = 0; i < on.size(); ++i)
        for (size_t j = i + 1; j < on.size(); ++j) {
            const PdfWord& a = *on[i];
            const PdfWord& b = *on[j];
            if (a.left < b.right - hair && b.left < a.right - hair && a.top < b.bottom - hair &&
                b.top < a.bottom - hair)
                ADD_FAILURE() << a.text.toStdString() << " [" << int(a.left) << "-"
                              << int(a.right) << "] overlaps " << b.text.toStdString() << " ["
                              << int(b.left) << "-" << int(b.right) << "] on page " << pdfPage;
        }
}

// No word of a page crosses a line that the design draws in band `band` of its page `page`,
// placed at bandTop (0.1 mm from the sheet's top): the edges of its boxes and rules, and the
// outer, column and row lines of its ruled tables.
inline void ExpectNoWordOnLines(const std::vector<PdfWord>& words, int pdfPage,
                                const DefaultLayout& l, int band, int page, double bandTop) {
    struct Line {
        bool across;  // a horizontal line at y = at, else a vertical one at x = at
        double at, from, to;
    };
    std::vector<Line> lines;
    const RfHeader& h = HeaderOf(l);
    auto mine = [&](const RfFrame& f) { return f.Band == band && f.Page == page; };
    for (const ReportRecord& r : l.records) {
        if (const auto* grids = std::get_if<std::vector<RfLineGrid>>(&r.body))
            for (const RfLineGrid& g : *grids) {
                if (!mine(g)) continue;
                const double x = h.LeftMargin + g.Left, y = bandTop + g.Top;
                lines.push_back({false, x, y, y + g.Height});
                lines.push_back({false, x + g.Width, y, y + g.Height});
                for (const uint16_t px : g.ColLines)
                    lines.push_back({false, x + px * 254.0 / g.colLinePpi, y, y + g.Height});
                const int rows = std::max<int>(g.RowCount, 1);
                for (int i = 0; i <= rows; ++i)
                    lines.push_back({true, y + g.Height * double(i) / rows, x, x + g.Width});
            }
        if (const auto* shapes = std::get_if<std::vector<RfShape>>(&r.body))
            for (const RfShape& s : *shapes) {
                if (!mine(s)) continue;
                const double x = h.LeftMargin + s.Left, y = bandTop + s.Top;
                if (s.Shape == 0 || s.Shape == 3) lines.push_back({true, y, x, x + s.Width});
                if (s.Shape == 0 || s.Shape == 2) lines.push_back({false, x, y, y + s.Height});
                if (s.Shape == 0) {
                    lines.push_back({true, y + s.Height, x, x + s.Width});
                    lines.push_back({false, x + s.Width, y, y + s.Height});
                }
            }
    }
    const double hair = 1;
    for (const PdfWord& w : words) {
        if (w.page != pdfPage) continue;
        for (const Line& line : lines) {
            const bool crosses = line.across
                                     ? w.top + hair < line.at && line.at < w.bottom - hair &&
                                           w.left < line.to && w.right > line.from
                                     : w.left + hair < line.at && line.at < w.right - hair &&
                                           w.top < line.to && w.bottom > line.from;
            if (crosses)
                ADD_FAILURE() << w.text.toStdString() << " [" << int(w.left) << "," << int(w.top)
                              << "-" << int(w.right) << "," << int(w.bottom) << "] lies on the "
                              << (line.across ? "line across at y " : "line down at x ")
                              << int(line.at) << " on page " << pdfPage;
        }
    }
}

// The number with thousands separators.
inline QString WithSeparators(long long n) {
    QString s = QString::number(n);
    for (qsizetype i = s.size() - 3; i > 0; i -= 3) s.insert(i, u',');
    return s;
}

// The default layout of that base name.
inline const DefaultLayout& DefaultNamed(const QString& baseName) {
    for (const DefaultLayout& l : DefaultLayouts())
        if (l.baseName == baseName) return l;
    ADD_FAILURE() << "no default layout " << baseName.toStdString();
    static const DefaultLayout none;
    return none;
}

}  // namespace qe::test
