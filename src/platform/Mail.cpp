#include "platform/Mail.h"

#include <QDesktopServices>

#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}
}  // namespace

UrlOpener setUrlOpener(UrlOpener o) {
    std::swap(opener(), o);
    return o;
}

bool openUrl(const QUrl& url) {
    if (opener()) return opener()(url);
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
