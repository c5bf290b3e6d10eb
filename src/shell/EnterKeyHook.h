// Enter moves on as Tab does in the estimate window (and one row down in the line grid with
// table-form input): an event filter on the application in place of the message hook.
#pragma once
#include <QObject>
#include <functional>
#include <optional>

class QWidget;

namespace qe {

// What the hook reads of the estimate window; the estimate window implements it.
class IEnterKeyHost {
  public:
    virtual ~IEnterKeyHost() = default;
    virtual bool isCurrentEstimate() const = 0;  // this window is FrmMis
    virtual int errIX() const = 0;               // 999: no pending field error
    virtual int wEditFLG() const = 0;
    virtual bool tableInput() const = 0;      // MnDEdit checked
    virtual bool linesInserting() const = 0;  // line data source inserting
    virtual bool isDataGrid(const QWidget* w) const = 0;
    virtual bool isDataEdit(const QWidget* w) const = 0;  // data-aware edit
    // Another control of the cover page that Enter passes as Tab does (the era list, a button).
    virtual bool isCoverControl(const QWidget* w) const {
        (void)w;
        return false;
    }
    virtual void setLastKey(int key) = 0;
};

struct EnterKeyState {
    int errIX = 999;
    int wEditFLG = 0;
    bool activeIsGrid = false;
    bool focusIsDBGrd1 = false;  // the focused control is named "DBGrd1"
    bool tableInput = false;
    bool inserting = false;
    bool activeIsDataEdit = false;
    bool activeIsRadio = false;
    bool activeIsCoverControl = false;
};

// The key an Enter key-down becomes (Qt::Key_Tab, Qt::Key_Down or Enter itself), or nothing
// when the hook leaves the key and LastKey alone.
std::optional<int> MapEnterKey(const EnterKeyState& s, int key);

class EnterKeyHook : public QObject {
  public:
    // hostOf finds the estimate window that is the active child of the active main window.
    explicit EnterKeyHook(std::function<IEnterKeyHost*()> hostOf, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<IEnterKeyHost*()> mHostOf;
};

// Installs the hook on the application, for the estimate window that is current (FrmMis),
// the active child and in the active window; it goes with owner.
EnterKeyHook* InstallEnterKeyHook(QObject* owner);

}  // namespace qe
