#include "print/PrintJob.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <sys/socket.h>

#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where Qt's print dialog keeps the options the user chose for the queue (the job's sides,
// page set, pages per sheet, the driver's own options): name and value in turn.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The options Qt itself would give the job.
std::vector<std::pair<QByteArray, QByteArray>> jobOptions(const QPrinter& printer) {
    std::vector<std::pair<QByteArray, QByteArray>> o;
    const QPageLayout layout = printer.pageLayout();
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    o.emplace_back("media", layout.pageSize().key().toUtf8());
    const int copies = printer.copyCount();
    if (copies > 1) o.emplace_back("copies", QByteArray::number(copies));
    if (copies > 1 && printer.collateCopies()) o.emplace_back("Collate", "True");
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            o.emplace_back("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            o.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
            break;
        case QPrinter::DuplexLongSide:
            o.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            o.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    if (landscape) o.emplace_back("landscape", "");
    const QStringList chosen = printer.printEngine()->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        o.emplace_back(chosen[i].toUtf8(), chosen[i + 1].toUtf8());
    return o;
}

// The message for a job that was not accepted, naming the printer.
QString refusalText(JobAnswer answer, const QString& printerName) {
    switch (answer) {
        case JobAnswer::Accepted:
            return {};
        case JobAnswer::Refused:
            return u"プリンタ \"%1\" が印刷を受け付けませんでした。印刷されていません。"_s.arg(
                printerName);
        case JobAnswer::NoConnection:
            return u"プリンタ \"%1\" に印刷を送れませんでした。印刷システムに接続できません。"_s
                .arg(printerName);
    }
    return {};
}

}  // namespace

std::unique_ptr<QPrinter> FindDefaultPrinter() {
    if (const auto& f = printingSystem().defaultPrinter) return f();
    if (QPrinterInfo::availablePrinters().isEmpty()) return nullptr;
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
}

JobAnswer SubmitJob(const SpooledJob& job) {
    if (const auto& f = printingSystem().submit) return f(job);
    return SubmitToCups(job);
}

JobAnswer SubmitToCups(const SpooledJob& job) {
    if (job.spool.isEmpty()) return JobAnswer::Accepted;
    std::vector<cups_option_t> options;
    options.reserve(job.options.size());
    for (const auto& [name, value] : job.options)
        options.push_back({const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray file = QFile::encodeName(job.spool);
    const QByteArray title = job.title.toUtf8();
    if (cupsPrintFile(printer.constData(), file.constData(), title.constData(), int(options.size()),
                      options.empty() ? nullptr : options.data()) > 0)
        return JobAnswer::Accepted;
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return JobAnswer::NoConnection;
    // A queue that could not be looked up may be a system that has gone away since.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                5000, nullptr);
    if (!http) return JobAnswer::NoConnection;
    httpClose(http);
    return JobAnswer::Refused;
}

PrinterJob::PrinterJob(QPrinter& printer) : mPrinter(printer) {
    // A printer that writes into a file (the system dialog's choice) needs no spool of ours.
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        return;
    // No ".pdf" at the end: that would turn the printer into Qt's PDF writer.
    mSpool = std::make_unique<QTemporaryFile>(QDir::temp().filePath(u"qevo-job-XXXXXX"_s));
    if (!mSpool->open()) {
        mWhy = u"\"%1\" に書き込めません。%2"_s.arg(QDir::tempPath(), mSpool->errorString());
        mSpool.reset();
        return;
    }
    mPrinter.setOutputFileName(mSpool->fileName());
}

PrinterJob::~PrinterJob() {
    if (mSpool) mPrinter.setOutputFileName(QString());
}

void PrinterJob::submit() {
    SpooledJob job;
    job.printer = mPrinter.printerName().section(u'/', 0, 0);
    if (mSpool) {
        job.spool = mSpool->fileName();
        mPrinter.setOutputFileName(QString());
    }
    job.title = mPrinter.docName();
    job.options = jobOptions(mPrinter);
    const JobAnswer answer = SubmitJob(job);
    mSpool.reset();
    if (answer != JobAnswer::Accepted)
        throw AppError(refusalText(answer, mPrinter.printerName()));
}

}  // namespace qe
