// The designs of the twelve master lists: tables, bands, label positions and row texts.
#include <QVariant>

#include "db/Table.h"
#include "lists/QrList.h"
#include "platform/FloatFormat.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// A label with a fixed text. Its right edge stays 0, which makes it left-aligned.
ListLabel cap(const QString& name, int x, int y, const QString& text, bool bold = false) {
    ListLabel l;
    l.name = name;
    l.left = x;
    l.top = y;
    l.caption = text;
    l.bold = bold;
    return l;
}

// A label that readRows fills from a field of the record. A right edge above 0 aligns it to the
// right and fixes that edge, which the designs use mainly for codes and numbers.
ListLabel fld(const QString& name, int x, int y, const QString& field, int right = 0) {
    ListLabel l;
    l.name = name;
    l.left = x;
    l.top = y;
    l.field = field;
    l.right = right;
    return l;
}

// A label filled by the design's own rule (words, lookups).
ListLabel calc(const QString& name, int x, int y, int right = 0) {
    // The empty field name makes readRows pass over the label, so its text has to come from the
    // design's fill or, in the set list, from the heading row.
    return fld(name, x, y, QString(), right);
}

struct HeadCap {
    int x, y;
    const char16_t* text;
};

// Names the column captions LPr112, LPr113 and so on in the order given; the number before them,
// LPr111, is the title's in nearly all designs. The names matter because PrintPanel prints by
// prefix, and "LPr" passes in every design.
std::vector<ListLabel> heads(std::initializer_list<HeadCap> caps) {
    std::vector<ListLabel> out;
    int n = 112;
    for (const HeadCap& c : caps)
        out.push_back(cap(u"LPr"_s + QString::number(n++), c.x, c.y, QString::fromUtf16(c.text)));
    return out;
}

// Reads the title and the three label names from the design, so those must be set before the call.
// The condition, date and page labels start empty: HaniSet fills the first, PrintPageHead the
// other two on each page.
void pageHead(ListDesign& d, const QString& titleName, int jyokenX, int dateX, int pageX) {
    d.head = {cap(titleName, 21, 5, d.title, true), cap(d.jyokenName, jyokenX, 5, {}),
              cap(d.dateName, dateX, 5, {}), cap(d.pageName, pageX, 5, {})};
}

// For the designs whose row labels are named after their fields and so begin with "f". The default
// prefix "L" would leave all of them out. Call it before pageHead, which takes over the label
// names set here.
void fBandNames(ListDesign& d) {
    d.jyokenName = u"fJyoken"_s;
    d.dateName = u"fDate"_s;
    d.pageName = u"fPage"_s;
    d.panelPrefixes = d.headPrefixes = {u"f"_s, u"LPr"_s};
}

// Turns a stored code into its word, counting from 1: with kHasu, 2 gives 切り捨て. Null, text that is
// no number, 0 and codes beyond the list give an empty text instead of reading outside the list.
QString word(const QVariant& v, std::initializer_list<const char16_t*> words) {
    if (!v.isValid() || v.isNull()) return {};
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok || n < 1 || n > int(words.size())) return {};
    return QString::fromUtf16(*(words.begin() + (n - 1)));
}

// A missing field and a null one both come back as an invalid QVariant, so the callers have one
// case to handle. Its toInt gives 0.
QVariant value(db::Table& t, const QString& name) {
    db::Field* f = t.FindField(name);
    return f && !f->IsNull() ? f->Value() : QVariant();
}

// In the order of the stored codes 1, 2 and 3. Defined at namespace level, the list keeps its
// words for the whole run, so the fill functions can use it long after the design was made.
const std::initializer_list<const char16_t*> kHasu = {u"四捨五入", u"切り捨て", u"切り上げ"};

// What differs between the simple masters that share one design: the file, its code and name
// fields, the title and the caption over the names.
struct TntKind {
    int kind;
    const char16_t *file, *code, *name, *title, *head;
};
// The first entry also serves as the fallback for a kind that is not listed. The kinds have to
// agree with the cases that ListFormOf sends to TFrmQrTnt21.
const TntKind kTntKinds[] = {
    {5, u"M10TNT.DB", u"fTanCD", u"fTMei", u"担当者マスターリスト", u"担当者名"},
    {6, u"M6BCO.DB", u"fBikCD", u"fBikou", u"備考マスターリスト", u"備考"},
    {7, u"M6KOM.DB", u"fCD", u"fMei", u"工事項目マスターリスト", u"工事項目名"},
    {8, u"M6TANI.DB", u"fCode", u"fMei", u"単位マスターリスト", u"単位"},
    {16, u"M6HAT.db", u"fCD", u"fMei", u"発注先マスターリスト", u"発注先名"},
    {19, u"M8GRP.DB", u"fCD", u"fMei", u"グループ名マスターリスト", u"グループ名"},
};

}  // namespace

// The paper matters for kinds 9 and 13 alone, which have a B4 form of their own; the others ignore
// b4.
bool ListFormOf(int repKind, bool b4, ListForm& form) {
    switch (repKind) {
        case 5: case 6: case 7: case 8: case 16: case 19:
            // Six kinds share this form, so the caller must also pass the kind on to
            // MakeListDesign, or it gets the persons' list.
            form = ListForm::TFrmQrTnt21;
            return true;
        case 9:
            form = b4 ? ListForm::TFrQrTisB41 : ListForm::TFrmQrTis1;
            return true;
        case 10: form = ListForm::TFrmQrFuk1; return true;
        case 11: form = ListForm::TFrmQrKis2; return true;
        case 12: form = ListForm::TFrmQrJMe1; return true;
        case 13:
            form = b4 ? ListForm::TFrQrHsyB41 : ListForm::TFrmQrHsy1;
            return true;
        case 14: form = ListForm::TFrmQrPrh1; return true;
        case 15: form = ListForm::TFrmQrSet1; return true;
        case 17: form = ListForm::TFrmQrSya1; return true;
        case 18: form = ListForm::TFrmQrHme1; return true;
        // form keeps its old value here, so it may be used only when the result is true.
        default: return false;
    }
}

// Starts from the defaults of ListDesign and sets what differs: three bands of 50, one text line
// each, a design width of 2099 and codes up to 9999. tKind is read for TFrmQrTnt21 alone. Label
// positions are relative to the band, and the margins are added when printing.
ListDesign MakeListDesign(ListForm form, int tKind) {
    ListDesign d;
    d.form = form;
    d.rangeKey = u"fCD"_s;
    switch (form) {
        case ListForm::TFrmQrTnt21: {
            // An unknown kind keeps the first entry, the persons' master.
            const TntKind* k = &kTntKinds[0];
            for (const TntKind& c : kTntKinds)
                if (c.kind == tKind) k = &c;
            d.className = u"TFrmQrTnt21"_s;
            d.title = QString::fromUtf16(k->title);
            d.tableFile = QString::fromUtf16(k->file);
            d.rangeKey = QString::fromUtf16(k->code);
            // SetDevice compares this width with the sheet: on one 2100 wide, date and page move 2
            // to the left.
            d.pageWidth = 2102;
            d.headPrefixes = {u"LPr"_s};
            pageHead(d, u"LPr111"_s, 486, 1481, 1730);
            d.columns = {cap(u"LPr112"_s, 21, 5, u"ｺｰﾄﾞ"_s),
                         cap(u"LPr113"_s, 132, 5, QString::fromUtf16(k->head)),
                         cap(u"LPr114"_s, 746, 5, u"電話"_s), cap(u"LPr115"_s, 1232, 5, u"メール"_s)};
            // Telephone and mail must stay at index 2 and 3 here and in the columns above, because
            // the loop below marks them by position. PrintPanel then leaves them out unless the
            // file is M10TNT.DB.
            d.row = {fld(u"LbCode"_s, 21, 5, d.rangeKey, 84),
                     fld(u"LbName"_s, 132, 5, QString::fromUtf16(k->name)),
                     fld(u"LbTel"_s, 746, 5, u"fTel"_s), fld(u"LbMail"_s, 1232, 5, u"fMail"_s)};
            // Only the persons' master has telephone and mail.
            for (auto* labels : {&d.columns, &d.row})
                for (size_t i = 2; i < 4; ++i) (*labels)[i].personsOnly = true;
            break;
        }
        case ListForm::TFrmQrTis1:
            d.className = u"TFrmQrTis1"_s;
            d.title = u"提出先マスターリスト"_s;
            d.tableFile = u"M8TIS.DB"_s;
            d.rangeKey = u"fTeiCD"_s;
            // Room for two text lines per row: the lower one starts at 44 or 47 and is about 40
            // high, which ends within 95.
            d.band1 = d.band2 = 95;
            fBandNames(d);
            pageHead(d, u"LPr111"_s, 423, 1481, 1730);
            d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"提出先上段"}, {132, 47, u"提出先下段"},
                               {1301, 5, u"単価率"}, {1460, 5, u"端数処理"}});
            // The rounding code and its word stand side by side: the code ends at 1494 and the
            // word begins at 1502.
            d.row = {fld(u"fTeiCD"_s, 13, 5, u"fTeiCD"_s, 97), fld(u"fTei1"_s, 132, 5, u"fTei1"_s),
                     fld(u"fTei2"_s, 132, 44, u"fTei2"_s),
                     fld(u"fTRitsu"_s, 1301, 5, u"fTRitsu"_s, 1422),
                     fld(u"fHasu"_s, 1473, 5, u"fHasu"_s, 1494), calc(u"fHasuWord"_s, 1502, 5)};
            // Adds the word alone; the code beside it was already set from its field.
            d.fill = [](TFrmQrList&, db::Table& t, QHash<QString, QString>& texts) {
                texts[u"fHasuWord"_s] = word(value(t, u"fHasu"_s), kHasu);
            };
            break;
        case ListForm::TFrQrTisB41:
            d.className = u"TFrQrTisB41"_s;
            d.title = u"提出先マスターリスト"_s;
            d.tableFile = u"M8TIS.DB"_s;
            d.rangeKey = u"fTeiCD"_s;
            d.band0 = 52;
            // Three lines per row: the lowest starts at 84 and ends near 124. The captions have
            // the same height because they are stacked the same way.
            d.band1 = d.band2 = 137;
            d.pageWidth = 3589;
            // Makes SetDevice force ColMax to 1 whatever column count was asked for, and leave
            // date and page where pageHead puts them, at 2645 and 2915. No column clip is set
            // either.
            d.singleColumn = true;
            pageHead(d, u"LPr111"_s, 423, 2645, 2915);
            d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {127, 5, u"提出先上段"}, {127, 42, u"提出先下段"},
                               {127, 84, u"グループ名"}, {1354, 5, u"住所１"}, {1354, 42, u"住所２"},
                               {2582, 5, u"電話１"}, {2878, 5, u"電話２"}, {3175, 5, u"郵便番号"},
                               {2582, 42, u"単価率"}, {2730, 42, u"端数処理"}, {2921, 42, u"印刷No."}});
            // LbGrp and LbHasu have no field of their own here; the record holds just codes for
            // them, which fill turns into words.
            d.row = {fld(u"LbTeiCD"_s, 21, 5, u"fTeiCD"_s, 105), fld(u"LbTei1"_s, 127, 5, u"fTei1"_s),
                     fld(u"LbTei2"_s, 127, 42, u"fTei2"_s), calc(u"LbGrp"_s, 127, 84),
                     fld(u"LbAdd1"_s, 1354, 5, u"fAdd1"_s), fld(u"LbAdd2"_s, 1354, 42, u"fAdd2"_s),
                     fld(u"LbTel1"_s, 2582, 5, u"fTel1"_s), fld(u"LbTel2"_s, 2878, 5, u"fTel2"_s),
                     fld(u"LbYubin"_s, 3175, 5, u"fYubin"_s),
                     fld(u"LbTRitsu"_s, 2624, 42, u"fTRitsu"_s, 2687), calc(u"LbHasu"_s, 2730, 47),
                     fld(u"LbPNo"_s, 2984, 47, u"fPNo"_s)};
            d.fill = [](TFrmQrList& f, db::Table& t, QHash<QString, QString>& texts) {
                texts[u"LbHasu"_s] = word(value(t, u"fHasu"_s), kHasu);
                // A group code that is null or 0 means no group and is not looked up. Otherwise
                // the name comes from M8GRP.DB, which HaniSet opens for this form; a code not
                // found there also prints as a blank.
                const QVariant grp = value(t, u"fCD2"_s);
                const QString name = grp.isValid() && grp.toInt() != 0 ? f.LookUp(grp) : QString();
                texts[u"LbGrp"_s] = name.isEmpty() ? u" "_s : name;
            };
            break;
        case ListForm::TFrmQrFuk1:
            d.className = u"TFrmQrFuk1"_s;
            d.title = u"複合単価式マスターリスト"_s;
            d.tableFile = u"M9FUK.DB"_s;
            // Each record has two formulas, one above the other, each with its digit on the same
            // line at the right. All texts come straight from fields, so the design needs no fill.
            d.band1 = d.band2 = 95;
            pageHead(d, u"LPr111"_s, 508, 1481, 1730);
            d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"名称"}, {566, 5, u"複合単価計算式"},
                               {566, 47, u"複合単価計算式"}, {1719, 5, u"ﾏﾙﾒ桁"},
                               {1719, 47, u"ﾏﾙﾒ桁"}});
            d.row = {fld(u"LbCD"_s, 21, 5, u"fCD"_s, 105), fld(u"LbMei"_s, 132, 5, u"fMei"_s),
                     fld(u"LbSiki1"_s, 566, 5, u"fSiki1"_s), fld(u"LbSiki2"_s, 566, 47, u"fSiki2"_s),
                     fld(u"LbMaru1"_s, 1804, 5, u"fMaru1"_s),
                     fld(u"LbMaru2"_s, 1804, 47, u"fMaru2"_s)};
            break;
        case ListForm::TFrmQrKis2:
            d.className = u"TFrmQrKis2"_s;
            d.title = u"計算式マスターリスト"_s;
            d.tableFile = u"M9KIS.DB"_s;
            // The key here has two parts, fCD1 and fCD2, both printed; the code range chosen by
            // the user applies to the first.
            d.rangeKey = u"fCD1"_s;
            d.band1 = d.band2 = 95;
            pageHead(d, u"LPrt111"_s, 423, 1481, 1730);
            d.columns = heads({{21, 5, u"品種"}, {145, 5, u"品番"}, {251, 5, u"名称"},
                               {582, 5, u"範囲"}, {867, 5, u"品種範囲"}, {1222, 5, u"品番範囲１"},
                               {1619, 5, u"品番範囲２"}, {251, 47, u"単価計算式"}, {867, 47, u"桁"},
                               {952, 47, u"原価計算式"}, {1568, 47, u"桁"}, {1624, 47, u"ｵｰﾄ"}});
            // The upper line has the codes, the name and the ranges the formula applies to, as
            // pairs of start (S) and end (E). The lower line has the two formulas, each followed
            // by its digit.
            d.row = {fld(u"LbCD1"_s, 21, 5, u"fCD1"_s, 105), fld(u"LbCD2"_s, 124, 5, u"fCD2"_s, 229),
                     fld(u"LbMei"_s, 251, 5, u"fMei"_s), calc(u"LbSyuTai"_s, 582, 5),
                     fld(u"LbHSyuS"_s, 846, 5, u"fHSyuS"_s, 930),
                     fld(u"LbHSyuE"_s, 957, 5, u"fHSyuE"_s, 1041),
                     fld(u"LbHinS1"_s, 1190, 5, u"fHinS1"_s, 1295),
                     fld(u"LbHinE1"_s, 1314, 5, u"fHinE1"_s, 1419),
                     fld(u"LbHinS2"_s, 1587, 5, u"fHinS2"_s, 1692),
                     fld(u"LbHinE2"_s, 1711, 5, u"fHinE2"_s, 1816),
                     fld(u"LbSiki1"_s, 251, 47, u"fSiki1"_s), fld(u"LbMaru1"_s, 867, 47, u"fMaru1"_s),
                     fld(u"LbSiki2"_s, 952, 47, u"fSiki2"_s), fld(u"LbMaru2"_s, 1568, 47, u"fMaru2"_s),
                     calc(u"LbKeiKu"_s, 1624, 47)};
            // Both fields hold codes counted from 1 and are printed as number and word: fSyuTai 2
            // gives 2.材料, fKeiKu 3 gives 3.自動計算. A code outside its list prints nothing.
            d.fill = [](TFrmQrList&, db::Table& t, QHash<QString, QString>& texts) {
                texts[u"LbSyuTai"_s] = word(value(t, u"fSyuTai"_s),
                                            {u"1.ｺｰﾄﾞ", u"2.材料", u"3.経費", u"4.労務費"});
                texts[u"LbKeiKu"_s] = word(value(t, u"fKeiKu"_s),
                                           {u"1.再計算しない", u"2.再計算する", u"3.自動計算"});
            };
            break;
        case ListForm::TFrmQrJMe1:
            d.className = u"TFrmQrJMe1"_s;
            d.title = u"条件名マスターリスト"_s;
            d.tableFile = u"M7JYOMEI.DB"_s;
            pageHead(d, u"LPr111"_s, 402, 1481, 1730);
            // The numbers in the last six captions start at 6 while the fields start at 1, so
            // 6.工事名 stands over fMei1 and 11.支払条件 over fMei6.
            d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"名称"}, {523, 5, u"6.工事名"},
                               {746, 5, u"7.工事場所"}, {968, 5, u"8.有効期限"}, {1190, 5, u"9.備考"},
                               {1423, 5, u"10.概要"}, {1656, 5, u"11.支払条件"}});
            d.row = {fld(u"LbCD"_s, 21, 5, u"fCD"_s, 105), fld(u"LbMei"_s, 132, 5, u"fMei"_s)};
            {
                // One position per caption above, in the same order; a caption that moves needs
                // its entry here moved too. For i = 0 the label is LbMei1 at 523, distinct from
                // LbMei, which holds the record's own name.
                const int xs[] = {523, 746, 968, 1190, 1423, 1656};
                for (int i = 0; i < 6; ++i)
                    d.row.push_back(fld(u"LbMei"_s + QString::number(i + 1), xs[i], 5,
                                        u"fMei"_s + QString::number(i + 1)));
            }
            break;
        case ListForm::TFrmQrHsy1:
        case ListForm::TFrQrHsyB41: {
            // Both papers print the same master and share the fill at the end. They differ in
            // bands and positions, and the B4 form adds the supply rate and a second line with
            // five names.
            const bool b4 = form == ListForm::TFrQrHsyB41;
            d.className = b4 ? u"TFrQrHsyB41"_s : u"TFrmQrHsy1"_s;
            d.title = u"品種マスターリスト"_s;
            d.tableFile = u"M7HINCD.DB"_s;
            if (b4) {
                d.band0 = 52;
                // Two lines per row: the names fKakeMei1 to fKakeMei5 stand on the second, at 63,
                // and end near 103.
                d.band1 = d.band2 = 116;
                d.pageWidth = 3589;
                d.singleColumn = true;
                pageHead(d, u"LPr111"_s, 381, 2645, 2915);
                d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"名称"}, {772, 5, u"率１"},
                                   {867, 5, u"率２"}, {1005, 5, u"式No."},
                                   {1143, 5, u"複合単価計算式"}, {1651, 5, u"補給率"},
                                   {317, 63, u"歩掛名１"}, {931, 63, u"歩掛名２"},
                                   {1545, 63, u"歩掛名３"}, {2159, 63, u"歩掛名４"},
                                   {2772, 63, u"歩掛名５"}});
                d.row = {fld(u"LbCD"_s, 21, 5, u"fCD"_s, 105), fld(u"LbMei"_s, 132, 5, u"fMei"_s),
                         fld(u"LbRi1"_s, 751, 5, u"fRi1"_s, 814),
                         fld(u"LbRi2"_s, 846, 5, u"fRi2"_s, 909),
                         fld(u"LbFTanCD"_s, 1026, 5, u"fFTanCD"_s, 1110),
                         calc(u"LbFMei"_s, 1143, 5), fld(u"LbHokyu"_s, 1693, 5, u"fHokyu"_s, 1756)};
                // The left edges of the five captions on the second line above, in the same order,
                // so that each name prints under its own caption.
                const int xs[] = {317, 931, 1545, 2159, 2772};
                for (int i = 0; i < 5; ++i)
                    d.row.push_back(fld(u"LbKakeMei"_s + QString::number(i + 1), xs[i], 63,
                                        u"fKakeMei"_s + QString::number(i + 1)));
            } else {
                pageHead(d, u"LPr111"_s, 381, 1481, 1730);
                d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"名称"}, {772, 5, u"率１"},
                                   {889, 5, u"率２"}, {1005, 5, u"式No."},
                                   {1143, 5, u"複合単価計算式"}});
                // On this paper a row is a single line and the bands keep their default height of
                // 50.
                d.row = {fld(u"LbCD"_s, 21, 5, u"fCD"_s, 105), fld(u"LbMei"_s, 132, 5, u"fMei"_s),
                         fld(u"LbRi1"_s, 772, 5, u"fRi1"_s),
                         fld(u"LbRi2"_s, 889, 5, u"fRi2"_s, 952),
                         fld(u"LbFTanCD"_s, 1026, 5, u"fFTanCD"_s, 1110),
                         calc(u"LbFMei"_s, 1143, 5)};
            }
            // The record stores the formula's number; its name comes from M9FUK.DB, which HaniSet
            // opens for both papers. A null or unknown number leaves the name empty while the
            // number itself still prints.
            d.fill = [](TFrmQrList& f, db::Table& t, QHash<QString, QString>& texts) {
                texts[u"LbFMei"_s] = f.LookUp(value(t, u"fFTanCD"_s));
            };
            break;
        }
        case ListForm::TFrmQrPrh1:
            d.className = u"TFrmQrPrh1"_s;
            d.title = u"明細印刷ヘッダーリスト"_s;
            d.tableFile = u"M8PRH.db"_s;
            // Three lines per row, at 5, 47 and 89; the last ends near 129.
            d.band1 = d.band2 = 142;
            pageHead(d, u"LPr111"_s, 465, 1481, 1730);
            d.columns = heads({{5, 5, u"ｺｰﾄﾞ"}, {100, 5, u"名称"}, {486, 5, u"品名欄"},
                               {1714, 5, u"数量欄"}, {132, 47, u"単位欄"}, {264, 47, u"単価欄"},
                               {486, 47, u"金額欄"}, {724, 47, u"備考欄"}, {1270, 47, u"品番欄"},
                               {1563, 47, u"行欄"}, {1714, 47, u"日付欄"}, {132, 89, u"画像欄"},
                               {484, 89, u"印刷表題"}, {767, 89, u"次葉繰越文字"},
                               {1338, 89, u"合計文字"}});
            // The captions above say which column of the detail print a text belongs to, and the
            // row shows the heading text stored for it. Caption and label pair up by position, so
            // a change in one list needs the same change in the other.
            d.row = {fld(u"LbCD"_s, 21, 5, u"fCD"_s, 63),    fld(u"LbMei"_s, 79, 5, u"fMei"_s),
                     fld(u"LbHinM"_s, 486, 5, u"fHinM"_s),   fld(u"LbSuM"_s, 1714, 5, u"fSuM"_s),
                     fld(u"LbTaniM"_s, 132, 47, u"fTaniM"_s), fld(u"LbTanM"_s, 264, 47, u"fTanM"_s),
                     fld(u"LbKinM"_s, 486, 47, u"fKinM"_s),  fld(u"LbBiM"_s, 724, 47, u"fBiM"_s),
                     fld(u"LbHBanM"_s, 1270, 47, u"fHBanM"_s), fld(u"LbGyoM"_s, 1584, 47, u"fGyoM"_s),
                     fld(u"LbYMDM"_s, 1714, 47, u"fYMDM"_s), fld(u"LbImgM"_s, 134, 89, u"fImgM"_s),
                     fld(u"LbHyoM"_s, 486, 89, u"fHyoM"_s),  fld(u"LbMoji1"_s, 762, 89, u"fMoji1"_s),
                     fld(u"LbMoji2"_s, 1333, 89, u"fMoji2"_s)};
            break;
        case ListForm::TFrmQrSet1:
            d.className = u"TFrmQrSet1"_s;
            d.title = u"セット品番マスターリスト"_s;
            d.tableFile = u"M9HINSET.DB"_s;
            // This master lies in the other database, together with the items M10HINMEI.DB that
            // HaniSet opens for the names.
            d.database = 1;
            // Set codes go up to five digits. HaniSet uses this value both for an end left at 0
            // and to tell whether the range covers everything, so 0 to 99999 prints as 全件.
            d.defaultEnd = 99999;
            // The captions take two lines although a row takes one: those at 5 describe a set's
            // heading row, those at 47 its member rows. The row band therefore keeps the default
            // 50.
            d.band1 = 95;
            pageHead(d, u"LPr111"_s, 465, 1481, 1730);
            d.columns = heads({{21, 5, u"ｾｯﾄ品番"}, {185, 5, u"名称"}, {381, 47, u"行"},
                               {444, 47, u"品ｺｰﾄﾞ"}, {571, 47, u"名称"},
                               {1397, 47, u"区(0=入力、1=ﾏｽﾀ値)"}, {1778, 47, u"倍数"}});
            // No label names a field, because heading rows and member rows share these labels and
            // fill different ones. Headings get their texts in readRows, members in the fill
            // below.
            d.row = {calc(u"LbCD"_s, 21, 5, 126),      calc(u"LbMei1"_s, 148, 5),
                     calc(u"LbGyo"_s, 359, 5, 422),    calc(u"LbHinCD"_s, 444, 5, 549),
                     calc(u"LbMei2"_s, 571, 5),        calc(u"LBKu1"_s, 1719, 5),
                     calc(u"LbBai"_s, 1783, 5, 1867)};
            // Member rows; the engine puts each set's heading row before them.
            d.fill = [](TFrmQrList& f, db::Table& t, QHash<QString, QString>& texts) {
                // Code and name of the set stand in its heading row and stay blank on the members.
                texts[u"LbCD"_s] = texts[u"LbMei1"_s] = u" "_s;
                texts[u"LbGyo"_s] = ListFieldText(t, u"fGyo"_s);
                texts[u"LbHinCD"_s] = ListFieldText(t, u"fHinCD"_s);
                texts[u"LBKu1"_s] = ListFieldText(t, u"fKu1"_s);
                texts[u"LbBai"_s] = ListFieldText(t, u"fBai"_s);
                const QVariant item = value(t, u"fHinCD"_s);
                texts[u"LbMei2"_s] = u" "_s;
                // Find rather than LookUp, because two values may be needed from the same item
                // record. If the item is missing, the row still prints with its code, a blank name
                // and its own multiplier.
                if (!f.Find(item)) return;
                const QString name = f.LookUpText(u"fMei"_s);
                texts[u"LbMei2"_s] = name.isEmpty() ? u" "_s : name;
                // As the column caption says, 0 means an entered multiplier and 1 the master's
                // value. With 1 the text set from fBai is replaced by the item's fHinSu1; this has
                // to follow the Find above, which put the cursor on that item.
                if (value(t, u"fKu1"_s).toInt() == 1)
                    texts[u"LbBai"_s] = f.LookUpText(u"fHinSu1"_s);
            };
            break;
        case ListForm::TFrmQrSya1:
            d.className = u"TFrmQrSya1"_s;
            d.title = u"自社名マスターリスト"_s;
            d.tableFile = u"M10SYA.db"_s;
            // Four lines in both bands. The lowest caption starts at 132 and the lowest row text
            // at 124, so the row band can be a little lower.
            d.band1 = 177;
            d.band2 = 169;
            // Wider than the other portrait designs: on a sheet 2100 wide the shift is 2100 - 2149
            // = -49, which brings the date from 1481 to 1432.
            d.pageWidth = 2149;
            // Needed because the row labels below are named after their fields, and it has to come
            // before pageHead.
            fBandNames(d);
            pageHead(d, u"LPr111"_s, 423, 1481, 1730);
            d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"社名"}, {743, 5, u"名称２"},
                               {1354, 5, u"名称３"}, {132, 47, u"住所１"}, {743, 47, u"住所２"},
                               {1354, 47, u"郵便番号"}, {743, 89, u"電話１"}, {1060, 89, u"FAX番号"},
                               {1354, 89, u"メール"}, {132, 132, u"登録番号"}, {743, 132, u"URL"}});
            d.row = {fld(u"fCD"_s, 13, 5, u"fCD"_s, 97),       fld(u"fMei1"_s, 132, 5, u"fMei1"_s),
                     fld(u"fMei2"_s, 743, 5, u"fMei2"_s),      fld(u"fMei3"_s, 1354, 5, u"fMei3"_s),
                     fld(u"fAdd1"_s, 132, 44, u"fAdd1"_s),     fld(u"fAdd2"_s, 743, 47, u"fAdd2"_s),
                     fld(u"fYubin"_s, 1354, 47, u"fYubin"_s),  fld(u"fTel1"_s, 743, 89, u"fTel1"_s),
                     fld(u"fTel2"_s, 1060, 89, u"fTel2"_s),    fld(u"fMail"_s, 1354, 89, u"fMail"_s),
                     fld(u"fTNo"_s, 132, 124, u"fTNo"_s),      fld(u"fURL"_s, 743, 124, u"fURL"_s)};
            break;
        case ListForm::TFrmQrHme1:
            d.className = u"TFrmQrHme1"_s;
            d.title = u"分類マスターリスト"_s;
            d.tableFile = u"M9HIMST.DB"_s;
            // The second master kept in DbHin. Its codes still end at the default 9999, unlike
            // those of the set list.
            d.database = 1;
            pageHead(d, u"LPr111"_s, 381, 1481, 1730);
            d.columns = heads({{21, 5, u"ｺｰﾄﾞ"}, {132, 5, u"品種"}, {238, 5, u"名称"}});
            // Code and kind are numbers aligned at 105 and 216, which leaves a gap before the next
            // column's text at 132 and 238.
            d.row = {fld(u"LbCD"_s, 21, 5, u"fCD"_s, 105),
                     fld(u"LbHinsyu"_s, 132, 5, u"fHinsyu"_s, 216),
                     fld(u"LbMei"_s, 238, 5, u"fMei"_s)};
            break;
    }
    return d;
}

}  // namespace qe
