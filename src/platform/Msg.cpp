/*
 * Turns messages and exceptions into calls of one replaceable presenter, shared by the whole
 * process. showMessage asks it, or prints the text and picks a default answer when none is
 * installed. runGuarded catches what a command throws, and the text chosen for that exception goes
 * the same way as an error message.
 */
#include "platform/Msg.h"

#include <QGuiApplication>
#include <cstdio>
#include <new>

namespace qe {
namespace {

// Created on first use, so a presenter can be installed even before main begins.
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

// After the swap p holds the former presenter. Passing an empty one brings back the output on
// stderr.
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

QString currentExceptionText() {
    // Rethrowing lets the handlers below sort by type. A derived class must stand before its base:
    // after AppError, KeyViolation would lose its fixed text.
    try {
        throw;
    } catch (const SilentAbort&) {
        return {};
    } catch (const KeyViolation&) {
        return u"ｺｰﾄﾞ番号が重複しています"_s;
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return u"メモリが不足しています。"_s;
    } catch (const std::exception& e) {
        // The library's own words are English; they follow for whoever reports the fault.
        return u"内部エラーが発生しました。\r\n"_s + QString::fromUtf8(e.what());
    } catch (...) {
        return u"不明なエラーが発生しました。"_s;
    }
}

void reportCurrentException() {
    const QString text = currentExceptionText();
    if (!text.isEmpty()) Msg::error(u"\r\n"_s + text);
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

QString InvalidIntegerText(const QString& text) {
    return QStringLiteral("'%1' は整数値ではありません").arg(text);
}

QString InvalidFloatText(const QString& text) {
    return QStringLiteral("'%1' は数値ではありません").arg(text);
}

QString InvalidFloatOperationText() {
    return QStringLiteral("不正な浮動小数点演算です");
}

// One arg call fills in all three texts, so a "%2" inside value is not taken for a placeholder.
QString InvalidFieldValueText(const QString& value, const QString& field, const QString& range) {
    return QStringLiteral("%1 はフィールド '%2' の有効な値ではありません%3").arg(value, field, range);
}

}  // namespace qe
