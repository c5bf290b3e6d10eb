// The estimate export writers: the header items and line columns chosen in the export dialog,
// read from the data module's tables, as tab-separated text or CSV, an HTML page or a
// workbook; the text and HTML forms also make the body of a mail.
#pragma once
#include <QHash>
#include <QString>
#include <functional>

#include "data/TaxAmounts.h"
#include "platform/SafeTextFile.h"
#include "store/QEExp_Lists.h"

namespace qe {

class TFrmDbm;
namespace db {
class Table;
}
namespace xls {
class Book;
}

// Texts of the estimate window's cover page that stand for stored codes, by header key
// (fNengo2 the whole date, fHasu, fJyuKu, fZSyori, fZHasu, fSyaCD, fTanKu). A key not given
// is written as its stored field (the date as era, year, month and day).
using CoverTexts = QHash<QString, QString>;

class TEstimateExport {
  public:
    TEstimateExport(TFrmDbm& dbm, const QString& misNo, const ExportSettings& settings,
                    CoverTexts cover = {});

    // Progress texts for the main window's status panel.
    std::function<void(const QString&)> status;

    // Tab-separated for kind 0, comma-separated for any other kind.
    void ExportText(TextSink& out, int kind);
    void ExportHtml(TextSink& out);
    void ExportXls(xls::Book& book);

    // Writes fileName by the settings' kind; the file replaces the old one only when whole.
    void ExportFile(const QString& fileName);
    // The lines a mail carries: the HTML page for kind 2, else the text (the workbook kind
    // gives CSV).
    QStringList MailBody();

    // Net, tax and gross of the header row.
    TaxAmounts HeaderTax();

  private:
    struct Walk;
    TFrmDbm& mDbm;
    QString mMisNo;
    ExportSettings mSettings;
    CoverTexts mCover;
};

// The save dialog's filter over the first kindCount kinds, the kind's entry first, and the
// name an export is written to: a name without an extension gets the kind's; a workbook always
// gets ".xlsx" in place of ".xls".
QString ExportFilter(int kind, int kindCount = kExpKindCount);
QString ExportTargetName(const QString& chosen, int kind);

// A value in a tab-separated line: tabs and line breaks inside would split it, so they
// become blanks.
QString TabField(QString value);

// The line columns that the link-line rule writes as 0.
bool IsLinkZeroColumn(const QString& field);

}  // namespace qe
