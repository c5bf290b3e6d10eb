/*
 * Writes the rows of a summary grid, preceded on request by header values of one estimate, as
 * separated text, an HTML page or a workbook. Line cells come from the grid handed to the
 * constructor; header values come from the cover texts, the computed net amount and the estimate's
 * record in TblKen. The three writers each hold TblKen in a TableScope and then let locate() move
 * it to the estimate, because the header reads depend on that position. ExportFile chooses a
 * writer by the settings' kind, and MailBody collects the text writer's lines in memory.
 */
#include "store/QEExpZai_Write.h"

#include <utility>

#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "excel/XlsBook.h"
#include "platform/CsvWriter.h"
#include "platform/Currency.h"
#include "platform/FloatFormat.h"
#include "platform/HtmlEscape.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

// The position of an entry is its grid column: ZaiDetailColumn returns the index, and textColumn
// and the HTML alignment test fixed indexes. Inserting or moving an entry shifts them all.
const ExpRows& ZaiDetailItems() {
    static const ExpRows k = {
        {u"品ｺｰﾄﾞ"_s, u"68"_s},     {u"品名"_s, u"26"_s},       {u"見積数量"_s, u"27"_s},
        {u"原価数量"_s, u"45"_s},   {u"単位"_s, u"28"_s},       {u"単価"_s, u"29"_s},
        {u"金額"_s, u"30"_s},       {u"原価"_s, u"46"_s},       {u"原価金額"_s, u"47"_s},
        {u"粗利益"_s, u"48"_s},     {u"利益率"_s, u"49"_s},     {u"工数"_s, u"50"_s},
        {u"ﾏｽﾀ単価"_s, u"51"_s},    {u"ﾏｽﾀ原価"_s, u"52"_s},    {u"品番"_s, u"25"_s},
        {u"外部ｺｰﾄﾞ1"_s, u"177"_s}, {u"外部ｺｰﾄﾞ2"_s, u"301"_s}, {u"定価"_s, u"325"_s},
        {u"定価金額"_s, u"326"_s},
    };
    return k;
}

// The order here is the order of a default export. A key that is neither a cover text nor a
// special case in headerText is looked up as a field name of TblKen, so its spelling must match
// the field.
const ExpRows& ZaiHeaderItems() {
    static const ExpRows k = {
        {u"見積No."_s, u"fMisNo2"_s},
        {u"提出日付"_s, u"fNengo2"_s},
        {u"提出先ｸﾞﾙｰﾌﾟNo."_s, u"fGrpCD"_s},
        {u"提出先ｸﾞﾙｰﾌﾟ名"_s, u"fGrpMei"_s},
        {u"提出先No."_s, u"fTeiCD"_s},
        {u"提出先上"_s, u"fTei1"_s},
        {u"提出先下"_s, u"fTei2"_s},
        {u"敬称"_s, u"fKeisyo"_s},
        {u"単価率"_s, u"fTRitsu"_s},
        {u"端数"_s, u"fHasu"_s},
        {u"担当者No."_s, u"fTanCD"_s},
        {u"担当者"_s, u"fTMei"_s},
        {u"工事名"_s, u"fKMei"_s},
        {u"工事場所"_s, u"fKBasyo"_s},
        {u"有効期限"_s, u"fKigen"_s},
        {u"備考"_s, u"fBikou"_s},
        {u"概要"_s, u"fGaiyo"_s},
        {u"支払条件"_s, u"fHarai"_s},
        {u"条件名1"_s, u"fJyo1"_s},
        {u"条件名2"_s, u"fJyo2"_s},
        {u"条件名3"_s, u"fJyo3"_s},
        {u"条件名4"_s, u"fJyo4"_s},
        {u"条件名5"_s, u"fJyo5"_s},
        {u"条件名6"_s, u"fJyo6"_s},
        {u"印刷表題"_s, u"fHyodai"_s},
        {u"受注区分"_s, u"fJyuKu"_s},
        {u"労務単価"_s, u"fRoumu1"_s},
        {u"消費税処理"_s, u"fZSyori"_s},
        {u"消費税率"_s, u"fZRitsu"_s},
        {u"消費税端数"_s, u"fZHasu"_s},
        {u"メモ"_s, u"fMemo"_s},
        {u"自社名"_s, u"fSyaCD"_s},
        {u"税抜金額"_s, u"fKin"_s},
        {u"定価金額"_s, u"fTeiKin"_s},
    };
    return k;
}

int ZaiDetailColumn(const QString& key) {
    const ExpRows& items = ZaiDetailItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].key == key) return int(i);  // the items follow the grid's columns
    return -1;
}

// Kind and hyousi keep the initialisers of ExportSettings, 0 and true, so changing those changes
// this default as well.
ExportSettings ZaiExportDefaults() {
    ExportSettings s;
    s.header = ZaiHeaderItems();
    s.lines = ZaiDetailItems();
    return s;
}

QString ExpZaiFileName() {
    return GetAliasPath(u"QEVOINI8"_s) + u"ExpZai50.dat"_s;
}

namespace {

// Columns written as the text shown; the others hold numbers.
bool textColumn(int col) {
    // Indexes into ZaiDetailItems: 0, 1 and 4 are the keys 68, 26 and 28, and 14 to 16 are 25, 177
    // and 301.
    return col == 0 || col == 1 || col == 4 || col == 14 || col == 15 || col == 16;
}

// Tells headerText how to render amounts. ExportXls handles fKin and fTeiKin itself as numbers, so
// neither reaches headerText in the Xls form.
enum class Form { Text, Html, Xls };

// A header value written as a text (the cover keys, the stored fields).
QString headerText(db::Table& ken, const CoverTexts& cover, const QString& key, Currency net,
                   Form form) {
    // A cover text wins over the computed net amount and over the record, so this test has to stay
    // first.
    if (const auto it = cover.constFind(key); it != cover.cend()) return *it;
    if (key == u"fKin"_s)
        return form == Form::Text ? net.toString() : FormatFloat(u",0", net.toDouble());
    if (key == u"fTeiKin"_s && form == Form::Html)
        return FormatFloat(u",0", GetFieldFloat(ken.FieldByName(key)));
    // The date is kept in four fields whose texts are joined: A, 6, 4 and 1 give A6年4月1日.
    if (key == u"fNengo2"_s) {
        auto t = [&](const char16_t* f) {
            return ken.FieldByName(QString::fromUtf16(f)).AsString();
        };
        return t(u"fNengo2") + t(u"fYY2") + u"年"_s + t(u"fMM2") + u"月"_s + t(u"fDD2") + u"日"_s;
    }
    // A key the table does not have gives an empty text instead of an error, so the item keeps its
    // place in the output.
    const db::Field* f = ken.FindField(key);
    return f ? f->AsString() : QString();
}

// The mask that shows a number as the grid showed it: grouped when the text was, with as many
// decimals as it had.
QString shownMask(const QString& text) {
    // "1,234.50" gives "#,##0.00", "12.5" gives "0.0" and "950" gives "0".
    QString mask = text.contains(u',') ? u"#,##0"_s : u"0"_s;
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) mask += u'.' + QString(text.size() - point - 1, u'0');
    return mask;
}

struct Detail {
    QString title;
    int column;
};

// Keeps the order of the choice, which becomes the order of the output columns, and looks up each
// grid column once so that the row loops need no search by key.
std::vector<Detail> details(const ExpRows& chosen) {
    std::vector<Detail> d;
    for (const ExpRow& r : chosen) d.push_back({r.title, ZaiDetailColumn(r.key)});
    return d;
}

}  // namespace

// The data module is kept by reference and must outlive this object; the settings, grid and texts
// are held as members. No table is touched before a writer runs.
TZaiExport::TZaiExport(TFrmDbm& dbm, const QString& misNo, const ExportSettings& settings,
                       ZaiGridView grid, CoverTexts cover, QString kouLabel)
    : mDbm(dbm),
      mMisNo(misNo),
      mSettings(settings),
      mGrid(std::move(grid)),
      mCover(std::move(cover)),
      mKouLabel(std::move(kouLabel)) {}

bool TZaiExport::locate() {
    if (mDbm.TblKen.FindKey({mMisNo})) return true;
    Msg::error(u"ファイルの出力に失敗しました。"_s);
    return false;
}

bool TZaiExport::ExportText(TextSink& out, int kind) {
    // Must stand before locate(), which moves the shared TblKen; the scope puts the table back on
    // the failing return too.
    const db::TableScope ken(mDbm.TblKen, QString());
    if (!locate()) return false;
    const bool csv = kind != kExpText;
    auto field = [csv](QString v) { return csv ? CsvField(v) : TabField(std::move(v)); };
    // The values go out one per line without their titles, so a reader can tell them apart only by
    // their order.
    if (!mSettings.header.empty() && mSettings.hyousi) {
        const Currency net = HeaderTaxOf(mDbm.TblKen).net;
        for (const ExpRow& r : mSettings.header)
            out.AddLine(field(headerText(mDbm.TblKen, mCover, r.key, net, Form::Text)));
    }
    const std::vector<Detail> cols = details(mSettings.lines);
    const QChar sep = csv ? u',' : u'\t';
    QString line;
    for (size_t row = 0; row < mGrid.rows.size(); ++row) {
        line.clear();
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i > 0) line += sep;
            QString v = mGrid.cell(row, cols[i].column);
            // The grid's text may be grouped, so "1,234" is written as 1234. An empty cell is left
            // alone so that it does not turn into a number.
            if (!textColumn(cols[i].column) && !v.isEmpty()) v = CommaStrToCurr(v).toString();
            line += field(std::move(v));
        }
        out.AddLine(line);
    }
    return true;
}

bool TZaiExport::ExportHtml(TextSink& out) {
    const db::TableScope ken(mDbm.TblKen, QString());
    if (!locate()) return false;
    db::Table& h = mDbm.TblKen;
    // The charset is a statement about the bytes the sink writes, since the lines are still
    // Unicode strings here; the two must agree.
    out.AddLine(
        u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
        u"<title>"_s +
        HtmlEscape(h.FieldByName(u"fKMei"_s).AsString()) + u"</title></head><body>"_s);
    out.AddLine(u"<table border=\"1\" width=\"100%\">"_s);
    if (!mSettings.header.empty() && mSettings.hyousi) {
        const Currency net = HeaderTaxOf(h).net;
        for (const ExpRow& r : mSettings.header)
            out.AddLine(u"<tr><th>"_s + HtmlEscape(r.title) + u"</th><td>"_s +
                        HtmlEscape(headerText(h, mCover, r.key, net, Form::Html)) +
                        u"</td></tr>"_s);
    }
    out.AddLine(u"</table><br>"_s);
    out.AddLine(HtmlEscape(mKouLabel) + u"<br>"_s);
    out.AddLine(u"<table border=\"1\" width=\"100%\">"_s);
    const std::vector<Detail> cols = details(mSettings.lines);
    QString heading = u"<tr>"_s;
    for (const Detail& c : cols)
        heading += u"<th width=%1>"_s.arg(mGrid.width(c.column)) + HtmlEscape(c.title) + u"</th>"_s;
    out.AddLine(heading + u"</tr>"_s);
    for (size_t row = 0; row < mGrid.rows.size(); ++row) {
        QString line = u"<tr>"_s;
        for (const Detail& c : cols) {
            const QString v = mGrid.cell(row, c.column);
            // Column 0 is a text column for textColumn but is aligned right here, so using that
            // function instead would change the page.
            const bool left = c.column == 1 || c.column == 4 || c.column == 14 || c.column == 15 ||
                              c.column == 16;
            line += u"<td ALIGN="_s + (left ? u"left"_s : u"right"_s) +
                    u" width=%1>"_s.arg(mGrid.width(c.column)) +
                    (v.isEmpty() ? u" "_s : HtmlEscape(v)) + u"</td>"_s;
        }
        out.AddLine(line + u"</tr>"_s);
    }
    out.AddLine(u"</table><br>"_s);
    out.AddLine(u"</body></html>"_s);
    return true;
}

bool TZaiExport::ExportXls(xls::Book& book) {
    const db::TableScope ken(mDbm.TblKen, QString());
    if (!locate()) return false;
    db::Table& h = mDbm.TblKen;
    // Format ids by mask, so that cells shown alike share one format of the book instead of
    // registering it again for each cell.
    QHash<QString, int> masks;
    auto format = [&](const QString& mask) {
        if (const auto it = masks.constFind(mask); it != masks.cend()) return *it;
        xls::CellFormat f;
        f.numberFormat = mask;
        return masks[mask] = book.FormatId(f);
    };

    // Without hyousi this sheet takes the detail rows itself. With it, the sheet is for the header
    // and a second one is added below; it stays empty when no header item is chosen.
    xls::Sheet* sheet = &book.AddSheet(mSettings.hyousi ? u"件名"_s : u"明細1"_s);
    if (!mSettings.header.empty() && mSettings.hyousi) {
        sheet->SetColumnWidth(0, 0, 15);
        sheet->SetColumnWidth(1, 1, 30);
        const Currency net = HeaderTaxOf(h).net;
        int row = 0;
        for (const ExpRow& r : mSettings.header) {
            sheet->SetText(row, 0, r.title);
            // The amounts are grouped whole numbers, and zero is left empty.
            std::optional<double> amount;
            // The net is computed, the other two amounts are read from the record; cover texts are
            // not consulted for these three keys.
            if (r.key == u"fKin"_s)
                amount = net.toDouble();
            else if (r.key == u"fTeiKin"_s || r.key == u"fRoumu1"_s)
                amount = GetFieldFloat(h.FieldByName(r.key));
            if (amount) {
                if (*amount != 0) sheet->SetCell(row, 1, *amount, format(u"#,##0"_s));
            } else if (const db::Field* f = h.FindField(r.key);
                       f && db::isNumberType(f->DataType()) && !mCover.contains(r.key)) {
                // A null number leaves the cell empty beside its title. A cover text for the key
                // leads to the text branch instead.
                if (!f->IsNull()) sheet->SetNumber(row, 1, f->AsFloat());
            } else {
                sheet->SetText(row, 1, headerText(h, mCover, r.key, net, Form::Xls));
            }
            ++row;
        }
    }
    if (mSettings.hyousi) sheet = &book.AddSheet(u"材料集計"_s);

    const std::vector<Detail> cols = details(mSettings.lines);
    for (size_t i = 0; i < cols.size(); ++i) {
        sheet->SetText(0, int(i), cols[i].title);
        // Scales the grid's width to the sheet's column unit: 80 becomes 11.
        sheet->SetColumnWidth(int(i), int(i), mGrid.width(cols[i].column) / 8 + 1);
    }
    for (size_t row = 0; row < mGrid.rows.size(); ++row) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const QString v = mGrid.cell(row, cols[i].column);
            if (v.isEmpty()) continue;
            // Sheet row 0 holds the titles, so grid row 0 goes to sheet row 1.
            const int r = int(row) + 1, c = int(i);
            // A number stays a number that Excel shows as the grid did.
            if (!textColumn(cols[i].column))
                if (const auto n = ParseCommaNumber(v)) {
                    // "1,234.5" is stored as 1234.5 with the mask "#,##0.0". A text that does not
                    // parse falls through and is written as it stands.
                    sheet->SetCell(r, c, n->toDouble(), format(shownMask(v)));
                    continue;
                }
            sheet->SetText(r, c, v);
        }
    }
    return true;
}

bool TZaiExport::ExportFile(const QString& fileName) {
    if (mSettings.kind == kExpXls) {
        xls::Book book;
        // Leaving before Save keeps an existing file untouched when the estimate is not found.
        if (!ExportXls(book)) return false;
        book.Save(fileName);
        return true;
    }
    SafeTextFile f(fileName);
    // On failure f goes out of scope without Commit, so the target is not replaced.
    if (!(mSettings.kind == kExpHtml ? ExportHtml(f) : ExportText(f, mSettings.kind))) return false;
    f.Commit();
    return true;
}

std::optional<QStringList> TZaiExport::MailBody() {
    LinesSink body;
    // The empty optional lets the caller tell a missing estimate from a body without lines.
    if (!ExportText(body, mSettings.kind)) return std::nullopt;
    return body.lines;
}

}  // namespace qe
