/*
 * Builds the settings page: an app bar with a back button and title, a scrolling list of tiles
 * under headings, and the bottom sheets and About dialog that those tiles open. Tiles are created
 * once and found again by object name, so updateTexts can refill their titles and subtitles
 * whenever the locale provider changes, the locale or parent changes, or the stored settings
 * finish loading. The constructor starts _loadSettings without waiting, so the switch and theme
 * fields keep their initial values until that task completes. Switch and theme changes update
 * those fields, refresh the texts and start a save to SharedPreferences, while each sheet holds
 * only a QPointer to the screen.
 */
#include "settings_screen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/platform/shared_preferences.h"
#include "app/providers/locale_provider.h"
#include "app/screens/downloads_screen.h"
#include "app/services/do_not_track_service.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/toggle_switch.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// Stored theme values: updateTexts tests only for kDark, so any stored value other than "dark" is
// shown as light mode.
const QString kDark = QStringLiteral("dark");
const QString kLight = QStringLiteral("light");
// Used only for the About tile's icon, which is the one icon not drawn in brand navy.
constexpr QColor kInfoGrey = argbColor(0xFFB0B0B0);

// HexArgb gives "#AARRGGBB", so the alpha that withAlpha sets survives into the style sheets built
// below.
QString colorText(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// One row of the list: an icon, a title over a subtitle, and an optional trailing mark.
class SettingsTile : public QAbstractButton {
public:
    // The layout is icon, a text column that takes all spare width (stretch 1), then a trailing
    // row that addArrow and addFlag fill. The name becomes the object name, which tileNamed later
    // uses to find the tile. With iconInBox the icon sits in a 40x40 rounded square on a
    // translucent navy fill.
    SettingsTile(const QString& name, const char16_t* icon, const QColor& iconColor, bool iconInBox,
                 QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(16);
        QLabel* mark = iconLabel(icon, iconColor, 24, this);
        if (iconInBox) {
            mark->setFixedSize(40, 40);
            mark->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                    .arg(colorText(iconColor), colorText(withAlpha(ZODATheme::brandNavy, 50))));
        }
        row->addWidget(mark);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        // Both labels start empty; updateTexts fills them through setTexts once the tile exists.
        title_ =
            coloredLabel(QString(), themeTextFont(16, QFont::Medium), ZODATheme::primaryText, this);
        title_->setObjectName(QStringLiteral("tileTitle"));
        subtitle_ = coloredLabel(QString(), themeTextFont(13, QFont::Normal),
                                 ZODATheme::secondaryText, this);
        subtitle_->setObjectName(QStringLiteral("tileSubtitle"));
        // The English subtitles stand under a title in any language, on the same side.
        alignToReadingSide(title_);
        alignToReadingSide(subtitle_);
        texts->addWidget(title_);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        trailing_ = new QHBoxLayout();
        trailing_->setSpacing(8);
        row->addLayout(trailing_);
    }

    // The accessible name and description repeat the visible texts, so assistive tools read the
    // same words after every language change.
    void setTexts(const QString& title, const QString& subtitle) {
        title_->setText(title);
        subtitle_->setText(subtitle);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
    }
    QString title() const { return title_->text(); }
    QString subtitle() const { return subtitle_->text(); }

    // Trailing marks appear in call order; the language tile adds its flag before the chevron, so
    // the flag sits to the left of the arrow.
    void addArrow() {
        trailing_->addWidget(iconLabel(u"chevron_right", ZODATheme::mutedText, 24, this));
    }
    // The object name "tileFlag" is how updateTexts finds this label again to set the current
    // language's flag.
    QLabel* addFlag() {
        auto* flag = new QLabel(this);
        flag->setObjectName(QStringLiteral("tileFlag"));
        flag->setFont(icons::emojiFont(20));
        flag->setStyleSheet(QStringLiteral("background: transparent;"));
        trailing_->addWidget(flag);
        return flag;
    }

protected:
    // QAbstractButton leaves paintEvent pure, so the tile must supply one. It paints only a
    // translucent highlight while the pointer is over it or it is held down; the child labels
    // paint themselves.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse() && !isDown()) return;
        QPainter painter(this);
        painter.fillRect(rect(), ZODATheme::white10);
    }
    // Hovering changes nothing that Qt repaints on its own here, so the tile asks for a repaint to
    // show the highlight.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    // Repaints so the hover highlight goes away once the pointer leaves.
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QLabel* title_;
    QLabel* subtitle_;
    QHBoxLayout* trailing_;
};

// A one-pixel hairline placed between groups of tiles.
QWidget* divider(QWidget* parent) {
    QWidget* line = filledBox(QStringLiteral("divider"), ZODATheme::hairline, parent);
    line->setFixedHeight(1);
    return line;
}

// The content of a bottom sheet: a bold title over its rows.
QWidget* sheetContent(const QString& name, const QString& title, QVBoxLayout** rows) {
    // The sheet is made without a parent and returned to the sheet builder. Through rows the
    // caller receives the same column that holds the heading, so every row it adds stands below
    // the title.
    auto* sheet = new QWidget();
    sheet->setObjectName(name);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 24);
    column->setSpacing(12);
    QLabel* heading =
        coloredLabel(title, themeTextFont(20, QFont::Bold), ZODATheme::primaryText, sheet);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    column->addWidget(heading);
    *rows = column;
    return sheet;
}

// Shared by all three sheets: rounded top corners and isScrollControlled set.
BottomSheetOptions sheetOptions() {
    BottomSheetOptions options;
    options.topCornerRadius = 20;
    options.isScrollControlled = true;
    return options;
}

// findChild searches all descendants by object name and returns nullptr when none matches, so
// callers must allow for a missing tile.
SettingsTile* tileNamed(const QWidget* screen, const QString& name) {
    return screen->findChild<SettingsTile*>(name);
}

}  // namespace

// A fixed list, shown one entry per line in the About dialog's licence area.
QList<SettingsScreen::Licence> SettingsScreen::licences() {
    return {
        {QStringLiteral("Qt 6 (Core, Gui, Widgets, Network, Concurrent, WebChannel)"),
         QStringLiteral("GNU LGPL version 3")},
        {QStringLiteral("Qt WebEngine"), QStringLiteral("GNU LGPL version 3")},
        {QStringLiteral("Chromium (in Qt WebEngine)"),
         QStringLiteral("BSD 3-Clause and the licences of its third-party parts")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT")},
        {QStringLiteral("SQLite"), QStringLiteral("Public domain")},
        {QStringLiteral("libzip"), QStringLiteral("BSD 3-Clause")},
        {QStringLiteral("zlib (through libzip)"), QStringLiteral("zlib licence")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD 3-Clause")},
        {QStringLiteral("Material Icons font"), QStringLiteral("Apache License 2.0")},
        {QStringLiteral("Noto Color Emoji font"), QStringLiteral("SIL Open Font License 1.1")},
        {QStringLiteral("Manrope font"), QStringLiteral("SIL Open Font License 1.1")},
        {QStringLiteral("Space Grotesk font"), QStringLiteral("SIL Open Font License 1.1")},
    };
}

// locale_ may be null when no LocaleProvider is in scope; each use below checks it first.
SettingsScreen::SettingsScreen(QWidget* parent)
    : QWidget(parent), locale_(AppScope::read<LocaleProvider>()) {
    setObjectName(QStringLiteral("SettingsScreen"));
    fillBackground(this, ZODATheme::pageBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("settingsRows"));
    list_ = new QVBoxLayout(body);
    list_->setContentsMargins(0, 8, 0, 24);
    list_->setSpacing(0);
    scroll->setWidget(body);
    // With the viewport unfilled and the area styled transparent, the page background painted by
    // fillBackground shows behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // The tiles must exist before updateTexts runs, because it finds them by name and skips any it
    // cannot find.
    buildList();

    // Without a provider nothing signals a language change, and the texts change only through
    // changeEvent.
    if (locale_) connect(locale_, &ChangeNotifier::changed, this, &SettingsScreen::updateTexts);
    updateTexts();
    // Runs in the background; until it finishes, the subtitles reflect the fields' initial values,
    // and it calls updateTexts again once it is done.
    startWithoutWaiting(_loadSettings());
}

// The back button starts hidden; showEvent decides each time the screen is shown whether it can be
// used.
QWidget* SettingsScreen::buildAppBar() {
    QWidget* bar = filledBox(QStringLiteral("settingsAppBar"), ZODATheme::secondSurface, this);
    bar->setMinimumHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 16, 4);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("back"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setIcon(icons::icon(icons::codePoint(u"arrow_back"), ZODATheme::primaryText, 24));
    back->setIconSize(QSize(24, 24));
    back->setVisible(false);
    connect(back, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at tap time, so the button works wherever the screen is
        // placed, and a tap does nothing when there is none.
        if (Navigator* navigator = Navigator::of(this)) navigator->maybePop();
    });
    back_ = back;
    row->addWidget(back);
    title_ = new QLabel(bar);
    title_->setObjectName(QStringLiteral("settingsTitle"));
    ZODATheme::setRole(title_, ThemeRole::appBarTitle);
    row->addWidget(title_, 1);
    return bar;
}

// Every heading is kept in headings_; updateTexts sets text only on the first one, so the later
// headings keep their fixed English words.
QWidget* SettingsScreen::_buildHeading(const QString& text) {
    QLabel* heading =
        coloredLabel(text, themeTextFont(12, QFont::DemiBold, 1.2), ZODATheme::mutedText, this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setContentsMargins(16, 20, 16, 8);
    // "BROWSER" is Latin whatever the language: it starts where the reading direction starts.
    alignToReadingSide(heading);
    headings_ << heading;
    return heading;
}

// The order of the addWidget calls is the order on screen. Each tile's object name is the key that
// updateTexts, tile, tileTitle and tileSubtitle use, so renaming one means changing the name in
// those lookups too.
void SettingsScreen::buildList() {
    const QColor navy = ZODATheme::brandNavy;
    const auto addTile = [this](const QString& name, const char16_t* icon, const QColor& color,
                                bool inBox, std::function<void()> onTap) {
        auto* tile = new SettingsTile(name, icon, color, inBox, this);
        connect(tile, &QAbstractButton::clicked, this, std::move(onTap));
        list_->addWidget(tile);
        return tile;
    };
    // Returns a tap handler rather than pushing at once; the navigator is found only when the tile
    // is tapped.
    const auto open = [this](const QString& route) {
        return [this, route] {
            if (Navigator* navigator = Navigator::of(this)) navigator->pushNamed(route);
        };
    };

    // Built empty; updateTexts gives it the localised "general" text in upper case.
    list_->addWidget(_buildHeading(QString()));
    addTile(QStringLiteral("bookmarks"), u"bookmark", navy, false,
            open(QStringLiteral("/bookmarks")))
        ->addArrow();
    list_->addWidget(divider(this));
    addTile(QStringLiteral("downloads"), u"download", navy, false, [this] {
        // Each tap pushes a new DownloadsScreen instance.
        if (Navigator* navigator = Navigator::of(this)) navigator->push(new DownloadsScreen());
    })->addArrow();
    list_->addWidget(divider(this));
    SettingsTile* language = addTile(QStringLiteral("language"), u"language", navy, false,
                                     [this] { _showLanguageSelector(); });
    language->addFlag();
    language->addArrow();
    list_->addWidget(divider(this));
    list_->addWidget(_buildHeading(QStringLiteral("BROWSER")));
    addTile(QStringLiteral("privacy"), u"privacy_tip", navy, false, [this] {
        _showPrivacySettings();
    })->addArrow();
    addTile(QStringLiteral("appearance"), u"palette", navy, false, [this] {
        _showAppearanceSettings();
    })->addArrow();
    list_->addWidget(divider(this));
    list_->addWidget(_buildHeading(QStringLiteral("SUPPORT")));
    addTile(QStringLiteral("feedback"), u"feedback", navy, true, open(QStringLiteral("/feedback")))
        ->addArrow();
    // The About tile gets no arrow, since it opens a dialog in place instead of a page.
    addTile(QStringLiteral("about"), u"info", kInfoGrey, false, [this] { _showAboutDialog(); });
    // The stretch keeps the tiles packed at the top when the list is shorter than the view.
    list_->addStretch(1);
}

// Falls back to English texts and, with no provider, to the first supported locale. Only the
// titles are localised; the subtitles are fixed English apart from the language name and the theme
// line. For example, with _theme "dark" the appearance subtitle is t.theme() + ": " +
// t.darkMode(). Names that match no tile are skipped.
void SettingsScreen::updateTexts() {
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
    title_->setText(t.settings());
    if (!headings_.isEmpty()) headings_.first()->setText(t.general().toUpper());
    const LocaleInfo& language =
        locale_ ? locale_->currentLocaleInfo() : LocaleProvider::supportedLocales().first();
    const auto set = [this](const QString& name, const QString& title, const QString& subtitle) {
        if (SettingsTile* tile = tileNamed(this, name)) tile->setTexts(title, subtitle);
    };
    set(QStringLiteral("bookmarks"), t.bookmarks(), QStringLiteral("View and manage saved pages"));
    set(QStringLiteral("downloads"), t.downloads(), QStringLiteral("Manage downloaded files"));
    set(QStringLiteral("language"), t.language(), language.nativeName);
    if (SettingsTile* tile = tileNamed(this, QStringLiteral("language")))
        if (auto* flag = tile->findChild<QLabel*>(QStringLiteral("tileFlag")))
            flag->setText(language.flag);
    set(QStringLiteral("privacy"), t.privacyAndSecurity(),
        _doNotTrack ? QStringLiteral("Do Not Track enabled")
                    : QStringLiteral("Standard protection"));
    set(QStringLiteral("appearance"), t.appearance(),
        t.theme() + QStringLiteral(": ") + (_theme == kDark ? t.darkMode() : t.lightMode()));
    set(QStringLiteral("feedback"), t.sendFeedback(),
        QStringLiteral("Help us improve ZODA Browser"));
    set(QStringLiteral("about"), t.about() + QStringLiteral(" ZODA Browser"), versionText);
}

// Refreshes after a locale change or a move under a new parent, the two cases after which
// ofOrEnglish(this) is asked again.
void SettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        updateTexts();
}

// The back button shows only when a navigator exists, this screen is one of its pages, and it can
// pop. A screen embedded outside the page stack therefore never shows it.
void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    back_->setVisible(navigator && navigator->pages().contains(this) && navigator->canPop());
}

// Returns nullptr for an unknown name, and tileTitle and tileSubtitle below return an empty
// string.
QAbstractButton* SettingsScreen::tile(const QString& name) const {
    return tileNamed(this, name);
}

QString SettingsScreen::tileTitle(const QString& name) const {
    const SettingsTile* found = tileNamed(this, name);
    return found ? found->title() : QString();
}

QString SettingsScreen::tileSubtitle(const QString& name) const {
    const SettingsTile* found = tileNamed(this, name);
    return found ? found->subtitle() : QString();
}

// Missing keys take the defaults: pop-up blocking on, Do Not Track at
// DoNotTrackService::defaultValue, form data saving on, theme "dark". loaded_ is set before
// updateTexts and the signal, so a listener of settingsLoaded already sees the loaded state.
QCoro::Task<> SettingsScreen::_loadSettings() {
    SharedPreferences* preferences = co_await SharedPreferences::getInstance();
    _blockPopups = preferences->getBool(blockPopupsKey).value_or(true);
    _doNotTrack = preferences->getBool(doNotTrackKey).value_or(DoNotTrackService::defaultValue);
    _saveFormData = preferences->getBool(saveFormDataKey).value_or(true);
    _theme = preferences->getString(themeKey).value_or(kDark);
    loaded_ = true;
    updateTexts();
    emit settingsLoaded();
}

// Only bool and QString values are written; a value of any other type is passed over without being
// stored.
void SettingsScreen::_saveSetting(const QString& key, const QVariant& value) {
    // Started in the order of the changes; the store writes each before the next begins.
    const auto save = [](QString key, QVariant value) -> QCoro::Task<> {
        SharedPreferences* preferences = co_await SharedPreferences::getInstance();
        if (value.typeId() == QMetaType::Bool)
            co_await preferences->setBool(key, value.toBool());
        else if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            co_await preferences->setString(key, text);
        }
    };
    startWithoutWaiting(save(key, value));
}

// An unknown key changes no field but is still saved and still refreshes the texts. The order
// matters: the field changes first, so the privacy subtitle read by updateTexts already shows the
// new value.
void SettingsScreen::setSwitch(const QString& key, bool value) {
    if (key == blockPopupsKey)
        _blockPopups = value;
    else if (key == doNotTrackKey)
        _doNotTrack = value;
    else if (key == saveFormDataKey)
        _saveFormData = value;
    updateTexts();
    _saveSetting(key, value);
    // The tab views follow the switch from their next request on.
    if (key == doNotTrackKey) DoNotTrackService::apply(value);
}

// The builder holds only a QPointer to the screen. With no provider, current stays empty and no
// entry is marked. Each entry shows the flag, the native name (bold and navy when selected), the
// English name, and a check on the current one.
void SettingsScreen::_showLanguageSelector() {
    const QPointer<SettingsScreen> self(this);
    openBottomSheet(
        this,
        [self]() -> QWidget* {
            const AppLocalizations& t = AppLocalizations::ofOrEnglish(self);
            QVBoxLayout* rows = nullptr;
            QWidget* sheet =
                sheetContent(QStringLiteral("languageSheet"), t.selectLanguage(), &rows);
            const QString current = self && self->locale_
                                        ? self->locale_->currentLocaleInfo().languageCode()
                                        : QString();
            for (const LocaleInfo& info : LocaleProvider::supportedLocales()) {
                const bool selected = info.languageCode() == current;
                auto* entry = new QPushButton(sheet);
                entry->setObjectName(QStringLiteral("language_") + info.languageCode());
                entry->setFlat(true);
                entry->setCursor(Qt::PointingHandCursor);
                entry->setMinimumHeight(48);
                entry->setStyleSheet(
                    QStringLiteral("QPushButton { text-align: left; border: none; }"));
                auto* line = new QHBoxLayout(entry);
                line->setContentsMargins(8, 4, 8, 4);
                line->setSpacing(12);
                auto* flag = new QLabel(info.flag, entry);
                flag->setFont(icons::emojiFont(24));
                line->addWidget(flag);
                auto* names = new QVBoxLayout();
                names->setSpacing(0);
                QLabel* native = coloredLabel(
                    info.nativeName, themeTextFont(15, selected ? QFont::Bold : QFont::Normal),
                    selected ? ZODATheme::brandNavy : ZODATheme::primaryText, entry);
                native->setObjectName(QStringLiteral("nativeName"));
                QLabel* english = coloredLabel(info.englishName, themeTextFont(12, QFont::Normal),
                                               ZODATheme::mutedText, entry);
                for (QLabel* name : {native, english}) {
                    alignToReadingSide(name);
                    names->addWidget(name);
                }
                entry->setAccessibleName(info.nativeName + QStringLiteral(", ") + info.englishName);
                line->addLayout(names, 1);
                if (selected) line->addWidget(iconLabel(u"check", ZODATheme::brandNavy, 22, entry));
                // Copied out of info so the click handler holds its own QLocale and not a
                // reference into the loop.
                const QLocale locale = info.locale;
                // The entry is the connection's context, so the handler is disconnected when the
                // entry is destroyed.
                QObject::connect(entry, &QPushButton::clicked, entry, [self, entry, locale] {
                    // Setting the locale is awaited, and the sheet may be gone by then; the
                    // QPointer lets choose tell whether the entry still exists before closing the
                    // overlay.
                    const QPointer<QPushButton> tapped(entry);
                    auto choose = [](QPointer<SettingsScreen> screen, QPointer<QPushButton> tapped,
                                     QLocale locale) -> QCoro::Task<> {
                        if (!screen || !screen->locale_) co_return;
                        co_await screen->locale_->setLocale(locale);
                        // Closed only while it is still shown.
                        if (tapped) closeOverlay(tapped);
                    };
                    startWithoutWaiting(choose(self, tapped, locale));
                });
                rows->addWidget(entry);
            }
            return sheet;
        },
        sheetOptions());
}

// The switch values are read once, when the sheet is built; if the screen is gone by then, every
// switch starts off. A toggle calls setSwitch, which updates the field, the texts and the stored
// value.
void SettingsScreen::_showPrivacySettings() {
    const QPointer<SettingsScreen> self(this);
    openBottomSheet(
        this,
        [self]() -> QWidget* {
            const AppLocalizations& t = AppLocalizations::ofOrEnglish(self);
            QVBoxLayout* rows = nullptr;
            QWidget* sheet =
                sheetContent(QStringLiteral("privacySheet"), t.privacyAndSecurity(), &rows);
            struct Row {
                const char* name;
                QString title;
                QString subtitle;
                QString key;
                bool value;
            };
            const QList<Row> switches = {
                {"blockPopupsSwitch", QStringLiteral("Block Pop-ups"),
                 QStringLiteral("Prevent unwanted pop-up windows"), blockPopupsKey,
                 self && self->_blockPopups},
                {"doNotTrackSwitch", QStringLiteral("Do Not Track"),
                 QStringLiteral("Request websites not to track you"), doNotTrackKey,
                 self && self->_doNotTrack},
                {"saveFormDataSwitch", QStringLiteral("Save Form Data"),
                 QStringLiteral("Remember form inputs for autofill"), saveFormDataKey,
                 self && self->_saveFormData},
            };
            for (const Row& row : switches) {
                auto* line = new QWidget(sheet);
                auto* layout = new QHBoxLayout(line);
                layout->setContentsMargins(0, 4, 0, 4);
                auto* texts = new QVBoxLayout();
                texts->setSpacing(2);
                for (QLabel* text : {coloredLabel(row.title, themeTextFont(15, QFont::Medium),
                                                  ZODATheme::primaryText, line),
                                     coloredLabel(row.subtitle, themeTextFont(12, QFont::Normal),
                                                  ZODATheme::mutedText, line)}) {
                    alignToReadingSide(text);
                    texts->addWidget(text);
                }
                layout->addLayout(texts, 1);
                auto* toggle = new ToggleSwitch(ZODATheme::brandNavy, line);
                toggle->setObjectName(QString::fromLatin1(row.name));
                toggle->setAccessibleName(row.title);
                // The state is set before the toggled handler is connected, so building the sheet
                // triggers no save.
                toggle->setChecked(row.value);
                const QString key = row.key;
                QObject::connect(toggle, &QAbstractButton::toggled, toggle, [self, key](bool on) {
                    if (self) self->setSwitch(key, on);
                });
                layout->addWidget(toggle);
                rows->addWidget(line);
            }
            return sheet;
        },
        sheetOptions());
}

// Builds two checkable cards, dark and light, marking the one equal to _theme with a navy border
// and tint. A click calls setTheme, which replaces this whole widget, so the cards never have to
// update their own look.
QWidget* SettingsScreen::buildAppearanceCards(QWidget* sheet) {
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
    auto* cards = new QWidget(sheet);
    cards->setObjectName(QStringLiteral("appearanceCards"));
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    struct Card {
        const char* name;
        const char16_t* icon;
        QString label;
        QString theme;
    };
    for (const Card& card : {Card{"darkCard", u"dark_mode", t.darkMode(), kDark},
                             Card{"lightCard", u"light_mode", t.lightMode(), kLight}}) {
        const bool selected = _theme == card.theme;
        auto* button = new QPushButton(cards);
        button->setObjectName(QString::fromLatin1(card.name));
        button->setAccessibleName(card.label);
        button->setCheckable(true);
        button->setChecked(selected);
        button->setMinimumHeight(96);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            selected ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2; "
                                      "border-radius: 12px; }")
                           .arg(colorText(withAlpha(ZODATheme::brandNavy, 30)),
                                ZODATheme::brandNavy.name())
                     : QStringLiteral(
                           "QPushButton { background: %1; border: none; border-radius: 12px; }")
                           .arg(ZODATheme::firstSurface.name()));
        auto* column = new QVBoxLayout(button);
        const QColor ink = selected ? ZODATheme::brandNavy : ZODATheme::mutedText;
        column->addWidget(iconLabel(card.icon, ink, 32, button));
        QLabel* label =
            coloredLabel(card.label, themeTextFont(14, QFont::DemiBold),
                         selected ? ZODATheme::brandNavy : ZODATheme::primaryText, button);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        const QString theme = card.theme;
        connect(button, &QPushButton::clicked, this, [this, theme] { setTheme(theme); });
        row->addWidget(button, 1);
    }
    return cards;
}

// The cards are kept in appearanceCards_ so that setTheme can find the open sheet and rebuild them
// in place.
void SettingsScreen::_showAppearanceSettings() {
    const QPointer<SettingsScreen> self(this);
    openBottomSheet(
        this,
        [self]() -> QWidget* {
            const AppLocalizations& t = AppLocalizations::ofOrEnglish(self);
            QVBoxLayout* rows = nullptr;
            QWidget* sheet = sheetContent(QStringLiteral("appearanceSheet"), t.appearance(), &rows);
            rows->addWidget(coloredLabel(t.theme(), themeTextFont(13, QFont::Normal),
                                         ZODATheme::mutedText, sheet));
            if (self) {
                self->appearanceCards_ = self->buildAppearanceCards(sheet);
                rows->addWidget(self->appearanceCards_);
            }
            return sheet;
        },
        sheetOptions());
}

// For example, with "dark" current, tapping the light card sets _theme to "light", swaps in cards
// with the light one marked, changes the subtitle to the light mode text, saves "light", and shows
// the snack bar. Light is still stored even though the bar says it is not ready.
void SettingsScreen::setTheme(const QString& theme) {
    _theme = theme;
    if (appearanceCards_) {
        // The sheet stays open with the new choice marked.
        QWidget* sheet = appearanceCards_->parentWidget();
        auto* layout = qobject_cast<QVBoxLayout*>(sheet->layout());
        const QPointer<QWidget> old = appearanceCards_;
        appearanceCards_ = buildAppearanceCards(sheet);
        // replaceWidget puts the new cards at the old ones' place in the sheet's column, so the
        // layout order stays the same.
        if (layout) layout->replaceWidget(old, appearanceCards_);
        old->hide();
        // The old cards hold the button whose click is being handled, so they are hidden now and
        // deleted only once control has returned to the event loop.
        old->deleteLater();
    }
    updateTexts();
    _saveSetting(themeKey, theme);
    if (theme == kLight) {
        SnackBar bar;
        bar.text =
            AppLocalizations::ofOrEnglish(this).lightMode() + QStringLiteral(" coming soon!");
        bar.backgroundColor = ZODATheme::firstSurface;
        showSnackBar(this, bar);
    }
}

// The dialog shows the name, a fixed version label, the legal notice from the build settings and
// aboutText. A hidden licence area is revealed by "View licenses", which then hides itself; Close
// closes the overlay from its own button.
void SettingsScreen::_showAboutDialog() {
    const QPointer<SettingsScreen> self(this);
    openDialog(this, [self]() -> QWidget* {
        QWidget* dialog =
            filledBox(QStringLiteral("aboutDialog"), ZODATheme::firstSurface, nullptr, 16);
        // Wide enough for the licence lines; a narrow window still bounds it.
        dialog->setMinimumWidth(400);
        dialog->setMaximumWidth(420);
        auto* column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 24, 24, 16);
        column->setSpacing(4);
        QLabel* name = coloredLabel(QStringLiteral("ZODA"), themeTextFont(22, QFont::Bold),
                                    ZODATheme::primaryText, dialog);
        name->setObjectName(QStringLiteral("aboutName"));
        column->addWidget(name);
        QLabel* version = coloredLabel(QStringLiteral("1.0.0"), themeTextFont(14, QFont::Normal),
                                       ZODATheme::secondaryText, dialog);
        version->setObjectName(QStringLiteral("aboutVersion"));
        column->addWidget(version);
        QLabel* legal =
            coloredLabel(settings::value("ZODA_LEGAL_NOTICE"), themeTextFont(12, QFont::Normal),
                         ZODATheme::mutedText, dialog);
        legal->setObjectName(QStringLiteral("aboutLegal"));
        legal->setWordWrap(true);
        column->addWidget(legal);
        column->addSpacing(16);
        QLabel* text = coloredLabel(aboutText, themeTextFont(14, QFont::Normal),
                                    ZODATheme::primaryText, dialog);
        text->setObjectName(QStringLiteral("aboutText"));
        text->setWordWrap(true);
        column->addWidget(text);
        column->addSpacing(12);

        // The licences page replaces the About content inside the same dialog.
        auto* licenceList = new QWidget(dialog);
        licenceList->setObjectName(QStringLiteral("licences"));
        auto* licenceRows = new QVBoxLayout(licenceList);
        licenceRows->setContentsMargins(0, 0, 0, 0);
        for (const Licence& entry : licences()) {
            // The names and licences are HTML-escaped because the label renders rich text, so
            // characters such as < or & stay literal.
            QLabel* line = coloredLabel(
                QStringLiteral("<b>%1</b><br>%2")
                    .arg(entry.library.toHtmlEscaped(), entry.licence.toHtmlEscaped()),
                themeTextFont(12, QFont::Normal), ZODATheme::secondaryText, licenceList);
            line->setTextFormat(Qt::RichText);
            line->setWordWrap(true);
            licenceRows->addWidget(line);
        }
        // The whole list scrolls inside the dialog when the window is short.
        auto* licenceArea = new QScrollArea(dialog);
        licenceArea->setObjectName(QStringLiteral("licenceArea"));
        licenceArea->setFrameShape(QFrame::NoFrame);
        licenceArea->setWidgetResizable(true);
        licenceArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        licenceArea->setStyleSheet(QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        licenceArea->setWidget(licenceList);
        licenceArea->viewport()->setAutoFillBackground(false);
        licenceArea->hide();
        column->addWidget(licenceArea, 1);

        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto* showLicences = new QPushButton(QStringLiteral("View licenses"), dialog);
        showLicences->setObjectName(QStringLiteral("viewLicenses"));
        showLicences->setFlat(true);
        QObject::connect(
            showLicences, &QPushButton::clicked, licenceArea,
            [licenceArea, licenceList, showLicences] {
                // As tall as the whole list, as far as the window lets it.
                licenceArea->setMinimumHeight(qMin(licenceList->sizeHint().height(), 360));
                licenceArea->show();
                showLicences->hide();
            });
        buttons->addWidget(showLicences);
        auto* close = new QPushButton(QStringLiteral("Close"), dialog);
        close->setObjectName(QStringLiteral("closeAbout"));
        close->setFlat(true);
        QObject::connect(close, &QPushButton::clicked, close, [close] { closeOverlay(close); });
        buttons->addWidget(close);
        column->addLayout(buttons);
        return dialog;
    });
}

}  // namespace zoda
