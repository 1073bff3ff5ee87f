// Saving the current page for offline reading: a cleaned copy of the page as one HTML file,
// a screenshot when one can be taken, and a row of the saved pages.
#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QPointer>
#include <QUuid>
#include <chrono>
#include <stdexcept>

#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/services/database_service.h"
#include "browser_provider.h"
#include "browser_provider_io.h"
#include "offline_snapshot_script.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

namespace {

using namespace std::chrono_literals;

// Lets the page settle (late images, fonts) before the copy is taken.
constexpr auto kSettleTime = 2500ms;
constexpr auto kPollInterval = 100ms;
// A page with many images on a slow link takes long to inline; past this the copy is given up.
constexpr auto kSnapshotTimeLimit = 60s;

// Runs the snapshot script, in a world of its own so that the page's scripts cannot change
// what it calls, and gives its result; throws when it fails in the page, the page goes away,
// or it takes too long. The engine does not wait for the script's Promise, so its outcome is
// polled for.
QCoro::Task<QVariant> runSnapshot(QPointer<plugins::WebViewController> controller) {
    const QString key =
        QStringLiteral("__zodaSnapshot_") + QUuid::createUuid().toString(QUuid::Id128);
    if (!controller) throw std::runtime_error("The page is gone");
    const QString startScript = offline::snapshotStartScript(key);
    const QVariant started =
        co_await controller->evaluateJavascriptInWorld(startScript, offline::kSnapshotWorld);
    if (started != QVariant(true)) throw std::runtime_error("The snapshot script did not start");

    const QString pollScript = offline::snapshotPollScript(key);
    const auto deadline = std::chrono::steady_clock::now() + kSnapshotTimeLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        co_await QCoro::sleepFor(kPollInterval);
        if (!controller) throw std::runtime_error("The page is gone");
        const QVariant state =
            co_await controller->evaluateJavascriptInWorld(pollScript, offline::kSnapshotWorld);
        if (!state.isValid() || state.isNull()) continue;
        if (state.typeId() == QMetaType::QString) {
            throw std::runtime_error("The page navigated away during the snapshot");
        }
        const QVariantMap outcome = state.toMap();
        if (outcome.contains(QStringLiteral("error")))
            throw std::runtime_error(
                outcome.value(QStringLiteral("error")).toString().toStdString());
        QVariant html = outcome.value(QStringLiteral("html"));
        co_return html;
    }
    throw std::runtime_error("The snapshot took too long");
}

}  // namespace

QCoro::Task<bool> BrowserProvider::savePageOffline() {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) co_return false;
    // Only what the save needs: a copy of the tab would keep its view alive meanwhile.
    const TabModel& tab = list->at(index);
    const QPointer<plugins::WebViewController> controller = tab.controller;
    if (!controller) co_return false;
    // The row keeps the page as it was asked for; the copy is of what the view shows later.
    const QString url = tab.url;
    const QString title = tab.title;

    co_await QCoro::sleepFor(kSettleTime);

    try {
        QVariant result;
        try {
            result = co_await runSnapshot(controller);
        } catch (...) {
            debugPrint(QStringLiteral("[Fossil] Deep Snapshot Crash: ") +
                       describeException(std::current_exception()));
        }
        QString html = offline::decodeSnapshotResult(result);
        if (html.isEmpty() && controller) {
            // The engine's HTML is the page as it is, scripts and all: it is kept only cleaned.
            const QString engineHtml = co_await controller->getHtml();
            if (!engineHtml.isEmpty() && controller) {
                const QString cleanScript = offline::cleanHtmlScript(engineHtml);
                const QVariant cleaned = co_await controller->evaluateJavascriptInWorld(
                    cleanScript, offline::kSnapshotWorld);
                html = offline::decodeSnapshotResult(cleaned);
                if (html.isEmpty())
                    debugPrint(QStringLiteral("[Fossil] The page could not be cleaned; not saved"));
            }
        }
        if (html.isEmpty()) co_return false;

        const qint64 stamp = Clock::now().toMSecsSinceEpoch();
        const QString docs = co_await getAppDocsPath();
        const QDir folder(QDir(docs).filePath(QStringLiteral("saved_pages")));
        const QString folderPath = folder.path();
        co_await createDirectory(folderPath);
        const QString htmlPath = folder.filePath(QStringLiteral("page_%1.html").arg(stamp));
        co_await writeStringToFile(htmlPath, html);

        std::optional<QString> screenshotPath;
        try {
            QByteArray jpeg;
            if (controller) jpeg = co_await controller->takeScreenshot(90);
            if (!jpeg.isEmpty()) {
                const QString path = folder.filePath(QStringLiteral("ss_%1.jpg").arg(stamp));
                co_await writeBytesToFile(path, jpeg);
                screenshotPath = path;
            }
        } catch (...) {
            // Without a screenshot the page is still saved.
        }

        const QString userId = _currentUserId();
        co_await services_.database->savePage(htmlPath, screenshotPath, title, url, userId);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

}  // namespace zoda
