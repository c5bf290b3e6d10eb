// The commands of the older and sibling formats: the Vantor import and its expense mapping
// (main window), the conversion and the extraction of report files (estimate window).
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "formats/ExpRep.h"
#include "formatsui/ExpRepDlg.h"
#include "formatsui/FormatDialogs.h"
#include "formats/ReadVantor.h"
#include "formatsui/ReadVantorDlg.h"
#include "formatsui/VantorKeihi.h"
#include "formats/conv1.h"
#include "formatsui/conv1Dlg.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "shell/FormatCommands.h"
#include "shell/QEmain.h"
#include "shell/QEmain_p.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;
using namespace qe::formats;

namespace {

QPointer<TFrReadVantor> FrReadVantor;

double headerKin(TFrmMis& w) {
    w.TblKen().Refresh();
    return w.TblKen().FieldByName(u"fKin"_s).AsFloat();
}

}  // namespace

namespace qe::shell {

void OpenVantorFile(TFrmMain& main, TFrReadVantor& dialog, bool ok) {
    const QString temp = dialog.import.myTempName;
    main.OpenDialog1FileName = temp;
    TFrmMis* w = nullptr;
    {
        const auto removeTemp = qScopeGuard([&temp] {
            if (QFile::exists(temp)) QFile::remove(temp);
        });
        w = main.OpenEstimateFile(2);
    }
    if (!w) return;
    // The window is named after the Vantor file, not after the temporary file's unique name.
    const QString title = QFileInfo(dialog.import.fileName).completeBaseName();
    w->SetCaption(title);
    w->SetBackUpFName(BackUpName(title));
    db::Table& ken = w->TblKen();
    ken.Edit();
    ken.FieldByName(u"fPass"_s).SetAsString(dialog.import.fileName);
    ken.Post();
    const double before = headerKin(*w);
    if (misEngine().FullRecalc) misEngine().FullRecalc(*w);
    const double after = headerKin(*w);
    if (before != after) {
        dialog.AddLog(u"保存ファイルの金額と読込後の金額が違います"_s);
        dialog.AddLog(u"保存ファイルの金額 = "_s + FormatFloat(u"#,##0", before));
        dialog.AddLog(u"読込後、再計算した金額 = "_s + FormatFloat(u"#,##0", after));
        ok = false;
    }
    if (ok) dialog.close();
}

void MnReadVantorClick(TFrmMain& main) {
    auto* dialog = new TFrReadVantor(&main);
    FrReadVantor = dialog;
    dialog->OpenDlg2InitialDir = QDir::currentPath();
    dialog->OpenVantorFile = [&main](TFrReadVantor& d, bool ok) { OpenVantorFile(main, d, ok); };
    dialog->ShowVtoT = [&main] { main.action(u"MnVtoT"_s)->trigger(); };
    dialog->show();
}

void MnVtoTClick(TFrmMain& main) {
    TFrVtoT dialog(&main);
    RunModal(dialog);
}

// The conversion: the estimate posted and its items in use marked first; estimates whose
// items reach 200 can go to versions 8 and 7 only.
void N11Click(TFrmMis& w) {
    db::Table& ken = w.TblKen();
    if (ken.Editing()) ken.Post();
    int restriction = 0;
    {
        const db::TableScope kbn(FrmDbm->TblKbn, {});
        kbn->SetRange({w.misNo()}, {w.misNo()});
        kbn->Last();
        if (!kbn->IsEmpty() && kbn->FieldByName(u"fKouNo"_s).AsInteger() >= 200) {
            Msg::warning(
                u"この見積書は工事項目コードに199より大きい番号を使用しています。\n\r"
                u"バージョン5以前の見積書に変換するには1～199の工事項目コードを使用して"
                u"ください。"_s);
            restriction = kOnlyV8V7;
        }
    }
    FrmDbm->SetKouFlgAll(w.misNo());
    w.TblKbn().Refresh();
    TFrmCvt1 dialog(&w);
    dialog.Estimate = &w;
    dialog.SaveDialog1FileName = QFileInfo(ken.FieldByName(u"fPass"_s).AsString()).fileName();
    dialog.myVerNo = quint16(restriction);
    // The older and sibling formats are CP932 files too.
    dialog.ConfirmTexts = [&w] { return w.ConfirmTextsTheFileCannotHold(); };
    RunModal(dialog);
}

void N15Click(TFrmMis& w) {
    TFrExpRep dialog(&w, w.TblKen().FieldByName(u"fPass"_s).AsString());
    RunModal(dialog);
}

void WireFormatCommands(TFrmMain& main) {
    main.Wire(u"MnReadVantor"_s, [&main] { MnReadVantorClick(main); });
    main.Wire(u"MnVtoT"_s, [&main] { MnVtoTClick(main); });
    main.Wire(u"N11"_s, [] {
        if (FrmMis) N11Click(*FrmMis);
    });
    main.Wire(u"MisN15"_s, [] {
        if (FrmMis) N15Click(*FrmMis);
    });
    // They act on the current estimate window: enabled only while there is one.
    for (QObject* o : main.action(u"N11"_s)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
            QObject::connect(menu, &QMenu::aboutToShow, &main, [&main] {
                for (const char16_t* name : {u"N11", u"MisN15"})
                    main.action(QString::fromUtf16(name))->setEnabled(FrmMis != nullptr);
            });
}

}  // namespace qe::shell
