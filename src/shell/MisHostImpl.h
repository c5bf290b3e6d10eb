// The main window as the estimate windows' host: status panels, memo titles, the undo flag,
// the tool buttons, the labour-factor dialog and the commands the estimate window forwards. It
// installs itself as the host on creation and puts the previous one back when the main window goes.
#pragma once
#include <QObject>

#include "editor/MisHost.h"
#include "shell/SelKake.h"

class TFrmMain;

namespace qe {

class MainMisHost : public QObject, public IMisHost {
  public:
    explicit MainMisHost(TFrmMain& main);  // owned by main
    ~MainMisHost() override;

    void SetPanelText(int panel, const QString& text) override;
    QString MemoTitle(int tab) const override;
    void SetMemoTitle(int tab, const QString& title) override;
    void DisplayKakeKu() override;
    void ClearUndo() override;
    void SetUndoReady() override;
    bool UndoReady() const override;
    void SetPasteReady() override;
    bool PasteReady() const override;
    void CheckAction(const QString& name, bool on) override;
    void SpBtnInit() override;
    void HideGuides() override;
    bool AutoMasterOn() const override;
    void SetAutoMaster(bool on) override;
    void New1Click() override;
    void Open1Click() override;
    void Exit1Click() override;
    QString OffHin() const override;
    void EnableAction(const QString& name, bool on) override;
    void TriggerAction(const QString& name) override;
    void CodeRegistered(int list, int code) override;
    TFrmMis* OpenAsNewEstimate(const QString& key) override;

  private:
    TFrmMain* main() const;

    TFrmMain& mMain;
    IMisHost* mPrevious;
    // The labour-factor question of the engine is asked by the dialog while the main
    // window lives.
    TFrSelKakeChooser mKakeChooser;
    std::function<KakeChoice(const KakeRequest&)> mPreviousKake;
};

}  // namespace qe
