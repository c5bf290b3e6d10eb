// The data module: owner of the three databases, the private work folder, every shared table
// component and the data sources; its start-up sets up the folders and tables of a run. The
// calculation engine and the hierarchy operations are its methods (the QETbl_*.cpp units).
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "data/EstimateKeys.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Table.h"
#include "db/TableScope.h"
#include "platform/Currency.h"
#include "platform/Msg.h"

namespace qe {

class IEstimateContext;

class TFrmDbm {
  public:
    TFrmDbm();
    ~TFrmDbm();  // DataModuleDestroy
    TFrmDbm(const TFrmDbm&) = delete;
    TFrmDbm& operator=(const TFrmDbm&) = delete;

    // The start-up. checkAlias is the environment check of the splash window (0 usable,
    // 2/3/4 failure codes, 5 first run after an update). The outcome is left in Tag: 0
    // started, 2/3/4 the check failed, 7 a settings file or a step of the set-up failed; every
    // failure has shown its message.
    void DataModuleCreate(const std::function<int()>& checkAlias);
    int Tag = 0;

    // Closes every table component of session myNo (0 work and settings, 1 masters,
    // 2 item master); above 3 nothing.
    void SessionTableClose(unsigned myNo);

    // The start's repair of the private work folder: every work table whose file is there but
    // does not pass the store's check is made again, empty. The files made again.
    QStringList RepairWorkTables();

    // Databases. DbPrv is the program's private folder for the per-estimate work tables;
    // DbIni keeps the settings and the tables shared by every user of the work folder.
    db::Database DbIni{u"QEVOINI8"_s};
    db::Database DbTbl{u"QEVOTBL8"_s};
    db::Database DbHin{u"QEVOHIN8"_s};
    db::Database DbPrv{u"QEVOPRV"_s};

    // Table components, in their declaration order.
    db::Table TblMei{DbPrv, u"M9MEISAI.DB"_s};
    db::Table TblKen{DbPrv, u"M10KENMEI.DB"_s};
    db::Table TblKbn{DbPrv, u"M10KBN.DB"_s};
    db::Table TblTis{DbTbl, u"M8TIS.DB"_s};
    db::Table TblTnt{DbTbl, u"M10TNT.DB"_s};
    db::Table TblBco{DbTbl, u"M6BCO.DB"_s};
    db::Table TblHme{DbHin, u"M9HIMST.DB"_s};
    db::Table TblHin{DbHin, u"M10HINMEI.DB"_s};
    db::Table TblTan{DbTbl, u"M6TANI.DB"_s};
    db::Table TblKom{DbTbl, u"M6KOM.DB"_s};
    db::Table TblDrv{DbIni, u"M11drv.DB"_s};
    db::Table TblHin2{DbHin, u"M10HINMEI.DB"_s};  // index "ix2"
    db::Table TblWMei{DbPrv, u"M9WMEI.DB"_s};
    db::Table TblWKbn{DbPrv, u"M10WKBN.DB"_s};
    db::Table TblFuk{DbTbl, u"M9FUK.DB"_s};
    db::Table TblHsy{DbTbl, u"M7HINCD.DB"_s};
    db::Table TblMei4{DbPrv, u"M9MEISAI.DB"_s};  // index "MeiIX4"
    db::Table TblKis{DbTbl, u"M9KIS.DB"_s};
    db::Table TblJMe{DbTbl, u"M7JYOMEI.DB"_s};
    db::Table TblHik{DbIni, u"M9hink.DB"_s};
    db::Table TblPrh{DbTbl, u"M8PRH.db"_s};
    db::Table TblSet{DbHin, u"M9HINSET.DB"_s};
    db::Table TblHat{DbTbl, u"M6HAT.db"_s};
    db::Table TblSya{DbTbl, u"M10SYA.db"_s};
    db::Table TblMem{DbPrv, u"M9memo.db"_s};
    db::Table TblWKen{DbPrv, u"M10WKEN.DB"_s};
    db::Table TblGrd{DbPrv, u"M7Grid.DB"_s};
    db::Table TblMbc{DbTbl, u"M8MBC.DB"_s};
    db::Table TblGrp{DbTbl, u"M8GRP.DB"_s};
    db::Table TblRki{DbTbl, u"M10Rki.db"_s};  // index "ix2"
    db::Table TblMLog{DbPrv, u"M10MisLog.db"_s};
    db::Table TblRep{DbPrv, u"M10RepName.DB"_s};
    db::Table TblPMei{DbPrv, u"M10PrtMei.DB"_s};
    db::Table TblKKen{DbPrv, u"P3KENMEI.DB"_s};
    db::Table TblKMei{DbPrv, u"P3MEISAI.DB"_s};
    db::Table TblKKbn{DbPrv, u"P2KBN.DB"_s};
    db::Table TblKRep{DbPrv, u"P2RepName.DB"_s};
    db::Table TblVtoT{DbIni, u"M10VtoT.DB"_s};
    db::Table TblKMem{DbPrv, u"P3Memo.DB"_s};
    db::Table TblWVtoT{DbPrv, u"M10WVtoT.DB"_s};

    db::DataSource DsrMei{&TblMei};
    db::DataSource DsrKen{&TblKen};
    db::DataSource DsrDrv{&TblDrv};
    db::DataSource DsrGid;

    // Whether the item master could be found at start-up (or after it was switched).
    bool ItemMasterAvailable() const { return !DbHin.Path().isEmpty(); }

    // A field of the settings record as stored (an invalid QVariant when it is empty or there
    // is no record), re-read so that a post through another cursor shows.
    QVariant SettingsField(const QString& name);

    // Every table component, in declaration order.
    std::vector<db::Table*> AllTables();
    // The table component of that name ("TblDrv"); nullptr when there is none.
    db::Table* FindTable(const QString& componentName);

    // ---- Calculation engine: item totals, subtotal and tax rows, compound unit prices,
    //      expense classes and labour factors (QETbl_Kin.cpp, QETbl_Syoukei.cpp ...) ----
    //
    // What a routine leaves on the data module's cursors (TblKen, TblMei, TblKbn, TblMei4,
    // TblWMei, TblWKbn, TblKis, TblDrv ...): what it found. Every routine here and below holds
    // the tables it uses with db::TableScope, so a table closed before the call is closed
    // after it, and an open one is back on its index, range, filter and row (the next row
    // when that one was deleted), also when the routine fails. Callers need not reopen or
    // re-seek anything. Where a routine reads "the current row of TblKen" (or of tTbl), that
    // row is its input; results go to rows of the tables and to the values named below.
    // The one exception is SetKingakuHasu: it leaves TblKen open on the estimate's header row,
    // for BuKakeKeiSet and RecordChk after it; a routine that calls it keeps TblKen itself.

    // The 26 running totals of a line, an item or the header: 0..17 the amount run, 18 tax,
    // 19/20 labour-factor amount and cost, 21 tax-inclusive amount, 22 payments, 23/24
    // labour-factor amount and cost including compound lines, 25 list-price amount. Held in
    // ten-thousandths so that sums and deltas never drift.
    using KinArray = std::array<Currency, 26>;
    // Positions after the 18 amounts.
    static constexpr int kTax = 18, kBuKin = 19, kBuGen = 20, kSouKin = 21, kNyukin = 22,
                         kBuKinF = 23, kBuGenF = 24, kTeiKin = 25;

    // Recomputes item tKouNo (0: the estimate's own lines) from its lines and rewrites its link
    // line and every ancestor up to the header by the change. header: the estimate's header as
    // its window holds it (see shownHeader). True when the header's totals were rewritten: a
    // window showing them re-reads its header.
    bool KouKinCalc(const QString& tMisNo, int tKouNo, db::Table* header = nullptr);

    // What a line adds to a subtotal or tax row over it: 0..17 the amount run, 18 fSouKin,
    // 19 fTeiKin, 20 fBuKin, 21 fBuGen, 22 the tax base.
    using RangeSums = std::array<Currency, 23>;
    // One line's share of its item's totals, as KouKinCalc adds the lines up: its labour unit
    // prices only where the line is summed and they are not 0 (zero for a missing line). A
    // post that reads its line's share before the line changes lets the item's totals move by
    // the difference instead of adding up every line again.
    struct LineShare {
        KinArray kin{};
        Currency rouTan, rouGen;
        RangeSums range{};
        bool rangeRow = false;    // a subtotal or tax row itself
        int kind = 0;             // fGyoKu
        int first = 0, last = 0;  // a range row's range (fMSu, fGSu); -1 when no number
        // A link, or a line with a goods kind whose kind a formula line may sum: the line
        // can enter a formula line's range sums.
        bool formulaInput = false;
    };
    // None when an amount of the line is no number.
    std::optional<LineShare> LineShareOf(const QString& tMisNo, int tKouNo, int tGyoNo);

    // The sums of an item's lines as its item row holds them.
    struct LineSums {
        KinArray kin{};
        Currency rouTan, rouGen;
    };

    // Writes the sums of item tKouNo's lines into its item row (item 0: the header, whose
    // payments only while fNyuKu is 0), as KouKinCalc forms them, without touching
    // its link line or any ancestor: the full recalculation, which visits children first.
    void SumItemLines(const QString& tMisNo, int tKouNo);

    // Every tax row, then every subtotal row of the item. cGyoNo is not used; tZaiMei
    // rewrites the tax rows' labels with the rate. header: the estimate's header as its
    // window holds it (see shownHeader).
    void SyoukeiPageCalc(const QString& tMisNo, int tKouNo, int cGyoNo, bool tZaiMei,
                         db::Table* header = nullptr);
    // Tax row tGyo over strGyo..endGyo into the current row of tTbl (in edit state; the caller
    // posts): fMasTan the base, fKin the tax.
    void ZeiMod(const QString& tMisNo, int tKouNo, int tGyo, int strGyo, int endGyo,
                db::Table& tTbl, db::Table* header = nullptr);
    // The same for a subtotal row: the 18 amounts, fSouKin, fTeiKin, fBuKin, fBuGen.
    void SyoukeiMod(const QString& tMisNo, int tKouNo, int tGyo, int strGyo, int endGyo,
                    db::Table& tTbl);
    // Row tGyoNo changed from OldKin to NewKin: every subtotal and tax row covering it follows;
    // the change of each tax row is added to positions 0 and 18 of both arrays.
    void Syoukei1Mod(const QString& tMisNo, int tKouNo, int tGyoNo, KinArray& OldKin,
                     KinArray& NewKin, db::Table* header = nullptr);
    // Row tGyoNo is about to be deleted: records the pending range shifts (fMKake1/fMKake2).
    void SyouGyoNoDel(const QString& tMisNo, int tKouNo, int tGyoNo);
    // Applies and clears the pending shifts after a batch of deletions.
    void SyouGyoNoSet(const QString& tMisNo, int tKouNo);
    // dGyoNo rows were inserted at row tGyoNo: the ranges move.
    void SyouGyoNoAdd(const QString& tMisNo, int tKouNo, int tGyoNo, int dGyoNo);
    // Rebases the ranges of the range rows in the line copy buffer to their buffer positions.
    void HaniGyoHenkoMod(const QString& tMisNo, int tKouNo);
    // Kept for their callers; they change nothing.
    void SyokeiGyoDel(const QString& tMisNo, int tKouNo, int tGyoNo, Currency& OldKin,
                      Currency& OldGen);
    void SyoukeiAdd(const QString& tMisNo, int tKouNo, int tGyoNo, int dGyoSu, Currency& NewKin,
                    Currency& NewGen);

    // The one order in which an item follows a change of its lines: its formula lines (after
    // fromRow; saiSW as KeiSikiPageCalc), its tax and subtotal rows (relabel: tax labels with
    // the rate), then its totals, pushed up to the header (propagate) or written to its own
    // row only (the full recalculation, which visits children first).
    struct RecomputeOptions {
        int fromRow = 0;
        int saiSW = 0;
        bool relabel = false;
        bool propagate = true;
        // Row fromRow's share before it changed (propagate only): the totals then move by the
        // changes of the rows the recompute rewrites instead of adding up the whole item.
        const LineShare* before = nullptr;
        bool rowsMoved = false;  // the ranges no longer cover the rows they did: summed again
        // The full recalculation (no propagate): the item's lines summed by the walk that has
        // just computed them. The totals then move by what the formula, tax and subtotal rows
        // change instead of adding up every line again.
        const LineSums* lineSums = nullptr;
        // With lineSums: what each numbered line of the item adds to the ranges over it
        // (LineShare::range) as the walk left it, in row order. The tax and subtotal rows
        // then take their sums from these and the formula pass's changes instead of reading
        // the item's lines again.
        const std::vector<std::pair<int, RangeSums>>* lineRanges = nullptr;
        // The estimate's header as its window holds it (see shownHeader).
        db::Table* header = nullptr;
        // False when the full recalculation's walk saw every line of the item and none is a
        // formula row (or none a tax or subtotal row): that pass would find nothing to do.
        bool formulaRows = true;
        bool rangeRows = true;
    };
    void RecomputeItem(const QString& tMisNo, int tKouNo, const RecomputeOptions& options);

    // The full recalculation of item kouNo and every item below it, depth first: each line's
    // prices and amounts from its inputs (taxMode 3: unit prices are entered tax-inclusive;
    // fukuOption 1 to 3: compound unit prices recomputed with option - 1), then the item by
    // RecomputeItem, its totals into its own row or, for item 0, the header. window is the
    // open estimate whose header gives the tax rate and rounding.
    void RecalcKouItem(class IEstimateContext& window, const struct LineCalcRules& rules, int kouNo,
                       int taxMode, int fukuOption, bool relabel);

    // A line of the estimate window was posted (the window's post handler passes what it
    // knows): a new line (gyoNo 0) takes row insGyoNo and the rows and ranges below move;
    // an accepted take-over moves the old item's lines and children to the new number; the
    // item is recomputed unless only texts changed; a link line's item gets its heading row.
    struct LinePost {
        QString misNo;
        int kouNo = 0;
        int gyoNo = 0;  // 0: a new line
        int insGyoNo = 0;
        QString hinCD;
        QString mei;
        bool amountsChanged = true;
        // The line's share before the post (a new line: an empty share); none: the item's
        // lines are added up again.
        std::optional<LineShare> before;
        bool takeOver = false;
        int takeOverFrom = 0, takeOverTo = 0;
    };
    struct LinePostResult {
        int row = 0;               // the posted line's row number
        bool treeChanged = false;  // a take-over moved items
        bool headingRow = false;   // a link line's item has its heading: input goes on at row 2
    };
    LinePostResult AfterLinePost(const LinePost& post);

    // A line of an estimate window on its way into the work tables, driven by the window's
    // post handlers: the constructor runs before the line's table writes the row, Finish after
    // it. It owns the transaction that makes the row, its link rows, the item master's row and
    // every total it moves one change: dropped unfinished, it undoes them all.
    struct LinePostInput {
        QString misNo;
        int kouNo = 0;     // the item the window shows
        int insGyoNo = 0;  // where a new line goes (0: after the last)
        // The user's answer to taking over the old link item's lines, for the change from
        // takeOverFrom to takeOverTo; none when no question was answered for this estimate.
        std::optional<bool> takeOver;
        int takeOverFrom = 0, takeOverTo = 0;
        // The automatic master is on: the line is written into the item master as well.
        bool autoMaster = false;
    };
    struct LinePostOutcome {
        int row = 0;                 // the posted line's row number
        bool linkPosted = false;     // a link line: its item has been made ready
        bool headingRow = false;     // that item has its heading: input goes on at row 2
        bool treeChanged = false;    // an item was detached or taken over: the tree is rebuilt
        bool headerChanged = false;  // the estimate's totals moved
        bool takeOverUsed = false;   // the take-over answer was spent on this line
        bool masterChanged = false;  // the item master took the line (its lists re-read)
    };
    class LinePosting {
      public:
        // line: the window's line cursor in insert or edit state, completed here; header: the
        // window's header cursor on the estimate, read for the totals' rates and roundings.
        LinePosting(TFrmDbm& dbm, db::Table& line, db::Table& header, LinePostInput input);
        ~LinePosting();
        LinePosting(const LinePosting&) = delete;
        LinePosting& operator=(const LinePosting&) = delete;
        // After the row was written: the item, its ancestors and the header follow, and the
        // transaction commits.
        LinePostOutcome Finish();
        // An item was detached or taken over before the row was written.
        bool treeChanged() const { return mTreeChanged; }
        // The item master took the line before the row was written.
        bool masterChanged() const { return mMasterChanged; }

      private:
        TFrmDbm& mDbm;
        db::Table& mLine;
        db::Table& mHeader;
        LinePostInput mIn;
        std::unique_ptr<db::Transaction> mTx;
        int mOld = 0, mCode = 0;
        bool mTextOnly = false;
        bool mTreeChanged = false;
        bool mMasterChanged = false;
        std::optional<LineShare> mBefore;
    };

    // What every post of a line completes before its row is written: its keys, the zeros of
    // its empty numbers and its code as a number (fSHin).
    static void CompleteLineForPost(db::Table& line, const QString& misNo, int kouNo);
    // The item rows follow a line of item kouNo whose code changed from oldCode to code: with
    // takeOver the old item's number moves to the new one; otherwise the old item is detached
    // and the new one attached (made when missing). True when the tree changed shape.
    bool LinkRowsFollowCode(const QString& misNo, int kouNo, int oldCode, int code, bool takeOver);

    // What a compound-price formula's letters read: the line on its current row and the
    // estimate's header (either may be absent: its letters read 0).
    struct FormulaRow {
        db::Table* line = nullptr;
        db::Table* header = nullptr;
    };
    // The compound unit price of formula wShiki over row, rounded at digit MKeta ('\0': by the
    // unit-price bands); myKakeKu gets the labour factor used.
    double FukuTanCalc(const FormulaRow& row, QString& wShiki, QChar MKeta, int16_t TankaSW,
                       int16_t& myKakeKu);
    // The rounding position of a computed unit price by the bands of the settings: -1 at the
    // unit-price decimals, p >= 0 to a multiple of 10^p.
    int GetTankaHasu(double myKin);

    // Splits the amount of the line tTbl stands on (in edit state) into the cost classes.
    void KeihiSetMod(db::Table& tTbl);
    // Loads the estimate's amount rounding and percent rule (KinHa, TaniPer); leaves TblKen
    // open on the estimate's header row.
    void SetKingakuHasu(const QString& tMisNo);
    // Labour-factor totals of item tKouNo and everything below it, for the estimate TblKen
    // stands on.
    void BuKakeKeiSet(int tKouNo);
    void SetBukakeGoukei(const QString& tMisNo);
    void BukakeSyoukeiPageCalc(const QString& tMisNo);
    void SetBukakeTanka(const QString& tMisNo);

    // The amount rounding and percent rule loaded by KouKinCalc / SetKingakuHasu.
    int KinHa() const { return mKinHa; }
    int TaniPer() const { return mTaniPer; }

    // ---- Formula lines, copy/paste/delete, tree nodes, flags and print order, load repair
    //      (QETbl_Keisiki.cpp, QETbl_Copy.cpp ...) ----

    // Formula lines (kinds 2 and 3) priced from the formulas of M9KIS.DB. SaiSW 1: the full
    // recalculation (kinds 2 and 3 with fKeiKu 2 or 3); otherwise kind 3 with fKeiKu 3 only.
    void KeiSikiPageCalc(const QString& tMisNo, int tKouNo, int tGyoNo, int SaiSW,
                         db::Table* header = nullptr);
    // fMTan, fMGen and fSouTan of the line tTbl stands on (in edit state; TblKis on its
    // master row); the caller posts.
    void keiSikiCalc(const QString& tMisNo, int tKouNo, int tGyoNo, db::Table& tTbl,
                     db::Table* header = nullptr);
    // Adds to HaniValue (K, L, M, N, O, P) the range sums of the item's lines above tGyoNo
    // under the master row TblKis stands on. tMsu and tGSu are not used.
    void KeiSikiHaniSub(const QString& tMisNo, int tKouNo, int tGyoNo, double (&HaniValue)[6],
                        double tMsu, double tGSu);

    // Lines and the construction items their link lines carry.
    void MeisaiDelete(const QString& tMisNo, int tKouNo, int tGyoNo);
    void KouMeiDelete(int DelKouNo);  // estimate: the current row of TblKen
    void MeisaiCopy(const QString& tMisNo, int tKouNo, int tGyoNo);
    void KouMeiCopy(const QString& tMisNo, int tKouNo);
    // header: the estimate's header as its window holds it (see shownHeader).
    void MeisaiPaste(const QString& tMisNo, int tKouNo, int tGyoNo, db::Table* header = nullptr);
    void KouMeiPaste(const QString& nMisNo, int nKouNo, int oKouNo, int nGyoNo);
    void MeiGyoReNum(const QString& tMisNo, int tKouNo);

    // The construction-item tree (TreeNode.h) of the estimate the data module's header stands
    // on, below tNode (none: nothing to do).
    void SetViewMod2(class ITreeNode* tNode, int KouNo);
    void SetChildViewMod(class ITreeNode& tNode, int tKouNo, const QString& misNo);

    // In-use and printed flags, print order, report names, removal of an estimate's rows.
    void SetKouFlg(const QString& tMisNo, int tOyaKouNo, int tFlg);  // walks TblKbn on KbnIX2
    // The printed flag of item tOyaKouNo and every item below it; returns the items marked
    // (the window shows their printed image).
    std::vector<int> SetKouPrtFlg(const QString& tMisNo, int tOyaKouNo, int tFlg);
    void SetKouFlgAll(const QString& tMisNo);
    bool SetKouFlgAllSub(const QString& tMisNo, int tOyaKouNo);
    void SetKbnIndex(int tKouNo, int16_t& tNo);  // estimate: the current row of TblKen
    void LoadRepName(const QString& myMisNo, int tPPatNo, const QString& tRepName);
    QString GetRepName(const QString& myMisNo, int myNo);
    void DeleteMitsumoriFile(const QString& myMisNo);
    // Moves every row of estimate from to the key to (header, items, lines, memo, grid layout,
    // save history, report names), in one transaction.
    void RenameEstimateRows(const QString& from, const QString& to);
    void DeletePrtMeiFile(const QString& myMisNo);
    // The keys of the estimates that are, or become, estimate windows.
    EstimateKeys OpenEstimates;

    // Load repair and the totals check.
    void RecordChk(int tKouNo);  // estimate: the current row of TblKen
    void SetZeroToNewField(const QString& tMisNo);
    // The quantities of item tKouNo multiplied by its link lines, over the items chosen for
    // the material summary (empty: all).
    void ZairyoSuCalc(const QString& tMisNo, int tKouNo, const QStringList& chosen, double& tMSu,
                      double& tGSu);
    int CheckGoukei(const QString& myMisNo);  // -1: all agree; else the first item that differs

    // Deletes the zero lines (quantity 0 with zeroQuantity, unit price 0 with zeroPrice) of
    // item tKouNo and of the items its link lines carry, the subtotal and tax rows whose
    // ranges lose every line, and renumbers the item's rows; the other ranges keep covering
    // the same lines. False, after the error message, when a link line is lost on the way.
    bool DeleteZeroLines(const QString& tMisNo, int tKouNo, bool zeroQuantity, bool zeroPrice,
                         std::set<int>& visited);

    // Points the item-master database at a folder: every table open on it is opened again
    // there, and the item tables the folder lacks are created.
    void setItemMasterFolder(const QString& folder);

    // ---- Item-master set rows (QETbl_Set.cpp) ----
    // Deletes every row of set tCD; a child left in no other set loses its set mark.
    void SetHinDel(int tCD);
    // Removes item tHinCD from every set and closes the gaps in the row numbers.
    void KoHinDel(int tHinCD);

  private:
    // The amount rounding and the percent-unit rule of the estimate being calculated.
    int8_t mKinHa = 0;
    int8_t mTaniPer = 0;
    // While a post recomputes its item by changes: the change of the item's totals so far.
    class ItemDelta;
    ItemDelta* mItemDelta = nullptr;
    LinePostResult afterLinePost(const LinePost& post, db::Table* header);
    bool kouKinCalc(const QString& tMisNo, int tKouNo, const ItemDelta* delta,
                    db::Table* header = nullptr);
    void writeItemSums(const QString& tMisNo, int tKouNo, const LineSums& sums);

    // Calculation engine internals.
    struct ZeiSettings {
        int rate = 0;  // per cent
        int mode = 0;  // RoundAmount mode
        QString rateText;
    };
    ZeiSettings zeiSettings(const QString& tMisNo, db::Table* header);
    void SetOyaKouKin(const QString& tMisNo, int tKouNo, KinArray& OldKin, KinArray& NewKin,
                      Currency rouTan, Currency rouGen, db::Table* header);
    // The header a routine reads for estimate tMisNo: the one passed in (the window's, with
    // what the user may just have typed on the cover page) when it stands on that estimate;
    // nullptr: the data module's row.
    db::Table* shownHeader(const QString& tMisNo, db::Table* passed);
    void buKakeKeiSet(const QString& misNo, int tKouNo, std::vector<int>& visited);
    void prepareTables(bool firstRun);
};

extern TFrmDbm* FrmDbm;

struct TSetRowRec;
// The current row of FrmDbm->TblSet to and from a set-row record. WriteSetRow writes fCD
// only with withCD; the caller puts the table into insert or edit state and posts.
void ReadSetRow(TSetRowRec& rec);
void WriteSetRow(const TSetRowRec& rec, bool withCD);
// The hidden folder of the automatic backup copies, with a trailing '/'.
extern QString gBackupDir;

// The program's private folder of the per-estimate work tables ("temp/prv0").
QString PrivateWorkFolder();

// The folder of QEVOINI8, QEVOTBL8 or QEVOHIN8 with a trailing '/'; empty for any other name
// (exact, case-sensitive) or when there is no data module.
QString GetAliasPath(const QString& alias);

// The refusal of the first of the program's settings files (the INI file, the alias list, the
// per-user settings) that is there but cannot be read, with what it means for the start; its
// name in *fileName. Nothing when every one can be read.
std::optional<QString> UnreadableSettings(QString* fileName = nullptr);
// What an installer would have left: the alias list and the per-user folder values, with
// default folders under the program folder, created. Values already there stay; nothing is
// written while a settings file cannot be read.
void EnsureInstallDefaults();
// The data module as a program without a window starts it on the program folder: the
// installer's defaults first, a folder without its settings taken as a first run. FrmDbm
// points at it; its Tag says whether it started.
std::unique_ptr<TFrmDbm> StartDataModuleWithoutWindow();

// The message of a missing item-master folder.
QString ItemMasterMissingMessage(const QString& folder);
// What the start says when it made damaged work tables again: the files and the folder.
QString WorkFolderRepairedMessage(const QStringList& tableFiles);

}  // namespace qe
