// Hands a subject and a text to the user's mail program through a "mailto:" address.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace qe {

// Opens a URL in the desktop's handler; tests replace it.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);
bool openUrl(const QUrl& url);

// The body is the lines, each followed by CR LF. Every character of subject and body that is
// not unreserved in a URL is percent-encoded (UTF-8), so a text cannot add recipients,
// headers or attachments.
QByteArray MailtoAddress(const QStringList& myMailText, const QString& mySubject);

// myMailType and myFile are accepted and not used; the result is always 0.
int QEVOSendMail2(const QStringList& myMailText, const QString& mySubject, int myMailType,
                  const QString& myFile);

}  // namespace qe
