// The child that reads one legacy .xls file for the program (see excel/XlsBiffReader.h): it
// limits itself in memory and time first, so that a crafted file can only end this process.
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

#include "excel/XlsBiffReader.h"

namespace {

// The address space the process holds already (its libraries, a sanitizer's reservations) plus
// what the largest file needs.
void limitSelf() {
    constexpr rlim_t kMoreBytes = rlim_t(1) << 30;
    rlim_t held = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(f, "%lu", &pages) == 1) held = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
    const rlimit memory{held + kMoreBytes, held + kMoreBytes};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{60, 61};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    limitSelf();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 2;
    if (!qe::xls::WriteBiffSheets(QFile::decodeName(argv[1]), out)) return 1;
    out.flush();
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
