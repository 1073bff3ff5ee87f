#include "fossil_viewer_screen.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/platform/navigator.h"
#include "app/providers/browser_provider.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/screen_app_bar.h"
#include "engine/channel_registry.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

namespace {

constexpr QColor kAmber = argbColor(0xFFFFC107);
const QString kBrowserRoute = QStringLiteral("/browser");
// The JavaScript world the viewer reads the copy's links in, apart from the page's own.
constexpr quint32 kLinksWorld = 8;
// What the viewer keeps of a copy's links.
constexpr qsizetype kMaxLinks = 20000;

// Put first in the document, so the engine applies it before the copy's own markup: no script
// of the copy runs (inline handlers included), and it loads only what it carries inline.
const QByteArray kLockedDown = QByteArrayLiteral(
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'none'; style-src 'unsafe-inline' data:; img-src data: blob:; "
    "font-src data:; media-src data: blob:; frame-src 'none'; form-action 'none'\">");

struct ReadResult {
    bool ok = false;
    QByteArray bytes;
};

// The whole file, checked to be UTF-8 text.
ReadResult readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    ReadResult result;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(result.bytes));
    result.ok = !decoder.hasError();
    return result;
}

}  // namespace

FossilViewerScreen::FossilViewerScreen(QString title, std::optional<QString> htmlPath,
                                       std::optional<QString> url, QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      htmlPath_(std::move(htmlPath)),
      url_(std::move(url)) {
    setObjectName(QStringLiteral("FossilViewerScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new ScreenAppBar(QString(), ZODATheme::primaryText, QString(), this);
    // The title with the URL beneath it in place of the bar's one-line title.
    bar->titleLabel()->hide();
    auto* heading = new QWidget(bar);
    auto* lines = new QVBoxLayout(heading);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    auto* titleLine = new ElidedLabel(title_, heading);
    titleLine->setObjectName(QStringLiteral("viewerTitle"));
    ZODATheme::setRole(titleLine, ThemeRole::appBarTitle);
    lines->addWidget(titleLine);
    if (url_) {
        auto* urlLine = new ElidedLabel(*url_, heading);
        urlLine->setObjectName(QStringLiteral("viewerUrl"));
        urlLine->setStyleSheet(
            QStringLiteral("color: %1; font-size: 11px;").arg(ZODATheme::mutedText.name()));
        // Under the title: aligned as the theme aligns it, known once it is shown.
        titleLine_ = titleLine;
        urlLine_ = urlLine;
        titleLine->installEventFilter(this);
        lines->addWidget(urlLine);
    }
    static_cast<QHBoxLayout*>(bar->layout())
        ->insertWidget(bar->layout()->indexOf(bar->titleLabel()), heading, 1);
    auto* badge = new QLabel(QStringLiteral("🦴 FOSSIL"), bar);
    badge->setObjectName(QStringLiteral("fossilBadge"));
    badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(255, 193, 7, 40);"
                                        " border: 1px solid %1; border-radius: 8px;"
                                        " padding: 2px 8px; font-weight: bold;")
                             .arg(kAmber.name()));
    bar->layout()->addWidget(badge);
    column->addWidget(bar);

    body_ = new QStackedWidget(this);
    body_->addWidget(EmptyStateView::loadingView(body_));
    errorView_ = new EmptyStateView(QStringLiteral("🦴"), QStringLiteral("Fossil file not found"),
                                    QStringLiteral("The saved page may have been deleted"), body_);
    errorView_->setObjectName(QStringLiteral("fossilNotFound"));
    body_->addWidget(errorView_);
    auto* noContent = new QLabel(QStringLiteral("No content available"), body_);
    noContent->setObjectName(QStringLiteral("noContent"));
    noContent->setAlignment(Qt::AlignCenter);
    noContent_ = noContent;
    body_->addWidget(noContent_);
    column->addWidget(body_, 1);

    startWithoutWaiting(_loadHtmlContent());
}

FossilViewerScreen::~FossilViewerScreen() = default;

QCoro::Task<> FossilViewerScreen::_loadHtmlContent() {
    if (!htmlPath_ || !QFileInfo::exists(*htmlPath_)) {
        loading_ = false;
        error_ = true;
        body_->setCurrentWidget(errorView_);
        emit contentReady();
        co_return;
    }
    const QString path = *htmlPath_;
    // Named, not a temporary in the co_await: GCC 12 destroys a capturing lambda there twice,
    // and the path's text would be freed twice.
    QFuture<ReadResult> reading = QtConcurrent::run([path] { return readUtf8(path); });
    const ReadResult read = co_await reading;
    loading_ = false;
    if (!read.ok) {
        error_ = true;
        body_->setCurrentWidget(errorView_);
    } else if (read.bytes.isEmpty()) {
        body_->setCurrentWidget(noContent_);
    } else {
        showPage(read.bytes);
    }
    emit contentReady();
}

bool FossilViewerScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleLine_ && urlLine_ && event->type() == QEvent::Show)
        urlLine_->setAlignment(titleLine_->alignment());
    return QWidget::eventFilter(watched, event);
}

void FossilViewerScreen::showPage(const QByteArray& html) {
    auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel);
    if (!factory) {
        debugPrint(QStringLiteral("[WebView] No web view engine available"));
        body_->setCurrentWidget(noContent_);
        return;
    }
    plugins::WebViewRequest request;
    request.url = url_ ? QUrl(*url_) : QUrl();
    const QByteArray locked = kLockedDown + html;
    if (locked.size() <= kMaxInlineBytes) {
        request.data = locked;
    } else {
        // Too large to hand over in memory: a locked-down copy in a folder of this screen.
        copyDir_ = std::make_unique<QTemporaryDir>();
        const QString copy = copyDir_->filePath(QStringLiteral("page.html"));
        QFile file(copy);
        if (!copyDir_->isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(locked) != locked.size()) {
            error_ = true;
            body_->setCurrentWidget(errorView_);
            return;
        }
        file.close();
        request.url = QUrl::fromLocalFile(copy);
    }
    plugins::WebViewSettings settings;
    settings.cacheEnabled = false;
    settings.preferredContentMode = plugins::WebViewContentMode::mobile;
    // None of the tab views' rules: this view is no tab. Its navigations and new windows come
    // here, so that nothing of the copy leaves the view; downloads go nowhere.
    settings.useShouldOverrideUrlLoading = true;
    settings.useOnDownloadStart = false;
    settings.supportMultipleWindows = true;
    // The saved copy comes from another site: its scripts and inline handlers would run under
    // that site's origin, and its leftover links would reach the network.
    settings.javaScriptEnabled = false;
    settings.networkAccess = false;
    auto* holder = new QWidget(body_);
    holder->setObjectName(QStringLiteral("fossilPage"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    const plugins::CreatedWebView created =
        factory->createView(holder, plugins::WebViewKeepAlive(), request, settings);
    if (created.widget) layout->addWidget(created.widget);
    controller_ = created.controller;
    if (controller_) keepOffline(controller_, request.url);
    body_->addWidget(holder);
    body_->setCurrentWidget(holder);
}

void FossilViewerScreen::keepOffline(plugins::WebViewController* controller, const QUrl& document) {
    const QPointer<FossilViewerScreen> self(this);
    // Only the copy itself loads, once; after that every navigation of the copy (a link, a
    // form, a refresh, a frame) stays where it is, and a link the user clicked opens in a tab.
    auto shown = std::make_shared<bool>(false);
    connect(controller, &plugins::WebViewController::loadStopped, this, [this, shown] {
        if (std::exchange(*shown, true)) return;
        startWithoutWaiting(collectLinks());
    });
    controller->setNavigationDecider(
        [self, shown, document](const plugins::WebViewNavigationAction& action) {
            const bool theCopy = action.url.scheme() == QStringLiteral("data") ||
                                 (document.isLocalFile() && action.url == document);
            if (!*shown && action.isForMainFrame && theCopy)
                return plugins::WebViewNavigationPolicy::allow;
            if (self && action.isForMainFrame && action.hasGesture) self->openInTab(action.url);
            return plugins::WebViewNavigationPolicy::cancel;
        });
    controller->setNewWindowHandler([self](const plugins::WebViewNewWindowRequest& request) {
        if (self && request.hasGesture) self->openInTab(request.url);
        return true;  // no window of the engine's either way
    });
}

QCoro::Task<> FossilViewerScreen::collectLinks() {
    const QPointer<plugins::WebViewController> controller = controller_;
    if (!controller) co_return;
    // In a world of the browser's own: the copy runs no script, and could not change this.
    const QString linksScript =
        QStringLiteral("Array.from(document.links, function (a) { return a.href; })");
    const QVariant found = co_await controller->evaluateJavascriptInWorld(linksScript, kLinksWorld);
    linksRead_ = true;
    for (const QVariant& href : found.toList()) {
        links_.insert(QUrl(href.toString()).adjusted(QUrl::RemoveFragment));
        if (links_.size() >= kMaxLinks) break;
    }
}

void FossilViewerScreen::openInTab(const QUrl& url) {
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return;
    // Not from inside the engine's question.
    const QPointer<FossilViewerScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            if (self) startWithoutWaiting(self->openLink(url));
        },
        Qt::QueuedConnection);
}

QCoro::Task<> FossilViewerScreen::openLink(QUrl url) {
    if (!linksRead_) co_await collectLinks();
    // Only an address the copy links to: a form aimed at a new window asks for its action's
    // address as a link would, and must not be sent.
    if (!links_.contains(url.adjusted(QUrl::RemoveFragment))) co_return;
    BrowserProvider* browser = AppScope::read<BrowserProvider>();
    // A tab of its own, with no Referer from the copy. The user's own click: a copy runs no
    // script that could click for them.
    if (!browser || !browser->createNewTab(url.toString(), true)) co_return;
    // Where the tab shows, when the browser is under this screen.
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->routeNames().contains(kBrowserRoute))
        navigator->popUntil([](const QString& name) { return name == kBrowserRoute; });
}

}  // namespace zoda
