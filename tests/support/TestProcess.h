// What every test process sets up before its first test: a program folder and user folders of
// its own under home, the current folder there, and a message that no script expected failing
// the test instead of waiting for a click. Every test after the first starts from the same.
#pragma once

class QString;

namespace qe::test {

void PrepareTestProcess(const QString& home);
// After InitGoogleTest: every test starts with the program's own choosers, the process's own
// folders and the current folder in its home, whatever the one before changed.
void ResetAfterEachTest();

}  // namespace qe::test
