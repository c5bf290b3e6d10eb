#include "lists/ListRun.h"

#include <QPrinter>
#include <algorithm>

#include "platform/Msg.h"
#include "platform/ProgramFolder.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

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
