// The one writer of the estimate workbook: set-up, cover, detail pages per construction item,
// registration number. Rows and columns count from 1 here, as the layouts give them.
#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <QHash>
#include <QImage>
#include <QPainter>

#include "data/CalcFields.h"
#include "data/DrvSettings.h"
#include "data/QETbl.h"
#include "data/TaxAmounts.h"
#include "db/Projection.h"
#include "db/TableScope.h"
#include "excel/ExpExl.h"
#include "excel/NumberMask.h"
#include "excel/XlsBook.h"
#include "platform/Msg.h"
#include "platform/TrimText.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

constexpr int kPageBreakSpare = 2;  // the next page starts two rows under the page end
// Starting states of the variable line in items(), outside the normal count. kOnCover puts the
// heading row straight under the cover, while another value first writes the page title. A page's
// count can reach its row limit plus 1, so a layout must not allow 98 rows, which would look like
// kOnCover.
constexpr int kOnCover = 99, kNewSheet = 90;

// Turns the layouts' counting from 1 into the sheet's counting from 0, with both ends included:
// corners (5, 3) and (2, 1) become rows 1 to 4 and columns 0 to 2. A result of this must not have
// 1 taken off again.
xls::Range range(int r1, int c1, int r2, int c2) {
    // A range between two cells is their rectangle, whichever comes first.
    return {std::min(r1, r2) - 1, std::min(c1, c2) - 1, std::max(r1, r2) - 1,
            std::max(c1, c2) - 1};
}

xls::Range range(const CellArea& a) {
    return range(a.row1, a.col1, a.row2, a.col2);
}

// Texts are always string cells; an empty text empties the cell.
void put(xls::Sheet& s, int row, int col, const QString& text) {
    // A column of 0 stands for a cell the layout does not have, so callers can pass optional
    // columns unchecked.
    if (col <= 0) return;
    if (text.isEmpty())
        s.Clear(row - 1, col - 1);
    else
        s.SetText(row - 1, col - 1, text);
}

// A number as the display mask shows it; one that rounds to 0 leaves the cell empty.
void number(xls::Sheet& s, int row, int col, Currency value, int decimals) {
    if (col <= 0) return;
    // The rounding decides both the value and how many decimals are shown; decimals is the limit
    // the caller asks for.
    const xls::ShownNumber n = xls::RoundShown(value, decimals);
    if (n.value == 0) {
        s.Clear(row - 1, col - 1);
        return;
    }
    // Built once and shared by later calls. The index is the number of decimals, so RoundShown()
    // must return 0 to 4 here.
    static const std::vector<xls::CellFormat> masks = [] {
        std::vector<xls::CellFormat> m(5);
        for (int d = 0; d < 5; ++d) m[size_t(d)].numberFormat = xls::GroupedMask(d);
        return m;
    }();
    s.SetNumber(row - 1, col - 1, n.value);
    s.Format(range(row, col, row, col), masks[size_t(n.decimals)]);
}

// Sets the size alone in an otherwise empty format. Callers lay size, alignment, number format and
// borders over the same cells in separate calls, so Format() has to leave the fields that are not
// set as they were.
void fontSize(xls::Sheet& s, const xls::Range& r, double size) {
    xls::CellFormat f;
    f.fontSize = size;
    s.Format(r, f);
}

// A row that a layout set lower than the font of its text needs (Excel lays rows out in
// steps of 0.75 point, about 1.2 times the font) is raised, so the text is not cut.
void fitRowToText(xls::Sheet& s, int row, int col) {
    // A row without a height of its own is left alone; there is no fixed height that could cut the
    // text.
    const auto set = s.RowHeights().find(row - 1);
    if (set == s.RowHeights().end()) return;
    const std::optional<double> size = s.FormatAt(row - 1, col - 1).fontSize;
    const double points = size                        ? *size
                          : s.DefaultFontSize() > 0 ? s.DefaultFontSize()
                                                    : xls::kDefaultFontSize;
    // Rounds up to the next 0.75 step: 14 points need 16.8, which is 22.4 steps, so 23 steps or
    // 17.25 points.
    const double needed = std::ceil(points * 1.2 / 0.75) * 0.75;
    if (set->second < needed) s.SetRowHeight(row - 1, needed);
}

void align(xls::Sheet& s, const xls::Range& r, xls::HAlign a) {
    xls::CellFormat f;
    f.hAlign = a;
    s.Format(r, f);
}

void textFormat(xls::Sheet& s, const xls::Range& r) {
    xls::CellFormat f;
    // This is Excel's text format, which keeps later typing in the cell as text, leading zeros
    // included.
    f.numberFormat = u"@"_s;
    s.Format(r, f);
}

// Edge 1 left, 2 right, 4 bottom of every cell of the range.
void edges(xls::Sheet& s, const xls::Range& r, int edge, int lineStyle, int weight) {
    // The field for the chosen edge is the one filled in; another edge number would apply an empty
    // format.
    xls::CellFormat f;
    const uint8_t style = xls::BorderStyle(lineStyle, weight);
    if (edge == 1) f.borderLeft = style;
    if (edge == 2) f.borderRight = style;
    if (edge == 4) f.borderBottom = style;
    s.Format(r, f);
}

xls::HAlign hAlign(Align a) {
    switch (a) {
        case Align::Left:
            return xls::HAlign::Left;
        case Align::Center:
            return xls::HAlign::Center;
        case Align::Right:
            return xls::HAlign::Right;
        case Align::Distributed:
            return xls::HAlign::Distributed;
        case Align::None:
            break;
    }
    // Align::None ends here. General is Excel's own default, with text to the left and numbers to
    // the right.
    return xls::HAlign::General;
}

// The three stamp boxes: 37-point squares at 36-point steps, black 1-point lines, white fill,
// drawn at twice the screen's 96 dots per inch.
QByteArray stampBoxes() {
    // Pixels per point, about 2.667. Three boxes at 36-point steps are 36 * 2 + 37 = 109 points
    // wide, so the picture is 291 by 99 pixels after rounding up.
    constexpr double kScale = 96.0 / 72.0 * 2;
    QImage img(int(std::ceil(109 * kScale)), int(std::ceil(37 * kScale)),
               QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be filled before drawing.
    img.fill(Qt::transparent);
    // 192 dots per inch are 7559 per metre. Stored in the picture, this lets a reader show it at
    // its size in points instead of twice as large.
    img.setDotsPerMeterX(int(std::lround(192 / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(192 / 0.0254)));
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        const double pen = 1 * kScale;
        p.setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::white);
        // A pen is centred on its path, so the rectangle is drawn half a pen inside the box. Box 0
        // covers 0 to 37 points and box 1 covers 36 to 73, which makes the neighbouring lines fall
        // on each other and stay one point thick.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(36 * i * kScale + pen / 2, pen / 2, 37 * kScale - pen,
                              37 * kScale - pen));
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// The pages the breaks cut are, at the layouts' row heights, a little taller than the paper's
// printable height (an A4 detail page 526.5 points in 498.3): the sheet prints at the scale at
// which its tallest page fits, so that a page-end row never goes onto a sheet of its own.
void fitPagesToPaper(xls::Sheet& s) {
    // Without breaks there are no page heights to measure, and the scale stays as it is.
    if (s.RowBreaks().empty()) return;
    xls::PageSetup& p = s.Page();
    double shortSide = 0, longSide = 0;
    if (p.paper == 9) shortSide = 595.28, longSide = 841.89;   // A4
    if (p.paper == 13) shortSide = 515.91, longSide = 728.50;  // B5 (JIS)
    // For other paper sizes the dimensions are not known here, so their scale is left alone.
    if (shortSide == 0) return;
    // Margins are held in inches. On landscape A4 with 10 mm above and below this gives 595.28 -
    // 56.69 = 538.59 points.
    const double printable =
        (p.landscape ? shortSide : longSide) - (p.marginTop + p.marginBottom) * 72;
    // Sorts a copy, because the walk below meets the breaks from the top down while the sheet
    // keeps its own list.
    std::vector<int> breaks = s.RowBreaks();
    std::sort(breaks.begin(), breaks.end());
    double tallest = 0, page = 0;
    size_t next = 0;
    // A break can lie below the last used row. Walking as far as the last break counts the empty
    // rows in front of it, which belong to the page as well.
    const int rows = std::max(s.RowCount(), breaks.back());
    for (int r = 0; r < rows; ++r) {
        // A break is the index, from 0, of the first row of the new page, so the page before is
        // closed before that row's height is added. The position moves on by one break per row,
        // which relies on no break occurring twice.
        if (next < breaks.size() && breaks[next] == r) {
            tallest = std::max(tallest, page);
            page = 0;
            ++next;
        }
        const auto h = s.RowHeights().find(r);
        page += h != s.RowHeights().end() ? h->second : xls::kDefaultRowHeight;
    }
    // The last page has no break after it inside the walk, so it is compared here.
    tallest = std::max(tallest, page);
    // Rounds down so that the scaled page does not exceed the paper: 498.3 / 526.5 is 0.946, which
    // gives 94 percent. Excel accepts no scale below 10. Pages that already fit are not enlarged.
    if (tallest > printable) p.scale = std::max(10, int(std::floor(100 * printable / tallest)));
}

// Reads the record the table stands on, so the caller must have found one. The fields are given by
// position and must follow the member order of PrintHeading.
PrintHeading headingOf(db::Table& prh) {
    auto f = [&](const char16_t* name) {
        return prh.FieldByName(QString::fromUtf16(name)).AsString();
    };
    return {f(u"fHinM"), f(u"fHin2M"), f(u"fSuM"),  f(u"fTaniM"), f(u"fTanM"),
            f(u"fKinM"), f(u"fBiM"),   f(u"fHyoM"), f(u"fMoji1"), f(u"fMoji2")};
}

}  // namespace

// One detail row between readLines() and writeLine(). Fields that a kind does not use keep their
// empty or zero defaults; tanStr and kinStr are filled for kGyoTanStr alone.
struct TExcelWriter::Line {
    int gyoNo = 0;
    int kind = 0;
    QString hinCD, mei, bikou, tani, tanStr, kinStr;
    Currency amount, quantity, price;
};

// Company texts for the cover, copied so that the company table can be closed before the cells are
// written. While found is false, cover() skips the cells and formats marked as company.
struct TExcelWriter::Company {
    bool found = false;
    QString mei1, mei2, mei3, yubin, add1, add2, tel1, tel2;
};

// Reads the current record of the table passed in, so the caller must have positioned it. The date
// marks are written even where their number is empty.
QString CoverDateText(db::Table& ken) {
    auto field = [&](const char16_t* name) {
        return ken.FieldByName(QString::fromUtf16(name)).AsString();
    };
    // The header keeps the Gregorian year and the era's offset; the window shows their difference.
    const db::Field& yy = ken.FieldByName(u"fYY2"_s);
    QString year;
    if (!yy.IsNull() && yy.AsInteger() != 0) {
        // A stored year of 2024 with an offset of 2018 gives 6. A difference of 0 is blanked, as
        // is a missing year.
        year = QString::number(yy.AsInteger() - ken.FieldByName(u"fWa2"_s).AsInteger());
        if (year == u"0"_s) year.clear();
    }
    return field(u"fNengo2") + year + u"年"_s + field(u"fMM2") + u"月"_s + field(u"fDD2") + u"日"_s;
}

// ExcelLayout() may give null for a paper it has no layout for. Build() checks that before the
// first use, so the methods that read mLayout must be reached through it.
TExcelWriter::TExcelWriter(TFrmDbm& dbm, const QString& misNo, const ExpExlOptions& options,
                           QString dateText)
    : mDbm(dbm),
      mMisNo(misNo),
      mOptions(options),
      mDateText(std::move(dateText)),
      mLayout(ExcelLayout(options.paper)),
      mSplit(SplitsSpec(options.paper)) {}

// Prepares a sheet before anything is written to it; Build() calls it for the first sheet and
// items() for each one it adds. Layout margins are in points and the page setup wants inches,
// hence the division by 72.
void TExcelWriter::setup(xls::Sheet& s) {
    const TExcelLayout& l = *mLayout;
    xls::PageSetup& p = s.Page();
    p.paper = l.paperSize;
    p.landscape = l.orientation == 2;
    p.marginTop = l.topMargin / 72;
    p.marginLeft = l.leftMargin / 72;
    p.marginRight = l.rightMargin / 72;
    p.marginBottom = l.bottomMargin / 72;
    // Replaces the four margins of the layout: 10 mm becomes 0.394 inch and 7 mm 0.276. The same
    // option narrows the columns through WidthFactor() and chooses other row counts in items().
    if (mOptions.printMargin) {
        p.marginTop = p.marginBottom = MmToPoints(10) / 72;
        p.marginLeft = p.marginRight = MmToPoints(7) / 72;
    }
    if (l.cellFontSize > 0) s.SetDefaultFontSize(l.cellFontSize);
    const double factor = WidthFactor(mOptions);
    for (size_t c = 0; c < l.columnWidths.size(); ++c)
        s.SetColumnWidth(int(c), int(c), l.columnWidths[c] * factor);
}

// Needs the estimate's record to be current in TblKen, as Build() leaves it. Values are written
// first, then merges, sizes and alignment, then the steps the layout lists.
void TExcelWriter::cover(xls::Sheet& s) {
    const TExcelLayout& l = *mLayout;
    db::Table& ken = mDbm.TblKen;
    auto field = [&](const char16_t* name) {
        return ken.FieldByName(QString::fromUtf16(name)).AsString();
    };
    for (const auto& [row, height] : l.coverRowHeights) s.SetRowHeight(row - 1, height);
    // Replaces the default size from setup() for this whole sheet, including details that follow
    // under the cover. Sheets added by items() get setup() alone and keep the layout's cell size.
    if (l.coverSheetFontSize > 0) s.SetDefaultFontSize(l.coverSheetFontSize);

    Company co;
    {
        const db::TableScope sya(mDbm.TblSya, QString());
        const db::Field& syaCD = ken.FieldByName(u"fSyaCD"_s);
        // A missing company code or record is no error: co.found stays false and the cover is
        // written without the company.
        if (!syaCD.IsNull() && sya->FindKey({syaCD.AsInteger()})) {
            auto f = [&](const char16_t* name) {
                return sya->FieldByName(QString::fromUtf16(name)).AsString();
            };
            co = {true,      f(u"fMei1"), f(u"fMei2"), f(u"fMei3"), f(u"fYubin"),
                  f(u"fAdd1"), f(u"fAdd2"), f(u"fTel1"), f(u"fTel2")};
        }
    }
    const TaxAmounts amounts = HeaderTaxOf(ken);
    const QString tei2 = field(u"fTei2");
    // When fTei2 is empty, fTei1 moves down to the Customer2 cell, so that it stands directly
    // before fKeisyo, and the Customer1 cell is emptied.
    const bool fold = l.foldCustomer && tei2.isEmpty();
    // A date text handed to the constructor takes precedence over the date in the record.
    const QString date = mDateText.isEmpty() ? CoverDateText(ken) : mDateText;

    xls::CellFormat yen;
    yen.numberFormat = u"¥#,##0;¥-#,##0"_s;
    for (const CoverCell& c : l.coverCells) {
        if (c.company && !co.found) continue;
        // Cover amounts do not go through number(), so a zero is written as a number here, whereas
        // a detail cell would be left empty.
        auto amount = [&](Currency v) {
            s.SetNumber(c.row - 1, c.col - 1, v.toDouble());
            s.Format(range(c.row, c.col, c.row, c.col), yen);
        };
        QString text;
        // Cases that end in break go on to put() after the switch. Those that end in continue move
        // to the next cell, having written a number themselves or leaving the cell untouched; a
        // break there would overwrite the amount with an empty text.
        switch (c.text) {
            case CoverText::Literal: text = QString::fromUtf16(c.literal); break;
            case CoverText::PageNo:
                if (!mOptions.pageBreak) continue;
                text = u"P. "_s + QString::number(mPage);
                break;
            case CoverText::Hyodai: text = field(u"fHyodai"); break;
            case CoverText::Date: text = date; break;
            case CoverText::Customer1: text = fold ? QString() : field(u"fTei1"); break;
            case CoverText::Customer2:
                text = (fold ? field(u"fTei1") : tei2) + u' ' + field(u"fKeisyo");
                break;
            case CoverText::MisNo2: text = field(u"fMisNo2"); break;
            case CoverText::Moji1: text = mOptions.mMoji[0]; break;
            case CoverText::Moji2: text = mOptions.mMoji[1]; break;
            case CoverText::Moji3: text = mOptions.mMoji[2]; break;
            case CoverText::TaxRate:
                // A missing rate is printed as 0.
                text = TaxRateText(ken.FieldByName(u"fZRitsu"_s).IsNull()
                                       ? 0
                                       : ken.FieldByName(u"fZRitsu"_s).AsFloat());
                break;
            case CoverText::Net: amount(amounts.net); continue;
            case CoverText::Tax: amount(amounts.tax); continue;
            case CoverText::Gross: amount(amounts.gross); continue;
            case CoverText::SyaMei1: text = co.mei1; break;
            case CoverText::SyaMei2: text = co.mei2; break;
            case CoverText::SyaMei3: text = co.mei3; break;
            case CoverText::Yubin:
                text = co.yubin.isEmpty() ? u"〒        "_s : u"〒"_s + co.yubin;
                break;
            case CoverText::Add1: text = co.add1; break;
            case CoverText::Add2: text = co.add2; break;
            case CoverText::Tel: text = u"TEL "_s + co.tel1; break;
            case CoverText::Fax: text = u"FAX "_s + co.tel2; break;
            case CoverText::TelFax:
                text = u"TEL "_s + co.tel1 + QString(l.telFaxBlanks, u' ') + u"FAX "_s + co.tel2;
                break;
            case CoverText::TMei: text = field(u"fTMei"); break;
            case CoverText::Jyo1: text = field(u"fJyo1"); break;
            case CoverText::Jyo2: text = field(u"fJyo2"); break;
            case CoverText::Jyo3: text = field(u"fJyo3"); break;
            case CoverText::Jyo4: text = field(u"fJyo4"); break;
            case CoverText::Jyo5: text = field(u"fJyo5"); break;
            case CoverText::Jyo6: text = field(u"fJyo6"); break;
            case CoverText::KMei: text = field(u"fKMei"); break;
            case CoverText::KBasyo: text = field(u"fKBasyo"); break;
            case CoverText::Kigen: text = field(u"fKigen"); break;
            case CoverText::Bikou: text = field(u"fBikou"); break;
            case CoverText::Gaiyo: text = field(u"fGaiyo"); break;
            case CoverText::Harai: text = field(u"fHarai"); break;
        }
        put(s, c.row, c.col, text);
    }
    for (const CoverFormat& f : l.coverFormats) {
        if (f.company && !co.found) continue;
        // With speed1 merges are left out, except those the layout marks as always needed.
        if (f.merge && (f.always || !mOptions.speed1)) s.Merge(range(f.area));
        if (f.fontSize > 0) fontSize(s, range(f.area), f.fontSize);
        if (f.align != Align::None) align(s, range(f.area), hAlign(f.align));
    }
    // Has to come after the cover formats, because fitRowToText() reads the font size they gave
    // the cell. The page number is written with page breaks alone, so otherwise no row needs
    // raising.
    if (mOptions.pageBreak)
        for (const CoverCell& c : l.coverCells)
            if (c.text == CoverText::PageNo) fitRowToText(s, c.row, c.col);
    // The layout decides which steps run and in what order; a step it does not list is not done.
    for (const CoverStep step : l.coverSteps) {
        switch (step) {
            case CoverStep::Borders:
                if (mOptions.keisen)
                    for (const CoverBorder& b : l.coverBorders)
                        edges(s, range(b.area), b.edge, b.lineStyle, b.weight);
                break;
            case CoverStep::TextFormats:
                for (const CellArea& a : l.coverTextAreas) textFormat(s, range(a));
                if (!mOptions.speed1)
                    for (const CellArea& a : l.coverMergedTextAreas) textFormat(s, range(a));
                break;
            case CoverStep::Stamps:
                if (l.stampAnchor) {
                    // Drawn on first use and then reused for later workbooks, since the picture
                    // depends on no option.
                    static const QByteArray png = stampBoxes();
                    xls::Picture p;
                    p.row = l.stampAnchor->first - 1;
                    p.col = l.stampAnchor->second - 1;
                    p.bytes = png;
                    s.AddPicture(p);
                }
                break;
        }
    }
    // The details begin on a page of their own, with or without page breaks.
    if (l.coverOnOwnPage) s.AddRowBreak(l.coverRows);
}

// Reads one item in key order. The projection is shared with items(), which creates it with its
// columns in the order of the enum below; changing one without the other would put values into the
// wrong fields.
std::vector<TExcelWriter::Line> TExcelWriter::readLines(db::Projection& t, int kouNo) {
    // The columns of lineColumns(), by position.
    enum { cGyoNo, cGyoKu, cHinCD, cMei, cBikou, cTani, cTanStr, cKinStr, cKin, cTan, cSu };
    t.Scan({mMisNo, kouNo}, {mMisNo, kouNo});
    std::vector<Line> lines;
    while (t.Next()) {
        Line l;
        l.gyoNo = t.IsNull(cGyoNo) ? 0 : t.Integer(cGyoNo);
        l.kind = t.IsNull(cGyoKu) ? 0 : t.Integer(cGyoKu);
        l.hinCD = t.Text(cHinCD);
        l.mei = t.Text(cMei);
        try {
            // Kinds from kGyoKouMei upward carry a name and nothing else, so their numbers are not
            // read and cannot stop the export. writeLine() draws the line at the same place.
            if (l.kind < kGyoKouMei) {
                l.bikou = t.Text(cBikou);
                l.amount = t.Amount(cKin);
                // Tax and subtotal rows have an amount and a remark but no unit, quantity or
                // price.
                if (l.kind != kGyoZei && l.kind != kGyoSyoukei) {
                    l.tani = t.Text(cTani);
                    l.quantity = t.Amount(cSu);
                    l.price = t.Amount(cTan);
                }
                if (l.kind == kGyoTanStr) {
                    l.tanStr = t.Text(cTanStr);
                    l.kinStr = t.Text(cKinStr);
                }
            }
        } catch (const AppError&) {
            // The scan is closed before the message is shown, so it does not stay open while the
            // user reads.
            t.Close();
            Msg::warning(u"\r\n工事項目 %1 の %2 行目の数値が読めません。"_s.arg(kouNo).arg(l.gyoNo));
            // The user has been told already, so this exception carries no text. It leaves Build()
            // before ExportFile() reaches the save.
            throw SilentAbort{};
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// Chooses the heading record: the item's own pNo if it exists, otherwise code 98 or 99. firstHinCD
// is empty when the item has no lines, which differs from a first line with an empty code.
// mHeadingCode keeps the code tried even when no record has it, and mReadPrhFlg tells items()
// whether the page-end texts belong to this item.
void TExcelWriter::FindPrintHeading(const ItemInUse& item,
                                    const std::optional<QString>& firstHinCD) {
    db::Table& prh = mDbm.TblPrh;
    auto take = [&] { mHeading = headingOf(prh); };
    mReadPrhFlg = false;
    const db::TableScope scope(prh, QString());
    // A pNo without a record is not an error; the search goes on with the general codes.
    if (item.pNo != 0 && prh.FindKey({item.pNo})) {
        mReadPrhFlg = true;
        mHeadingCode = item.pNo;
        take();
        return;
    }
    int code = 99;
    if (firstHinCD) {
        // An item that begins with a link to another item.
        if (IsLinkCode(*firstHinCD)) code = 98;
    } else if (item.kouNo == 0) {
        // Reached when item 0 has no lines. Such an item prints no page, but the heading found
        // here stays in mHeading and is used by a following item that finds no record.
        const QVariant yusen =
            DrvValue([this](const QString& f) { return mDbm.SettingsField(f); }, u"fYusen"_s);
        if (yusen.toString().trimmed() == u"1"_s) code = 98;
    }
    mHeadingCode = code;
    mReadPrhFlg = prh.FindKey({code});
    // Without a record the headings stay those of the item before.
    if (mReadPrhFlg) take();
}

// Writes the column headings into one row, counted from 1, from whatever mHeading holds, so
// FindPrintHeading() must have run for the item.
void TExcelWriter::WriteHeadingRow(xls::Sheet& s, int row) {
    const TExcelLayout& l = *mLayout;
    const int last = l.headingLastColumn;
    put(s, row, 2, mHeading.hinM);
    if (mSplit) put(s, row, l.specColumn, mHeading.hin2M);
    align(s, range(row, 2, row, last), xls::HAlign::Center);
    // Must follow the centring of the whole row, which it undoes for column 2. With speed1 the
    // name columns are not merged, so centring would apply to that single cell.
    if (mOptions.speed1) align(s, range(row, 2, row, 2), xls::HAlign::Left);
    put(s, row, l.quantityColumn, mHeading.suM);
    put(s, row, l.unitColumn, mHeading.taniM);
    put(s, row, l.priceColumn, mHeading.tanM);
    put(s, row, l.amountColumn, mHeading.kinM);
    // The remarks heading goes into the last heading column, not into remarksColumn, which here
    // merely tells whether the layout has remarks.
    if (l.remarksColumn > 0) put(s, row, last, mHeading.biM);
    if (mOptions.keisen) s.BorderAround(range(row, 2, row, last), xls::BorderStyle(1, 2));
}

// Writes one detail row and adds its amount to sum, the running total that items() keeps for the
// whole item.
void TExcelWriter::writeLine(xls::Sheet& s, int row, const Line& line, Currency& sum) {
    const TExcelLayout& l = *mLayout;
    QString name = line.mei;
    const qsizetype bar = name.indexOf(u'_');  // the full-width U+FF3F does not count
    // The first underscore alone counts. "A_B_C" becomes the name A with B_C in the specification
    // column if the layout splits, or "A B_C" in one cell if hinUBFlg is on.
    if (mSplit) {
        if (bar >= 0) {
            put(s, row, l.specColumn, name.mid(bar + 1));
            name = name.left(bar);
        }
    } else if (mOptions.hinUBFlg && bar >= 0) {
        name[bar] = u' ';
    }
    put(s, row, l.nameColumn, name);
    if (line.kind >= kGyoKouMei) return;
    number(s, row, l.amountColumn, line.amount, 0);
    put(s, row, l.remarksColumn, line.bikou);
    if (line.kind != kGyoZei && line.kind != kGyoSyoukei) {
        number(s, row, l.quantityColumn, line.quantity, 3);
        put(s, row, l.unitColumn, line.tani);
        // kScale is the raw form of exactly 1. With the siki option, a quantity of 1 in the unit 式
        // gets no unit price; the amount is still written.
        const bool siki = mOptions.siki && line.quantity == Currency::fromRaw(Currency::kScale) &&
                          TrimBlanks(line.tani) == u"式"_s;
        if (!siki) number(s, row, l.priceColumn, line.price, 1);
    }
    if (IsSummedKind(line.kind)) sum += line.amount;
    // Comes after the numbers because the texts take over their cells, and an empty text clears
    // the cell. The amount behind them has still been added to sum if the kind is a summed one.
    if (line.kind == kGyoTanStr) {
        put(s, row, l.priceColumn, line.tanStr);
        put(s, row, l.amountColumn, line.kinStr);
    }
}

// Walks the items in print order, and each pass of the inner loop writes one page: title, heading
// row, carried sum, lines and page end. The variable row is the next row to write, counted from 1,
// and line counts the lines used on the page. An item without lines writes no page, though with
// the sheet option it still gets its sheet.
void TExcelWriter::items(xls::Book& book, xls::Sheet* sheet) {
    const TExcelLayout& l = *mLayout;
    const ExpExlOptions& o = mOptions;
    const db::TableScope kbn(mDbm.TblKbn, QString());
    const std::vector<ItemInUse> order = ItemsInPrintOrder(mDbm, mMisNo);

    // The lines are only read, and only the columns written: a walk of those columns alone.
    const bool komi = mZSyori == kZeiKomi;
    // The column order must match the enum in readLines() and the positions 2 and 3 used just
    // below. The tax-included mode swaps in other amount and price fields at the same positions,
    // so readLines() need not know about it.
    db::Projection t(mDbm.DbPrv, mDbm.TblMei.TableName(), {},
                     {u"fGyoNo"_s, u"fGyoKu"_s, u"fHinCD"_s, u"fMei"_s, u"fBikou"_s, u"fTani"_s,
                      u"fTanStr"_s, u"fKinStr"_s, komi ? u"fSouKin"_s : u"fKin"_s,
                      komi ? u"fSouTan"_s : u"fMTan"_s, u"fMSu"_s});

    // The name of each item is that of the first line linking to it.
    QHash<int, QString> sections;
    {
        enum { cHinCD = 2, cMei = 3 };
        // Bounded by the estimate number alone, this walk covers the lines of all items. It has to
        // finish before the loop, because sections of later items may be named in earlier ones and
        // readLines() then rescans the same projection.
        t.Scan({mMisNo}, {mMisNo});
        while (t.Next())
            if (const int k = LinkCode(t.Text(cHinCD)); k && !sections.contains(k))
                sections.insert(k, t.Text(cMei));
    }

    int row = l.firstDetailRow;
    // Under a cover of its own page the first detail page gets the full page head too.
    int line = l.coverOnOwnPage ? kNewSheet : kOnCover;
    // The limit for a page that starts under the cover. As soon as a page title is written it is
    // replaced by the limit for later pages.
    int rows = o.printMargin ? l.rowsFirstMargin : l.rowsFirst;
    int sheets = 1;
    QString section;
    for (const ItemInUse& item : order) {
        Currency sum;
        // Item 0 stays on the first sheet, so the first sheet added is Sheet2 even when there is
        // no item 0.
        if (o.sheet && item.kouNo > 0) {
            sheet = &book.AddSheet(u"Sheet"_s + QString::number(++sheets));
            setup(*sheet);
            // The title starts in row 2 because the page number goes into the row above it.
            row = 2;
            line = kNewSheet;
        }
        xls::Sheet& s = *sheet;
        // Item 0 is not linked to by a section, so it leaves the section name as it is.
        if (item.kouNo != 0) section = sections.value(item.kouNo);
        const std::vector<Line> lines = readLines(t, item.kouNo);
        FindPrintHeading(item, lines.empty() ? std::nullopt
                                             : std::optional<QString>(lines.front().hinCD));
        size_t next = 0;
        while (next < lines.size()) {
            // A page directly under the cover skips this block: it has no title of its own, and
            // its row limit stays the one for the first page.
            if (line != kOnCover) {
                if (o.pageBreak) {
                    const xls::Range no = range(row - 1, l.lastColumn, row - 1, l.lastColumn);
                    put(s, row - 1, l.lastColumn, u"P. "_s + QString::number(mPage));
                    align(s, no, xls::HAlign::Right);
                    if (l.pageNoFontSize > 0) fontSize(s, no, l.pageNoFontSize);
                    if (l.pageNoRowHeight > 0) s.SetRowHeight(row - 2, l.pageNoRowHeight);
                    // Called once the number, its font size and the row height are set, since it
                    // compares the last two.
                    fitRowToText(s, row - 1, l.lastColumn);
                }
                const QString title = o.hyodai == 0   ? o.hyodaiText
                                      : o.hyodai == 1 ? mDbm.TblKen.FieldByName(u"fHyodai"_s)
                                                            .AsString()
                                      : o.hyodai == 2 ? mHeading.hyoM
                                                      : u"内訳明細書"_s;
                put(s, row, l.titleColumn, title);
                fontSize(s, range(row, l.titleColumn, row, l.titleColumn), l.titleFontSize);
                s.SetRowHeight(row - 1, l.titleRowHeight);
                if (!o.speed1) s.Merge(range(row, l.titleMergeFirst, row, l.titleMergeLast));
                align(s, range(row, l.titleColumn, row, l.titleColumn), xls::HAlign::Center);
                row += l.sectionOffset;
                put(s, row, l.nameColumn, section);
                const xls::Range sectionArea =
                    range(row, l.sectionMergeFirst, row, l.sectionMergeLast);
                if (!o.speed1) s.Merge(sectionArea);
                if (l.sectionFontSize > 0) fontSize(s, sectionArea, l.sectionFontSize);
                if (l.sectionRowHeight > 0) s.SetRowHeight(row - 1, l.sectionRowHeight);
                ++row;
                rows = o.printMargin ? l.rowsLaterMargin : l.rowsLater;
            }
            WriteHeadingRow(s, row);
            if (l.headingFontSize > 0)
                fontSize(s,
                         range(row, 2, row,
                               l.headingFontLastColumn > 0 ? l.headingFontLastColumn
                                                           : l.lastColumn),
                         l.headingFontSize);
            ++row;
            line = 1;
            // The first row under the headings, so the heading row is first - 1. The merging and
            // formatting further down rely on this.
            const int first = row;
            // sum starts at zero for each item, so a value other than zero means the item goes on
            // from an earlier page. The carried row uses up one of the page's lines.
            if (!o.zenyo.isEmpty() && sum != Currency()) {
                put(s, row, l.nameColumn, o.zenyo);
                align(s, range(row, l.nameColumn, row, l.nameColumn), xls::HAlign::Center);
                number(s, row, l.amountColumn, sum, 0);
                ++line;
                ++row;
            }
            // The row limit must leave room for a line besides the carried row; otherwise next
            // would not advance and the page loop would not end.
            while (next < lines.size() && line <= rows) {
                writeLine(s, row, lines[next], sum);
                ++row;
                // Without page breaks the count stands still, so the limit is not reached and the
                // whole item is written as one block.
                if (o.pageBreak) ++line;
                ++next;
            }

            // The page end: a carry-over row, or the total after the item's last line.
            if (o.pageBreak) row = row + rows - line + 1;
            if (!o.speed1) s.Merge(range(row, l.nameColumn, row, l.nameMergeLast));
            const bool last = next >= lines.size();
            const QString& own = last ? mHeading.moji2 : mHeading.moji1;
            // mHeading can still hold the texts of an earlier item, so its page-end text counts
            // only if a record was read for this one. An empty text there gives way to the one
            // from the options.
            const QString text = mReadPrhFlg && !own.isEmpty() ? own : last ? o.kei : o.jiyo;
            put(s, row, l.nameColumn, text);
            align(s, range(row, l.nameColumn, row, l.nameColumn), xls::HAlign::Center);
            if (l.pageEndFontSize > 0)
                fontSize(s, range(row, l.nameColumn, row, l.nameColumn), l.pageEndFontSize);
            // The sum runs from the start of the item, so the page end shows the total so far and
            // not the page's share.
            number(s, row, l.amountColumn, sum, 0);
            if (l.pageEndSumFontSize > 0)
                fontSize(s, range(row, l.amountColumn, row, l.amountColumn),
                         l.pageEndSumFontSize);
            if (o.keisen) {
                s.BorderAround(range(row, 2, row, l.lastColumn), xls::BorderStyle(1, 2));
                edges(s, range(row, l.amountColumn, row, l.ruleLastColumn), 1, 1, 1);
            }
            // From the heading row to the row before the page end, which was merged above. Where
            // the specification has its own column the name merge must end earlier, or it would
            // swallow that column.
            if (!o.speed1)
                for (int r = first - 1; r < row; ++r) {
                    s.Merge(range(r, l.nameColumn, r, mSplit ? l.nameMergeLastSplit
                                                             : l.nameMergeLast));
                    if (l.remarksMergeFirst > 0)
                        s.Merge(range(r, l.remarksMergeFirst, r, l.remarksMergeLast));
                }
            const int lastSized = l.heightToRowAfterEnd ? row + 1 : row;
            // Covers the heading row to the page end, and one row more where the layout asks for
            // it.
            for (int r = first - 1; r <= lastSized; ++r) s.SetRowHeight(r - 1, l.detailRowHeight);
            // range() puts its corners in order, so without the check an empty span would reach
            // back to the heading row.
            if (l.lineFontSize > 0 && first < row)
                fontSize(s, range(first, 2, row - 1, l.lastColumn), l.lineFontSize);
            if (o.keisen) {
                edges(s, range(first, l.nameColumn, row - 1, l.nameColumn), 1, 1, 2);
                edges(s,
                      range(first - 1, mSplit ? l.specColumn : l.quantityColumn, row - 1,
                            l.ruleLastColumn),
                      1, 1, 1);
                edges(s, range(first, l.lastColumn, row - 1, l.lastColumn), 2, 1, 2);
                // Stops one row before the last one above the page end, whose lower line is the
                // top of the frame drawn round the page-end row.
                edges(s, range(first, 2, row - 2, l.lastColumn), 4, 1, 1);
            }
            xls::CellFormat middle;
            middle.vAlign = xls::VAlign::Center;
            s.Format(range(first - 1, 2, row, l.lastColumn), middle);
            for (const int c : mSplit ? l.textColumnsSplit : l.textColumns)
                textFormat(s, range(first - 1, c, row, c));
            if (o.pageBreak) {
                // The break takes the index, from 0, of the next page's first row. A page end in
                // row 40 gives 41, which is row 42; the step of 3 below then puts the title in row
                // 43 and the page number in row 42. These two steps must be changed together.
                s.AddRowBreak(row + kPageBreakSpare - 1);
                // The number runs on across sheets; Build() alone sets it back.
                ++mPage;
            }
            row += 3;
        }
    }
}

// Finds the estimate and its company itself, and does not use mLayout, so it does not depend on
// Build(). A missing estimate, company code or company record gives an empty text.
QString TExcelWriter::GetRegistrationNo() {
    const db::TableScope ken(mDbm.TblKen, QString());
    if (!mDbm.TblKen.FindKey({mMisNo})) return {};
    const db::Field& syaCD = mDbm.TblKen.FieldByName(u"fSyaCD"_s);
    if (syaCD.IsNull()) return {};
    const db::TableScope sya(mDbm.TblSya, QString());
    if (!sya->FindKey({syaCD.AsInteger()})) return {};
    return TrimBlanks(sya->FieldByName(u"fTNo"_s).AsString());
}

void TExcelWriter::writeRegistrationNo(xls::Sheet& first) {
    const QString no = GetRegistrationNo();
    // Without a number nothing is merged, and the cells keep what cover() put there.
    if (no.isEmpty()) return;
    const xls::Range r = range(mLayout->registrationRange);
    try {
        first.Merge(r);
    } catch (const AppError&) {
        // A cell of the range already merged: the number is written all the same.
    }
    textFormat(first, r);
    // r already counts from 0, so its corner is used as it is, unlike the rows and columns given
    // to put().
    first.SetText(r.firstRow, r.firstCol, no);
}

// Fills an empty book in a fixed order: cover, items, then the registration number on the first
// sheet. The estimate's record must stay current in TblKen throughout, because cover() and the
// page titles read it. An exception leaves the book half built.
void TExcelWriter::Build(xls::Book& book) {
    if (!mLayout) throw AppError(u"この用紙の種類はまだ出力できません。"_s);
    // Page number and headings are reset so that a second call does not go on from the first.
    mPage = 1;
    mHeading = {};
    {
        const db::TableScope ken(mDbm.TblKen, QString());
        if (!mDbm.TblKen.FindKey({mMisNo}))
            throw AppError(u"テーブル "_s + mDbm.TblKen.TableName() +
                           u" にレコードが見つかりません。"_s);
        // Read before items(), which picks its price and amount columns by it. Blank or
        // non-numeric text gives 0.
        mZSyori = mDbm.TblKen.FieldByName(u"fZSyori"_s).AsString().trimmed().toInt();
        {
            // The headings start as the table's first record, as an opened table stands.
            const db::TableScope prh(mDbm.TblPrh, QString());
            prh->First();
            if (!prh->Eof()) mHeading = headingOf(*prh);
        }
        // This reference is used again after items() has added sheets, so the book must keep its
        // sheets in place when it grows.
        xls::Sheet& first = book.AddSheet(u"Sheet1"_s);
        setup(first);
        cover(first);
        items(book, &first);
        writeRegistrationNo(first);
        // Comes last so that it prevails over the alignment the cover formats may have given these
        // cells. It is applied even if there was no number to write.
        if (mLayout->registrationAlign != Align::None)
            align(first, range(mLayout->registrationRange), hAlign(mLayout->registrationAlign));
    }
    // Waits until the sheets are complete, since the scale depends on the final breaks and row
    // heights.
    for (int i = 0; i < book.SheetCount(); ++i) fitPagesToPaper(book.SheetAt(i));
    // The breaks are counted per sheet, which is why a sheet for each item can bring a long
    // estimate under the limit.
    for (int i = 0; i < book.SheetCount(); ++i)
        if (book.SheetAt(i).RowBreaks().size() > size_t(xls::kMaxBreaks)) {
            Msg::warning(
                u"\r\n1シートの改ページが1023を超えます。「工事項目をシート別に出力」を選ぶか「改ページ」を外してください。"_s);
            throw SilentAbort{};
        }
}

// The file is written after Build() has returned, so an export that fails or is stopped there does
// not reach the save.
void TExcelWriter::ExportFile(const QString& fileName) {
    xls::Book book;
    Build(book);
    book.SaveAndRelease(fileName);
}

}  // namespace qe
