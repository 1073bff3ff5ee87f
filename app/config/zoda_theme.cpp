/*
 * Builds the application's single dark ThemeData from the palette in the header and installs it on
 * an application or a widget tree. Each applyTo registers the fonts locally, applies the theme,
 * then subscribes the target once to ZODAFonts::changed, so weights that arrive later trigger a
 * FontChange relayout of the widgets it covers. The shapes are function-local statics, so every
 * ThemeData that darkTheme() returns points at the same shape objects. setRole and setTextStyle
 * tag a widget with a dynamic property and repolish it, so rules keyed on that property take
 * effect.
 */
#include "zoda_theme.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <functional>

#include "zoda_fonts.h"
#include "zoda_icons.h"

namespace zoda {

namespace {

// This dynamic property marks an object that already follows font changes, so repeated applyTo
// calls do not add duplicate connections.
constexpr char kFollowsFontsProperty[] = "_zodaThemeFollowsFonts";

ThemeShape rounded(qreal radius, qreal borderWidth = 0, QColor borderColor = QColor()) {
    ThemeShape s;
    s.kind = ThemeShape::Kind::roundedRectangle;
    s.radius = radius;
    s.borderWidth = borderWidth;
    s.borderColor = borderColor;
    return s;
}

ThemeShape outline(qreal radius, qreal borderWidth = 0, QColor borderColor = QColor()) {
    // The field setup is shared with rounded(); only the kind changes.
    ThemeShape s = rounded(radius, borderWidth, borderColor);
    s.kind = ThemeShape::Kind::outline;
    return s;
}

TextStyle style(int pixelSize, int weight, QColor color) {
    TextStyle s;
    s.pixelSize = pixelSize;
    s.weight = weight;
    s.color = color;
    return s;
}

// New weights of the text font: widgets measure and draw their text again.
void refreshText(const QList<QWidget*>& widgets) {
    for (QWidget* w : widgets) {
        // Sending FontChange synchronously lets each widget react as if its font had changed, so
        // its text is measured again. updateGeometry then asks layouts for new size hints, and
        // update() schedules a repaint.
        QEvent change(QEvent::FontChange);
        QCoreApplication::sendEvent(w, &change);
        w->updateGeometry();
        w->update();
    }
}

void followFonts(QObject* target, std::function<QList<QWidget*>()> widgets) {
    // A target is connected only once; a second call keeps the first connection, even when it
    // passes a different widget function.
    if (target->property(kFollowsFontsProperty).toBool()) return;
    target->setProperty(kFollowsFontsProperty, true);
    // The connection's context is target, so the connection ends when target is destroyed. The
    // widget list is computed anew at each signal, which picks up widgets created after applyTo.
    QObject::connect(ZODAFonts::instance(), &ZODAFonts::changed, target,
                     [widgets = std::move(widgets)] { refreshText(widgets()); });
}

void loadFonts() {
    // loadLocal() does no network work; weights fetched later reach the widgets through changed().
    ZODAFonts::instance()->loadLocal();
    icons::ensureLoaded();
}

}  // namespace

// The shape is built on first use and never rebuilt, so any ThemeData can hold a plain pointer to
// it for the life of the process.
const ThemeShape& ZODATheme::_cardShape() {
    static const ThemeShape shape = rounded(24, 1, hairline);
    return shape;
}

const ThemeShape& ZODATheme::_buttonShape() {
    static const ThemeShape shape = rounded(16);
    return shape;
}

const ThemeShape& ZODATheme::_dialogShape() {
    static const ThemeShape shape = rounded(24);
    return shape;
}

const ThemeShape& ZODATheme::_inputBorder() {
    static const ThemeShape shape = outline(24);
    return shape;
}

const ThemeShape& ZODATheme::_inputEnabledBorder() {
    static const ThemeShape shape = outline(24, 1, hairline);
    return shape;
}

const ThemeShape& ZODATheme::_inputFocusedBorder() {
    static const ThemeShape shape = outline(24, 2, gold);
    return shape;
}

ThemeData ZODATheme::darkTheme() {
    ThemeData t;
    t.useMaterial3 = true;
    t.brightness = Brightness::dark;
    t.scaffoldBackgroundColor = pageBackground;
    t.primaryColor = brandNavy;

    ColorScheme& c = t.colorScheme;
    c.brightness = Brightness::dark;
    c.primary = gold;
    c.onPrimary = deepNavy;
    c.secondary = secondaryBlue;
    c.onSecondary = primaryText;
    c.tertiary = tertiaryBlue;
    c.error = errorRed;
    c.onError = QColor(Qt::black);
    c.surface = secondSurface;
    c.onSurface = primaryText;
    c.background = argbColor(0xFF121212);
    c.onBackground = QColor(Qt::white);

    TextTheme& text = t.textTheme;
    text.displayLarge = style(32, 700, primaryText);
    text.displayMedium = style(28, 700, primaryText);
    text.headlineLarge = style(24, 600, primaryText);
    text.headlineMedium = style(20, 600, primaryText);
    text.titleLarge = style(18, 500, primaryText);
    text.titleMedium = style(16, 500, primaryText);
    text.bodyLarge = style(16, 400, primaryText);
    text.bodyMedium = style(14, 400, secondaryText);
    text.bodySmall = style(12, 400, mutedText);
    text.labelLarge = style(14, 600, primaryText);

    t.appBarTheme.backgroundColor = QColor(Qt::transparent);
    t.appBarTheme.elevation = 0;
    t.appBarTheme.iconColor = primaryText;
    t.appBarTheme.centerTitle = true;
    t.appBarTheme.titleTextStyle = style(18, 600, primaryText);

    t.cardTheme.color = firstSurface;
    t.cardTheme.elevation = 0;
    t.cardTheme.shape = &_cardShape();

    t.elevatedButtonTheme.backgroundColor = gold;
    t.elevatedButtonTheme.foregroundColor = deepNavy;
    t.elevatedButtonTheme.elevation = 0;
    t.elevatedButtonTheme.padding = QMargins(24, 16, 24, 16);
    t.elevatedButtonTheme.shape = &_buttonShape();
    t.elevatedButtonTheme.textStyle = style(16, 600, deepNavy);

    t.iconButtonTheme.foregroundColor = primaryText;
    t.iconButtonTheme.backgroundColor = white10;
    t.iconButtonTheme.shape = &_buttonShape();

    InputDecorationTheme& input = t.inputDecorationTheme;
    input.filled = true;
    input.fillColor = firstSurface;
    input.hintColor = mutedText;
    input.prefixIconColor = mutedText;
    input.suffixIconColor = mutedText;
    input.contentPadding = QMargins(16, 8, 16, 8);
    input.border = &_inputBorder();
    input.enabledBorder = &_inputEnabledBorder();
    input.focusedBorder = &_inputFocusedBorder();
    input.floatingLabelBehavior = InputDecorationTheme::FloatingLabel::automatic;
    input.floatingLabelAlignment = Qt::AlignLeading;
    input.isDense = false;

    t.bottomNavigationBarTheme.backgroundColor = firstSurface;
    t.bottomNavigationBarTheme.elevation = 0;
    t.bottomNavigationBarTheme.selectedItemColor = gold;
    t.bottomNavigationBarTheme.unselectedItemColor = mutedText;
    t.bottomNavigationBarTheme.fixed = true;

    t.drawerTheme.backgroundColor = secondSurface;
    t.drawerTheme.endCornerRadius = 24;

    t.snackBarTheme.backgroundColor = firstSurface;
    t.snackBarTheme.contentTextColor = primaryText;
    t.snackBarTheme.shape = &_buttonShape();
    t.snackBarTheme.floating = true;

    t.dialogTheme.backgroundColor = secondSurface;
    t.dialogTheme.shape = &_dialogShape();

    t.progressIndicatorTheme.color = gold;
    t.progressIndicatorTheme.linearTrackColor = firstSurface;
    return t;
}

void ZODATheme::applyTo(QApplication* app) {
    if (!app) return;
    loadFonts();
    darkTheme().applyTo(app);
    // allWidgets() is evaluated at each font change, so windows opened after applyTo are refreshed
    // too.
    followFonts(app, [] { return QApplication::allWidgets(); });
}

void ZODATheme::applyTo(QWidget* root) {
    if (!root) return;
    loadFonts();
    darkTheme().applyTo(root);
    // The guard makes the callback yield an empty list if root has already been deleted.
    QPointer<QWidget> guard(root);
    followFonts(root, [guard] {
        QList<QWidget*> list;
        if (!guard) return list;
        // Root itself and every descendant that exists when the signal fires are refreshed.
        list << guard.data() << guard->findChildren<QWidget*>();
        return list;
    });
}

void ZODATheme::setRole(QWidget* widget, ThemeRole role) {
    if (!widget) return;
    widget->setProperty(kThemeRoleProperty, themeRoleKey(role));
    // A plain QWidget draws a style-sheet background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // Unpolishing and then polishing makes the style re-evaluate property selectors; without this,
    // a new property value is ignored until the widget is next polished.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void ZODATheme::setTextStyle(QWidget* widget, TextStyleName name) {
    if (!widget) return;
    // The property holds the key string that TextTheme::key gives for name, which style rules can
    // select on.
    widget->setProperty(kTextStyleProperty, TextTheme::key(name));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace zoda
