#include "data/QETbl.h"

#include <QDir>
#include <QFileInfo>

#include "data/FieldCaptions.h"
#include "data/Globals.h"
#include "data/StartingRows.h"
#include "data/TableLayouts.h"
#include "db/Database.h"
#include "platform/AliasList.h"
#include "platform/Era.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"

namespace qe {

TFrmDbm* FrmDbm = nullptr;
QString gBackupDir;

namespace {

const QString kPath = u"Path"_s;

// Folder values are kept with a trailing separator, as every caller appends a file name.
QString withSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    return folder + u'/';
}

QString withoutSlash(QString folder) {
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
    return folder;
}

void makeFolder(const QString& folder) {
    if (!folder.isEmpty()) QDir().mkpath(folder);
}

// Creates the tables of the list that the database's folder lacks.
void createMissing(db::Database& database, const std::vector<db::TableDef>& layouts) {
    for (const auto& def : layouts)
        if (!database.TableExists(def.fileName)) database.CreateTable(def);
}

// The installer's folders in the per-user settings: the program folder's own default of each
// and what the settings dialog calls it.
struct InstallFolder {
    QString name, sub, caption;
};
const InstallFolder kInstallFolders[] = {
    {u"DatDir"_s, u"estimates"_s, u"見積書の保管フォルダ"_s},
    {u"HbkDir"_s, u"backup"_s, u"品名マスタ退避フォルダ"_s},
    {u"RepDir"_s, u"report"_s, u"レポートファイルフォルダ"_s},
    {u"HinDir"_s, u"data/hin"_s, u"品名マスタ"_s},
};

bool holdsItemMaster(const QString& folder) {
    for (const db::TableDef& def : ItemMasterLayouts())
        if (QFileInfo::exists(QDir(folder).filePath(def.fileName))) return true;
    return false;
}

bool insideProgramFolder(const QString& folder) {
    const QString home = programFolder() + u'/';
    return (QDir::cleanPath(QDir(withoutSlash(folder)).absolutePath()) + u'/').startsWith(home);
}

// The folder a first run takes for an installer's value: the value where that folder is there
// (an item-master folder only where it holds item-master tables), else the program folder's
// own default, made now; the per-user settings are left as they are. A folder taken from
// outside the program folder is added to taken, so that the first run can say so.
QString installedFolder(const RegistryStore& reg, const InstallFolder& f, QStringList& taken) {
    const QString value = reg.ReadString(f.name);
    const QString folder = withoutSlash(value);
    const bool there =
        !folder.isEmpty() && QFileInfo(folder).isDir() &&
        (f.name != u"HinDir"_s || insideProgramFolder(folder) || holdsItemMaster(folder));
    if (!there) {
        const QString own = programFile(f.sub);
        makeFolder(own);
        return withSlash(own);
    }
    if (!insideProgramFolder(folder)) taken << f.caption + u": "_s + withSlash(value);
    return withSlash(value);
}

}  // namespace

QString PrivateWorkFolder() {
    return programFile(u"temp/prv0"_s);
}

QString ItemMasterMissingMessage(const QString& folder) {
    return u"品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。\r\n"_s +
           folder;
}

namespace {
QStringList settingsFiles() {
    return {programFile(u"QE130.ini"_s), AliasList().fileName(), RegistryStore::defaultFileName()};
}
}  // namespace

std::optional<QString> UnreadableSettings(QString* fileName) {
    for (const QString& name : settingsFiles()) {
        if (const std::optional<QString> why = IniFile(name).Refusal()) {
            if (fileName) *fileName = name;
            return *why + u"\r\n設定ファイルを読み込めないため起動できません。"_s;
        }
    }
    return std::nullopt;
}

void EnsureInstallDefaults() {
    // The data module's start says why and stops; nothing is written beside such a file.
    if (UnreadableSettings()) return;
    for (const QString& name : settingsFiles()) RemoveStaleReplacements(name);
    const QString home = programFolder();
    AliasList aliases;
    const std::pair<QString, QString> aliasDefaults[] = {{u"QEVOINI8"_s, u"data/ini"_s},
                                                         {u"QEVOTBL8"_s, u"data/tbl"_s}};
    for (const auto& [alias, sub] : aliasDefaults) {
        if (aliases.exists(alias) && !aliases.path(alias).isEmpty()) continue;
        const QString folder = home + u'/' + sub;
        makeFolder(folder);
        aliases.setPath(alias, withSlash(folder));
    }
    RegistryStore reg;
    for (const InstallFolder& f : kInstallFolders) {
        if (reg.ValueExists(f.name) && !reg.ReadString(f.name).isEmpty()) continue;
        const QString folder = home + u'/' + f.sub;
        makeFolder(folder);
        reg.WriteString(f.name, withSlash(folder));
    }
}

std::unique_ptr<TFrmDbm> StartDataModuleWithoutWindow() {
    EnsureInstallDefaults();
    const bool firstRun =
        IniFile(programFile(u"QE130.ini"_s)).ReadString(kPath, u"AliasIni"_s, {}).isEmpty();
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->DataModuleCreate([firstRun] { return firstRun ? 5 : 0; });
    return dbm;
}

QString GetAliasPath(const QString& alias) {
    if (!FrmDbm) return {};
    if (alias == u"QEVOINI8"_s) return withSlash(FrmDbm->DbIni.Path());
    if (alias == u"QEVOTBL8"_s) return withSlash(FrmDbm->DbTbl.Path());
    if (alias == u"QEVOHIN8"_s) return withSlash(FrmDbm->DbHin.Path());
    return {};
}

TFrmDbm::TFrmDbm() {
    DbPrv.SetScratch(true);
    for (const char16_t* header : {u"M10KENMEI.DB", u"M10WKEN.DB"})
        DbPrv.SetFieldCaptions(QString::fromUtf16(header), HeaderFieldCaptions());
    for (const char16_t* lines : {u"M9MEISAI.DB", u"M9WMEI.DB"})
        DbPrv.SetFieldCaptions(QString::fromUtf16(lines), LineFieldCaptions());
    TblHin2.SetIndexName(u"ix2"_s);
    TblMei4.SetIndexName(u"MeiIX4"_s);
    TblRki.SetIndexName(u"ix2"_s);
}

TFrmDbm::~TFrmDbm() {
    // DataModuleDestroy: these first, in this order; the rest as the components go.
    for (db::Table* t : {&TblHme, &TblHin, &TblDrv, &TblKen, &TblMei, &TblKbn, &TblMei4})
        t->Close();
    if (FrmDbm == this) FrmDbm = nullptr;
}

void TFrmDbm::setItemMasterFolder(const QString& folder) {
    DbHin.SetPath(withSlash(folder));
    createMissing(DbHin, ItemMasterLayouts());
}

// The installer left empty shared and master tables; the per-estimate work tables are the
// program's own and are made here whenever they are missing. Each step looks at what is there, so
// that a first run stopped half way is completed by the next one.
void TFrmDbm::prepareTables(bool firstRun) {
    if (!DbIni.Path().isEmpty()) {
        makeFolder(DbIni.Path());
        createMissing(DbIni, SharedTableLayouts());
    }
    if (!DbTbl.Path().isEmpty()) {
        makeFolder(DbTbl.Path());
        const bool newEras = !DbTbl.TableExists(u"M10Rki.db"_s);
        createMissing(DbTbl, MasterTableLayouts());
        TblRki.Open();
        if (newEras || (firstRun && TblRki.IsEmpty())) {
            // A new era table starts with the modern eras, as the era editor would read them
            // from the system; the user keeps it from there.
            db::Transaction all(DbTbl);
            for (const Era& era : eras()) {
                TblRki.Append();
                TblRki.FieldByName(u"fMei1"_s).SetAsString(era.name);
                TblRki.FieldByName(u"fMei2"_s).SetAsString(era.abbreviation);
                TblRki.FieldByName(u"fSa1"_s).SetAsInteger(era.start.year() - 1);
                TblRki.Post();
            }
            all.Commit();
        }
        TblRki.Close();
    }
    createMissing(DbPrv, WorkTableLayouts());
    FillStartingRows(*this, firstRun);
}

QStringList TFrmDbm::RepairWorkTables() {
    QStringList repaired;
    for (const db::TableDef& def : WorkTableLayouts()) {
        if (!DbPrv.TableExists(def.fileName) || DbPrv.TableIsWhole(def.fileName)) continue;
        DbPrv.CreateTable(def);
        repaired << def.fileName;
    }
    return repaired;
}

QString WorkFolderRepairedMessage(const QStringList& tableFiles) {
    return u"\r\n作業フォルダを修復しました。\r\n次の作業テーブルが壊れていたため、空のテーブルを作成し直しました。\r\n"_s +
           tableFiles.join(u"\r\n"_s) + u"\r\nフォルダ: "_s +
           QDir::toNativeSeparators(PrivateWorkFolder());
}

void TFrmDbm::DataModuleCreate(const std::function<int()>& checkAlias) {
    Tag = 0;
    bool firstRun = false;
    try {
        // Settings that cannot be read would start the program on folders nobody chose, and
        // its first write of them would fail: it says which file and stops instead.
        if (const std::optional<QString> why = UnreadableSettings()) {
            Msg::error(*why);
            Tag = 7;
            return;
        }
        Tag = checkAlias ? checkAlias() : 0;
        if (Tag != 0 && Tag != 5) return;
        if (Tag == 5) {
            firstRun = true;
            Tag = 0;
        }

        IniFile ini(programFile(u"QE130.ini"_s));
        const QString iniFolder = withSlash(ini.ReadString(kPath, u"AliasIni"_s, {}));
        const QString tblFolder = withSlash(ini.ReadString(kPath, u"AliasTbl"_s, {}));
        DbIni.SetPath(iniFolder);
        DbTbl.SetPath(tblFolder);

        for (const char* sub : {"temp/prv0", "temp/prv1", "temp/prv2"})
            makeFolder(programFile(QString::fromLatin1(sub)));
        DbPrv.SetPath(PrivateWorkFolder());

        QString source;
        if (firstRun) {
            RegistryStore reg;
            if (reg.ReadString(u"HinDir"_s).isEmpty()) {
                Msg::error(
                    u"品名マスタパスの初期値が見つかりません。\r\nアップデートを行う場合はTivrelを管理者として実行してください。"_s);
                Tag = 7;
                return;
            }
            AliasList aliases;
            const QString pIni = aliases.path(u"QEVOINI8"_s);
            const QString pTbl = aliases.path(u"QEVOTBL8"_s);
            if (pIni.isEmpty() || pTbl.isEmpty()) {
                Msg::error(
                    u"Tivrelのエリアスが見つかりません。\r\nアップデートを行う場合はTivrelを管理者としで実行してください。"_s);
                Tag = 7;
                return;
            }
            DbIni.SetPath(withSlash(pIni));
            DbTbl.SetPath(withSlash(pTbl));
            // AliasIni, which marks the first run done, is written at its end.
            ini.WriteString(kPath, u"AliasTbl"_s, withSlash(pTbl));
            QStringList taken;
            for (const InstallFolder& f : kInstallFolders) {
                if (f.name == u"HinDir"_s)
                    source = installedFolder(reg, f, taken);
                else if (reg.ValueExists(f.name))
                    ini.WriteString(kPath, f.name, installedFolder(reg, f, taken));
            }
            if (!taken.isEmpty())
                Msg::info(u"ユーザー設定 \"%1\" の次のフォルダを使います。\r\n"_s.arg(
                              QDir::toNativeSeparators(reg.fileName())) +
                          taken.join(u"\r\n"_s));
        } else {
            source = ini.ReadString(kPath, u"AliasHin"_s, {});
        }
        // The older key goes once the list row stands for it, so that a start stopped in
        // between does it again.
        const bool olderKey = !firstRun && !source.isEmpty();

        // A killed run, or a power cut, may have left a work table damaged; it holds nothing
        // that outlives a run.
        if (const QStringList repaired = RepairWorkTables(); !repaired.isEmpty())
            Msg::info(WorkFolderRepairedMessage(repaired));
        prepareTables(firstRun);

        TblDrv.Open();
        if (!source.isEmpty()) {
            // The list, its one row and the settings' number of it stand or fall together.
            db::Transaction list(DbIni);
            DbIni.EmptyTable(u"M9hink.DB"_s);
            TblHik.Open();
            TblHik.Append();
            TblHik.FieldByName(u"fCD"_s).SetAsInteger(1);
            TblHik.FieldByName(u"fMei"_s).SetAsString(u"デフォルトV9"_s);
            TblHik.FieldByName(u"fPath"_s).SetAsString(source);
            TblHik.Post();
            TblDrv.First();
            TblDrv.Edit();
            TblDrv.FieldByName(u"fHikCD"_s).SetAsInteger(1);
            TblDrv.Post();
            list.Commit();
            if (olderKey) ini.DeleteKey(kPath, u"AliasHin"_s);
        }
        TblHik.Open();
        db::Field& hikCD = TblDrv.FieldByName(u"fHikCD"_s);
        if (!hikCD.IsNull() && TblHik.Locate(u"fCD"_s, {hikCD.AsInteger()}))
            source = TblHik.FieldByName(u"fPath"_s).AsString();
        TblHik.Close();
        TblDrv.Close();
        if (firstRun) ini.WriteString(kPath, u"AliasIni"_s, DbIni.Path());
        Tag = 0;

        const QString hinFolder = withoutSlash(source);
        if (!hinFolder.isEmpty() && QFileInfo(hinFolder).isDir())
            setItemMasterFolder(hinFolder);
        else {
            DbHin.SetNoPathMessage(ItemMasterMissingMessage(source));
            Msg::error(ItemMasterMissingMessage(source));
        }

        for (const QString& file : StartupEmptiedFiles()) DbPrv.EmptyTable(file);

        TblDrv.Open();
        TblHsy.Open();

        gBackupDir = withSlash(DbIni.Path()) + u"BACKUP/"_s;
        QDir().mkdir(gBackupDir);
    } catch (...) {
        reportCurrentException();
        // A main window on a data module set up half way would fail at its first table.
        Tag = 7;
    }
}

QVariant TFrmDbm::SettingsField(const QString& name) {
    const db::TableScope drv(TblDrv);
    QVariant v;
    if (!TblDrv.IsEmpty()) {
        if (TblDrv.Eof() && TblDrv.Bof())
            TblDrv.First();
        else if (TblDrv.State() == db::DataSetState::Browse)
            TblDrv.Refresh();
        if (const db::Field* f = TblDrv.FindField(name); f && !f->IsNull()) v = f->Value();
    }
    return v;
}

namespace {

// Every table component of the data module with its component name, in the module's order.
struct TableComponent {
    const char* name;
    db::Table TFrmDbm::*table;
};
constexpr TableComponent kTables[] = {
    {"TblMei", &TFrmDbm::TblMei},   {"TblKen", &TFrmDbm::TblKen},
    {"TblKbn", &TFrmDbm::TblKbn},   {"TblTis", &TFrmDbm::TblTis},
    {"TblTnt", &TFrmDbm::TblTnt},   {"TblBco", &TFrmDbm::TblBco},
    {"TblHme", &TFrmDbm::TblHme},   {"TblHin", &TFrmDbm::TblHin},
    {"TblTan", &TFrmDbm::TblTan},   {"TblKom", &TFrmDbm::TblKom},
    {"TblDrv", &TFrmDbm::TblDrv},   {"TblHin2", &TFrmDbm::TblHin2},
    {"TblWMei", &TFrmDbm::TblWMei}, {"TblWKbn", &TFrmDbm::TblWKbn},
    {"TblFuk", &TFrmDbm::TblFuk},   {"TblHsy", &TFrmDbm::TblHsy},
    {"TblMei4", &TFrmDbm::TblMei4}, {"TblKis", &TFrmDbm::TblKis},
    {"TblJMe", &TFrmDbm::TblJMe},   {"TblHik", &TFrmDbm::TblHik},
    {"TblPrh", &TFrmDbm::TblPrh},   {"TblSet", &TFrmDbm::TblSet},
    {"TblHat", &TFrmDbm::TblHat},   {"TblSya", &TFrmDbm::TblSya},
    {"TblMem", &TFrmDbm::TblMem},   {"TblWKen", &TFrmDbm::TblWKen},
    {"TblGrd", &TFrmDbm::TblGrd},   {"TblMbc", &TFrmDbm::TblMbc},
    {"TblGrp", &TFrmDbm::TblGrp},   {"TblRki", &TFrmDbm::TblRki},
    {"TblMLog", &TFrmDbm::TblMLog}, {"TblRep", &TFrmDbm::TblRep},
    {"TblPMei", &TFrmDbm::TblPMei}, {"TblKKen", &TFrmDbm::TblKKen},
    {"TblKMei", &TFrmDbm::TblKMei}, {"TblKKbn", &TFrmDbm::TblKKbn},
    {"TblKRep", &TFrmDbm::TblKRep}, {"TblVtoT", &TFrmDbm::TblVtoT},
    {"TblKMem", &TFrmDbm::TblKMem}, {"TblWVtoT", &TFrmDbm::TblWVtoT},
};

}  // namespace

std::vector<db::Table*> TFrmDbm::AllTables() {
    std::vector<db::Table*> tables;
    tables.reserve(std::size(kTables));
    for (const TableComponent& c : kTables) tables.push_back(&(this->*c.table));
    return tables;
}

db::Table* TFrmDbm::FindTable(const QString& componentName) {
    for (const TableComponent& c : kTables)
        if (componentName == QLatin1StringView(c.name)) return &(this->*c.table);
    return nullptr;
}

void TFrmDbm::SessionTableClose(unsigned myNo) {
    if (myNo > 3) return;
    const db::Database* session[][2] = {
        {&DbIni, &DbPrv}, {&DbTbl, nullptr}, {&DbHin, nullptr}, {nullptr, nullptr}};
    for (db::Table* t : AllTables())
        if (&t->GetDatabase() == session[myNo][0] || &t->GetDatabase() == session[myNo][1])
            t->Close();
}

}  // namespace qe
