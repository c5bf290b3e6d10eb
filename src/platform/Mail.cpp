#include "platform/Mail.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <utility>

#include "platform/Choosers.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {
// The desktop's opener starts in the background and fails there when no mail program is set
// up, long after the call has returned true: the user would hear nothing. So the desktop is
// asked first whether it knows one; where it cannot be asked, the opener decides.
bool mailProgramKnown() {
    const QString query = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (query.isEmpty()) return true;
    QProcess p;
    p.start(query, {u"query"_s, u"default"_s, u"x-scheme-handler/mailto"_s});
    if (!p.waitForStarted(3000)) return true;
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    return p.exitStatus() == QProcess::NormalExit &&
           !p.readAllStandardOutput().trimmed().isEmpty();
}
}  // namespace

UrlOpener setUrlOpener(UrlOpener o) {
    return std::exchange(wiring().openUrl, std::move(o));
}

bool openUrl(const QUrl& url) {
    if (const UrlOpener& opener = wiring().openUrl) return opener(url);
    if (url.scheme().compare(u"mailto"_s, Qt::CaseInsensitive) == 0 && !mailProgramKnown())
        return false;
    return QDesktopServices::openUrl(url);
}

bool OpenWebPage(const QString& address, const QString& notWeb, const QString& failed) {
    const QString text = address.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) {
        Msg::warning(notWeb + u"\r\n"_s + text);
        return false;
    }
    if (Msg::confirm(u"\r\n次のページを開きますか？\r\n"_s + url.toString()) != MsgResult::Yes)
        return false;
    if (openUrl(url)) return true;
    Msg::error(failed + u"\r\n"_s + url.toString());
    return false;
}

QByteArray MailtoAddress(const QStringList& myMailText, const QString& mySubject) {
    QString body;
    for (const QString& line : myMailText) body += line + u"\r\n"_s;
    return "mailto:?subject=" + QUrl::toPercentEncoding(mySubject) +
           "&body=" + QUrl::toPercentEncoding(body);
}

int QEVOSendMail2(const QStringList& myMailText, const QString& mySubject, int, const QString&) {
    const QByteArray address = MailtoAddress(myMailText, mySubject);
    // A longer address would be cut on its way to the mail program: better no mail than a
    // body that silently ends half-way.
    const QUrl url =
        address.size() <= kMaxMailtoBytes ? QUrl::fromEncoded(address, QUrl::StrictMode) : QUrl();
    if (!url.isValid() || !openUrl(url)) Msg::info(u"メール送信に失敗しました。"_s);
    return 0;
}

}  // namespace qe
