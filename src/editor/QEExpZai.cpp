/*
 * Exports the material summary grid, together with the label of the construction item, through the
 * base dialog's lists and settings routine. When a handler needs the writer, exporter() builds a
 * fresh one from the current settings and the grid held here. The file export saves the settings
 * on success and on failure, while the mail does not save them.
 */
#include "editor/QEExpZai.h"

#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/SelMail.h"
#include "platform/Mail.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

TFrmExp3::TFrmExp3(QWidget* owner, IEstimateContext& estimate, CoverTexts cover, ZaiGridView grid,
                   QString kouLabel)
    : TFrmExp(owner, estimate, std::move(cover),
              Form{u"材料集計表テキスト出力"_s,
                   u"キャンセル"_s,
                   {u"テキスト（タブ区切り） .txt"_s, u"CSV（カンマ区切り）.csv"_s,
                    u"Webページ.htm"_s, u"エクセルファイル.xlsx"_s},
                   u"出力ファイルの項目"_s,
                   ZaiHeaderItems(),
                   ZaiDetailItems(),
                   ZaiExportDefaults(),
                   ExpZaiFileName()}),
      mGrid(std::move(grid)),
      mKouLabel(std::move(kouLabel)) {
    setObjectName(u"FrmExp3"_s);
}

TZaiExport TFrmExp3::exporter() const {
    if (!FrmDbm) throw AppError(u"データモジュールが起動していません。"_s);
    return TZaiExport(*FrmDbm, Estimate().misNo(), Settings(), mGrid, Cover(), mKouLabel);
}

void TFrmExp3::BtnOkClick() {
    const QString chosenName = ChooseSaveFile({.filter = ExportFilter(kind())});
    if (chosenName.isEmpty()) return;
    // When ExportFile returns false the settings are still saved, but the dialog stays open even
    // for the text kinds.
    bool written = false;
    try {
        WaitCursor wait;
        written = exporter().ExportFile(ExportTargetName(chosenName, kind()));
    } catch (...) {
        // The choice is kept also when the writer failed.
        InOutStrGrd(0);
        throw;
    }
    InOutStrGrd(0);
    // The page and the workbook leave the dialog open for another export.
    if (written && (kind() == kExpText || kind() == kExpCsv)) accept();
}

void TFrmExp3::BtnMailClick() {
    const std::optional<int> choice = AskMailChoice(this);
    if (!choice) return;
    const QString subject = Estimate().TblKen().FieldByName(u"fMisNo2"_s).AsString();
    if (*choice == 1) {
        QEVOSendMail2({}, subject, 0, QString());
        return;
    }
    // An empty optional and an empty list differ: the first ends the method without a mail, while
    // a list without lines would still be sent.
    std::optional<QStringList> body;
    {
        WaitCursor wait;
        body = exporter().MailBody();
    }
    if (!body) return;  // the header is missing: reported, no mail
    QEVOSendMail2(*body, subject, 0, QString());
    accept();
}
