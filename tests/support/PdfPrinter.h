// A printer that writes its pages into a PDF file and carries a queue's name, standing for a
// queue of the printing system: the jobs it finishes are handed to the print seam as a
// queue's would be, and messages name it.
#pragma once
#include <QPrintEngine>
#include <QPrinter>
#include <memory>

namespace qe::test {

inline std::unique_ptr<QPrinter> PdfPrinter(const QString& file, const QString& queue,
                                            int dpi = 300) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(dpi);
    printer->setOutputFileName(file);
    // Qt's PDF writer keeps whatever name it is given.
    printer->printEngine()->setProperty(QPrintEngine::PPK_PrinterName, queue);
    return printer;
}

}  // namespace qe::test
