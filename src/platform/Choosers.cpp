#include "platform/Choosers.h"

#include <QDateTime>

namespace qe {

Choosers& choosers() {
    static Choosers c;
    return c;
}

void resetChoosers() {
    choosers() = Choosers{};
}

QDate CurrentDate() {
    const auto& f = choosers().today;
    return f ? f() : QDate::currentDate();
}

QDateTime CurrentDateTime() {
    const auto& f = choosers().now;
    return f ? f() : QDateTime::currentDateTime();
}

int ScreenDotsPerInch(int otherwise) {
    const auto& f = choosers().screenDpi;
    const int dpi = f ? f() : 0;
    return dpi > 0 ? dpi : otherwise;
}

}  // namespace qe
