// Hands a subject and a text to the user's mail program through a "mailto:" address, and
// addresses from data or settings to the desktop's web browser.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace qe {

// Opens a URL in the desktop's handler; tests replace it (the seam's wiring, platform/Choosers.h).
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);
bool openUrl(const QUrl& url);

// The one way a web address that came from a file or a setting is opened: only http and https
// with a host (anything else shows the warning notWeb + "\r\n" + the address), and only
// after the user agreed to "次のページを開きますか？"; when the desktop cannot open it, the
// error failed + "\r\n" + the address. True when the page was handed to the desktop.
bool OpenWebPage(const QString& address, const QString& notWeb, const QString& failed);

// The body is the lines, each followed by CR LF. Every character of subject and body that is
// not unreserved in a URL is percent-encoded (UTF-8), so a text cannot add recipients,
// headers or attachments.
QByteArray MailtoAddress(const QStringList& myMailText, const QString& mySubject);

// The longest address handed to the desktop: one command-line argument of the mail program
// holds at most 128 KiB on Linux.
constexpr int kMaxMailtoBytes = 128 * 1024 - 1;

// A body that does not fit kMaxMailtoBytes, or an address the desktop refuses, shows
// "メール送信に失敗しました。" and opens nothing. myMailType and myFile are accepted and not
// used; the result is always 0.
int QEVOSendMail2(const QStringList& myMailText, const QString& mySubject, int myMailType,
                  const QString& myFile);

}  // namespace qe
