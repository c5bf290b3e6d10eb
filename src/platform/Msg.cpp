#include "platform/Msg.h"

#include <QGuiApplication>
#include <cstdio>

namespace qe {
namespace {

MessagePresenter& presenter() {
    static MessagePresenter p;
    return p;
}

MsgResult defaultAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgResult::Ok;
        case MsgButtons::YesOnly:
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgResult::Yes;
    }
    return MsgResult::Ok;
}

}  // namespace

MessagePresenter setMessagePresenter(MessagePresenter p) {
    std::swap(presenter(), p);
    return p;
}

MsgResult showMessage(MsgKind kind, const QString& text, MsgButtons buttons) {
    if (presenter()) return presenter()(kind, text, buttons);
    // No window system to ask (command-line tools): say it on stderr and go on as the
    // first button would.
    std::fprintf(stderr, "%s\n", qPrintable(text.trimmed()));
    return defaultAnswer(buttons);
}

void reportCurrentException() {
    try {
        throw;
    } catch (const SilentAbort&) {
    } catch (const KeyViolation&) {
        Msg::error(u"\r\nｺｰﾄﾞ番号が重複しています"_s);
    } catch (const AppError& e) {
        Msg::error(u"\r\n"_s + e.message());
    } catch (const std::exception& e) {
        Msg::error(u"\r\n"_s + QString::fromUtf8(e.what()));
    } catch (...) {
        Msg::error(u"\r\n"_s + u"Unknown error"_s);
    }
}

bool runGuarded(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

}  // namespace qe
