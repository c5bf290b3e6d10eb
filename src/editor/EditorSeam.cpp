/*
 * Holds the single EditorWiring, built on first use and shared by all callers.
 */
#include "editor/EditorSeam.h"

namespace qe {

EditorWiring& editorWiring() {
    static EditorWiring w;
    return w;
}

}  // namespace qe
