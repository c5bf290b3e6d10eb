/*
 * Exports the purchase order with the lists and editing of the base dialog. The constructor hands
 * the base its texts, its two item lists and empty default settings; the handlers take the current
 * choice from Settings() and add the summary grid kept here. Both handlers save through
 * InOutSettings(), not through InOutStrGrd() directly.
 */
#include "editor/QEExpHat.h"

#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/SelMail.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

constexpr int kHatKinds = 3;  // text, CSV, HTML: no workbook

}  // namespace

TFrmExp2::TFrmExp2(QWidget* owner, IEstimateContext& estimate, CoverTexts cover, ZaiGridView grid)
    : TFrmExp(owner, estimate, std::move(cover),
              Form{u"発注書ﾃｷｽﾄ出力"_s,
                   u"ｷｬﾝｾﾙ"_s,
                   {u"ﾃｷｽﾄ（ﾀﾌﾞ区切り) .txt"_s, u"CSV（ｶﾝﾏ区切り) .csv"_s, u"Webﾍﾟｰｼﾞ .htm"_s},
                   u"出力ﾌｧｲﾙの項目"_s,
                   HatHeaderItems(),
                   HatLineItems(),
                   ExportSettings{},
                   ExpHatFileName()}),
      mGrid(std::move(grid)) {
    setObjectName(u"FrmExp2"_s);
}

void TFrmExp2::InOutSettings(int16_t mode) {
    // This dialog is never the mail settings: its file is read and written whoever owns it.
    const MailOwner owner = OwnerSW;
    // InOutStrGrd() returns at once under MailCommand, so the owner is swapped for the call and
    // put back on both ways out.
    OwnerSW = MailOwner::Export;
    try {
        InOutStrGrd(mode);
    } catch (...) {
        OwnerSW = owner;
        throw;
    }
    OwnerSW = owner;
}

// Hides the base's exporter(), which is not virtual: DoExport() would still build the estimate
// writer, so BtnOkClick does not use it.
TPurchaseOrderExport TFrmExp2::exporter() const {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    return TPurchaseOrderExport(*FrmDbm, Estimate().misNo(), Settings(), mGrid, Cover());
}

void TFrmExp2::BtnOkClick() {
    const QString chosenName = ChooseSaveFile({.filter = ExportFilter(kind(), kHatKinds)});
    if (chosenName.isEmpty()) return;
    {
        WaitCursor wait;
        exporter().ExportFile(ExportTargetName(chosenName, kind()));
    }
    InOutSettings(0);
    accept();
}

void TFrmExp2::BtnMailClick() {
    const std::optional<int> choice = AskMailChoice(this);
    if (!choice) return;
    const QString subject = Estimate().TblKen().FieldByName(u"fMisNo2"_s).AsString();
    // Choice 1 needs no export text, so neither the exporter nor the settings file is touched.
    if (*choice == 1) {
        QEVOSendMail2({}, subject, 0, QString());
        return;
    }
    QStringList body;
    {
        WaitCursor wait;
        body = exporter().MailBody();
    }
    // The text kinds keep the choice, as their export does; the page does not.
    if (kind() != kExpHtml) InOutSettings(0);
    QEVOSendMail2(body, subject, 0, QString());
    accept();
}
