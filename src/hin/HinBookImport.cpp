/*
 * Compares an edited workbook with the stored item master and later writes the differences.
 * RunCheck sends each sheet to classSheet or itemSheet, which judge the rows, collect errors in
 * mErrors and queue changes in mActions; ApplyWorkbook then carries out the queue in one
 * transaction. Both passes share the cursors in Tables and its `current` item, which a successful
 * lookup fills and DiffItem and UpdateItem compare against, so the lookup has to come first. The
 * column tables at the top drive reading, parsing, comparing and writing alike.
 */
#include "hin/HinBookImport.h"

#include <cmath>

#include "data/HinSets.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "excel/HinBookCells.h"
#include "hin/UHinmeiExcelCommon.h"
#include "platform/CodePage.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// Columns B to U of an item sheet, by their place in the 20 values of a row.
enum HinColumn {
    // cKake1 is 6 and cHinsyu is set to 11, which leaves places 7 to 10 for the other four kake
    // columns. cColumnCount comes out as 20, one for each column B to U; a new name in the middle
    // shifts all that follow.
    cMei, cHinSu1, cTani, cTanka, cGenka, cTeika, cKake1, cHinsyu = cKake1 + 5, cHinban, cRi1,
    cRi2, cHokyu, cURL, cTiiki, cExpCD1, cExpCD2, cColumnCount
};

// The item sheet's own column table gives each column's header (the label of its messages),
// field and byte limit; columns B to U are places 1 to 20 there.
const masters::HinSheetColumn& sheetColumn(int column) {
    return masters::kHinItemColumns[size_t(column + 1)];
}

struct TextColumn {
    int column;
    QString HinBookItem::*value;
};
// The order within these tables is free, but Tables looks its fields up in the same order and
// stored() pairs them by index.
const TextColumn kTexts[] = {
    {cMei, &HinBookItem::mei},       {cTani, &HinBookItem::tani},
    {cHinban, &HinBookItem::hinban}, {cURL, &HinBookItem::url},
    {cTiiki, &HinBookItem::tiiki},   {cExpCD1, &HinBookItem::expCD1},
    {cExpCD2, &HinBookItem::expCD2},
};

struct AmountColumn {
    int column;
    int decimals;  // what the table keeps of an amount
};
const AmountColumn kAmounts[] = {
    {cHinSu1, 3},    {cTanka, 1},     {cGenka, 1},     {cTeika, 1},     {cKake1, 4},
    {cKake1 + 1, 4}, {cKake1 + 2, 4}, {cKake1 + 3, 4}, {cKake1 + 4, 4}, {cHokyu, 2},
};

// Call it only with a column listed in kAmounts. The default branch serves the five kake columns,
// for example column 8 gives kake[2]; another column would index outside the array.
Currency& amountOf(HinBookItem& item, int column) {
    switch (column) {
        case cHinSu1:
            return item.hinSu1;
        case cTanka:
            return item.tanka;
        case cGenka:
            return item.genka;
        case cTeika:
            return item.teika;
        case cHokyu:
            return item.hokyu;
        default:
            return item.kake[size_t(column - cKake1)];
    }
}
Currency amountOf(const HinBookItem& item, int column) {
    // The cast writes nothing: this overload returns a copy of the amount.
    return amountOf(const_cast<HinBookItem&>(item), column);
}

struct IntColumn {
    int column;
    int HinBookItem::*value;
};
const IntColumn kRates[] = {{cRi1, &HinBookItem::ri1}, {cRi2, &HinBookItem::ri2}};

QString labelOf(int column) {
    return QString::fromUtf16(sheetColumn(column).header);
}
QString fieldOf(int column) {
    return QString::fromUtf16(sheetColumn(column).field);
}

}  // namespace

// The import's own cursors on the item master: another window's position stays where it is.
struct HinBookImport::Tables {
    // The fields are looked up once here, after the tables are open, so that reading a whole class
    // does not search for them by name on every row.
    explicit Tables(TFrmDbm& dbm) : hin(dbm.DbHin, u"M10HINMEI.DB"_s), bun(dbm.DbHin, u"M9HIMST.DB"_s) {
        hin.Open();
        bun.Open();
        for (const TextColumn& c : kTexts) texts.push_back(&hin.FieldByName(fieldOf(c.column)));
        for (const AmountColumn& c : kAmounts) amounts.push_back(&hin.FieldByName(fieldOf(c.column)));
        for (const IntColumn& c : kRates) rates.push_back(&hin.FieldByName(fieldOf(c.column)));
        code = &hin.FieldByName(u"fCD"_s);
        kind = &hin.FieldByName(u"fHinsyu"_s);
    }
    db::Table hin, bun;
    // The item fields in the order of the column tables, looked up once.
    std::vector<db::Field*> texts, amounts, rates;
    db::Field *code = nullptr, *kind = nullptr;
    // The stored items of the class being checked, read in one walk.
    int cachedClass = -1, cachedClassKind = 0;
    // ParseItemRow uses this only while cachedClass equals the sheet's class; itemSheet fills it
    // before its rows and empties it after them.
    std::unordered_map<int, std::pair<HinBookItem, bool>> stored;  // code -> (item, kind null)
    // The stored item that the last successful lookup found. A code that is not found leaves the
    // earlier item here, so test the lookup's result before using it.
    HinBookItem current;
    bool currentKindNull = false;
};

HinBookImport::HinBookImport(TFrmDbm& dbm) : mDbm(dbm), mT(std::make_unique<Tables>(dbm)) {}
HinBookImport::~HinBookImport() = default;

db::Table& HinBookImport::TblHin() {
    return mT->hin;
}
db::Table& HinBookImport::TblBun() {
    return mT->bun;
}

// Reads the row the cursor stands on and does not move it. Texts are trimmed so that blanks around
// a stored text do not count as an edit when DiffItem compares it.
HinBookItem HinBookImport::stored() {
    HinBookItem item;
    item.code = mT->code->AsInteger();
    for (size_t i = 0; i < std::size(kTexts); ++i)
        item.*kTexts[i].value = mT->texts[i]->AsString().trimmed();
    for (size_t i = 0; i < std::size(kAmounts); ++i)
        amountOf(item, kAmounts[i].column) = Currency::fromDouble(mT->amounts[i]->AsFloat());
    item.hinsyu = mT->kind->AsInteger();
    for (size_t i = 0; i < std::size(kRates); ++i) item.*kRates[i].value = mT->rates[i]->AsInteger();
    return item;
}

// Moves the cursor to the code and loads `current` and its null flag from that row. An AppError is
// answered like a missing code.
bool HinBookImport::LocateHin(int code) {
    try {
        if (!mT->hin.FindKey({code})) return false;
        mT->current = stored();
        mT->currentKindNull = mT->hin.FieldByName(u"fHinsyu"_s).IsNull();
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// Moves the class cursor, so read the fields of a class located earlier before calling this.
int HinBookImport::classKind(int sheetClass) {
    try {
        if (mT->bun.FindKey({sheetClass})) return mT->bun.FieldByName(u"fHinsyu"_s).AsInteger();
    } catch (const AppError&) {
    }
    return 0;
}

// Stops at the first rule that fails and returns false with errField and message set; record may
// then be half filled. The code is handed out as soon as it parses, so the caller can say which
// item an error belongs to. On the way it looks the item up and leaves it in `current` for
// DiffItem.
bool HinBookImport::ParseItemRow(int sheetClass, const QString& codeText,
                                 const std::vector<xls::ReadCell>& values, int& code,
                                 bool& hasData, HinBookItem& record, QString& errField,
                                 QString& message) {
    const std::optional<int> parsed = TextToInt(codeText.trimmed());
    if (!parsed) {
        code = 0;
        errField = u"コード"_s;
        message = u"コードが数値ではありません。（入力="_s + codeText + u"）"_s;
        return false;
    }
    code = *parsed;
    // A code is the class times 1000 plus the item number: 12034 / 1000 is 12, so it belongs on
    // the sheet of class 12 as item 34.
    if (code / 1000 != sheetClass) {
        errField = u"分類"_s;
        message = u"コードの分類とシート分類が一致しません。"_s;
        return false;
    }
    hasData = !IsAllBlank(values);
    // A check reads each class's items in one walk; the apply pass finds each by its key.
    bool exists = false;
    if (mT->cachedClass == sheetClass) {
        const auto it = mT->stored.find(code);
        exists = it != mT->stored.end();
        if (exists) mT->current = it->second.first, mT->currentKindNull = it->second.second;
    } else {
        exists = LocateHin(code);
    }
    // Null for a new item. The range and sign rules below ask it whether an unusual value is
    // already stored in the same column.
    const HinBookItem* old = exists ? &mT->current : nullptr;
    const int classKind =
        mT->cachedClass == sheetClass ? mT->cachedClassKind : this->classKind(sheetClass);
    // Kind, rates and signs never refuse what is stored already: a legal master re-imports.
    const xls::ReadCell& kindCell = values[cHinsyu];
    record.kindGiven = !VarToTrimStr(kindCell).isEmpty();
    if (record.kindGiven) {
        if (!ParseIntCell(kindCell, u"品種"_s, record.hinsyu, message)) {
            errField = u"品種"_s;
            return false;
        }
        const int k = record.hinsyu;
        // A kind of 50 is refused for a new item but accepted when the stored item already has 50.
        // Zero is accepted in both cases.
        if (k != 0 && (k < 100 || k > 9900) && !(old && old->hinsyu == k)) {
            errField = u"品種"_s;
            message = u"品種は 0 または 100～9900 の範囲で入力してください。"_s;
            return false;
        }
    } else {
        // A blank kind takes the stored one, or the class's kind when the item is new or its kind
        // is null. kindGiven stays false, so DiffItem does not see this as a change, while an
        // insert still writes the value.
        record.hinsyu = old && !mT->currentKindNull ? old->hinsyu : classKind;
    }
    for (const TextColumn& c : kTexts) {
        const QString text = VarToTrimStr(values[size_t(c.column)]);
        if (!CheckAnsiLength(text, sheetColumn(c.column).limit, labelOf(c.column), message)) {
            errField = labelOf(c.column);
            return false;
        }
        record.*c.value = text;
    }
    for (const AmountColumn& c : kAmounts) {
        const std::optional<Currency> v = CellAmount(values[size_t(c.column)]);
        errField = labelOf(c.column);
        if (!v) {
            message = errField + u"：数値として解釈できません"_s;
            return false;
        }
        // An amount of -5 passes only if this same column already holds -5. The comparison uses
        // the value as read, before any rounding.
        if (*v < Currency() && !(old && amountOf(*old, c.column) == *v)) {
            message = errField + u"：マイナスは入力できません"_s;
            return false;
        }
        amountOf(record, c.column) = *v;
    }
    for (const IntColumn& c : kRates) {
        errField = labelOf(c.column);
        if (!ParseIntCell(values[size_t(c.column)], errField, record.*c.value, message))
            return false;
        const int v = record.*c.value;
        if ((v < 0 || v > 999) && !(old && old->*c.value == v)) {
            message = errField + u"は 0～999 の範囲で入力してください。"_s;
            return false;
        }
    }
    // The loops above set errField ahead of their checks, so it has to be emptied once all of them
    // have passed.
    errField.clear();
    record.code = code;
    return true;
}

// Valid only right after a lookup that found the item, since it compares with `current` and does
// not check which code that is.
bool HinBookImport::DiffItem(const HinBookItem& record) {
    const HinBookItem& old = mT->current;
    for (const TextColumn& c : kTexts)
        if (record.*c.value != old.*c.value) return true;
    for (const AmountColumn& c : kAmounts)
        if (amountOf(record, c.column) != amountOf(old, c.column))
            return true;
    for (const IntColumn& c : kRates)
        if (record.*c.value != old.*c.value) return true;
    // A blank kind cell is no change. A given kind over a null one is a change even if both
    // integers are equal, so that the null gets replaced.
    return record.kindGiven && (record.hinsyu != old.hinsyu || mT->currentKindNull);
}

namespace {

// Writes the fields of the record into the row being edited: all of them, or those that
// differ from `old`; amounts rounded to their column.
void putFields(db::Table& t, const HinBookItem& record, const HinBookItem* old, bool kindNull) {
    // The row must already be in Append or Edit. With `old` given, only differing fields are set,
    // which keeps rounding away from amounts nobody edited: a stored tanka of 12.34 survives a
    // change of name, though a new tanka is rounded to one decimal.
    for (const TextColumn& c : kTexts)
        if (!old || record.*c.value != old->*c.value)
            t.FieldByName(fieldOf(c.column)).SetAsString(record.*c.value);
    for (const AmountColumn& c : kAmounts)
        if (!old || amountOf(record, c.column) != amountOf(*old, c.column))
            t.FieldByName(fieldOf(c.column))
                .SetAsFloat(RoundCurrencyDecimals(c.decimals, amountOf(record, c.column)).toDouble());
    for (const IntColumn& c : kRates)
        if (!old || record.*c.value != old->*c.value)
            t.FieldByName(fieldOf(c.column)).SetAsInteger(record.*c.value);
    if (!old || (record.kindGiven && (kindNull || record.hinsyu != old->hinsyu)))
        t.FieldByName(u"fHinsyu"_s).SetAsInteger(record.hinsyu);
}

}  // namespace

void HinBookImport::InsertItem(int code, const HinBookItem& record) {
    db::Table& t = mT->hin;
    t.Append();
    // putFields leaves the key alone, so an insert sets it here.
    t.FieldByName(u"fCD"_s).SetAsInteger(code);
    putFields(t, record, nullptr, false);
    t.Post();
}

void HinBookImport::UpdateItem(int code, const HinBookItem& record) {
    // Locating again reloads `current` from the table, so the fields are compared with the row as
    // it is now and not as the check saw it. A code that is no longer found is passed over.
    if (!LocateHin(code)) return;
    db::Table& t = mT->hin;
    t.Edit();
    putFields(t, record, &mT->current, mT->currentKindNull);
    t.Post();
}

void HinBookImport::DeleteItem(int code) {
    // The deletion below is given only the cursor, so the cursor has to stand on the item first.
    if (!LocateHin(code)) return;
    // A set takes its rows with it, a child leaves the sets it was in.
    HinDelKeepSets(mDbm, mT->hin);
}

bool HinBookImport::LocateBun(int code) {
    try {
        // The Active() test comes first, so a table that is not open answers false without a
        // search.
        return mT->bun.Active() && mT->bun.FindKey({code});
    } catch (const AppError&) {
        return false;
    }
}

namespace {

void putClass(db::Table& t, const QString& name, const QString& kindText) {
    t.FieldByName(u"fMei"_s).SetAsString(name);
    // A blank kind, which does not parse as a number, is stored as 0.
    t.FieldByName(u"fHinsyu"_s).SetAsInteger(TextToInt(kindText).value_or(0));
}

}  // namespace

// Also false for a class that is not there, so the caller must test for a new class itself. When
// the class is found, the cursor is left on it.
bool HinBookImport::DiffBun(int code, const QString& name, const QString& kindText) {
    if (!LocateBun(code)) return false;
    db::Table& t = mT->bun;
    return t.FieldByName(u"fMei"_s).AsString().trimmed() != name.trimmed() ||
           t.FieldByName(u"fHinsyu"_s).AsString().trimmed() != kindText.trimmed();
}

void HinBookImport::AppendBun(int code, const QString& name, const QString& kindText) {
    db::Table& t = mT->bun;
    t.Append();
    t.FieldByName(u"fCD"_s).SetAsInteger(code);
    putClass(t, name, kindText);
    t.Post();
}

void HinBookImport::UpdateBun(int code, const QString& name, const QString& kindText) {
    if (!LocateBun(code)) return;
    db::Table& t = mT->bun;
    t.Edit();
    putClass(t, name, kindText);
    t.Post();
}

// The AppError ends here, so one class that cannot be deleted does not stop the other changes of
// ApplyWorkbook.
void HinBookImport::DeleteBun(int code) {
    try {
        if (LocateBun(code)) mT->bun.Delete();
    } catch (const AppError&) {
        // A class that cannot go stays; its items were never touched.
    }
}

void HinBookImport::addError(int bunrui, int seq, int code, const QString& field,
                             const QString& message) {
    mErrors.push_back({TImportKind::ikError, bunrui, seq, code, field, message});
}

int HinBookImport::ClassErrorCount() const {
    int n = 0;
    for (const TImportItem& e : mErrors) n += e.BunruiCD == 0;
    return n;
}

// Reads code, kind and name from columns A to C, starting below the first row. The list ends at
// the first row where both A and C are blank; a kind alone in B does not keep it going.
void HinBookImport::classSheet(const xls::ReadSheet& sheet) {
    for (int row = 1;; ++row) {
        const QString a = VarToTrimStr(sheet.at(row, 0));
        const QString b = VarToTrimStr(sheet.at(row, 1));
        const QString c = VarToTrimStr(sheet.at(row, 2));
        if (a.isEmpty() && c.isEmpty()) break;
        std::optional<int> code = TextToInt(a);
        if (!code) code = TextToInt(b);
        if (!code) continue;
        ++FCheckedCount;
        ++FBunCheckedCount;
        if (*code < 1 || *code > 90) {
            addError(0, 0, *code, u"コード"_s, u"コードは 1～90 の範囲で入力してください。"_s);
            continue;
        }
        // A blank kind counts as 0. The range rule below then lets it through only for a class
        // that already stores 0.
        const std::optional<int> kind = b.isEmpty() ? std::optional<int>(0) : TextToInt(b);
        if (!kind) {
            addError(0, 0, *code, u"品種"_s, u"品種が数値ではありません。（入力="_s + b + u"）"_s);
            continue;
        }
        const bool exists = LocateBun(*code);
        // A code with neither kind nor name asks for the class to be deleted. This has to come
        // before the range rule, which would refuse the blank kind as 0.
        if (c.isEmpty() && b.isEmpty()) {
            if (exists) {
                ++FChangeCount;
                mActions.push_back({TImportKind::ikDelete, *code, {}, {}, {}, true});
            }
            continue;
        }
        // Reads from the row that LocateBun above found, so nothing in between may move the class
        // cursor.
        const bool storedKind =
            exists && mT->bun.FieldByName(u"fHinsyu"_s).AsInteger() == *kind;
        if ((*kind < 100 || *kind > 9900) && !storedKind) {
            addError(0, 0, *code, u"品種"_s, u"品種は 100～9900 の範囲で入力してください。"_s);
            continue;
        }
        QString message;
        if (!CheckAnsiLength(c, 100, u"名称"_s, message)) {
            addError(0, 0, *code, u"名称"_s, message);
            continue;
        }
        if (!exists) {
            ++FChangeCount;
            mActions.push_back({TImportKind::ikInsert, *code, {}, c, b, true});
        } else if (DiffBun(*code, c, b)) {
            ++FChangeCount;
            mActions.push_back({TImportKind::ikUpdate, *code, {}, c, b, true});
        }
    }
}

// Loads the class's stored items, judges the rows against them and queues the differences. A
// stored item that the sheet does not list stays as it is: a deletion needs a row that has the
// code and nothing else.
void HinBookImport::itemSheet(const xls::ReadSheet& sheet, int sheetClass) {
    // The class's stored items in one walk of the key range.
    mT->stored.clear();
    db::Table& t = mT->hin;
    // For class 12 the range runs from 12000 to 12999.
    t.SetRange({sheetClass * 1000}, {sheetClass * 1000 + 999});
    for (t.First(); !t.Eof(); t.Next()) mT->stored[mT->code->AsInteger()] = {stored(), mT->kind->IsNull()};
    // Lifts the range again so that later searches by key reach the other classes.
    t.CancelRange();
    // From here on ParseItemRow takes its items from the map, so the map has to be complete by
    // now.
    mT->cachedClass = sheetClass;
    mT->cachedClassKind = classKind(sheetClass);
    std::vector<xls::ReadCell> values(cColumnCount);
    // The index the next row must have. With rows 1, 2 and 4 in the sheet, reading ends at the gap
    // and row 4 is not looked at.
    int expected = 1;
    for (const xls::ReadSheet::Row& row : sheet.rows) {
        if (row.index < 1) continue;
        if (row.index != expected++) break;  // a row with nothing in it: its code is blank
        // A row whose first cell lies right of column A has no code, and that ends the sheet just
        // as an empty code does.
        const QString codeText = row.cells.empty() || row.cells.front().first != 0
                                     ? QString()
                                     : VarToTrimStr(row.cells.front().second);
        if (codeText.isEmpty()) break;
        ++FCheckedCount;
        ++FHinCheckedCount;
        // The vector is reused from row to row; without clearing it, a cell absent from this row
        // would keep the value of the row before.
        for (xls::ReadCell& v : values) v = {};
        for (const auto& [col, cell] : row.cells)
            if (col >= 1 && col <= cColumnCount) values[size_t(col - 1)] = cell;
        // Item number 000 is no item: passed over without a word.
        if (const std::optional<int> c = TextToInt(codeText); c && *c > 0 && *c % 1000 == 0)
            continue;
        int code = 0;
        bool hasData = false;
        HinBookItem record;
        QString field, message;
        if (!ParseItemRow(sheetClass, codeText, values, code, hasData, record, field, message)) {
            // A code that was read places the error by its own digits, 12034 as class 12 and item
            // 34. Without one, the error goes to the sheet's class with item 0.
            if (code > 0)
                addError(code / 1000, code % 1000, code, field, message);
            else
                addError(sheetClass, 0, 0, field, message);
            continue;
        }
        // Data with a new code is an insert, data that differs an update, a blank row with a
        // stored code a delete; a blank row with an unknown code does nothing. DiffItem can rely
        // on `current` here because ParseItemRow has just set it for this code.
        const bool exists = mT->stored.count(code) != 0;
        if (hasData && !exists) {
            ++FChangeCount;
            mActions.push_back({TImportKind::ikInsert, code, record, {}, {}, false});
        } else if (hasData && DiffItem(record)) {
            ++FChangeCount;
            mActions.push_back({TImportKind::ikUpdate, code, record, {}, {}, false});
        } else if (!hasData && exists) {
            ++FChangeCount;
            mActions.push_back({TImportKind::ikDelete, code, {}, {}, {}, false});
        }
    }
    // Ends the use of the map, so a later ParseItemRow call looks the item up in the table again.
    mT->cachedClass = -1;
    mT->stored.clear();
}

void HinBookImport::RunCheck(const QString& fileName, const std::function<void(int)>& progress,
                             BusyWait* wait) {
    // Run before the check, so results do not add up over several files, and again when reading
    // fails.
    const auto forget = [this] {
        mErrors.clear();
        mActions.clear();
        FCheckedCount = FBunCheckedCount = FHinCheckedCount = FChangeCount = 0;
    };
    forget();
    if (progress) progress(0);
    // One sheet at a time: a sheet's cells are let go once it is checked. A file refused part
    // way leaves no half check behind.
    int done = 0;
    try {
        xls::ForEachSheet(
            fileName,
            [&](xls::ReadSheet& sheet, int count) {
                // A sheet whose name is neither kind is skipped but still counts towards the
                // progress.
                const HinSheetName n = ParseClassSheetName(sheet.name);
                if (n.kind == HinSheetName::Classes) {
                    classSheet(sheet);
                } else if (n.kind == HinSheetName::Items) {
                    if (n.classNo < 1 || n.classNo > 90)
                        addError(n.classNo, 0, 0, u"シート名"_s,
                                 u"シート名の分類は 1～90 の範囲で入力してください。"_s);
                    else
                        itemSheet(sheet, n.classNo);
                }
                ++done;
                // Sheet 3 of 8 gives 37.5, reported as 38.
                if (progress) progress(int(std::lround(double(done) * 100 / double(count))));
            },
            wait);
    } catch (...) {
        forget();
        throw;
    }
    if (progress) progress(100);
}

// Carries out the changes in the order the check queued them. It does not look at mErrors: a row
// in error queued nothing and stays as stored, while the other rows are written. A caller that
// wants all or none of the workbook has to ask Errors() first.
void HinBookImport::ApplyWorkbook() {
    db::Transaction tx(mDbm.DbHin);
    for (const Action& a : mActions) {
        if (a.isClass) {
            if (a.kind == TImportKind::ikInsert)
                AppendBun(a.code, a.name, a.kindText);
            else if (a.kind == TImportKind::ikUpdate)
                UpdateBun(a.code, a.name, a.kindText);
            else
                DeleteBun(a.code);
        } else if (a.kind == TImportKind::ikInsert) {
            InsertItem(a.code, a.item);
        } else if (a.kind == TImportKind::ikUpdate) {
            UpdateItem(a.code, a.item);
        } else {
            DeleteItem(a.code);
        }
    }
    // Reached only when no change raised; an exception above leaves the function without
    // committing.
    tx.Commit();
}

}  // namespace qe
