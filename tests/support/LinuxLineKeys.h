// The line-edit keys of a Linux desktop, which the test platform does not give its fields: there a
// line edit takes Ctrl+U (the whole line deleted, to the clipboard) and Ctrl+D (the next
// character deleted) before the window's shortcuts. Put on a field, the keys act inside it as the
// platform's own binding does: after the application's filters, before the field's own.
#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace qe::test {

class LinuxLineKeys : public QObject {
  public:
    explicit LinuxLineKeys(QWidget* field);
    ~LinuxLineKeys() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> mField;
};

}  // namespace qe::test
