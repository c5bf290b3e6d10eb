/*
 * Checks that openUrl reports failure for a mailto address when the search path offers nothing but
 * a silent xdg-mime script. The fixture changes process-wide state, the PATH variable and the URL
 * opener, and its destructor puts both back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/Mail.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A desktop whose only tool is the mime query: it knows no mail program.
class DesktopWithoutMailProgram {
  public:
    // The initialisers save the old PATH before the body replaces it. setUrlOpener hands back the
    // former opener, kept for the destructor.
    DesktopWithoutMailProgram() : mOldPath(qgetenv("PATH")), mOpener(qe::setUrlOpener({})) {
        const QString tool = mBin.filePath(u"xdg-mime"_s);
        QFile f(tool);
        if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // Without the execute permission the script could not be run through PATH.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", mBin.path().toLocal8Bit());
    }
    ~DesktopWithoutMailProgram() {
        qputenv("PATH", mOldPath);
        qe::setUrlOpener(mOpener);
    }

  private:
    QTemporaryDir mBin;
    QByteArray mOldPath;
    qe::UrlOpener mOpener;
};

}  // namespace

TEST(OpenUrl, AMailAddressWithoutAMailProgramIsNotReportedAsOpened) {
    const DesktopWithoutMailProgram desktop;
    EXPECT_FALSE(qe::openUrl(QUrl(u"mailto:?subject=x&body=y"_s)));
}
