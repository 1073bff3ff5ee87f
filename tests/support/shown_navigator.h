#pragma once

#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/snack_bar_controller.h"
#include "app/route_table.h"
#include "tests/support/root_navigator.h"

namespace zoda::test {

// The application's navigator with its route table in a shown window, over a blank base page:
// screens pushed by name here answer dialogs, sheets and messages as in the application.
struct ShownNavigator {
    QWidget root;
    Navigator* navigator = nullptr;
    QPointer<QWidget> base;

    explicit ShownNavigator(QSize size = QSize(1000, 700)) {
        navigator = mountRootNavigator(root);
        navigator->setRoutes(buildRouteTable());
        base = new QWidget();
        base->setObjectName(QStringLiteral("base"));
        navigator->push(base);
        root.resize(size);
        root.show();
    }
    ~ShownNavigator() { Navigator::setRoot(nullptr); }

    template <typename Screen>
    Screen* push(const QString& route) {
        return qobject_cast<Screen*>(navigator->pushNamed(route));
    }

    // The text of the message on screen now; "" when none shows.
    QString snackText() {
        OverlayHost* host = OverlayHost::of(&root);
        SnackBarController* bar = host ? host->currentSnackBar() : nullptr;
        return bar ? bar->snackBar().text : QString();
    }
};

}  // namespace zoda::test
