#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"

namespace zoda::test {

// Makes root the application's window: it hosts the overlays and holds the root navigator, which
// fills it. The caller clears the root navigator when root goes.
inline Navigator* mountRootNavigator(QWidget& root) {
    OverlayHost::markAsOverlayHost(&root);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(&root);
    layout->addWidget(navigator);
    Navigator::setRoot(navigator);
    return navigator;
}

}  // namespace zoda::test
