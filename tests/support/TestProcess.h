// What every test process sets up before its first test: a program folder and user folders of
// its own under home, the current folder there, and a message that no script expected failing
// the test instead of waiting for a click.
#pragma once

class QTemporaryDir;

namespace qe::test {

void PrepareTestProcess(const QTemporaryDir& home);
// After InitGoogleTest: every test starts with the program's own choosers whatever the one
// before put in.
void ResetChoosersAfterEachTest();

}  // namespace qe::test
