/*
 * Writes one estimate, with its header items and the lines of its items, as separated text, an
 * HTML page or a workbook. Each writer first computes the tax amounts, then opens a Walk, which
 * holds the shared tables, finds the estimate and lists its items in print order. The chosen line
 * columns are resolved once to fields of TblMei, and those fields deliver the current record's
 * values as the walk moves the table. ExportFile and MailBody choose the writer by the settings'
 * kind. An estimate that is not found ends in an AppError before a line or a sheet is written.
 */
#include "store/QEExp_Write.h"

#include <QFileInfo>
#include <cmath>
#include <optional>
#include <vector>

#include "data/CalcFields.h"
#include "data/PrintOrder.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "excel/NumberMask.h"
#include "excel/XlsBook.h"
#include "platform/CsvWriter.h"
#include "platform/FloatFormat.h"
#include "platform/HtmlEscape.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// Line kinds that the text and workbook writers skip; the HTML page shows them.
constexpr int kGyoZei = 4, kGyoSyoukei = 5, kGyoComment = 6;

bool textKind(int gyoKu) {
    return gyoKu != kGyoZei && gyoKu != kGyoSyoukei && gyoKu != kGyoComment;
}

bool dateType(db::FieldType t) {
    using db::FieldType;
    return t == FieldType::Date || t == FieldType::Timestamp || t == FieldType::Time;
}

std::optional<double> numberOf(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Amount columns of a line: the amount and cost and the further amount pairs.
bool amountColumn(const QString& f) {
    static const QStringList k = {u"fKin"_s,   u"fGen"_s,   u"fZai"_s,   u"fZGen"_s,  u"fRoumu"_s,
                                  u"fRGen"_s,  u"fKeihi"_s, u"fKGen"_s,  u"fEKei"_s,  u"fEGen"_s,
                                  u"fEKei1"_s, u"fEGen1"_s, u"fEKei2"_s, u"fEGen2"_s, u"fEKei3"_s,
                                  u"fEGen3"_s, u"fEKei4"_s, u"fEGen4"_s};
    return k.contains(f);
}

// How a line column looks on the HTML page. The form picks the number mask, and Text leaves the
// value as stored.
struct HtmlCell {
    const char16_t* align;
    int width;
    enum Form { Text, Quantity, Price, Amount } form;
};

// A column not listed is text, aligned left, 200 wide. The headings take their widths from
// htmlHeadingWidth, so a width changed here does not move the heading.
HtmlCell htmlCell(const QString& f) {
    if (f == u"fGyoNo"_s || f == u"fHinsyu"_s) return {u"right", 30, HtmlCell::Text};
    if (f == u"fHinCD"_s) return {u"left", 50, HtmlCell::Text};
    if (f == u"fGyoKu"_s) return {u"left", 10, HtmlCell::Text};
    if (f == u"fHinban"_s) return {u"left", 120, HtmlCell::Text};
    if (f == u"fMei"_s) return {u"left", 300, HtmlCell::Text};
    if (f == u"fMSu"_s || f == u"fGSu"_s) return {u"right", 60, HtmlCell::Quantity};
    if (f == u"fTani"_s) return {u"left", 30, HtmlCell::Text};
    if (f == u"fKake"_s || f == u"fMKake1"_s || f == u"fMKake2"_s)
        return {u"right", 50, HtmlCell::Text};
    if (f == u"fMTan"_s || f == u"fMasTan"_s || f == u"fMGen"_s || f == u"fMasGen"_s)
        return {u"right", 80, HtmlCell::Price};
    if (amountColumn(f)) return {u"right", 80, HtmlCell::Amount};
    return {u"left", 200, HtmlCell::Text};
}

int htmlHeadingWidth(const QString& f) {
    static const QHash<QString, int> k = {
        {u"fGyoNo"_s, 30},  {u"fGyoKu"_s, 10},  {u"fHinban"_s, 120}, {u"fHinCD"_s, 50},
        {u"fMei"_s, 300},   {u"fHinsyu"_s, 30}, {u"fTani"_s, 30},    {u"fMSu"_s, 60},
        {u"fMTan"_s, 80},   {u"fKin"_s, 80},    {u"fKake"_s, 50},    {u"fHatMei"_s, 200},
        {u"fRitsu1"_s, 30}, {u"fRitsu2"_s, 30}, {u"fHatCD"_s, 30}};
    return k.value(f, 200);
}

// The three header keys that stand for the computed amounts.
enum class HeaderAmount { None, Net, Gross, Tax };
// For these keys the computed TaxAmounts are written, not a field of the record that has the same
// name.
HeaderAmount headerAmount(const QString& key) {
    if (key == u"fKin"_s) return HeaderAmount::Net;
    if (key == u"fGenka"_s) return HeaderAmount::Gross;
    if (key == u"fZei"_s) return HeaderAmount::Tax;
    return HeaderAmount::None;
}

}  // namespace

// Tab-separated output has no quoting here, so separators inside a value become spaces and a line
// keeps its number of columns. A CR LF pair becomes two spaces.
QString TabField(QString s) {
    for (QChar& c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return s;
}

// On a line that links to another item these columns are written as 0, whatever the record holds.
bool IsLinkZeroColumn(const QString& f) {
    static const QStringList k = {u"fKake"_s,   u"fMasTan"_s, u"fMasGen"_s, u"fMKake1"_s,
                                  u"fMKake2"_s, u"fRitsu1"_s, u"fSouTan"_s, u"fSouKin"_s};
    return k.contains(f);
}

QString ExportFilter(int kind, int kindCount) {
    QStringList f = {u"ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)"_s, u"CSV (ｶﾝﾏ区切り) (*.csv)"_s,
                     u"webﾍﾟｰｼﾞ (*.htm)"_s, u"ｴｸｾﾙﾌｧｲﾙ (*.xlsx)"_s};
    // The count cuts from the end: 3 leaves the workbook out. It is held between 1 and 4, so at
    // least the text filter remains.
    f = f.mid(0, std::clamp(kindCount, 1, kExpKindCount));
    // Puts the current kind first: kind 1 gives CSV, text, web page, workbook. After this a
    // filter's position is no longer its kind number.
    if (kind >= 0 && kind < f.size()) f.move(kind, 0);
    f << u"全てのﾌｧｲﾙ (*)"_s;
    return f.join(u";;"_s);
}

QString ExportTargetName(const QString& chosen, int kind) {
    static const char16_t* const kExt[] = {u".txt", u".csv", u".htm", u".xlsx"};
    if (kind == kExpXls) return xls::WorkbookFileName(chosen);
    const QFileInfo fi(chosen);
    // Looks only at the file name, so a dot in a folder does not count: "out.d/list" becomes
    // "out.d/list.csv" for kind 1. A name with a dot of its own, such as "list.2", is kept.
    if (!fi.fileName().contains(u'.'))
        return chosen + QString::fromUtf16(kExt[std::clamp(kind, 0, kExpKindCount - 1)]);
    return chosen;
}

// The common frame of the writers: the data module's header, item, line and supplier tables
// held for the walk and put back whatever happens; the estimate's items in use in the chosen
// order, and the line columns resolved once.
struct TEstimateExport::Walk {
    TFrmDbm& dbm;
    QString misNo;
    // Built before the constructor's body runs. When that body throws, these members are already
    // complete and are destroyed, which puts the tables back.
    db::TableScope ken, kbn, mei, hat;
    std::vector<int> items;
    QHash<int, QString> suppliers;

    Walk(TFrmDbm& d, const QString& mis)
        : dbm(d),
          misNo(mis),
          ken(d.TblKen, QString()),
          kbn(d.TblKbn, QString()),
          mei(d.TblMei, QString()),
          hat(d.TblHat, QString()) {
        if (!d.TblKen.FindKey({misNo}))
            throw AppError(u"テーブル M10KENMEI.DB に見積 \"%1\" のレコードが見つかりません。"_s.arg(misNo));
        // Only the numbers are kept. Their order becomes the order of the text lines, the HTML
        // tables and the sheets.
        for (const ItemInUse& i : ItemsInPrintOrder(d, misNo)) items.push_back(i.kouNo);
    }

    db::Table& ken_() { return dbm.TblKen; }

    // Each line of item kouNo in line-number order.
    template <class F>
    void lines(int kouNo, F&& f) {
        // Narrows TblMei to one item by giving the same key as both ends. f must not move TblMei,
        // or the loop would lose its place. The range stays set until the next one or until the
        // scope ends.
        db::Table& t = dbm.TblMei;
        t.SetRange({misNo, kouNo}, {misNo, kouNo});
        for (t.First(); !t.Eof(); t.Next()) f(t);
    }

    // Moves only TblHat, so it may be called from inside lines(). A line without a code has an
    // empty name.
    QString supplier(const db::Field& hatCD) {
        if (hatCD.IsNull()) return {};
        const int cd = hatCD.AsInteger();
        if (const auto it = suppliers.constFind(cd); it != suppliers.cend()) return *it;
        const QString name =
            dbm.TblHat.FindKey({cd}) ? dbm.TblHat.FieldByName(u"fMei"_s).AsString() : QString();
        // A code without a record is remembered with an empty name, so it too is searched only
        // once.
        suppliers.insert(cd, name);
        return name;
    }
};

namespace {

// A chosen line column resolved against the line table.
struct Column {
    QString key, title;
    db::Field* field = nullptr;  // nullptr for the supplier name
    bool supplier = false, linkZero = false;
};

// The result is parallel to the chosen rows, and other lists of the writers use the same index. A
// key that is neither a field nor fHatMei keeps a null field, for which the writers put nothing or
// an empty text.
std::vector<Column> resolve(db::Table& mei, const ExpRows& rows) {
    std::vector<Column> cols;
    for (const ExpRow& r : rows) {
        Column c{r.key, r.title, mei.FindField(r.key), r.key == u"fHatMei"_s,
                 IsLinkZeroColumn(r.key)};
        cols.push_back(c);
    }
    return cols;
}

// A line without a kind counts as 0, which textKind accepts, so it is exported.
int gyoKu(db::Table& t) {
    const db::Field& f = t.FieldByName(u"fGyoKu"_s);
    return f.IsNull() ? 0 : f.AsInteger();
}

}  // namespace

TEstimateExport::TEstimateExport(TFrmDbm& dbm, const QString& misNo, const ExportSettings& settings,
                                 CoverTexts cover)
    : mDbm(dbm), mMisNo(misNo), mSettings(settings), mCover(std::move(cover)) {}

// Has its own scope, so it works without a Walk and leaves TblKen as it was.
TaxAmounts TEstimateExport::HeaderTax() {
    const db::TableScope ken(mDbm.TblKen, QString());
    if (!mDbm.TblKen.FindKey({mMisNo}))
        throw AppError(u"テーブル M10KENMEI.DB に見積 \"%1\" のレコードが見つかりません。"_s.arg(mMisNo));
    return HeaderTaxOf(mDbm.TblKen);
}

namespace {

// The value of a header key as text, with the amounts given.
QString headerText(db::Table& ken, const CoverTexts& cover, const QString& key,
                   const TaxAmounts& amounts, bool grouped) {
    // The computed amounts come before the cover texts here, so a cover text cannot replace fKin,
    // fGenka or fZei.
    switch (headerAmount(key)) {
        case HeaderAmount::Net:
        case HeaderAmount::Gross:
        case HeaderAmount::Tax: {
            const Currency v = headerAmount(key) == HeaderAmount::Net     ? amounts.net
                               : headerAmount(key) == HeaderAmount::Gross ? amounts.gross
                                                                          : amounts.tax;
            // The HTML and workbook writers ask for grouping; the text writer takes the plain
            // number so that other programs can read it.
            return grouped ? FormatFloat(u"#,##0", v.toDouble()) : v.toString();
        }
        case HeaderAmount::None:
            break;
    }
    if (const auto it = cover.constFind(key); it != cover.cend()) return *it;
    // The key names just one of four date fields. Their texts are joined, so A, 6, 4 and 1 read
    // A6年4月1日.
    if (key == u"fNengo2"_s) {
        auto t = [&](const char16_t* f) {
            return ken.FieldByName(QString::fromUtf16(f)).AsString();
        };
        return t(u"fNengo2") + t(u"fYY2") + u"年"_s + t(u"fMM2") + u"月"_s + t(u"fDD2") + u"日"_s;
    }
    const db::Field* f = ken.FindField(key);
    return f ? f->AsString() : QString();
}

}  // namespace

void TEstimateExport::ExportText(TextSink& out, int kind) {
    // The status callback is optional and is tested before each call.
    auto say = [&](const QString& s) {
        if (status) status(s);
    };
    const bool csv = kind != kExpText;
    const TaxAmounts amounts = HeaderTax();
    say(u"TblKen,Kbn,Mei OPEN"_s);
    Walk w(mDbm, mMisNo);
    say(u"表紙出力"_s);
    if (!mSettings.header.empty() && mSettings.hyousi)
        for (const ExpRow& r : mSettings.header) {
            const QString v = headerText(mDbm.TblKen, mCover, r.key, amounts, false);
            out.AddLine(csv ? CsvField(v) : TabField(v));
        }
    say(u"明細出力"_s);
    // Needs the Walk above, which holds TblMei. The two fields after it are fetched separately
    // because links and suppliers must be recognised even when their columns are not chosen.
    const std::vector<Column> cols = resolve(mDbm.TblMei, mSettings.lines);
    db::Field& hinCD = mDbm.TblMei.FieldByName(u"fHinCD"_s);
    db::Field& hatCD = mDbm.TblMei.FieldByName(u"fHatCD"_s);
    const QChar sep = csv ? u',' : u'\t';
    QString line;
    for (const int kouNo : w.items)
        w.lines(kouNo, [&](db::Table& t) {
            // Returns from the callback only, so this line is left out and the walk goes on.
            if (!textKind(gyoKu(t))) return;
            const bool link = IsLinkLine(hinCD);
            line.clear();
            for (size_t i = 0; i < cols.size(); ++i) {
                const Column& c = cols[i];
                if (i > 0) line += sep;
                // The order of the tests matters: the link test precedes the field, so a factor of
                // 0.85 stored on a link line is written as 0. A column without a field still gives
                // an empty value, which keeps the columns aligned.
                QString v = c.supplier           ? w.supplier(hatCD)
                            : link && c.linkZero ? u"0"_s
                            : c.field            ? c.field->AsString()
                                                 : QString();
                line += csv ? CsvField(v) : TabField(std::move(v));
            }
            out.AddLine(line);
        });
}

void TEstimateExport::ExportHtml(TextSink& out) {
    const TaxAmounts amounts = HeaderTax();
    Walk w(mDbm, mMisNo);
    db::Table& ken = mDbm.TblKen;
    out.AddLine(
        u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
        u"<title>"_s +
        HtmlEscape(ken.FieldByName(u"fKMei"_s).AsString()) + u"</title></head><body>"_s);
    // The header table is opened and closed even without header items, so the page keeps its
    // frame.
    out.AddLine(u"<table border=\"1\" width=\"100%\">"_s);
    if (!mSettings.header.empty() && mSettings.hyousi)
        for (const ExpRow& r : mSettings.header)
            out.AddLine(u"<tr><th>"_s + HtmlEscape(r.title) + u"</th><td>"_s +
                        HtmlEscape(headerText(ken, mCover, r.key, amounts, true)) +
                        u"</td></tr>"_s);
    out.AddLine(u"</table><br>"_s);

    // The line that links to each item names it above its table.
    QHash<int, QString> linkNames;
    {
        db::Table& t = mDbm.TblMei;
        // A range on the estimate number alone covers the lines of all items, which this search
        // needs. The ranges set by lines() replace it afterwards.
        t.SetRange({mMisNo}, {mMisNo});
        db::Field& code = t.FieldByName(u"fHinCD"_s);
        // Code 0 stands for no link. When several lines link to the same item, the first in table
        // order gives the name.
        for (t.First(); !t.Eof(); t.Next())
            if (const int k = code.IsNull() ? 0 : LinkCode(code.AsString());
                k && !linkNames.contains(k))
                linkNames.insert(k, t.FieldByName(u"fMei"_s).AsString());
    }
    const std::vector<Column> cols = resolve(mDbm.TblMei, mSettings.lines);
    // Built once and repeated at the top of each item's table.
    QString heading = u"<tr>"_s;
    for (const Column& c : cols)
        heading +=
            u"<th width=%1>"_s.arg(htmlHeadingWidth(c.key)) + HtmlEscape(c.title) + u"</th>"_s;
    heading += u"</tr>"_s;
    // Parallel to cols, so the row loop reads both with one index.
    std::vector<HtmlCell> cells;
    for (const Column& c : cols) cells.push_back(htmlCell(c.key));

    db::Field& hinCD = mDbm.TblMei.FieldByName(u"fHinCD"_s);
    db::Field& hatCD = mDbm.TblMei.FieldByName(u"fHatCD"_s);
    for (const int kouNo : w.items) {
        // Item 0 gets no name line, and neither does an item that no line links to; their tables
        // follow all the same.
        if (kouNo != 0 && linkNames.contains(kouNo))
            out.AddLine(QString::number(kouNo) + u' ' + HtmlEscape(linkNames.value(kouNo)) +
                        u"<br>"_s);
        out.AddLine(u"<table border=\"1\" width=\"100%\">"_s);
        out.AddLine(heading);
        // There is no test of the line kind here, so tax, subtotal and comment lines are shown as
        // well, unlike in the other writers.
        w.lines(kouNo, [&](db::Table&) {
            const bool link = IsLinkLine(hinCD);
            QString row = u"<tr>"_s;
            for (size_t i = 0; i < cols.size(); ++i) {
                const Column& c = cols[i];
                const HtmlCell& h = cells[i];
                QString v;
                if (c.supplier) {
                    v = w.supplier(hatCD);
                } else if (link && c.linkZero) {
                    // Set after the formatting decision has been passed by, so a link line shows a
                    // bare 0 whatever the column's mask.
                    v = u"0"_s;
                } else if (c.field) {
                    v = c.field->AsString();
                    // A quantity of 1234.5 reads 1,234.5. A value that is not a number keeps its
                    // stored text.
                    if (h.form != HtmlCell::Text)
                        if (const auto n = numberOf(v)) {
                            const char16_t* mask = h.form == HtmlCell::Quantity ? u",#.###"
                                                   : h.form == HtmlCell::Price  ? u",#.#"
                                                                                : u"#,##0";
                            v = FormatFloat(mask, *n);
                        }
                }
                row += u"<td ALIGN="_s + QString::fromUtf16(h.align) +
                       u" width=%1>"_s.arg(h.width) + HtmlEscape(v) + u"</td>"_s;
            }
            row += u"</tr>"_s;
            out.AddLine(row);
        });
        out.AddLine(u"</table><br>"_s);
    }
    out.AddLine(u"</body></html>"_s);
}

namespace {

// Column widths of a detail sheet in characters.
double xlsWidth(const Column& c) {
    // Fixed widths come first. Otherwise a text column is as wide as its field, a date 11 and any
    // other 10; a column without a field gets 20.
    static const QHash<QString, double> k = {{u"fHatMei"_s, 20}, {u"fGyoNo"_s, 5},
                                             {u"fHinCD"_s, 8},   {u"fGyoKu"_s, 3},
                                             {u"fHinsyu"_s, 5},  {u"fMei"_s, 40}};
    if (const auto it = k.constFind(c.key); it != k.cend()) return *it;
    if (!c.field) return 20;
    if (c.field->DataType() == db::FieldType::Alpha) return c.field->Size();
    return dateType(c.field->DataType()) ? 11 : 10;
}

// The numeric columns the workbook formats: grouping, at most the column's decimals, no
// trailing zeros or bare point, zero shown empty.
int xlsDecimals(const QString& f) {
    if (f == u"fMSu"_s || f == u"fGSu"_s) return 2;
    if (f == u"fMTan"_s || f == u"fMGen"_s) return 1;
    if (f == u"fKin"_s || f == u"fGen"_s) return 0;
    // Means no amount format: ExportXls then goes by the type of the field. Callers test for 0 or
    // more, since 0 is a real number of decimals.
    return -1;
}

}  // namespace

void TEstimateExport::ExportXls(xls::Book& book) {
    const TaxAmounts amounts = HeaderTax();
    Walk w(mDbm, mMisNo);
    db::Table& ken = mDbm.TblKen;
    // Asks the book for a format at each call, so the five formats are made once up front and not
    // inside the cell loops.
    auto fmt = [&](const QString& mask) {
        xls::CellFormat f;
        f.numberFormat = mask;
        return book.FormatId(f);
    };
    const int grouped0 = fmt(xls::GroupedMask(0, false)), grouped1 = fmt(xls::GroupedMask(1, false)),
              grouped2 = fmt(xls::GroupedMask(2, false)), date = fmt(u"yyyy/mm/dd"_s),
              dateTime = fmt(u"yyyy/mm/dd h:mm:ss"_s);
    auto amountFormat = [&](double v, int decimals) {
        // The format follows the decimals left after rounding, not the column's limit: with a
        // limit of 2, 12.5 gets grouped1 and 12 gets grouped0. The cell itself still receives the
        // unrounded value.
        const int shown = xls::RoundShown(v, decimals).decimals;
        return shown == 0 ? grouped0 : shown == 1 ? grouped1 : grouped2;
    };

    // Without hyousi this sheet already is that of the first item. With it, the sheet belongs to
    // the header and stays empty when no header item is chosen.
    xls::Sheet* sheet = &book.AddSheet(mSettings.hyousi ? u"件名"_s : u"明細1"_s);
    if (!mSettings.header.empty() && mSettings.hyousi) {
        sheet->SetColumnWidth(0, 0, 15);
        sheet->SetColumnWidth(1, 1, 30);
        int row = 0;
        for (const ExpRow& r : mSettings.header) {
            sheet->SetText(row, 0, r.title);
            const HeaderAmount a = headerAmount(r.key);
            std::optional<double> number;
            // Amounts are stored as numbers, so they can be calculated with. A fRoumu1 that does
            // not parse leaves number empty and is treated like any other field below.
            if (a != HeaderAmount::None)
                number = (a == HeaderAmount::Net     ? amounts.net
                          : a == HeaderAmount::Gross ? amounts.gross
                                                     : amounts.tax)
                             .toDouble();
            else if (r.key == u"fRoumu1"_s)
                number = numberOf(ken.FieldByName(r.key).AsString());
            if (number) {
                sheet->SetCell(row, 1, *number, grouped0);
            } else if (const db::Field* f = ken.FindField(r.key);
                       f && db::isNumberType(f->DataType()) && !mCover.contains(r.key)) {
                // A null number leaves the cell beside the title empty. A key with a cover text
                // goes to the text branch even when its field is numeric.
                if (!f->IsNull()) sheet->SetNumber(row, 1, f->AsFloat());
            } else {
                sheet->SetText(row, 1, headerText(ken, mCover, r.key, amounts, true));
            }
            ++row;
        }
    }

    const std::vector<Column> cols = resolve(mDbm.TblMei, mSettings.lines);
    std::vector<int> decimals;
    // Worked out once per column and parallel to cols, so the cell loop compares no names.
    for (const Column& c : cols) decimals.push_back(xlsDecimals(c.key));
    db::Field& hinCD = mDbm.TblMei.FieldByName(u"fHinCD"_s);
    db::Field& hatCD = mDbm.TblMei.FieldByName(u"fHatCD"_s);
    // Numbers the sheets by position, not by item number: items 0, 7 and 3 become 明細1, 明細2 and
    // 明細3.
    int i = 0;
    for (const int kouNo : w.items) {
        ++i;
        // Without hyousi the first item uses the sheet added at the start; adding one here would
        // give two sheets named 明細1. From here on the previous sheet is no longer written to.
        if (mSettings.hyousi || i > 1) sheet = &book.AddSheet(u"明細"_s + QString::number(i));
        for (size_t k = 0; k < cols.size(); ++k) {
            sheet->SetText(0, int(k), cols[k].title);
            sheet->SetColumnWidth(int(k), int(k), xlsWidth(cols[k]));
        }
        int row = 1;
        w.lines(kouNo, [&](db::Table& t) {
            // Comes before row is raised, so a skipped line leaves no gap in the sheet.
            if (!textKind(gyoKu(t))) return;
            const bool link = IsLinkLine(hinCD);
            for (size_t k = 0; k < cols.size(); ++k) {
                const Column& c = cols[k];
                const int col = int(k);
                // The link test stands before the null test, so a link line shows 0 even where the
                // field is null. Null fields are left out before the branches that read a value by
                // type.
                if (c.supplier) {
                    sheet->SetText(row, col, w.supplier(hatCD));
                } else if (link && c.linkZero) {
                    sheet->SetNumber(row, col, 0);
                } else if (!c.field || c.field->IsNull()) {
                    continue;
                } else if (decimals[k] >= 0) {
                    // These columns are read as text and parsed, so a content that is no number is
                    // kept as text instead of being lost.
                    const QString text = c.field->AsString();
                    if (const auto n = numberOf(text))
                        sheet->SetCell(row, col, *n, amountFormat(*n, decimals[k]));
                    else if (!text.isEmpty())
                        sheet->SetText(row, col, text);
                } else if (db::isNumberType(c.field->DataType())) {
                    sheet->SetNumber(row, col, c.field->AsFloat());
                } else if (dateType(c.field->DataType())) {
                    const double d = c.field->AsDateTime();
                    // A value without a fraction has no time of day: 45000 gets the date format,
                    // 45000.5 the one with the time.
                    sheet->SetCell(row, col, d, d == std::floor(d) ? date : dateTime);
                } else {
                    sheet->SetText(row, col, c.field->AsString());
                }
            }
            ++row;
        });
    }
}

void TEstimateExport::ExportFile(const QString& fileName) {
    switch (mSettings.kind) {
        case kExpHtml: {
            // Commit is reached only when the writer returned normally; an exception skips it and
            // the old file stays.
            SafeTextFile f(fileName);
            ExportHtml(f);
            f.Commit();
            return;
        }
        case kExpXls: {
            // A sheet per item, each written out once the next begins.
            xls::Book book;
            // Must come before ExportXls, as the sheets are written while they are being filled;
            // Finish then completes the file.
            book.Stream(fileName, {});
            ExportXls(book);
            book.Finish();
            return;
        }
        // Takes text and CSV as well as a kind out of range, which ExportText writes with commas.
        default: {
            SafeTextFile f(fileName);
            ExportText(f, mSettings.kind);
            f.Commit();
            return;
        }
    }
}

// A workbook cannot be a mail body, so that kind ends in ExportText and gives comma-separated
// lines. An estimate that is not found throws here as in the writers.
QStringList TEstimateExport::MailBody() {
    LinesSink body;
    if (mSettings.kind == kExpHtml)
        ExportHtml(body);
    else
        ExportText(body, mSettings.kind);
    return body.lines;
}

}  // namespace qe
