// "品登録": registers one line of the estimate window into the item master under a code the
// user types, as a new item or over an existing one.
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <map>

class TFrmMis;

// True when the class of an item code (code div 1000) is in the class master; otherwise warns
// that the class must be registered first and answers false. Every write of a line into the
// item master asks it, so that no item stands in a class that cannot list it.
bool CheckHinClass(int code);

class TFrmHen1 : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: shows the window's current line.
    explicit TFrmHen1(TFrmMis& window);
    ~TFrmHen1() override;

    // Fills the boxes from the window's current line.
    void SetGyoData();
    // A changed row number moves the window's line cursor there.
    void eGyoNoExit();
    // OK: checks row and code, then writes the master row and closes.
    void Button1Click();

    QLineEdit* eGyoNo = nullptr;
    QLineEdit* eHinCD = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    // The read-only boxes by the line field they show ("fMei", "fMKake3", "HinsyuMei" ...).
    QLineEdit* Box(const QString& name) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int lineCount();
    bool parseNumber(QLineEdit* edit, int& value);
    void refuseRow();

    TFrmMis& mWindow;
    std::map<QString, QLineEdit*> mBoxes;
};
