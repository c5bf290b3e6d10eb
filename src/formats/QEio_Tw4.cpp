// The DOS edition's files: three header records with big-endian integers and MBF reals, then
// construction items each followed by its lines. Every row goes under the key the caller
// gives, in one transaction; the header row is posted; the item totals come from the line that
// links to each item.
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "data/CalcFields.h"
#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/Database.h"
#include "formats/EstimateLayouts.h"
#include "formats/QEio.h"
#include "formats/ReadTransaction.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace formats {

namespace {

using store::OwnCursor;

constexpr int kItemMark = 0x79;  // "y": a construction item in use

// Translates the four special codes to the program's own, and passes others through: 25001 becomes
// kSubtotalCode, 120 stays 120. line() translates first, so its later tests compare against the
// program's constants.
int mappedCode(int stored) {
    switch (stored) {
        case 25000:
            return kHeadingCode;
        case 25001:
            return kSubtotalCode;
        case 25002:
            return kCommentCode;
        case 25003:
            return kTaxRowCode;
        default:
            return stored;
    }
}

// A trip through the fixed-point Currency type drops the binary residue that a chain of double
// subtractions leaves.
double roundCurrency(double v) {
    return Currency::fromDouble(v).toDouble();
}

// What an item's totals are taken from: the first line that links to it.
struct LinkLine {
    // Pairs compare by item first and then by line, so (2, 9) comes before (3, 1).
    std::pair<int, int> at;  // item and line number
    std::map<QString, double> v;
};

// Turns the records of one file into rows through cursors of its own. read() posts the header row
// first, then walks the rest: item() opens an item and sets mItem and mGyoNo, line() numbers its
// rows from these and records link candidates in mLinks, and itemTotals() uses those at the end.
// The object holds the state of one file, so it serves a single read.
class Tw4Reader {
  public:
    Tw4Reader(const QString& fileName, const QString& key)
        : mFileName(fileName),
          mKey(key),
          mKen(OwnCursor(FrmDbm->TblKen)),
          mMei(OwnCursor(FrmDbm->TblMei)),
          mKbn(OwnCursor(FrmDbm->TblKbn)) {}

    // The DOS edition carries no window state; the result is the version the open routine
    // takes for this format.
    int read(QByteArrayView file, EstimateEditorState&) {
        const int count = int(file.size() / kTw4RecordSize);
        auto rec = [&](int i) { return file.data() + qsizetype(i) * kTw4RecordSize; };
        // Takes three records for granted; ReadTw4File checks the size before a reader is made.
        header(rec(0), rec(1), rec(2));
        for (int i = 3; i < count; ++i) {
            const char* r = rec(i);
            // The record after the headers is taken as an item whatever its mark, so that no line
            // comes before an item. Later, any first byte from 0x79 up opens an item, and lower
            // ones are line kinds.
            if (i == 3 || uint8_t(r[0]) >= kItemMark)
                item(r);
            else
                line(r);
        }
        // Has to wait for the last record, since the line that links to an item may stand anywhere
        // in the file.
        itemTotals();
        return 0;
    }

    void cancel() {
        // Gives up a row still open, such as one left by an exception between Append and Post.
        for (db::Table* t : {mKen.get(), mMei.get(), mKbn.get()})
            if (t->State() != db::DataSetState::Browse) t->Cancel();
    }

  private:
    // The fields of a layout that are table fields, decoded into the row; kNotField ones and
    // those named in skip are left for the caller.
    Values decode(const RecordLayout& l, const char* r, const std::set<std::string>& only = {}) {
        Values v(l.fields.size());
        for (size_t i = 0; i < l.fields.size(); ++i) {
            const LayoutField& f = l.fields[i];
            // A non-empty only limits decoding to the names in it. Fields passed over keep a
            // default Value, so v stays aligned with l.fields.
            if (f.has(kNotField) || (!only.empty() && !only.count(f.name))) continue;
            v[i] = DecodeField(f, r, 0);
        }
        return v;
    }

    // The name must be in the layout, as the index is not checked. Text that is not a number
    // counts as 0.
    static double number(const RecordLayout& l, const Values& v, const char* name) {
        const Value& x = v[size_t(l.indexOf(name))];
        if (x.kind == Value::Real) return x.d;
        if (x.kind == Value::Text) return x.s.toDouble();
        return double(x.i);
    }

    void header(const char* r1, const char* r2, const char* r3) {
        mKen->Append();
        mKen->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        const RecordLayout& h1 = LayoutTw4(tw4Header1);
        RowBinding(h1, *mKen).set(decode(h1, r1));
        const int zRitsu = int(DecodeField(h1.fields[size_t(h1.indexOf("fZRitsu"))], r1, 0).i);
        // The stored rate is ten times the one kept, so 50 becomes 5. In the default rounding mode
        // nearbyint takes halves to the even neighbour: 25 gives 2 and 35 gives 4.
        mKen->FieldByName(u"fZRitsu"_s).SetAsInteger(int(std::nearbyint(zRitsu / 10.0)));
        const QString pHyo = mKen->FieldByName(u"fPHyo"_s).AsString();
        if (pHyo == u"1"_s) mKen->FieldByName(u"fHyodai"_s).SetAsString(u"御見積書"_s);
        if (pHyo == u"2"_s) mKen->FieldByName(u"fHyodai"_s).SetAsString(u"御請求書"_s);

        const RecordLayout& h2 = LayoutTw4(tw4Header2);
        RowBinding(h2, *mKen).set(decode(h2, r2));
        static const QString kKeisyo[] = {u"御中"_s, u"様"_s, u"殿"_s};
        // A code that is not a number turns into 0, which fails the range test and leaves fKeisyo
        // alone.
        const int keiCD = mKen->FieldByName(u"fKeiCD"_s).AsString().toInt();
        if (keiCD >= 1 && keiCD <= 3)
            mKen->FieldByName(u"fKeisyo"_s).SetAsString(kKeisyo[keiCD - 1]);

        const RecordLayout& h3 = LayoutTw4(tw4Header3);
        const Values totals = decode(h3, r3);
        RowBinding(h3, *mKen).set(totals);
        mKen->FieldByName(u"fPass"_s).SetAsString(mFileName);
        mKen->FieldByName(u"fPPatNo"_s).SetAsString(u"1"_s);
        ZeroNumericNulls(*mKen);
        auto t = [&](const char* name) { return number(h3, totals, name); };
        // The material share is what remains of the total after the other parts. With fKin 1000,
        // fRKin 300, fKKin 100, fZei 50 and the rest 0, fZai becomes 550. The cost side below
        // works the same way, without a tax term.
        mKen->FieldByName(u"fZai"_s).SetAsFloat(t("fKin") - t("fRKin") - t("fKKin") - t("fTa0Kin") -
                                                t("fTa1Kin") - t("fTa2Kin") - t("fZei"));
        mKen->FieldByName(u"fZGen"_s)
            .SetAsFloat(t("fGenka") - t("fRGen") - t("fKGen") - t("fTa0Gen") - t("fTa1Gen") -
                        t("fTa2Gen"));
        mKen->Post();
    }

    void item(const char* r) {
        const int kouNo = qFromLittleEndian<qint16>(r + 1);
        // Item 0 gets parent 0 whatever its bytes say. For other items a parent above 999 also
        // becomes 0, while a negative one is refused below.
        int parent = kouNo != 0 ? qFromLittleEndian<qint16>(r + 3) : 0;
        if (parent > 999) parent = 0;
        // Item numbers bound every walk over the items, as in every other format.
        if (kouNo < 0 || kouNo > 999)
            throw Refusal{u"工事項目番号 %1 が 0～999 の範囲外です"_s.arg(kouNo)};
        if (parent < 0) throw Refusal{u"工事項目 %1 の親項目 %2 が正しくありません"_s.arg(kouNo).arg(parent)};
        // insert() reports false in second for a number already there. All these refusals come
        // before Append, so they leave no half-made row.
        if (!mItems.insert(kouNo).second) throw Refusal{u"工事項目 %1 が重複しています"_s.arg(kouNo)};
        mKbn->Append();
        mKbn->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        mKbn->FieldByName(u"fKouNo"_s).SetAsInteger(kouNo);
        // Any mark from 0x79 up leads here, but only 0x79 itself sets the flag to 1.
        mKbn->FieldByName(u"fFLG"_s).SetAsInteger(uint8_t(r[0]) == kItemMark ? 1 : 0);
        mKbn->FieldByName(u"fOKouNo"_s).SetAsInteger(parent);
        // Two spaces mean no number; read as an integer they would give 8224. The field is then
        // left unset here.
        if (!(r[112] == ' ' && r[113] == ' '))
            mKbn->FieldByName(u"fPNo"_s).SetAsInteger(qFromLittleEndian<qint16>(r + 112));
        mKbn->Post();
        mItem = kouNo;
        // Line numbers start again at 1 under each item.
        mGyoNo = 1;
    }

    // Builds one line row in steps whose order matters. get() reads back what earlier steps put in
    // the row, so the amounts must be set before the shares are worked out from them. The
    // corrections for tax and subtotal lines follow, then remember(), then Post.
    void line(const char* r) {
        const RecordLayout& l = LayoutTw4(tw4Line);
        const int gyoKu = uint8_t(r[0]);
        const int hinCD = mappedCode(qFromLittleEndian<qint16>(r + 1));
        // 32767 is the highest line number given out; the line after it is refused before a row is
        // opened.
        if (mGyoNo > 32767) throw Refusal{u"工事項目 %1 の明細が多すぎます"_s.arg(mItem)};
        mMei->Append();
        auto set = [&](const char* name, double v) {
            mMei->FieldByName(QString::fromLatin1(name)).SetAsFloat(v);
        };
        auto get = [&](const char* name) {
            const db::Field& f = mMei->FieldByName(QString::fromLatin1(name));
            return f.IsNull() ? 0.0 : f.AsString().toDouble();
        };
        mMei->FieldByName(u"fMisNo"_s).SetAsString(mKey);
        mMei->FieldByName(u"fKouNo"_s).SetAsInteger(mItem);
        mMei->FieldByName(u"fGyoNo"_s).SetAsInteger(mGyoNo++);
        mMei->FieldByName(u"fHinCD"_s).SetAsString(QString::number(hinCD));
        mMei->FieldByName(u"fGyoKu"_s).SetAsInteger(gyoKu);
        // A comment line's text runs over the numbers' bytes.
        const LayoutField mei{"fMei", 23, gyoKu == 6 ? 64 : 40, Enc::Text};
        // The shorter form covers bytes 23 to 62 and ends just before the numbers at 63; the
        // longer one runs on to byte 86.
        mMei->FieldByName(u"fMei"_s).SetAsString(DecodeField(mei, r, 0).s);

        // A comment's text covers the numbers' bytes whatever its code: it has no numbers.
        const bool textLine = hinCD == kHeadingCode || hinCD == kCommentCode || gyoKu == 6;
        if (!textLine) {
            std::set<std::string> first = {"fHinsyu", "fHinban", "fTani",   "fKake", "fMasTan",
                                           "fMasGen", "fMKake1", "fMKake2", "fGen"};
            // Kinds 4 and 5 hold row numbers in place of quantities, and kind 7 holds text in
            // place of prices. Those fields are kept out of the normal decoding and filled
            // separately below.
            if (gyoKu != 4 && gyoKu != 5) first.insert({"fMSu", "fGSu"});
            if (gyoKu != 7) first.insert({"fMTan", "fMGen", "fKin"});
            RowBinding(l, *mMei).set(decode(l, r, first));
            if (gyoKu == 4 || gyoKu == 5) {
                // A tax or subtotal line keeps the rows of its range.
                auto row = [&](int at) {
                    return Currency::fromRaw(qFromLittleEndian<qint16>(r + at) * Currency::kScale);
                };
                SetFieldCurrency(mMei->FieldByName(u"fMSu"_s), row(63));
                SetFieldCurrency(mMei->FieldByName(u"fGSu"_s), row(65));
            }
            if (gyoKu == 7) {
                auto joined = [&](int a, int b) {
                    // The text lies in two places: eight bytes at a and two more at b. They are
                    // joined before decoding, so a double-byte character across the join stays
                    // whole. A zero byte in the first part cuts off the second too.
                    QByteArray s = QByteArray(r + a, 8) + QByteArray(r + b, 2);
                    const qsizetype z = s.indexOf('\0');
                    if (z >= 0) s.truncate(z);
                    return DecodeField({"", 0, int(s.size()), Enc::Text}, s.constData(), 0);
                };
                mMei->FieldByName(u"fTanStr"_s).SetAsString(joined(79, 119).s);
                mMei->FieldByName(u"fKinStr"_s).SetAsString(joined(95, 121).s);
            }
            const int hinsyu = mMei->FieldByName(u"fHinsyu"_s).AsInteger();
            // For these classes the whole amount first counts as material. The step further down
            // may replace it with a remainder.
            if (hinsyu > 0 && hinsyu < 9900 && gyoKu != 7) {
                set("fZai", get("fKin"));
                set("fZGen", get("fGen"));
            }
            RowBinding(l, *mMei).set(decode(l, r,
                                            {"fRoumu", "fRGen", "fKeihi", "fKGen", "fEKei", "fEGen",
                                             "fEKei1", "fEGen1", "fEKei2", "fEGen2"}));
            // Needs the shares decoded just above. With fKin 1000, fRoumu 300, fKeihi 100 and the
            // others 0, fZai becomes 600.
            if (!IsItemLineNumber(hinCD) || gyoKu == 5) {
                set("fZai", roundCurrency(get("fKin") - get("fMKake1") - get("fRoumu") -
                                          get("fKeihi") - get("fEKei") - get("fEKei1")));
                set("fZGen", roundCurrency(get("fGen") - get("fRGen") - get("fKGen") -
                                           get("fEGen") - get("fEGen1")));
            }
            RowBinding(l, *mMei).set(decode(l, r, {"fBikou", "fRitsu1", "fRitsu2", "fKake1"}));
        }
        for (const char16_t* name : {u"fMSu", u"fGSu", u"fMTan", u"fMGen", u"fKin"}) {
            db::Field& f = mMei->FieldByName(QString::fromUtf16(name));
            // Text lines get zeros here regardless; other lines get one where nothing was stored.
            if (textLine || f.IsNull() || f.AsString().isEmpty()) f.SetAsString(u"0"_s);
        }
        mMei->FieldByName(u"fSHin"_s).SetAsLargeInt(hinCD);
        ZeroNumericNulls(*mMei);
        if (gyoKu == 4) {
            // A tax line carries no amounts after its rate.
            bool after = false;
            for (int i = 0; i < mMei->FieldCount(); ++i) {
                db::Field& f = mMei->Fields(i);
                if (after &&
                    (f.DataType() == db::FieldType::Number || f.DataType() == db::FieldType::Money))
                    f.SetAsFloat(0);
                // The flag is set after the test, so fKake itself keeps its value and clearing
                // starts with the next field. This depends on the order of the fields in the
                // table.
                if (f.FieldName() == u"fKake"_s) after = true;
            }
        }
        if (gyoKu == 5) {
            set("fMasTan", 0);
            set("fMasGen", 0);
        }
        // Must follow every correction and come before Post, as it copies the values from the row
        // still being edited.
        remember(hinCD);
        mMei->Post();
    }

    // The first line (in item and line order) that links to an item, with what its totals need.
    void remember(int hinCD) {
        // line() has already moved mGyoNo on, so the current line is one less. Items need not come
        // in number order: a link from item 2 read after one from item 5 replaces it.
        const std::pair<int, int> at{mItem, mGyoNo - 1};
        auto it = mLinks.find(hinCD);
        if (it != mLinks.end() && it->second.at < at) return;
        LinkLine& link = mLinks[hinCD];
        link.at = at;
        // itemTotals() looks names up with at(), which throws for a missing one, so any field it
        // uses has to be listed here.
        for (const char* name : {"fMSu", "fGSu", "fKin", "fZai", "fRoumu", "fKeihi", "fEKei",
                                 "fEKei1", "fEKei2", "fMasTan", "fMKake1", "fGen", "fZGen", "fRGen",
                                 "fKGen", "fEGen", "fEGen1", "fEGen2", "fMasGen"}) {
            const db::Field& f = mMei->FieldByName(QString::fromLatin1(name));
            link.v[QString::fromLatin1(name)] = f.IsNull() ? 0.0 : f.AsString().toDouble();
        }
    }

    // Works out unit values for each item by dividing the amounts of its link line by the
    // quantity. An item that no line links to gets zeros where its numeric fields are still null.
    void itemTotals() {
        mKbn->SetRange({mKey}, {mKey});
        for (mKbn->First(); !mKbn->Eof(); mKbn->Next()) {
            mKbn->Edit();
            const auto it = mLinks.find(mKbn->FieldByName(u"fKouNo"_s).AsInteger());
            if (it != mLinks.end()) {
                auto v = [&](const char* name) {
                    return it->second.v.at(QString::fromLatin1(name));
                };
                auto put = [&](const char* name, double value) {
                    mKbn->FieldByName(QString::fromLatin1(name)).SetAsFloat(value);
                };
                auto per = [](double a, double b) { return Currency::fromDouble(a / b); };
                const double q = v("fMSu"), g = v("fGSu");
                if (q != 0) {
                    static const std::pair<const char*, const char*> kAmounts[] = {
                        {"fTKin", "fKin"},     {"fTZai", "fZai"},   {"fTRou", "fRoumu"},
                        {"fTKei", "fKeihi"},   {"fTEKei", "fEKei"}, {"fTEKei1", "fEKei1"},
                        {"fTEKei2", "fEKei2"}, {"fTZei", "fMKake1"}};
                    // With fKin 10000 and fMSu 4, fTKin is 2500 before rounding by gKinHa. A zero
                    // quantity skips the block and so avoids the division.
                    for (const auto& [to, from] : kAmounts)
                        put(to, RoundAmount(gKinHa, 0, per(v(from), q)));
                    put("fTKake1", RoundAmount(1, 4, per(v("fMasTan"), q)));
                }
                // gGSyori chooses the divisor for the costs: with fGen 6000, fMSu 4 and fGSu 3,
                // fTGen is 2000 when it is 1 and 1500 otherwise.
                const double d = gGSyori == 1 ? g : q;
                if (d != 0) {
                    static const std::pair<const char*, const char*> kCosts[] = {
                        {"fTGen", "fGen"},    {"fTZGen", "fZGen"}, {"fTRGen", "fRGen"},
                        {"fTKGen", "fKGen"},  {"fTEGen", "fEGen"}, {"fTEGen1", "fEGen1"},
                        {"fTEGen2", "fEGen2"}};
                    for (const auto& [to, from] : kCosts)
                        put(to, RoundAmount(gKinHa, 0, per(v(from), d)));
                }
                // This one is divided by fGSu whatever gGSyori says.
                if (g != 0) put("fTKake2", RoundAmount(1, 4, per(v("fMasGen"), g)));
            }
            ZeroNumericNulls(*mKbn);
            mKbn->Post();
        }
    }

    const QString mFileName;
    const QString mKey;
    std::unique_ptr<db::Table> mKen, mMei, mKbn;
    std::set<int> mItems;
    // Keyed by line code. Codes that match no item are kept as well, and are simply not looked up.
    std::map<int, LinkLine> mLinks;
    int mItem = 0;
    // The number the next line will get, not that of the last one.
    int mGyoNo = 1;
};

}  // namespace

}  // namespace formats

int ReadTw4File(const QString& fileName, const QString& key, EstimateEditorState*) {
    using namespace formats;
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    const QString refusal = u"Tivrelのファイルではありません"_s;
    CheckedFile file(fileName);
    OpenToReadOrThrow(file, kMaxEstimateFile);
    const qint64 size = file.size();
    // A file without its three header records brings no estimate to show.
    if (size % kTw4RecordSize != 0 || size < 3 * kTw4RecordSize) {
        return RefuseFile(refusal, fileName);
    }
    const QByteArray bytes = file.readAll();
    // The size has passed the checks, so a short read is a read error and throws instead of
    // refusing the file.
    if (bytes.size() != size)
        throw AppError(u"ファイル \"%1\" を読み込めません。%2"_s.arg(fileName, file.errorString()));
    // The lambda builds the reader from references to fileName and key, which stay alive
    // throughout this call. Any table outside TblKen's database would not be covered by the
    // transaction.
    return ReadAsOneTransaction(FrmDbm->TblKen.GetDatabase(), refusal, fileName,
                                QByteArrayView(bytes), nullptr,
                                [&] { return Tw4Reader(fileName, key); });
}

}  // namespace qe
