// The application object: every exception that escapes an event handler ends in the one
// application-wide error box instead of ending the program.
#pragma once
#include <QApplication>

namespace qe {

class QEApplication : public QApplication {
  public:
    QEApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace qe
