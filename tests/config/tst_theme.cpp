/*
 * Checks the dark theme in two ways: its fixed colours, shapes, text styles and palette are
 * compared as hex strings, and widgets are drawn offscreen so their pixels can be sampled.
 * initTestCase applies the theme to the application once, and later tests depend on that. Any test
 * that reads a new widget's palette, the application font or the application sheet sees only what
 * applyTo left in place. styleSheetAppliesWithoutWarnings clears the application sheet and sets it
 * again, so it must leave it applied for the tests after it. The helpers hex, over, near and Stage
 * turn the drawn pixels into values that can be compared.
 */
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "app/config/zoda_fonts.h"
#include "app/config/zoda_theme.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using zoda::ThemeData;
using zoda::ThemeShape;
using zoda::ZODATheme;

// Registered with the metatype system so QTest::addColumn and QFETCH can carry these enums and the
// shape pointer in data rows.
Q_DECLARE_METATYPE(QPalette::ColorRole)
Q_DECLARE_METATYPE(QPalette::ColorGroup)
Q_DECLARE_METATYPE(zoda::TextStyleName)
Q_DECLARE_METATYPE(zoda::ThemeRole)
Q_DECLARE_METATYPE(const zoda::ThemeShape*)

namespace {

// Filled only while collectWarnings is the installed message handler, and cleared at the start of
// styleSheetAppliesWithoutWarnings.
QStringList capturedWarnings;

// Keeps only warnings and criticals; it does not pass messages on to the previous handler, so
// while it is installed they are collected and not printed.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The offscreen platform's own complaints are not the sheet's.
    if (message.contains(u"propagateSizeHints")) return;
    // Debug and info messages are dropped; the test only fails on what is kept here.
    if (type == QtWarningMsg || type == QtCriticalMsg) capturedWarnings << message;
}

// Colours compared as 0xAARRGGBB, so a failure prints both values.
QString hex(const QColor& c) {
    // Width 8, base 16, padded with '0'. For example, 0x33FFFFFF gives "33ffffff", so a wrong
    // alpha shows up in the text as well as a wrong colour.
    return QStringLiteral("%1").arg(c.rgba(), 8, 16, QLatin1Char('0'));
}
// The same text for a raw QRgb, so expected values written as 0xAARRGGBB compare against QColor
// values.
QString hex(QRgb v) {
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

// An opaque colour of layer laid over base, as the screen shows it.
QRgb over(QRgb base, QRgb layer) {
    // Only the layer's alpha is used, and the base is taken as opaque. For example,
    // over(0xFF0F1629, 0x33FFFFFF): a = 51/255 = 0.2; red 15*0.8+255*0.2 = 63, green 22*0.8+51 =
    // 68.6 → 69, blue 41*0.8+51 = 83.8 → 84, giving 0xFF3F4554.
    const double a = qAlpha(layer) / 255.0;
    auto mix = [a](int b, int l) { return qRound(b * (1 - a) + l * a); };
    return qRgb(mix(qRed(base), qRed(layer)), mix(qGreen(base), qGreen(layer)),
                mix(qBlue(base), qBlue(layer)));
}

// Compares each colour channel within the tolerance and ignores alpha. Callers pass pixels already
// forced opaque.
bool near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A page-coloured window holding one widget of a fixed size, shown offscreen.
struct Stage {
    // Owns the child after the constructor reparents it, so the widget under test is deleted
    // together with the Stage.
    QWidget page;
    // The page is 40 pixels larger in each dimension and the child sits at (20, 20). This leaves a
    // 20-pixel band of page colour around it, so a rounded corner shows the page colour.
    explicit Stage(QWidget* child, QSize size = QSize(240, 80)) {
        // Auto-fill paints the palette's Window colour, which is the theme's page background once
        // the theme is applied.
        page.setAutoFillBackground(true);
        page.resize(size + QSize(40, 40));
        child->setParent(&page);
        child->setGeometry(20, 20, size.width(), size.height());
        // A grab needs the widget shown and polished, so that style-sheet rules are in force when
        // it is drawn.
        page.show();
    }
    QRgb pixelOf(QWidget* child, QPoint at) {
        // Grabs the whole page, so the child is drawn over the page background just as it would
        // appear on screen.
        const QImage image = page.grab().toImage();
        // The point is taken relative to the child's top-left corner. Forcing the alpha to 0xFF
        // makes only the colour count.
        return image.pixel(child->geometry().topLeft() + at) | 0xFF000000u;
    }
};

}  // namespace

// The theme's values are what every screen draws with; the style sheet turns them into the
// looks of Qt's widgets.
class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test. The palette, the font and the sheet set here are what the later
    // tests read.
    void initTestCase() { ZODATheme::applyTo(qApp); }

    // Each row pairs a theme colour with its expected 0xAARRGGBB value.
    void paletteConstants_data() {
        QTest::addColumn<QColor>("actual");
        QTest::addColumn<uint>("expected");
        QTest::newRow("page background") << ZODATheme::pageBackground << 0xFF080D1Au;
        QTest::newRow("deep navy") << ZODATheme::deepNavy << 0xFF0A1235u;
        QTest::newRow("first surface") << ZODATheme::firstSurface << 0xFF0F1629u;
        QTest::newRow("second surface") << ZODATheme::secondSurface << 0xFF141D35u;
        QTest::newRow("brand navy") << ZODATheme::brandNavy << 0xFF111D5Eu;
        QTest::newRow("secondary blue") << ZODATheme::secondaryBlue << 0xFF2E5BBAu;
        QTest::newRow("tertiary blue") << ZODATheme::tertiaryBlue << 0xFF1A3A8Fu;
        QTest::newRow("gold") << ZODATheme::gold << 0xFFFFC140u;
        QTest::newRow("error") << ZODATheme::errorRed << 0xFFEF4444u;
        QTest::newRow("primary text") << ZODATheme::primaryText << 0xFFF0F0F0u;
        QTest::newRow("secondary text") << ZODATheme::secondaryText << 0xFFB0B0B0u;
        QTest::newRow("muted text") << ZODATheme::mutedText << 0xFF6B7280u;
        // An alpha of 0x33 is 51 out of 255, which is 20 %.
        QTest::newRow("hairline (white at 20 %)") << ZODATheme::hairline << 0x33FFFFFFu;
        // An alpha of 0x1A is 26 out of 255, about 10 %.
        QTest::newRow("white at 10 %") << ZODATheme::white10 << 0x1AFFFFFFu;
        QTest::newRow("AI gradient end") << ZODATheme::aiGradientEnd << 0xFF00D4AAu;
        QTest::newRow("loading gradient end") << ZODATheme::loadingGradientEnd << 0xFF2E5BBAu;
        QTest::newRow("continue gradient end") << ZODATheme::continueGradientEnd << 0xFF00B894u;
    }
    // Compared as hex text rather than as QColor, so a failure prints both values, alpha included.
    void paletteConstants() {
        QFETCH(QColor, actual);
        QFETCH(uint, expected);
        QCOMPARE(hex(actual), hex(expected));
    }

    void themeValues_data() {
        // A ThemeData is built from this one call and then read field by field into the rows.
        const ThemeData t = ZODATheme::darkTheme();
        QTest::addColumn<QColor>("actual");
        QTest::addColumn<uint>("expected");
        QTest::newRow("scaffold background") << t.scaffoldBackgroundColor << 0xFF080D1Au;
        QTest::newRow("primary colour") << t.primaryColor << 0xFF111D5Eu;
        QTest::newRow("scheme primary") << t.colorScheme.primary << 0xFFFFC140u;
        QTest::newRow("scheme on primary") << t.colorScheme.onPrimary << 0xFF0A1235u;
        QTest::newRow("scheme secondary") << t.colorScheme.secondary << 0xFF2E5BBAu;
        QTest::newRow("scheme on secondary") << t.colorScheme.onSecondary << 0xFFF0F0F0u;
        QTest::newRow("scheme tertiary") << t.colorScheme.tertiary << 0xFF1A3A8Fu;
        QTest::newRow("scheme error") << t.colorScheme.error << 0xFFEF4444u;
        QTest::newRow("scheme on error") << t.colorScheme.onError << 0xFF000000u;
        QTest::newRow("scheme surface") << t.colorScheme.surface << 0xFF141D35u;
        QTest::newRow("scheme on surface") << t.colorScheme.onSurface << 0xFFF0F0F0u;
        QTest::newRow("scheme background") << t.colorScheme.background << 0xFF121212u;
        QTest::newRow("scheme on background") << t.colorScheme.onBackground << 0xFFFFFFFFu;
        // An alpha of zero: the app bar has no fill of its own.
        QTest::newRow("app bar background") << t.appBarTheme.backgroundColor << 0x00000000u;
        QTest::newRow("app bar icons") << t.appBarTheme.iconColor << 0xFFF0F0F0u;
        QTest::newRow("app bar title") << t.appBarTheme.titleTextStyle.color << 0xFFF0F0F0u;
        // These rows check that the component themes take their colours from the constants above,
        // for example the card takes the first surface.
        QTest::newRow("card") << t.cardTheme.color << 0xFF0F1629u;
        QTest::newRow("raised button background")
            << t.elevatedButtonTheme.backgroundColor << 0xFFFFC140u;
        QTest::newRow("raised button foreground")
            << t.elevatedButtonTheme.foregroundColor << 0xFF0A1235u;
        QTest::newRow("icon button foreground") << t.iconButtonTheme.foregroundColor << 0xFFF0F0F0u;
        QTest::newRow("icon button background") << t.iconButtonTheme.backgroundColor << 0x1AFFFFFFu;
        QTest::newRow("input fill") << t.inputDecorationTheme.fillColor << 0xFF0F1629u;
        QTest::newRow("input hint") << t.inputDecorationTheme.hintColor << 0xFF6B7280u;
        QTest::newRow("input leading icon")
            << t.inputDecorationTheme.prefixIconColor << 0xFF6B7280u;
        QTest::newRow("input trailing icon")
            << t.inputDecorationTheme.suffixIconColor << 0xFF6B7280u;
        QTest::newRow("bottom bar background")
            << t.bottomNavigationBarTheme.backgroundColor << 0xFF0F1629u;
        QTest::newRow("bottom bar selected")
            << t.bottomNavigationBarTheme.selectedItemColor << 0xFFFFC140u;
        QTest::newRow("bottom bar unselected")
            << t.bottomNavigationBarTheme.unselectedItemColor << 0xFF6B7280u;
        QTest::newRow("drawer") << t.drawerTheme.backgroundColor << 0xFF141D35u;
        QTest::newRow("transient message background")
            << t.snackBarTheme.backgroundColor << 0xFF0F1629u;
        QTest::newRow("transient message text") << t.snackBarTheme.contentTextColor << 0xFFF0F0F0u;
        QTest::newRow("dialog") << t.dialogTheme.backgroundColor << 0xFF141D35u;
        QTest::newRow("progress") << t.progressIndicatorTheme.color << 0xFFFFC140u;
        QTest::newRow("progress track") << t.progressIndicatorTheme.linearTrackColor << 0xFF0F1629u;
    }
    void themeValues() {
        QFETCH(QColor, actual);
        QFETCH(uint, expected);
        QCOMPARE(hex(actual), hex(expected));
    }

    void generalSettings() {
        const ThemeData t = ZODATheme::darkTheme();
        // Flags, elevations, paddings and type settings that no colour row covers, checked one at
        // a time.
        QVERIFY(t.useMaterial3);
        QCOMPARE(t.brightness, zoda::Brightness::dark);
        QCOMPARE(t.colorScheme.brightness, zoda::Brightness::dark);
        QCOMPARE(t.appBarTheme.elevation, 0.0);
        QVERIFY(t.appBarTheme.centerTitle);
        QCOMPARE(t.appBarTheme.titleTextStyle.pixelSize, 18);
        QCOMPARE(t.appBarTheme.titleTextStyle.weight, 600);
        QCOMPARE(t.cardTheme.elevation, 0.0);
        QCOMPARE(t.elevatedButtonTheme.elevation, 0.0);
        // QMargins takes (left, top, right, bottom): 24 pixels on the sides and 16 above and
        // below.
        QCOMPARE(t.elevatedButtonTheme.padding, QMargins(24, 16, 24, 16));
        QCOMPARE(t.elevatedButtonTheme.textStyle.pixelSize, 16);
        QCOMPARE(t.elevatedButtonTheme.textStyle.weight, 600);
        QVERIFY(t.inputDecorationTheme.filled);
        QVERIFY(!t.inputDecorationTheme.isDense);
        QCOMPARE(t.inputDecorationTheme.contentPadding, QMargins(16, 8, 16, 8));
        QCOMPARE(t.inputDecorationTheme.floatingLabelBehavior,
                 zoda::InputDecorationTheme::FloatingLabel::automatic);
        QCOMPARE(t.inputDecorationTheme.floatingLabelAlignment, Qt::AlignLeading);
        QCOMPARE(t.bottomNavigationBarTheme.elevation, 0.0);
        QVERIFY(t.bottomNavigationBarTheme.fixed);
        QCOMPARE(t.drawerTheme.endCornerRadius, 24.0);
        QVERIFY(t.snackBarTheme.floating);
    }

    // Rows are shared with textStyleProperty, which reuses this function as its own data.
    void textStyles_data() {
        QTest::addColumn<zoda::TextStyleName>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<uint>("color");
        using N = zoda::TextStyleName;
        // Weights use the CSS-like scale of Qt 6's QFont::Weight, where 700 is bold and 400 is
        // normal.
        QTest::newRow("display large") << N::displayLarge << 32 << 700 << 0xFFF0F0F0u;
        QTest::newRow("display medium") << N::displayMedium << 28 << 700 << 0xFFF0F0F0u;
        QTest::newRow("headline large") << N::headlineLarge << 24 << 600 << 0xFFF0F0F0u;
        QTest::newRow("headline medium") << N::headlineMedium << 20 << 600 << 0xFFF0F0F0u;
        QTest::newRow("title large") << N::titleLarge << 18 << 500 << 0xFFF0F0F0u;
        QTest::newRow("title medium") << N::titleMedium << 16 << 500 << 0xFFF0F0F0u;
        QTest::newRow("body large") << N::bodyLarge << 16 << 400 << 0xFFF0F0F0u;
        // Body medium and body small are the only styles with the secondary and muted text
        // colours; all the others use the primary text colour.
        QTest::newRow("body medium") << N::bodyMedium << 14 << 400 << 0xFFB0B0B0u;
        QTest::newRow("body small") << N::bodySmall << 12 << 400 << 0xFF6B7280u;
        QTest::newRow("label large") << N::labelLarge << 14 << 600 << 0xFFF0F0F0u;
    }
    void textStyles() {
        QFETCH(zoda::TextStyleName, name);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(uint, color);
        const zoda::TextStyle& style = ZODATheme::darkTheme().textTheme.style(name);
        QCOMPARE(style.pixelSize, size);
        QCOMPARE(style.weight, weight);
        QCOMPARE(hex(style.color), hex(color));
        // The QFont built from the style must carry the same size and weight, with Space Grotesk
        // as its first family.
        const QFont font = style.font();
        QCOMPARE(font.families().value(0), QStringLiteral("Space Grotesk"));
        QCOMPARE(font.pixelSize(), size);
        // Cast to int because QFont::weight() returns an enum whose values are on that same
        // 100–900 scale.
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.style(), QFont::StyleNormal);
    }

    // A widget that takes a text style by name gets its size, weight and colour from the sheet.
    void textStyleProperty_data() { textStyles_data(); }
    // Checks the widget path: the sheet, not the TextStyle object, must produce the same numbers
    // on a label.
    void textStyleProperty() {
        QFETCH(zoda::TextStyleName, name);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(uint, color);
        QLabel label(QStringLiteral("Aa"));
        // ensurePolished applies the sheet right away. Without it, the label's font and palette
        // would still be the application defaults when they are read.
        ZODATheme::setTextStyle(&label, name);
        label.ensurePolished();
        QCOMPARE(label.font().pixelSize(), size);
        QCOMPARE(int(label.font().weight()), weight);
        // A colour set by the sheet shows up in the label's WindowText role, which QLabel draws
        // its text with.
        QCOMPARE(hex(label.palette().color(QPalette::WindowText)), hex(color));
    }

    // The shape pointers go straight into the rows. The comparisons are on fields, so the same
    // pointer may appear in several rows.
    void shapes_data() {
        const ThemeData t = ZODATheme::darkTheme();
        QTest::addColumn<const ThemeShape*>("shape");
        QTest::addColumn<bool>("isOutline");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<uint>("borderColor");
        // The card's border colour is the 20 % white hairline.
        QTest::newRow("card") << t.cardTheme.shape << false << 24.0 << 1.0 << 0x33FFFFFFu;
        QTest::newRow("button") << t.elevatedButtonTheme.shape << false << 16.0 << 0.0 << 0u;
        QTest::newRow("icon button") << t.iconButtonTheme.shape << false << 16.0 << 0.0 << 0u;
        QTest::newRow("transient message") << t.snackBarTheme.shape << false << 16.0 << 0.0 << 0u;
        QTest::newRow("dialog") << t.dialogTheme.shape << false << 24.0 << 0.0 << 0u;
        // The base input border is an outline with zero width. Only the enabled and focused
        // variants draw a line, of 1 and 2 pixels.
        QTest::newRow("input") << t.inputDecorationTheme.border << true << 24.0 << 0.0 << 0u;
        QTest::newRow("input enabled")
            << t.inputDecorationTheme.enabledBorder << true << 24.0 << 1.0 << 0x33FFFFFFu;
        QTest::newRow("input focused")
            << t.inputDecorationTheme.focusedBorder << true << 24.0 << 2.0 << 0xFFFFC140u;
    }
    void shapes() {
        QFETCH(const ThemeShape*, shape);
        QFETCH(bool, isOutline);
        QFETCH(qreal, radius);
        QFETCH(qreal, borderWidth);
        QFETCH(uint, borderColor);
        // A null shape fails here, before the fields below are read through it.
        QVERIFY(shape);
        QCOMPARE(shape->kind == ThemeShape::Kind::outline, isOutline);
        QCOMPARE(shape->radius, radius);
        QCOMPARE(shape->borderWidth, borderWidth);
        // hasBorder must agree with a positive width, and the border colour is only checked when
        // there is a border.
        QCOMPARE(shape->hasBorder(), borderWidth > 0);
        if (shape->hasBorder()) QCOMPARE(hex(shape->borderColor), hex(borderColor));
    }

    // The shapes are built once: every theme built points at the same ones.
    void shapesAreShared() {
        // Two separate calls, so equal pointers below prove that the shapes are not rebuilt with
        // each theme.
        const ThemeData a = ZODATheme::darkTheme();
        const ThemeData b = ZODATheme::darkTheme();
        QCOMPARE(a.cardTheme.shape, b.cardTheme.shape);
        QCOMPARE(a.elevatedButtonTheme.shape, b.elevatedButtonTheme.shape);
        // The button and the transient message share a single shape object (radius 16, no border),
        // not just equal values.
        QCOMPARE(a.elevatedButtonTheme.shape, a.snackBarTheme.shape);
        QCOMPARE(a.dialogTheme.shape, b.dialogTheme.shape);
        QCOMPARE(a.inputDecorationTheme.focusedBorder, b.inputDecorationTheme.focusedBorder);
        QVERIFY(a.dialogTheme.shape != a.cardTheme.shape);  // same radius, no border
    }

    // Three states go into borderFor; only focused=false is paired with disabled.
    void inputBorderByState_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<qreal>("width");
        QTest::newRow("enabled") << true << false << 1.0;
        QTest::newRow("focused") << true << true << 2.0;
        QTest::newRow("disabled") << false << false << 0.0;
    }
    void inputBorderByState() {
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        QFETCH(qreal, width);
        // borderFor returns a shape pointer, and its width tells the states apart: 1 when enabled,
        // 2 when focused, 0 when disabled.
        QCOMPARE(
            ZODATheme::darkTheme().inputDecorationTheme.borderFor(enabled, focused)->borderWidth,
            width);
    }

    void paletteRoles_data() {
        QTest::addColumn<QPalette::ColorGroup>("group");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<uint>("expected");
        // Short names keep the rows on one line.
        const auto A = QPalette::Active;
        const auto D = QPalette::Disabled;
        QTest::newRow("window") << A << QPalette::Window << 0xFF080D1Au;
        QTest::newRow("window text") << A << QPalette::WindowText << 0xFFF0F0F0u;
        QTest::newRow("base (input fill)") << A << QPalette::Base << 0xFF0F1629u;
        QTest::newRow("alternate base") << A << QPalette::AlternateBase << 0xFF141D35u;
        QTest::newRow("text") << A << QPalette::Text << 0xFFF0F0F0u;
        QTest::newRow("placeholder (hint)") << A << QPalette::PlaceholderText << 0xFF6B7280u;
        QTest::newRow("button") << A << QPalette::Button << 0xFF141D35u;
        QTest::newRow("button text") << A << QPalette::ButtonText << 0xFFF0F0F0u;
        QTest::newRow("highlight (primary)") << A << QPalette::Highlight << 0xFFFFC140u;
        QTest::newRow("highlighted text") << A << QPalette::HighlightedText << 0xFF0A1235u;
        QTest::newRow("link") << A << QPalette::Link << 0xFFFFC140u;
        QTest::newRow("tooltip base") << A << QPalette::ToolTipBase << 0xFF141D35u;
        QTest::newRow("tooltip text") << A << QPalette::ToolTipText << 0xFFF0F0F0u;
        QTest::newRow("inactive window") << QPalette::Inactive << QPalette::Window << 0xFF080D1Au;
        // Disabled text keeps the primary text colour at alpha 0x61 (97 of 255, about 38 %).
        QTest::newRow("disabled text") << D << QPalette::Text << 0x61F0F0F0u;
        QTest::newRow("disabled window text") << D << QPalette::WindowText << 0x61F0F0F0u;
    }
    void paletteRoles() {
        QFETCH(QPalette::ColorGroup, group);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(uint, expected);
        // First the palette the ThemeData builds, then below the palette that a new widget
        // inherits from the application after initTestCase.
        QCOMPARE(hex(ZODATheme::darkTheme().palette().color(group, role)), hex(expected));
        // Applied to the application, the palette is what new widgets start from.
        QCOMPARE(hex(QWidget().palette().color(group, role)), hex(expected));
    }

    // Reads the application font set by applyTo in initTestCase: Space Grotesk first, then the
    // fallback family, at 14 pixels.
    void applicationFont() {
        const QFont font = QApplication::font();
        QCOMPARE(font.families().value(0), QStringLiteral("Space Grotesk"));
        QCOMPARE(font.families().value(1), zoda::ZODAFonts::fallbackFamily());
        QCOMPARE(font.pixelSize(), 14);
    }

    // Every widget kind the sheet styles is polished and drawn without a complaint from the
    // style-sheet parser, for the application and for a single widget tree.
    void styleSheetAppliesWithoutWarnings_data() {
        // Two rows: the sheet set on the application, or set on one widget tree alone.
        QTest::addColumn<bool>("onRootWidget");
        QTest::newRow("application") << false;
        QTest::newRow("root widget") << true;
    }
    void styleSheetAppliesWithoutWarnings() {
        QFETCH(bool, onRootWidget);
        capturedWarnings.clear();
        // The previous handler is kept so it can be put back once the widgets have been drawn.
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);

        QWidget root;
        // Set anew under the handler: a sheet is parsed once, when first needed.
        qApp->setStyleSheet(QString());
        if (!onRootWidget) ZODATheme::applyTo(qApp);
        // In this row the application sheet stays empty, so any warning comes from the widget
        // sheet alone.
        if (onRootWidget) {
            // A widget sheet must parse on its own too.
            ZODATheme::applyTo(&root);
        }
        // The layout belongs to root, and every widget added to it becomes a child of root, so all
        // are styled by root's sheet and deleted with it.
        auto* layout = new QVBoxLayout(&root);
        layout->addWidget(new QPushButton(QStringLiteral("Raised")));
        auto* flat = new QPushButton(QStringLiteral("Flat"));
        flat->setFlat(true);
        layout->addWidget(flat);
        auto* textButton = new QPushButton(QStringLiteral("Text"));
        // A role marks the button so that the sheet's text-button rules apply to it instead of the
        // raised-button rules.
        ZODATheme::setRole(textButton, zoda::ThemeRole::textButton);
        layout->addWidget(textButton);
        auto* disabled = new QPushButton(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        layout->addWidget(disabled);
        layout->addWidget(new QToolButton);
        layout->addWidget(new QLineEdit(QStringLiteral("text")));
        layout->addWidget(new QTextEdit);
        layout->addWidget(new QTextBrowser);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        layout->addWidget(combo);
        layout->addWidget(new QSpinBox);
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto* tree = new QTreeWidget;
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("node")}));
        layout->addWidget(tree);
        layout->addWidget(new QTableWidget(3, 3));
        layout->addWidget(new QScrollBar(Qt::Vertical));
        layout->addWidget(new QScrollBar(Qt::Horizontal));
        auto* progress = new QProgressBar;
        progress->setValue(40);
        layout->addWidget(progress);
        layout->addWidget(new QSlider(Qt::Horizontal));
        // One frame per container role, each holding a label and a checked, checkable tool button,
        // so the rules for checked items inside each role are also parsed and drawn.
        for (auto r : {zoda::ThemeRole::card, zoda::ThemeRole::dialog, zoda::ThemeRole::drawer,
                       zoda::ThemeRole::snackBar, zoda::ThemeRole::appBar,
                       zoda::ThemeRole::bottomNavigationBar}) {
            auto* frame = new QFrame;
            ZODATheme::setRole(frame, r);
            auto* inner = new QHBoxLayout(frame);
            inner->addWidget(new QLabel(QStringLiteral("label")));
            auto* item = new QToolButton;
            item->setCheckable(true);
            item->setChecked(true);
            inner->addWidget(item);
            layout->addWidget(frame);
        }
        auto* title = new QLabel(QStringLiteral("Title"));
        ZODATheme::setRole(title, zoda::ThemeRole::appBarTitle);
        layout->addWidget(title);
        // One label per named text style, with the style's key as its text, so every text-style
        // rule is used.
        for (zoda::TextStyleName name : zoda::TextTheme::names()) {
            auto* label = new QLabel(zoda::TextTheme::key(name));
            ZODATheme::setTextStyle(label, name);
            layout->addWidget(label);
        }
        // The menu is a top-level widget of its own. Grabbing it makes its rules for items,
        // separators and disabled actions take effect.
        QMenu menu;
        menu.addAction(QStringLiteral("Item"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Disabled"))->setEnabled(false);

        // Showing and grabbing polishes and paints every widget, which is when the parser reports
        // a rule it cannot read.
        root.show();
        QVERIFY(!root.grab().isNull());
        QVERIFY(!menu.grab().isNull());
        // The root-widget row puts the application sheet back, so the tests that follow still run
        // under the theme.
        if (onRootWidget) ZODATheme::applyTo(qApp);
        qInstallMessageHandler(previous);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
        // After both rows the application carries a sheet again.
        QVERIFY(!qApp->styleSheet().isEmpty());
    }

    // What the sheet draws, sampled from real widgets: colours at points away from the
    // rounded corners, and the corners that must (not) be rounded.
    void rendering_data() {
        // Each row names a widget kind, a point within it and the colour expected there. rendering
        // builds the widget from the kind.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("at");  // negative: from the right / bottom edge
        QTest::addColumn<uint>("expected");
        // The page background, the same value as the Window role in paletteRoles; it shows
        // wherever the widget draws nothing.
        const QRgb page = 0xFF080D1A;
        // The line is drawn over the fill, whose anti-aliased edge lets some page through.
        const QRgb hairlineEdge = over(0xFF0F1629, 0x33FFFFFF);
        QTest::newRow("raised button fill")
            << QStringLiteral("raised") << QPoint(120, 2) << 0xFFFFC140u;
        QTest::newRow("flat button has no fill")
            << QStringLiteral("flat") << QPoint(120, 2) << page;
        // Primary text at alpha 0x1F (31 of 255, about 12 %) over the page: 0xFF242934.
        QTest::newRow("disabled button fill")
            << QStringLiteral("disabledButton") << QPoint(120, 2) << over(page, 0x1FF0F0F0);
        QTest::newRow("card fill") << QStringLiteral("card") << QPoint(120, 40) << 0xFF0F1629u;
        QTest::newRow("card hairline") << QStringLiteral("card") << QPoint(120, 0) << hairlineEdge;
        // The corner pixel lies outside the rounded border, so the page colour must show there.
        QTest::newRow("card corner is round") << QStringLiteral("card") << QPoint(0, 0) << page;
        QTest::newRow("dialog fill") << QStringLiteral("dialog") << QPoint(120, 40) << 0xFF141D35u;
        QTest::newRow("dialog has no line")
            << QStringLiteral("dialog") << QPoint(120, 0) << 0xFF141D35u;
        QTest::newRow("dialog corner is round") << QStringLiteral("dialog") << QPoint(0, 0) << page;
        QTest::newRow("drawer fill") << QStringLiteral("drawer") << QPoint(120, 40) << 0xFF141D35u;
        // The drawer rows expect square left corners and round right ones, that is, only the
        // end-side corners rounded.
        QTest::newRow("drawer top-left is square")
            << QStringLiteral("drawer") << QPoint(0, 0) << 0xFF141D35u;
        // A y of -1 becomes the last row (79 for a height of 80) through the conversion in
        // rendering.
        QTest::newRow("drawer bottom-left is square")
            << QStringLiteral("drawer") << QPoint(0, -1) << 0xFF141D35u;
        QTest::newRow("drawer top-right is round")
            << QStringLiteral("drawer") << QPoint(-1, 0) << page;
        QTest::newRow("drawer bottom-right is round")
            << QStringLiteral("drawer") << QPoint(-1, -1) << page;
        QTest::newRow("transient message fill")
            << QStringLiteral("snackBar") << QPoint(120, 40) << 0xFF0F1629u;
        QTest::newRow("transient message corner")
            << QStringLiteral("snackBar") << QPoint(0, 0) << page;
        QTest::newRow("bottom bar fill")
            << QStringLiteral("bottomNavigationBar") << QPoint(2, 40) << 0xFF0F1629u;
        // Value 50 of the default 0–100 range fills the left half. A point 30 pixels from each end
        // lands on the gold chunk or on the track.
        QTest::newRow("progress bar") << QStringLiteral("progress") << QPoint(30, 4) << 0xFFFFC140u;
        QTest::newRow("progress track")
            << QStringLiteral("progress") << QPoint(-30, 4) << 0xFF0F1629u;
        // The enabled field's top row is its 1-pixel hairline and the row below is already the
        // fill.
        QTest::newRow("input outline") << QStringLiteral("input") << QPoint(120, 0) << hairlineEdge;
        QTest::newRow("input fill") << QStringLiteral("input") << QPoint(120, 1) << 0xFF0F1629u;
        QTest::newRow("input end is round") << QStringLiteral("input") << QPoint(0, 0) << page;
        // A disabled field has a border of width 0, so even its top row shows the fill.
        QTest::newRow("disabled input has no line")
            << QStringLiteral("disabledInput") << QPoint(120, 0) << 0xFF0F1629u;
        // The read-only text view has no fill of its own, so the page shows through in its middle.
        QTest::newRow("read-only text view has no fill")
            << QStringLiteral("textView") << QPoint(120, 40) << page;
    }
    void rendering() {
        QFETCH(QString, kind);
        QFETCH(QPoint, at);
        QFETCH(uint, expected);
        // Created without a parent: Stage reparents it, and it is deleted with the stage's page.
        QWidget* widget = nullptr;
        // The default 240×80 size applies to the frames and the text view; buttons, the progress
        // bar and the inputs set their own height.
        QSize size(240, 80);
        if (kind == u"raised" || kind == u"flat" || kind == u"disabledButton") {
            auto* b = new QPushButton(QStringLiteral("OK"));
            b->setFlat(kind == u"flat");
            b->setEnabled(kind != u"disabledButton");
            widget = b;
            size = QSize(240, 52);
        } else if (kind == u"progress") {
            auto* p = new QProgressBar;
            p->setTextVisible(false);
            p->setValue(50);
            widget = p;
            size = QSize(240, 8);
        } else if (kind == u"input" || kind == u"disabledInput") {
            auto* e = new QLineEdit;
            e->setEnabled(kind == u"input");
            widget = e;
            size = QSize(240, 48);
        } else if (kind == u"textView") {
            widget = new QTextBrowser;
        } else {
            auto* f = new QFrame;
            // Maps the remaining kinds to the role whose sheet rules draw the frame.
            const QMap<QString, zoda::ThemeRole> roles = {
                {QStringLiteral("card"), zoda::ThemeRole::card},
                {QStringLiteral("dialog"), zoda::ThemeRole::dialog},
                {QStringLiteral("drawer"), zoda::ThemeRole::drawer},
                {QStringLiteral("snackBar"), zoda::ThemeRole::snackBar},
                {QStringLiteral("bottomNavigationBar"), zoda::ThemeRole::bottomNavigationBar}};
            ZODATheme::setRole(f, roles.value(kind));
            widget = f;
        }
        Stage stage(widget, size);
        // Negative coordinates count back from the far edge. For example, x = -30 on a 240-pixel
        // bar gives 210, and -1 gives 239.
        const QPoint point(at.x() < 0 ? size.width() + at.x() : at.x(),
                           at.y() < 0 ? size.height() + at.y() : at.y());
        const QRgb actual = stage.pixelOf(widget, point);
        // A tolerance of 6 covers anti-aliasing and the blending in over, while the message shows
        // both colours in hex.
        QVERIFY2(near(actual, expected, 6),
                 qPrintable(QStringLiteral("%1 != %2").arg(hex(actual), hex(expected))));
    }

    // A focused input field shows the 2-pixel gold outline; an enabled, unfocused one the
    // 1-pixel hairline; the text inside stays where it was.
    void focusedInputOutline() {
        // A page of its own, instead of a Stage, because two fields and real keyboard focus are
        // needed.
        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(320, 160);
        auto* focused = new QLineEdit(&page);
        auto* other = new QLineEdit(&page);
        focused->setGeometry(20, 20, 280, 48);
        other->setGeometry(20, 90, 280, 48);
        page.show();
        // Focus only reaches a widget in the active window, so the test waits for activation
        // before asking for focus.
        page.activateWindow();
        QVERIFY(zoda::test::waitUntil([&] { return page.isActiveWindow(); }));
        focused->setFocus();
        QVERIFY(zoda::test::waitUntil([&] { return focused->hasFocus(); }));

        // Grabbed only after focus has arrived, so the focused field is drawn in its focused
        // state.
        const QImage image = page.grab().toImage();
        auto pixel = [&](QLineEdit* e, int y) {
            // x = 140 is the middle of the 280-pixel field, well away from the rounded ends.
            // Pixels are forced opaque before comparison.
            return image.pixel(e->geometry().topLeft() + QPoint(140, y)) | 0xFF000000u;
        };
        const QRgb gold = 0xFFFFC140;
        const QRgb fill = 0xFF0F1629;
        // The focused outline is 2 pixels, so rows 0 and 1 are gold and row 2 is already the fill.
        QVERIFY2(near(pixel(focused, 0), gold), qPrintable(hex(pixel(focused, 0))));
        QVERIFY2(near(pixel(focused, 1), gold), qPrintable(hex(pixel(focused, 1))));
        QVERIFY2(near(pixel(focused, 2), fill), qPrintable(hex(pixel(focused, 2))));
        // Without focus only row 0 is the hairline, about 0xFF3F4554 over the fill, and row 1 is
        // the fill.
        QVERIFY2(near(pixel(other, 0), over(fill, 0x33FFFFFF), 6),
                 qPrintable(hex(pixel(other, 0))));
        QVERIFY2(near(pixel(other, 1), fill), qPrintable(hex(pixel(other, 1))));
    }

    // Input fields are not dense: the touch height of 48 pixels whatever the state.
    void inputFieldHeight() {
        QLineEdit enabled;
        QLineEdit disabled;
        disabled.setEnabled(false);
        // Polishing applies the sheet's sizes before sizeHint is read; the same 48 pixels must
        // hold whether the field is enabled or disabled.
        enabled.ensurePolished();
        disabled.ensurePolished();
        QCOMPARE(enabled.sizeHint().height(), 48);
        QCOMPARE(disabled.sizeHint().height(), 48);
    }

    void appBarTitleIsCentred() {
        QLabel title(QStringLiteral("Settings"));
        ZODATheme::setRole(&title, zoda::ThemeRole::appBarTitle);
        title.ensurePolished();
        // Masked, because the alignment may also carry vertical flags.
        QCOMPARE(title.alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(title.font().pixelSize(), 18);
        QCOMPARE(int(title.font().weight()), 600);
    }

    // Applying again (as every rebuild of the frame does) changes nothing that is in place.
    void applyingAgainKeepsTheSheet() {
        // The sheet left in place by initTestCase and by the earlier tests.
        const QString before = qApp->styleSheet();
        ZODATheme::applyTo(qApp);
        ZODATheme::applyTo(qApp);
        QCOMPARE(qApp->styleSheet(), before);
        // What is applied is exactly the text the ThemeData produces.
        QCOMPARE(qApp->styleSheet(), ZODATheme::darkTheme().styleSheet());
    }
};

ZODA_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
