/*
 * Checks, once left to right and once right to left, that rows and grids on several screens run in
 * the window's reading direction and that texts stand on their own side. screens_data adds one row
 * for each screen and direction, and each row carries a Check lambda. screens sets the direction
 * on the application and on the fixture's window, then runs that lambda. A scope guard puts the
 * application back to left to right afterwards. The helpers judge placement in one of two ways: by
 * widget positions mapped into the top window, or by grabbing a widget's picture and finding its
 * ink box, the pixels unlike its top-left corner.
 */
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "app/models/chat_message.h"
#include "app/providers/locale_provider.h"
#include "app/screens/auth_screen.h"
#include "app/screens/chat_history_sheet.h"
#include "app/screens/settings_screen.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/home_screen.h"
#include "app/widgets/tab_overview_card.h"
#include "app/widgets/tabs_overview_sheet.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/widgets/chrome_fixture.h"

using namespace zoda;
using zoda::test::ChromeFixture;

namespace {

// One screen's check in the reading direction of the fixture's window.
using Check = std::function<void(ChromeFixture& f, Qt::LayoutDirection direction)>;

bool rtl(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft;
}

// The first item stands where the reading direction starts, the last where it ends.
void verifyRunsInReadingDirection(const QList<QWidget*>& items, Qt::LayoutDirection direction) {
    // Two items are needed to compare a first and a last position, and layouts may not have run
    // yet, so it waits until both have a width.
    QVERIFY(items.size() >= 2);
    QVERIFY(
        test::waitUntil([&] { return items.first()->width() > 0 && items.last()->width() > 0; }));
    const QWidget* top = items.first()->window();
    // Both left edges are mapped into the shared top-level window, so items with different parents
    // compare. For example, right to left with first at 600 and last at 100 passes, because 600 >
    // 100.
    const int first = items.first()->mapTo(top, QPoint(0, 0)).x();
    const int last = items.last()->mapTo(top, QPoint(0, 0)).x();
    if (rtl(direction))
        QVERIFY2(first > last,
                 qPrintable(QStringLiteral("first %1, last %2").arg(first).arg(last)));
    else
        QVERIFY2(first < last,
                 qPrintable(QStringLiteral("first %1, last %2").arg(first).arg(last)));
}

// Where a picture has ink: everything unlike its top-left pixel.
QRect inkBox(const QImage& picture) {
    // The top-left pixel is taken as the background, so every pixel of any other colour counts as
    // ink, antialiased edges included.
    const QRgb ground = picture.pixel(0, 0);
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
    return box;
}

// A text stands at the reading side: its ink starts in the first half of the line.
void verifyAtReadingSide(QWidget* widget, Qt::LayoutDirection direction) {
    const QRect box = inkBox(widget->grab().toImage());
    // An empty box means the widget drew nothing to judge, and it fails here rather than passing
    // the side test.
    QVERIFY(!box.isEmpty());
    const QString where =
        QStringLiteral("ink %1 to %2 of %3").arg(box.left()).arg(box.right()).arg(widget->width());
    // Right to left needs the ink's left edge past the middle; left to right needs its right edge
    // before it. For example, at width 300, ink from 20 to 140 passes left to right because 140 <
    // 150.
    if (rtl(direction))
        QVERIFY2(box.left() > widget->width() / 2, qPrintable(where));
    else
        QVERIFY2(box.right() < widget->width() / 2, qPrintable(where));
}

// Whether the picture's last few columns of ink hold only low dots (no letter's height): the
// text ends with its ellipsis on the right, as a left-to-right text is cut.
bool endsWithEllipsisOnTheRight(const QImage& picture) {
    const QRect box = inkBox(picture);
    // With fewer than 20 columns of ink there is too little text to tell an ellipsis from a
    // letter.
    if (box.width() < 20) return false;
    // Copies the last seven columns of ink (box.right() - 6 through box.right()) at full height,
    // in one pixel format; the strip's own top-left pixel again serves as the ground.
    const QRect end = inkBox(picture.copy(box.right() - 6, 0, 7, picture.height())
                                 .convertToFormat(QImage::Format_ARGB32));
    // Ellipsis dots are short. For example, with ink 24 rows high, the end strip may hold at most
    // 6 rows of ink.
    return !end.isEmpty() && end.height() <= box.height() / 4;
}

// Where the first coloured pixel (an emoji's) stands along the ink, from 0 (its left) to 1.
qreal colourAlongTheInk(const QImage& picture) {
    const QRect box = inkBox(picture);
    // Scans column by column from the left, so the first hit is in the leftmost column that holds
    // colour.
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            // Requiring saturation and value above 120 (out of 255) skips grey or black
            // antialiased text and catches a colour glyph.
            if (c.hsvSaturation() > 120 && c.value() > 120)
                return qreal(x - box.left()) / qMax(1, box.width() - 1);
        }
    // -1 means no coloured pixel was found; the caller's >= 0 check then fails.
    return -1;
}

// Records the given number of visits to url in the speed dial for the browser's current user,
// waiting for each write before the next.
void visit(ChromeFixture& f, const char* url, int times) {
    for (int i = 0; i < times; ++i)
        test::await(f.services.database.updateSpeedDial(QString::fromLatin1(url),
                                                        QStringLiteral("Site"), std::nullopt,
                                                        f.browser->_currentUserId()));
}

}  // namespace

// Registers the function type with Qt's metatype system so it can serve as a test data column.
Q_DECLARE_METATYPE(Check)

// Right to left as Arabic and Urdu read: every row and grid runs in the reading direction,
// every text in its own.
class ReadingDirectionTest : public QObject {
    Q_OBJECT

private slots:
    void screens_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<Check>("check");

        // f.place shows the widget in the fixture's window and returns it.
        const Check quickLinks = [](ChromeFixture& f, Qt::LayoutDirection d) {
            auto* home = f.place(new HomeScreen([](const QString&) {}));
            verifyRunsInReadingDirection(home->quickLinkCards(), d);
        };
        const Check mostVisited = [](ChromeFixture& f, Qt::LayoutDirection d) {
            visit(f, "https://www.first.test/", 3);
            visit(f, "https://www.second.test/", 2);
            visit(f, "https://www.third.test/", 1);
            // The spy connects before place, so a refresh emitted while the screen is being shown
            // is caught; the check below accepts one already caught or waits up to 5 s.
            auto* home = new HomeScreen([](const QString&) {});
            QSignalSpy read(home, &HomeScreen::speedDialRefreshed);
            f.place(home);
            QVERIFY(!read.isEmpty() || read.wait(5000));
            // The three sites visited above must give exactly three chips.
            QCOMPARE(home->speedDialChips().size(), 3);
            verifyRunsInReadingDirection(home->speedDialChips(), d);
        };
        const Check tabGrid = [](ChromeFixture& f, Qt::LayoutDirection d) {
            // Two more tabs make sure the sheet has at least two cards to compare.
            f.browser->createNewTab(std::nullopt, true);
            f.browser->createNewTab(std::nullopt, true);
            auto* sheet = f.place(new TabsOverviewSheet(f.browser, false, [] {}));
            QList<QWidget*> firstRow;
            // Only the first two cards are taken; the check treats them as the start of the first
            // row.
            for (TabOverviewCard* card : sheet->cards().mid(0, 2)) firstRow << card;
            verifyRunsInReadingDirection(firstRow, d);
            verifyAtReadingSide(sheet->findChild<QLabel*>(QStringLiteral("tabsOverviewCount")), d);
        };
        const Check password = [](ChromeFixture& f, Qt::LayoutDirection d) {
            auto* screen = f.place(new AuthScreen());
            QLineEdit* field = nullptr;
            // If several fields are in password mode, the last one found is used.
            for (QLineEdit* edit : screen->findChildren<QLineEdit*>())
                if (edit->echoMode() == QLineEdit::Password) field = edit;
            QVERIFY(field);
            // The room for the eye is on the side the eye stands on, the label at the start.
            const QMargins margins = field->textMargins();
            // 42 pixels are kept free for the eye on the end side and none on the start side;
            // right to left swaps which margin is which.
            QCOMPARE(rtl(d) ? margins.left() : margins.right(), 42);
            QCOMPARE(rtl(d) ? margins.right() : margins.left(), 0);
            // The field's first QWidget child is taken as the eye button.
            auto* eye = field->findChild<QWidget*>();
            QVERIFY(eye);
            QVERIFY(test::waitUntil([&] { return eye->width() > 0 && field->width() > 100; }));
            // The eye's centre stands in the left half only when reading right to left.
            QCOMPARE(eye->geometry().center().x() < field->width() / 2, rtl(d));
        };
        const Check headings = [](ChromeFixture& f, Qt::LayoutDirection d) {
            // Registered before the settings screen is built, so the locale provider it reads
            // comes from this factory.
            AppScope::registerFactory<LocaleProvider>([] { return new LocaleProvider(); });
            auto* screen = f.place(new SettingsScreen());
            QLabel* browser = nullptr;
            for (QLabel* heading : screen->findChildren<QLabel*>(QStringLiteral("heading")))
                if (heading->text() == u"BROWSER") browser = heading;
            QVERIFY(browser);
            // Waits until the heading is wider than 100 pixels, so its half-width test has room to
            // tell the sides apart.
            QVERIFY(test::waitUntil([&] { return browser->width() > 100; }));
            verifyAtReadingSide(browser, d);
        };
        const Check elidedTitle = [](ChromeFixture& f, Qt::LayoutDirection d) {
            auto* label = f.place(new ElidedLabel(
                QStringLiteral("Tyrannosaurus - Wikipedia, the free encyclopedia"), nullptr));
            // At 160×24 the long title cannot fit, so the label must elide it.
            label->setFixedSize(160, 24);
            QVERIFY(test::waitUntil([&] { return label->isVisible(); }));
            // A Latin title is cut at its right end in either direction, so d takes no part in
            // this check.
            QVERIFY(endsWithEllipsisOnTheRight(label->grab().toImage()));
            Q_UNUSED(d);
        };
        const Check chatPreview = [](ChromeFixture& f, Qt::LayoutDirection d) {
            // Static, so the list outlives the sheet, which is given only its address.
            static const QList<ChatMessage> messages{
                ChatMessage(QStringLiteral("# 🦖 Dinosaurs"), false)};
            auto* sheet = f.place(new HistorySheet(
                &messages, [](int) {}, [](int) {}));
            // build() runs after place, with the sheet already in the window.
            sheet->build();
            QWidget* preview = nullptr;
            QVERIFY(test::waitUntil([&] {
                for (QWidget* w : sheet->findChildren<QWidget*>())
                    if (w->accessibleName().startsWith(u"# ") && w->isVisible()) preview = w;
                return preview && preview->width() > 100;
            }));
            // The mark and the dinosaur lead the line, which stands at the reading side.
            const qreal dinosaur = colourAlongTheInk(preview->grab().toImage());
            // The emoji's colour must come within the first fifth of the ink, ahead of the words.
            QVERIFY2(dinosaur >= 0 && dinosaur < 0.2, qPrintable(QString::number(dinosaur)));
            verifyAtReadingSide(preview, d);
        };

        // Seven checks in two directions make fourteen rows.
        for (const Qt::LayoutDirection d : {Qt::LeftToRight, Qt::RightToLeft}) {
            const char* side = rtl(d) ? "right to left" : "left to right";
            QTest::addRow("quick links, %s", side) << d << quickLinks;
            QTest::addRow("frequently visited, %s", side) << d << mostVisited;
            QTest::addRow("tab overview, %s", side) << d << tabGrid;
            QTest::addRow("password field, %s", side) << d << password;
            QTest::addRow("settings headings, %s", side) << d << headings;
            QTest::addRow("elided Latin title, %s", side) << d << elidedTitle;
            QTest::addRow("chat history preview, %s", side) << d << chatPreview;
        }
    }
    void screens() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(Check, check);
        // As a language sets it: for the application and for the window's widgets.
        QGuiApplication::setLayoutDirection(direction);
        // The guard resets the application direction even when a failing QVERIFY returns early, so
        // the next row starts from left to right.
        const auto restore =
            qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        // Each row gets a fresh fixture, whose window is then given the row's direction
        // explicitly.
        ChromeFixture f;
        f.window->setLayoutDirection(direction);
        check(f, direction);
    }
};

ZODA_TEST_MAIN(ReadingDirectionTest)
#include "tst_reading_direction.moc"
