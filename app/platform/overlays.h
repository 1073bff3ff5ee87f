#pragma once

#include <qcoro/qcorotask.h>

#include "overlay_host.h"
#include "overlay_options.h"
#include "overlay_route.h"
#include "snack_bar_controller.h"

class QWidget;

// Dialogs, bottom sheets and transient messages, drawn inside the main window over a dimming
// barrier. anchor is any widget of the window (usually the calling screen). Everything runs on
// the UI thread.
//
//   const OverlayResult answer = co_await showDialog(this, [] {
//       auto* dialog = new AlertDialog(QStringLiteral("Clear All History?"), text);
//       dialog->addAction(QStringLiteral("Cancel"), false);
//       dialog->addAction(QStringLiteral("Clear All"), true, ZODATheme::errorRed);
//       return dialog;
//   });
//   if (answer && answer->toBool()) ...
//
// The content closes its dialog or sheet with closeOverlay(widgetInside, value).
namespace zoda {

// Opens a dialog with the content builder makes, centred. Gives the route (to pop it from
// outside, as a progress dialog needs), or nullptr without a window.
OverlayRoute* openDialog(QWidget* anchor, const OverlayBuilder& builder,
                         const DialogOptions& options = {});
// Opens a dialog and waits until it closes; its result, or nothing when it was dismissed.
QCoro::Task<OverlayResult> showDialog(QWidget* anchor, OverlayBuilder builder,
                                      DialogOptions options = {});
QCoro::Task<OverlayResult> showDialog(QWidget* anchor, OverlayBuilder builder,
                                      bool barrierDismissible);

// The same for a modal sheet that slides up from the bottom.
OverlayRoute* openBottomSheet(QWidget* anchor, const OverlayBuilder& builder,
                              const BottomSheetOptions& options = {});
QCoro::Task<OverlayResult> showModalBottomSheet(QWidget* anchor, OverlayBuilder builder,
                                                BottomSheetOptions options = {});

// Closes the dialog or sheet that holds inside, with result. False when inside is in none.
bool closeOverlay(const QWidget* inside, OverlayResult result = std::nullopt);

// Queues a transient message at the bottom of anchor's window. The controller lives until
// the message has closed.
SnackBarController* showSnackBar(const QWidget* anchor, SnackBar bar);
// A plain message with the theme's colours.
SnackBarController* showSnackBar(const QWidget* anchor, const QString& text, int durationMs = 4000);
void hideCurrentSnackBar(const QWidget* anchor);
void clearSnackBars(const QWidget* anchor);

}  // namespace zoda
