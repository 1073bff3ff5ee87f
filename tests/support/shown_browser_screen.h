#pragma once

#include <QPointer>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/shared_preferences.h"
#include "app/providers/browser_provider.h"
#include "app/screens/browser_screen.h"
#include "app/widgets/welcome_popup.h"
#include "tests/support/await.h"
#include "tests/support/root_navigator.h"

namespace zoda::test {

// The browser screen on the root navigator of a shown window, as the application shows it.
struct ShownBrowserScreen {
    QWidget root;
    Navigator* navigator = nullptr;
    QPointer<BrowserScreen> screen;

    // welcomeSeen false: as for a user who has not seen the welcome dialog, which the screen
    // then shows itself.
    explicit ShownBrowserScreen(QSize size, bool welcomeSeen = true) {
        navigator = mountRootNavigator(root);
        // The welcome dialog has tests of its own; here it would stand over the screen.
        if (welcomeSeen) {
            await(WelcomePopup::markAsSeen(WelcomePopup::currentUserId()));
        } else {
            SharedPreferences* preferences = await(SharedPreferences::getInstance());
            await(preferences->remove(WelcomePopup::seenKeyPrefix + WelcomePopup::currentUserId()));
        }
        screen = new BrowserScreen();
        navigator->push(screen);
        root.resize(size);
        root.show();
    }
    ~ShownBrowserScreen() { Navigator::setRoot(nullptr); }

    BrowserProvider* browser() const { return AppScope::read<BrowserProvider>(); }
};

}  // namespace zoda::test
