/*
 * Tests that the application's screens can be used from the keyboard and through the accessibility
 * interface, in several languages and both reading directions. Each test calls show(), which
 * builds a browser scope, registers the locale, feedback and exam providers, and puts a browser
 * screen with the route table and the chosen locale in a 1000 by 720 window. show() then waits
 * until that window is active, since keys reach only the active window. push() opens a named route
 * and waits for it to appear. Tests drive keys and clicks and poll with waitUntil. cleanup
 * destroys the screen, flushes deferred deletions, drops the scope and restores left-to-right, so
 * each row starts afresh.
 */
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QWebEngineView>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/config/zoda_icons.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/localizations_scope.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/overlays.h"
#include "app/platform/shared_preferences.h"
#include "app/providers/exam_provider.h"
#include "app/providers/locale_provider.h"
#include "app/route_table.h"
#include "app/screens/auth_screen.h"
#include "app/screens/browser_screen.h"
#include "app/screens/exam_screen.h"
#include "app/screens/feedback_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/setup_profile_screen.h"
#include "app/services/feedback_service.h"
#include "app/widgets/aspect_grid_layout.h"
#include "app/widgets/bottom_bar.h"
#include "app/widgets/welcome_popup.h"
#include "app/widgets/workspace_drawer.h"
#include "app/widgets/zoda_icon_button.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/button_text.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::waitUntil;

namespace {

// Walks up the parent chain, so a widget anywhere inside a web view counts.
bool insideWebView(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QWebEngineView*>(w)) return true;
    return false;
}

// What a screen reader says for widget.
QString spokenName(QWidget* widget) {
    // Returns an empty name when a widget has no accessible interface, and such a widget is then
    // reported as unnamed.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The shown controls under root that take the keyboard focus and whose name tells a
// listener nothing: empty, an icon's name ("delete_sweep") or the icon font's symbol.
QStringList unnamedControls(QWidget* root) {
    // Only controls shown under root, enabled and able to take focus are checked.
    QStringList bad;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
        // Containers scroll or hold pages; the web page speaks for itself.
        if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QStackedWidget*>(w) ||
            insideWebView(w))
            continue;
        // A widget with a focus proxy passes its focus on, so the proxy is checked instead.
        if (w->focusProxy()) continue;
        const QString name = spokenName(w).trimmed();
        // Any character in the Unicode private-use range U+E000 to U+F8FF marks the name as an
        // icon font glyph.
        bool symbol = false;
        for (QChar c : name)
            if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) symbol = true;
        // A name all in lower case that icons::codePoint knows, such as "delete_sweep", is an
        // icon's name and not a label.
        const bool iconName = name == name.toLower() && icons::codePoint(name) != 0;
        // Each entry gives the class, the object name, the parent's object name and the spoken
        // name, so a failure points at the control.
        if (name.isEmpty() || symbol || iconName)
            bad << QStringLiteral("%1 %2 in %3 \"%4\"")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            w->parentWidget() ? w->parentWidget()->objectName() : QString(), name);
    }
    return bad;
}

WelcomeDialog* openWelcome(QWidget* root) {
    // Returns the dialog only while it is the content of the top overlay route and that route is
    // open. Otherwise it returns null, which is also true once the dialog has closed.
    OverlayHost* host = OverlayHost::of(root);
    OverlayRoute* top = host ? host->topRoute() : nullptr;
    return top && top->isOpen() ? qobject_cast<WelcomeDialog*>(top->content()) : nullptr;
}

void pressKey(QWidget* target, Qt::Key key) {
    QTest::keyClick(target, key);
}

}  // namespace

// The screens in every language and direction, from the keyboard and through the
// accessibility interface.
class TstAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Screens that build web views take the factory from the channel registry, so it is published
    // once for all tests and parented to the test object.
    void initTestCase() {
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel,
                                                    new plugins::QtWebViewFactory(this));
    }
    // The screen goes before the scope, and deferred deletions are run in between, so widgets
    // queued for deletion go while the scope still exists.
    void cleanup() {
        shown_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The welcome dialog is built before it joins the window; there it speaks the window's
    // language. Only its buttons close it, Return on the focused one included.
    void welcomeSpeaksTheLanguage_data() {
        // One row for each supported language code.
        QTest::addColumn<QString>("code");
        for (const QString& code : AppLocalizations::supportedLanguageCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void welcomeSpeaksTheLanguage() {
        QFETCH(QString, code);
        // As for a user who has not seen it: the screen shows it itself, once.
        show(code, /*welcomeSeen=*/false);
        // The preference key the dialog is expected to set once dismissed.
        const QString seenKey = WelcomePopup::seenKeyPrefix + WelcomePopup::currentUserId();
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        QVERIFY(waitUntil([&] { return openWelcome(&shown_->root) != nullptr; }));
        WelcomeDialog* dialog = openWelcome(&shown_->root);
        const std::unique_ptr<AppLocalizations> t = lookupAppLocalizations(code);
        // Each text is compared with the same language's localization, looked up separately from
        // the dialog.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("welcomeTitle"))->text(),
                 t->welcomeToZODA());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("welcomeBadge"))->text(),
                 t->earlyAccessVersion());
        const QList<QLabel*> paragraphs =
            dialog->findChildren<QLabel*>(QStringLiteral("welcomeParagraph"));
        QCOMPARE(paragraphs.size(), 2);
        // The paragraphs are rich text, so the check looks for the HTML-escaped form of each
        // localized string.
        QVERIFY(paragraphs[0]->text().contains(t->thankYouEarlyAdopter().toHtmlEscaped()));
        QVERIFY(paragraphs[1]->text().contains(t->feedbackInvaluable().toHtmlEscaped()));
        QStringList tipTexts;
        for (QLabel* line : dialog->feedbackLink()->findChildren<QLabel*>())
            if (!line->text().isEmpty()) tipTexts << line->text();
        QVERIFY(tipTexts.contains(t->shareYourThoughts()));
        QVERIFY(tipTexts.contains(t->settingsArrowFeedback()));
        QCOMPARE(test::shownText(dialog->exploreButton()), t->letsExplore());
        // The dialog takes the reading direction of the window's language, even though it was
        // built before joining the window.
        QCOMPARE(dialog->layoutDirection(), t->textDirection());
        // The button's icon and text stand together in its middle, in either direction (a few
        // pixels apart for the blank inside a full-width "！").
        QVERIFY(waitUntil([&] { return !dialog->exploreButton()->graphicsEffect(); }));
        const QImage button = dialog->exploreButton()->grab().toImage();
        // Scans columns from left to right. A column with any pixel darker than gray 60 is ink:
        // the first such column sets inkLeft, the last sets inkRight, and the break moves on to
        // the next column. With a width of 200, inkLeft 50 and inkRight 149, the right margin is
        // 200-1-149=50 and the margins differ by 0.
        int inkLeft = -1, inkRight = -1;
        for (int x = 0; x < button.width(); ++x)
            for (int y = 0; y < button.height(); ++y)
                if (qGray(button.pixel(x, y)) < 60) {
                    if (inkLeft < 0) inkLeft = x;
                    inkRight = x;
                    break;
                }
        QVERIFY2(
            inkLeft > 0 && qAbs(inkLeft - (button.width() - 1 - inkRight)) <= 12,
            qPrintable(
                QStringLiteral("ink %1-%2 of %3").arg(inkLeft).arg(inkRight).arg(button.width())));
        // Not dismissed by Escape, as not by a tap beside it; Return on its button closes it.
        dialog->exploreButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return dialog->exploreButton()->hasFocus(); }));
        // Escape must leave the dialog open, checked immediately.
        pressKey(dialog->exploreButton(), Qt::Key_Escape);
        QVERIFY(openWelcome(&shown_->root));
        // Return on the focused button closes the dialog and records it as seen.
        pressKey(dialog->exploreButton(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !openWelcome(&shown_->root); }));
        QVERIFY(waitUntil([&] { return preferences->getBool(seenKey) == true; }));
    }

    // Texts with "&" show whole on the program's buttons and labels.
    void ampersandTextsShowWhole_data() {
        // Each row opens a screen or dialog and returns the text it shows. An empty string stands
        // for a missing widget, so the comparison fails.
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::function<QString(TstAccessibility&)>>("shown");
        QTest::addColumn<QString>("expected");
        using Shown = std::function<QString(TstAccessibility&)>;
        const Shown examSubmit = [](TstAccessibility& t) {
            auto* exam = qobject_cast<ExamScreen*>(t.push(QStringLiteral("/exam")));
            return exam ? test::shownText(exam->submitButton()) : QString();
        };
        QTest::newRow("exam submit, no questions")
            << "en" << examSubmit << QStringLiteral("Submit & Finish");
        const Shown privacyTile = [](TstAccessibility& t) {
            auto* settings = qobject_cast<SettingsScreen*>(t.push(QStringLiteral("/settings")));
            QLabel* title = settings ? settings->tile(QStringLiteral("privacy"))
                                           ->findChild<QLabel*>(QStringLiteral("tileTitle"))
                                     : nullptr;
            // A label takes "&" for a shortcut mark only with a buddy.
            return title && !title->buddy() ? title->text() : QString();
        };
        QTest::newRow("privacy tile, en")
            << "en" << privacyTile << QStringLiteral("Privacy & Security");
        QTest::newRow("privacy tile, de")
            << "de" << privacyTile << QStringLiteral("Datenschutz & Sicherheit");
        const Shown privacySheet = [](TstAccessibility& t) {
            auto* settings = qobject_cast<SettingsScreen*>(t.push(QStringLiteral("/settings")));
            if (!settings) return QString();
            QTest::mouseClick(settings->tile(QStringLiteral("privacy")), Qt::LeftButton);
            QLabel* title = nullptr;
            // The wait's result is ignored. A title that never appears stays null and gives an
            // empty string.
            waitUntil([&] {
                title = t.shown_->root.findChild<QLabel*>(QStringLiteral("sheetTitle"));
                return title != nullptr;
            });
            return title && !title->buddy() ? title->text() : QString();
        };
        QTest::newRow("privacy sheet, de")
            << "de" << privacySheet << QStringLiteral("Datenschutz & Sicherheit");
        const Shown dialogAction = [](TstAccessibility& t) {
            // The dialog is built by the factory given to openDialog, with one action whose text
            // holds "&".
            openDialog(&t.shown_->root, [] {
                auto* dialog =
                    new AlertDialog(QStringLiteral("Saved pages"), QStringLiteral("Keep them?"));
                dialog->addAction(QStringLiteral("Save & Close"), true);
                return dialog;
            });
            AlertDialog* dialog = nullptr;
            waitUntil(
                [&] { return (dialog = t.shown_->root.findChild<AlertDialog*>()) != nullptr; });
            return dialog ? test::shownText(dialog->actions().value(0)) : QString();
        };
        QTest::newRow("dialog action") << "en" << dialogAction << QStringLiteral("Save & Close");
    }
    void ampersandTextsShowWhole() {
        QFETCH(QString, code);
        QFETCH(std::function<QString(TstAccessibility&)>, shown);
        QFETCH(QString, expected);
        show(code);
        // Each row's function runs against this test object after show has built the screen.
        QCOMPARE(shown(*this), expected);
    }

    // Right to left: the drawer opens at the right, from the side of its button; arrows point
    // the reading way; grids and drawer rows start at the right; English subtitles stand under
    // their titles.
    void rightToLeftIsMirrored_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("ur") << QStringLiteral("ur");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void rightToLeftIsMirrored() {
        QFETCH(QString, code);
        // Arabic and Urdu read right to left. English is the control row.
        const bool rtl = code != u"en";
        show(code);
        BrowserScreen* screen = shown_->screen;
        QCOMPARE(QGuiApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(screen->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);

        BottomBar* bar = screen->bottomBar();
        // The bar's entries run the reading way once the new direction is laid out.
        QVERIFY(waitUntil([&] {
            const int drawerX = bar->drawerButton()->mapTo(screen, QPoint()).x();
            const int backX = bar->backButton()->mapTo(screen, QPoint()).x();
            return bar->isVisible() && (drawerX > backX) == rtl;
        }));
        // Back points to where the reader came from: to the right when reading right to left.
        const char16_t* backGlyph = rtl ? u"arrow_forward" : u"arrow_back";
        QCOMPARE(bar->backButton()->shownIcon(), icons::codePoint(backGlyph));
        QCOMPARE(bar->forwardButton()->shownIcon(),
                 icons::codePoint(rtl ? u"arrow_back" : u"arrow_forward"));
        // An icon drawn for a button (an app bar's back arrow) turns the same way.
        const QImage drawn =
            icons::icon(icons::codePoint(u"arrow_back"), Qt::white, 24).pixmap(24).toImage();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        const QImage expected =
            icons::icon(icons::codePoint(backGlyph), Qt::white, 24).pixmap(24).toImage();
        QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(drawn, expected);

        QTest::mouseClick(bar->drawerButton(), Qt::LeftButton);
        WorkspaceDrawer* drawer = nullptr;
        QVERIFY(waitUntil([&] { return (drawer = screen->drawer()) && drawer->isVisible(); }));
        QCOMPARE(drawer->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The drawer's outer edge sits at the screen's right in right-to-left and at x 0
        // otherwise.
        if (rtl)
            QCOMPARE(drawer->geometry().right(), screen->rect().right());
        else
            QCOMPARE(drawer->geometry().left(), 0);
        // A workspace row draws its tile at the start of the line; the far end of a row that
        // is not the current one stays empty.
        QVERIFY(waitUntil([&] { return drawer->workspaceRows().size() > 1; }));
        QWidget* row = drawer->workspaceRows().at(1);
        QVERIFY(waitUntil([&] { return row->isVisible() && !row->graphicsEffect(); }));
        const QImage image = row->grab().toImage();
        // Counts the distinct colors in a 60-pixel strip starting at x0. A count of 1 means the
        // strip is blank.
        const auto marks = [&](int x0) {
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); ++y)
                for (int x = x0; x < x0 + 60 && x < image.width(); ++x)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        // Right to left, the tile's end must show ink and the left end must be blank. Left to
        // right, the opposite holds.
        const qsizetype left = marks(0);
        const qsizetype right = marks(image.width() - 60);
        QVERIFY2(rtl ? right > 1 && left == 1 : left > 1 && right == 1,
                 qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        // Escape closes the drawer, which then no longer exists on the screen.
        QTest::keyClick(drawer, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !screen->drawer(); }));

        // A grid fills its rows from the start of the line.
        QWidget host(&shown_->root);
        auto* grid = new AspectGridLayout(3, 10, 1.0, &host);
        QList<QWidget*> cells;
        for (int i = 0; i < 4; ++i) {
            cells << new QWidget(&host);
            grid->addWidget(cells.last());
        }
        host.setGeometry(0, 0, 320, 400);
        host.show();
        grid->activate();
        // Cell 0 touches the right edge in right-to-left and the left edge otherwise. Cell 3
        // follows cell 0 at the right edge.
        QCOMPARE(cells[0]->geometry().right() == host.width() - 1, rtl);
        QCOMPARE(cells[0]->geometry().left() == 0, !rtl);
        QCOMPARE(cells[3]->geometry().right() == host.width() - 1, rtl);

        // An English subtitle under a title in the reading language stands at the same side.
        auto* settings = qobject_cast<SettingsScreen*>(push(QStringLiteral("/settings")));
        QVERIFY(settings);
        QAbstractButton* tile = settings->tile(QStringLiteral("bookmarks"));
        // Keeps only the horizontal alignment, with AlignAbsolute masked off, so logical left and
        // right are compared.
        const auto side = [](QLabel* l) {
            return l->alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
        };
        QLabel* subtitle = tile->findChild<QLabel*>(QStringLiteral("tileSubtitle"));
        QLabel* title = tile->findChild<QLabel*>(QStringLiteral("tileTitle"));
        QCOMPARE(side(subtitle), rtl ? Qt::AlignRight : Qt::AlignLeft);
        QCOMPARE(side(title), side(subtitle));
        QVERIFY(waitUntil([&] { return subtitle->isVisible(); }));
        // The two labels' right edges coincide in the tile's coordinates.
        QCOMPARE(subtitle->mapTo(tile, subtitle->rect().topRight()).x() ==
                     title->mapTo(tile, title->rect().topRight()).x(),
                 true);
    }

    // Return, Enter and Space press the focused button on the sign-in, profile-setup and
    // feedback screens, in a dialog and on the bottom bar.
    void keysPressTheFocusedButton_data() {
        // Every button is tried with Return, Enter and Space, one row per pair.
        QTest::addColumn<std::function<QAbstractButton*(TstAccessibility&)>>("find");
        QTest::addColumn<int>("key");
        using Find = std::function<QAbstractButton*(TstAccessibility&)>;
        const QList<std::pair<const char*, Find>> buttons = {
            {"sign in",
             [](TstAccessibility& t) {
                 auto* s = qobject_cast<AuthScreen*>(t.push(QStringLiteral("/auth")));
                 return s ? s->submitButton() : nullptr;
             }},
            {"sign-up switch",
             [](TstAccessibility& t) {
                 auto* s = qobject_cast<AuthScreen*>(t.push(QStringLiteral("/auth")));
                 return s ? s->modeButton() : nullptr;
             }},
            {"profile save",
             [](TstAccessibility& t) {
                 auto* s =
                     qobject_cast<SetupProfileScreen*>(t.push(QStringLiteral("/setup-profile")));
                 return s ? s->saveButton() : nullptr;
             }},
            {"feedback submit",
             [](TstAccessibility& t) {
                 auto* s = qobject_cast<FeedbackScreen*>(t.push(QStringLiteral("/feedback")));
                 return s ? s->submitButton() : nullptr;
             }},
            {"feedback back",
             [](TstAccessibility& t) {
                 auto* s = qobject_cast<FeedbackScreen*>(t.push(QStringLiteral("/feedback")));
                 return s ? s->backButton() : nullptr;
             }},
            {"dialog action",
             [](TstAccessibility& t) -> QAbstractButton* {
                 openDialog(&t.shown_->root, [] {
                     auto* dialog =
                         new AlertDialog(QStringLiteral("Clear?"), QStringLiteral("All of it"));
                     dialog->addAction(QStringLiteral("Cancel"), false);
                     dialog->addAction(QStringLiteral("Clear"), true);
                     return dialog;
                 });
                 AlertDialog* dialog = nullptr;
                 waitUntil([&] {
                     return (dialog = t.shown_->root.findChild<AlertDialog*>()) != nullptr;
                 });
                 return dialog ? dialog->actions().value(1) : nullptr;
             }},
            {"bottom bar",
             [](TstAccessibility& t) -> QAbstractButton* {
                 // The bottom bar's drawer button needs no route. It is on the browser screen from
                 // the start.
                 return t.shown_->screen->bottomBar()->drawerButton();
             }},
        };
        for (const auto& [name, find] : buttons) {
            for (const auto& [keyName, key] :
                 {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter},
                  std::pair{"Space", Qt::Key_Space}})
                QTest::addRow("%s, %s", name, keyName) << find << int(key);
        }
    }
    void keysPressTheFocusedButton() {
        QFETCH(std::function<QAbstractButton*(TstAccessibility&)>, find);
        QFETCH(int, key);
        show(QStringLiteral("en"));
        QAbstractButton* button = find(*this);
        QVERIFY(button);
        // Keys reach the button only once it is shown in the active window.
        QVERIFY(
            waitUntil([&] { return button->isVisible() && button->window()->isActiveWindow(); }));
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return button->hasFocus(); }));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        pressKey(button, Qt::Key(key));
        // A click may be delivered later, so the spy waits up to five seconds. Exactly one click
        // must be recorded.
        QVERIFY(clicked.count() == 1 || clicked.wait(5000));
        QCOMPARE(clicked.count(), 1);
    }

    // Escape closes what a tap beside it closes: the drawer, a dialog, a sheet. Tab moves
    // through a dialog's controls and stays in it.
    void escapeAndTab() {
        // Opens the drawer from the bottom bar, so Escape can be tried on one of its rows.
        show(QStringLiteral("en"));
        BrowserScreen* screen = shown_->screen;
        QVERIFY(waitUntil([&] { return screen->bottomBar()->isVisible(); }));
        QTest::mouseClick(screen->bottomBar()->drawerButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return screen->drawer() && screen->drawer()->isVisible(); }));
        // From a row as well as from the drawer itself.
        QVERIFY(waitUntil([&] { return !screen->drawer()->actionRows().isEmpty(); }));
        QWidget* row = screen->drawer()->actionRows().first();
        row->setFocus(Qt::TabFocusReason);
        // Escape is sent to a row inside the drawer, not to the drawer, so the row must pass it
        // on.
        QTest::keyClick(row, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !screen->drawer(); }));

        openDialog(&shown_->root, [] {
            auto* dialog = new AlertDialog(QStringLiteral("Clear?"), QStringLiteral("All of it"));
            dialog->addAction(QStringLiteral("Cancel"), false);
            dialog->addAction(QStringLiteral("Clear"), true);
            return dialog;
        });
        AlertDialog* dialog = nullptr;
        QVERIFY(waitUntil(
            [&] { return (dialog = shown_->root.findChild<AlertDialog*>()) != nullptr; }));
        const QList<QPushButton*> actions = dialog->actions();
        // The dialog gives its first action the focus when it opens.
        QVERIFY(waitUntil([&] { return actions[0]->hasFocus(); }));
        QTest::keyClick(actions[0], Qt::Key_Tab);
        QVERIFY(waitUntil([&] { return actions[1]->hasFocus(); }));
        // Tab from the last action must keep the focus inside the dialog.
        QTest::keyClick(actions[1], Qt::Key_Tab);
        QVERIFY(waitUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }));
        // The QPointer becomes null when the dialog is deleted, so the wait can tell that Escape
        // closed it.
        QPointer<AlertDialog> alive(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !alive; }));

        auto* settings = qobject_cast<SettingsScreen*>(push(QStringLiteral("/settings")));
        QVERIFY(settings);
        QTest::mouseClick(settings->tile(QStringLiteral("language")), Qt::LeftButton);
        QWidget* sheet = nullptr;
        QVERIFY(waitUntil([&] {
            return (sheet = shown_->root.findChild<QWidget*>(QStringLiteral("languageSheet")));
        }));
        QPointer<QWidget> sheetAlive(sheet);
        // The sheet must take the focus itself, so Escape can reach it.
        QVERIFY(waitUntil([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !sheetAlive; }));
    }

    // Every control that takes the focus on each screen is announced by its purpose.
    void everyControlHasAName_data() {
        // Each row names a route to push, the browser screen, the drawer, or an overlay opened
        // from a settings tile.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("code");
        for (const char* route : {"/browser", "/settings", "/auth", "/setup-profile", "/feedback",
                                  "/history", "/bookmarks", "/fossils", "/dashboard", "/downloads",
                                  "/privacy", "/extensions", "/ai", "/language", "/exam"}) {
            QTest::addRow("%s", route) << QString::fromLatin1(route) << QStringLiteral("en");
        }
        QTest::newRow("/browser, ar") << QStringLiteral("/browser") << QStringLiteral("ar");
        QTest::newRow("drawer") << QStringLiteral("drawer") << QStringLiteral("en");
        QTest::newRow("language sheet") << QStringLiteral("language sheet") << QStringLiteral("en");
        QTest::newRow("appearance sheet")
            << QStringLiteral("appearance sheet") << QStringLiteral("en");
        QTest::newRow("privacy sheet") << QStringLiteral("privacy sheet") << QStringLiteral("en");
        QTest::newRow("about dialog") << QStringLiteral("about dialog") << QStringLiteral("en");
    }
    void everyControlHasAName() {
        QFETCH(QString, route);
        QFETCH(QString, code);
        show(code);
        QWidget* walked = nullptr;
        if (route == u"/browser") {
            walked = shown_->screen;
        } else if (route == u"drawer") {
            QVERIFY(waitUntil([&] { return shown_->screen->bottomBar()->isVisible(); }));
            QTest::mouseClick(shown_->screen->bottomBar()->drawerButton(), Qt::LeftButton);
            QVERIFY(waitUntil(
                [&] { return shown_->screen->drawer() && shown_->screen->drawer()->isVisible(); }));
            walked = shown_->screen->drawer();
        } else if (route.endsWith(u"sheet") || route.endsWith(u"dialog")) {
            auto* settings = qobject_cast<SettingsScreen*>(push(QStringLiteral("/settings")));
            QVERIFY(settings);
            // The route's first word names the settings tile that opens the sheet or dialog.
            const QString tile = route.section(u' ', 0, 0) == u"about" ? QStringLiteral("about")
                                                                       : route.section(u' ', 0, 0);
            QTest::mouseClick(settings->tile(tile), Qt::LeftButton);
            QVERIFY(waitUntil([&] {
                OverlayRoute* top = OverlayHost::of(&shown_->root)->topRoute();
                return top && top->isOpen();
            }));
            // The top overlay's content is walked, so the screen beneath it is not checked.
            walked = OverlayHost::of(&shown_->root)->topRoute()->content();
        } else {
            walked = push(route);
        }
        QVERIFY(walked);
        QVERIFY(waitUntil([&] { return walked->isVisible(); }));
        // An empty list means every focusable control has a name that tells a listener what it
        // does.
        const QStringList unnamed = unnamedControls(walked);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

private:
    // The browser screen of a guest on a shown window in the language code, with the
    // application's routes.
    void show(const QString& code, bool welcomeSeen = true) {
        // A new scope for each test. The factories are registered before it is initialized.
        scope_ = std::make_unique<test::ScopedBrowser>();
        AppScope::registerFactory<LocaleProvider>([] { return new LocaleProvider(); });
        AppScope::registerFactory<FeedbackService>([] { return new FeedbackService(); });
        AppScope::registerFactory<ExamProvider>([] { return new ExamProvider(); });
        scope_->initialized();
        // welcomeSeen decides whether the screen opens the welcome dialog by itself.
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(1000, 720), welcomeSeen);
        shown_->navigator->setRoutes(buildRouteTable());
        // The locale is set on the window's root, so every screen pushed under it speaks that
        // language.
        LocalizationsScope::attachTo(&shown_->root)->setLocale(QLocale(code));
        // Keys reach a control only in the active window.
        QVERIFY(waitUntil([&] {
            return shown_->root.windowHandle() && shown_->root.windowHandle()->isExposed();
        }));
        shown_->root.activateWindow();
        QVERIFY(waitUntil([&] { return shown_->root.isActiveWindow(); }));
    }
    // The wait's result is ignored, so the page may still be hidden or null. Callers check what
    // they get.
    QWidget* push(const QString& route) {
        QWidget* page = shown_->navigator->pushNamed(route);
        waitUntil([&] { return page && page->isVisible(); });
        return page;
    }

    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<test::ShownBrowserScreen> shown_;
};

ZODA_TEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
