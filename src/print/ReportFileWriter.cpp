/*
 * Turns report layout records into a byte array of fixed-size records and reads such an array
 * back. WriteReportRecords goes through the records in order, has RecordWriter append a zeroed
 * record with its kind byte, and hands it to the function for the body's type, if there is one,
 * which puts the fields at fixed offsets. A FixedRecord is built on an address inside the shared
 * output array, so a record must be finished before the next one is added. Only a picture adds
 * further records while its body is written.
 */
#include "print/ReportFileWriter.h"

#include <algorithm>
#include <type_traits>

#include "platform/CodePage.h"
#include "platform/FixedSlot.h"

namespace qe {

namespace layout_writer {

// Picture bytes start at offset 7, after the kind byte, the two-byte number and the four-byte
// count, so a full chunk ends at byte 222 and stays inside the 225-byte record.
constexpr int kPictureChunk = 216;

class RecordWriter {
  public:
    explicit RecordWriter(QByteArray& out) : mOut(out) {}

    FixedRecord add(int kind) {
        // Kept as an offset because the append may move the array; the address is taken only
        // afterwards. The third record, for example, starts at 450.
        const qsizetype at = mOut.size();
        mOut.append(kProRecordSize, '\0');
        FixedRecord r(mOut.data() + at, kProRecordSize);
        r.putU8(0, uint8_t(kind));
        return r;
    }

  private:
    QByteArray& mOut;
};

// Stores a number as one ASCII digit; a value outside 0 to 9 is pulled to the nearer end, so 12 is
// written as '9' and -1 as '0'.
uint8_t digit(int v) {
    return uint8_t('0' + std::clamp(v, 0, 9));
}

void putFrame(FixedRecord& r, int band, int page, const RfFrame& f) {
    r.putU8(band, f.Band);
    r.putU8(page, f.Page);
}

void header(FixedRecord& r, const RfHeader& h) {
    r.putU16(1, h.FormatVersion);
    r.putU8(3, digit(h.RepKind));
    r.putI16(4, h.PaperCode);
    r.putU16(6, uint16_t(h.CustomWidth));
    r.putU16(8, uint16_t(h.CustomLength));
    r.putU16(10, uint16_t(h.LeftMargin));
    r.putU16(12, uint16_t(h.TopMargin));
    r.putU16(14, uint16_t(h.RightMargin));
    r.putU16(16, uint16_t(h.BottomMargin));
    // The two entries of a field lie side by side: PgHHeight goes to 18 and 20, PgCHeight to 22
    // and 24. The flag at byte 34 pushes PgGyo to the odd offset 35.
    for (int i = 0; i < 2; ++i) {
        r.putU16(18 + 2 * i, uint16_t(h.PgHHeight[i]));
        // Without UseCBand the heights are written as zero, whatever PgCHeight still holds.
        r.putU16(22 + 2 * i, uint16_t(h.UseCBand ? h.PgCHeight[i] : 0));
        r.putU16(26 + 2 * i, uint16_t(h.PgDHeight[i]));
        r.putU16(30 + 2 * i, uint16_t(h.PgFHeight[i]));
        r.putU16(35 + 2 * i, h.PgGyo[i]);
    }
    r.putBool(34, h.UseCBand);
    r.putU16(41, h.PgSta);
    r.putU16(43, h.PgInt);
    r.putU16(45, h.PgPat);
    r.putI8(48, h.rSu1);
    r.putI8(49, h.rSyo0);
    r.putBool(50, h.rSyousu);
    r.putI8(51, h.rSu0);
    r.putI8(52, h.rTan0);
    r.putI8(53, h.rKin0);
    r.putText(54, 30, h.rJiyoM1);
    r.putText(84, 30, h.rJiyoM2);
    r.putText(114, 30, h.rZenM1);
    r.putU8(180, digit(h.HeadSW));
    r.putText(181, 12, h.gTitle2);
    r.putU8(193, h.rRuiKu);
    r.putBool(194, h.UseHead2);
    r.putBool(195, h.UseGHead2);
    r.putBool(196, h.UseDetail2);
    r.putBool(197, h.UseFoot2);
    r.putU8(198, h.YearStyle);
    // One single-byte character; "/" is what a zero byte means.
    const QByteArray sep = toCp932(QString(h.DateSeparator));
    r.putU8(199, sep.size() == 1 ? uint8_t(sep[0]) : uint8_t('/'));
}

void texts(FixedRecord& r, const RfTexts& t, int kind) {
    r.putText(1, 64, t.TextA);
    r.putText(65, 64, t.TextB);
    r.putText(129, 64, t.TextC);
    if (kind == 1) r.putText(193, 32, t.rRepStr);
}

// Up to seven shapes share a record as parallel arrays: shape i sits at a field's base plus i
// times the field's size. The third shape (i = 2) has its Left at 19 and its BrushColor at 79.
// Shapes past the seventh are not written, and unused slots stay zero. The images, data labels and
// line grids follow the same scheme with fewer slots.
void shapes(FixedRecord& r, const std::vector<RfShape>& v) {
    for (size_t n = 0; n < std::min<size_t>(v.size(), 7); ++n) {
        const int i = int(n);
        const RfShape& s = v[n];
        putFrame(r, 1 + i, 8 + i, s);
        r.putU16(15 + 2 * i, uint16_t(s.Left));
        r.putU16(29 + 2 * i, uint16_t(s.Top));
        r.putU16(43 + 2 * i, uint16_t(s.Width));
        r.putU16(57 + 2 * i, uint16_t(s.Height));
        r.putI32(71 + 4 * i, s.BrushColor);
        r.putU8(99 + i, s.BrushStyle);
        r.putI32(106 + 4 * i, s.PenColor);
        r.putU8(134 + i, s.PenStyle);
        r.putU8(141 + i, s.PenWidth);
        r.putU8(148 + i, s.Shape);
        r.putU16(155 + 2 * i, s.Order);
    }
}

void images(FixedRecord& r, const std::vector<RfImage>& v) {
    for (size_t n = 0; n < std::min<size_t>(v.size(), 4); ++n) {
        const int i = int(n);
        const RfImage& m = v[n];
        putFrame(r, 1 + i, 5 + i, m);
        r.putU16(9 + 2 * i, uint16_t(m.Left));
        r.putU16(17 + 2 * i, uint16_t(m.Top));
        r.putU16(25 + 2 * i, uint16_t(m.Width));
        r.putU16(33 + 2 * i, uint16_t(m.Height));
        r.putText(41 + 32 * i, 32, m.Picture);
        r.putBool(169 + i, m.AutoSize);
        r.putBool(173 + i, m.Stretch);
        r.putU16(177 + 2 * i, m.Order);
        r.putBool(185 + i, m.Transparent);
    }
}

void label(FixedRecord& r, const RfLabel& l) {
    putFrame(r, 1, 2, l);
    r.putU16(3, uint16_t(l.Left));
    r.putU16(5, uint16_t(l.Top));
    r.putU16(7, uint16_t(l.Width));
    r.putU16(9, uint16_t(l.Height));
    r.putText(11, 128, l.Caption);
    r.putU8(139, l.Alignment);
    r.putText(140, 32, l.FontName);
    r.putI32(172, l.FontSize);
    r.putU8(176, l.FontStyle);
    r.putU16(177, l.Order);
    r.putI32(180, l.FontColor);
}

void dataLabels(FixedRecord& r, const std::vector<RfDataLabel>& v) {
    for (size_t n = 0; n < std::min<size_t>(v.size(), 3); ++n) {
        const int i = int(n);
        const RfDataLabel& d = v[n];
        putFrame(r, 1 + i, 4 + i, d);
        r.putU16(7 + 2 * i, uint16_t(d.Left));
        r.putU16(13 + 2 * i, uint16_t(d.Top));
        r.putU16(19 + 2 * i, uint16_t(d.Width));
        r.putU16(25 + 2 * i, uint16_t(d.Height));
        r.putU16(31 + 2 * i, d.PrintItemCode);
        r.putU8(37 + i, d.Alignment);
        r.putText(40 + 32 * i, 32, d.FontName);
        r.putI32(136 + 4 * i, d.FontSize);
        r.putU8(148 + i, d.FontStyle);
        r.putU16(151 + 2 * i, d.Order);
        r.putBool(157 + i, d.QEAuto);
        r.putBool(160 + i, d.ShowYen);
        r.putBool(163 + i, d.ShowKanma);
        r.putI8(166 + i, d.FontSpace);
        r.putBool(169 + i, d.WordWrap);
        r.putI32(172 + 4 * i, d.FontColor);
        r.putU16(184 + 2 * i, d.HsyCD);
        r.putU16(190 + 2 * i, d.NameSuffix);
    }
}

void lineGrids(FixedRecord& r, const std::vector<RfLineGrid>& v) {
    for (size_t n = 0; n < std::min<size_t>(v.size(), 2); ++n) {
        const int i = int(n);
        const RfLineGrid& g = v[n];
        putFrame(r, 1 + i, 3 + i, g);
        r.putU16(5 + 2 * i, uint16_t(g.Left));
        r.putU16(9 + 2 * i, uint16_t(g.Top));
        r.putU16(13 + 2 * i, uint16_t(g.Width));
        r.putU16(17 + 2 * i, uint16_t(g.Height));
        r.putI32(21 + 4 * i, g.BrushColor);
        r.putU8(29 + i, g.BrushStyle);
        // Each pen takes four bytes, two widths and then two styles, one of each per grid. For p =
        // 1 and the second grid the width is at 44 and the style at 46. The space before ColCount
        // at 63 is enough for six pens.
        for (int p = 0; p < rpCount; ++p) {
            r.putU8(39 + 4 * p + i, g.pens[p].width);
            r.putU8(41 + 4 * p + i, g.pens[p].style);
        }
        r.putU8(63 + i, g.ColCount);
        r.putU8(65 + i, g.RowCount);
        r.putU16(67 + 2 * i, g.Order);
        // Nineteen two-byte values fill the 38 bytes a grid has here, so a longer list is cut; a
        // twentieth would run into the second grid's area, which starts at 109.
        for (size_t j = 0; j < std::min<size_t>(g.ColLines.size(), 19); ++j)
            r.putU16(71 + 38 * i + 2 * int(j), g.ColLines[j]);
    }
}

// Writes what meisaiHead and hiroiGrid have in common. It leaves bytes 4 to 11 alone, because both
// callers put the position and size there themselves.
void gridLook(FixedRecord& r, const RfGridLook& g) {
    r.putU8(2, g.Band);
    r.putU8(3, g.Page);
    r.putI32(12, g.BrushColor);
    r.putU8(16, g.BrushStyle);
    for (int p = 0; p < rpCount; ++p) {
        r.putU8(21 + 2 * p, g.pens[p].width);
        r.putU8(22 + 2 * p, g.pens[p].style);
    }
    r.putU8(33, g.ColCount);
    r.putU8(34, g.RowCount);
    r.putU16(35, g.Order);
}

void meisaiHead(FixedRecord& r, const RfGridLook& g) {
    gridLook(r, g);
    r.putU16(4, uint16_t(g.Left));
    r.putU16(6, uint16_t(g.Top));
    r.putU16(8, uint16_t(g.Width));
    r.putU16(10, uint16_t(g.Height));
}

void meisaiColumns(FixedRecord& r, const RfMeisaiColumns& c) {
    r.putU8(1, 1);
    const size_t n = std::min<size_t>(c.entries.size(), 3);
    for (size_t i = 0; i < n; ++i) {
        // Guards stop at 999 because 1000 is the end mark written below: a Guard of 1200 is stored
        // as 999 and cannot be taken for the end.
        r.putU16(2 + 2 * int(i), std::min<uint16_t>(c.entries[i].Guard, 999));
        r.putU16(8 + 2 * int(i), c.entries[i].ColWidth);
    }
    // With two entries the mark lands at offset 6; with three, every slot is taken and no mark is
    // written.
    if (n < 3) r.putU16(2 + 2 * int(n), 1000);  // ends the record here
}

void hiroiGrid(FixedRecord& r, const RfHiroiGrid& g) {
    gridLook(r, g);
    r.putI16(4, int16_t(g.Left));
    r.putI16(6, int16_t(g.Top));
    r.putI16(8, int16_t(g.Width));
    r.putI16(10, int16_t(g.Height));
    r.putI16(45, g.EvenColWidth);
    r.putI16(47, g.OddColWidth);
}

void patterns(FixedRecord& r, const RfPatterns& ps) {
    for (int p = 0; p < 5; ++p) {
        const RfPattern& x = ps.patterns[p];
        r.putText(1 + 24 * p, 24, x.Name);
        r.putU16(121 + 2 * p, x.PgHHeight);
        r.putU16(131 + 2 * p, x.PgCHeight);
        r.putU16(141 + 2 * p, x.PgDHeight);
        r.putU16(151 + 2 * p, x.PgFHeight);
        r.putU16(161 + 2 * p, x.PgGyo);
        r.putBool(176 + p, x.UseHead);
        r.putBool(181 + p, x.UseGHead);
        r.putBool(186 + p, x.UseDetail);
        r.putBool(191 + p, x.UseFoot);
    }
}

// The number and byte count go only into the first record, and the data follows in chunks. 500
// bytes give three records holding 216, 216 and 68 bytes, and empty data leaves just the first
// record.
void picture(RecordWriter& w, FixedRecord first, const RfPicture& p) {
    first.putU16(1, p.PictureNo);
    first.putI32(3, p.ByteCount);
    const QByteArray& b = p.bytes;
    FixedRecord r = first;
    for (qsizetype at = 0; at < b.size(); at += kPictureChunk) {
        // Adding a record may move the output array, so first must not be used after this; r is
        // replaced at once by the new record.
        if (at > 0) r = w.add(0);  // a continuation record has no kind of its own
        r.putBytes(7, kPictureChunk, QByteArrayView(b).sliced(at, std::min<qsizetype>(kPictureChunk, b.size() - at)));
    }
}

}  // namespace layout_writer

QByteArray WriteReportRecords(const std::vector<ReportRecord>& records) {
    using namespace layout_writer;
    QByteArray out;
    RecordWriter w(out);
    for (const ReportRecord& rec : records) {
        FixedRecord r = w.add(rec.kind);
        std::visit(
            [&](const auto& body) {
                using T = std::decay_t<decltype(body)>;
                // Types are compared exactly, so an RfHiroiGrid, though gridLook takes it as an
                // RfGridLook, reaches its own branch. A new body type compiles without a branch,
                // so one has to be added by hand.
                if constexpr (std::is_same_v<T, RfHeader>)
                    header(r, body);
                else if constexpr (std::is_same_v<T, RfTexts>)
                    texts(r, body, rec.kind);
                else if constexpr (std::is_same_v<T, std::vector<RfShape>>)
                    shapes(r, body);
                else if constexpr (std::is_same_v<T, std::vector<RfImage>>)
                    images(r, body);
                else if constexpr (std::is_same_v<T, RfLabel>)
                    label(r, body);
                else if constexpr (std::is_same_v<T, std::vector<RfDataLabel>>)
                    dataLabels(r, body);
                else if constexpr (std::is_same_v<T, std::vector<RfLineGrid>>)
                    lineGrids(r, body);
                else if constexpr (std::is_same_v<T, RfGridLook>)
                    meisaiHead(r, body);
                else if constexpr (std::is_same_v<T, RfMeisaiColumns>)
                    meisaiColumns(r, body);
                else if constexpr (std::is_same_v<T, RfHiroiGrid>)
                    hiroiGrid(r, body);
                else if constexpr (std::is_same_v<T, RfPatterns>)
                    patterns(r, body);
                else if constexpr (std::is_same_v<T, RfPicture>)
                    picture(w, r, body);
            },
            rec.body);
    }
    return out;
}

std::vector<ReportRecord> ReadReportRecords(QByteArrayView bytes) {
    std::vector<ReportRecord> out;
    ReportFileWalker walker(bytes, ReportFormat::Pro);
    // Each call of next refills rec, so its body can be moved out instead of copied. If next
    // throws, the records gathered so far are lost with out.
    ReportRecord rec;
    while (walker.next(rec)) out.push_back(std::move(rec));
    return out;
}

}  // namespace qe
