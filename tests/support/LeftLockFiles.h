// Lock files as a killed run or a power cut leaves them, whatever they hold: what the next
// start takes over.
#pragma once
#include <unistd.h>

#include <QByteArray>
#include <vector>

#include "support/ChildProcess.h"

namespace qe::test {

struct LeftLockFile {
    const char* name;
    QByteArray bytes;
};

inline std::vector<LeftLockFile> LeftLockFiles() {
    return {
        {"Empty", {}},
        {"HalfALine", "31"},
        {"ADeadProcesssNumber", QByteArray::number(::test::EndedProcessId()) + "\nQE130\nhost\n"},
        // A live process other than the one that starts, as after a restart.
        {"ALiveOtherProcesssNumber", QByteArray::number(qint64(::getppid())) + "\nQE130\n\n"},
        {"BytesThatAreNotText", QByteArray("\xff\x00\xfe\x13\x80\n", 6)},
    };
}

}  // namespace qe::test
