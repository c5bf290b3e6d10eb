// An estimate's work tables as its window holds them, for the engine's and the writers' calls
// in the benchmarks: the header stands on the estimate.
#pragma once
#include <vector>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"

namespace qe::bench {

class BenchWindow : public IEstimateContext {
  public:
    BenchWindow(TFrmDbm& dbm, const QString& key, EstimateEditorState state = {},
                std::vector<GridColumnState> grid = {}, QString backUpName = {})
        : mKey(key),
          mState(std::move(state)),
          mGrid(std::move(grid)),
          mBackUpName(std::move(backUpName)),
          mKen(dbm.DbPrv, QStringLiteral("M10KENMEI.DB")),
          mMei(dbm.DbPrv, QStringLiteral("M9MEISAI.DB")),
          mKbn(dbm.DbPrv, QStringLiteral("M10KBN.DB")),
          mLog(dbm.DbPrv, QStringLiteral("M10MisLog.db")) {
        for (db::Table* t : {&mKen, &mMei, &mKbn, &mLog}) t->Open();
        mKen.FindKey({key});
    }
    QString misNo() const override { return mKey; }
    db::Table& TblKen() override { return mKen; }
    db::Table& TblMei() override { return mMei; }
    db::Table& TblKbn() override { return mKbn; }
    db::Table& TblMLog() override { return mLog; }
    QStringList ZaiKNos() const override { return {}; }
    EstimateEditorState editorState() const override { return mState; }
    std::vector<GridColumnState> gridColumns() const override { return mGrid; }
    QString BackUpFName() const override { return mBackUpName; }
    // The header re-read after the engine moved its totals, as the window does.
    void RefreshHeader() {
        if (mKen.State() == db::DataSetState::Browse) mKen.Refresh();
    }

  private:
    QString mKey;
    EstimateEditorState mState;
    std::vector<GridColumnState> mGrid;
    QString mBackUpName;
    db::Table mKen, mMei, mKbn, mLog;
};

}  // namespace qe::bench
