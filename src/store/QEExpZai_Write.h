// The material-summary export: the summary grid as the estimate window shows it, after header
// items of the estimate when asked, as tab-separated text, CSV, an HTML page or a workbook;
// the text also makes the body of a mail. Its settings "ExpZai50.dat" share the estimate
// export's layout, with item numbers as the keys of the detail items.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/ZaiGridView.h"
#include "store/QEExp_Write.h"

namespace qe {

// The 19 detail items (key: the item number) and the 34 header items (key: header field).
const ExpRows& ZaiDetailItems();
const ExpRows& ZaiHeaderItems();
// The grid column of a detail item number; -1 when the number is not one of them.
int ZaiDetailColumn(const QString& key);
// A new dialog's choice: every item of both lists, tab-separated text, header written.
ExportSettings ZaiExportDefaults();
// "ExpZai50.dat" in the folder of QEVOINI8.
QString ExpZaiFileName();

class TZaiExport {
  public:
    // kouLabel: the number and name of the construction item the window shows, as the HTML
    // page names it above the detail table.
    TZaiExport(TFrmDbm& dbm, const QString& misNo, const ExportSettings& settings, ZaiGridView grid,
               CoverTexts cover = {}, QString kouLabel = {});

    // Each is false, after the message "ファイルの出力に失敗しました。", when the estimate's
    // header is not in the data module; nothing is written then.
    bool ExportText(TextSink& out, int kind);  // tabs for kind 0, commas for any other
    bool ExportHtml(TextSink& out);
    bool ExportXls(xls::Book& book);
    // Writes fileName by the settings' kind; the old file is replaced only when the new one
    // is whole. False when nothing was written.
    bool ExportFile(const QString& fileName);
    // The lines of a mail: the text of the settings' kind, commas for kinds 2 and 3.
    std::optional<QStringList> MailBody();

  private:
    bool locate();
    TFrmDbm& mDbm;
    QString mMisNo;
    ExportSettings mSettings;
    ZaiGridView mGrid;
    CoverTexts mCover;
    QString mKouLabel;
};

}  // namespace qe
