/*
 * Exercises each small desktop plugin on a fresh engine, calling its channel the way the app
 * would. init builds an engine whose view is a child of a sized host window, and cleanup tears
 * both down. Each test registers its plugin through registered, which hands the plugin a registrar
 * from the engine and then looks the channel up by name. Channel calls return QCoro tasks. await
 * drives them to their end on the event loop and rethrows any error. The file dialog test instead
 * keeps a settle task running, so it can inspect and answer the dialog before the task completes.
 */
#include <qcoro/qcorotask.h>

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QNetworkInterface>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <exception>
#include <memory>
#include <optional>

#include "engine/channel_registry.h"
#include "engine/engine.h"
#include "engine/platform_error.h"
#include "plugins/connectivity/connectivity_channel.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/file_selector/file_selector_channel.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/permissions/permissions_channel.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/screen_info/screen_info_channel.h"
#include "plugins/screen_info/screen_info_plugin.h"
#include "plugins/share/share_channel.h"
#include "plugins/share/share_plugin.h"
#include "plugins/url_launcher/url_launcher_channel.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "plugins/window_size/window_size_channel.h"
#include "plugins/window_size/window_size_plugin.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda::plugins;

namespace {

// Runs task to its end and hands back its result or rethrows its error (QCoro::waitFor would
// wait for ever on an error).
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error) {
    try {
        result = co_await std::move(task);
    } catch (...) {
        // Every exception, PlatformError included, is caught and stored here instead of leaving
        // the coroutine, so result stays empty and waitFor returns normally.
        error = std::current_exception();
    }
}

// Same as the typed settle, for tasks that yield no value; only a failure is recorded.
inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

// Blocks until task finishes: settle stores the value or the exception, waitFor spins the event
// loop, and the error is rethrown here in the caller's frame so QVERIFY_THROWS_EXCEPTION can catch
// it.
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(settle(std::move(task), result, error));
    if (error) std::rethrow_exception(error);
    // When error is empty, settle has assigned result, because a co_await that returns always
    // stores its value.
    return *result;
}

inline void await(QCoro::Task<>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(settle(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

// A handler the desktop services hand URLs of a private scheme to, in place of a browser.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Every URL routed to open, in arrival order; tests compare it to learn whether and how often
    // the launcher reached the handler.
    QList<QUrl> opened;
public slots:
    // A slot because QDesktopServices::setUrlHandler invokes the handler's method by name, passing
    // the URL.
    void open(const QUrl& url) { opened << url; }
};

// Finds the file dialog the selector put on screen by scanning top-level widgets; returns null
// when no QFileDialog is visible, which the caller's QVERIFY turns into a failure.
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

}  // namespace

// The small desktop plugins, each on the real Qt facility it wraps.
class DesktopPluginsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<zoda::engine::Engine> engine_;
    // cleanup destroys the engine before this window, because the window owns the view widget
    // handed to the engine and deletes it along with itself.
    std::unique_ptr<QWidget> window_;

    // Runs the plugin's registration function with a registrar the engine makes for name, then
    // fetches the channel from the registry by channelName; null means registration published
    // nothing under that name.
    template <typename Channel>
    Channel* registered(void (*registerPlugin)(zoda::engine::PluginRegistrar*), const QString& name,
                        const QString& channelName) {
        registerPlugin(engine_->registrarForPlugin(name));
        return zoda::engine::channel<Channel>(channelName);
    }

private slots:
    // Runs before every test function and every data row, so each gets a new engine and an
    // untouched window.
    void init() {
        engine_ = std::make_unique<zoda::engine::Engine>(zoda::engine::EngineProject{});
        window_ = std::make_unique<QWidget>();
        // Gives the window a definite size before any test reads or changes its frame.
        window_->resize(500, 400);
        // Parenting the view under window_ gives plugins that act on the top-level window a window
        // to find.
        engine_->setView(new QWidget(window_.get()));
    }
    void cleanup() {
        engine_.reset();
        window_.reset();
    }

    // Screen information: what Qt knows of each display, and the display under the cursor.
    void screenInfoDescribesTheDisplays() {
        // Compares each field the channel reports for the primary display against QScreen, then
        // moves the cursor to that display's centre so both cursor queries must land on it.
        auto* screens =
            registered<ScreenInfoChannel>(&ScreenInfoPluginRegisterWithRegistrar,
                                          QStringLiteral("ScreenInfoPlugin"), kScreenInfoChannel);
        QVERIFY(screens);
        const QList<DisplayInfo> all = await(screens->getAllDisplays());
        QCOMPARE(all.size(), QGuiApplication::screens().size());

        const QScreen* primary = QGuiApplication::primaryScreen();
        const DisplayInfo display = await(screens->getPrimaryDisplay());
        QCOMPARE(display.bounds, QRectF(primary->geometry()));
        QCOMPARE(display.size(), QSizeF(primary->size()));
        QCOMPARE(display.visibleArea, QRectF(primary->availableGeometry()));
        QCOMPARE(display.scaleFactor, primary->devicePixelRatio());
        QVERIFY(!display.id.isEmpty());
        // The primary display's description must equal one entry of the full list, field for
        // field, through DisplayInfo's equality.
        QVERIFY(all.contains(display));

        const QPoint inside = primary->geometry().center();
        QCursor::setPos(inside);
        // The cursor point comes back in the same global coordinates QCursor::setPos took.
        QCOMPARE(await(screens->getCursorScreenPoint()), QPointF(inside));
        QCOMPARE(await(screens->getDisplayAtCursor()), std::optional<DisplayInfo>(display));
    }

    // The URL launcher says which URLs it could hand to the desktop, and launching goes
    // through the desktop's handler for the scheme.
    void urlLauncherCanLaunch_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("web page") << "https://example.com/a?b=c" << true;
        QTest::newRow("mail") << "mailto:someone@example.com" << true;
        // file:EXISTING is a marker the test replaces with the URL of a file it creates in a
        // temporary directory, whose path is only known at run time.
        QTest::newRow("existing file") << "file:EXISTING" << true;
        // A file URL is launchable only when its file exists.
        QTest::newRow("missing file") << "file:///nonexistent/zoda/file.txt" << false;
        // With no scheme there is nothing the desktop could open.
        QTest::newRow("relative path") << "docs/page.html" << false;
        QTest::newRow("empty") << "" << false;
        // A space in the host and a port above 65535 make the URL invalid.
        QTest::newRow("malformed") << "http://exa mple.com:99999" << false;
    }
    void urlLauncherCanLaunch() {
        QFETCH(QString, url);
        QFETCH(bool, launchable);
        // The directory and its empty file live until the row ends, so the file still exists when
        // canLaunch checks it.
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("note.txt"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        url.replace(QStringLiteral("file:EXISTING"), QUrl::fromLocalFile(existing).toString());

        auto* launcher = registered<UrlLauncherChannel>(&UrlLauncherPluginRegisterWithRegistrar,
                                                        QStringLiteral("UrlLauncherPlugin"),
                                                        kUrlLauncherChannel);
        QVERIFY(launcher);
        // The empty row passes an empty QUrl, which must give false rather than an exception.
        QCOMPARE(await(launcher->canLaunch(QUrl(url))), launchable);
    }
    void urlLauncherLaunchesThroughTheHandler() {
        auto* launcher = registered<UrlLauncherChannel>(&UrlLauncherPluginRegisterWithRegistrar,
                                                        QStringLiteral("UrlLauncherPlugin"),
                                                        kUrlLauncherChannel);
        UrlSink sink;
        // Routes the private scheme to sink's open slot, so a launch is observed without starting
        // any external program.
        QDesktopServices::setUrlHandler(QStringLiteral("zoda-test"), &sink, "open");
        const QUrl url(QStringLiteral("zoda-test://page/with?query=1"));
        // launch answers true once the handler has been given the URL.
        QVERIFY(await(launcher->launch(url)));
        QCOMPARE(sink.opened, QList<QUrl>{url});
        // What cannot be launched never reaches a handler.
        QVERIFY(!await(launcher->launch(QUrl(QStringLiteral("relative/zoda-test")))));
        QCOMPARE(sink.opened.size(), 1);
        // Unregistering keeps the desktop services from holding sink after it is destroyed at the
        // end of this function.
        QDesktopServices::unsetUrlHandler(QStringLiteral("zoda-test"));
    }

    // File type groups become the dialog's filters, one per group.
    void fileSelectorFilters_data() {
        QTest::addColumn<QList<TypeGroup>>("groups");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("none") << QList<TypeGroup>{} << QStringList{};
        // Extensions are normalised: a bare name, a leading dot and a leading star all come out as
        // *.ext.
        QTest::newRow("images") << QList<TypeGroup>{{QStringLiteral("Images"),
                                                     {QStringLiteral("png"), QStringLiteral(".jpg"),
                                                      QStringLiteral("*.gif")}}}
                                << QStringList{QStringLiteral("Images (*.png *.jpg *.gif)")};
        QTest::newRow("two groups")
            << QList<TypeGroup>{{QStringLiteral("Pages"), {QStringLiteral("html")}},
                                {QStringLiteral("Archives"),
                                 {QStringLiteral("zip"), QStringLiteral("crx")}}}
            << QStringList{QStringLiteral("Pages (*.html)"),
                           QStringLiteral("Archives (*.zip *.crx)")};
        // Without a label, the pattern list serves as the filter's label.
        QTest::newRow("no label") << QList<TypeGroup>{{QString(), {QStringLiteral("txt")}}}
                                  << QStringList{QStringLiteral("*.txt (*.txt)")};
        // An empty extension list gives a lone * that matches every file.
        QTest::newRow("no extensions: any file") << QList<TypeGroup>{{QStringLiteral("All"), {}}}
                                                 << QStringList{QStringLiteral("All (*)")};
        // Spaces, parentheses and semicolons are removed from an extension: a b);;x (* becomes
        // *.abx*, which can neither close the group nor start another with ;;.
        QTest::newRow("filter syntax in an extension stays inside its group")
            << QList<TypeGroup>{{QStringLiteral("Odd"), {QStringLiteral("a b);;x (*")}}}
            << QStringList{QStringLiteral("Odd (*.abx*)")};
    }
    void fileSelectorFilters() {
        QFETCH(QList<TypeGroup>, groups);
        QFETCH(QStringList, filters);
        // nameFilters is static, so the mapping is checked without any dialog.
        QCOMPARE(FileSelectorPlugin::nameFilters(groups), filters);
    }

    // The open dialog answers the file the user picked, or nothing when they cancel.
    void fileSelectorOpenDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("picked") << true;
        QTest::newRow("cancelled") << false;
    }
    void fileSelectorOpenDialog() {
        QFETCH(bool, accept);
        // The file must exist because the dialog is opened in ExistingFile mode, which only
        // accepts existing files.
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("avatar.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        auto* selector = registered<FileSelectorChannel>(&FileSelectorPluginRegisterWithRegistrar,
                                                         QStringLiteral("FileSelectorPlugin"),
                                                         kFileSelectorChannel);
        QVERIFY(selector);
        const QList<TypeGroup> images{{QStringLiteral("Images"), {QStringLiteral("png")}}};
        // The outer optional tells whether openFile answered at all; the inner one tells a picked
        // path from a cancel.
        std::optional<std::optional<QString>> result;
        std::exception_ptr error;
        // Started, not awaited: the task runs until openFile waits on its dialog, then control
        // comes back here with the dialog on screen.
        auto running =
            settle(selector->openFile(images, dir.path(), QStringLiteral("Use")), result, error);

        QFileDialog* dialog = openDialog();
        QVERIFY(dialog);
        // Each argument of openFile is checked on the widget: the type groups as filters, the
        // start directory, single existing file mode, and the accept button label.
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Images (*.png)")});
        // Compared as canonical paths, so a temporary directory reached through a symbolic link
        // still matches.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use"));
        // No answer yet: the task is still waiting on the dialog.
        QVERIFY(!result);
        if (accept) {
            dialog->selectFile(picture);
            // As the Open button does, with the dialog's own checks.
            QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        } else {
            dialog->reject();
        }
        // Runs the event loop until the settle task has stored the dialog's answer.
        QCoro::waitFor(std::move(running));
        QVERIFY(!error);
        QVERIFY(result);
        // A pick answers the chosen file's full path; a cancel answers an empty inner optional,
        // not an error.
        QCOMPARE(*result, accept ? std::optional<QString>(picture) : std::nullopt);
    }

    // Storage needs no asking on the desktop.
    void storagePermissionGranted() {
        auto* permissions = registered<PermissionsChannel>(&PermissionsPluginRegisterWithRegistrar,
                                                           QStringLiteral("PermissionsPlugin"),
                                                           kPermissionsChannel);
        QVERIFY(permissions);
        // Both asking for the status and requesting the permission answer granted.
        QCOMPARE(await(permissions->status(Permission::storage)), PermissionStatus::granted);
        QCOMPARE(await(permissions->request(Permission::storage)), PermissionStatus::granted);
    }

    // Connectivity: interfaces that carry no traffic to other machines count as none, and the
    // check answers on this machine.
    void connectivityFromInterfaces() {
        // An empty interface list means no connectivity.
        QCOMPARE(ConnectivityPlugin::fromInterfaces({}), ConnectivityResult::none);
        // Whatever loopback interfaces this machine has, those alone must also count as none.
        QList<QNetworkInterface> loopback;
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)) loopback << interface;
        }
        QCOMPARE(ConnectivityPlugin::fromInterfaces(loopback), ConnectivityResult::none);

        auto* connectivity = registered<ConnectivityChannel>(
            &ConnectivityPluginRegisterWithRegistrar, QStringLiteral("ConnectivityPlugin"),
            kConnectivityChannel);
        QVERIFY(connectivity);
        // The real answer depends on this machine's network, so only its stability across two
        // calls is checked.
        const ConnectivityResult result = await(connectivity->checkConnectivity());
        // A second check gives the same answer while nothing changes.
        QCOMPARE(await(connectivity->checkConnectivity()), result);
    }

    // The window's outer frame is set and read including the system's decoration; size limits
    // come and go.
    void windowSizeFrameAndLimits() {
        auto* sizes =
            registered<WindowSizeChannel>(&WindowSizePluginRegisterWithRegistrar,
                                          QStringLiteral("WindowSizePlugin"), kWindowSizeChannel);
        QVERIFY(sizes);
        // Shown first, since frameGeometry includes the window decoration only once the window is
        // on screen.
        window_->show();
        const QRectF frame(40, 30, 600, 450);
        await(sizes->setWindowFrame(frame));
        // The window system applies the new frame later, so the test waits for it before reading
        // the frame back through the channel.
        QVERIFY(zoda::test::waitUntil([&] { return QRectF(window_->frameGeometry()) == frame; }));
        QCOMPARE(await(sizes->getWindowFrame()), frame);

        await(sizes->setWindowMinSize(QSizeF(320, 240)));
        await(sizes->setWindowMaxSize(QSizeF(1000, 700)));
        QCOMPARE(window_->minimumSize(), QSize(320, 240));
        QCOMPARE(window_->maximumSize(), QSize(1000, 700));
        // An empty QSizeF clears a limit: the minimum returns to 0 by 0 and the maximum to
        // QWIDGETSIZE_MAX in both directions.
        await(sizes->setWindowMinSize(QSizeF()));
        await(sizes->setWindowMaxSize(QSizeF()));
        QCOMPARE(window_->minimumSize(), QSize(0, 0));
        QCOMPARE(window_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
    void windowSizeWithoutAWindowFails() {
        // This engine is never given a view, so the plugin has no window; reading and setting must
        // both throw PlatformError.
        zoda::engine::Engine bare{zoda::engine::EngineProject{}};
        WindowSizePluginRegisterWithRegistrar(
            bare.registrarForPlugin(QStringLiteral("WindowSizePlugin")));
        auto* sizes = zoda::engine::channel<WindowSizeChannel>(kWindowSizeChannel);
        QVERIFY(sizes);
        QVERIFY_THROWS_EXCEPTION(zoda::engine::PlatformError, await(sizes->getWindowFrame()));
        QVERIFY_THROWS_EXCEPTION(zoda::engine::PlatformError,
                                 await(sizes->setWindowMinSize(QSizeF(1, 1))));
    }

    // Sharing puts the text on the clipboard.
    void shareCopiesTheText() {
        auto* share = registered<ShareChannel>(&SharePluginRegisterWithRegistrar,
                                               QStringLiteral("SharePlugin"), kShareChannel);
        QVERIFY(share);
        // Seeds the clipboard so the comparison below proves that shareText wrote it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Only the text lands on the clipboard; the subject passed second does not.
        QCOMPARE(await(share->shareText(QStringLiteral("https://example.com/page"),
                                        QStringLiteral("A page"))),
                 ShareResultStatus::success);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/page"));
    }
};

ZODA_TEST_MAIN(DesktopPluginsTest)
#include "tst_desktop_plugins.moc"
