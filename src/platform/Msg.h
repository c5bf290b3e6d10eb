// Every message the program shows goes through here: a beep, then a box of the given kind
// with the given buttons. The GUI installs the box; tests install a recorder that answers
// from a script, so that nothing ever blocks on a dialog.
#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

namespace qe {

using namespace Qt::Literals::StringLiterals;

enum class MsgKind { Information, Warning, Error, Confirmation };
enum class MsgButtons { Ok, YesOnly, YesNo, YesNoCancel, OkCancel };
enum class MsgResult { Ok, Yes, No, Cancel };

using MessagePresenter = std::function<MsgResult(MsgKind, const QString&, MsgButtons)>;

// The previous presenter is returned so that a scope can put it back.
MessagePresenter setMessagePresenter(MessagePresenter presenter);

MsgResult showMessage(MsgKind kind, const QString& text, MsgButtons buttons = MsgButtons::Ok);

namespace Msg {
inline MsgResult info(const QString& t, MsgButtons b = MsgButtons::Ok) {
    return showMessage(MsgKind::Information, t, b);
}
inline MsgResult warning(const QString& t, MsgButtons b = MsgButtons::Ok) {
    return showMessage(MsgKind::Warning, t, b);
}
inline MsgResult error(const QString& t, MsgButtons b = MsgButtons::Ok) {
    return showMessage(MsgKind::Error, t, b);
}
inline MsgResult confirm(const QString& t, MsgButtons b = MsgButtons::YesNo) {
    return showMessage(MsgKind::Confirmation, t, b);
}
}  // namespace Msg

// Raised after a routine has reported a user error itself: the whole action stops and
// nothing more is shown.
struct SilentAbort {};

// An error whose message the application handler shows.
class AppError : public std::runtime_error {
  public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), mMessage(message) {}
    const QString& message() const { return mMessage; }

  private:
    QString mMessage;
};

// A posted row whose key already exists.
class KeyViolation : public AppError {
  public:
    using AppError::AppError;
};

// The application-wide handler: shows "\r\n" + the message of the exception in an error box;
// a silent abort shows nothing. Call from inside a catch block.
void reportCurrentException();
// What that handler shows of the exception being handled, in Japanese; empty for a silent
// abort. For the tools, which say it on standard error. Call from inside a catch block.
QString currentExceptionText();

// Runs a command; any exception is reported once and swallowed. Returns false when the
// command did not finish.
bool runGuarded(const std::function<void()>& command);

// The texts of a value that does not convert, for every reader of typed or stored numbers.
QString InvalidIntegerText(const QString& text);
QString InvalidFloatText(const QString& text);
QString InvalidFloatOperationText();
// field: the field as the user knows it (its title); range: " (lo から hi)" where the field
// has one, else empty.
QString InvalidFieldValueText(const QString& value, const QString& field,
                              const QString& range = QString());

}  // namespace qe
