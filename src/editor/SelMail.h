// The choice before a mail of an export: the export text in the body, or no body.
#pragma once
#include <QDialog>
#include <QRadioButton>
#include <cstdint>
#include <optional>

// Who opened the export or mail dialog: its own command, or the estimate window's mail command,
// which uses the export dialog as the mail settings (its settings file is then neither read
// nor written).
enum class MailOwner : int16_t { Export = 0, MailCommand = 1 };

class TFrSelMail : public QDialog {
    Q_OBJECT
  public:
    explicit TFrSelMail(QWidget* owner);

    // 0: the export text goes into the body; 1: no body.
    int RbMail() const;
    void SetRbMail(int item);
    void Button1Click() { accept(); }

    MailOwner OwnerSW = MailOwner::Export;

  private:
    QRadioButton* mItems[2] = {};
};

// The choice of the mail being prepared; nullptr otherwise.
extern TFrSelMail* FrSelMail;

// Shows the choice owned by owner, kept in FrSelMail while it is open: the item chosen, nothing
// when cancelled.
std::optional<int> AskMailChoice(QWidget* owner);
