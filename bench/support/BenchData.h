// The engine benchmarks all start alike: a fresh program folder with the data module on it.
#pragma once
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "data/QETbl.h"
#include "platform/Msg.h"

namespace qe::bench {

// A benchmark never waits on a box: every message goes to standard error and is answered Ok.
inline void PrintMessages() {
    setMessagePresenter([](MsgKind, const QString& text, MsgButtons) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return MsgResult::Ok;
    });
}

// dir must outlive the data module. nullptr, after a message, when the module does not start.
inline std::unique_ptr<TFrmDbm> StartDataModule(const QTemporaryDir& dir) {
    qputenv("QEVO_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    auto dbm = StartDataModuleWithoutWindow();
    if (dbm->Tag != 0) {
        std::fprintf(stderr, "data module start failed: %d\n", dbm->Tag);
        FrmDbm = nullptr;
        return nullptr;
    }
    return dbm;
}

}  // namespace qe::bench
