/*
 * Builds a three-page extension store: zoda scripts from the catalogue, filtered by category
 * chips; Chrome extensions installed from .crx or .zip files; and an Installed page listing only
 * the enabled ones of both kinds. The screen's state is the catalogue_, cached_ and chrome_ lists,
 * loading_ and selectedCategory_, and every change to them goes through _rebuild, which clears and
 * refills all three pages and then emits redrawn. Slow work runs as coroutines started without
 * waiting, from the constructor and from card buttons. Each coroutine calls the API, database,
 * extension manager or auth service held by reference, copies the fresh lists back from the
 * service and rebuilds. Popups open as dialogs with a web view that is given the extension's
 * polyfill script.
 */
#include "extension_store_screen.h"

#include <QAbstractAnimation>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/debug_log.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_route.h"
#include "app/platform/overlays.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/extension_manager.h"
#include "app/widgets/screen_app_bar.h"
#include "engine/channel_registry.h"
#include "plugins/file_selector/file_selector_channel.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

namespace {

// The accent marks enabled card borders, checked switches, the selected tab's underline and
// success snack bars.
const QColor kAccent = ZODATheme::secondaryBlue;
// A deep red: the messages' red marks (❌) vanish on the theme's bright error red.
const QColor kErrorBar(0x7F, 0x1D, 0x1D);

// Looks up the icon font's code point for the name and shows it as a text glyph, so the symbol
// takes the given colour. The background stays transparent so the card surface shows through.
QLabel* iconLabel(const char* name, int size, const QColor& color) {
    auto* label = new QLabel(icons::iconText(icons::codePoint(QString::fromLatin1(name))));
    label->setFont(icons::iconFont(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// The size is set in pixels, not points. The colour is written as #AARRGGBB so that theme colours
// with alpha keep it in the style sheet.
QLabel* textLabel(const QString& text, int pixelSize, const QColor& color, bool bold = false) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// Two lines at most, cut with an ellipsis.
QLabel* twoLines(const QString& text) {
    auto* label = textLabel(text, 13, ZODATheme::secondaryText);
    label->setWordWrap(true);
    const QFontMetrics metrics(label->font());
    // The cap is two line spacings plus 2 px; with a 16 px line spacing the label stops at 34 px.
    // Longer text is clipped there, and the tooltip keeps all of it.
    label->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    label->setToolTip(text);
    return label;
}

// Draws the indicator as a 40×22 pill, with a radius of half its height: muted when off, accent
// when on. The initial state is set here, before any caller connects toggled, so building a card
// emits no toggle.
QCheckBox* switchBox(bool on) {
    auto* box = new QCheckBox;
    box->setChecked(on);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 40px; height: 22px; "
                                      "border-radius: 11px; background: %1; }"
                                      "QCheckBox::indicator:checked { background: %2; }")
                           .arg(ZODATheme::mutedText.name(), kAccent.name()));
    return box;
}

// Naming the frame "card" lets the rule target only the frame, not the labels inside it. Callers
// that rename the frame must rewrite the selector to match.
QFrame* cardFrame(bool accent) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(
        QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(ZODATheme::firstSurface.name(),
                 accent ? kAccent.name() : ZODATheme::hairline.name(QColor::HexArgb)));
    return card;
}

// Replaces the style sheet set by textLabel as a whole, so the badge gets its own colour, pill
// background and padding.
QLabel* badge(const QString& text) {
    auto* label = textLabel(text, 11, ZODATheme::primaryText);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 6px;")
            .arg(ZODATheme::primaryText.name(), ZODATheme::secondSurface.name()));
    return label;
}

// The image of the best icon, or the generic extension symbol.
QLabel* extensionIcon(const ChromeExtensionModel& model, int size) {
    // Falls back to the symbol in three cases: there is no best icon path, resolveInside gives
    // nothing for that path, or the file does not load as an image.
    if (const auto best = model.bestIconPath()) {
        if (const auto file = model.resolveInside(*best)) {
            const QPixmap pixmap(*file);
            if (!pixmap.isNull()) {
                auto* label = new QLabel;
                label->setPixmap(
                    pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                label->setFixedSize(size, size);
                return label;
            }
        }
    }
    return iconLabel("extension", size, kAccent);
}

// A scroll area whose wheel pull at the top (scrolling up past the start) asks for a reload.
class PullToRefreshArea : public QScrollArea {
public:
    std::function<void()> onPull;

protected:
    // A positive vertical delta is a wheel turn upward. Each such notch while the bar sits at its
    // minimum calls onPull once, and the event is accepted so the base class does not also scroll.
    // A turn anywhere else scrolls normally.
    void wheelEvent(QWheelEvent* event) override {
        if (event->angleDelta().y() > 0 &&
            verticalScrollBar()->value() == verticalScrollBar()->minimum() && onPull) {
            onPull();
            event->accept();
            return;
        }
        QScrollArea::wheelEvent(event);
    }
};

// Fills a given area (such as a PullToRefreshArea) or a new one with a transparent content widget.
// The content's vertical layout is handed back through the out-pointer so the caller can refill
// it. Because the area is resizable, the cards follow the viewport's width.
QScrollArea* scrollFor(QVBoxLayout** list, QScrollArea* area = nullptr) {
    if (!area) area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    *list = new QVBoxLayout(content);
    (*list)->setContentsMargins(16, 12, 16, 16);
    (*list)->setSpacing(10);
    area->setWidget(content);
    return area;
}

void clearLayout(QVBoxLayout* layout) {
    // Takes items from the front until the layout is empty. Stretch items have no widget and are
    // only deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the screen at once, deleted later: the control that asked for the redraw
            // may still be inside its own signal.
            widget->hide();
            // Once detached, the old card is no longer a child of the page, so findChild and
            // findInTab only see the new cards, even before deleteLater runs.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

QString describe(std::exception_ptr error) {
    return describeException(error);
}

}  // namespace

// Delegates to the full constructor with the process-wide service instances.
ExtensionStoreScreen::ExtensionStoreScreen(QWidget* parent)
    : ExtensionStoreScreen(BrowserProvider::Services::instances(), parent) {}

// Each services pointer is dereferenced into a reference here, so none of them may be null.
ExtensionStoreScreen::ExtensionStoreScreen(const BrowserProvider::Services& services,
                                           QWidget* parent)
    : QWidget(parent),
      api_(*services.catalogue),
      database_(*services.database),
      manager_(*services.extensions),
      auth_(*services.auth) {
    setObjectName(QStringLiteral("ExtensionStoreScreen"));
    // Without auto-fill the palette's window colour would not be painted behind the transparent
    // children.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ZODATheme::pageBackground);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The title bar must be built first: it creates tabs_, which the connect below and _rebuild
    // both use.
    column->addWidget(_buildTitleBar());
    pages_ = new QStackedWidget;
    // Pages are added in the same order as the tabs (0 zoda, 1 Chrome, 2 Installed), because the
    // tab index is passed straight to the stacked widget. _rebuild's setTabText(1) and the install
    // flow's setCurrentIndex(1) rely on this order.
    pages_->addWidget(_buildCatalogueTab());
    pages_->addWidget(_buildChromeTab());
    pages_->addWidget(_buildInstalledTab());
    column->addWidget(pages_, 1);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    // The first rebuild fills every page from the empty lists so the screen has content at once.
    // The load that follows marks loading_ and rebuilds again to show the spinner.
    _rebuild();
    startWithoutWaiting(_loadExtensions());
}

QWidget* ExtensionStoreScreen::_buildTitleBar() {
    auto* bar = new QWidget;
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(ZODATheme::deepNavy.name()));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 10, 16, 0);
    auto* row = new QHBoxLayout;
    // The way back to the browser, shown while there is a page to go back to.
    back_ = ScreenAppBar::makeBackButton(ZODATheme::primaryText, bar);
    back_->setVisible(false);
    row->addWidget(back_);
    row->addWidget(iconLabel("extension", 24, kAccent));
    row->addWidget(textLabel(QStringLiteral("Extension Store"), 20, ZODATheme::primaryText, true));
    row->addStretch(1);
    install_ = new QToolButton;
    install_->setIcon(icons::icon(icons::codePoint(u"file_upload"), ZODATheme::primaryText));
    install_->setToolTip(QStringLiteral("Install from file"));
    install_->setAutoRaise(true);
    // The click returns at once; the coroutine runs on its own, and the same flow starts from the
    // empty Chrome page's button.
    connect(install_, &QToolButton::clicked, this,
            [this] { startWithoutWaiting(_installChromeExtensionFromFile()); });
    row->addWidget(install_);
    column->addLayout(row);
    tabs_ = new QTabBar;
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // The Chrome tab's text is replaced by _rebuild with a count once extensions exist.
    tabs_->addTab(QStringLiteral("zoda"));
    tabs_->addTab(QStringLiteral("Chrome"));
    tabs_->addTab(QStringLiteral("Installed"));
    tabs_->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: %1; padding: 10px; background: transparent; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(ZODATheme::secondaryText.name(), kAccent.name()));
    column->addWidget(tabs_);
    return bar;
}

QWidget* ExtensionStoreScreen::_buildCatalogueTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 0);
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(16, 0, 16, 0);
    // Each pair is an id and a label. The id becomes the chip's object name, which _rebuild
    // compares with selectedCategory_ to decide which chip is checked.
    const QList<std::pair<QString, QString>> categories{
        {QStringLiteral("all"), QStringLiteral("All")},
        {QStringLiteral("productivity"), QStringLiteral("Productivity")},
        {QStringLiteral("privacy"), QStringLiteral("Privacy")},
        {QStringLiteral("appearance"), QStringLiteral("Appearance")}};
    for (const std::pair<QString, QString>& category : categories) {
        const QString& id = category.first;
        auto* chip = new QPushButton(category.second);
        chip->setObjectName(id);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; background: %2; border-radius: 14px; padding: 6px 14px; }"
                "QPushButton:checked { background: %3; }")
                .arg(ZODATheme::primaryText.name(), ZODATheme::secondSurface.name(),
                     kAccent.name()));
        // A checkable chip flips its own state on click. _rebuild then sets every chip again from
        // selectedCategory_, so clicking the selected chip leaves it checked, and exactly the chip
        // whose id matches shows as selected.
        connect(chip, &QPushButton::clicked, this, [this, id] {
            selectedCategory_ = id;
            _rebuild();
        });
        chips->addWidget(chip);
        chips_ << chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // Page 0 holds the spinner and page 1 the scrolling list; _rebuild picks between them from
    // loading_.
    catalogueBody_ = new QStackedWidget;
    auto* progress = new QWidget;
    auto* centre = new QVBoxLayout(progress);
    centre->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    catalogueBody_->addWidget(progress);
    QScrollArea* scroll = scrollFor(&catalogueList_);
    scrolls_ << scroll;
    catalogueBody_->addWidget(scroll);
    column->addWidget(catalogueBody_, 1);
    return page;
}

QWidget* ExtensionStoreScreen::_buildChromeTab() {
    // Page 0 is the empty state with the install button; page 1 is the pull-to-refresh list.
    chromeBody_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    column->addWidget(iconLabel("extension", 80, ZODATheme::mutedText), 0, Qt::AlignCenter);
    column->addWidget(
        textLabel(QStringLiteral("No Chrome Extensions"), 20, ZODATheme::primaryText, true), 0,
        Qt::AlignCenter);
    column->addWidget(textLabel(QStringLiteral("Install Chrome extensions from .crx or .zip files"),
                                14, ZODATheme::secondaryText),
                      0, Qt::AlignCenter);
    auto* install = new QPushButton(QStringLiteral("Install Extension"));
    install->setObjectName(QStringLiteral("installExtension"));
    install->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; background: %2; border-radius: 10px; padding: 10px 18px; }")
            .arg(ZODATheme::primaryText.name(), kAccent.name()));
    connect(install, &QPushButton::clicked, this,
            [this] { startWithoutWaiting(_installChromeExtensionFromFile()); });
    column->addWidget(install, 0, Qt::AlignCenter);
    auto* tip = textLabel(QStringLiteral("💡 Tip: Download extensions from\n") + kChromeStoreAddress,
                          12, ZODATheme::mutedText);
    tip->setAlignment(Qt::AlignCenter);
    column->addWidget(tip, 0, Qt::AlignCenter);
    column->addStretch(1);
    chromeBody_->addWidget(empty);
    auto* pull = new PullToRefreshArea;
    // The loading_ guard stops repeated wheel notches at the top from starting loads that overlap.
    pull->onPull = [this] {
        if (!loading_) startWithoutWaiting(_loadExtensions());
    };
    scrolls_ << scrollFor(&chromeList_, pull);
    chromeBody_->addWidget(pull);
    return chromeBody_;
}

QWidget* ExtensionStoreScreen::_buildInstalledTab() {
    // Page 0 is shown when nothing is enabled, page 1 holds the grouped lists.
    installedBody_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    column->addWidget(iconLabel("extension_off", 80, ZODATheme::mutedText), 0, Qt::AlignCenter);
    column->addWidget(
        textLabel(QStringLiteral("No Extensions Installed"), 18, ZODATheme::secondaryText), 0,
        Qt::AlignCenter);
    column->addStretch(1);
    installedBody_->addWidget(empty);
    QScrollArea* scroll = scrollFor(&installedList_);
    scrolls_ << scroll;
    installedBody_->addWidget(scroll);
    return installedBody_;
}

QWidget* ExtensionStoreScreen::_catalogueCard(const ExtensionModel& script, int position) {
    // The card reads its state from the per-user cache, not from the catalogue record, so a script
    // missing from the cache always shows as off.
    const bool enabled = _isScriptEnabled(script.id);
    QFrame* card = cardFrame(enabled);
    card->setProperty("scriptId", script.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    auto* emoji = new QLabel(script.categoryIcon());
    emoji->setFont(icons::emojiFont(26));
    row->addWidget(emoji);
    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(script.name, 15, ZODATheme::primaryText, true));
    texts->addWidget(twoLines(script.description));
    row->addLayout(texts, 1);
    QCheckBox* toggle = switchBox(enabled);
    toggle->setObjectName(QStringLiteral("switch"));
    connect(toggle, &QCheckBox::toggled, this,
            [this, script](bool on) { startWithoutWaiting(_togglekivoExtension(script, on)); });
    row->addWidget(toggle);
    // The frame is renamed script-<id> and its rule rewritten to match; for id 7 the rule becomes
    // "QFrame#script-7 { ... }". Without the rewrite the old "#card" selector would match nothing
    // and the card would lose its background and border.
    card->setObjectName(QStringLiteral("script-%1").arg(script.id));
    card->setStyleSheet(card->styleSheet().replace(QStringLiteral("QFrame#card"),
                                                   QStringLiteral("QFrame#") + card->objectName()));
    // The duration grows by 50 ms per position, so the first card takes 200 ms and the fourth 350
    // ms. The animation is parented to the card and deleted when it stops.
    EntranceEffect::animate(card, Entrance::rise(), 0, 200 + 50 * position, card)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    return card;
}

// A durationMs of 0 selects the staggered default; the Installed page passes 800 so all its Chrome
// cards rise over the same time.
QWidget* ExtensionStoreScreen::_chromeCard(const ChromeExtensionModel& model, int position,
                                           int durationMs) {
    QFrame* card = cardFrame(model.isEnabled);
    card->setObjectName(QStringLiteral("chrome-") + model.id);
    card->setStyleSheet(card->styleSheet().replace(QStringLiteral("QFrame#card"),
                                                   QStringLiteral("QFrame#") + card->objectName()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* top = new QHBoxLayout;
    top->addWidget(extensionIcon(model, 36));
    auto* texts = new QVBoxLayout;
    QLabel* name = textLabel(_getDisplayName(model.name), 15, ZODATheme::primaryText, true);
    name->setObjectName(QStringLiteral("name"));
    texts->addWidget(name);
    // Reads, for example, "v1.2.0 • MV3".
    texts->addWidget(textLabel(QStringLiteral("v") + model.version + QStringLiteral(" • MV") +
                                   QString::number(model.manifestVersion),
                               12, ZODATheme::mutedText));
    top->addLayout(texts, 1);
    QCheckBox* toggle = switchBox(model.isEnabled);
    toggle->setObjectName(QStringLiteral("switch"));
    // The lambda ignores the new check state and passes the model as it was when the card was
    // built; _toggleChromeExtension uses that snapshot's isEnabled to word its message.
    connect(toggle, &QCheckBox::toggled, this,
            [this, model] { startWithoutWaiting(_toggleChromeExtension(model)); });
    top->addWidget(toggle);
    column->addLayout(top);
    // The row appears when a description is present (even an empty one) or when the name is a
    // placeholder; in either case with no usable text it reads "No description".
    if (model.description || model.name.contains(QStringLiteral("__MSG_"))) {
        QLabel* description = twoLines(_getDisplayDescription(model.description));
        description->setObjectName(QStringLiteral("description"));
        column->addWidget(description);
    }
    auto* badges = new QHBoxLayout;
    // A popup counts only when the manifest has an action with a default popup, and the Open
    // button is offered only while the extension is enabled.
    const bool hasPopup = model.action && model.action->defaultPopup;
    if (model.hasContentScripts())
        badges->addWidget(badge(QStringLiteral("Content Scripts")), 0, Qt::AlignVCenter);
    if (hasPopup) badges->addWidget(badge(QStringLiteral("Popup")), 0, Qt::AlignVCenter);
    if (model.hasBackground())
        badges->addWidget(badge(QStringLiteral("Background")), 0, Qt::AlignVCenter);
    badges->addStretch(1);
    if (hasPopup && model.isEnabled) {
        auto* open = new QPushButton(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("open"));
        open->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(kAccent.name()));
        connect(open, &QPushButton::clicked, this,
                [this, model] { startWithoutWaiting(_openExtensionPopup(model)); });
        badges->addWidget(open);
    }
    auto* uninstall = new QPushButton(QStringLiteral("Uninstall"));
    uninstall->setObjectName(QStringLiteral("uninstall"));
    uninstall->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(ZODATheme::errorRed.name()));
    connect(uninstall, &QPushButton::clicked, this,
            [this, model] { startWithoutWaiting(_uninstallChromeExtension(model)); });
    badges->addWidget(uninstall);
    column->addLayout(badges);
    EntranceEffect::animate(card, Entrance::rise(), 0,
                            durationMs > 0 ? durationMs : 200 + 50 * position, card)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    return card;
}

void ExtensionStoreScreen::_rebuild() {
    // With three extensions the tab reads "Chrome (3)"; with none it goes back to plain "Chrome".
    tabs_->setTabText(1, chrome_.isEmpty()
                             ? QStringLiteral("Chrome")
                             : QStringLiteral("Chrome (") + QString::number(chrome_.size()) + u')');
    for (QPushButton* chip : std::as_const(chips_))
        chip->setChecked(chip->objectName() == selectedCategory_);

    // Every page is emptied and refilled on each call, so every card is recreated and its entrance
    // animation plays again.
    clearLayout(catalogueList_);
    int position = 0;
    for (const ExtensionModel& script : std::as_const(catalogue_)) {
        // The category "all" lets every script through; any other id must equal the script's
        // category exactly.
        if (selectedCategory_ != QStringLiteral("all") && script.category != selectedCategory_)
            continue;
        catalogueList_->addWidget(_catalogueCard(script, position++));
    }
    // The trailing stretch keeps the cards packed at the top; the next clearLayout removes it
    // along with the cards.
    catalogueList_->addStretch(1);
    // The spinner shows only while loading; a catalogue that finished loading empty shows an empty
    // list.
    catalogueBody_->setCurrentIndex(loading_ ? 0 : 1);

    clearLayout(chromeList_);
    position = 0;
    for (const ChromeExtensionModel& model : std::as_const(chrome_))
        chromeList_->addWidget(_chromeCard(model, position++, 0));
    chromeList_->addStretch(1);
    // The Chrome page follows only the list's size, not loading_, so its empty state can show
    // during a load.
    chromeBody_->setCurrentIndex(chrome_.isEmpty() ? 0 : 1);

    clearLayout(installedList_);
    // The Installed page lists only enabled entries: Chrome ones from the manager's list and zoda
    // ones from the per-user cache, never from the catalogue.
    QList<ChromeExtensionModel> enabledChrome;
    for (const ChromeExtensionModel& model : std::as_const(chrome_))
        if (model.isEnabled) enabledChrome << model;
    QList<ExtensionModel> enabledScripts;
    for (const ExtensionModel& script : std::as_const(cached_))
        if (script.isEnabled) enabledScripts << script;
    if (!enabledChrome.isEmpty()) {
        installedList_->addWidget(
            textLabel(QStringLiteral("Chrome Extensions"), 16, ZODATheme::primaryText, true));
        position = 0;
        for (const ChromeExtensionModel& model : enabledChrome)
            installedList_->addWidget(_chromeCard(model, position++, 800));
    }
    if (!enabledScripts.isEmpty()) {
        installedList_->addWidget(
            textLabel(QStringLiteral("zoda Extensions"), 16, ZODATheme::primaryText, true));
        position = 0;
        for (const ExtensionModel& script : enabledScripts)
            installedList_->addWidget(_catalogueCard(script, position++));
    }
    installedList_->addStretch(1);
    installedBody_->setCurrentIndex(enabledChrome.isEmpty() && enabledScripts.isEmpty() ? 0 : 1);
    // Emitted after all three pages are refilled, so a listener can look up the new cards.
    emit redrawn();
}

void ExtensionStoreScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    // Checked on every show because the page stack can change while the screen is hidden. Without
    // a navigator, or when the screen is not on its stack, the button stays hidden.
    back_->setVisible(navigator && navigator->pages().contains(this) && navigator->canPop());
}

QWidget* ExtensionStoreScreen::findInTab(int tab, const QString& objectName) const {
    // An index with no page yields null from the stacked widget, and the lookup then returns null.
    // The search goes through all descendants of that page.
    QWidget* page = pages_->widget(tab);
    return page ? page->findChild<QWidget*>(objectName) : nullptr;
}

QString ExtensionStoreScreen::_currentUserId() const {
    // Cache reads and writes are all keyed by this id, so an anonymous user has a cache of their
    // own.
    return auth_.currentUserIdOrAnonymous();
}

bool ExtensionStoreScreen::_isScriptEnabled(qint64 id) const {
    // A linear search that needs both a matching id and the enabled flag; a script missing from
    // the cache or with its flag off yields false.
    for (const ExtensionModel& script : cached_)
        if (script.id == id && script.isEnabled) return true;
    return false;
}

void ExtensionStoreScreen::_showMessage(const QString& text, bool error, int durationMs) {
    SnackBar bar;
    bar.text = text;
    // Errors use the deeper red so that the ❌ mark stays visible on it.
    bar.backgroundColor = error ? kErrorBar : kAccent;
    bar.textColor = ZODATheme::primaryText;
    bar.durationMs = durationMs;
    showSnackBar(this, std::move(bar));
}

QCoro::Task<> ExtensionStoreScreen::_loadExtensions() {
    // Rebuilding here shows the catalogue spinner before the first wait.
    loading_ = true;
    _rebuild();
    // The user id is read once, so every call in this load uses the same user even if the sign-in
    // changes while it waits.
    const QString userId = _currentUserId();
    bool failed = false;
    try {
        // The services outlive the screen; the screen may close at any wait.
        ApiService& api = api_;
        DatabaseService& database = database_;
        ExtensionManager& manager = manager_;
        // The catalogue, the cache and the manager are awaited in turn, and the lists are replaced
        // only after all three succeed. A failure at any step leaves the old lists in place for
        // the fallback below.
        QList<ExtensionModel> catalogue = co_await api.getExtensions();
        QList<ExtensionModel> cached = co_await database.getCachedExtensions(userId);
        co_await manager.initialize();
        catalogue_ = std::move(catalogue);
        cached_ = std::move(cached);
        chrome_ = manager_.extensions();
        loading_ = false;
    } catch (...) {
        failed = true;
    }
    // An empty cache leaves both zoda lists untouched, and a failing cache read is ignored, so the
    // spinner still clears.
    if (failed) {
        loading_ = false;
        // The cache stands in for the catalogue; the Chrome list stays as it was.
        try {
            DatabaseService& database = database_;
            QList<ExtensionModel> cached = co_await database.getCachedExtensions(userId);
            if (!cached.isEmpty()) {
                catalogue_ = cached;
                cached_ = cached;
            }
        } catch (...) {
        }
    }
    // Counts each finished load, whether it succeeded or fell back.
    ++loadsFinished_;
    _rebuild();
}

// Two cases. A script already in the cache, or any switch turned off, only flips its flag in the
// database. A script switched on for the first time is fetched whole from the API and cached; for
// example, switching on catalogue id 12 with no cache entry calls getScript(12) and then
// cacheExtension.
QCoro::Task<> ExtensionStoreScreen::_togglekivoExtension(ExtensionModel script, bool on) {
    const QString userId = _currentUserId();
    bool known = false;
    for (const ExtensionModel& cached : std::as_const(cached_))
        known = known || cached.id == script.id;
    try {
        if (known || !on) {
            co_await database_.toggleExtension(script.id, on, userId);
        } else {
            DatabaseService& database = database_;
            const ExtensionModel record = co_await api_.getScript(script.id);
            ExtensionModel copy = record.copyWith();
            co_await database.cacheExtension(std::move(copy), userId);
        }
    } catch (const ApiException& error) {
        _showMessage(QStringLiteral("Failed: ") + error.toString(), true);
        // Rebuilding after a failure redraws the card from the unchanged cache, which puts the
        // switch back where it was.
        _rebuild();
        co_return;
    } catch (...) {
        _showMessage(QStringLiteral("Failed: ") + describe(std::current_exception()), true);
        _rebuild();
        co_return;
    }
    // The cache is read again rather than patched in place, so the card and the Installed page
    // follow what the database now holds.
    DatabaseService& database = database_;
    QList<ExtensionModel> cached = co_await database.getCachedExtensions(userId);
    cached_ = std::move(cached);
    _rebuild();
    _showMessage(on ? QStringLiteral("🦖 ") + script.name + QStringLiteral(" activated!")
                    : script.name + QStringLiteral(" disabled"),
                 false);
}

QCoro::Task<> ExtensionStoreScreen::_toggleChromeExtension(ChromeExtensionModel model) {
    // The manager flips the extension's state itself; the snapshot only identifies it and words
    // the message.
    const ExtensionOperationResult result = co_await manager_.toggleExtension(model.id);
    if (!result.success) {
        // On failure the rebuild restores the switch from the unchanged chrome_ list, and no
        // message is shown.
        _rebuild();
        co_return;
    }
    chrome_ = manager_.extensions();
    _rebuild();
    // The snapshot holds the state before the toggle, so an extension that was enabled gets
    // "disabled", and the other way round.
    _showMessage(model.isEnabled
                     ? model.name + QStringLiteral(" disabled")
                     : QStringLiteral("🦖 ") + model.name + QStringLiteral(" activated!"),
                 false);
}

QCoro::Task<> ExtensionStoreScreen::_uninstallChromeExtension(ChromeExtensionModel model) {
    // Only the name is copied into the builder, so the dialog does not depend on the model or the
    // screen.
    const QString name = model.name;
    // Named: GCC 12 destroys a capturing lambda temporary inside co_await twice.
    const OverlayBuilder build = [name] {
        auto* dialog =
            new AlertDialog(QStringLiteral("Uninstall ") + name + u'?',
                            QStringLiteral("This will remove the extension and all its data."));
        dialog->setObjectName(QStringLiteral("uninstallDialog"));
        dialog->addAction(QStringLiteral("Cancel"), false);
        dialog->addAction(QStringLiteral("Uninstall"), true, ZODATheme::errorRed);
        return dialog;
    };
    const OverlayResult answer = co_await showDialog(this, build);
    // A dismissed dialog gives no answer and Cancel gives false; both end the flow without
    // uninstalling.
    if (!answer || !answer->toBool()) co_return;
    const ExtensionOperationResult result = co_await manager_.uninstallExtension(model.id);
    // A failed uninstall ends quietly and leaves the list as it was.
    if (!result.success) co_return;
    chrome_ = manager_.extensions();
    _rebuild();
    _showMessage(result.message, false);
}

QCoro::Task<> ExtensionStoreScreen::_installChromeExtensionFromFile() {
    QPointer<OverlayRoute> progress;
    try {
        auto* selector =
            engine::channel<plugins::FileSelectorChannel>(plugins::kFileSelectorChannel);
        if (!selector) throw std::runtime_error("the file selector is not available");
        const QList<plugins::TypeGroup> anyType;
        const QString defaultDirectory;
        const QString defaultConfirmText;
        const std::optional<QString> file =
            co_await selector->openFile(anyType, defaultDirectory, defaultConfirmText);
        // Cancelling the picker returns without a message.
        if (!file) co_return;
        // The picker is not filtered by type, so the check is done here on the file name without
        // regard to case: "Tool.CRX" passes, "tool.tar" is refused with a 4 s message.
        const QString lower = QFileInfo(*file).fileName().toLower();
        if (!lower.endsWith(QStringLiteral(".crx")) && !lower.endsWith(QStringLiteral(".zip"))) {
            _showMessage(QStringLiteral("Please select a .crx or .zip extension file"), true, 4000);
            co_return;
        }
        // The progress dialog cannot be dismissed by tapping outside it. Holding it in a QPointer
        // lets the code below pop it only if it still exists.
        progress = openDialog(
            this,
            [] {
                auto* box = new QFrame;
                box->setObjectName(QStringLiteral("installProgress"));
                box->setStyleSheet(
                    QStringLiteral(
                        "QFrame#installProgress { background: %1; border-radius: 16px; }")
                        .arg(ZODATheme::firstSurface.name()));
                auto* row = new QHBoxLayout(box);
                row->setContentsMargins(24, 20, 24, 20);
                row->addWidget(new CircularProgressIndicator);
                row->addWidget(textLabel(QStringLiteral("Installing extension..."), 15,
                                         ZODATheme::primaryText));
                return box;
            },
            DialogOptions{.barrierDismissible = false});
        const QString path = *file;
        const ExtensionOperationResult result = co_await manager_.installFromFile(path);
        if (progress) progress->pop();
        if (result.success) {
            chrome_ = manager_.extensions();
            _rebuild();
            _showMessage(QStringLiteral("✅ ") + result.message, false);
            // A successful install switches to the Chrome tab, where the new card is.
            tabs_->setCurrentIndex(1);
        } else {
            _showMessage(QStringLiteral("❌ ") + result.message, true);
        }
    } catch (...) {
        // The progress dialog is popped on this path too, so a thrown error does not leave the
        // modal spinner on screen.
        if (progress) progress->pop();
        _showMessage(QStringLiteral("Error: ") + describe(std::current_exception()), true);
    }
}

QCoro::Task<> ExtensionStoreScreen::_openExtensionPopup(ChromeExtensionModel model) {
    // The button is only offered when a popup exists, but the check is repeated because the
    // coroutine takes any model.
    if (!model.action || !model.action->defaultPopup) {
        _showMessage(QStringLiteral("This extension has no popup"), true, 4000);
        co_return;
    }
    QString relative = *model.action->defaultPopup;
    // A leading slash is dropped so that "/popup.html" is read from the extension's root folder.
    if (relative.startsWith(u'/')) relative.remove(0, 1);
    // This path is used only for the log and the error message; what actually opens comes from
    // resolveInside.
    const QString file = model.getResourcePath(relative);
    // Only a page inside the extension's folder opens, whatever the manifest names.
    const std::optional<QString> inside = model.resolveInside(relative);
    debugPrint(QStringLiteral("[Extension Popup] Extension: ") + model.name);
    debugPrint(QStringLiteral("[Extension Popup] Local path: ") + model.localPath);
    debugPrint(QStringLiteral("[Extension Popup] Popup relative: ") + relative);
    debugPrint(QStringLiteral("[Extension Popup] Full popup path: ") + file);
    debugPrint(QStringLiteral("[Extension Popup] File exists: ") +
               (inside ? QStringLiteral("true") : QStringLiteral("false")));
    if (inside) {
        _showPopupWebView(model, *inside);
        co_return;
    }
    // When the manifest's page cannot be used, every file under the extension's folder is
    // searched, and the first one ending in "popup.html" opens. The iterator's order decides which
    // one when there are several, and a name such as "mypopup.html" also matches.
    if (QFileInfo(model.localPath).isDir()) {
        QDirIterator it(model.localPath, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString found = it.next();
            if (!found.endsWith(QStringLiteral("popup.html"))) continue;
            debugPrint(QStringLiteral("[Extension Popup] Found popup at: ") + found);
            _showPopupWebView(model, found);
            co_return;
        }
    }
    _showMessage(QStringLiteral("Popup file not found: ") + file, true);
}

void ExtensionStoreScreen::_showPopupWebView(const ChromeExtensionModel& model,
                                             const QString& file) {
    // The size is fixed when the popup opens: a 400×800 screen gives a 360×560 popup.
    const QSize size(width() * 9 / 10, height() * 7 / 10);
    const ChromeExtensionModel shown = model;
    // The builder captures a copy of the model and a pointer to the manager, not the screen
    // itself.
    ExtensionManager* manager = &manager_;
    openDialog(
        this,
        [shown, file, size, manager] {
            auto* box = new QFrame;
            box->setObjectName(QStringLiteral("extensionPopup"));
            box->setFixedSize(size);
            box->setStyleSheet(
                QStringLiteral("QFrame#extensionPopup { background: %1; border-radius: 16px; }")
                    .arg(ZODATheme::firstSurface.name()));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(12, 10, 12, 12);
            auto* header = new QHBoxLayout;
            header->addWidget(extensionIcon(shown, 24));
            QLabel* name = textLabel(QString(), 15, ZODATheme::primaryText, true);
            // The name is cut to the popup's width less 100 px, but never below 40 px; a 360 px
            // popup allows 260 px.
            name->setText(QFontMetrics(name->font())
                              .elidedText(_getDisplayName(shown.name), Qt::ElideRight,
                                          qMax(40, size.width() - 100)));
            header->addWidget(name, 1);
            auto* close = new QToolButton;
            close->setObjectName(QStringLiteral("close"));
            close->setToolTip(QStringLiteral("Close"));
            close->setIcon(icons::icon(icons::codePoint(u"close"), ZODATheme::primaryText));
            close->setAutoRaise(true);
            QObject::connect(close, &QToolButton::clicked, box, [box] { closeOverlay(box); });
            header->addWidget(close);
            column->addLayout(header);
            auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel);
            // Without a web view channel the popup shows only its header and close button.
            if (!factory) return box;
            plugins::WebViewSettings settings;
            // The popup may load its extension's files, and nothing else on disk or remote.
            settings.fileAccessFolder = shown.localPath;
            // The popup's own scripts run while it loads and expect chrome.* already there;
            // the evaluation after each load below stays for pages that load without it.
            if (const std::optional<QByteArray> polyfill =
                    assets::load(ExtensionManager::kPolyfillAsset))
                settings.documentStartScript = QString::fromUtf8(*polyfill);
            const plugins::CreatedWebView view = factory->createView(
                box, {}, plugins::WebViewRequest{QUrl::fromLocalFile(file), {}}, settings);
            column->addWidget(view.widget, 1);
            QPointer<plugins::WebViewController> controller = view.controller;
            // The connection's context is the box, so the handler goes away when the popup closes.
            // The controller is held in a QPointer so the coroutine can tell whether the page
            // still exists after waiting.
            QObject::connect(
                controller, &plugins::WebViewController::loadStopped, box, [controller, manager] {
                    // The coroutine gets its values as parameters, which are copied into its
                    // frame. Captures of the temporary lambda would be destroyed while the
                    // coroutine is suspended.
                    startWithoutWaiting([](QPointer<plugins::WebViewController> page,
                                           ExtensionManager* extensions) -> QCoro::Task<> {
                        try {
                            co_await extensions->initialize();
                            const std::optional<QByteArray> polyfill =
                                assets::load(ExtensionManager::kPolyfillAsset);
                            // A missing asset is thrown so that it ends in the same log line as
                            // any other failure.
                            if (!polyfill)
                                throw std::runtime_error(
                                    "Unable to load asset: \"" +
                                    ExtensionManager::kPolyfillAsset.toStdString() + "\"");
                            if (page) {
                                const QString script = QString::fromUtf8(*polyfill);
                                co_await page->evaluateJavascript(script);
                            }
                        } catch (...) {
                            // Failures are only logged; the popup stays open without the evaluated
                            // polyfill.
                            debugPrint(
                                QStringLiteral("[Extension Popup] Failed to inject polyfill: ") +
                                describeException(std::current_exception()));
                        }
                    }(controller, manager));
                });
            QObject::connect(controller, &plugins::WebViewController::consoleMessage, box,
                             [](const QString& message) {
                                 debugPrint(QStringLiteral("[Extension Popup] ") + message);
                             });
            QObject::connect(controller, &plugins::WebViewController::loadFailed, box,
                             [](int code, const QString& description, const QUrl& url) {
                                 debugPrint(QStringLiteral("[Extension Popup] Load error: ") +
                                            QString::number(code) + QStringLiteral(" - ") +
                                            description + QStringLiteral(" for ") + url.toString());
                             });
            return box;
        },
        DialogOptions{.insetPadding = QMargins(0, 0, 0, 0)});
    // Emitted as soon as the dialog has been asked for, before the page has loaded.
    emit popupOpened(file);
}

QString ExtensionStoreScreen::_getDisplayName(const QString& name) {
    // Names without a placeholder pass through unchanged; the test is case-sensitive.
    if (!name.contains(QStringLiteral("__MSG_"))) return name;
    static const QRegularExpression keyed(QStringLiteral("__MSG_([A-Za-z0-9_]+)__"));
    static const QRegularExpression any(QStringLiteral("__MSG_[A-Za-z0-9_]+__"));
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    const QRegularExpressionMatch match = keyed.match(name);
    // Only the first placeholder's key is used, and any text around it is dropped.
    // "__MSG_extName__" gives "ext Name", loses "ext " and returns "Name"; "__MSG_app_title__"
    // gives "app title", then "Title".
    if (match.hasMatch()) {
        QString key = match.captured(1);
        key.replace(camel, QStringLiteral("\\1 \\2"));
        key.replace(u'_', u' ');
        key.replace(QStringLiteral("ext "), QString());
        key.replace(QStringLiteral("app "), QString());
        key = key.trimmed();
        // A key that becomes empty falls through: "__MSG_ext___" captures "ext_", which turns into
        // "ext " and then nothing, so the result is "Extension".
        if (!key.isEmpty()) return key.left(1).toUpper() + key.mid(1);
    }
    // Each placeholder in the name is replaced with the word "Extension".
    return QString(name).replace(any, QStringLiteral("Extension")).trimmed();
}

QString ExtensionStoreScreen::_getDisplayDescription(const std::optional<QString>& description) {
    // An absent or empty description reads "No description". Placeholders are removed rather than
    // expanded, so "__MSG_desc__ tools" becomes "tools", and a description that is only a
    // placeholder becomes empty.
    if (!description || description->isEmpty()) return QStringLiteral("No description");
    static const QRegularExpression any(QStringLiteral("__MSG_[A-Za-z0-9_]+__"));
    if (description->contains(QStringLiteral("__MSG_")))
        return QString(*description).replace(any, QString()).trimmed();
    return *description;
}

}  // namespace zoda
