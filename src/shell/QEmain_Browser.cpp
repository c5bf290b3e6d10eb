// The main window's two uses of the estimate browser: opening the estimates chosen in a
// folder's list, and reopening an automatic backup copy.
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ScopeExit.h"
#include "shell/DirSel4.h"
#include "shell/QEmain.h"
#include "shell/QEmain_p.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::shell;

void TFrmMain::Open2Click() {
    // The browser is the global FrmHyo4 while it is shown and is gone whatever happens.
    const auto owned = std::make_unique<TFrmHyo4>(this);
    FrmHyo4 = owned.get();
    const ScopeExit shown([] { FrmHyo4 = nullptr; });
    TFrmHyo4& browser = *owned;
    browser.BackUpFlg = false;
    bool ok = false;
    const int maxCnt = Drv(u"fHyoMaxCnt"_s).toString().trimmed().toInt(&ok);
    browser.maxCnt = ok && maxCnt > 0 ? maxCnt : 0;
    QString root = QDir::currentPath();
    if (root.isEmpty())
        root = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"DatDir"_s, {});
    browser.RootPath = root;
    if (RunModal(browser) != QDialog::Accepted) return;

    QStringList files;
    for (int row : browser.MarkedRows()) files << browser.GetFullPathFromRow(row);
    if (files.isEmpty()) files << browser.GetSelectedFullPath();
    // Each file on its own: one that cannot be opened leaves the others to open.
    for (const QString& file : files) {
        if (file.isEmpty()) continue;
        runGuarded([&] {
            OpenDialog1FileName = QFileInfo(file).absoluteFilePath();
            OpenEstimateFile(0);
        });
    }
    if (QFileInfo(browser.RootPath).isDir()) QDir::setCurrent(browser.RootPath);
}

void TFrmMain::B1Click() {
    if (gBackupDir.isEmpty()) return;
    // The browser is the global FrmHyo4 while it is shown and is gone whatever happens.
    const auto owned = std::make_unique<TFrmHyo4>(this);
    FrmHyo4 = owned.get();
    const ScopeExit shown([] { FrmHyo4 = nullptr; });
    TFrmHyo4& browser = *owned;
    browser.setWindowTitle(u"バックアップファイル一覧"_s);
    browser.BackUpFlg = true;
    browser.RootPath = gBackupDir;
    if (RunModal(browser) != QDialog::Accepted) return;
    const QString file = browser.GetSelectedFullPath();
    if (file.isEmpty()) return;
    OpenDialog1FileName = QFileInfo(file).absoluteFilePath();
    OpenEstimateFile(0);
}
