// Runs a report of the test estimate through the print run onto a recording canvas, and
// reads back what each page drew.
#pragma once
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/ProgramFolder.h"
#include "print/PrintRun.h"
#include "print/RecordingCanvas.h"
#include "support/ReportFormFixture.h"

namespace qe::test {

inline std::unique_ptr<RecordingCanvas> RunToCanvas(TFrmDbm& dbm, const QString& misNo,
                                                    const ProLayout& layout, PrintRequest request,
                                                    RunState* state = nullptr,
                                                    const PrintRunHooks& given = {}) {
    const QString file = programFile(QStringLiteral("report.rp8"));
    if (!layout.save(file)) return nullptr;
    request.layoutFile = file;
    if (request.route == PrintRoute::Printer) request.route = PrintRoute::Preview;
    std::unique_ptr<RecordingCanvas> canvas;
    PrintRunHooks hooks = given;
    hooks.canvas = [&](const DeviceValues& device) {
        canvas = std::make_unique<RecordingCanvas>(device);
        return canvas.get();
    };
    const RunState s = RunEstimateReport(dbm, misNo, nullptr, request, hooks);
    if (state) *state = s;
    return canvas;
}

// The texts of one page (from 0), in drawing order.
inline QStringList PageTexts(const RecordingCanvas& c, int page) {
    QStringList out;
    for (const DrawnItem& d : c.texts())
        if (d.page == page) out << d.text;
    return out;
}

// The first text drawn on the page that equals text; nullptr when there is none.
// A copy: texts() gives a list of its own, gone after the call.
inline std::optional<DrawnItem> FindText(const RecordingCanvas& c, int page, const QString& text) {
    for (const DrawnItem& d : c.texts())
        if (d.page == page && d.text == text) return d;
    return std::nullopt;
}

inline int TextLeft(const DrawnItem& d) {
    return d.inFrame ? d.rect.left() : d.from.x();
}

// A text not drawn fails the test (bad_optional_access) instead of reading nothing.
inline int TextLeft(const std::optional<DrawnItem>& d) {
    return TextLeft(d.value());
}

}  // namespace qe::test
