#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace zoda {

// A dialog title with its symbol beside it, on one line: the symbol in iconColor, then the
// title in the dialog title style. The title label is named "dialogTitle".
QWidget* dialogTitleRow(char32_t icon, const QColor& iconColor, const QString& title,
                        QWidget* parent = nullptr);

}  // namespace zoda
