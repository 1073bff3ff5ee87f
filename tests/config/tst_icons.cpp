#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

#include "app/config/zoda_icons.h"
#include "tests/support/test_environment.h"

namespace icons = zoda::icons;

// Screens draw their symbols from the icon font by name or code point, and emoji from the
// emoji font; a wrong code point or a font that does not load shows as an empty box.
class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void fontsLoad() {
        QVERIFY2(icons::ensureLoaded(), "icon or emoji font file missing");
        QCOMPARE(QFontInfo(icons::iconFont(24)).family(), icons::iconFamily());
        QCOMPARE(QFontInfo(icons::emojiFont(40)).family(), icons::emojiFamily());
        QCOMPARE(icons::iconFont(22).pixelSize(), 22);
    }

    void namedIcons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("codePoint");
        QTest::newRow("home") << QStringLiteral("home") << 0xE88Au;
        QTest::newRow("arrow_back") << QStringLiteral("arrow_back") << 0xE5C4u;
        QTest::newRow("refresh") << QStringLiteral("refresh") << 0xE5D5u;
        QTest::newRow("bookmark") << QStringLiteral("bookmark") << 0xE866u;
        QTest::newRow("settings") << QStringLiteral("settings") << 0xE8B8u;
        QTest::newRow("unknown name") << QStringLiteral("no_such_icon") << 0u;
        QTest::newRow("empty name") << QString() << 0u;
    }
    void namedIcons() {
        QFETCH(QString, name);
        QFETCH(uint, codePoint);
        QCOMPARE(uint(icons::codePoint(name)), codePoint);
        if (codePoint) QVERIFY(QFontMetrics(icons::iconFont(24)).inFontUcs4(codePoint));
    }

    void iconTextIsTheCodePoint() {
        QCOMPARE(icons::iconText(0xE88A), QString(QChar(0xE88A)));
        // Beyond the basic plane a code point takes two UTF-16 units.
        const QString wide = icons::iconText(0x1F393);
        QCOMPARE(wide.size(), 2);
        QCOMPARE(wide.toUcs4().value(0), 0x1F393u);
        QVERIFY(QFontMetrics(icons::emojiFont(40)).inFontUcs4(0x1F393));  // 🎓
    }

    // An icon for a button is the glyph drawn in the given colour.
    void iconIsDrawnInItsColour() {
        const QColor gold(0xFF, 0xC1, 0x40);
        const QImage image =
            icons::icon(icons::codePoint(u"home"), gold, 24).pixmap(24, 24).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        int inked = 0;
        int other = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 250) continue;
                (c.rgb() == gold.rgb() ? inked : other)++;
            }
        }
        QVERIFY(inked > 50);
        QCOMPARE(other, 0);
    }
};

ZODA_TEST_MAIN(IconsTest)
#include "tst_icons.moc"
