// The purchase-order export: the item rows of the material summary as the estimate window
// shows them, with header items of the estimate and of the own company, as tab-separated
// text, CSV or an HTML page, or as the body of a mail. Items are known by the numbers of the
// report items; the choice is kept in "ExpHat30.dat" in the program folder.
#pragma once
#include <QString>
#include <QStringList>

#include "store/QEExpZai_Write.h"

namespace qe {

// The 35 header items and the 20 line columns, keys being the item numbers.
const ExpRows& HatHeaderItems();
const ExpRows& HatLineItems();
// "ExpHat30.dat" in the program folder.
QString ExpHatFileName();

class TPurchaseOrderExport {
  public:
    TPurchaseOrderExport(TFrmDbm& dbm, const QString& misNo, const ExportSettings& settings,
                         ZaiGridView grid, CoverTexts cover = {});

    // Tab-separated for kind 0, comma-separated for any other kind.
    void ExportText(TextSink& out, int kind);
    void ExportHtml(TextSink& out);
    // Writes fileName, the HTML page for kind 2, else the text; the old file is replaced only
    // when the new one is whole.
    void ExportFile(const QString& fileName);
    // The lines of a mail: the HTML page for kind 2, else the text.
    QStringList MailBody();

  private:
    struct Source;
    TFrmDbm& mDbm;
    QString mMisNo;
    ExportSettings mSettings;
    ZaiGridView mGrid;
    CoverTexts mCover;
};

}  // namespace qe
