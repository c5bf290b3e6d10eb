// The keys of the program's command maps held with Ctrl (Ctrl+U 上の階層へ, Ctrl+D 下の階層へ,
// Ctrl+S 上書き保存 ...) are the windows' in every field and cell. A text field's own binding of
// the platform (on Linux Ctrl+U deletes the whole line and Ctrl+D the next character) never takes
// one of them: the window's command runs and decides for itself, and where none runs the key goes
// on past the field as one it has no use for. The edit keys (Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V,
// Ctrl+A) stay the field's own, since the edit commands act on the field's text.
#pragma once

namespace qe {

// Puts the rule on every text field of the application, once.
void KeepCommandKeys();

}  // namespace qe
