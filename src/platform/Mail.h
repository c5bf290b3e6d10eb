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

// The longest address handed to the desktop: one command-line argument of the mail program
// holds at most 128 KiB on Linux.
constexpr int kMaxMailtoBytes = 128 * 1024 - 1;

// A body that does not fit kMaxMailtoBytes, or an address the desktop refuses, shows
// "メール送信に失敗しました。" and opens nothing. myMailType and myFile are accepted and not
// used; the result is always 0.
int QEVOSendMail2(const QStringList& myMailText, const QString& mySubject, int myMailType,
                  const QString& myFile);

}  // namespace qe
