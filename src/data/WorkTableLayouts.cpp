// Layouts of the estimate work tables, copy buffers, import staging tables and the shared
// tables of the work folder.
#include "data/LayoutFields.h"
#include "data/TableLayouts.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

using namespace layout;

namespace {

// Table A: the estimate header (114 fields). Fields 48 to 65 are the amount run.
void addHeaderFields(TableDef& def) {
    auto& f = def.fields;
    // This assignment replaces the whole list, so it has to come before the appends. It gives
    // fields 1 to 28. fZSyori and fZHasu are one-character text although they hold codes;
    // ReadHeaderAmounts converts them to numbers.
    f = {
        alpha(u"fMisNo"_s, 12), alpha(u"fNengo1"_s, 4),  shortInt(u"fYY1"_s),
        shortInt(u"fWa1"_s),    shortInt(u"fMM1"_s),     shortInt(u"fDD1"_s),
        alpha(u"fNengo2"_s, 4), shortInt(u"fYY2"_s),     shortInt(u"fWa2"_s),
        shortInt(u"fMM2"_s),    shortInt(u"fDD2"_s),     alpha(u"fTeiCD"_s, 4),
        alpha(u"fTei1"_s, 64),  alpha(u"fTei2"_s, 64),   alpha(u"fHKu"_s, 1),
        shortInt(u"fTRitsu"_s), shortInt(u"fHasu"_s),    alpha(u"fJyo1"_s, 10),
        alpha(u"fKMei"_s, 64),  alpha(u"fKBasyo"_s, 64), alpha(u"fTanCD"_s, 3),
        alpha(u"fTMei"_s, 20),  alpha(u"fPHyo"_s, 1),    alpha(u"fHyodai"_s, 14),
        alpha(u"fJyuKu"_s, 1),  alpha(u"fZSyori"_s, 1),  shortInt(u"fZRitsu"_s),
        alpha(u"fZHasu"_s, 1),
    };
    // Starts at 2 because fJyo1 already stands among the fields above, as field 18. These five are
    // fields 29 to 33.
    for (int i = 2; i <= 6; ++i) f.push_back(alpha(numbered(u"fJyo"_s, i), 10));
    f.insert(f.end(), {
                          alpha(u"fKigen"_s, 64),
                          alpha(u"fBikou"_s, 64),
                          alpha(u"fGaiyo"_s, 64),
                          alpha(u"fHarai"_s, 64),
                          alpha(u"fKeiCD"_s, 1),
                          alpha(u"fKeisyo"_s, 6),
                          alpha(u"fKeiKu"_s, 1),
                          alpha(u"fMemo"_s, 64),
                      });
    for (int i = 1; i <= 5; ++i) f.push_back(alpha(numbered(u"fRoumu"_s, i), 6));
    // Field 47, the last before the amount run. AmountRunStart finds the run by the name fKin, so
    // for this table it returns the zero-based index 47.
    f.push_back(alpha(u"fSeiMei"_s, 42));
    // The amount run: total and cost as money, then material, labour, expenses, other and
    // other 1 to 4, each amount then cost.
    f.push_back(money(u"fKin"_s));
    f.push_back(money(u"fGenka"_s));
    // These sixteen with fKin and fGenka make up the 18 of kAmountFieldCount. Lines and
    // construction items name their fields differently, so the runs correspond by position only:
    // fRKin here, fRoumu in the lines and fTRou in the items are each the fifth of their run. A
    // field added, dropped or swapped in one run must be changed alike in the other two.
    for (const auto* name : {u"fZai", u"fZGen", u"fRKin", u"fRGen", u"fKKin", u"fKGen", u"fTa0Kin",
                             u"fTa0Gen", u"fTa1Kin", u"fTa1Gen", u"fTa2Kin", u"fTa2Gen", u"fTa3Kin",
                             u"fTa3Gen", u"fTa4Kin", u"fTa4Gen"})
        f.push_back(number(QString::fromUtf16(name)));
    // The run has ended, so fields from here on are outside the totals taken by position. fZei is
    // the tax total that CalcHeaderTax uses when the tax stands in the lines.
    f.insert(f.end(), {
                          number(u"fZei"_s),
                          number(u"fBuKin"_s),
                          number(u"fBuGen"_s),
                          number(u"fID"_s),
                          alpha(u"fPPatNo"_s, 1),
                          alpha(u"fZPatNo"_s, 1),
                          alpha(u"fGPatNo"_s, 1),
                          alpha(u"fMisNo2"_s, 25),
                          alpha(u"fPass"_s, 255),
                          shortInt(u"fSyaCD"_s),
                      });
    for (int i = 1; i <= 10; ++i) f.push_back(logical(numbered(u"fPPatS"_s, i)));
    // Fields 86 to 114. fSouKin, the gross of an estimate whose prices include tax, is field 91
    // and so not part of the amount run; code that copies only the run leaves it behind.
    f.insert(f.end(),
             {
                 alpha(u"fTAdd1"_s, 64),   alpha(u"fTAdd2"_s, 64),    alpha(u"fTTel1"_s, 15),
                 alpha(u"fTTel2"_s, 15),   alpha(u"fTYubin"_s, 8),    number(u"fSouKin"_s),
                 number(u"fZenSei"_s),     number(u"fNyukin"_s),      timestamp(u"fCrDate"_s),
                 timestamp(u"fEdDate"_s),  timestamp(u"fPrDate"_s),   shortInt(u"fNyuKu"_s),
                 number(u"fBuKin2"_s),     number(u"fBuGen2"_s),      shortInt(u"fGrpCD"_s),
                 alpha(u"fGrpMei"_s, 64),  alpha(u"fYusen"_s, 1),     number(u"fTeiKin"_s),
                 alpha(u"fTanKu"_s, 1),    shortInt(u"fKinHa"_s),     shortInt(u"fTaniPer"_s),
                 alpha(u"fRekiKu"_s, 1),   alpha(u"fPrtOp"_s, 15),    longInt(u"fPrtColor1"_s),
                 longInt(u"fPrtColor2"_s), timestamp(u"fInstDate"_s), alpha(u"fTTel"_s, 15),
                 alpha(u"fTMail"_s, 32),   shortInt(u"fPrtInd"_s),
             });
}

// Kept apart from the fields because the import staging table takes the header's fields but not
// these secondary indexes. IX1 orders by year, month and day and passes over fWa1, which stands
// between them in the record.
void addHeaderIndexes(TableDef& def) {
    def.primaryKey = key(u"fMisNo"_s);
    def.indexes = {index(u"IX1"_s, u"fYY1;fMM1;fDD1"_s), index(u"fTanCD"_s, u"fTanCD"_s),
                   index(u"fTeiCD"_s, u"fTeiCD"_s)};
}

// Table B: the lines (71 fields). Fields 20 to 37 are the amount run; its first field is text.
void addLineFields(TableDef& def) {
    auto& f = def.fields;
    // Fields 1 to 20. Quantities, unit price, unit cost and amount (fMSu, fGSu, fMTan, fMGen,
    // fKin) are text of limited width, so a value has to be formatted and must fit before it is
    // stored. fKin closes this list and opens the amount run, at zero-based index 19.
    f = {
        alpha(u"fMisNo"_s, 12), shortInt(u"fKouNo"_s),   shortInt(u"fGyoNo"_s),
        alpha(u"fHinCD"_s, 16), shortInt(u"fGyoKu"_s),   shortInt(u"fHinsyu"_s),
        longInt(u"fSHin"_s),    alpha(u"fHinban"_s, 64), alpha(u"fMei"_s, 80),
        alpha(u"fMSu"_s, 11),   alpha(u"fGSu"_s, 11),    alpha(u"fTani"_s, 4),
        number(u"fKake"_s),     alpha(u"fMTan"_s, 13),   number(u"fMasTan"_s),
        alpha(u"fMGen"_s, 13),  number(u"fMasGen"_s),    number(u"fMKake1"_s),
        number(u"fMKake2"_s),   alpha(u"fKin"_s, 15),
    };
    // Fields 21 to 37, seventeen names that complete the run begun by fKin. They must stay
    // numeric, since AmountRunStart accepts text in the first field only and would otherwise
    // return -1 for the lines.
    for (const auto* name :
         {u"fGen", u"fZai", u"fZGen", u"fRoumu", u"fRGen", u"fKeihi", u"fKGen", u"fEKei", u"fEGen",
          u"fEKei1", u"fEGen1", u"fEKei2", u"fEGen2", u"fEKei3", u"fEGen3", u"fEKei4", u"fEGen4"})
        f.push_back(number(QString::fromUtf16(name)));
    // Fields 38 to 59. The last, fKaMei0, is followed directly by fKaMei1 to fKaMei5 from the loop
    // below, so the six stand side by side as fields 59 to 64.
    f.insert(f.end(), {
                          alpha(u"fBikou"_s, 30),  shortInt(u"fRitsu1"_s),  shortInt(u"fRitsu2"_s),
                          shortInt(u"fKake1"_s),   alpha(u"fTanStr"_s, 12), alpha(u"fKinStr"_s, 12),
                          shortInt(u"fHikCD"_s),   shortInt(u"fHatCD"_s),   alpha(u"fURL"_s, 128),
                          blob(u"fImage"_s),       number(u"fRouTan"_s),    number(u"fRouGen"_s),
                          number(u"fSouTan"_s),    number(u"fSouKin"_s),    timestamp(u"fDate"_s),
                          number(u"fMKake3"_s),    number(u"fMKake4"_s),    number(u"fMKake5"_s),
                          alpha(u"fTiiki"_s, 20),  number(u"fHokyu"_s),     alpha(u"fBikou2"_s, 30),
                          alpha(u"fKaMei0"_s, 32),
                      });
    for (int i = 1; i <= 5; ++i) f.push_back(alpha(numbered(u"fKaMei"_s, i), 32));
    f.insert(f.end(), {
                          alpha(u"fExpCD1"_s, 32),
                          alpha(u"fExpCD2"_s, 18),
                          number(u"fTeiTan"_s),
                          number(u"fTeiKin"_s),
                          number(u"fBuKin"_s),
                          number(u"fBuGen"_s),
                          number(u"fHinSu"_s),
                      });
}

// The primary key allows a row number once within a construction item, so rows have to be moved
// out of the way before a line can take a number in use. Each secondary index begins with fMisNo
// and can be limited to one estimate. MeiIX2 and MeiIX5 leave out fKouNo and so run across all
// construction items of the estimate.
void addLineIndexes(TableDef& def) {
    def.primaryKey = key(u"fMisNo;fKouNo;fGyoNo"_s);
    def.indexes = {
        index(u"MeiIX2"_s, u"fMisNo;fHinCD"_s),
        index(u"MeiIX3"_s, u"fMisNo;fKouNo;fHinsyu;fSHin;fMTan;fMGen"_s),
        index(u"MeiIX4"_s, u"fMisNo;fKouNo;fGyoKu"_s),
        index(u"MeiIX5"_s, u"fMisNo;fHinsyu;fHinCD;fMTan;fMGen;fMei"_s, true),
    };
}

// Table C: the construction items (37 fields). Fields 5 to 22 are the amount run.
void addItemFields(TableDef& def) {
    auto& f = def.fields;
    // Four fields precede the run, so AmountRunStart returns 4 for this table.
    f = {alpha(u"fMisNo"_s, 12), shortInt(u"fKouNo"_s), shortInt(u"fFLG"_s),
         shortInt(u"fOKouNo"_s)};
    // The run under its fT names, in the same order of amount and cost as in headers and lines.
    // Its first field is a plain number here, while the header has money and the lines have text,
    // so a copy by position has to convert the value.
    for (const auto* name : {u"fTKin", u"fTGen", u"fTZai", u"fTZGen", u"fTRou", u"fTRGen", u"fTKei",
                             u"fTKGen", u"fTEKei", u"fTEGen", u"fTEKei1", u"fTEGen1", u"fTEKei2",
                             u"fTEGen2", u"fTEKei3", u"fTEGen3", u"fTEKei4", u"fTEGen4"})
        f.push_back(number(QString::fromUtf16(name)));
    // Fields 23 to 37, outside the run. As in the header, the tax (fTZei) and fTSouKin are not
    // reached by totals that go over the 18 fields.
    f.insert(f.end(), {
                          number(u"fTKake1"_s),
                          number(u"fTKake2"_s),
                          number(u"fTZei"_s),
                          shortInt(u"fPNo"_s),
                          shortInt(u"fPrtCD"_s),
                          number(u"fRouTan"_s),
                          number(u"fRouGen"_s),
                          shortInt(u"fLayout"_s),
                          number(u"fTSouKin"_s),
                          number(u"fTNyukin"_s),
                          number(u"fTKakeF1"_s),
                          number(u"fTKakeF2"_s),
                          number(u"fTTeiKin"_s),
                          shortInt(u"fPrtFlg"_s),
                          logical(u"fPrtSouFlg"_s),
                      });
}

// Both secondary indexes start with fMisNo, so a search by fOKouNo or fPrtCD stays inside one
// estimate. The staging table of construction items does without them.
void addItemIndexes(TableDef& def) {
    def.primaryKey = key(u"fMisNo;fKouNo"_s);
    def.indexes = {index(u"KbnIX2"_s, u"fMisNo;fOKouNo"_s),
                   index(u"KbnIX3"_s, u"fMisNo;fPrtCD"_s, true)};
}

// Table D.
TableDef memoTable(const QString& fileName) {
    // Used for the work table and for its staging twin, so a change here alters both. The key
    // admits one memo for each page number of an estimate.
    auto def = table(fileName);
    def.fields = {alpha(u"fMisNo"_s, 12), shortInt(u"fPage"_s), memo(u"fMemo"_s)};
    def.primaryKey = key(u"fMisNo;fPage"_s);
    return def;
}

// Table H.
TableDef repNameTable(const QString& fileName) {
    // Shared by the work table and the staging table, which keeps their fields alike. Names are
    // numbered by fGyoNo within an estimate.
    auto def = table(fileName);
    def.fields = {alpha(u"fMisNo"_s, 12), shortInt(u"fGyoNo"_s), alpha(u"fName"_s, 255)};
    def.primaryKey = key(u"fMisNo;fGyoNo"_s);
    return def;
}

// Table J and the mapping it copies.
TableDef codePairTable(const QString& fileName, const QString& primaryKey) {
    // The caller chooses the key, and with it what counts as a duplicate. Keyed by fCD alone, a
    // code has one fSubCD; keyed by both fields, the pairs 5, 1 and 5, 2 can stand together.
    auto def = table(fileName);
    def.fields = {longInt(u"fCD"_s), longInt(u"fSubCD"_s)};
    def.primaryKey = key(primaryKey);
    return def;
}

}  // namespace

TableDef LayoutKen() {
    auto def = table(u"M10KENMEI.DB"_s);
    addHeaderFields(def);
    addHeaderIndexes(def);
    return def;
}

// Built by the same two helpers as LayoutKen, so both tables agree field by field. A field added
// for the header alone would break copies by position between them.
TableDef LayoutWKen() {
    auto def = table(u"M10WKEN.DB"_s);
    addHeaderFields(def);
    addHeaderIndexes(def);
    return def;
}

TableDef LayoutMei() {
    auto def = table(u"M9MEISAI.DB"_s);
    addLineFields(def);
    addLineIndexes(def);
    return def;
}

// The copy buffer has the fields and key of the lines table, including fMisNo, fKouNo and fGyoNo,
// so lines put into it must still differ in those three.
TableDef LayoutWMei() {
    auto def = table(u"M9WMEI.DB"_s);
    addLineFields(def);
    addLineIndexes(def);
    return def;
}

TableDef LayoutKbn() {
    auto def = table(u"M10KBN.DB"_s);
    addItemFields(def);
    addItemIndexes(def);
    return def;
}

// Takes fields and indexes from the helpers of LayoutKbn; change those and not one of the two
// tables.
TableDef LayoutWKbn() {
    auto def = table(u"M10WKBN.DB"_s);
    addItemFields(def);
    addItemIndexes(def);
    return def;
}

TableDef LayoutMem() {
    return memoTable(u"M9memo.db"_s);
}

// Table E: one row per column of a display pattern.
TableDef LayoutGrd() {
    auto def = table(u"M7Grid.DB"_s);
    // fPHyo is a short integer here but one-character text in the header, so code that selects a
    // pattern by the header's value has to convert it.
    def.fields = {
        alpha(u"fMisNo"_s, 12),  shortInt(u"fPHyo"_s),  shortInt(u"fNo"_s),
        alpha(u"fFldName"_s, 8), shortInt(u"fWidth"_s), logical(u"fRead"_s),
        longInt(u"fCColor"_s),   longInt(u"fFColor"_s), shortInt(u"fTAlign"_s),
    };
    // fNo numbers the columns within a pattern, so each pattern of an estimate has its own
    // sequence.
    def.primaryKey = key(u"fMisNo;fPHyo;fNo"_s);
    return def;
}

// Table F. fDateTime follows the builder's fields: the estimate file carries it in its
// save-history records, so the table must hold it.
TableDef LayoutMLog() {
    auto def = table(u"M10MisLog.db"_s);
    def.fields = {
        alpha(u"fMisNo"_s, 12),    timestamp(u"fSaveDate"_s),  timestamp(u"fEndDate"_s),
        alpha(u"fPCName"_s, 64),   alpha(u"fOldFName"_s, 128), logical(u"fKenEdit"_s),
        logical(u"fMeiEdit"_s),    alpha(u"fOldMisKu"_s, 1),   alpha(u"fNewMisKu"_s, 1),
        alpha(u"fPrtMis"_s, 64),   alpha(u"fPrtTa"_s, 64),     number(u"fSaveKin"_s),
        timestamp(u"fDateTime"_s),
    };
    // The save time is a timestamp, so several saves on one day are separate records; two records
    // of one estimate with an equal fSaveDate would collide.
    def.primaryKey = key(u"fMisNo;fSaveDate"_s);
    return def;
}

// Table G: print copy of the lines (52 fields); the six font groups go by kind, not by group.
TableDef LayoutPMei() {
    auto def = table(u"M10PrtMei.DB"_s);
    auto& f = def.fields;
    // Fields 1 to 26, a selection from the lines with fMei2 and fMei3 added. The positions differ
    // from the lines table, so values have to be carried over by name. fKin is present, but no
    // amount run follows it.
    f = {
        alpha(u"fMisNo"_s, 12),  shortInt(u"fKouNo"_s),   shortInt(u"fGyoNo"_s),
        alpha(u"fHinCD"_s, 16),  shortInt(u"fGyoKu"_s),   shortInt(u"fHinsyu"_s),
        alpha(u"fHinban"_s, 64), alpha(u"fMei"_s, 80),    alpha(u"fMei2"_s, 80),
        alpha(u"fMei3"_s, 80),   alpha(u"fMSu"_s, 11),    alpha(u"fGSu"_s, 11),
        alpha(u"fTani"_s, 4),    number(u"fKake"_s),      alpha(u"fMTan"_s, 13),
        alpha(u"fMGen"_s, 13),   alpha(u"fKin"_s, 15),    number(u"fGen"_s),
        alpha(u"fBikou"_s, 30),  shortInt(u"fKake1"_s),   alpha(u"fTanStr"_s, 12),
        alpha(u"fKinStr"_s, 12), shortInt(u"fHatCD"_s),   number(u"fSouTan"_s),
        number(u"fSouKin"_s),    alpha(u"fBikou2"_s, 30),
    };
    // Each loop writes one kind for all six groups, as fields 27 to 32, 33 to 38, 39 to 44 and 45
    // to 50. Group 2 therefore has its parts in fields 28, 34, 40 and 46, six apart. Merging the
    // loops would change that order.
    for (int i = 1; i <= 6; ++i) f.push_back(alpha(numbered(u"fFName"_s, i), 32));
    for (int i = 1; i <= 6; ++i) f.push_back(shortInt(numbered(u"fFSize"_s, i)));
    for (int i = 1; i <= 6; ++i) f.push_back(shortInt(numbered(u"fFStyle"_s, i)));
    for (int i = 1; i <= 6; ++i) f.push_back(shortInt(numbered(u"fOverP"_s, i)));
    f.push_back(logical(u"fMei2Flg"_s));
    f.push_back(logical(u"fMei3Flg"_s));
    def.primaryKey = key(u"fMisNo;fKouNo;fGyoNo"_s);
    // The same fields in the same order as MeiIX5 of the lines, so a pass over the print copy can
    // group lines as one over the lines does.
    def.indexes = {index(u"ix2"_s, u"fMisNo;fHinsyu;fHinCD;fMTan;fMGen;fMei"_s, true)};
    return def;
}

TableDef LayoutRep() {
    return repNameTable(u"M10RepName.DB"_s);
}

// Both fields form the key, so a code may have several partners here, unlike in the mapping that
// LayoutVtoT describes.
TableDef LayoutWVtoT() {
    return codePairTable(u"M10WVtoT.DB"_s, u"fCD;fSubCD"_s);
}

// Staging tables of the import of the sibling product's files: the estimate's layouts with
// its own fields added after them.
TableDef LayoutKKen() {
    auto def = table(u"P3KENMEI.DB"_s);
    addHeaderFields(def);
    // Added at the end as field 115, which leaves the header's 114 positions, and the amount run
    // among them, as they are in the work table.
    def.fields.push_back(shortInt(u"fTRKu"_s));
    // The key is set here because addHeaderIndexes would bring the secondary indexes along.
    def.primaryKey = key(u"fMisNo"_s);
    return def;
}

TableDef LayoutKMei() {
    auto def = table(u"P3MEISAI.DB"_s);
    addLineFields(def);
    auto& f = def.fields;
    // Field 72, the first after the 71 of the lines. Anything added for the import belongs after
    // them, so that the run still starts at index 19.
    f.push_back(shortInt(u"fTanKu"_s));
    // Starts at 2 because fMasTan without a number is already field 15 of the lines.
    for (int i = 2; i <= 5; ++i) f.push_back(number(numbered(u"fMasTan"_s, i)));
    f.insert(f.end(), {
                          number(u"fHensu"_s),
                          alpha(u"fSiyo"_s, 80),
                          longInt(u"fCKouNo"_s),
                          alpha(u"fTanMei"_s, 30),
                          alpha(u"fBuMei"_s, 30),
                          alpha(u"fFukMei"_s, 20),
                          alpha(u"fSikMei"_s, 14),
                          shortInt(u"fTHenKu"_s),
                          number(u"fTRitsu"_s),
                          shortInt(u"fGHenKu"_s),
                          number(u"fGRitsu"_s),
                          longInt(u"fZHsyCD"_s),
                          longInt(u"fHirKu"_s),
                      });
    def.primaryKey = key(u"fMisNo;fKouNo;fGyoNo"_s);
    return def;
}

TableDef LayoutKKbn() {
    auto def = table(u"P2KBN.DB"_s);
    // No fields of its own: the 37 of the construction items serve unchanged, with the primary key
    // only.
    addItemFields(def);
    def.primaryKey = key(u"fMisNo;fKouNo"_s);
    return def;
}

TableDef LayoutKRep() {
    return repNameTable(u"P2RepName.DB"_s);
}

TableDef LayoutKMem() {
    return memoTable(u"P3Memo.DB"_s);
}

// The settings record. Outside the runs that readers address by position (line colours, bold
// flags, backgrounds, fRou1..fRou5, fBunS/fBunE alternating) the order is ours.
TableDef LayoutDrv() {
    auto def = table(u"M11drv.DB"_s);
    auto& f = def.fields;
    // Defaults of new estimates.
    f = {
        shortInt(u"fZRitsu"_s),      alpha(u"fZHasu"_s, 1),       alpha(u"fZSyori"_s, 1),
        alpha(u"fNengo"_s, 4),       shortInt(u"fWa"_s),          alpha(u"fRekiKu"_s, 1),
        shortInt(u"fSyaCD"_s),       alpha(u"fHyodai1Str"_s, 14), alpha(u"fHyodai2Str"_s, 14),
        alpha(u"fHyodai3Str"_s, 14), alpha(u"fMemo1Str"_s, 16),   alpha(u"fMemo2Str"_s, 16),
    };
    // Five neighbours that are read by position, fields 13 to 17. Nothing may be put between them.
    for (int i = 1; i <= 5; ++i) f.push_back(number(numbered(u"fRou"_s, i)));
    f.insert(f.end(), {alpha(u"fYusen"_s, 1), shortInt(u"fTaniPer"_s), alpha(u"fKinHa"_s, 1)});
    // Line input.
    f.insert(f.end(), {
                          alpha(u"fSuSyo"_s, 1),
                          alpha(u"fTanSyo"_s, 1),
                          alpha(u"fSuHa"_s, 1),
                          alpha(u"fGSyori"_s, 1),
                          alpha(u"fKouRen"_s, 1),
                          alpha(u"fTaniMd"_s, 1),
                          alpha(u"fDEdit"_s, 1),
                          shortInt(u"fKakeKu"_s),
                          longInt(u"fAHinCD"_s),
                          shortInt(u"fAHsyCD"_s),
                          shortInt(u"fHaHin"_s),
                          longInt(u"fHaHinCD"_s),
                          alpha(u"fSumStr"_s, 64),
                          alpha(u"fTanStr"_s, 12),
                          alpha(u"fKinStr"_s, 12),
                      });
    for (int i = 1; i <= 6; ++i) f.push_back(shortInt(numbered(u"fTHasu"_s, i)));
    f.insert(f.end(), {memo(u"fOffHin"_s), shortInt(u"fOffHSW"_s), number(u"fFLSu1"_s),
                       number(u"fFMSu1"_s)});
    // Expense classes: fourteen code ranges, start and end alternating, then the class names.
    for (int i = 1; i <= 14; ++i) {
        // Start and end of a range are neighbours: counted from fBunS1 as 0, range i has its start
        // at 2 × (i - 1) and its end one further, so range 3 is at 4 and 5. Two separate loops
        // would break that reading.
        f.push_back(longInt(numbered(u"fBunS"_s, i)));
        f.push_back(longInt(numbered(u"fBunE"_s, i)));
    }
    for (int i = 1; i <= 4; ++i) f.push_back(alpha(numbered(u"fBunMei"_s, i), 32));
    // Display. Nine line kinds (1 to 8 and 11) per run.
    f.insert(f.end(), {alpha(u"fFName"_s, 32), shortInt(u"fFSize"_s)});
    // Three runs of nine, fields 80 to 88, 89 to 97 and 98 to 106, in which one line kind has the
    // same place in each. The number in the name is a place and not the kind: there is an fMCol9
    // but no fMCol11. A further kind needs all three loops extended.
    for (int i = 1; i <= 9; ++i) f.push_back(longInt(numbered(u"fMCol"_s, i)));
    for (int i = 1; i <= 9; ++i) f.push_back(logical(numbered(u"fMBold"_s, i)));
    for (int i = 1; i <= 9; ++i) f.push_back(longInt(numbered(u"fMBCol"_s, i)));
    f.insert(f.end(), {
                          longInt(u"fGyoFColor"_s),
                          longInt(u"fGyoBColor"_s),
                          logical(u"fGyoBold"_s),
                          longInt(u"fAColor"_s),
                          alpha(u"fHinFont"_s, 32),
                          alpha(u"fHinFSize"_s, 4),
                          alpha(u"fKenFont"_s, 32),
                          alpha(u"fKenFSize"_s, 4),
                          alpha(u"fZaiFont"_s, 32),
                          alpha(u"fZaiFSize"_s, 4),
                          longInt(u"fZaiFColor"_s),
                          longInt(u"fZaiBColor"_s),
                          longInt(u"fZaiFSColor"_s),
                          alpha(u"fCodeFont"_s, 32),
                          alpha(u"fCodeFSize"_s, 4),
                          longInt(u"fCodeFColor"_s),
                          longInt(u"fCodeBColor"_s),
                          longInt(u"fCodeFSColor"_s),
                      });
    for (int i = 1; i <= 5; ++i) f.push_back(alpha(numbered(u"fMeiPat"_s, i), 32));
    f.push_back(logical(u"fHinUBFlg"_s));
    // Other.
    f.insert(f.end(), {shortInt(u"fIniFName"_s), alpha(u"fJyun"_s, 1), longInt(u"fHyoMaxCnt"_s),
                       shortInt(u"fBkDay"_s), shortInt(u"fHikCD"_s)});
    // No primary key is set, as the table holds a single record that is read without a search.
    return def;
}

TableDef LayoutHik() {
    auto def = table(u"M9hink.DB"_s);
    // fCD is marked required because it is the whole key; name and path may stay empty.
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 32), alpha(u"fPath"_s, 255)};
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutVtoT() {
    // Keyed by fCD alone, so a code maps to exactly one fSubCD and a second row for it is refused.
    return codePairTable(u"M10VtoT.DB"_s, u"fCD"_s);
}

TableDef LayoutTaniTbl() {
    auto def = table(u"TaniTbl.db"_s);
    // fTan has the width of fTani in the lines, 4, so a unit taken from here fits into a line.
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fTan"_s, 4)};
    def.primaryKey = key(u"fCD"_s);
    return def;
}

}  // namespace qe
