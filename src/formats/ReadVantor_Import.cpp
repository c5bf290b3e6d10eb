// The import itself, without the dialog: staging, copying with the expense mapping, item
// renumbering and the temporary file.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <utility>

#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "formats/QEioT1.h"
#include "formats/QEioT2.h"
#include "formats/QEioT3.h"
#include "formats/ReadVantor.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/EstimateUpgrade.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

const QString kVantorKey = u"vtot"_s;

namespace {

constexpr int kNameBytes = 80;  // the line table's name field
constexpr int kMaxItem = 999;
// Written to fHinsyu of each line that SetKeihiCode gives an expense code.
constexpr int kExpenseKind = 9900;

// Source and target positions of the fields both tables have.
class FieldMap {
  public:
    // Pairs the fields by name once, so that copying a row needs positions only. FindField gives a
    // pointer, and its position is found by comparing addresses. Source fields without a namesake
    // in the target are passed over.
    FieldMap(db::Table& from, db::Table& to) {
        for (int i = 0; i < from.FieldCount(); ++i)
            if (db::Field* t = to.FindField(from.Fields(i).FieldName()))
                for (int j = 0; j < to.FieldCount(); ++j)
                    if (&to.Fields(j) == t) mPairs.emplace_back(i, j);
    }
    // Fills only the current row of the target: the caller has to put it into append or edit
    // before and post it after.
    void copy(db::Table& from, db::Table& to) const {
        for (const auto& [i, j] : mPairs) to.Fields(j).SetValue(from.Fields(i).Value());
    }

  private:
    std::vector<std::pair<int, int>> mPairs;
};

// A setting stored as text such as "12.0" fails toInt and goes through double to 12. Empty or
// non-numeric text ends as 0, which the ranges treat as not set.
int settingInt(const QString& name) {
    const QVariant v = FrmDbm->SettingsField(name);
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : int(v.toString().trimmed().toDouble());
}

// Leading and trailing characters at or below the blank go.
QString trimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

// The range is tested before the cast because converting a double that does not fit an int is
// undefined. Blank, non-numeric or too large text gives 0; "12.7" gives 12.
int codeOf(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && d >= -2147483648.0 && d <= 2147483647.0 ? int(d) : 0;
}

}  // namespace

QString ExpenseClassName(int subCD) {
    static const char16_t* const kNames[] = {u"労務費",   u"諸経費",   u"その他１", u"その他２",
                                             u"その他３", u"その他４", u"その他"};
    return subCD >= 1 && subCD <= 7 ? QString::fromUtf16(kNames[subCD - 1]) : QString();
}

// The pairs follow the classes only up to 4. Class 5 has pair 6, which is ranges 11 and 12 of the
// settings, and class 7 has pair 5, ranges 9 and 10.
int ExpenseRangePair(int s) {
    static const int kPair[] = {1, 2, 3, 4, 6, 7, 5};
    return s >= 1 && s <= 7 ? kPair[s - 1] : 0;
}

// Each counter starts at the first range of its pair whose end is above 0, and 0 means that
// neither is set. For pair 3 these are ranges 5 and 6: with fBunE5 at 0 and fBunE6 above 0 it
// starts at fBunS6. Counters are set only here, so a second import with the same object continues
// where the first one ended.
VantorImport::VantorImport() {
    mRanges = readRanges();
    for (int c = 1; c <= 7; ++c) {
        const int first = 2 * c - 1, second = 2 * c;
        myKeihiCD[size_t(c - 1)] = mRanges.e[size_t(first)] > 0    ? mRanges.s[size_t(first)]
                                   : mRanges.e[size_t(second)] > 0 ? mRanges.s[size_t(second)]
                                                                   : 0;
    }
}

VantorImport::Ranges VantorImport::readRanges() const {
    Ranges r;
    for (int n = 1; n <= 14; ++n) {
        r.s[size_t(n)] = settingInt(u"fBunS"_s + QString::number(n));
        r.e[size_t(n)] = settingInt(u"fBunE"_s + QString::number(n));
    }
    return r;
}

// The range on the key alone covers all rows of that estimate, whatever their further key fields
// are. For an empty key the report names and grid layouts are left in place.
void VantorImport::DeleteWorkKey(const QString& key) {
    TFrmDbm& dbm = *FrmDbm;
    QStringList tables = {u"M9WMEI.DB"_s, u"M10WKBN.DB"_s, u"M10WKEN.DB"_s, u"M9memo.db"_s};
    if (!key.isEmpty()) tables << u"M10RepName.DB"_s << u"M7Grid.DB"_s;
    for (const QString& name : tables) {
        db::Table t(dbm.DbPrv, name);
        t.Open();
        t.SetRange({key}, {key});
        t.DeleteRange();
    }
}

bool VantorImport::ImportVantorFile(const QString& chosen) {
    TFrmDbm& dbm = *FrmDbm;
    // Read as an estimate on its way to a window, grid layout and all.
    const EstimateKeyScope key(dbm.OpenEstimates, kVantorKey);
    fileName = chosen;
    myVerNo = 0;
    log.clear();
    // Assumed until CopyStagingTables clears it, so every early return and every exception before
    // that leaves Stopped() true.
    mStopped = true;
    mLongNameHeading = false;
    mGiven.clear();
    mLinks.clear();
    // The staging tables are emptied whole, since they hold nothing but the file being imported,
    // while the work tables lose only the rows of the work key.
    for (const QString& name : {u"P3KENMEI.DB"_s, u"P3MEISAI.DB"_s, u"P2KBN.DB"_s,
                                u"P2RepName.DB"_s, u"P3Memo.DB"_s, u"M10WVtoT.DB"_s}) {
        db::Table t(dbm.DbPrv, name);
        t.EmptyTable();
    }
    DeleteWorkKey(kVantorKey);
    QCoreApplication::processEvents();

    const QString ext = u'.' + QFileInfo(chosen).suffix().toLower();
    if (ext == u".vr3"_s) {
        myVerNo = qint16(ReadVantorV3(chosen, kVantorKey));
    } else if (ext == u".vr2"_s) {
        myVerNo = qint16(ReadVantorV2(chosen, kVantorKey));
    } else if (ext == u".vr1"_s) {
        myVerNo = qint16(ReadVantorV1(chosen, kVantorKey));
    } else {
        Msg::warning(u"\r\nVantorのファイルではありません。\r\n"_s +
                     QDir::toNativeSeparators(chosen));
        myVerNo = 1;
    }
    // 1 means that the file was not accepted, as for an unknown extension above, and ends without
    // a further message; 2 is another version and is reported here.
    if (myVerNo == 1) return false;
    if (myVerNo == 2) {
        Msg::warning(
            u"選択した見積書のﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"_s +
            u"\r\n"_s + QDir::toNativeSeparators(chosen));
        return false;
    }
    {
        // An exception while copying takes back all copied rows. A stop for lack of item numbers
        // is no exception: the rows are committed, but the check below keeps them from being
        // written to a file.
        db::Transaction tx(dbm.DbPrv);
        CopyStagingTables();
        tx.Commit();
    }
    if (mStopped) return false;
    SaveImportedFile();
    // False can also mean that the file was written but the log has entries, so callers need
    // Stopped() to tell the two apart.
    return log.isEmpty();
}

// The order matters at the end: items and lines must be posted and the link lines collected before
// renumberItems changes item numbers in them.
void VantorImport::CopyStagingTables() {
    TFrmDbm& dbm = *FrmDbm;
    mStopped = false;
    // Read again because the settings may have changed since the constructor ran; the counters
    // keep their values.
    mRanges = readRanges();
    mVtoT.clear();
    {
        db::Table vtot(dbm.DbIni, u"M10VtoT.DB"_s);
        vtot.Open();
        for (; !vtot.Eof(); vtot.Next())
            mVtoT.insert(vtot.FieldByName(u"fCD"_s).AsInteger(),
                         vtot.FieldByName(u"fSubCD"_s).AsInteger());
    }
    const QString& key = kVantorKey;

    // Header, report names, memo pages (version 3 stages them apart).
    db::Table kKen(dbm.DbPrv, u"P3KENMEI.DB"_s), wKen(dbm.DbPrv, u"M10WKEN.DB"_s);
    kKen.Open();
    wKen.Open();
    // A header staged under a different key is accepted too; only an empty table is an error.
    if (!kKen.FindKey({key})) {
        kKen.First();
        if (kKen.Eof()) throw AppError(u"Vantorのファイルに見積書データがありません。"_s);
    }
    {
        const FieldMap map(kKen, wKen);
        wKen.Append();
        map.copy(kKen, wKen);
        ZeroNumericNulls(wKen);
    }
    for (const auto& [staged, work] :
         {std::pair{u"P2RepName.DB"_s, u"M10RepName.DB"_s}, {u"P3Memo.DB"_s, u"M9memo.db"_s}}) {
        db::Table from(dbm.DbPrv, staged), to(dbm.DbPrv, work);
        from.Open();
        to.Open();
        const FieldMap map(from, to);
        // The second index field of the target, which together with the work key identifies a row.
        // If such a row exists it is edited, so of two staged rows with the same key the later one
        // wins.
        const QString second = to.IndexFieldNames().value(1);
        from.SetRange({key}, {key});
        for (; !from.Eof(); from.Next()) {
            if (to.FindKey({key, from.FieldByName(second).Value()}))
                to.Edit();
            else
                to.Append();
            map.copy(from, to);
            to.Post();
        }
    }
    // The header row has been in append since its copy, and is posted only after these fixed
    // values have replaced whatever the file supplied.
    wKen.FieldByName(u"fYusen"_s).SetAsInteger(1);
    wKen.FieldByName(u"fTanKu"_s).SetAsInteger(1);
    wKen.FieldByName(u"fPrtColor1"_s).SetAsInteger(255);
    wKen.FieldByName(u"fPrtColor2"_s).SetAsInteger(0x800000);
    wKen.Post();

    // Construction items.
    db::Table kKbn(dbm.DbPrv, u"P2KBN.DB"_s), wKbn(dbm.DbPrv, u"M10WKBN.DB"_s);
    kKbn.Open();
    wKbn.Open();
    // This range stays set, as renumberItems walks the same staged items again.
    kKbn.SetRange({key}, {key});
    {
        const FieldMap map(kKbn, wKbn);
        for (; !kKbn.Eof(); kKbn.Next()) {
            wKbn.Append();
            map.copy(kKbn, wKbn);
            ZeroNumericNulls(wKbn);
            wKbn.Post();
        }
    }

    // Lines, with the expense mapping.
    db::Table wvtot(dbm.DbPrv, u"M10WVtoT.DB"_s);
    wvtot.Open();
    mWVtoT = &wvtot;
    // mWVtoT points to a local table that SetKeihiCode writes to, so it is cleared on every way
    // out, exceptions included.
    const auto forget = qScopeGuard([this] { mWVtoT = nullptr; });
    db::Table kMei(dbm.DbPrv, u"P3MEISAI.DB"_s), wMei(dbm.DbPrv, u"M9WMEI.DB"_s);
    kMei.Open();
    wMei.Open();
    kMei.SetRange({key}, {key});
    const FieldMap map(kMei, wMei);
    db::Field& sHinsyu = kMei.FieldByName(u"fHinsyu"_s);
    db::Field& sHinCD = kMei.FieldByName(u"fHinCD"_s);
    db::Field& sGyoKu = kMei.FieldByName(u"fGyoKu"_s);
    db::Field& sMei = kMei.FieldByName(u"fMei"_s);
    db::Field& sSiyo = kMei.FieldByName(u"fSiyo"_s);
    db::Field& sCKouNo = kMei.FieldByName(u"fCKouNo"_s);
    db::Field& sBuMei = kMei.FieldByName(u"fBuMei"_s);
    db::Field& sKouNo = kMei.FieldByName(u"fKouNo"_s);
    db::Field& sGyoNo = kMei.FieldByName(u"fGyoNo"_s);
    db::Field& wGyoKu = wMei.FieldByName(u"fGyoKu"_s);
    db::Field& wMeiF = wMei.FieldByName(u"fMei"_s);
    db::Field& wHinCD = wMei.FieldByName(u"fHinCD"_s);
    db::Field& wKaMei0 = wMei.FieldByName(u"fKaMei0"_s);
    for (; !kMei.Eof(); kMei.Next()) {
        wMei.Append();
        map.copy(kMei, wMei);
        const auto cls = mVtoT.constFind(sHinsyu.AsInteger());
        // The code is taken from the staged row, because the one in the work row is about to be
        // replaced. Lines whose kind has no mapping keep the copied code and kind.
        if (cls != mVtoT.constEnd()) SetKeihiCode(qint16(*cls), wMei, codeOf(sHinCD.AsString()));
        if (sGyoKu.AsInteger() == 10) wGyoKu.SetAsInteger(0);
        QString name = sMei.AsString();
        const QString siyo = sSiyo.AsString();
        // Only the ends of the joined text are trimmed: "ABC " with "10m" becomes "ABC _10m".
        // Without a specification the name stays as it was staged.
        if (!siyo.isEmpty()) name = trimControls(name + u'_' + siyo);
        // A character takes at most two bytes, so short names need no encoding.
        if (name.size() * 2 > kNameBytes && toCp932(name).size() > kNameBytes) {
            if (!mLongNameHeading) {
                log << u"品名文字数オーバー"_s << u"工事\t行\t品コード\t品名\t仕様"_s;
                mLongNameHeading = true;
            }
            // Shows the item and line numbers of the file, since renumbering comes later, and the
            // full name before the field cuts it.
            log << sKouNo.AsString() + u'\t' + sGyoNo.AsString() + u'\t' + sHinCD.AsString() +
                       u'\t' + name;
        }
        wMeiF.SetAsString(name);  // the field keeps what fits
        // Comes after the expense mapping, so on a link line the linked item number replaces any
        // expense code. The line is remembered because that number changes if the item is
        // renumbered.
        if (const int link = sCKouNo.AsInteger(); link != 0) {
            wHinCD.SetAsString(QString::number(link));
            mLinks.push_back({sKouNo.AsInteger(), sGyoNo.AsInteger(), link});
        }
        wKaMei0.SetAsString(sBuMei.AsString());
        ZeroNumericNulls(wMei);
        wMei.Post();
    }

    renumberItems(kKbn);
}

// Gives a staged code the next free code of its class the first time it occurs, and the same one
// on later lines. The line must be in append or edit; the caller posts it.
void VantorImport::SetKeihiCode(qint16 s, db::Table& line, int stagedHinCD) {
    db::Field& hinCD = line.FieldByName(u"fHinCD"_s);
    db::Field& hinsyu = line.FieldByName(u"fHinsyu"_s);
    if (const auto given = mGiven.constFind(stagedHinCD); given != mGiven.constEnd()) {
        hinCD.SetAsString(QString::number(*given));
        hinsyu.SetAsInteger(kExpenseKind);
        return;
    }
    const int c = ExpenseRangePair(s);
    if (c == 0) {
        // A mapping row that names no class: the line stays a material line.
        log << u"経費区分"_s + QString::number(s) +
                   u"は経費の分類にありません。材料明細として出力します。"_s;
        return;
    }
    qint32& counter = myKeihiCD[size_t(c - 1)];
    // No range is set for the class, so the line keeps its copied code and kind.
    if (counter == 0) {
        log << u"経費区分"_s + QString::number(s) +
                   u"の品名コードは初期設定で設定されていません。材料明細として出力します。"_s;
        return;
    }
    // Class 5, for example, gives c = 6: the counter at index 5 and ranges 11 and 12.
    const int s1 = mRanges.s[size_t(2 * c - 1)], e1 = mRanges.e[size_t(2 * c - 1)];
    const int s2 = mRanges.s[size_t(2 * c)], e2 = mRanges.e[size_t(2 * c)];
    const bool inRange = (s1 <= counter && counter <= e1) || (s2 <= counter && counter <= e2);
    int code = counter;
    if (!inRange) {
        log << u"経費区分"_s + QString::number(s) +
                   u"で設定されている品名コードの範囲をこえました。範囲内の最大品名コードで出力します。"_s;
        // Having run past the end of the second range, the counter is one above the last code
        // given. It is not advanced again, so further new codes of the class share that last code,
        // each with its own log entry.
        code = counter - 1;
    }
    hinCD.SetAsString(QString::number(code));
    hinsyu.SetAsInteger(kExpenseKind);
    mWVtoT->Append();
    mWVtoT->FieldByName(u"fCD"_s).SetAsInteger(stagedHinCD);
    mWVtoT->FieldByName(u"fSubCD"_s).SetAsInteger(code);
    mWVtoT->Post();
    mGiven.insert(stagedHinCD, code);
    // With ranges 101 to 105 and 200 to 201, the codes run from 101 to 105, then 200 and 201. The
    // counter then stands at 202, which is out of range.
    if (inRange) counter = code == e1 ? s2 : counter + 1;
}

// Moves items numbered above 999 to the lowest free numbers. The staged table drives the loop
// because it keeps the file's numbers while the work rows change. With items 1, 2 and 1000, item
// 1000 becomes 3, and so do the parent numbers, links and lines that refer to it.
void VantorImport::renumberItems(db::Table& stagedItems) {
    TFrmDbm& dbm = *FrmDbm;
    const QString& key = kVantorKey;
    db::Table wKbn(dbm.DbPrv, u"M10WKBN.DB"_s), wMei(dbm.DbPrv, u"M9WMEI.DB"_s);
    wKbn.Open();
    wMei.Open();
    QSet<int> used;
    wKbn.SetRange({key}, {key});
    for (; !wKbn.Eof(); wKbn.Next()) used.insert(wKbn.FieldByName(u"fKouNo"_s).AsInteger());
    // Bookmarks are collected first, so that the walk does not depend on the row order while item
    // numbers are being changed.
    const std::vector<db::Bookmark> items = wKbn.RowBookmarks();
    int next = 1;
    for (stagedItems.First(); !stagedItems.Eof(); stagedItems.Next()) {
        const int o = stagedItems.FieldByName(u"fKouNo"_s).AsInteger();
        if (o <= kMaxItem) continue;
        while (used.contains(next)) ++next;
        // The search never goes back, since numbers are only added to the used set. When it passes
        // 999 the import stops, and items already renumbered stay so.
        if (next > kMaxItem) {
            log << u"工事項目が９９９を超えています。"_s;
            mStopped = true;
            return;
        }
        const int m = next;
        used.insert(m);
        // The item itself and every child of it.
        for (const db::Bookmark& b : items) {
            wKbn.GotoBookmark(b);
            const bool self = wKbn.FieldByName(u"fKouNo"_s).AsInteger() == o;
            const bool child = wKbn.FieldByName(u"fOKouNo"_s).AsInteger() == o;
            if (!self && !child) continue;
            wKbn.Edit();
            if (self) wKbn.FieldByName(u"fKouNo"_s).SetAsInteger(m);
            if (child) wKbn.FieldByName(u"fOKouNo"_s).SetAsInteger(m);
            wKbn.Post();
        }
        // Every link line that the file linked to it (a material line coded "1000" is none).
        for (LinkLine& l : mLinks) {
            if (l.link != o) continue;
            // Finds the line by its present key, which is why the remembered item number has to
            // follow when lines are moved below.
            if (wMei.FindKey({key, l.kouNo, l.gyoNo})) {
                wMei.Edit();
                wMei.FieldByName(u"fHinCD"_s).SetAsString(QString::number(m));
                wMei.FieldByName(u"fGyoKu"_s).SetAsInteger(0);
                wMei.FieldByName(u"fHinsyu"_s).SetAsInteger(0);
                wMei.Post();
            }
            // The new number is at most 999 and so can never match a later o, which is above 999.
            l.link = m;
        }
        // Its lines.
        wMei.SetRange({key, o}, {key, o});
        // The item number is part of the key, so a changed line leaves the range at once. The rows
        // are therefore noted and the range lifted before the first change.
        const std::vector<db::Bookmark> lines = wMei.RowBookmarks();
        wMei.CancelRange();
        for (const db::Bookmark& b : lines) {
            wMei.GotoBookmark(b);
            wMei.Edit();
            wMei.FieldByName(u"fKouNo"_s).SetAsInteger(m);
            wMei.Post();
        }
        // Without this, a link line that lies in a moved item would not be found when the item it
        // links to is renumbered later.
        for (LinkLine& l : mLinks)
            if (l.kouNo == o) l.kouNo = m;
    }
}

void VantorImport::SaveImportedFile() {
    TFrmDbm& dbm = *FrmDbm;
    db::Table wKen(dbm.DbPrv, u"M10WKEN.DB"_s), wMei(dbm.DbPrv, u"M9WMEI.DB"_s),
        wKbn(dbm.DbPrv, u"M10WKBN.DB"_s);
    for (db::Table* t : {&wKen, &wMei, &wKbn}) t->Open();
    if (!wKen.FindKey({kVantorKey})) throw AppError(u"読み込んだ見積に見積書データがありません。"_s);
    // Only for versions below 300 are these header fields replaced by the program's own values;
    // from 300 on, the imported ones stay.
    if (myVerNo < 300) {
        SetRekiKubun(wKen);
        wKen.Edit();
        SetCreateDate(wKen);
        wKen.FieldByName(u"fKinHa"_s).SetAsInteger(gKinHa);
        wKen.FieldByName(u"fTaniPer"_s).SetAsInteger(gTaniPer);
        wKen.Post();
    }
    // A name of its own, so that no other file in the program folder is replaced.
    QTemporaryFile temp(
        QDir(programFolder())
            .filePath(u"~="_s + QFileInfo(fileName).completeBaseName() + u"_XXXXXX.tq9"_s));
    // The file has to outlive this object, since the main window opens it later through
    // myTempName.
    temp.setAutoRemove(false);
    if (!temp.open())
        throw AppError(u"\"%1\" に書き込めません。\r\n%2"_s.arg(
            QDir::toNativeSeparators(programFolder()), temp.errorString()));
    myTempName = temp.fileName();
    // Closed so that the writer can open it by name; the empty file keeps the name taken
    // meanwhile.
    temp.close();
    try {
        WriteEstimateFileV9(myTempName, nullptr, wKen, wMei, wKbn);
    } catch (...) {
        // A partly written file is removed and its name cleared, so that nobody opens it, and the
        // error goes on to the caller.
        QFile::remove(myTempName);
        myTempName.clear();
        throw;
    }
}

}  // namespace qe::formats
