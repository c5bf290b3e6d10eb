// What the tools that read one estimate file share: the program's messages on standard error,
// the program folder's data module, and the estimate read as the open command reads it.
#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "platform/SingleInstance.h"

namespace qe {
class TFrmDbm;
}

namespace qe::tools {

void Say(const QString& line);
// A refusal as the tools give it: why, then the file's name unless the program's message has
// just named it (its last line is the name, or names it in quotes); exit status 1.
int Refuse(const QString& why, const QString& fileName);
// Every message of the program goes to standard error; a question is answered yes.
void SayMessages();
// The refusal of a settings file that cannot be read, as the program gives it at its start,
// then the file's name; exit status 1. 0 when every settings file can be read.
int RefuseUnreadableSettings();
// For a catch block: what escaped, as the program would show it, then the file's name, or the
// name of the file that could not be written.
int RefuseCurrentException(const QString& fileName);

class EstimateSession {
  public:
    EstimateSession() = default;
    EstimateSession(const EstimateSession&) = delete;
    EstimateSession& operator=(const EstimateSession&) = delete;
    ~EstimateSession();

    struct Refusal {
        QString why;   // what to say before the file's name; empty when said already
        QString file;  // the estimate, or the settings file that cannot be read
    };
    // Starts the data module and reads estimate into the work tables under key, with the
    // open command's upgrades. nullopt when it is there.
    std::optional<Refusal> Open(const QString& estimate, const QString& key);
    TFrmDbm& dbm() { return *mDbm; }

  private:
    SingleInstance mLock;
    std::unique_ptr<TFrmDbm> mDbm;
};

}  // namespace qe::tools
