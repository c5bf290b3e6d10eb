#include "ToolSession.h"

#include <cstdio>

#include "data/EstimateRows.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "formats/EstimateFormats.h"
#include "platform/FileReplace.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/EstimateUpgrade.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::tools {

namespace {

QString gLastLine;

// The message as the program shows it, without the line breaks it starts with.
QString Shown(const QString& text) {
    QString t = text;
    while (t.startsWith(u"\r\n"_s)) t = t.mid(2);
    return t;
}

}  // namespace

void Say(const QString& line) {
    const QByteArray utf8 = (line + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    gLastLine = line.section(u'\n', -1).section(u'\r', 0, 0);
}

int Refuse(const QString& why, const QString& fileName) {
    if (!why.isEmpty()) Say(Shown(why));
    if (gLastLine != fileName && !gLastLine.contains(u'"' + fileName + u'"')) Say(fileName);
    return 1;
}

void SayMessages() {
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons b) {
        Say(Shown(text));
        return b == MsgButtons::YesNo || b == MsgButtons::YesNoCancel ? MsgResult::Yes
                                                                      : MsgResult::Ok;
    });
}

int RefuseUnreadableSettings() {
    QString file;
    const std::optional<QString> why = UnreadableSettings(&file);
    return why ? Refuse(*why, file) : 0;
}

int RefuseCurrentException(const QString& fileName) {
    // A file the tool could not write is the one named, its output most often.
    try {
        throw;
    } catch (const FileWriteError& e) {
        return Refuse(e.message(), e.fileName());
    } catch (...) {
        return Refuse(currentExceptionText(), fileName);
    }
}

EstimateSession::~EstimateSession() {
    mDbm.reset();
    FrmDbm = nullptr;
}

std::optional<EstimateSession::Refusal> EstimateSession::Open(const QString& estimate,
                                                              const QString& key) {
    // The program's start-up empties its work tables: never while the program runs here.
    if (!mLock.tryAcquire())
        return Refusal{
            mLock.Refusal().value_or(
                u"プログラムフォルダ \"%1\" でプログラムが実行中です。"_s.arg(programFolder())),
            estimate};
    QString settings;
    if (const std::optional<QString> why = UnreadableSettings(&settings))
        return Refusal{*why, settings};
    // A data module that does not start has said why.
    mDbm = StartDataModuleWithoutWindow();
    if (mDbm->Tag != 0) return Refusal{{}, estimate};

    // Read as the program opens a file into a window, grid layout and all.
    mDbm->OpenEstimates.OpenAs(key);
    EstimateEditorState state;
    const int version =
        formats::ReadAsOpened(formats::ReaderFormatFor(estimate), estimate, key, &state);
    if (version == 1) return Refusal{{}, estimate};
    if (version == 2) return Refusal{formats::OtherVersionText(), estimate};
    EnsureRootItem(mDbm->TblKbn, key);
    UpgradeEstimate(key, version);
    mDbm->SetKouFlgAll(key);
    return std::nullopt;
}

}  // namespace qe::tools
