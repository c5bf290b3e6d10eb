// Another copy of the program holding a folder, as a start finds it: a child process of the
// test (ChildProcess.h) that takes the folder's single-instance lock and keeps it until it is
// killed or its input ends.
//
//   ::test::Child holder(u"holdLock"_s, {folder, u"077"_s}, ::test::Child::User::Ordinary);
//   ASSERT_EQ(holder.waitForLine(u"held"_s), u"held"_s);
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"

// Arguments: the folder, and the umask its lock file is made under (octal) when given.
QE_CHILD(holdLock) {
    if (args.size() > 1) ::umask(mode_t(args.value(1).toUInt(nullptr, 8)));
    qe::SingleInstance lock(args.value(0));
    std::printf("%s\n", lock.tryAcquire() ? "held" : "refused");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
