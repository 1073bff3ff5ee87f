/*
 * Tests DeviceIdService against the shared preferences store. Before each test function and each
 * data row, init removes the service's key. The tests then check how the first getDeviceId call
 * either keeps a stored id or makes a new one. They check that the id is written back as text,
 * that one instance keeps answering with its first id, that the id survives a reload of the store,
 * and that instance() always returns one object. Every coroutine is run to its end with
 * QCoro::waitFor, so each step finishes before the next starts.
 */
#include <qcoro/qcorotask.h>

#include <QRegularExpression>
#include <QtTest>

#include "app/platform/shared_preferences.h"
#include "app/services/device_id_service.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

// Blocks until the store singleton is available; every test reaches the store through this helper.
SharedPreferences* prefs() {
    return QCoro::waitFor(SharedPreferences::getInstance());
}

// Runs getDeviceId to completion so the tests can compare ids as plain strings.
QString deviceIdOf(DeviceIdService& service) {
    return QCoro::waitFor(service.getDeviceId());
}

// "device_" and a canonical version-4 UUID.
const QRegularExpression kForm(
    QStringLiteral("^device_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

}  // namespace

class TstDeviceIdService : public QObject {
    Q_OBJECT

private slots:
    // Clears the key before every test function and every data row, so no id carries over from an
    // earlier row or run.
    void init() { QCoro::waitFor(prefs()->remove(DeviceIdService::kKey)); }

    // What the store holds before the first call decides whether a new id is made.
    void firstCallReadsOrMakesTheId_data() {
        // kind chooses what is written under the key before the service exists; keepsStored says
        // whether that value must come back unchanged, which holds only for a non-empty string.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keepsStored");
        QTest::newRow("missing") << QStringLiteral("missing") << false;
        QTest::newRow("empty text") << QStringLiteral("empty") << false;
        QTest::newRow("a number") << QStringLiteral("number") << false;
        QTest::newRow("a bool") << QStringLiteral("bool") << false;
        QTest::newRow("a list") << QStringLiteral("list") << false;
        QTest::newRow("an id") << QStringLiteral("id") << true;
    }
    void firstCallReadsOrMakesTheId() {
        QFETCH(QString, kind);
        QFETCH(bool, keepsStored);
        const QString stored = QStringLiteral("device_stored-earlier");
        // Each kind writes a different value type under the same key; "missing" writes nothing and
        // relies on init having removed the key.
        if (kind == u"empty") QCoro::waitFor(prefs()->setString(DeviceIdService::kKey, {}));
        if (kind == u"number") QCoro::waitFor(prefs()->setInt(DeviceIdService::kKey, 42));
        if (kind == u"bool") QCoro::waitFor(prefs()->setBool(DeviceIdService::kKey, true));
        if (kind == u"list")
            QCoro::waitFor(prefs()->setStringList(DeviceIdService::kKey, {stored}));
        if (kind == u"id") QCoro::waitFor(prefs()->setString(DeviceIdService::kKey, stored));

        DeviceIdService service;
        const QString id = deviceIdOf(service);
        if (keepsStored) {
            QCOMPARE(id, stored);
        } else {
            // On a mismatch the id itself is printed as the failure message.
            QVERIFY2(kForm.match(id).hasMatch(), qPrintable(id));
        }
        // Written as text, so the next start reads the same id.
        QCOMPARE(prefs()->getString(DeviceIdService::kKey), std::optional<QString>(id));
    }

    void newIdsDifferBetweenInstallations() {
        DeviceIdService first;
        const QString a = deviceIdOf(first);
        // With the key gone, the second service finds no id, as a new installation would.
        QCoro::waitFor(prefs()->remove(DeviceIdService::kKey));
        DeviceIdService second;
        const QString b = deviceIdOf(second);
        QVERIFY(a != b);
        QVERIFY(kForm.match(a).hasMatch() && kForm.match(b).hasMatch());
    }

    // The stored value is overwritten and then removed after the first call, yet the same instance
    // answers with its first id both times, so the id is held in the service and not read again.
    void secondCallDoesNotReadTheStore() {
        DeviceIdService service;
        const QString id = deviceIdOf(service);
        QCoro::waitFor(prefs()->setString(DeviceIdService::kKey, QStringLiteral("device_other")));
        QCOMPARE(deviceIdOf(service), id);
        QCoro::waitFor(prefs()->remove(DeviceIdService::kKey));
        QCOMPARE(deviceIdOf(service), id);
    }

    void sameIdAfterARestart() {
        DeviceIdService before;
        const QString id = deviceIdOf(before);
        // A new process: the store read back from its file, a service that knows nothing yet.
        QCoro::waitFor(prefs()->reload());
        DeviceIdService after;
        QCOMPARE(deviceIdOf(after), id);
    }

    // Comparing addresses shows that both calls yield the same object.
    void processInstanceIsOne() {
        QCOMPARE(&DeviceIdService::instance(), &DeviceIdService::instance());
    }
};

ZODA_TEST_MAIN(TstDeviceIdService)
#include "tst_device_id_service.moc"
