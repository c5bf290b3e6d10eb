/*
 * Holds the one wiring object, built on first call and shared by reference.
 */
#include "shell/ShellSeam.h"

namespace qe {

ShellWiring& shellWiring() {
    static ShellWiring w;
    return w;
}

}  // namespace qe
