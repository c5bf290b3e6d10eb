// Layouts of the masters and of the tables of an item-master folder.
#include "data/LayoutFields.h"
#include "data/TableLayouts.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

using namespace layout;

namespace {

// Remarks and line remarks share their fields; only the remark's size differs.
TableDef remarkTable(const QString& fileName, int remarkSize) {
    auto def = table(fileName);
    def.fields = {required(shortInt(u"fBikCD"_s)), alpha(u"fBikou"_s, remarkSize)};
    def.primaryKey = key(u"fBikCD"_s);
    return def;
}

}  // namespace

TableDef LayoutTis() {
    auto def = table(u"M8TIS.DB"_s);
    def.fields = {
        required(longInt(u"fTeiCD"_s)), alpha(u"fTei1"_s, 64), alpha(u"fTei2"_s, 64),
        alpha(u"fAdd1"_s, 64),          alpha(u"fAdd2"_s, 64), alpha(u"fTel1"_s, 15),
        alpha(u"fTel2"_s, 15),          alpha(u"fYubin"_s, 8), longInt(u"fTRitsu"_s),
        shortInt(u"fHasu"_s),           longInt(u"fPNo"_s),    shortInt(u"fCD2"_s),
    };
    def.primaryKey = key(u"fTeiCD"_s);
    // Rows sharing an fCD2 stand together in code order: codes 30 and 20 under 1 and code 10 under
    // 2 come out as 20, 30, 10.
    def.indexes = {index(u"ix2"_s, u"fCD2;fTeiCD"_s)};
    return def;
}

// Has the same fields and key as LayoutKom; just the file name tells the two layouts apart.
TableDef LayoutGrp() {
    auto def = table(u"M8GRP.DB"_s);
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 64)};
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutTnt() {
    auto def = table(u"M10TNT.DB"_s);
    def.fields = {required(longInt(u"fTanCD"_s)), alpha(u"fTMei"_s, 20), alpha(u"fTel"_s, 15),
                  alpha(u"fMail"_s, 32)};
    def.primaryKey = key(u"fTanCD"_s);
    return def;
}

TableDef LayoutBco() {
    return remarkTable(u"M6BCO.DB"_s, 64);
}

// The remark holds 30 characters against 64 in LayoutBco, so a text taken from that table may be
// too long for this one.
TableDef LayoutMbc() {
    return remarkTable(u"M8MBC.DB"_s, 30);
}

TableDef LayoutKom() {
    auto def = table(u"M6KOM.DB"_s);
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 64)};
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutTan() {
    auto def = table(u"M6TANI.DB"_s);
    // The size 4 equals that of fTani in LayoutHin, so a unit name from here fits an item's unit
    // field.
    def.fields = {required(shortInt(u"fCode"_s)), alpha(u"fMei"_s, 4)};
    def.primaryKey = key(u"fCode"_s);
    return def;
}

TableDef LayoutHat() {
    auto def = table(u"M6HAT.db"_s);
    // The key field has no required mark, as in LayoutSya and LayoutSet; code that goes through a
    // layout cannot take the mark for granted on a key.
    def.fields = {shortInt(u"fCD"_s), alpha(u"fMei"_s, 64)};
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutSya() {
    auto def = table(u"M10SYA.db"_s);
    def.fields = {
        shortInt(u"fCD"_s),    alpha(u"fMei1"_s, 32), alpha(u"fMei2"_s, 32), alpha(u"fMei3"_s, 32),
        alpha(u"fAdd1"_s, 32), alpha(u"fAdd2"_s, 32), alpha(u"fTel1"_s, 15), alpha(u"fTel2"_s, 15),
        alpha(u"fYubin"_s, 8), alpha(u"fMail"_s, 32), alpha(u"fURL"_s, 128), alpha(u"fTNo"_s, 48),
    };
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutKis() {
    auto def = table(u"M9KIS.DB"_s);
    def.fields = {
        required(shortInt(u"fCD1"_s)),
        required(longInt(u"fCD2"_s)),
        alpha(u"fMei"_s, 14),
        required(shortInt(u"fSyuTai"_s)),
        shortInt(u"fHSyuS"_s),
        shortInt(u"fHSyuE"_s),
        longInt(u"fHinS1"_s),
        longInt(u"fHinE1"_s),
        longInt(u"fHinS2"_s),
        longInt(u"fHinE2"_s),
        alpha(u"fSiki1"_s, 36),
        shortInt(u"fMaru1"_s),
        alpha(u"fSiki2"_s, 36),
        shortInt(u"fMaru2"_s),
        required(shortInt(u"fKeiKu"_s)),
        shortInt(u"fKeiKu2"_s),
    };
    // The pair is the key, so one fCD2 may occur again under another fCD1, and a lookup of a
    // single row needs both values.
    def.primaryKey = key(u"fCD1;fCD2"_s);
    return def;
}

TableDef LayoutFuk() {
    auto def = table(u"M9FUK.DB"_s);
    // fSiki1 and fSiki2 hold 60 characters here but 36 in LayoutKis, so a text that fits this
    // table may not fit that one.
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 20),  alpha(u"fSiki1"_s, 60),
                  alpha(u"fSiki2"_s, 60),       shortInt(u"fMaru1"_s), shortInt(u"fMaru2"_s)};
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutHsy() {
    auto def = table(u"M7HINCD.DB"_s);
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 30), shortInt(u"fRi1"_s),
                  shortInt(u"fRi2"_s), shortInt(u"fFTanCD"_s)};
    // The five names go between fFTanCD and fHokyu; their count is that of the fKake fields in
    // LayoutHin.
    for (int i = 1; i <= 5; ++i) def.fields.push_back(alpha(numbered(u"fKakeMei"_s, i), 32));
    def.fields.push_back(number(u"fHokyu"_s));
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutJMe() {
    auto def = table(u"M7JYOMEI.DB"_s);
    def.fields = {required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 20)};
    // Two loops keep the six numbered fMei names together ahead of the six fDMei texts; a single
    // loop would interleave them and change the field order. The fMei without a number above is a
    // field of its own.
    for (int i = 1; i <= 6; ++i) def.fields.push_back(alpha(numbered(u"fMei"_s, i), 10));
    for (int i = 1; i <= 6; ++i) def.fields.push_back(alpha(numbered(u"fDMei"_s, i), 64));
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutPrh() {
    auto def = table(u"M8PRH.db"_s);
    // Apart from the key the fields are all texts, including fSuM, fTanM and fKinM, so a number
    // cannot be read from them without conversion.
    def.fields = {
        required(shortInt(u"fCD"_s)), alpha(u"fMei"_s, 20),     alpha(u"fHinM"_s, 64),
        alpha(u"fSuM"_s, 6),          alpha(u"fTaniM"_s, 4),    alpha(u"fTanM"_s, 12),
        alpha(u"fKinM"_s, 12),        alpha(u"fBiM"_s, 30),     alpha(u"fHBanM"_s, 16),
        alpha(u"fGyoM"_s, 3),         alpha(u"fHyoM"_s, 12),    alpha(u"fMoji1"_s, 30),
        alpha(u"fMoji2"_s, 30),       alpha(u"fImgM"_s, 12),    alpha(u"fYMDM"_s, 12),
        alpha(u"fKaMeiM"_s, 30),      alpha(u"fHin2M"_s, 30),   alpha(u"fHin3M"_s, 30),
        alpha(u"fURLM"_s, 30),        alpha(u"fExpCD1M"_s, 30), alpha(u"fExpCD2M"_s, 30),
        alpha(u"fBi2M"_s, 30),        alpha(u"fTeiTanM"_s, 12), alpha(u"fTeiKinM"_s, 12),
    };
    def.primaryKey = key(u"fCD"_s);
    return def;
}

// Newest era first through ix2.
TableDef LayoutRki() {
    auto def = table(u"M10Rki.db"_s);
    def.fields = {alpha(u"fMei1"_s, 4), required(alpha(u"fMei2"_s, 1)), shortInt(u"fSa1"_s)};
    def.primaryKey = key(u"fMei2"_s);
    auto byYear = index(u"ix2"_s, u"fSa1"_s);
    // The index runs from the largest fSa1 down: 10, 30 and 20 are read as 30, 20, 10.
    byYear.descending = true;
    def.indexes = {byYear};
    return def;
}

TableDef LayoutHin() {
    auto def = table(u"M10HINMEI.DB"_s);
    // f refers to def.fields itself, so the assignment and the appends below fill the layout
    // directly; the order of these statements is the order of the fields.
    auto& f = def.fields;
    f = {
        required(longInt(u"fCD"_s)), alpha(u"fHinban"_s, 64), alpha(u"fMei"_s, 80),
        number(u"fHinSu1"_s),        alpha(u"fTani"_s, 4),    number(u"fTanka"_s),
        number(u"fGenka"_s),         number(u"fTeika"_s),
    };
    for (int i = 1; i <= 5; ++i) f.push_back(number(numbered(u"fKake"_s, i)));
    f.insert(f.end(), {
                          shortInt(u"fHinsyu"_s),
                          alpha(u"fSetFlg"_s, 1),
                          shortInt(u"fRi1"_s),
                          shortInt(u"fRi2"_s),
                          number(u"fHokyu"_s),
                          alpha(u"fURL"_s, 128),
                          blob(u"fImage"_s),
                          alpha(u"fTiiki"_s, 20),
                          alpha(u"fExpCD1"_s, 32),
                          alpha(u"fExpCD2"_s, 18),
                          longInt(u"fColor"_s),
                          alpha(u"fType1"_s, 1),
                          shortInt(u"fLMode"_s),
                          shortInt(u"fPen"_s),
                          shortInt(u"fLine"_s),
                          shortInt(u"fClip"_s),
                          alpha(u"fSymbol"_s, 8),
                          date(u"fDate1"_s),
                      });
    def.primaryKey = key(u"fCD"_s);
    // ix3: newest change first, then by code.
    auto byDate = index(u"ix3"_s, u"fDate1;fCD"_s);
    byDate.descending = true;
    // Naming fDate1 alone leaves fCD ascending: codes 20 and 10 of one day are read as 10, 20,
    // after the codes of any later day.
    byDate.descFields = {u"fDate1"_s};
    def.indexes = {index(u"ix2"_s, u"fHinban"_s, true), byDate};
    return def;
}

TableDef LayoutHme() {
    auto def = table(u"M9HIMST.DB"_s);
    def.fields = {required(shortInt(u"fCD"_s)), required(shortInt(u"fHinsyu"_s)),
                  alpha(u"fMei"_s, 100)};
    // fHinsyu is required but is in no key or index here, so finding the rows of one kind means
    // reading through the table.
    def.primaryKey = key(u"fCD"_s);
    return def;
}

TableDef LayoutSet() {
    auto def = table(u"M9HINSET.DB"_s);
    def.fields = {longInt(u"fCD"_s),  shortInt(u"fGyo"_s), longInt(u"fHinCD"_s),
                  number(u"fbai"_s),  longInt(u"foCD"_s),  longInt(u"foHinCD"_s),
                  shortInt(u"fKu1"_s)};
    // Several rows can share an fCD; they are told apart and ordered by fGyo, which must therefore
    // differ within one fCD.
    def.primaryKey = key(u"fCD;fGyo"_s);
    // The key starts with fCD, so finding rows by fHinCD needs an index of its own.
    def.indexes = {index(u"fHinCD"_s, u"fHinCD"_s)};
    return def;
}

}  // namespace qe
