#pragma once

#include <QList>
#include <QString>

#include "app/platform/navigator.h"

namespace zoda {

struct RouteEntry {
    QString route;
    QString screen;  // the class of the screen the route opens
};

// The application's named routes and the screens they open, in table order.
QList<RouteEntry> routeEntries();

// The factories of the named routes. Each builds a new screen with no arguments; a screen not
// built yet is a PlaceholderScreen naming its route.
Navigator::RouteTable buildRouteTable();

}  // namespace zoda
