/*
 * Sets LC_NUMERIC alone to "C" for the whole process.
 */
#include "platform/ProgramStart.h"

#include <clocale>

namespace qe {

void UseCNumbers() {
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace qe
