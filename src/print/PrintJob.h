// A print job on a printer queue counts as printed only once the printing system has taken it.
// The pages are spooled into a file of ours and handed over when they are whole, so that the
// system's answer is known (Qt hands its own spool over itself and keeps the answer to itself).
// The system is asked through the print seam: the default queue, and the answer to a job.
#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Choosers.h"

class QPrinter;
class QTemporaryFile;

namespace qe {

enum class JobAnswer { Accepted, Refused, NoConnection };

// What is handed to the printing system.
struct SpooledJob {
    QString printer;  // the queue, without an instance name
    QString spool;    // the document; empty when the printer wrote its own output (a file)
    QString title;
    // The job's options as Qt would give them: paper, copies, sides, orientation and those
    // chosen in the system's print dialog.
    std::vector<std::pair<QByteArray, QByteArray>> options;
};

// The print seam (platform/Choosers.h tells how the seams go). An empty member asks the
// printing system itself; resetChoosers() empties them.
struct PrintingSystem {
    // The default queue as a printer; nullptr when the system has none or cannot be reached.
    std::function<std::unique_ptr<QPrinter>()> defaultPrinter;
    // The system's answer to a finished job. A job without a spool is taken as it is.
    std::function<JobAnswer(const SpooledJob& job)> submit;
};

inline PrintingSystem& printingSystem() {
    return SeamOf<PrintingSystem>();
}

// Through the seam.
std::unique_ptr<QPrinter> FindDefaultPrinter();
JobAnswer SubmitJob(const SpooledJob& job);

// What libcups answers to a job: held jobs (a disabled queue) are accepted too.
JobAnswer SubmitToCups(const SpooledJob& job);

// One job on a printer: made before the painter begins on it, so that the pages of a queue go
// to our spool; the printer's output is put back when it ends.
class PrinterJob {
  public:
    explicit PrinterJob(QPrinter& printer);
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    // False when the spool could not be made (why() says so): nothing may be printed then.
    bool ready() const { return mWhy.isEmpty(); }
    const QString& why() const { return mWhy; }

    // After the painter has ended: hands the pages over. AppError naming the printer when the
    // printing system refuses them or cannot be reached. A job never submitted (a cancel) is
    // never sent.
    void submit();

  private:
    QPrinter& mPrinter;
    std::unique_ptr<QTemporaryFile> mSpool;
    QString mWhy;
};

}  // namespace qe
