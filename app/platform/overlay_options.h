#pragma once

#include <QColor>
#include <QMargins>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace zoda {

// What a dialog or sheet answers: the value it was closed with, or nothing when it was
// dismissed (barrier tap, Escape) or went away with its window.
using OverlayResult = std::optional<QVariant>;

// Builds the content of a dialog or sheet; the overlay takes ownership of it.
using OverlayBuilder = std::function<QWidget*()>;

// The modal barrier's default: black at 54 % opacity.
inline constexpr QColor kDefaultBarrierColor = QColor(0, 0, 0, 138);

struct DialogOptions {
    // A tap on the barrier or Escape dismisses the dialog.
    bool barrierDismissible = true;
    QColor barrierColor = kDefaultBarrierColor;
    // The least space kept between the dialog and the window's edges.
    QMargins insetPadding = QMargins(40, 24, 40, 24);
};

struct BottomSheetOptions {
    // A tap on the barrier or Escape dismisses the sheet.
    bool isDismissible = true;
    // false: the sheet is at most 9/16 of the window's height; true: up to its full height.
    bool isScrollControlled = false;
    qreal topCornerRadius = 28;
    // Invalid: the theme's dialog surface.
    QColor backgroundColor;
    QColor barrierColor = kDefaultBarrierColor;
    // Wider windows centre the sheet at this width.
    int maxWidth = 640;
};

}  // namespace zoda
