#pragma once

class QWidget;

namespace zoda {

// Makes root the application's root: it fills the engine's view, or (without an engine, as
// in tests) becomes a window of its own.
void runApp(QWidget* root);
// The current root, or nullptr.
QWidget* appRoot();

}  // namespace zoda
