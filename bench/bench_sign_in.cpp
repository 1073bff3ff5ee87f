// Times a sign-in on the sign-in screen until "/browser" is shown, against the real Auth and
// Firestore emulators, for an account whose cloud copy holds 500 history rows, 100 bookmarks
// and 12 speed-dial entries: the sign-in, the restore into a fresh profile, the upload of the
// four collections and the browser state's reload are all inside the figure.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/route_table.h"
#include "app/screens/auth_screen.h"
#include "app/services/feedback_service.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;

namespace {

// The documents of a collection at the emulator, counted over all pages of the listing.
qsizetype cloudCount(test::FirebaseEmulators& emulators, const QString& collection) {
    qsizetype count = 0;
    QString token;
    do {
        const QJsonObject page =
            emulators
                .ownerRequest("GET",
                              collection + QStringLiteral("?pageSize=300&pageToken=") + token)
                .object();
        count += page.value(QStringLiteral("documents")).toArray().size();
        token = page.value(QStringLiteral("nextPageToken")).toString();
    } while (!token.isEmpty());
    return count;
}

void seed(DatabaseService& database, const QString& uid) {
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 500; ++i)
        test::await(
            database.addHistory(HistoryModel{.url = QStringLiteral("http://site%1.test/").arg(i),
                                             .title = QStringLiteral("Site %1").arg(i),
                                             .workspaceId = QStringLiteral("default"),
                                             .visitedAt = base.addSecs(i)},
                                uid));
    for (int i = 0; i < 100; ++i)
        test::await(database.addBookmark(std::nullopt, QStringLiteral("Mark %1").arg(i),
                                         QStringLiteral("http://mark%1.test/").arg(i), uid,
                                         QStringLiteral("default")));
    for (int i = 0; i < 12; ++i)
        test::await(database.updateSpeedDial(QStringLiteral("http://dial%1.test/").arg(i),
                                             QStringLiteral("Dial"), std::nullopt, uid));
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures reach a pipe line by line
    test::isolateEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    test::FirebaseEmulators& emulators = test::FirebaseEmulators::shared();
    if (!emulators.ready()) {
        std::fprintf(stderr, "%s\n", qPrintable(emulators.error()));
        return 1;
    }
    test::cloudPlugins();
    engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel,
                                                new plugins::QtWebViewFactory(&app));

    // The account's cloud copy, uploaded from another profile.
    const QString email = test::uniqueEmail();
    const QString password = QStringLiteral("secret-123");
    {
        QTemporaryDir other;
        DatabaseService database(other.filePath(QStringLiteral("zoda_browser.db")));
        FirestoreSyncService sync(AuthService::instance(), database);
        const AuthUser user = test::signInNewUser(email, password);
        // A named account: the sign-in screen sends a nameless one to the profile setup instead.
        test::await(AuthService::instance().updateDisplayName(QStringLiteral("Bench")));
        seed(database, user.uid);
        // A cold emulator on a busy machine may miss the client's time-out on the first large
        // batch; the upload is idempotent, so it is simply sent again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            test::await(sync.syncAllToCloud());
            if (cloudCount(emulators, QStringLiteral("users/%1/history").arg(user.uid)) == 500)
                break;
        }
        const qsizetype uploaded =
            cloudCount(emulators, QStringLiteral("users/%1/history").arg(user.uid));
        if (uploaded != 500) {
            std::fprintf(stderr, "the cloud copy holds %lld history rows, not 500\n",
                         static_cast<long long>(uploaded));
            return 1;
        }
        test::signOutUser();
    }

    const int runs = 5;
    QList<qint64> times;
    for (int run = 0; run < runs; ++run) {
        // A fresh local profile each time: its own main store, the cloud copy restored into it.
        test::ScopedBrowser scope;
        FirestoreSyncService sync(AuthService::instance(), scope.database);
        AppScope::registerFactory<AuthProvider>(
            [&sync] { return new AuthProvider(AuthService::instance(), sync); });
        AppScope::registerFactory<FeedbackService>([] { return new FeedbackService(); });
        scope.initialized();
        QWidget root;
        OverlayHost::markAsOverlayHost(&root);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* navigator = new Navigator(&root);
        navigator->setRoutes(buildRouteTable());
        layout->addWidget(navigator);
        Navigator::setRoot(navigator);
        root.resize(1200, 800);
        root.show();
        auto* screen = qobject_cast<AuthScreen*>(navigator->pushNamed(QStringLiteral("/auth")));
        screen->emailField()->setText(email);
        screen->passwordField()->setText(password);

        QElapsedTimer timer;
        timer.start();
        screen->submitButton()->click();
        const bool shown = test::waitUntil(
            [&] {
                QWidget* top = navigator->pages().isEmpty() ? nullptr : navigator->pages().last();
                return navigator->routeNames() == QStringList{QStringLiteral("/browser")} && top &&
                       top->isVisible();
            },
            120000);
        const qint64 elapsed = timer.elapsed();
        if (!shown) {
            std::fprintf(stderr, "the browser was not shown\n");
            return 1;
        }
        times << elapsed;
        const int rows = test::await([](DatabaseService& d, QString uid) -> QCoro::Task<int> {
            co_return int((co_await d.getAllHistory(1000, uid)).size());
        }(scope.database, AuthService::instance().currentUser()->uid));
        std::printf("run %d: sign-in to /browser shown: %lld ms (history rows restored: %d)\n",
                    run + 1, static_cast<long long>(elapsed), rows);
        test::signOutUser();
        Navigator::setRoot(nullptr);
    }
    // The web views of the closed screens go before their profile does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::sort(times.begin(), times.end());
    std::printf(
        "sign-in to /browser with restore and upload of 500 history, 100 bookmarks, 12 speed dial: "
        "median %lld ms over %d runs (min %lld, max %lld)\n",
        static_cast<long long>(times.at(times.size() / 2)), runs,
        static_cast<long long>(times.first()), static_cast<long long>(times.last()));
    emulators.stop();
    return 0;
}
