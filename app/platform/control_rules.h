#pragma once

namespace zoda {

// Rules for every button of the program, kept in one place on the application object:
// - Return and Enter press the focused button, as Space does. The toolkit answers them only
//   inside its own dialog windows, and the program's dialogs are drawn inside the main window.
// - A button without a name of its own is announced by a screen reader by its tooltip, which
//   says what an icon button does, kept in step when the tooltip changes.
// Installed once per process when the library meets the application object; install() may be
// called again and does nothing then.
namespace ControlRules {

void install();

}  // namespace ControlRules

}  // namespace zoda
