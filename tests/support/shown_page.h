#pragma once

#include <QLocale>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/l10n/localizations_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"

namespace zoda::test {

// A shown window as the application frame makes it: the overlays, English texts in force and
// a navigator with the given routes, holding a plain page at the bottom so that the pages
// pushed over it can be popped.
struct ShownPage {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    Navigator* navigator = nullptr;

    explicit ShownPage(QSize size = QSize(800, 700), Navigator::RouteTable routes = {}) {
        OverlayHost::markAsOverlayHost(root.get());
        LocalizationsScope::attachTo(root.get())->setLocale(QLocale(QStringLiteral("en")));
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(root.get());
        navigator->setRoutes(std::move(routes));
        layout->addWidget(navigator);
        navigator->push(new QWidget());
        root->resize(size);
        root->show();
    }

    template <class T>
    T* push(T* page) {
        navigator->push(page);
        return page;
    }
    // The dialog or sheet on top, or nullptr.
    OverlayRoute* topRoute() const {
        OverlayHost* host = root ? OverlayHost::of(root.get()) : nullptr;
        return host ? host->topRoute() : nullptr;
    }
};

}  // namespace zoda::test
