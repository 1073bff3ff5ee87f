// Times the Chrome extension paths on real files and a real web view:
//  1. install of a 10-MB CRX3 package with 500 files (read, unpack, manifest, script texts);
//  2. with 20 enabled extensions, each in its own isolated world: the time from a page's load
//     stop to the last injected script having run (hasExtensionsForUrl + injectIntoWebView),
//     on reloads of one page and on the first page of a fresh view. As in a tab, each load is
//     prepared as it starts (prepareLoad), so the engine runs the scripts as the DOM is ready
//     and the load stop only checks; the figures say how many pages ran them that way, and
//     how long the loads themselves took.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/platform/shared_preferences.h"
#include "app/services/extension_manager.h"
#include "app/services/extension_parser_service.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

constexpr int kFiles = 500;
constexpr int kFileBytes = 28 * 1024;  // 500 x 28 KB of random letters, ~10 MB once deflated
constexpr int kInstallRounds = 5;
constexpr int kExtensions = 20;
constexpr int kInjectRounds = 20;
constexpr int kFreshRounds = 5;

QByteArray noise(int bytes) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray text = "var s = '";
    while (text.size() < bytes - 3)
        text += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return text + "';";
}

QByteArray bigPackage() {
    QList<test::PackageEntry> entries;
    QJsonArray scripts;
    for (int group = 0; group < 10; ++group) {
        QJsonArray js;
        for (int i = 0; i < kFiles / 10; ++i)
            js << QStringLiteral("js/%1/f%2.js").arg(group).arg(i);
        scripts << QJsonObject{{"matches", QJsonArray{"<all_urls>"}}, {"js", js}};
    }
    const QJsonObject manifest{
        {"name", "Big Package"}, {"manifest_version", 3}, {"content_scripts", scripts}};
    entries << test::PackageEntry{"manifest.json", QJsonDocument(manifest).toJson()};
    for (int group = 0; group < 10; ++group)
        for (int i = 0; i < kFiles / 10 - (group == 0 ? 1 : 0); ++i)
            entries << test::PackageEntry{QStringLiteral("js/%1/f%2.js").arg(group).arg(i),
                                          noise(kFileBytes)};
    return test::crx3(test::zipArchive(entries), 512);
}

QByteArray smallPackage(int n) {
    const QJsonObject manifest{
        {"name", QStringLiteral("Ext %1").arg(n)},
        {"manifest_version", 3},
        {"content_scripts",
         QJsonArray{QJsonObject{{"matches", QJsonArray{n % 2 ? "<all_urls>" : "*://127.0.0.1/*"}},
                                {"exclude_matches", QJsonArray{"*://*.example.com/*"}},
                                {"js", QJsonArray{"c.js"}},
                                {"css", QJsonArray{"s.css"}}}}}};
    return test::zipArchive(
        {{"manifest.json", QJsonDocument(manifest).toJson()},
         {"c.js",
          QStringLiteral("document.body.dataset.e%1 = document.readyState;").arg(n).toUtf8()},
         {"s.css", QStringLiteral(".e%1 { color: red; }").arg(n).toUtf8()}});
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
    // Each figure is seen even if the process dies later.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    test::isolateEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir dir;

    const QByteArray big = bigPackage();
    const QString bigFile = test::writeFile(dir.filePath("big.crx"), big);
    ExtensionParserService parser;
    QList<double> installs;
    for (int round = 0; round < kInstallRounds; ++round) {
        // Each round a fresh install, not a replacement of the last one.
        QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
        test::await(test::await(SharedPreferences::getInstance())
                        ->remove(ExtensionManager::kPreferenceKey));
        ExtensionManager manager(parser);
        test::await(manager.initialize());
        QElapsedTimer timer;
        timer.start();
        const ExtensionOperationResult result = test::await(manager.installFromFile(bigFile));
        installs << timer.nsecsElapsed() / 1e6;
        if (!result.success || manager.extensions().at(0).jsContents.size() != kFiles - 1) {
            std::fprintf(stderr, "install failed: %s\n", qPrintable(result.message));
            return 1;
        }
    }
    std::printf(
        "install of a %.1f-MB CRX3 with %d files: median %.1f ms (min %.1f) over %d rounds\n",
        big.size() / 1048576.0, kFiles, median(installs),
        *std::min_element(installs.begin(), installs.end()), kInstallRounds);

    QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
    test::await(
        test::await(SharedPreferences::getInstance())->remove(ExtensionManager::kPreferenceKey));
    ExtensionManager manager(parser);
    for (int n = 0; n < kExtensions; ++n)
        test::await(manager.installFromFile(
            test::writeFile(dir.filePath(QStringLiteral("e%1.zip").arg(n)), smallPackage(n))));

    test::LocalHttpServer server;
    server.listen();
    server.route("/page", test::HttpResponse::text("<!doctype html><title>P</title><body>p</body>",
                                                   "text/html"));
    // Not a child of the application: QApplication's destructor tears the web engine down
    // before it deletes its children, and pages deleted after that crash. The factory (with
    // its pages) goes at the end of main, before the application; the view before the factory.
    plugins::QtWebViewFactory factory;
    engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, &factory);
    const QString url = server.url("/page").toString();

    // From the load stop the browser sees to the answer of the page's last injected script.
    QElapsedTimer sinceStop;
    QElapsedTimer sinceStart;
    QList<double> loadTimes;
    const auto injectAfterLoad = [&](plugins::WebViewController* controller) {
        const QMetaObject::Connection start =
            QObject::connect(controller, &plugins::WebViewController::loadStarted, controller,
                             [&](const QUrl& started) {
                                 sinceStart.start();
                                 manager.prepareLoad(controller, started);
                             });
        const QMetaObject::Connection stamp =
            QObject::connect(controller, &plugins::WebViewController::loadStopped, controller, [&] {
                sinceStop.start();
                loadTimes << sinceStart.nsecsElapsed() / 1e6;
            });
        test::waitForLoadStop(controller);
        QObject::disconnect(start);
        QObject::disconnect(stamp);
        if (manager.hasExtensionsForUrl(url))
            test::await(manager.injectIntoWebView(controller, url));
        return sinceStop.nsecsElapsed() / 1e6;
    };
    // How many scripts ran in the page, and how many of them before its load ended.
    struct Applied {
        int scripts = 0;
        int atDomReady = 0;
    };
    const auto applied = [](plugins::WebViewController* controller) {
        const QVariantList states =
            test::await(controller->evaluateJavascript("Object.values(document.body.dataset)"))
                .toList();
        Applied seen{int(states.size()), 0};
        for (const QVariant& state : states)
            seen.atDomReady += state.toString() == QLatin1String("interactive");
        return seen;
    };
    const auto range = [](const QList<double>& values) {
        return QStringLiteral("median %1 ms (min %2, max %3)")
            .arg(median(values), 0, 'f', 1)
            .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 1)
            .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1);
    };

    QList<double> checks;
    for (int round = 0; round < 1000; ++round) {
        QElapsedTimer timer;
        timer.start();
        manager.hasExtensionsForUrl(url);
        checks << timer.nsecsElapsed() / 1e3;
    }

    // The first page of each fresh view, whose renderer meets the extensions' worlds anew.
    QList<double> fresh;
    int freshAtDomReady = 0;
    Applied freshApplied;
    for (int round = 0; round < kFreshRounds; ++round) {
        // As in a tab, the view is watched once made; the engine announces the load later.
        test::ShownWebView view = test::makeWebView(factory, QUrl(url));
        fresh << injectAfterLoad(view.controller());
        freshApplied = applied(view.controller());
        freshAtDomReady += freshApplied.atDomReady == kExtensions;
    }
    const QList<double> freshLoads = std::exchange(loadTimes, {});

    test::ShownWebView view = test::makeWebView(factory, QUrl(url));
    injectAfterLoad(view.controller());
    loadTimes.clear();
    QList<double> injections;
    int reloadAtDomReady = 0;
    Applied reloadApplied;
    for (int round = 0; round < kInjectRounds; ++round) {
        view.controller()->reload();
        injections << injectAfterLoad(view.controller());
        reloadApplied = applied(view.controller());
        reloadAtDomReady += reloadApplied.atDomReady == kExtensions;
    }
    std::printf("hasExtensionsForUrl with %d enabled extensions: median %.1f us\n", kExtensions,
                median(checks));
    std::printf(
        "load stop to last injected script, %d extensions, page reloads: %s over %d loads; "
        "%d scripts applied; all ran as the DOM was ready in %d of %d loads (goal <= 20 ms)\n",
        kExtensions, qPrintable(range(injections)), kInjectRounds, reloadApplied.scripts,
        reloadAtDomReady, kInjectRounds);
    std::printf(
        "load stop to last injected script, %d extensions, first page of a fresh view: %s over %d "
        "views; "
        "%d scripts applied; all ran as the DOM was ready in %d of %d views\n",
        kExtensions, qPrintable(range(fresh)), kFreshRounds, freshApplied.scripts, freshAtDomReady,
        kFreshRounds);
    std::printf("load start to load stop, same loads: reloads %s; fresh views %s\n",
                qPrintable(range(loadTimes)), qPrintable(range(freshLoads)));
    return 0;
}
