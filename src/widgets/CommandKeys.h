// The keys of the program's command maps held with Ctrl (Ctrl+U 上の階層へ, Ctrl+D 下の階層へ,
// Ctrl+S 上書き保存, Ctrl+F4 closing the estimate window ...) are the windows' in every field,
// cell and list. A control's own binding of the platform (on Linux Ctrl+U deletes the whole line
// and Ctrl+D the next character; a combo box keeps Ctrl+F4 beside its F4) never takes one of
// them: the window's command runs and decides for itself, and where none runs the key goes on
// past the control as one it has no use for. The edit keys (Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V,
// Ctrl+A) stay the field's own, since the edit commands act on the field's text.
#pragma once

namespace qe {

// Puts the rule on every text field and combo box of the application, once.
void KeepCommandKeys();

}  // namespace qe
