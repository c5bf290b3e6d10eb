// What the program, every tool and the test programs do once their application object is made.
#pragma once

namespace qe {

// Numbers in the C form for the C library again: the application object has just set its
// locale from the environment, and the C libraries we call write numbers through it (the
// workbook writer put "0,7" for a margin and "1234,5" for a value under a decimal-comma
// locale). Dates, messages and character classes keep the user's settings.
void UseCNumbers();

}  // namespace qe
