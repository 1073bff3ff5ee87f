/*
 * Runs a private browsing screen: an app bar, a strip of tab chips, an address field and one web
 * view for the current tab. Tabs are TabModel entries in tabs_, with currentIndex_ pointing at the
 * shown one. Only the current tab has a live view, which showCurrentTabView creates on each switch
 * and dropView deletes. The view's load signals carry the tab's id rather than its index, so late
 * events update the right tab or are ignored once it is closed. Every change to the tabs rebuilds
 * all chips, and the destructor ends the factory's private session after the view is gone.
 */
#include "privacy_mode_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/shown_text.h"
#include "app/widgets/screen_parts.h"
#include "engine/channel_registry.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// The screen's own palette, apart from the browser's dark theme.
constexpr QColor kBarColor = argbColor(0xFF2D1B4E);
constexpr QColor kBackground = argbColor(0xFF1A0A2E);
constexpr QColor kAccent = argbColor(0xFF9D4EDD);
constexpr QColor kSelectedTab = argbColor(0xFF6A0DAD);

// Marks a tab that has never loaded a page. Its chip shows the localized new-tab label, and
// showing the tab again loads nothing.
const QString kBlankUrl = QStringLiteral("about:blank");

// The private view's settings: off the record without a cache, scripts may open windows, and
// nothing of the tab views' handling (navigation decisions, downloads, new-window requests).
plugins::WebViewSettings privateViewSettings() {
    plugins::WebViewSettings settings;
    settings.incognito = true;
    settings.cacheEnabled = false;
    settings.javaScriptCanOpenWindowsAutomatically = true;
    settings.mediaPlaybackRequiresUserGesture = false;
    settings.allowsInlineMediaPlayback = true;
    settings.mixedContentAlwaysAllowed = true;
    settings.useShouldOverrideUrlLoading = false;
    settings.useOnDownloadStart = false;
    settings.supportMultipleWindows = false;
    settings.preferredContentMode = plugins::WebViewContentMode::recommended;
    // A new private tab stands on the screen's own colour until it loads a page.
    settings.blankColor = kBackground;
    return settings;
}

// May return nullptr; each caller checks before use.
plugins::WebViewFactory* webViewFactory() {
    return engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel);
}

}  // namespace

PrivacyModeScreen::PrivacyModeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PrivacyModeScreen"));
    fillBackground(this, kBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    column->addWidget(buildTabStrip());
    column->addWidget(buildAddressField());
    auto* viewArea = new QWidget(this);
    viewArea->setObjectName(QStringLiteral("privateViewArea"));
    viewLayout_ = new QVBoxLayout(viewArea);
    viewLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(viewArea, 1);

    // One tab exists from the start, and _closePrivacyTab refuses to close the last, so tabs_ is
    // never empty afterwards.
    _createnewPrivacyTab();
    updateTexts();
}

PrivacyModeScreen::~PrivacyModeScreen() {
    // No view is kept alive: each goes with its widget, and the session's profile after them.
    dropView();
    tabs_.clear();
    if (plugins::WebViewFactory* factory = webViewFactory()) factory->endPrivateSession();
}

// Percent-encodes everything except unreserved characters and !*'(). For example, "a b&c" becomes
// "a%20b%26c".
QString PrivacyModeScreen::encodeUriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString PrivacyModeScreen::urlForInput(const QString& text) {
    const QString input = text.trimmed();
    if (input.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        input.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return input;
    if (input.contains(u'.') && !input.contains(u' ')) return QStringLiteral("https://") + input;
    return settings::value("ZODA_PRIVATE_SEARCH_URL") + QStringLiteral("?q=") +
           encodeUriComponent(input);
}

QWidget* PrivacyModeScreen::buildAppBar() {
    QWidget* bar = filledBox(QStringLiteral("privacyAppBar"), kBarColor, this);
    bar->setMinimumHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 12, 4);
    row->setSpacing(8);

    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("back"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setIcon(icons::icon(icons::codePoint(u"arrow_back"), Qt::white, 24));
    back->setIconSize(QSize(24, 24));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) navigator->maybePop();
    });
    back_ = back;
    row->addWidget(back);
    row->addWidget(iconLabel(u"shield", kAccent, 22, bar));

    // The title, badge text and placeholder are left empty here; updateTexts fills them and runs
    // again on locale changes.
    title_ = coloredLabel(QString(), themeTextFont(16, QFont::Bold, 3), Qt::white, bar);
    title_->setObjectName(QStringLiteral("privacyTitle"));
    row->addWidget(title_, 1);

    QWidget* badge = filledBox(QStringLiteral("privateBadge"), Qt::transparent, bar, 10, kAccent);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(4);
    badgeRow->addWidget(iconLabel(u"visibility_off", kAccent, 14, badge));
    badgeText_ = coloredLabel(QString(), themeTextFont(11, QFont::Bold, 1), kAccent, badge);
    badgeText_->setObjectName(QStringLiteral("privateBadgeText"));
    badgeRow->addWidget(badgeText_);
    row->addWidget(badge);
    return bar;
}

QWidget* PrivacyModeScreen::buildTabStrip() {
    QWidget* strip = filledBox(QStringLiteral("privacyTabStrip"), kBarColor, this);
    strip->setFixedHeight(48);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    auto* scroll = new QScrollArea(strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* chips = new QWidget();
    chips->setObjectName(QStringLiteral("privacyChips"));
    // The id selector styles only the chips container, so the transparent background does not
    // cascade to the chips.
    chips->setStyleSheet(QStringLiteral("#privacyChips { background: transparent; }"));
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    // The trailing stretch keeps the chips packed at the start. rebuildChips inserts each chip at
    // its index, ahead of the stretch.
    chipRow_->addStretch(1);
    scroll->setWidget(chips);
    scroll->viewport()->setAutoFillBackground(false);
    row->addWidget(scroll, 1);

    auto* plus = new QToolButton(strip);
    plus->setObjectName(QStringLiteral("newPrivacyTabButton"));
    plus->setAutoRaise(true);
    plus->setToolTip(QStringLiteral("New tab"));
    plus->setIcon(icons::icon(icons::codePoint(u"add"), kAccent, 22));
    plus->setIconSize(QSize(22, 22));
    connect(plus, &QToolButton::clicked, this, &PrivacyModeScreen::_createnewPrivacyTab);
    newTab_ = plus;
    row->addWidget(plus);
    return strip;
}

QWidget* PrivacyModeScreen::buildAddressField() {
    QWidget* box = filledBox(QStringLiteral("privacyAddressBox"), kBarColor, this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 4, 12, 8);
    address_ = new QLineEdit(box);
    address_->setObjectName(QStringLiteral("privacyAddressField"));
    address_->addAction(icons::icon(icons::codePoint(u"search"), kAccent, 20),
                        QLineEdit::LeadingPosition);
    address_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: white; border: 1px solid %2; "
                       "border-radius: 12px; padding: 8px; }")
            .arg(kBackground.name(), withAlpha(kAccent, 120).name(QColor::HexArgb)));
    connect(address_, &QLineEdit::returnPressed, this, [this] {
        const QString text = address_->text();
        _navigateToUrl(text);
        // The field is cleared even when there is no controller to load the address.
        address_->clear();
    });
    row->addWidget(address_);
    return box;
}

void PrivacyModeScreen::updateTexts() {
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
    title_->setText(t.privacyMode().toUpper());
    badgeText_->setText(t.private_());
    address_->setPlaceholderText(t.searchOrEnterUrl());
    address_->setAccessibleName(t.searchOrEnterUrl());
    rebuildChips();
}

void PrivacyModeScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Texts and chip labels are redone on locale and parent changes.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        updateTexts();
}

void PrivacyModeScreen::_createnewPrivacyTab() {
    // A braceless random id keys the tab for the load handlers, which look tabs up by id, not by
    // position.
    TabModel tab(QUuid::createUuid().toString(QUuid::WithoutBraces), newTabTitle, kBlankUrl);
    // Nothing of a private tab outlives its view.
    tab.keepAlive.reset();
    tabs_.append(tab);
    // The new tab becomes current at once, so showCurrentTabView gives it a fresh view.
    currentIndex_ = int(tabs_.size()) - 1;
    rebuildChips();
    showCurrentTabView();
}

void PrivacyModeScreen::_closePrivacyTab(int index) {
    // The close button exists only on the current chip, so the closed tab is normally the current
    // one. With three tabs and current 2, closing 2 clamps current to 1. Closing 0 with current 0
    // leaves current at 0, now the former second tab, whose id differs, so a new view is made.
    if (tabs_.size() <= 1 || index < 0 || index >= tabs_.size()) return;
    tabs_.removeAt(index);
    if (currentIndex_ >= tabs_.size()) currentIndex_ = int(tabs_.size()) - 1;
    rebuildChips();
    showCurrentTabView();
}

void PrivacyModeScreen::selectTab(int index) {
    if (index < 0 || index >= tabs_.size()) return;
    currentIndex_ = index;
    rebuildChips();
    showCurrentTabView();
}

void PrivacyModeScreen::_navigateToUrl(const QString& text) {
    // Guards against an index past the end before the controller is read.
    if (currentIndex_ >= tabs_.size()) return;
    plugins::WebViewController* controller = tabs_[currentIndex_].controller;
    if (!controller) return;
    controller->loadUrl(QUrl(urlForInput(text)));
}

QList<QAbstractButton*> PrivacyModeScreen::chips() const {
    return chips_;
}

QAbstractButton* PrivacyModeScreen::closeButton() const {
    return close_;
}

plugins::WebViewController* PrivacyModeScreen::currentController() const {
    return viewController_;
}

TabModel* PrivacyModeScreen::tabById(const QString& id) {
    for (TabModel& tab : tabs_)
        if (tab.id == id) return &tab;
    return nullptr;
}

void PrivacyModeScreen::rebuildChips() {
    if (!chipRow_) return;
    // Later, not now: the chip being clicked may be one of them.
    for (QAbstractButton* chip : std::as_const(chips_)) {
        QWidget* holder = chip->parentWidget();
        chipRow_->removeWidget(holder);
        holder->hide();
        holder->deleteLater();
    }
    chips_.clear();
    // Cleared so closeButton() reports only a button of the new chip set.
    close_ = nullptr;
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
    QWidget* row = chipRow_->parentWidget();
    for (int i = 0; i < tabs_.size(); ++i) {
        const TabModel& tab = tabs_[i];
        const bool current = i == currentIndex_;
        QWidget* holder = filledBox(QStringLiteral("privacyChip"),
                                    current ? kSelectedTab : QColor(Qt::transparent), row, 14,
                                    withAlpha(kAccent, current ? 255 : 90));
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(6, 0, 4, 0);
        line->setSpacing(0);

        const QColor ink = current ? QColor(Qt::white) : withAlpha(Qt::white, 170);
        auto* chip = new QToolButton(holder);
        chip->setObjectName(QStringLiteral("privacyChipButton"));
        chip->setAutoRaise(true);
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setIcon(icons::icon(icons::codePoint(u"public"), ink, 16));
        chip->setIconSize(QSize(16, 16));
        // A tab that never loaded shows the localized new-tab label; any other shows its display
        // title.
        setButtonText(chip, tab.url == kBlankUrl ? t.newPrivacyTab() : tab.displayTitle());
        chip->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }")
                .arg(ink.name(QColor::HexArgb)));
        // Capturing the index holds because the chips are rebuilt whenever tabs_ or currentIndex_
        // changes.
        connect(chip, &QToolButton::clicked, this, [this, i] { selectTab(i); });
        line->addWidget(chip);
        chips_ << chip;

        // Only the current chip gets a close button, and only while more than one tab exists.
        if (current && tabs_.size() > 1) {
            auto* close = new QToolButton(holder);
            close->setObjectName(QStringLiteral("privacyChipClose"));
            close->setAutoRaise(true);
            close->setToolTip(QStringLiteral("Close tab"));
            close->setIcon(icons::icon(icons::codePoint(u"close"), Qt::white, 14));
            close->setIconSize(QSize(14, 14));
            connect(close, &QToolButton::clicked, this, [this, i] { _closePrivacyTab(i); });
            line->addWidget(close);
            close_ = close;
        }
        chipRow_->insertWidget(i, holder);
    }
}

void PrivacyModeScreen::dropView() {
    // Its page goes with the widget; a late event of it finds its tab by id or nothing.
    delete viewWidget_.data();
    viewController_ = nullptr;
    viewTabId_.clear();
}

void PrivacyModeScreen::showCurrentTabView() {
    if (currentIndex_ >= tabs_.size()) return;
    const QString tabId = tabs_[currentIndex_].id;
    // The current tab already has its view, so it is kept with its page and history. A click on
    // the current chip therefore does not reload it.
    if (viewWidget_ && viewTabId_ == tabId) return;
    dropView();
    plugins::WebViewFactory* factory = webViewFactory();
    if (!factory) return;
    const plugins::CreatedWebView created =
        factory->createView(viewLayout_->parentWidget(), plugins::WebViewKeepAlive(),
                            plugins::WebViewRequest{}, privateViewSettings());
    // If creation fails, no view is shown and the tab's controller field is left as it was.
    if (!created.widget || !created.controller) return;
    viewWidget_ = created.widget;
    viewController_ = created.controller;
    viewTabId_ = tabId;
    viewLayout_->addWidget(created.widget);

    plugins::WebViewController* controller = created.controller;
    connect(controller, &plugins::WebViewController::loadStarted, this,
            [this, tabId](const QUrl& url) { onLoadStart(tabId, url); });
    connect(controller, &plugins::WebViewController::loadStopped, this,
            [this, tabId, view = QPointer(controller)](const QUrl& url) {
                startWithoutWaiting(onLoadStop(tabId, view, url));
            });

    TabModel& tab = tabs_[currentIndex_];
    tab.controller = controller;
    // A tab made current again loads the last URL it had, without its history.
    if (tab.url != kBlankUrl) controller->loadUrl(QUrl(tab.url));
}

void PrivacyModeScreen::onLoadStart(const QString& tabId, const QUrl& url) {
    TabModel* tab = tabById(tabId);
    // An unknown id, meaning a closed tab, and an empty URL are both ignored.
    if (!tab || url.isEmpty()) return;
    tab->url = url.toString();
    rebuildChips();
}

QCoro::Task<> PrivacyModeScreen::onLoadStop(QString tabId,
                                            QPointer<plugins::WebViewController> view, QUrl url) {
    // The title of the view that stopped, asked of that view only.
    QVariant title;
    if (view) {
        const QString titleScript = QStringLiteral("document.title");
        title = co_await view->evaluateJavascript(titleScript);
    }
    TabModel* tab = tabById(tabId);
    // The tab may have closed while the script ran; then nothing is updated.
    if (!tab) co_return;
    if (!url.isEmpty()) tab->url = url.toString();
    const QString text = title.toString();
    // An empty title, including one from a view deleted before the script ran, falls back to
    // untitledPageTitle.
    tab->title = text.isEmpty() ? untitledPageTitle : text;
    rebuildChips();
}

}  // namespace zoda
