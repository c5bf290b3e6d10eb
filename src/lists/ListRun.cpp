#include "lists/ListRun.h"

#include <QPrinter>
#include <algorithm>

#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/QEQr0.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

int ListScreenDpi(int pixels) {
    return pixels > 0 ? pixels : ScreenPixelsPerInch();
}

QPageLayout::Orientation ListPageOrientation(QrOrientation orientation) {
    return orientation == QrOrientation::Landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait;
}

void CheckListPatternRows(const TFrmQr0& form, const QString& fileName) {
    if (form.PgGyo[1] > 0 && form.PgGyo[2] > 0) return;
    Msg::warning(u"\r\n明細の行数が0のページがあるため印刷できません\r\n"_s + fileName);
    throw SilentAbort{};
}

std::unique_ptr<PrintCanvas> OpenListOutput(QPrinter* printer, bool preview, int copies,
                                            const QString& docName, const DeviceValues& device) {
    if (preview) {
        auto p = std::make_unique<PictureCanvas>(device, programFile(u"prv.dat"_s));
        if (!p->isActive())
            throw AppError(u"\"%1\" に書き込めません。"_s.arg(programFile(u"prv.dat"_s)));
        return p;
    }
    printer->setCopyCount(std::clamp(copies, 1, 999));
    printer->setDocName(docName);
    auto p = std::make_unique<PrinterCanvas>(*printer);
    if (!p->isActive()) throw AppError(u"プリンタが見つかりません"_s);
    return p;
}

}  // namespace qe
