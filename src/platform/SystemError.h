// Why a file could not be opened, read, written or replaced, in the program's words: every
// message that names the system's reason takes it from here, so that no English text of the C
// library reaches a user.
#pragma once
#include <QString>

namespace qe {

// The reason for errno value `error`, one sentence ending in "。".
QString SystemErrorText(int error);

}  // namespace qe
