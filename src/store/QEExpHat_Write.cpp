/*
 * Writes one estimate as tab-separated text, CSV or an HTML page, with the header items and line
 * columns chosen in the settings. ExportFile and MailBody differ only in the sink they pass to
 * ExportText, which hands HTML over to ExportHtml. Both writers first build a Source, which finds
 * the estimate's records; item numbers from the settings are then turned into text through it.
 * Line values and totals come from the grid, the rest from the tables. The tables' current records
 * are shared state, so the estimate and company records must stay current until the last header
 * item is read.
 */
#include "store/QEExpHat_Write.h"

#include <QHash>
#include <utility>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/CsvWriter.h"
#include "platform/Currency.h"
#include "platform/HtmlEscape.h"
#include "platform/ProgramFolder.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// Pairs of title and item number, the number kept as text. Source::header resolves these numbers:
// 145 to 153, 320 and 321 through companyFields, 3, 14 and 44 by its own code, the others through
// headerFields. A number added here without such a branch would export as an empty value.
const ExpRows& HatHeaderItems() {
    static const ExpRows k = {
        {u"自社名１"_s, u"145"_s},
        {u"自社名２"_s, u"146"_s},
        {u"自社名３"_s, u"147"_s},
        {u"自社住所１"_s, u"148"_s},
        {u"自社住所２"_s, u"149"_s},
        {u"自社郵便番号"_s, u"151"_s},
        {u"自社電話１"_s, u"152"_s},
        {u"自社電話２"_s, u"153"_s},
        {u"自社ﾒｰﾙｱﾄﾞﾚｽ"_s, u"320"_s},
        {u"自社URL"_s, u"321"_s},
        {u"印刷表題"_s, u"0"_s},
        {u"見積No."_s, u"1"_s},
        {u"提出先ｸﾞﾙｰﾌﾟNo."_s, u"322"_s},
        {u"提出先ｸﾞﾙｰﾌﾟ名"_s, u"319"_s},
        {u"提出先No."_s, u"100"_s},
        {u"提出日付"_s, u"3"_s},
        {u"提出先上"_s, u"4"_s},
        {u"提出先下"_s, u"5"_s},
        {u"敬称"_s, u"6"_s},
        {u"単価率"_s, u"43"_s},
        {u"担当者No."_s, u"66"_s},
        {u"担当者"_s, u"10"_s},
        {u"見積金額"_s, u"14"_s},
        {u"見積原価"_s, u"44"_s},
        {u"工事名"_s, u"15"_s},
        {u"工事場所"_s, u"16"_s},
        {u"有効期限"_s, u"17"_s},
        {u"備考"_s, u"18"_s},
        {u"条件名1"_s, u"19"_s},
        {u"条件名2"_s, u"20"_s},
        {u"条件名3"_s, u"21"_s},
        {u"条件名4"_s, u"22"_s},
        {u"条件名5"_s, u"182"_s},
        {u"条件名6"_s, u"183"_s},
        {u"メモ"_s, u"23"_s},
    };
    return k;
}

// Line columns in the same form. A new number also needs a case in lineItem, or its cells stay
// empty.
const ExpRows& HatLineItems() {
    static const ExpRows k = {
        {u"行番号"_s, u"24"_s},     {u"品種ｺｰﾄﾞ"_s, u"67"_s},   {u"品種名"_s, u"128"_s},
        {u"品ｺｰﾄﾞ"_s, u"68"_s},     {u"品番"_s, u"25"_s},       {u"品名"_s, u"26"_s},
        {u"見積数量"_s, u"27"_s},   {u"原価数量"_s, u"45"_s},   {u"単位"_s, u"28"_s},
        {u"単価"_s, u"29"_s},       {u"原価"_s, u"46"_s},       {u"金額"_s, u"30"_s},
        {u"原価金額"_s, u"47"_s},   {u"粗利益"_s, u"48"_s},     {u"利益率"_s, u"49"_s},
        {u"工数"_s, u"50"_s},       {u"ﾏｽﾀ単価"_s, u"51"_s},    {u"ﾏｽﾀ原価"_s, u"52"_s},
        {u"外部ｺｰﾄﾞ1"_s, u"177"_s}, {u"外部ｺｰﾄﾞ2"_s, u"301"_s},
    };
    return k;
}

QString ExpHatFileName() {
    return programFile(u"ExpHat30.dat"_s);
}

namespace {

// Header items stored in the estimate's header row and in the own company's row.
const QHash<int, const char16_t*>& headerFields() {
    // Items 3, 14 and 44 are absent because no single field holds them; Source::header works them
    // out.
    static const QHash<int, const char16_t*> k = {
        {0, u"fHyodai"}, {1, u"fMisNo2"}, {322, u"fGrpCD"}, {319, u"fGrpMei"}, {100, u"fTeiCD"},
        {4, u"fTei1"},   {5, u"fTei2"},   {6, u"fKeisyo"},  {43, u"fTRitsu"},  {66, u"fTanCD"},
        {10, u"fTMei"},  {15, u"fKMei"},  {16, u"fKBasyo"}, {17, u"fKigen"},   {18, u"fBikou"},
        {19, u"fJyo1"},  {20, u"fJyo2"},  {21, u"fJyo3"},   {22, u"fJyo4"},    {182, u"fJyo5"},
        {183, u"fJyo6"}, {23, u"fMemo"},
    };
    return k;
}

const QHash<int, const char16_t*>& companyFields() {
    static const QHash<int, const char16_t*> k = {
        {145, u"fMei1"},  {146, u"fMei2"}, {147, u"fMei3"}, {148, u"fAdd1"}, {149, u"fAdd2"},
        {151, u"fYubin"}, {152, u"fTel1"}, {153, u"fTel2"}, {320, u"fMail"}, {321, u"fURL"},
    };
    return k;
}

// A line column: the grid column it shows (-1 for the running number and the kind name) and
// its HTML cell.
struct LineItem {
    // Both negative values keep Source::line from reading the grid; -2 marks a number that
    // lineItem does not know.
    int column;
    // Alignment and width matter only to ExportHtml.
    bool left;
    int width;
    bool number;  // read back into a plain decimal in CSV
};

// Maps an item number to its column and layout. The grid's order is not that of the numbers: 46,
// for example, reads column 7, while 30 reads column 6.
LineItem lineItem(int no) {
    switch (no) {
        case 24:
            return {-1, false, 30, false};
        case 67:
            return {21, false, 30, false};
        // No column of its own, since the name is looked up from the kind code in column 21, the
        // cell that item 67 shows as it is.
        case 128:
            return {-1, true, 80, false};
        case 68:
            return {0, false, 50, false};
        case 25:
            return {14, true, 120, false};
        case 26:
            return {1, true, 300, false};
        case 27:
            return {2, false, 60, true};
        case 45:
            return {3, false, 60, true};
        case 28:
            return {4, true, 30, false};
        case 29:
            return {5, false, 80, true};
        case 46:
            return {7, false, 80, true};
        case 30:
            return {6, false, 80, true};
        case 47:
            return {8, false, 80, true};
        case 48:
            return {9, false, 80, true};
        // The flag is off here and for 50, so CSV gets these two as the grid shows them.
        case 49:
            return {10, false, 80, false};
        case 50:
            return {11, false, 80, false};
        case 51:
            return {12, false, 80, true};
        case 52:
            return {13, false, 80, true};
        case 177:
            return {15, true, 120, false};
        case 301:
            return {16, true, 120, false};
        default:
            return {-2, true, 200, false};  // unknown: an empty value
    }
}

// The rows that are written: an item code and something in quantity, price or amount. The
// totals row has no code and is never one of them.
bool written(const ZaiGridView& g, size_t row) {
    // Cells are tested as text, so a shown "0" counts as filled. Cost cells do not count: a row
    // with a code and only a value in column 3, 7 or 8 is left out.
    return !g.cell(row, 0).isEmpty() &&
           !(g.cell(row, 2).isEmpty() && g.cell(row, 5).isEmpty() && g.cell(row, 6).isEmpty());
}

}  // namespace

// The header, own-company and item-kind tables held for one export and put back after it.
struct TPurchaseOrderExport::Source {
    TFrmDbm& dbm;
    const ZaiGridView& grid;
    const CoverTexts& cover;
    // Declared ahead of the constructor's body, so they already hold the tables when the searches
    // run, and are released even if the body throws.
    db::TableScope ken, sya, hsy;
    // False when the estimate names no company or its record is missing; the own-company items are
    // then empty instead of coming from whatever record is current.
    bool company = false;
    // Kind names already looked up in this export, by code.
    QHash<int, QString> kinds;

    Source(TFrmDbm& d, const QString& misNo, const ZaiGridView& g, const CoverTexts& c)
        : dbm(d),
          grid(g),
          cover(c),
          ken(d.TblKen, QString()),
          sya(d.TblSya, QString()),
          hsy(d.TblHsy, QString()) {
        // Makes the estimate's record current; header() and the HTML title read their fields from
        // it without searching again.
        if (!d.TblKen.FindKey({misNo}))
            throw AppError(u"テーブル M10KENMEI.DB に見積 \"%1\" のレコードが見つかりません。"_s.arg(misNo));
        const db::Field& syaCD = d.TblKen.FieldByName(u"fSyaCD"_s);
        company = !syaCD.IsNull() && d.TblSya.FindKey({syaCD.AsInteger()});
    }

    // Takes the totals row to be the grid's last one. An empty grid gives an empty text, which
    // also avoids the size minus one wrapping round.
    QString totals(int column) const {
        return grid.rows.empty() ? QString() : grid.cell(grid.rows.size() - 1, column);
    }

    // Returns the text of one header item. A key that is no number, or an unknown number, gives an
    // empty text and no error.
    QString header(const QString& key) const {
        bool ok = false;
        const int no = key.toInt(&ok);
        if (!ok) return {};
        if (const auto it = companyFields().constFind(no); it != companyFields().cend())
            return company ? dbm.TblSya.FieldByName(QString::fromUtf16(*it)).AsString() : QString();
        if (const auto it = headerFields().constFind(no); it != headerFields().cend())
            return dbm.TblKen.FieldByName(QString::fromUtf16(*it)).AsString();
        // The amount and cost totals sit in the same columns as items 30 and 47 of the lines.
        if (no == 14) return totals(6);
        if (no == 44) return totals(8);
        if (no == 3) {
            // A cover entry replaces the whole date, not just the era. Without one the date is
            // joined from the record: "令和", "6", "4" and "1" give "令和6年4月1日".
            if (const auto it = cover.constFind(u"fNengo2"_s); it != cover.cend()) return *it;
            db::Table& h = dbm.TblKen;
            auto t = [&h](const char16_t* f) {
                return h.FieldByName(QString::fromUtf16(f)).AsString();
            };
            return t(u"fNengo2") + t(u"fYY2") + u"年"_s + t(u"fMM2") + u"月"_s + t(u"fDD2") +
                   u"日"_s;
        }
        return {};
    }

    // Codes that are not found are remembered too, with an empty name, so a repeated code costs
    // one search per export.
    QString kindName(const QString& code) {
        bool ok = false;
        const int cd = code.trimmed().toInt(&ok);
        if (!ok) return {};
        if (const auto it = kinds.constFind(cd); it != kinds.cend()) return *it;
        const QString name =
            dbm.TblHsy.FindKey({cd}) ? dbm.TblHsy.FieldByName(u"fMei"_s).AsString() : QString();
        kinds.insert(cd, name);
        return name;
    }

    // The running number is passed in because the row index also counts the skipped rows. Items 24
    // and 128 must be handled before the column is looked at.
    QString line(size_t row, int no, int running) {
        if (no == 24) return QString::number(running);
        if (no == 128) return kindName(grid.cell(row, 21));
        const int column = lineItem(no).column;
        return column >= 0 ? grid.cell(row, column) : QString();
    }
};

TPurchaseOrderExport::TPurchaseOrderExport(TFrmDbm& dbm, const QString& misNo,
                                           const ExportSettings& settings, ZaiGridView grid,
                                           CoverTexts cover)
    : mDbm(dbm),
      mMisNo(misNo),
      mSettings(settings),
      mGrid(std::move(grid)),
      mCover(std::move(cover)) {}

void TPurchaseOrderExport::ExportText(TextSink& out, int kind) {
    if (kind == kExpHtml) {
        ExportHtml(out);
        return;
    }
    Source src(mDbm, mMisNo, mGrid, mCover);
    // Every kind other than HTML and plain text is written as CSV.
    const bool csv = kind != kExpText;
    auto field = [csv](QString v) { return csv ? CsvField(v) : TabField(std::move(v)); };
    if (!mSettings.header.empty() && mSettings.hyousi)
        for (const ExpRow& r : mSettings.header) {
            QString v = src.header(r.key);
            // The totals carry separators as shown in the grid; CSV gets "1,234" as 1234, while
            // tabbed text keeps the shown form.
            if (csv && (r.key == u"14"_s || r.key == u"44"_s)) v = CommaStrToCurr(v).toString();
            // Values go out without titles, one line each, and an empty one still takes its line,
            // so a reader can tell the items by their order.
            out.AddLine(field(std::move(v)));
        }
    std::vector<int> nos;
    // A key that is no number becomes 0, which lineItem does not know: the column stays in place
    // with empty cells.
    for (const ExpRow& r : mSettings.lines) nos.push_back(r.key.toInt());
    const QChar sep = csv ? u',' : u'\t';
    int running = 0;
    QString line;
    for (size_t row = 0; row < mGrid.rows.size(); ++row) {
        if (!written(mGrid, row)) continue;
        // Counted after the filter, so the numbers have no gaps: if the second of three rows is
        // skipped, the others get 1 and 2.
        ++running;
        line.clear();
        for (size_t i = 0; i < nos.size(); ++i) {
            if (i > 0) line += sep;
            QString v = src.line(row, nos[i], running);
            if (csv && lineItem(nos[i]).number) v = CommaStrToCurr(v).toString();
            line += field(std::move(v));
        }
        out.AddLine(line);
    }
}

void TPurchaseOrderExport::ExportHtml(TextSink& out) {
    // Must come before the title below, which reads the estimate's record that this makes current.
    Source src(mDbm, mMisNo, mGrid, mCover);
    out.AddLine(
        u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
        u"<title>"_s +
        HtmlEscape(mDbm.TblKen.FieldByName(u"fKMei"_s).AsString()) + u"</title></head><body>"_s);
    // The table's tags are written even when the header items are switched off, leaving an empty
    // table.
    out.AddLine(u"<table border=\"1\" width=\"100%\">"_s);
    if (!mSettings.header.empty() && mSettings.hyousi)
        for (const ExpRow& r : mSettings.header)
            out.AddLine(u"<tr><th>"_s + HtmlEscape(r.title) + u"</th><td>"_s +
                        HtmlEscape(src.header(r.key)) + u"</td></tr>"_s);
    out.AddLine(u"</table><br>"_s);
    out.AddLine(u"<table border=\"1\" width=\"100%\">"_s);
    std::vector<int> nos;
    QString heading = u"<tr>"_s;
    for (const ExpRow& r : mSettings.lines) {
        nos.push_back(r.key.toInt());
        heading +=
            u"<th width=%1>"_s.arg(lineItem(nos.back()).width) + HtmlEscape(r.title) + u"</th>"_s;
    }
    out.AddLine(heading + u"</tr>"_s);
    int running = 0;
    for (size_t row = 0; row < mGrid.rows.size(); ++row) {
        if (!written(mGrid, row)) continue;
        ++running;
        QString line = u"<tr>"_s;
        for (const int no : nos) {
            const LineItem item = lineItem(no);
            // Numbers stay as the grid shows them, separators included; the number flag is not
            // used in HTML.
            line += u"<td ALIGN="_s + (item.left ? u"left"_s : u"right"_s) +
                    u" width=%1>"_s.arg(item.width) + HtmlEscape(src.line(row, no, running)) +
                    u"</td>"_s;
        }
        out.AddLine(line + u"</tr>"_s);
    }
    out.AddLine(u"</table></body></html>"_s);
}

void TPurchaseOrderExport::ExportFile(const QString& fileName) {
    SafeTextFile f(fileName);
    ExportText(f, mSettings.kind);
    // Reached only when the whole export has succeeded; an exception, such as a missing estimate,
    // leaves the file uncommitted.
    f.Commit();
}

// Uses the same kind as the file export, so with HTML chosen the returned lines are the page's
// source.
QStringList TPurchaseOrderExport::MailBody() {
    LinesSink body;
    ExportText(body, mSettings.kind);
    return body.lines;
}

}  // namespace qe
