/*
 * Turns a ThemeData into its Qt Widgets form: palette() maps colour-scheme and component colours
 * onto palette roles, defaultFont() takes the body-medium style, and styleSheet() builds one sheet
 * string from small helpers that format colours, pixel lengths, role selectors and declaration
 * blocks. The two applyTo overloads compute all three on every call and install only those that
 * differ from what the application or widget already has; the application overload also switches
 * to the Fusion style once per application. palette() dereferences the card shape, and
 * styleSheet() also dereferences the button, icon, input border, dialog and snack-bar shapes, so
 * all of these must be set before either is called.
 */
#include "theme_data.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "theme_roles.h"

namespace zoda {

namespace {

// Opaque colours become #rrggbb and any other alpha becomes #aarrggbb with alpha first; for
// example, white at alpha 128 gives #80ffffff.
QString css(const QColor& c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// QString::number drops a zero fraction, so 24.0 gives "24px" and 1.5 gives "1.5px".
QString px(qreal value) {
    return QString::number(value) + QStringLiteral("px");
}

// Scales the colour's existing alpha rather than replacing it: an opaque colour at 0.38 ends with
// alphaF 0.38, while one already at 0.5 ends at 0.19.
QColor withAlpha(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// base with layer laid over it at opacity: the hover and pressed state layers.
QColor over(const QColor& base, const QColor& layer, qreal opacity) {
    // The coverage is the layer's own alpha times opacity, each channel is a linear blend, and the
    // result keeps the base's alpha. For example, a black base under opaque white at opacity 0.08
    // gives a = 0.08 and channels of 0.08, about 20 of 255.
    const qreal a = layer.alphaF() * opacity;
    return QColor::fromRgbF(base.redF() * (1 - a) + layer.redF() * a,
                            base.greenF() * (1 - a) + layer.greenF() * a,
                            base.blueF() * (1 - a) + layer.blueF() * a, base.alphaF());
}

// Each declaration goes on its own indented line ending in a semicolon; for example,
// block("QMenu", {"a: b", "c: d"}) gives "QMenu {", "    a: b;", "    c: d;", "}" on four lines.
QString block(const QString& selector, const QStringList& declarations) {
    return selector + QStringLiteral(" {\n    ") + declarations.join(QStringLiteral(";\n    ")) +
           QStringLiteral(";\n}\n");
}

// Matches any widget whose kThemeRoleProperty equals the role's key, as in *[zodaRole="card"];
// callers cut off the leading * with mid(1) to tie the selector to one class.
QString role(ThemeRole r) {
    return QStringLiteral("*[%1=\"%2\"]").arg(QLatin1String(kThemeRoleProperty), themeRoleKey(r));
}

// Only size and weight are set here; no family is written, and colour is added by textOf for the
// rules that want it.
QStringList fontOf(const TextStyle& style) {
    return {QStringLiteral("font-size: ") + px(style.pixelSize),
            QStringLiteral("font-weight: ") + QString::number(style.weight)};
}

QStringList textOf(const TextStyle& style) {
    return fontOf(style) << QStringLiteral("color: ") + css(style.color);
}

// A border line and the padding inside it that keeps the content at the same place whatever
// the line's width: the content spacing is measured from the field's outer edge.
QStringList outlineOf(const ThemeShape& shape, const QMargins& content) {
    // The line width is rounded to whole pixels and subtracted from each side of the content
    // spacing, clamped at zero. For example, spacing 16 gives padding 15 with a 1-pixel line, 14
    // with a 2-pixel focused line and 16 with no line, so the text does not shift between states.
    const int w = qRound(shape.borderWidth);
    QStringList d;
    d << (w > 0 ? QStringLiteral("border: %1px solid %2").arg(w).arg(css(shape.borderColor))
                : QStringLiteral("border: none"));
    d << QStringLiteral("border-radius: ") + px(shape.radius);
    d << QStringLiteral("padding: %1px %2px %3px %4px")
             .arg(std::max(0, content.top() - w))
             .arg(std::max(0, content.right() - w))
             .arg(std::max(0, content.bottom() - w))
             .arg(std::max(0, content.left() - w));
    return d;
}

}  // namespace

QPalette ThemeData::palette() const {
    const ColorScheme& s = colorScheme;
    QPalette p;
    // Setting a role without a colour group sets it in the active, inactive and disabled groups
    // alike, so the disabled overrides below must come after these calls or they would be
    // overwritten.
    auto all = [&p](QPalette::ColorRole r, const QColor& c) { p.setColor(r, c); };
    all(QPalette::Window, scaffoldBackgroundColor);
    all(QPalette::WindowText, s.onSurface);
    all(QPalette::Base, inputDecorationTheme.fillColor);
    all(QPalette::AlternateBase, s.surface);
    all(QPalette::Text, s.onSurface);
    all(QPalette::PlaceholderText, inputDecorationTheme.hintColor);
    all(QPalette::Button, s.surface);
    all(QPalette::ButtonText, s.onSurface);
    all(QPalette::BrightText, s.onBackground);
    all(QPalette::Highlight, s.primary);
    all(QPalette::HighlightedText, s.onPrimary);
    all(QPalette::Link, s.primary);
    all(QPalette::LinkVisited, s.secondary);
    all(QPalette::ToolTipBase, dialogTheme.backgroundColor);
    all(QPalette::ToolTipText, s.onSurface);
    // The bevel shades the style derives frames from.
    all(QPalette::Light, s.surface.lighter(160));
    all(QPalette::Midlight, s.surface.lighter(130));
    // With opacity 1 the card hairline is blended over the page background by the hairline's own
    // alpha, giving a frame midtone that keeps the page background's alpha.
    all(QPalette::Mid, over(scaffoldBackgroundColor, cardTheme.shape->borderColor, 1));
    all(QPalette::Dark, scaffoldBackgroundColor.darker(150));
    all(QPalette::Shadow, Qt::black);
    // Disabled content: the on-surface colour at 38 %, as the component style does by default.
    const QColor disabled = withAlpha(s.onSurface, 0.38);
    for (auto r :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        p.setColor(QPalette::Disabled, r, disabled);
    }
    // The disabled selection background is a 12 % wash of on-surface, the same wash the style
    // sheet uses for disabled raised-button fills.
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(s.onSurface, 0.12));
    return p;
}

QFont ThemeData::defaultFont() const {
    return textTheme.bodyMedium.font();
}

// Rules are appended in a fixed order: each component's plain rule first, then its hover, pressed
// and disabled variants, then the role rules, and last one rule per named text style.
QString ThemeData::styleSheet() const {
    const ColorScheme& s = colorScheme;
    const ElevatedButtonTheme& button = elevatedButtonTheme;
    const InputDecorationTheme& input = inputDecorationTheme;
    // The 38 % and 12 % on-surface washes serve for disabled text and fills throughout, and the
    // card outline colour doubles as the hairline for menus, tooltips, drop-down lists and scroll
    // thumbs.
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    const QColor disabledFill = withAlpha(s.onSurface, 0.12);
    const QColor hairline = cardTheme.shape->borderColor;
    const QColor white = s.onBackground;
    // Combo and spin boxes keep the style's own look: their buttons would cut into the
    // rounded outline, and a style sheet cannot draw their arrows without image files.
    const QString inputs = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit");
    // Appends the suffix to every selector in a list joined by ", ". For example,
    // "QPushButton:flat, QPushButton[zodaRole="textButton"]" with ":hover" gives
    // "QPushButton:flat:hover, QPushButton[zodaRole="textButton"]:hover". A list joined any other
    // way would only get the suffix on its last selector.
    auto each = [](const QString& selectors, const QString& suffix) {
        QStringList out;
        for (const QString& sel : selectors.split(QStringLiteral(", "))) out << sel + suffix;
        return out.join(QStringLiteral(", "));
    };

    QString out;

    // Pages and dialogs.
    out += block(QStringLiteral("QMainWindow"),
                 {QStringLiteral("background-color: ") + css(scaffoldBackgroundColor)});
    out += block(QStringLiteral("QDialog, QMessageBox"),
                 {QStringLiteral("background-color: ") + css(dialogTheme.backgroundColor)});

    // Raised buttons: the primary actions.
    out += block(QStringLiteral("QPushButton"),
                 QStringList{QStringLiteral("background-color: ") + css(button.backgroundColor),
                             QStringLiteral("color: ") + css(button.foregroundColor),
                             QStringLiteral("border: none"),
                             QStringLiteral("border-radius: ") + px(button.shape->radius),
                             QStringLiteral("padding: %1px %2px")
                                 .arg(button.padding.top())
                                 .arg(button.padding.left())} +
                     fontOf(button.textStyle));
    // Hover and pressed lay the button's foreground colour over its fill at 8 % and 12 %, so the
    // state layers follow each theme's own button colours.
    out += block(QStringLiteral("QPushButton:hover"),
                 {QStringLiteral("background-color: ") +
                  css(over(button.backgroundColor, button.foregroundColor, 0.08))});
    out += block(QStringLiteral("QPushButton:pressed"),
                 {QStringLiteral("background-color: ") +
                  css(over(button.backgroundColor, button.foregroundColor, 0.12))});
    // Raised-button padding above uses only the top and left margins, written as vertical then
    // horizontal; the bottom and right margins are not read.
    out += block(QStringLiteral("QPushButton:disabled"),
                 {QStringLiteral("background-color: ") + css(disabledFill),
                  QStringLiteral("color: ") + css(disabledText)});
    // Buttons without fill: secondary actions in dialogs and sheets.
    const QString textButtons =
        QStringLiteral("QPushButton:flat, QPushButton%1").arg(role(ThemeRole::textButton).mid(1));
    // Both selectors carry a pseudo-state or property, so they outrank the plain QPushButton rules
    // above and remove the raised fill and radius padding. mid(1) turns the role selector into
    // QPushButton[zodaRole="textButton"].
    out += block(textButtons,
                 {QStringLiteral("background-color: transparent"),
                  QStringLiteral("color: ") + css(s.primary), QStringLiteral("padding: 8px 12px")});
    out += block(each(textButtons, QStringLiteral(":hover")),
                 {QStringLiteral("background-color: ") + css(withAlpha(s.primary, 0.08))});
    out += block(each(textButtons, QStringLiteral(":pressed")),
                 {QStringLiteral("background-color: ") + css(withAlpha(s.primary, 0.12))});
    out += block(each(textButtons, QStringLiteral(":disabled")),
                 {QStringLiteral("background-color: transparent"),
                  QStringLiteral("color: ") + css(disabledText)});

    // Icon buttons.
    const IconButtonTheme& icon = iconButtonTheme;
    out += block(
        QStringLiteral("QToolButton"),
        {QStringLiteral("color: ") + css(icon.foregroundColor),
         QStringLiteral("background-color: ") + css(icon.backgroundColor),
         QStringLiteral("border: none"), QStringLiteral("border-radius: ") + px(icon.shape->radius),
         QStringLiteral("padding: 8px")});
    // Icon-button hover and pressed lay the on-background colour over the icon fill at 8 % and 12
    // %, independent of the icon colour.
    out += block(
        QStringLiteral("QToolButton:hover"),
        {QStringLiteral("background-color: ") + css(over(icon.backgroundColor, white, 0.08))});
    out += block(
        QStringLiteral("QToolButton:pressed"),
        {QStringLiteral("background-color: ") + css(over(icon.backgroundColor, white, 0.12))});
    out += block(QStringLiteral("QToolButton:disabled"),
                 {QStringLiteral("color: ") + css(disabledText)});

    // Input fields: filled, with a hairline outline that turns gold and thicker on focus and
    // goes away when the field is disabled.
    out +=
        block(inputs, QStringList{QStringLiteral("background-color: ") + css(input.fillColor),
                                  QStringLiteral("color: ") + css(s.onSurface),
                                  QStringLiteral("selection-background-color: ") + css(s.primary),
                                  QStringLiteral("selection-color: ") + css(s.onPrimary)} +
                          outlineOf(*input.enabledBorder, input.contentPadding) +
                          fontOf(textTheme.bodyLarge));
    // Not dense: at least the 48-pixel touch height, which makes the 24 radius a full round end.
    out += block(QStringLiteral("QLineEdit"),
                 {QStringLiteral("min-height: %1px")
                      .arg(48 - input.contentPadding.top() - input.contentPadding.bottom())});
    // On focus the outline and padding are rebuilt from the focused border, so a thicker line
    // takes its width out of the padding instead of moving the text. For the QLineEdit minimum
    // height above, 12-pixel top and bottom spacing gives 48 - 12 - 12 = 24.
    out += block(each(inputs, QStringLiteral(":focus")),
                 outlineOf(*input.focusedBorder, input.contentPadding));
    // Disabled fields take the default outline and the 38 % text colour; these rules and the focus
    // rules come after the plain field rule, so they replace its border and padding.
    out += block(each(inputs, QStringLiteral(":disabled")),
                 QStringList{QStringLiteral("color: ") + css(disabledText)} +
                     outlineOf(*input.border, input.contentPadding));
    // Read-only text views show text; they are no input fields.
    out += block(QStringLiteral("QTextEdit[readOnly=\"true\"], QPlainTextEdit[readOnly=\"true\"]"),
                 {QStringLiteral("background-color: transparent"), QStringLiteral("border: none"),
                  QStringLiteral("padding: 0px")});
    // Only the drop-down list of combo boxes is styled, to match menus: dialog surface, hairline
    // frame, and primaryColor as the selection background with on-surface text.
    out += block(
        QStringLiteral("QComboBox QAbstractItemView"),
        {QStringLiteral("background-color: ") + css(dialogTheme.backgroundColor),
         QStringLiteral("color: ") + css(s.onSurface),
         QStringLiteral("border: 1px solid ") + css(hairline),
         QStringLiteral("selection-background-color: ") + css(primaryColor),
         QStringLiteral("selection-color: ") + css(s.onSurface), QStringLiteral("outline: 0px")});

    // Lists.
    out += block(QStringLiteral("QListView, QTreeView, QTableView"),
                 {QStringLiteral("background-color: transparent"),
                  QStringLiteral("color: ") + css(s.onSurface), QStringLiteral("border: none"),
                  QStringLiteral("outline: 0px"),
                  QStringLiteral("alternate-background-color: ") + css(cardTheme.color),
                  QStringLiteral("selection-background-color: ") + css(primaryColor),
                  QStringLiteral("selection-color: ") + css(s.onSurface)});
    // List and tree rows lighten by a 5 % on-background wash on hover, and selected rows use
    // primaryColor with on-surface text, the same pair as the view's own selection colours.
    out += block(QStringLiteral("QListView::item:hover, QTreeView::item:hover"),
                 {QStringLiteral("background-color: ") + css(withAlpha(white, 0.05))});
    out += block(QStringLiteral("QListView::item:selected, QTreeView::item:selected"),
                 {QStringLiteral("background-color: ") + css(primaryColor),
                  QStringLiteral("color: ") + css(s.onSurface)});
    // Header sections sit on the surface colour and take their text colour from the body-small
    // style, not from on-surface.
    out += block(QStringLiteral("QHeaderView::section"),
                 {QStringLiteral("background-color: ") + css(s.surface),
                  QStringLiteral("color: ") + css(textTheme.bodySmall.color),
                  QStringLiteral("border: none"), QStringLiteral("padding: 6px 12px")});

    // Scroll bars: thin hairline thumbs on no track.
    out += block(QStringLiteral("QScrollBar:vertical"),
                 {QStringLiteral("background: transparent"), QStringLiteral("width: 10px"),
                  QStringLiteral("margin: 0px")});
    out += block(QStringLiteral("QScrollBar:horizontal"),
                 {QStringLiteral("background: transparent"), QStringLiteral("height: 10px"),
                  QStringLiteral("margin: 0px")});
    // The 2-pixel margin inside the 10-pixel bar leaves a 6-pixel thumb, which the 3-pixel radius
    // rounds into a full pill.
    out += block(QStringLiteral("QScrollBar::handle"),
                 {QStringLiteral("background-color: ") + css(hairline),
                  QStringLiteral("border-radius: 3px"), QStringLiteral("margin: 2px")});
    out +=
        block(QStringLiteral("QScrollBar::handle:vertical"), {QStringLiteral("min-height: 32px")});
    out +=
        block(QStringLiteral("QScrollBar::handle:horizontal"), {QStringLiteral("min-width: 32px")});
    out += block(QStringLiteral("QScrollBar::handle:hover"),
                 {QStringLiteral("background-color: ") + css(withAlpha(white, 0.33))});
    // Zero-sized line buttons hide the scroll arrows so the handle can travel the whole bar, and
    // the page areas are left unpainted so the track stays transparent.
    out += block(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
                 {QStringLiteral("width: 0px"), QStringLiteral("height: 0px"),
                  QStringLiteral("border: none"), QStringLiteral("background: none")});
    out += block(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"),
                 {QStringLiteral("background: none")});

    // Menus and tooltips float on the second surface.
    out += block(QStringLiteral("QMenu"),
                 {QStringLiteral("background-color: ") + css(dialogTheme.backgroundColor),
                  QStringLiteral("color: ") + css(s.onSurface),
                  QStringLiteral("border: 1px solid ") + css(hairline),
                  QStringLiteral("border-radius: 12px"), QStringLiteral("padding: 6px")});
    // Items sit inside the menu's 6-pixel padding with an 8-pixel radius, and the selected item
    // takes the icon-button fill.
    out += block(QStringLiteral("QMenu::item"), {QStringLiteral("background-color: transparent"),
                                                 QStringLiteral("padding: 8px 24px 8px 16px"),
                                                 QStringLiteral("border-radius: 8px")});
    out += block(QStringLiteral("QMenu::item:selected"),
                 {QStringLiteral("background-color: ") + css(icon.backgroundColor)});
    out += block(QStringLiteral("QMenu::item:disabled"),
                 {QStringLiteral("color: ") + css(textTheme.bodySmall.color)});
    out += block(QStringLiteral("QMenu::separator"),
                 {QStringLiteral("height: 1px"), QStringLiteral("background: ") + css(hairline),
                  QStringLiteral("margin: 6px 8px")});
    // The menu bar shows the window behind it and highlights the open item with the same
    // icon-button fill that menus use.
    out += block(QStringLiteral("QMenuBar"), {QStringLiteral("background-color: transparent"),
                                              QStringLiteral("color: ") + css(s.onSurface)});
    out += block(QStringLiteral("QMenuBar::item:selected"),
                 {QStringLiteral("background-color: ") + css(icon.backgroundColor)});
    // Tooltips share the menu surface and hairline, with a smaller radius and padding.
    out += block(QStringLiteral("QToolTip"),
                 {QStringLiteral("background-color: ") + css(dialogTheme.backgroundColor),
                  QStringLiteral("color: ") + css(s.onSurface),
                  QStringLiteral("border: 1px solid ") + css(hairline),
                  QStringLiteral("border-radius: 8px"), QStringLiteral("padding: 6px 10px")});

    // Progress indicators and sliders.
    const ProgressIndicatorTheme& progress = progressIndicatorTheme;
    // The track colour fills the whole bar and the chunk paints the done part in the indicator
    // colour; the same pair colours the slider groove below.
    out += block(QStringLiteral("QProgressBar"),
                 {QStringLiteral("background-color: ") + css(progress.linearTrackColor),
                  QStringLiteral("color: ") + css(s.onSurface), QStringLiteral("border: none"),
                  QStringLiteral("text-align: center")});
    out += block(QStringLiteral("QProgressBar::chunk"),
                 {QStringLiteral("background-color: ") + css(progress.color)});
    out += block(QStringLiteral("QSlider::groove:horizontal"),
                 {QStringLiteral("height: 4px"),
                  QStringLiteral("background: ") + css(progress.linearTrackColor),
                  QStringLiteral("border-radius: 2px")});
    out += block(QStringLiteral("QSlider::sub-page:horizontal"),
                 {QStringLiteral("background: ") + css(progress.color),
                  QStringLiteral("border-radius: 2px")});
    // The 16-pixel handle with a -6-pixel vertical margin overhangs the 4-pixel groove by 6 pixels
    // above and below (4 + 6 + 6 = 16), so it is centred on it, and the 8-pixel radius makes it a
    // circle.
    out += block(QStringLiteral("QSlider::handle:horizontal"),
                 {QStringLiteral("background: ") + css(progress.color),
                  QStringLiteral("width: 16px"), QStringLiteral("height: 16px"),
                  QStringLiteral("margin: -6px 0px"), QStringLiteral("border-radius: 8px")});

    // The component looks that widgets take by role.
    const ThemeShape& card = *cardTheme.shape;
    // Unlike outlineOf, this does not round the border width: 1.5 reaches the sheet as "1.5px",
    // and a width of 0 gives a "0px solid" border.
    out += block(
        role(ThemeRole::card),
        {QStringLiteral("background-color: ") + css(cardTheme.color),
         QStringLiteral("border: %1px solid %2").arg(card.borderWidth).arg(css(card.borderColor)),
         QStringLiteral("border-radius: ") + px(card.radius)});
    out += block(role(ThemeRole::dialog),
                 {QStringLiteral("background-color: ") + css(dialogTheme.backgroundColor),
                  QStringLiteral("border: none"),
                  QStringLiteral("border-radius: ") + px(dialogTheme.shape->radius)});
    // The leading corners are set to 0 explicitly, so only the trailing side takes the end radius.
    out +=
        block(role(ThemeRole::drawer),
              {QStringLiteral("background-color: ") + css(drawerTheme.backgroundColor),
               QStringLiteral("border: none"), QStringLiteral("border-top-left-radius: 0px"),
               QStringLiteral("border-bottom-left-radius: 0px"),
               QStringLiteral("border-top-right-radius: ") + px(drawerTheme.endCornerRadius),
               QStringLiteral("border-bottom-right-radius: ") + px(drawerTheme.endCornerRadius)});
    out += block(role(ThemeRole::snackBar),
                 {QStringLiteral("background-color: ") + css(snackBarTheme.backgroundColor),
                  QStringLiteral("color: ") + css(snackBarTheme.contentTextColor),
                  QStringLiteral("border: none"),
                  QStringLiteral("border-radius: ") + px(snackBarTheme.shape->radius)});
    // Labels inside a snack bar get the content colour and no background of their own, so the
    // bar's fill shows behind the text.
    out += block(role(ThemeRole::snackBar) + QStringLiteral(" QLabel"),
                 {QStringLiteral("color: ") + css(snackBarTheme.contentTextColor),
                  QStringLiteral("background: transparent")});
    out += block(role(ThemeRole::appBar),
                 {QStringLiteral("background-color: ") + css(appBarTheme.backgroundColor),
                  QStringLiteral("border: none")});
    // Only the colour changes here; fill, radius, hover and pressed come from the general
    // QToolButton rules.
    out += block(role(ThemeRole::appBar) + QStringLiteral(" QToolButton"),
                 {QStringLiteral("color: ") + css(appBarTheme.iconColor)});
    // qproperty-alignment sets the label's alignment property when the sheet is applied: centred,
    // or left and vertically centred when centerTitle is false.
    out += block(QStringLiteral("QLabel") + role(ThemeRole::appBarTitle).mid(1),
                 textOf(appBarTheme.titleTextStyle)
                     << QStringLiteral("background: transparent")
                     << (appBarTheme.centerTitle
                             ? QStringLiteral("qproperty-alignment: AlignCenter")
                             : QStringLiteral("qproperty-alignment: 'AlignLeft | AlignVCenter'")));
    const BottomNavigationBarTheme& nav = bottomNavigationBarTheme;
    out += block(role(ThemeRole::bottomNavigationBar),
                 {QStringLiteral("background-color: ") + css(nav.backgroundColor),
                  QStringLiteral("border: none")});
    // Navigation items drop the icon-button fill and radius, and a checked item switches to the
    // selected colour.
    out += block(role(ThemeRole::bottomNavigationBar) + QStringLiteral(" QToolButton"),
                 {QStringLiteral("background-color: transparent"),
                  QStringLiteral("color: ") + css(nav.unselectedItemColor),
                  QStringLiteral("border-radius: 0px")});
    out += block(role(ThemeRole::bottomNavigationBar) + QStringLiteral(" QToolButton:checked"),
                 {QStringLiteral("color: ") + css(nav.selectedItemColor)});

    // Text styles by name.
    for (TextStyleName name : TextTheme::names()) {
        // Emits one rule per named style in TextTheme::names() order, such as
        // *[zodaTextStyle="titleMedium"] with that style's size, weight and colour.
        out += block(QStringLiteral("*[%1=\"%2\"]")
                         .arg(QLatin1String(kTextStyleProperty), TextTheme::key(name)),
                     textOf(textTheme.style(name)));
    }
    return out;
}

void ThemeData::applyTo(QApplication* app) const {
    if (!app) return;
    // Once only: a new style re-polishes every widget, and under a style sheet the style's
    // name no longer tells which one it wraps.
    static constexpr char kStyleSetProperty[] = "_zodaFusionStyle";
    // The flag is kept on the application object, so any later call skips the style change
    // whatever theme it carries. If Fusion cannot be created, the flag is still set and the
    // current style stays.
    if (!app->property(kStyleSetProperty).toBool()) {
        app->setProperty(kStyleSetProperty, true);
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            // QApplication takes ownership of the style object passed to setStyle.
            QApplication::setStyle(fusion);
        }
    }
    const QPalette p = palette();
    // Palette and font are set application-wide through the static setters, and only when they
    // differ, because each set sends change events to every widget. The sheet is compared as a
    // whole string, so any change in the theme rebuilds and replaces it.
    if (QApplication::palette() != p) QApplication::setPalette(p);
    const QFont f = defaultFont();
    if (QApplication::font() != f) QApplication::setFont(f);
    const QString sheet = styleSheet();
    if (app->styleSheet() != sheet) app->setStyleSheet(sheet);
}

// There is no Fusion switch here. The palette, font and sheet set on root also reach its children,
// while the application's own settings are left as they are.
void ThemeData::applyTo(QWidget* root) const {
    if (!root) return;
    const QPalette p = palette();
    if (root->palette() != p) root->setPalette(p);
    const QFont f = defaultFont();
    if (root->font() != f) root->setFont(f);
    const QString sheet = styleSheet();
    if (root->styleSheet() != sheet) root->setStyleSheet(sheet);
}

}  // namespace zoda
