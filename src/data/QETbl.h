// The data module: owner of the three databases, the private work folder, every shared table
// component and the data sources; its start-up sets up the folders and tables of a run. The
// calculation engine and the hierarchy operations are its methods (the QETbl_*.cpp units).
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Table.h"
#include "platform/Msg.h"

namespace qe {

class TFrmDbm {
public:
    TFrmDbm();
    ~TFrmDbm();  // DataModuleDestroy
    TFrmDbm(const TFrmDbm&) = delete;
    TFrmDbm& operator=(const TFrmDbm&) = delete;

    // The start-up. checkAlias is the environment check of the splash window (0 usable,
    // 2/3/4 failure codes, 5 first run after an update). The outcome is left in Tag.
    void DataModuleCreate(const std::function<int()>& checkAlias);
    int Tag = 0;

    // Closes every table component of session myNo (0 work and settings, 1 masters,
    // 2 item master); above 3 nothing.
    void SessionTableClose(unsigned myNo);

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

    // Every table component, in declaration order.
    std::vector<db::Table*> AllTables();

    // ---- Calculation engine: item totals, subtotal and tax rows, compound unit prices,
    //      expense classes and labour factors (QETbl_Kin.cpp, QETbl_Syoukei.cpp ...) ----

    // ---- Formula lines, copy/paste/delete, tree nodes, flags and print order, load repair
    //      (QETbl_Keisiki.cpp, QETbl_Copy.cpp ...) ----

    // ---- Item-master set rows (QETbl_Set.cpp) ----

private:
    // The amount rounding and the percent-unit rule of the estimate being calculated.
    int8_t mKinHa = 0;
    int8_t mTaniPer = 0;

    void setItemMasterFolder(const QString& folder);
    void prepareTables();
};

extern TFrmDbm* FrmDbm;
// The hidden folder of the automatic backup copies, with a trailing '/'.
extern QString gBackupDir;

// The program's private folder of the per-estimate work tables ("temp/prv0").
QString PrivateWorkFolder();

// The folder of QEVOINI8, QEVOTBL8 or QEVOHIN8 with a trailing '/'; empty for any other name
// (exact, case-sensitive) or when there is no data module.
QString GetAliasPath(const QString& alias);

// What an installer would have left: the alias list and the per-user folder values, with
// default folders under the program folder, created. Values already there stay.
void EnsureInstallDefaults();

// The message of a missing item-master folder.
QString ItemMasterMissingMessage(const QString& folder);

}  // namespace qe
