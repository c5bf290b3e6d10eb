// What the harnesses of the older and sibling estimate readers share: a program folder of its
// own with its data module, a row of another estimate in every table a read may write (no
// read may touch it), and the read itself: a refused or failed read leaves no row under its key.
#pragma once
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "platform/Msg.h"

namespace qe::fuzz {

class EstimateReadHarness {
  public:
    EstimateReadHarness(const QString& extension, const QString& key,
                        std::initializer_list<const char16_t*> tables)
        : mExtension(extension), mKey(key) {
        using namespace Qt::Literals::StringLiterals;
        for (const char16_t* t : tables) mTables.push_back(QString::fromUtf16(t));
        qputenv("QEVO_HOME", mHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (mHome.path() + u"/config"_s).toUtf8());
        mApp = std::make_unique<QCoreApplication>(mArgc, mArgv);
        setMessagePresenter([](MsgKind, const QString&, MsgButtons) { return MsgResult::Yes; });
        mDbm = StartDataModuleWithoutWindow();
        mFile = mHome.path() + u"/input"_s + extension;
        for (const QString& name : mTables) {
            db::Table t(mDbm->DbPrv, name);
            t.Open();
            t.Append();
            t.FieldByName(u"fMisNo"_s).SetAsString(u"FrmMis_9"_s);
            t.Post();
        }
        mOtherRows = rowsNotUnder();
    }

    TFrmDbm& dbm() { return *mDbm; }
    const QString& key() const { return mKey; }

    // Reads bytes as a file of the extension under the key; true when the reader took it, so
    // that the caller checks the rows and then calls clear().
    bool read(QByteArrayView bytes, EstimateEditorState* state) {
        {
            QFile f(mFile);
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write(bytes.data(), bytes.size());
        }
        int result = 0;
        try {
            result = formats::FindEstimateFormat(mExtension)->reader(mFile, mKey, state);
        } catch (const std::exception&) {
            result = -1;  // an error of the data layer: allowed, but it must take its rows back
        } catch (const SilentAbort&) {
            result = -1;
        }
        if (rowsNotUnder() != mOtherRows) std::abort();
        if (result == 1 || result == -1) {
            for (const QString& name : mTables)
                if (rowsUnder(name) != 0) std::abort();
            return false;
        }
        return true;
    }

    void clear() {
        for (const QString& name : mTables) {
            db::Table t(mDbm->DbPrv, name);
            t.Open();
            t.SetRange({mKey}, {mKey});
            t.DeleteRange();
        }
    }

  private:
    int rowsUnder(const QString& table) {
        db::Table t(mDbm->DbPrv, table);
        t.Open();
        t.SetRange({mKey}, {mKey});
        return t.RecordCount();
    }

    int rowsNotUnder() {
        int n = 0;
        for (const QString& name : mTables) {
            db::Table t(mDbm->DbPrv, name);
            t.Open();
            n += t.RecordCount() - rowsUnder(name);
        }
        return n;
    }

    int mArgc = 1;
    char mArg0[8] = "fuzz";
    char* mArgv[2] = {mArg0, nullptr};
    QTemporaryDir mHome;
    std::unique_ptr<QCoreApplication> mApp;
    std::unique_ptr<TFrmDbm> mDbm;
    QString mExtension, mKey, mFile;
    std::vector<QString> mTables;
    int mOtherRows = 0;
};

}  // namespace qe::fuzz
