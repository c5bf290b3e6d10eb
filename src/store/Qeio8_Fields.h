// Internal to the Qeio8 units: the binding of record members to table fields by name (one list
// per record kind, walked in either direction), the output file that replaces its target only
// when whole, and the record writers shared by the writer, the snapshots and the backup copy.
#pragma once
#include <QByteArray>
#include <QString>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "data/IEstimateContext.h"
#include "db/BulkWrite.h"
#include "db/Field.h"
#include "db/Projection.h"
#include "db/Table.h"
#include "platform/FileReplace.h"
#include "platform/Msg.h"
#include "store/Qeio8Records.h"

namespace qe::store {

// Fields of one open cursor looked up once: a binding visits its names in the same order on
// every row, so the n-th lookup of a walk is the n-th field of the list.
class FieldCache {
  public:
    explicit FieldCache(db::Table& table) : mTable(table) {}
    db::Field& operator()(const char16_t* name) {
        if (mAt == mFields.size()) mFields.push_back(&mTable.FieldByName(QString::fromUtf16(name)));
        return *mFields[mAt++];
    }
    void rewind() { mAt = 0; }
    db::Table& table() { return mTable; }

  private:
    db::Table& mTable;
    std::vector<db::Field*> mFields;
    size_t mAt = 0;
};

// "Written when set": a field holds a value when it is not null and, for a text field, not empty.
inline bool HasValue(const db::Field& f) {
    if (f.IsNull()) return false;
    const db::FieldType t = f.DataType();
    if (t == db::FieldType::Alpha || t == db::FieldType::Memo)
        return !f.AsString().trimmed().isEmpty();
    return true;
}

// Table row -> record (the writer).
struct FromFields {
    FieldCache& f;
    template <class T>
    static T value(const db::Field& field) {
        if constexpr (std::is_floating_point_v<T>)
            return field.AsFloat();
        else
            return T(field.AsLargeInt());
    }
    template <class T>
    void num(const char16_t* name, T& x) {
        x = value<T>(f(name));
    }
    template <class T>
    void opt(const char16_t* name, std::optional<T>& x) {
        const db::Field& field = f(name);
        if (HasValue(field))
            x = value<T>(field);
        else
            x.reset();
    }
    void text(const char16_t* name, QString& x) { x = f(name).AsString(); }
    void chr(const char16_t* name, QString& x) { x = f(name).AsString(); }
    void flag(const char16_t* name, bool& x) { x = f(name).AsBoolean(); }
};

// The columns a binding visits, in its order.
struct ColumnNames {
    QStringList names;
    void add(const char16_t* name) { names << QString::fromUtf16(name); }
    template <class T>
    void num(const char16_t* name, T&) {
        add(name);
    }
    template <class T>
    void opt(const char16_t* name, T&) {
        add(name);
    }
    void text(const char16_t* name, QString&) { add(name); }
    void chr(const char16_t* name, QString&) { add(name); }
    void flag(const char16_t* name, bool&) { add(name); }
};

// Table row -> record from a scan whose first columns are the binding's (ColumnNames), for the
// writers that walk many rows: each value is read from the statement as FromFields reads it
// from the row buffer, and no other column is converted.
struct FromProjection {
    const db::Projection& p;
    int at = 0;
    void rewind() { at = 0; }

    // "-12.5", "300": digits with an optional sign and decimals, which every conversion reads
    // alike, go without a QString.
    template <class T>
    static bool plainNumber(std::string_view b, T& out) {
        size_t i = !b.empty() && b[0] == '-' ? 1 : 0;
        const size_t digits = i;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;
        if (i == digits) return false;
        if (i < b.size()) {
            if (!std::is_floating_point_v<T> || b[i] != '.' || i + 1 == b.size()) return false;
            for (size_t j = i + 1; j < b.size(); ++j)
                if (b[j] < '0' || b[j] > '9') return false;
        }
        std::conditional_t<std::is_floating_point_v<T>, double, int64_t> v{};
        const auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), v);
        if (ec != std::errc() || end != b.data() + b.size()) return false;
        out = T(v);
        return true;
    }

    // A number held as text converts as Field does, with its messages.
    template <class T>
    T value(int col) const {
        if (!db::isTextType(p.ColumnType(col))) {
            if constexpr (std::is_floating_point_v<T>)
                return p.Float(col);
            else
                return T(p.LargeInt(col));
        }
        if (p.IsNull(col)) return T(0);
        const std::string_view b = p.Bytes(col);
        if (T v; plainNumber(b, v)) return v;
        const QString s = QString::fromUtf8(b.data(), qsizetype(b.size())).trimmed();
        bool ok = false;
        if constexpr (std::is_floating_point_v<T>) {
            const double v = s.toDouble(&ok);
            if (!ok) throw AppError(u"'%1' は浮動小数点数ではありません"_s.arg(s));
            return v;
        } else {
            const qint64 v = s.toLongLong(&ok);
            if (!ok) throw AppError(u"'%1' は整数ではありません"_s.arg(s));
            return T(v);
        }
    }
    QString string(int col) const {
        const db::FieldType t = p.ColumnType(col);
        if (t == db::FieldType::Date || t == db::FieldType::Time || t == db::FieldType::Timestamp)
            throw AppError(u"A date is no record text"_s);  // the scan has no date text
        return p.Text(col);
    }
    template <class T>
    void num(const char16_t*, T& x) {
        x = value<T>(at++);
    }
    template <class T>
    void opt(const char16_t*, std::optional<T>& x) {
        const int col = at++;
        if (p.IsBlank(col))
            x.reset();
        else
            x = value<T>(col);
    }
    void text(const char16_t*, QString& x) { x = string(at++); }
    void chr(const char16_t*, QString& x) { x = string(at++); }
    void flag(const char16_t*, bool& x) { x = p.Boolean(at++); }
};

// Record -> table row (the reader): a field without a stored value stays as it is.
struct ToFields {
    FieldCache& f;
    template <class T>
    static void set(db::Field& field, T v) {
        if constexpr (std::is_floating_point_v<T>)
            field.SetAsFloat(v);
        else
            field.SetAsLargeInt(v);
    }
    template <class T>
    void num(const char16_t* name, const T& x) {
        set(f(name), x);
    }
    template <class T>
    void opt(const char16_t* name, const std::optional<T>& x) {
        db::Field& field = f(name);
        if (x) set(field, *x);
    }
    void text(const char16_t* name, const QString& x) { f(name).SetAsString(x); }
    void chr(const char16_t* name, const QString& x) {
        db::Field& field = f(name);
        if (!x.isEmpty()) field.SetAsString(x);
    }
    void flag(const char16_t* name, bool x) { f(name).SetAsBoolean(x); }
};

// Record -> a new row bound straight into a bulk insert whose fields are the binding's
// (ColumnNames): a value not stored is null, as the field of an appended row stays.
struct ToBulk {
    db::BulkInsert& row;
    int at = 0;
    template <class T>
    void num(const char16_t*, const T& x) {
        if constexpr (std::is_floating_point_v<T>)
            row.BindDouble(at++, double(x));
        else
            row.BindInt(at++, qint64(x));
    }
    template <class T>
    void opt(const char16_t* name, const std::optional<T>& x) {
        if (x)
            num(name, *x);
        else
            row.BindNull(at++);
    }
    void text(const char16_t*, const QString& x) { row.BindText(at++, x); }
    void chr(const char16_t*, const QString& x) {
        if (x.isEmpty())
            row.BindNull(at++);
        else
            row.BindText(at++, x);
    }
    void flag(const char16_t*, bool x) { row.BindInt(at++, x); }
};

// The table fields of each record kind, in one order. The editor state of the first header
// record and the format version are not table fields and are handled by the callers.
template <class V, class R>
void BindHeader1(V& v, R& x) {
    v.text(u"fMisNo2", x.fMisNo2);
    v.text(u"fNengo1", x.fNengo1);
    v.num(u"fYY1", x.fYY1);
    v.num(u"fWa1", x.fWa1);
    v.num(u"fMM1", x.fMM1);
    v.num(u"fDD1", x.fDD1);
    v.text(u"fNengo2", x.fNengo2);
    v.num(u"fYY2", x.fYY2);
    v.num(u"fWa2", x.fWa2);
    v.num(u"fMM2", x.fMM2);
    v.num(u"fDD2", x.fDD2);
    v.opt(u"fTeiCD", x.fTeiCD);
    v.text(u"fTei1", x.fTei1);
    v.text(u"fTei2", x.fTei2);
    v.opt(u"fHKu", x.fHKu);
    v.num(u"fTRitsu", x.fTRitsu);
    v.opt(u"fHasu", x.fHasu);
    v.text(u"fJyo1", x.fJyo1);
    v.text(u"fKMei", x.fKMei);
    v.text(u"fKBasyo", x.fKBasyo);
    v.opt(u"fTanCD", x.fTanCD);
    v.text(u"fTMei", x.fTMei);
    v.opt(u"fPHyo", x.fPHyo);
    v.num(u"fSyaCD", x.fSyaCD);
    v.text(u"fTAdd1", x.fTAdd1);
    v.text(u"fTAdd2", x.fTAdd2);
    v.text(u"fTTel1", x.fTTel1);
    v.text(u"fTTel2", x.fTTel2);
    v.text(u"fTYubin", x.fTYubin);
    v.num(u"fGrpCD", x.fGrpCD);
    v.text(u"fGrpMei", x.fGrpMei);
    v.opt(u"fYusen", x.fYusen);
    v.num(u"fKinHa", x.fKinHa);
    v.num(u"fTaniPer", x.fTaniPer);
    v.chr(u"fRekiKu", x.fRekiKu);
    v.text(u"fPrtOp", x.fPrtOp);
    v.opt(u"fPrtColor1", x.fPrtColor1);
    v.opt(u"fPrtColor2", x.fPrtColor2);
}

// The second header record's amounts that an undo puts back.
template <class V, class R>
void BindBilling(V& v, R& x) {
    v.num(u"fSouKin", x.fSouKin);
    v.num(u"fNyukin", x.fNyukin);
    v.num(u"fBuKin2", x.fBuKin2);
    v.num(u"fBuGen2", x.fBuGen2);
    v.num(u"fTeiKin", x.fTeiKin);
}

template <class V, class R>
void BindHeader2(V& v, R& x) {
    static const char16_t* const kRoumu[] = {u"fRoumu1", u"fRoumu2", u"fRoumu3", u"fRoumu4",
                                             u"fRoumu5"};
    static const char16_t* const kPPatS[] = {u"fPPatS1", u"fPPatS2", u"fPPatS3", u"fPPatS4",
                                             u"fPPatS5", u"fPPatS6", u"fPPatS7", u"fPPatS8",
                                             u"fPPatS9", u"fPPatS10"};
    v.text(u"fHyodai", x.fHyodai);
    v.opt(u"fJyuKu", x.fJyuKu);
    v.opt(u"fZSyori", x.fZSyori);
    v.num(u"fZRitsu", x.fZRitsu);
    v.opt(u"fZHasu", x.fZHasu);
    v.text(u"fJyo2", x.fJyo2);
    v.text(u"fJyo3", x.fJyo3);
    v.text(u"fJyo4", x.fJyo4);
    v.text(u"fJyo5", x.fJyo5);
    v.text(u"fJyo6", x.fJyo6);
    v.text(u"fKigen", x.fKigen);
    for (int i = 0; i < 5; ++i) v.opt(kRoumu[i], x.fRoumu[size_t(i)]);
    for (int i = 0; i < 10; ++i) v.flag(kPPatS[i], x.fPPatS[size_t(i)]);
    BindBilling(v, x);
    v.num(u"fZenSei", x.fZenSei);
    v.opt(u"fCrDate", x.fCrDate);
    v.opt(u"fEdDate", x.fEdDate);
    v.opt(u"fPrDate", x.fPrDate);
    v.num(u"fNyuKu", x.fNyuKu);
    v.opt(u"fTanKu", x.fTanKu);
    v.text(u"fTTel", x.fTTel);
    v.text(u"fTMail", x.fTMail);
    v.num(u"fPrtInd", x.fPrtInd);
}

// The 21 totals of the third header record: what an undo puts back of it.
template <class V, class R>
void BindTotals(V& v, R& x) {
    v.num(u"fKin", x.fKin);
    v.num(u"fGenka", x.fGenka);
    v.num(u"fZai", x.fZai);
    v.num(u"fZGen", x.fZGen);
    v.num(u"fRKin", x.fRKin);
    v.num(u"fRGen", x.fRGen);
    v.num(u"fKKin", x.fKKin);
    v.num(u"fKGen", x.fKGen);
    v.num(u"fTa0Kin", x.fTa0Kin);
    v.num(u"fTa0Gen", x.fTa0Gen);
    v.num(u"fTa1Kin", x.fTa1Kin);
    v.num(u"fTa1Gen", x.fTa1Gen);
    v.num(u"fTa2Kin", x.fTa2Kin);
    v.num(u"fTa2Gen", x.fTa2Gen);
    v.num(u"fZei", x.fZei);
    v.num(u"fBuKin", x.fBuKin);
    v.num(u"fBuGen", x.fBuGen);
    v.num(u"fTa3Kin", x.fTa3Kin);
    v.num(u"fTa3Gen", x.fTa3Gen);
    v.num(u"fTa4Kin", x.fTa4Kin);
    v.num(u"fTa4Gen", x.fTa4Gen);
}

template <class V, class R>
void BindHeaderTotals(V& v, R& x) {
    v.opt(u"fKeiCD", x.fKeiCD);
    v.text(u"fKeisyo", x.fKeisyo);
    v.opt(u"fKeiKu", x.fKeiKu);
    v.text(u"fBikou", x.fBikou);
    v.text(u"fMemo", x.fMemo);
    v.text(u"fSeiMei", x.fSeiMei);
    v.text(u"fGaiyo", x.fGaiyo);
    v.text(u"fHarai", x.fHarai);
    BindTotals(v, x);
    v.chr(u"fPPatNo", x.fPPatNo);
    v.chr(u"fZPatNo", x.fZPatNo);
    v.chr(u"fGPatNo", x.fGPatNo);
}

// fSHin (the reader), fURL and fImage (their own records) are not in the line record.
template <class V, class R>
void BindLine(V& v, R& x) {
    static const char16_t* const kKaMei[] = {u"fKaMei0", u"fKaMei1", u"fKaMei2",
                                             u"fKaMei3", u"fKaMei4", u"fKaMei5"};
    v.num(u"fKouNo", x.fKouNo);
    v.num(u"fGyoNo", x.fGyoNo);
    v.num(u"fHinCD", x.fHinCD);
    v.num(u"fGyoKu", x.fGyoKu);
    v.num(u"fHinsyu", x.fHinsyu);
    v.text(u"fHinban", x.fHinban);
    v.text(u"fMei", x.fMei);
    v.opt(u"fMSu", x.fMSu);
    v.opt(u"fGSu", x.fGSu);
    v.text(u"fTani", x.fTani);
    v.opt(u"fKake", x.fKake);
    v.opt(u"fMTan", x.fMTan);
    v.num(u"fMasTan", x.fMasTan);
    v.opt(u"fMGen", x.fMGen);
    v.num(u"fMasGen", x.fMasGen);
    v.num(u"fMKake1", x.fMKake1);
    v.num(u"fMKake2", x.fMKake2);
    v.opt(u"fKin", x.fKin);
    v.opt(u"fGen", x.fGen);
    v.num(u"fZai", x.fZai);
    v.num(u"fZGen", x.fZGen);
    v.num(u"fRoumu", x.fRoumu);
    v.num(u"fRGen", x.fRGen);
    v.num(u"fKeihi", x.fKeihi);
    v.num(u"fKGen", x.fKGen);
    v.num(u"fEKei", x.fEKei);
    v.num(u"fEGen", x.fEGen);
    v.num(u"fEKei1", x.fEKei1);
    v.num(u"fEGen1", x.fEGen1);
    v.num(u"fEKei2", x.fEKei2);
    v.num(u"fEGen2", x.fEGen2);
    v.text(u"fBikou", x.fBikou);
    v.num(u"fRitsu1", x.fRitsu1);
    v.num(u"fRitsu2", x.fRitsu2);
    v.num(u"fKake1", x.fKake1);
    v.text(u"fTanStr", x.fTanStr);
    v.text(u"fKinStr", x.fKinStr);
    v.num(u"fHikCD", x.fHikCD);
    v.num(u"fHatCD", x.fHatCD);
    v.num(u"fSouTan", x.fSouTan);
    v.num(u"fSouKin", x.fSouKin);
    v.opt(u"fDate", x.fDate);
    v.num(u"fMKake3", x.fMKake3);
    v.num(u"fMKake4", x.fMKake4);
    v.num(u"fMKake5", x.fMKake5);
    v.text(u"fTiiki", x.fTiiki);
    v.num(u"fHokyu", x.fHokyu);
    v.text(u"fBikou2", x.fBikou2);
    for (int i = 0; i < 6; ++i) v.text(kKaMei[i], x.fKaMei[size_t(i)]);
    v.text(u"fExpCD1", x.fExpCD1);
    v.text(u"fExpCD2", x.fExpCD2);
    v.num(u"fTeiTan", x.fTeiTan);
    v.num(u"fTeiKin", x.fTeiKin);
    v.num(u"fRouTan", x.fRouTan);
    v.num(u"fRouGen", x.fRouGen);
    v.num(u"fBuKin", x.fBuKin);
    v.num(u"fBuGen", x.fBuGen);
    v.num(u"fEKei3", x.fEKei3);
    v.num(u"fEGen3", x.fEGen3);
    v.num(u"fEKei4", x.fEKei4);
    v.num(u"fEGen4", x.fEGen4);
    v.num(u"fHinSu", x.fHinSu);
}

template <class V, class R>
void BindItem(V& v, R& x) {
    v.num(u"fKouNo", x.fKouNo);
    v.num(u"fFLG", x.fFLG);
    v.num(u"fOKouNo", x.fOKouNo);
    v.num(u"fTKin", x.fTKin);
    v.num(u"fTGen", x.fTGen);
    v.num(u"fTZai", x.fTZai);
    v.num(u"fTZGen", x.fTZGen);
    v.num(u"fTRou", x.fTRou);
    v.num(u"fTRGen", x.fTRGen);
    v.num(u"fTKei", x.fTKei);
    v.num(u"fTKGen", x.fTKGen);
    v.num(u"fTEKei", x.fTEKei);
    v.num(u"fTEGen", x.fTEGen);
    v.num(u"fTEKei1", x.fTEKei1);
    v.num(u"fTEGen1", x.fTEGen1);
    v.num(u"fTEKei2", x.fTEKei2);
    v.num(u"fTEGen2", x.fTEGen2);
    v.num(u"fTKake1", x.fTKake1);
    v.num(u"fTKake2", x.fTKake2);
    v.num(u"fTZei", x.fTZei);
    v.num(u"fPNo", x.fPNo);
    v.num(u"fRouTan", x.fRouTan);
    v.num(u"fRouGen", x.fRouGen);
    v.num(u"fLayout", x.fLayout);
    v.num(u"fTSouKin", x.fTSouKin);
    v.num(u"fTNyukin", x.fTNyukin);
    v.num(u"fTKakeF1", x.fTKakeF1);
    v.num(u"fTKakeF2", x.fTKakeF2);
    v.num(u"fTTeiKin", x.fTTeiKin);
    v.num(u"fPrtFlg", x.fPrtFlg);
    v.num(u"fTEKei3", x.fTEKei3);
    v.num(u"fTEGen3", x.fTEGen3);
    v.num(u"fTEKei4", x.fTEKei4);
    v.num(u"fTEGen4", x.fTEGen4);
}

template <class V, class R>
void BindSaveHistory(V& v, R& x) {
    v.num(u"fSaveDate", x.fSaveDate);
    v.text(u"fPCName", x.fPCName);
    v.text(u"fOldFName", x.fOldFName);
    v.flag(u"fKenEdit", x.fKenEdit);
    v.flag(u"fMeiEdit", x.fMeiEdit);
    v.chr(u"fNewMisKu", x.fNewMisKu);
    v.text(u"fPrtMis", x.fPrtMis);
    v.text(u"fPrtTa", x.fPrtTa);
    v.num(u"fSaveKin", x.fSaveKin);
    v.opt(u"fDateTime", x.fDateTime);
}

// A file that replaces its target only when it is complete, by the program's one way of
// replacing a file (platform/FileReplace.h: a link leads to the regular file it names, anything
// else is refused, permissions never widen): records gather in a buffer that goes to the work
// file target + ".tmp" beside the target; commit() renames it over the target
// and syncs the folder, the only moment the target changes. Dropped without commit(), it removes
// the work file and leaves the target as it was. A lock keeps two saves of one target apart; the
// file locked is checked to be still the one at the work file's name (another save may have
// renamed it over the target meanwhile), so a save never writes into the target itself. A save
// killed half way leaves its work file, which the next save of that target replaces; a commit
// removes the other unlocked work files of the same kind in its folder.
class RecordFile;

class RecordFile {
  public:
    explicit RecordFile(const QString& fileName);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    QByteArray& buf() { return mBuf; }
    void flushIfLarge() {
        if (mBuf.size() >= kFlushAt) flush();
    }
    void commit();

  private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    void flush();
    // FileWriteError(what with the file's name and why).
    [[noreturn]] void fail(const QString& what, const QString& why) const;
    QString mName;  // as the caller named it, for messages
    SaveTarget mTarget;
    QString mWork;
    int mFd = -1;
    bool mCommitted = false;
    QByteArray mBuf;
};

// A cursor of its own on the table file of source, so that the caller's cursor keeps its row,
// range and controls.
std::unique_ptr<db::Table> OwnCursor(db::Table& source);

// The record writers; key is the estimate's fMisNo.
void WriteHeader1V9(QByteArray& out, db::Table& header, const EstimateEditorState* state);
void WriteHeader2V9(QByteArray& out, db::Table& header);
void WriteHeaderTotalsV9(QByteArray& out, db::Table& header, int version);
void WriteLinesV9(RecordFile& out, const QString& key, db::Table& lines);
void WriteItemsV9(RecordFile& out, const QString& key, db::Table& items);
void WriteGridLayoutV9(RecordFile& out, const QString& key);
void WriteGridColumns(QByteArray& out, int pattern, const std::vector<GridColumnState>& columns);
void WriteMemoV9(RecordFile& out, const QString& key);
void WriteReportNamesV9(RecordFile& out, const QString& key);
void WriteReportFilesV9(RecordFile& out, const QString& key, db::Table& header);
void WriteSaveHistoryV9(RecordFile& out, const QString& key, db::Table& logTable);

// The reader's handlers shared with the undo restore.
struct LineReader {
    explicit LineReader(db::Table& lines) : table(lines), fields(lines) {}
    // New lines go in without the cursor, under key; only inside a bulk write that holds the
    // lines' file. The rows are the same as the cursor's appends.
    void insertInBulk(const QString& key);
    // The same, several lines to a statement: a line is written by flush() at the latest (the
    // reader's own reads and appends flush first), and a refused line writes the lines before
    // it.
    void insertInGroups(const QString& key);
    void read(const QString& key, const LineRec& rec);
    void readImage(const QByteArray& picture);  // onto the line read last
    void readText(const QString& key, const LineTextEntry& entry);
    // Writes the lines read in bulk and not yet written; before anything else reads or writes
    // the lines' table, and before the rows are kept.
    void flush();
    db::Table& table;
    FieldCache fields;
    db::Bookmark last;
    std::unique_ptr<db::BulkInsert> bulk;
    QString bulkKey;
    bool lastInBulk = false;  // the line read last is among the bulk's rows: last is not set
};
void ReadItemV9(FieldCache& items, const QString& key, const ItemRec& rec);

// Stored layout columns read from a file, record after record, under key: only the grid's
// column kinds are taken, a width of 0 becomes the kind's width, widths and alignments are
// clamped, "fKin" is never read-only, and a pattern's columns past the last one read are
// removed. Shared by every format that carries grid layouts.
class GridLayoutReader {
  public:
    explicit GridLayoutReader(const QString& key);
    ~GridLayoutReader();
    void read(const GridEntry& column);
    void endRecord();  // after each record's columns

  private:
    void deleteFrom(int no);
    QString mKey;
    std::unique_ptr<db::Table> mGrd;
    int mPattern = 1;  // the pattern being read and its next column number
    int mNo = 1;
};

// Memo pieces gathered per page and stored under key once, by flush(). Pieces are joined as
// bytes, so that a character cut between two records comes out whole; a page that exists
// already keeps its text in front.
class MemoReader {
  public:
    MemoReader(db::Table& memo, const QString& key) : mMem(memo), mKey(key) {}
    void add(int page, QByteArrayView piece);
    void flush();

  private:
    db::Table& mMem;
    QString mKey;
    std::map<int, QByteArray> mPages;
};

}  // namespace qe::store
