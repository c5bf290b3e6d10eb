// A printer's job counts only once the printing system has taken it: what the system is
// handed, the one message for each of its answers, a cancelled job never sent, and libcups'
// own answer when there is no system to reach.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cups/cups.h>
#include <thread>

#include "platform/Choosers.h"
#include "platform/Msg.h"
#include "print/PrintDevices.h"
#include "print/PrintJob.h"
#include "support/PdfPrinter.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct AnswerCase {
    JobAnswer answer;
    const char16_t* message;  // nullptr: none
};
const AnswerCase kJobAnswers[] = {
    {JobAnswer::Accepted, nullptr},
    {JobAnswer::Refused, u"プリンタ \"事務所\" が印刷を受け付けませんでした。印刷されていません。"},
    {JobAnswer::NoConnection,
     u"プリンタ \"事務所\" に印刷を送れませんでした。印刷システムに接続できません。"},
};

bool hasOption(const SpooledJob& job, const char* name, const char* value) {
    return std::any_of(job.options.begin(), job.options.end(), [&](const auto& o) {
        return o.first == name && o.second == value;
    });
}

}  // namespace

TEST(PrinterJob, AFinishedJobCountsOnlyWhenThePrintingSystemTakesIt) {
    const ChoosersScope seams;
    const QTemporaryDir dir;
    for (const AnswerCase& c : kJobAnswers) {
        std::vector<SpooledJob> jobs;
        printingSystem().submit = [&](const SpooledJob& job) {
            jobs.push_back(job);
            return c.answer;
        };
        auto printer = PdfPrinter(dir.filePath(u"job.pdf"_s), u"事務所"_s);
        printer->setPageOrientation(QPageLayout::Landscape);
        auto canvas = OpenPrinterCanvas(*printer, 2, u"見積A：見積書"_s);
        canvas->drawText(QRect(0, 0, 1000, 100), 0, 0, u"頁1"_s);
        QString message;
        try {
            EXPECT_TRUE(canvas->finish());
        } catch (const AppError& e) {
            message = e.message();
        }
        const int answer = int(c.answer);
        EXPECT_EQ(message, c.message ? QString::fromUtf16(c.message) : QString()) << answer;
        ASSERT_EQ(jobs.size(), 1u) << answer;
        const SpooledJob& job = jobs.front();
        EXPECT_EQ(job.printer, u"事務所"_s);
        EXPECT_EQ(job.title, u"見積A：見積書"_s);
        EXPECT_TRUE(job.spool.isEmpty());  // the PDF printer wrote its own file
        EXPECT_TRUE(hasOption(job, "media", "A4")) << answer;
        EXPECT_TRUE(hasOption(job, "copies", "2")) << answer;
        EXPECT_TRUE(hasOption(job, "landscape", "")) << answer;
    }
}

TEST(PrinterJob, ACancelledJobIsNeverSent) {
    const ChoosersScope seams;
    const QTemporaryDir dir;
    int sent = 0;
    printingSystem().submit = [&](const SpooledJob&) {
        ++sent;
        return JobAnswer::Accepted;
    };
    auto printer = PdfPrinter(dir.filePath(u"job.pdf"_s), u"事務所"_s);
    PrinterCanvas canvas(*printer);
    ASSERT_TRUE(canvas.isActive());
    canvas.drawText(QRect(0, 0, 1000, 100), 0, 0, u"頁1"_s);
    canvas.abort();
    EXPECT_FALSE(canvas.finish());
    EXPECT_EQ(sent, 0);
}

// The server libcups talks to is a setting of the calling thread: a thread of its own leaves
// the others as they were.
TEST(PrinterJob, LibcupsAnswersNoConnectionWhenThePrintingSystemCannotBeReached) {
    const QTemporaryDir dir;
    QTemporaryFile spool(dir.filePath(u"spool-XXXXXX"_s));
    ASSERT_TRUE(spool.open());
    spool.write("%PDF-1.4\n%%EOF\n");
    spool.flush();
    const QByteArray server = QFile::encodeName(dir.filePath(u"no-cups.sock"_s));
    JobAnswer answer = JobAnswer::Accepted;
    std::thread([&] {
        cupsSetServer(server.constData());
        answer = SubmitToCups({u"QEVO-none"_s, spool.fileName(), u"test"_s, {}});
    }).join();
    EXPECT_EQ(answer, JobAnswer::NoConnection);
}
