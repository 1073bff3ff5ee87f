#pragma once

#include <QString>

class QAbstractButton;

namespace zoda {

// A button takes a single "&" in its text for the mark of a keyboard shortcut and hides it;
// the program's texts ("Submit & Next →", "Privacy & Security", page titles) show whole.
QString buttonText(const QString& text);
void setButtonText(QAbstractButton* button, const QString& text);

}  // namespace zoda
