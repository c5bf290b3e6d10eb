// The child that reads one legacy .xls file for the program (see excel/XlsBiffReader.h): it
// limits itself in memory and time first, so that a crafted file can only end this process. The
// file is the descriptor the program checked and left open for it; its number is the argument.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "excel/XlsBiffReader.h"

namespace {

// The address space the process holds already (its libraries, a sanitizer's reservations) plus
// what a file of fileBytes may need.
void limitSelf(qint64 fileBytes) {
    rlim_t held = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(f, "%lu", &pages) == 1) held = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
    const rlim_t budget = held + rlim_t(qe::xls::BiffReaderBudget(fileBytes));
    const rlimit memory{budget, budget};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{60, 61};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    char* end = nullptr;
    const long fd = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || fd < 0 || fd > INT_MAX) return 2;
    struct stat st {};
    if (::fstat(int(fd), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    limitSelf(qint64(st.st_size));
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 2;
    // FreeXL opens a name: the one of the descriptor itself, which is the file checked whatever
    // the file's own name leads to by now.
    if (!qe::xls::WriteBiffSheets(QStringLiteral("/dev/fd/%1").arg(fd), out)) return 1;
    out.flush();
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
