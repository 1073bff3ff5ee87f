#pragma once

#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include "app/screens/browser_screen.h"
#include "app/widgets/url_bar.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/wait.h"

namespace zoda::test {

// Types url into the screen's URL bar as the user does, and presses Return.
inline void typeAddress(ShownBrowserScreen& shown, const QUrl& url) {
    QLineEdit* field = shown.screen->urlBar()->field();
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, url.toString());
    QTest::keyClick(field, Qt::Key_Return);
}

// The same, then waits until the current tab shows a page titled as the url's path without
// its slash ("/one": "one") and no longer loads.
inline bool submitAddress(ShownBrowserScreen& shown, const QUrl& url) {
    typeAddress(shown, url);
    const QString title = url.path().mid(1);
    return waitUntil(
        [&] {
            const std::optional<TabModel> tab = shown.browser()->currentTab();
            return tab && tab->title == title && !tab->isLoading;
        },
        30000);
}

}  // namespace zoda::test
