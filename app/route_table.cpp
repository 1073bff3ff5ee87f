/*
 * Maps each navigation route to a factory that builds its screen. routeEntries lists 15 routes,
 * each with a screen name. buildRouteTable first gives every listed route a factory for a
 * PlaceholderScreen showing that pair, then inserts a real screen factory under the same route,
 * which takes the placeholder's place. Each factory builds a new widget on every call.
 */
#include "route_table.h"

#include "app/screens/ai_agent_screen.h"
#include "app/screens/auth_screen.h"
#include "app/screens/bookmarks_screen.h"
#include "app/screens/browser_screen.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/downloads_screen.h"
#include "app/screens/exam_screen.h"
#include "app/screens/extension_store_screen.h"
#include "app/screens/feedback_screen.h"
#include "app/screens/fossil_pages_screen.h"
#include "app/screens/language_selection_screen.h"
#include "app/screens/placeholder_screen.h"
#include "app/screens/privacy_mode_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/setup_profile_screen.h"
#include "app/screens/time_travel_history_screen.h"

namespace zoda {

// Built anew on each call and returned by value; each route appears once, in the order listed.
QList<RouteEntry> routeEntries() {
    return {
        {QStringLiteral("/browser"), QStringLiteral("BrowserScreen")},
        {QStringLiteral("/history"), QStringLiteral("TimeTravelHistoryScreen")},
        {QStringLiteral("/extensions"), QStringLiteral("ExtensionStoreScreen")},
        {QStringLiteral("/dashboard"), QStringLiteral("DashboardScreen")},
        {QStringLiteral("/auth"), QStringLiteral("AuthScreen")},
        {QStringLiteral("/fossils"), QStringLiteral("FossilPagesScreen")},
        {QStringLiteral("/ai"), QStringLiteral("AiAgentScreen")},
        {QStringLiteral("/privacy"), QStringLiteral("PrivacyModeScreen")},
        {QStringLiteral("/bookmarks"), QStringLiteral("BookmarksScreen")},
        {QStringLiteral("/settings"), QStringLiteral("SettingsScreen")},
        {QStringLiteral("/setup-profile"), QStringLiteral("SetupProfileScreen")},
        {QStringLiteral("/downloads"), QStringLiteral("DownloadsScreen")},
        {QStringLiteral("/feedback"), QStringLiteral("FeedbackScreen")},
        {QStringLiteral("/language"), QStringLiteral("LanguageSelectionScreen")},
        {QStringLiteral("/exam"), QStringLiteral("ExamScreen")},
    };
}

// A route inserted below but missing from routeEntries would still get its screen, since the two
// blocks are independent; at present both name the same 15 routes.
Navigator::RouteTable buildRouteTable() {
    Navigator::RouteTable table;
    // Swap a placeholder for its screen here once the screen exists, e.g.
    // table.insert("/browser", [] { return new BrowserScreen(); });
    for (const RouteEntry& entry : routeEntries()) {
        // entry is captured by value, because the loop's reference no longer exists by the time a
        // factory runs.
        table.insert(entry.route, [entry]() -> QWidget* {
            return new PlaceholderScreen(entry.route, entry.screen);
        });
    }
    // Every one of the 15 routes listed in routeEntries has a line in this block, so no
    // placeholder factory is left in the table as it stands; a route added to routeEntries without
    // a line here keeps its placeholder.
    table.insert(QStringLiteral("/language"), [] { return new LanguageSelectionScreen(); });
    table.insert(QStringLiteral("/downloads"), [] { return new DownloadsScreen(); });
    table.insert(QStringLiteral("/browser"), [] { return new BrowserScreen(); });
    table.insert(QStringLiteral("/privacy"), [] { return new PrivacyModeScreen(); });
    table.insert(QStringLiteral("/settings"), [] { return new SettingsScreen(); });
    table.insert(QStringLiteral("/exam"), [] { return new ExamScreen(); });
    table.insert(QStringLiteral("/ai"), [] { return new AiAgentScreen(); });
    table.insert(QStringLiteral("/history"), [] { return new TimeTravelHistoryScreen(); });
    table.insert(QStringLiteral("/dashboard"), [] { return new DashboardScreen(); });
    table.insert(QStringLiteral("/fossils"), [] { return new FossilPagesScreen(); });
    table.insert(QStringLiteral("/bookmarks"), [] { return new BookmarksScreen(); });
    table.insert(QStringLiteral("/auth"), [] { return new AuthScreen(); });
    table.insert(QStringLiteral("/setup-profile"), [] { return new SetupProfileScreen(); });
    table.insert(QStringLiteral("/feedback"), [] { return new FeedbackScreen(); });
    table.insert(QStringLiteral("/extensions"), [] { return new ExtensionStoreScreen(); });
    return table;
}

}  // namespace zoda
