#include "print/DefaultLayouts.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeTextFile.h"
#include "print/ReportFileWriter.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace default_designs {

// Faces of the font map, so that screen and paper use the IPA fonts.
const QString kMincho = u"ＭＳ 明朝"_s;
const QString kGothic = u"ＭＳ ゴシック"_s;

enum Align : uint8_t { L = 0, R = 1, C = 2 };
enum Band : uint8_t { Head = 1, Detail = 2, Foot = 3 };
enum Paper : int16_t { A4 = 1, A4Landscape = 5 };

constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kHeading = 0xEEEEEE;  // the grey of column headings
constexpr uint8_t kSolid = 0, kClear = 1;

// Column lines are stored in pixels of a 96-dpi screen.
uint16_t screenPixels(int tenthMm) {
    return uint16_t(std::lround(tenthMm * 96.0 / 254.0));
}

// One design: a header, the texts by print title, and the components in drawing order. Each
// component has a record of its own, which keeps the file easy to follow in layoutdump.
class Design {
  public:
    Design(int kind, int16_t paper) {
        h.FormatVersion = kLayoutWriterVersion;
        h.RepKind = kind;
        h.PaperCode = paper;
        // Margins an office printer holds on A4.
        h.LeftMargin = 150;
        h.TopMargin = 120;
        h.RightMargin = 100;
        h.BottomMargin = 100;
        h.PgSta = 1;
        h.PgInt = 1;
        h.PgPat = 0;
        h.rSyo0 = 1;  // numbers show the decimals they have, not a fixed count
        h.rSu0 = 1;   // a zero quantity stays blank
        h.rTan0 = 1;  // so does a zero unit price
        h.rKin0 = 1;  // and a zero amount
        h.HeadSW = 1;
        h.YearStyle = 0;
        h.DateSeparator = u'/';
    }

    RfHeader h;

    void text(int band, int page, int x, int y, int w, int ht, const QString& caption, int size,
              uint8_t align = L, const QString& font = kMincho, uint8_t style = 0) {
        RfLabel l;
        frame(l, band, page, x, y, w, ht);
        l.Caption = caption;
        l.Alignment = align;
        l.FontName = font;
        l.FontSize = size;
        l.FontStyle = style;
        l.Order = 20;
        l.hasFontColor = true;
        l.FontColor = kBlack;
        add(6, l);
    }

    enum Number { Plain, Separated, Yen };
    RfDataLabel& data(int band, int page, int x, int y, int w, int ht, int code, int size,
                      uint8_t align = L, Number number = Plain, const QString& font = kMincho,
                      uint8_t style = 0) {
        RfDataLabel d;
        frame(d, band, page, x, y, w, ht);
        d.PrintItemCode = uint16_t(code);
        d.Alignment = align;
        d.FontName = font;
        d.FontSize = size;
        d.FontStyle = style;
        d.Order = 20;
        d.ShowKanma = number != Plain;
        d.ShowYen = number == Yen;
        d.FontColor = kBlack;
        add(7, std::vector<RfDataLabel>{d});
        return std::get<std::vector<RfDataLabel>>(mItems.back().body).back();
    }

    // A rectangle (shape 0) or one of its edges only: 3 the top edge, 2 the left edge.
    void shape(int band, int page, int x, int y, int w, int ht, uint8_t type, uint8_t pen = 1,
               int32_t fill = -1) {
        RfShape s;
        frame(s, band, page, x, y, w, ht);
        s.BrushColor = fill < 0 ? kWhite : fill;
        s.BrushStyle = fill < 0 ? kClear : kSolid;
        s.PenColor = kBlack;
        s.PenStyle = kSolid;
        s.PenWidth = pen;
        s.Shape = type;
        s.Order = 10;
        add(4, std::vector<RfShape>{s});
    }
    void box(int band, int page, int x, int y, int w, int ht, uint8_t pen = 1) {
        shape(band, page, x, y, w, ht, 0, pen);
    }
    void rule(int band, int page, int x, int y, int w, uint8_t pen = 1) {
        shape(band, page, x, y, w, 2, 3, pen);
    }

    // A ruled table: columns of the given widths, rows spread evenly over the height.
    void grid(int band, int page, int x, int y, const std::vector<int>& widths, int rows,
              int height, int32_t fill = -1, uint8_t outer = 2) {
        RfLineGrid g;
        int width = 0;
        for (int w : widths) width += w;
        frame(g, band, page, x, y, width, height);
        g.BrushColor = fill < 0 ? kWhite : fill;
        g.BrushStyle = fill < 0 ? kClear : kSolid;
        for (int p = 0; p < rpCount; ++p) g.pens[p] = {uint8_t(p < rpHor ? outer : 1), kSolid};
        g.ColCount = uint8_t(widths.size());
        g.RowCount = uint8_t(rows);
        g.Order = 10;
        int at = 0;
        for (size_t i = 0; i + 1 < widths.size(); ++i) {
            at += widths[i];
            g.ColLines.push_back(screenPixels(at));
        }
        add(8, std::vector<RfLineGrid>{g});
    }

    // Both page patterns alike: head, row and foot heights and the rows a page holds.
    void pageBands(int head, int row, int foot, int rows) {
        for (int p = 0; p < 2; ++p) {
            h.PgHHeight[p] = head;
            h.PgDHeight[p] = row;
            h.PgFHeight[p] = foot;
            h.PgGyo[p] = uint16_t(rows);
        }
    }

    // The texts of codes 007 to 009 for estimates of print title `title`: 1 estimate, 2
    // invoice, 3 other. The record of title 1 also carries the text of a repeated name.
    void titleTexts(int title, const QString& a = {}, const QString& b = {},
                    const QString& c = {}) {
        RfTexts t;
        t.TextA = a;
        t.TextB = b;
        t.TextC = c;
        t.hasRepStr = title == 1;
        t.rRepStr = t.hasRepStr ? u"〃"_s : QString();
        mTexts.push_back(ReportRecord{0, title, t});
    }

    std::vector<ReportRecord> records() const {
        std::vector<ReportRecord> out;
        out.push_back(ReportRecord{0, 0, h});
        for (const ReportRecord& r : mTexts) out.push_back(r);
        for (const ReportRecord& r : mItems) out.push_back(r);
        for (size_t i = 0; i < out.size(); ++i) out[i].index = int(i);
        return out;
    }

  private:
    static void frame(RfFrame& f, int band, int page, int x, int y, int w, int ht) {
        f.Band = uint8_t(band);
        f.Page = uint8_t(page);
        f.Left = x;
        f.Top = y;
        f.Width = w;
        f.Height = ht;
    }
    template <class T>
    void add(int kind, T body) {
        mItems.push_back(ReportRecord{0, kind, RfBody(std::move(body))});
    }

    std::vector<ReportRecord> mTexts;
    std::vector<ReportRecord> mItems;
};

// A column of a detail table: its heading, its width, and the code it shows.
struct Column {
    const char16_t* heading;
    int width;
    int code;
    uint8_t align;
    Design::Number number;
};

// Unit prices and amounts as the rows print them, at 10 points: the column holds a ten-digit
// price ("9,999,999,999") or a thirteen-digit amount or total ("9,999,999,999,999", as 999 at a
// ten-digit price make) inside the 1.5 mm its label keeps from either edge, so that neither
// reaches the column beside it.
constexpr int kPriceWidth = 270, kAmountWidth = 340;
Column price(const char16_t* heading, int code) {
    return {heading, kPriceWidth, code, R, Design::Separated};
}
Column amount(const char16_t* heading, int code) {
    return {heading, kAmountWidth, code, R, Design::Separated};
}

std::vector<int> widthsOf(const std::vector<Column>& cols) {
    std::vector<int> w;
    for (const Column& c : cols) w.push_back(c.width);
    return w;
}

// Where column n begins.
int leftOf(const std::vector<Column>& cols, size_t n) {
    int x = 0;
    for (size_t i = 0; i < n; ++i) x += cols[i].width;
    return x;
}

// The grey heading row of a table at y, its captions centred in Gothic.
void headingRow(Design& d, int band, int page, int y, int height,
                const std::vector<Column>& cols, int size = 10) {
    d.grid(band, page, 0, y, widthsOf(cols), 1, height, kHeading);
    int x = 0;
    const int top = y + (height - size * 4) / 2;
    for (const Column& c : cols) {
        d.text(band, page, x, top, c.width, size * 4, QString::fromUtf16(c.heading), size, C,
               kGothic);
        x += c.width;
    }
}

// The data labels of one detail row, 1.5 mm inside their cells and centred in the row.
void rowLabels(Design& d, int page, int height, const std::vector<Column>& cols, int size = 10) {
    int x = 0;
    const int top = (height - size * 4) / 2;
    for (const Column& c : cols) {
        if (c.code > 0)
            d.data(Detail, page, x + 15, top, c.width - 30, size * 4, c.code, size, c.align,
                   c.number);
        x += c.width;
    }
}

// A total in a foot row under column n, inset in its cell as the row labels are.
void totalUnder(Design& d, int page, int y, const std::vector<Column>& cols, size_t n, int code,
                Design::Number number = Design::Separated, uint8_t style = 0) {
    d.data(Foot, page, leftOf(cols, n) + 15, y, cols[n].width - 30, 40, code, 10, R, number,
           kMincho, style);
}

// A ruled row drawn with every detail row (reports other than the estimate draw their
// detail band's grids row by row).
void rowGrid(Design& d, int page, int height, const std::vector<Column>& cols) {
    d.grid(Detail, page, 0, 0, widthsOf(cols), 1, height, -1, 1);
}

// The columns' headings at the foot of the head and the ruled, labelled rows under them.
void rowTable(Design& d, int page, int headH, int rowH, const std::vector<Column>& cols,
              int size = 10) {
    headingRow(d, Head, page, headH - rowH, rowH, cols);
    rowGrid(d, page, rowH, cols);
    rowLabels(d, page, rowH, cols, size);
}

// Page numbers as "-n-", centred.
void pageNumber(Design& d, int band, int page, int y, int width) {
    d.h.PgPat = 2;
    d.data(band, page, width / 2 - 150, y, 300, 35, 2, 9, C);
}

// Today's date as the era calendar writes it, right-aligned ending at x.
void todayEra(Design& d, int band, int page, int x, int y) {
    d.data(band, page, x - 500, y, 100, 40, 39, 10, R);
    d.data(band, page, x - 400, y, 70, 40, 40, 10, R);
    d.text(band, page, x - 330, y, 50, 40, u"年"_s, 10);
    d.data(band, page, x - 280, y, 60, 40, 41, 10, R);
    d.text(band, page, x - 220, y, 50, 40, u"月"_s, 10);
    d.data(band, page, x - 170, y, 60, 40, 42, 10, R);
    d.text(band, page, x - 110, y, 50, 40, u"日"_s, 10);
}

// The own company: name, postcode, address, telephone, fax and registration number.
void ownCompany(Design& d, int band, int page, int x, int y) {
    d.data(band, page, x, y, 700, 55, 145, 14, L, Design::Plain, kMincho, 1);
    d.data(band, page, x, y + 65, 700, 40, 146, 10);
    d.text(band, page, x, y + 115, 40, 40, u"〒"_s, 10);
    d.data(band, page, x + 45, y + 115, 300, 40, 151, 10);
    d.data(band, page, x, y + 160, 700, 40, 148, 10);
    d.data(band, page, x, y + 205, 700, 40, 149, 10);
    d.text(band, page, x, y + 250, 70, 40, u"TEL"_s, 10);
    d.data(band, page, x + 75, y + 250, 280, 40, 152, 10);
    d.text(band, page, x + 360, y + 250, 70, 40, u"FAX"_s, 10);
    d.data(band, page, x + 435, y + 250, 265, 40, 153, 10);
    d.text(band, page, x, y + 295, 150, 40, u"登録番号"_s, 10);
    d.data(band, page, x + 155, y + 295, 545, 40, 352, 10);
}

// Three stamp boxes (承認, 審査, 担当) ending at x.
void stampBoxes(Design& d, int band, int page, int x, int y) {
    const std::vector<int> w{140, 140, 140};
    d.grid(band, page, x - 420, y, w, 1, 45, kHeading, 1);
    d.grid(band, page, x - 420, y + 45, w, 1, 140, -1, 1);
    const char16_t* names[] = {u"承　認", u"審　査", u"担　当"};
    for (int i = 0; i < 3; ++i)
        d.text(band, page, x - 420 + 140 * i, y + 5, 140, 35, QString::fromUtf16(names[i]), 9, C);
}

// The customer with its honorific, underlined, from x over width w.
void customer(Design& d, int band, int page, int x, int y, int w, int size) {
    const int ht = size * 5;
    d.data(band, page, x, y, w - 130, ht, 4, size);
    d.data(band, page, x + w - 120, y, 120, ht, 6, size);
    d.rule(band, page, x, y + ht + 5, w);
}

// 見積書: a cover with the customer, the amount, the conditions, the own company and the stamp
// boxes; then detail pages of 名称・規格・数量・単位・単価・金額・備考 with carry-over rows and
// the running total at the foot.
DefaultLayout estimate(const QString& name, int slot, int16_t paper) {
    const bool wide = paper == A4Landscape;
    const int W = wide ? 2700 : 1800;  // the printed width inside the margins
    const int rows = wide ? 18 : 29;
    const int rowH = 75;
    const int headH = 320, footH = 2 * rowH + 50;
    Design d(1, paper);
    d.h.PgHHeight[0] = wide ? 1850 : 2700;  // the cover is one head band
    d.h.PgHHeight[1] = headH;
    d.h.PgDHeight[0] = d.h.PgDHeight[1] = rowH;
    d.h.PgFHeight[0] = d.h.PgFHeight[1] = footH;
    d.h.PgGyo[0] = 0;  // the first page is the cover
    d.h.PgGyo[1] = uint16_t(rows);
    d.h.UseHead2 = d.h.UseDetail2 = d.h.UseFoot2 = true;
    // The detail pages are numbered from 1.
    d.h.PgSta = 2;
    d.h.PgInt = 1;
    d.h.rJiyoM1 = u"次 頁 へ 繰 越"_s;
    d.h.rJiyoM2 = u"合　　計"_s;
    d.h.rZenM1 = u"前 頁 よ り 繰 越"_s;
    d.h.rRuiKu = 0;
    d.h.gTitle2 = u"内訳明細書"_s;
    d.h.rSu1 = 2;  // a line of 1 式 shows its amount without a unit price
    // What the cover says depends on whether the estimate is printed as an estimate, an
    // invoice or something else.
    d.titleTexts(1, u"下記の通り御見積申し上げます。"_s, u"御見積金額"_s);
    d.titleTexts(2, u"下記の通り御請求申し上げます。"_s, u"御請求金額"_s);
    d.titleTexts(3, u"下記の通り申し上げます。"_s, u"合計金額"_s);

    // The cover.
    const int P = 1;
    d.data(Head, P, W / 2 - 450, 40, 900, 110, 0, 26, C, Design::Plain, kMincho, 1);
    d.rule(Head, P, W / 2 - 400, 165, 800, 2);
    d.rule(Head, P, W / 2 - 400, 180, 800, 1);
    d.text(Head, P, W - 560, 220, 120, 40, u"No."_s, 10);
    d.data(Head, P, W - 440, 220, 440, 40, 1, 10);
    d.data(Head, P, W - 560, 265, 100, 40, 3, 10, R);
    d.data(Head, P, W - 455, 265, 80, 40, 36, 10, R);
    d.text(Head, P, W - 370, 265, 50, 40, u"年"_s, 10);
    d.data(Head, P, W - 320, 265, 60, 40, 37, 10, R);
    d.text(Head, P, W - 255, 265, 50, 40, u"月"_s, 10);
    d.data(Head, P, W - 205, 265, 60, 40, 38, 10, R);
    d.text(Head, P, W - 140, 265, 50, 40, u"日"_s, 10);

    const int leftW = wide ? 1500 : 1000;
    customer(d, Head, P, 0, 300, leftW, 16);
    d.data(Head, P, 0, 400, leftW, 40, 5, 11);
    d.data(Head, P, 0, 470, leftW, 40, 7, 10);

    // The total with tax in the box after its caption, a thirteen-digit one ("¥" and 17
    // characters) whole: 20 points where the box is wide, 18 on the upright sheet.
    d.box(Head, P, 0, 530, leftW, 120, 2);
    d.data(Head, P, 30, 565, 260, 50, 8, 14);
    d.data(Head, P, 300, 555, leftW - 370, 70, 13, wide ? 20 : 18, R, Design::Yen, kMincho, 1);
    d.text(Head, P, leftW - 65, 565, 50, 50, u"-"_s, 14);
    // Under it the total without tax and the tax, thirteen digits each with room.
    d.text(Head, P, 0, 665, 165, 40, u"(税抜金額"_s, 10);
    d.data(Head, P, 170, 665, 340, 40, 11, 10, R, Design::Yen);
    d.text(Head, P, 530, 665, 110, 40, u"消費税"_s, 10);
    d.data(Head, P, 645, 665, 340, 40, 12, 10, R, Design::Yen);
    d.text(Head, P, 985, 665, 30, 40, u")"_s, 10);

    const std::vector<std::pair<const char16_t*, int>> conditions = {
        {u"工　事　名", 15}, {u"工事場所", 16}, {u"有効期限", 17}, {u"支払条件", 185},
        {u"備　　考", 18}};
    const int condY = 760, condH = 80;
    d.grid(Head, P, 0, condY, {220, leftW - 220}, int(conditions.size()),
           condH * int(conditions.size()));
    for (size_t i = 0; i < conditions.size(); ++i) {
        const int y = condY + condH * int(i) + 20;
        d.text(Head, P, 0, y, 220, 40, QString::fromUtf16(conditions[i].first), 10, C);
        d.data(Head, P, 240, y, leftW - 260, 40, conditions[i].second, 10);
    }
    ownCompany(d, Head, P, W - 700, 520);
    stampBoxes(d, Head, P, W, 900);
    // The estimate's memo, written over several lines.
    const int memoY = condY + condH * int(conditions.size()) + 80;
    d.box(Head, P, 0, memoY, W, 500, 1);
    d.text(Head, P, 20, memoY + 20, 200, 40, u"摘　　要"_s, 10);
    d.data(Head, P, 20, memoY + 80, W - 40, 400, 23, 10).WordWrap = true;

    // The detail pages.
    const int Q = 2;
    const std::vector<Column> cols =
        wide ? std::vector<Column>{{u"名　　称", 800, 26, L, Design::Plain},
                                   {u"規　　格", 500, 150, L, Design::Plain},
                                   {u"数　量", 220, 27, R, Design::Separated},
                                   {u"単位", 130, 28, C, Design::Plain},
                                   {u"単　価", 300, 29, R, Design::Separated},
                                   {u"金　　額", 380, 30, R, Design::Separated},
                                   {u"備　　考", 370, 31, L, Design::Plain}}
             : std::vector<Column>{{u"名　　称", 470, 26, L, Design::Plain},
                                   {u"規　　格", 270, 150, L, Design::Plain},
                                   {u"数　量", 160, 27, R, Design::Separated},
                                   {u"単位", 90, 28, C, Design::Plain},
                                   price(u"単　価", 29),
                                   amount(u"金　　額", 30),
                                   {u"備　　考", 200, 31, L, Design::Plain}};
    d.data(Head, Q, W / 2 - 400, 10, 800, 80, 0, 18, C, Design::Plain, kMincho, 1);
    d.rule(Head, Q, W / 2 - 300, 100, 600, 1);
    customer(d, Head, Q, 0, 120, wide ? 1000 : 800, 12);
    d.text(Head, Q, W - 560, 20, 120, 40, u"No."_s, 9);
    d.data(Head, Q, W - 440, 20, 440, 40, 1, 9);
    d.data(Head, Q, W - 700, 70, 700, 40, 145, 10, R);
    d.data(Head, Q, 0, 195, W / 2, 40, 35, 11);
    headingRow(d, Head, Q, headH - rowH, rowH, cols);

    // The ruled rows of a whole page, drawn once after the rows.
    d.grid(Detail, Q, 0, 0, widthsOf(cols), rows, rows * rowH, -1, 2);
    rowLabels(d, Q, rowH, cols);

    // The foot: the page's total, the carry-over text (or 合計 on the item's last page) with
    // the running total, then the page number.
    d.grid(Foot, Q, 0, 0, widthsOf(cols), 2, 2 * rowH, -1, 2);
    d.text(Foot, Q, 0, 18, cols[0].width, 40, u"頁　　計"_s, 10, C);
    totalUnder(d, Q, 18, cols, 5, 34);
    d.data(Foot, Q, 0, rowH + 18, cols[0].width, 40, 32, 10, C);
    totalUnder(d, Q, rowH + 18, cols, 5, 33, Design::Separated, 1);
    pageNumber(d, Foot, Q, 2 * rowH + 15, W);
    return {name, u'1', slot, d.records()};
}

// 原価明細書: every line with its cost, profit and rate; the item's totals at the foot.
DefaultLayout costDetail() {
    const int W = 2700, rowH = 75, headH = 340, footH = 100, rows = 19;
    Design d(3, A4Landscape);
    d.pageBands(headH, rowH, footH, rows);
    d.titleTexts(1);
    // The profit of a thirteen-digit amount has up to thirteen digits too.
    const std::vector<Column> cols = {{u"名　　称", 500, 26, L, Design::Plain},
                                      {u"規　　格", 270, 150, L, Design::Plain},
                                      {u"数　量", 160, 27, R, Design::Separated},
                                      {u"単位", 90, 28, C, Design::Plain},
                                      price(u"単　価", 29),
                                      amount(u"金　　額", 30),
                                      price(u"原単価", 46),
                                      amount(u"原価金額", 47),
                                      amount(u"粗利益", 48),
                                      {u"利益率", 120, 49, R, Design::Plain}};
    const int P = 1;
    d.text(Head, P, W / 2 - 400, 10, 800, 80, u"原 価 明 細 書"_s, 18, C, kMincho, 1);
    d.rule(Head, P, W / 2 - 300, 100, 600, 1);
    customer(d, Head, P, 0, 110, 1000, 12);
    d.text(Head, P, 0, 205, 150, 40, u"工事名"_s, 10);
    d.data(Head, P, 150, 205, 1000, 40, 15, 10);
    d.data(Head, P, 1200, 205, 900, 40, 35, 10);
    d.text(Head, P, W - 560, 20, 120, 40, u"No."_s, 9);
    d.data(Head, P, W - 440, 20, 440, 40, 1, 9);
    todayEra(d, Head, P, W, 70);
    rowTable(d, P, headH, rowH, cols);
    d.grid(Foot, P, 0, 0, widthsOf(cols), 1, rowH, kHeading, 2);
    d.text(Foot, P, 0, 18, cols[0].width + cols[1].width, 40, u"合　　計"_s, 10, C);
    // The totals under their columns: amount, cost amount, profit and its rate.
    totalUnder(d, P, 18, cols, 5, 103);
    totalUnder(d, P, 18, cols, 7, 104);
    totalUnder(d, P, 18, cols, 8, 105);
    totalUnder(d, P, 18, cols, 9, 106, Design::Plain);
    pageNumber(d, Foot, P, 80, W);
    return {u"原価明細書"_s, u'3', 3, d.records()};
}

// 材料集計表: the summary rows as the estimate window shows them, the grand total at the foot.
// Across the sheet, as the cost detail is: its sale and cost prices and amounts beside the name
// would leave the name no room on an upright one.
DefaultLayout materialSummary() {
    const int W = 2700, rowH = 70, headH = 360, footH = 160, rows = 19;
    Design d(2, A4Landscape);
    d.pageBands(headH, rowH, footH, rows);
    d.titleTexts(1);
    const std::vector<Column> cols = {{u"コード", 130, 68, R, Design::Plain},
                                      {u"名　　称", 650, 26, L, Design::Plain},
                                      {u"規　　格", 450, 150, L, Design::Plain},
                                      {u"数　量", 160, 27, R, Design::Separated},
                                      {u"単位", 90, 28, C, Design::Plain},
                                      price(u"単　価", 29),
                                      amount(u"金　　額", 30),
                                      price(u"原単価", 46),
                                      amount(u"原価金額", 47)};
    const int P = 1;
    d.text(Head, P, W / 2 - 400, 10, 800, 80, u"材 料 集 計 表"_s, 18, C, kMincho, 1);
    d.rule(Head, P, W / 2 - 300, 100, 600, 1);
    customer(d, Head, P, 0, 110, 800, 12);
    d.text(Head, P, 0, 200, 150, 40, u"工事名"_s, 10);
    d.data(Head, P, 150, 200, 1000, 40, 15, 10);
    d.text(Head, P, 0, 245, 150, 40, u"集計範囲"_s, 10);
    d.data(Head, P, 150, 245, 1600, 40, 169, 10);
    todayEra(d, Head, P, W, 20);
    rowTable(d, P, headH, rowH, cols);
    d.grid(Foot, P, 0, 0, widthsOf(cols), 1, rowH, kHeading, 2);
    d.text(Foot, P, leftOf(cols, 1), 15, cols[1].width, 40, u"総　合　計"_s, 10, C);
    totalUnder(d, P, 15, cols, 6, 14);
    totalUnder(d, P, 15, cols, 8, 44);
    pageNumber(d, Foot, P, 100, W);
    return {u"材料集計表"_s, u'2', 4, d.records()};
}

// 発注書: to the supplier, its rows numbered, at cost prices, the running total at the foot.
DefaultLayout purchaseOrder() {
    const int W = 1800, rowH = 75, headH = 640, footH = 150, rows = 26;
    Design d(5, A4);
    d.pageBands(headH, rowH, footH, rows);
    d.titleTexts(1);
    const std::vector<Column> cols = {{u"No.", 80, 24, R, Design::Plain},
                                      {u"品　　名", 500, 26, L, Design::Plain},
                                      {u"規　　格", 350, 150, L, Design::Plain},
                                      {u"数　量", 170, 27, R, Design::Separated},
                                      {u"単位", 90, 28, C, Design::Plain},
                                      price(u"単　価", 46),
                                      amount(u"金　　額", 47)};
    const int P = 1;
    d.text(Head, P, W / 2 - 400, 20, 800, 100, u"発　注　書"_s, 22, C, kMincho, 1);
    d.rule(Head, P, W / 2 - 300, 135, 600, 2);
    d.rule(Head, P, W / 2 - 300, 150, 600, 1);
    todayEra(d, Head, P, W, 40);
    d.data(Head, P, 0, 200, 850, 60, 143, 16);
    d.text(Head, P, 860, 200, 120, 60, u"御中"_s, 16);
    d.rule(Head, P, 0, 270, 980);
    d.text(Head, P, 0, 300, 980, 40, u"下記の通り発注いたします。"_s, 10);
    d.text(Head, P, 0, 370, 150, 40, u"工事名"_s, 10);
    d.data(Head, P, 150, 370, 830, 40, 15, 10);
    d.text(Head, P, 0, 420, 150, 40, u"工事場所"_s, 10);
    d.data(Head, P, 150, 420, 830, 40, 16, 10);
    d.rule(Head, P, 0, 465, 980);
    ownCompany(d, Head, P, W - 700, 190);
    rowTable(d, P, headH, rowH, cols);
    d.grid(Foot, P, 0, 0, widthsOf(cols), 1, rowH, kHeading, 2);
    d.text(Foot, P, leftOf(cols, 1), 18, cols[1].width + cols[2].width, 40, u"合　　計"_s, 10, C);
    totalUnder(d, P, 18, cols, 6, 104, Design::Separated, 1);
    pageNumber(d, Foot, P, 100, W);
    return {u"発注書"_s, u'5', 5, d.records()};
}

// 品名マスターリスト: one page run per item class, its name and number in the head.
DefaultLayout itemMasterList() {
    const int W = 1800, rowH = 70, headH = 300, footH = 100, rows = 34;
    Design d(4, A4);
    d.pageBands(headH, rowH, footH, rows);
    d.h.PgPat = 2;
    const std::vector<Column> cols = {{u"コード", 130, 68, R, Design::Plain},
                                      {u"品　　名", 470, 26, L, Design::Plain},
                                      {u"規　　格", 280, 150, L, Design::Plain},
                                      {u"単位", 90, 28, C, Design::Plain},
                                      price(u"単　価", 29),
                                      price(u"原　価", 46),
                                      {u"品　　番", 290, 25, L, Design::Plain}};
    const int P = 1;
    d.text(Head, P, W / 2 - 500, 10, 1000, 80, u"品名マスターリスト"_s, 18, C, kMincho, 1);
    d.rule(Head, P, W / 2 - 350, 100, 700, 1);
    d.data(Head, P, 0, 130, 800, 40, 132, 11);
    // The class by its name; beside it the item kind the class belongs to.
    d.text(Head, P, 0, 185, 100, 40, u"分類"_s, 10);
    d.data(Head, P, 100, 185, 700, 40, 127, 11);
    d.text(Head, P, 850, 185, 100, 40, u"品種"_s, 10);
    d.data(Head, P, 950, 185, 150, 40, 128, 10, R);
    d.text(Head, P, W - 500, 185, 150, 40, u"件数"_s, 10);
    d.data(Head, P, W - 350, 185, 350, 40, 131, 10, R);
    todayEra(d, Head, P, W, 130);
    rowTable(d, P, headH, rowH, cols);
    pageNumber(d, Foot, P, 30, W);
    return {u"品名マスターリスト"_s, u'4', 0, d.records()};
}

// 件名一覧表: one row per estimate file of the browser, the totals at the foot.
DefaultLayout estimateList() {
    const int W = 2700, rowH = 70, headH = 260, footH = 170, rows = 20;
    Design d(6, A4Landscape);
    d.pageBands(headH, rowH, footH, rows);
    const std::vector<Column> cols = {{u"ファイル名", 300, 161, L, Design::Plain},
                                      {u"見積番号", 180, 1, L, Design::Plain},
                                      {u"得　意　先", 400, 4, L, Design::Plain},
                                      {u"工　事　名", 380, 15, L, Design::Plain},
                                      {u"状況", 120, 162, C, Design::Plain},
                                      amount(u"税抜金額", 11),
                                      {u"消費税", 300, 12, R, Design::Separated},
                                      amount(u"合計金額", 13),
                                      amount(u"原価", 44)};
    const int P = 1;
    d.text(Head, P, W / 2 - 400, 10, 800, 80, u"件 名 一 覧 表"_s, 18, C, kMincho, 1);
    d.rule(Head, P, W / 2 - 300, 100, 600, 1);
    d.text(Head, P, 0, 130, 150, 40, u"フォルダ"_s, 10);
    d.data(Head, P, 150, 130, 900, 40, 158, 10);
    d.text(Head, P, 1100, 130, 100, 40, u"状況"_s, 10);
    d.data(Head, P, 1200, 130, 200, 40, 154, 10);
    todayEra(d, Head, P, W, 20);
    rowTable(d, P, headH, rowH, cols, 9);
    // The count of files after 合計, the sums of the whole list under their columns; the tax
    // of a thirteen-digit total has twelve.
    d.grid(Foot, P, 0, 0, widthsOf(cols), 1, rowH, kHeading, 2);
    d.text(Foot, P, 0, 15, cols[0].width, 40, u"合　計"_s, 10, C);
    d.data(Foot, P, leftOf(cols, 1) + 15, 15, 100, 40, 160, 10, R);
    d.text(Foot, P, leftOf(cols, 1) + 120, 15, 50, 40, u"件"_s, 10);
    totalUnder(d, P, 15, cols, 5, 166);
    totalUnder(d, P, 15, cols, 6, 167);
    totalUnder(d, P, 15, cols, 7, 168);
    totalUnder(d, P, 15, cols, 8, 104);
    pageNumber(d, Foot, P, 100, W);
    return {u"件名一覧表"_s, u'6', 0, d.records()};
}

const char16_t* const kLayoutExtensions[] = {u".rp8", u".rp6", u".rp5", u".rp4", u".rp2", u".tqp"};

}  // namespace default_designs

QByteArray DefaultLayout::bytes() const {
    return WriteReportRecords(records);
}

const std::vector<DefaultLayout>& DefaultLayouts() {
    using namespace default_designs;
    static const std::vector<DefaultLayout> layouts = {
        estimate(u"見積書A4縦"_s, 1, A4), estimate(u"見積書A4横"_s, 2, A4Landscape),
        costDetail(),                     materialSummary(),
        purchaseOrder(),                  itemMasterList(),
        estimateList()};
    return layouts;
}

bool HasLayoutNamed(const QString& folder, const QString& baseName) {
    using default_designs::kLayoutExtensions;
    const QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files)) {
        for (const char16_t* ext : kLayoutExtensions)
            if (f.compare(baseName + QString::fromUtf16(ext), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

QStringList InstallDefaultLayouts(const QString& folder, IniFile& ini) {
    QStringList written;
    for (const DefaultLayout& l : DefaultLayouts()) {
        if (HasLayoutNamed(folder, l.baseName)) continue;
        QString error;
        const QString path = QDir(folder).filePath(l.fileName());
        if (!ReplaceFileBytes(path, l.bytes(), &error)) throw FileWriteError(path, error);
        written << l.fileName();
    }
    // A slot is filled only while it is empty and no slot names the layout yet, so that a
    // layout the user moved to another slot is not listed twice.
    const QString section = u"ReportFiles"_s;
    QStringList named;
    for (int n = 1; n <= 10; ++n) named << ini.ReadString(section, QString::number(n), {});
    for (const DefaultLayout& l : DefaultLayouts()) {
        if (l.slot < 1 || l.slot > 10) continue;
        const QString key = QString::number(l.slot);
        if (!named[l.slot - 1].trimmed().isEmpty()) continue;
        if (named.contains(l.baseName, Qt::CaseInsensitive)) continue;
        ini.WriteString(section, key, l.baseName);
        named[l.slot - 1] = l.baseName;
    }
    return written;
}

QStringList InstallDefaultReports() {
    IniFile ini(programFile(u"QE130.ini"_s));
    QString folder = ini.ReadString(u"Path"_s, u"RepDir"_s, {}).trimmed();
    folder.replace(u'\\', u'/');
    // Only a folder that is there: a path from another machine ("C:\...") or one the user
    // mistyped is not made up here.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir()) return {};
    return InstallDefaultLayouts(folder, ini);
}

QStringList RestoreDefaultLayouts(const QString& folder) {
    QStringList written;
    QDir().mkpath(folder);
    const QDir dir(folder);
    for (const DefaultLayout& l : DefaultLayouts()) {
        const QString path = dir.filePath(l.fileName());
        if (QFileInfo::exists(path) &&
            Msg::confirm(u"\r\n"_s + l.fileName() + u" を既定のレイアウトで置き換えますか？"_s) !=
                MsgResult::Yes)
            continue;
        QString error;
        if (!ReplaceFileBytes(path, l.bytes(), &error)) throw FileWriteError(path, error);
        written << l.fileName();
    }
    return written;
}

}  // namespace qe
