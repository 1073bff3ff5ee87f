#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "tests/support/await.h"
#include "tests/support/browser_fixture.h"

namespace zoda::test {

// A window as the browser screen's widgets live in: a navigator whose home page holds the
// widget under test, the shared browser state over a real store in a temporary folder, and
// stand-in pages for the routes the widgets open (each a label naming its route).
struct ChromeFixture {
    BrowserFixture services;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = nullptr;
    QWidget* page = nullptr;  // the home page; put the widget under test here
    BrowserProvider* browser = nullptr;

    explicit ChromeFixture(bool initialize = true) {
        AppScope::registerFactory<BrowserProvider>([this] {
            return new BrowserProvider(BrowserProvider::Services{.database = &services.database,
                                                                 .history = &services.history,
                                                                 .scripts = &services.scripts,
                                                                 .auth = &AuthService::instance(),
                                                                 .sync = &services.sync,
                                                                 .deviceId = &services.deviceId});
        });
        AppScope::registerFactory<AuthProvider>([] { return new AuthProvider(); });
        browser = AppScope::read<BrowserProvider>();
        if (initialize) await(browser->initialize());

        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        Navigator::RouteTable routes;
        for (const char* name : {"/privacy", "/auth", "/history", "/fossils", "/extensions",
                                 "/dashboard", "/settings"}) {
            const QString route = QString::fromLatin1(name);
            routes.insert(route, [route] {
                auto* stand = new QLabel(route);
                stand->setObjectName(route);
                return stand;
            });
        }
        navigator->setRoutes(routes);
        navigator->setHome([this] {
            page = new QWidget();
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            return page;
        });
        Navigator::setRoot(navigator);
        ZODATheme::applyTo(window.get());
        window->resize(900, 640);
    }

    ~ChromeFixture() {
        window.reset();
        Navigator::setRoot(nullptr);
        AppScope::disposeAll();
    }

    // Puts widget on the home page (which takes it) and shows the window.
    template <class W>
    W* place(W* widget) {
        page->layout()->addWidget(widget);
        window->show();
        return widget;
    }
};

}  // namespace zoda::test
