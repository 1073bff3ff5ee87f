// A busy page on the browser screen, on a real X display (Xvfb with openbox, started and
// stopped here) and the renderer it finds there: the page changes its title 30 times a second
// and its document comes in 40 pieces, one every 150 ms, in the current tab and in a tab behind
// a still page. For the 6 s from the request it counts the screen's builds, the paints of
// the busy tab's chip, of the URL bar and of the progress line, the window's update requests
// (each a composition of the whole window while a page view is in sight), and the UI thread's
// CPU time.
// Then a loaded page that only renames itself 60 times a second, in the current tab and behind
// a still page: the CPU of the whole process and of its UI thread, in % of one core, and the
// longest time the busy tab's chip showed a title older than the newest.
//   bench_busy_page [repetitions [renaming]]   (3 by default; "renaming": that page alone); each
//   figure is the median with min-max.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/providers/browser_provider.h"
#include "app/screens/browser_screen.h"
#include "app/widgets/tab_bar_widget.h"
#include "app/widgets/url_bar.h"
#include "app/widgets/web_view_stack.h"
#include "bench/bench_private_display.h"
#include "bench/bench_real_display.h"
#include "engine/channel_registry.h"
#include "plugins/software_renderer.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/local_http_server.h"
#include "tests/support/openbox_display.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

constexpr int kPieces = 40;
constexpr int kPieceMs = 150;
constexpr int kWindowMs = 6000;

// Serves the busy page: its head at once, then the rest of its declared length in kPieces
// pieces, one every kPieceMs, so the engine reports its progress as it comes.
class TricklingServer {
public:
    TricklingServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/busy").arg(server_.serverPort());
    }

private:
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (!socket->readAll().contains("\r\n\r\n")) return;
            const QByteArray head =
                "<!doctype html><title>busy</title><body style='background:#fff'>"
                "<script>var n = 0; setInterval(function () {"
                " document.title = 'busy ' + n++; }, 33);</script>";
            const QByteArray piece = "<p>" + QByteArray(2000, 'x') + "</p>\n";
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                "Connection: close\r\nContent-Length: " +
                QByteArray::number(head.size() + kPieces * piece.size()) + "\r\n\r\n" + head);
            auto* timer = new QTimer(socket);
            auto sent = std::make_shared<int>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, piece] {
                socket->write(piece);
                if (++*sent == kPieces) timer->stop();
            });
            timer->start(kPieceMs);
        });
    }
    QTcpServer server_;
};

// Counts paints of the watched widgets (and their children) and the window's update requests.
class Counter : public QObject {
public:
    QWindow* window = nullptr;
    QWidget* top = nullptr;
    QList<QPointer<QWidget>> chip, bar, line;
    int chipPaints = 0, barPaints = 0, linePaints = 0, updates = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Widgets ask their top-level widget for the update; a page view asks its window.
        if (event->type() == QEvent::UpdateRequest && (watched == window || watched == top))
            ++updates;
        if (event->type() == QEvent::Paint) {
            if (within(watched, chip)) ++chipPaints;
            if (within(watched, bar)) ++barPaints;
            if (within(watched, line)) ++linePaints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool within(QObject* watched, const QList<QPointer<QWidget>>& roots) {
        for (QObject* o = watched; o; o = o->parent())
            for (const QPointer<QWidget>& root : roots)
                if (root && o == root.data()) return true;
        return false;
    }
};

double uiThreadCpuMs() {
    return bench::cpuMsOf(QStringLiteral("/proc/self/task/%1/stat").arg(::getpid()));
}

void pause(int ms) {
    waitUntil([] { return false; }, ms, ms);
}

struct Figures {
    int titles = 0, progresses = 0;
    int builds = 0, chipPaints = 0, barPaints = 0, linePaints = 0, updates = 0;
    double cpuMs = 0;
};

// Until the first tab has its view.
void waitForFirstView(test::ShownBrowserScreen& shown) {
    waitUntil([&] {
        const std::optional<TabModel> tab = shown.browser()->currentTab();
        return tab && shown.screen->cachedView(tab->id);
    });
}

QWidget* chipOf(BrowserScreen* screen, const QString& tabId) {
    return screen->tabBar()->findChild<QWidget*>(QStringLiteral("tabChip_") + tabId);
}

// One run: the busy page in the current tab (background false) or behind a still page.
Figures run(test::LocalHttpServer& server, const TricklingServer& busy, bool background) {
    test::ScopedBrowser scope;
    Figures figures;
    {
        test::ShownBrowserScreen shown(QSize(1280, 800));
        BrowserScreen* screen = shown.screen;
        BrowserProvider* browser = shown.browser();
        waitForFirstView(shown);
        if (background) {
            screen->_navigateToUrl(server.url(QStringLiteral("/still")).toString());
            waitUntil([&] { return browser->currentTab()->title == QStringLiteral("still"); },
                      20000);
            waitUntil([&] { return !browser->currentTab()->isLoading; }, 20000);
            pause(600);
            browser->createNewTab(std::nullopt, true);
            waitUntil([&] { return !screen->isBuildScheduled(); });
            pause(600);
        }
        Counter counter;
        counter.window = shown.root.windowHandle();
        counter.top = &shown.root;
        counter.bar << screen->urlBar();
        qApp->installEventFilter(&counter);
        const QString busyTab = browser->currentTab()->id;
        QObject::connect(browser, &BrowserProvider::tabChanged, &counter,
                         [&figures, busyTab](const QString& tabId, TabChanges changes) {
                             if (tabId != busyTab) return;
                             figures.titles += (changes & TabChange::title) ? 1 : 0;
                             figures.progresses += (changes & TabChange::progress) ? 1 : 0;
                         });
        const int buildsBefore = screen->buildCount();
        const double cpuBefore = uiThreadCpuMs();
        screen->_navigateToUrl(busy.url());
        if (background) browser->switchToTab(0);
        QElapsedTimer clock;
        clock.start();
        waitUntil(
            [&] {
                if (counter.chip.isEmpty())
                    if (QWidget* chip = chipOf(screen, busyTab)) counter.chip << chip;
                if (counter.line.isEmpty())
                    if (auto* stack = qobject_cast<WebViewStack*>(screen->cachedView(busyTab)))
                        if (auto* line =
                                stack->findChild<QWidget*>(QStringLiteral("webViewProgress")))
                            counter.line << line;
                return clock.elapsed() >= kWindowMs;
            },
            kWindowMs + 1000, 20);
        qApp->removeEventFilter(&counter);
        figures.builds = screen->buildCount() - buildsBefore;
        figures.chipPaints = counter.chipPaints;
        figures.barPaints = counter.barPaints;
        figures.linePaints = counter.linePaints;
        figures.updates = counter.updates;
        figures.cpuMs = uiThreadCpuMs() - cpuBefore;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

// A page that is loaded and only renames itself, 60 times a second.
constexpr int kRenameMs = 16;
constexpr int kRenameWindowMs = 5000;

struct RenameFigures {
    double processCpuPerCent = 0;  // of one core, all threads of the process
    double uiCpuPerCent = 0;
    double chipLagMs = 0;  // longest time the chip showed a title older than the newest
    int titles = 0;
};

// One run: the renaming page in the current tab (background false) or behind a still page.
RenameFigures runRenaming(test::LocalHttpServer& server, bool background) {
    test::ScopedBrowser scope;
    RenameFigures figures;
    {
        test::ShownBrowserScreen shown(QSize(1280, 800));
        BrowserScreen* screen = shown.screen;
        BrowserProvider* browser = shown.browser();
        waitForFirstView(shown);
        const auto loaded = [&](const QString& url) {
            screen->_navigateToUrl(url);
            waitUntil([&] { return browser->currentTab()->url == url; }, 20000);
            waitUntil([&] { return !browser->currentTab()->isLoading; }, 20000);
        };
        if (background) {
            loaded(server.url(QStringLiteral("/still")).toString());
            browser->createNewTab(std::nullopt, true);
            waitUntil([&] { return !screen->isBuildScheduled(); });
        }
        const QString busyTab = browser->currentTab()->id;
        loaded(server.url(QStringLiteral("/renaming")).toString());
        if (background) browser->switchToTab(0);
        pause(1000);

        // The titles reported, with when; the chip shows one of them.
        QList<QPair<qint64, QString>> reports;
        QElapsedTimer clock;
        clock.start();
        QObject context;
        QObject::connect(browser, &BrowserProvider::tabChanged, &context,
                         [&](const QString& tabId, TabChanges changes) {
                             if (tabId != busyTab || !(changes & TabChange::title)) return;
                             for (const TabModel& tab : browser->tabs())
                                 if (tab.id == busyTab)
                                     reports.append({clock.nsecsElapsed(), tab.displayTitle()});
                         });
        const double processBefore = bench::cpuMsOf(QStringLiteral("/proc/self/stat"));
        const double uiBefore = uiThreadCpuMs();
        waitUntil(
            [&] {
                QWidget* chip = chipOf(screen, busyTab);
                const QString shownTitle = chip ? chip->accessibleName() : QString();
                // The first report after the one the chip shows is what it has not caught up.
                qsizetype at = reports.size() - 1;
                while (at >= 0 && reports.at(at).second != shownTitle) --at;
                if (at >= 0 && at + 1 < reports.size())
                    figures.chipLagMs = std::max(
                        figures.chipLagMs, (clock.nsecsElapsed() - reports.at(at + 1).first) / 1e6);
                return clock.elapsed() >= kRenameWindowMs;
            },
            kRenameWindowMs + 1000, 10);
        const double seconds = clock.elapsed() / 1000.0;
        figures.processCpuPerCent =
            (bench::cpuMsOf(QStringLiteral("/proc/self/stat")) - processBefore) / seconds / 10;
        figures.uiCpuPerCent = (uiThreadCpuMs() - uiBefore) / seconds / 10;
        figures.titles = int(reports.size());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool onlyRenaming = argc > 2 && std::string(argv[2]) == "renaming";
    test::OpenboxDisplay display;
    if (!bench::startPrivateDisplay(display)) return 1;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        test::LocalHttpServer server;
        if (!server.listen()) return 1;
        TricklingServer busy;
        if (!busy.listen()) return 1;
        server.route("/still", HttpResponse::text("<!doctype html><title>still</title><p>still",
                                                  "text/html; charset=utf-8"));
        auto* factory = new plugins::QtWebViewFactory(&app);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory);

        std::printf("bench_busy_page: policy %s, busy redraw %d ms, %d runs\n",
                    SoftwareRendererPolicy::active() ? "on" : "off",
                    SoftwareRendererPolicy::busyRedrawMs(), repetitions);
        for (const bool background : {false, true}) {
            if (onlyRenaming) break;
            std::map<std::string, std::vector<double>> values;
            for (int i = 0; i < repetitions; ++i) {
                const Figures f = run(server, busy, background);
                std::fprintf(stderr, "run %d: %d builds, %d updates\n", i, f.builds, f.updates);
                values["title reports"].push_back(f.titles);
                values["progress reports"].push_back(f.progresses);
                values["screen builds"].push_back(f.builds);
                values["chip paints"].push_back(f.chipPaints);
                values["URL bar paints"].push_back(f.barPaints);
                values["progress line paints"].push_back(f.linePaints);
                values["window updates"].push_back(f.updates);
                values["UI thread CPU ms"].push_back(f.cpuMs);
            }
            std::printf("%s tab, %d s:\n", background ? "background" : "current", kWindowMs / 1000);
            for (const char* name :
                 {"title reports", "progress reports", "screen builds", "chip paints",
                  "URL bar paints", "progress line paints", "window updates", "UI thread CPU ms"})
                bench::printMedian(name, values[name]);
        }
        server.route("/renaming",
                     HttpResponse::text("<!doctype html><title>renaming</title><p>renaming"
                                        "<script>var n = 0; setInterval(function () {"
                                        " document.title = 'renaming ' + n++; }, " +
                                            QByteArray::number(kRenameMs) + ");</script>",
                                        "text/html; charset=utf-8"));
        for (const bool background : {false, true}) {
            std::map<std::string, std::vector<double>> values;
            for (int i = 0; i < repetitions; ++i) {
                const RenameFigures f = runRenaming(server, background);
                values["title reports"].push_back(f.titles);
                values["process CPU % of a core"].push_back(f.processCpuPerCent);
                values["UI thread CPU %"].push_back(f.uiCpuPerCent);
                values["chip lag ms (longest)"].push_back(f.chipLagMs);
            }
            std::printf("loaded page renaming itself every %d ms, %s tab, %d s:\n", kRenameMs,
                        background ? "background" : "current", kRenameWindowMs / 1000);
            for (const char* name : {"title reports", "process CPU % of a core", "UI thread CPU %",
                                     "chip lag ms (longest)"})
                bench::printMedian(name, values[name]);
        }
        // The pages the stores keep alive would outlive the engine's profile on the way out.
        display.stop();
        std::_Exit(0);
    }
}
