/*
 * Tests a per-type holder registry. A factory is registered for each type, and the holder is built
 * on its first read and shared on later reads. disposeAll destroys the holders in reverse order of
 * creation. The Tracked subclasses write "+Name" and "-Name" into one shared log, so each test can
 * compare the exact order of creation and destruction. init clears that log and cleanup calls
 * disposeAll, which also drops the factories, so every test has to register its own. The error
 * tests expect std::logic_error for a missing factory, a factory that reads its own type, and a
 * factory that returns null.
 */
#include <QPointer>
#include <QtTest>
#include <stdexcept>

#include "app/platform/app_scope.h"
#include "tests/support/test_environment.h"

using zoda::AppScope;

namespace {

// What happened to the holders, in order: "+Name" created, "-Name" destroyed.
QStringList& events() {
    // A function-local static, so the log outlives each test object and is emptied only by init.
    static QStringList list;
    return list;
}

class Tracked : public zoda::ChangeNotifier {
    Q_OBJECT
public:
    // Prepends a sign to the name, so constructing LocaleHolder logs "+Locale" and destroying it
    // logs "-Locale".
    explicit Tracked(QString name) : name_(std::move(name)) { events() << u'+' + name_; }
    ~Tracked() override { events() << u'-' + name_; }

private:
    QString name_;
};

class LocaleHolder : public Tracked {
    Q_OBJECT
public:
    LocaleHolder() : Tracked(QStringLiteral("Locale")) {}
};

class BrowserHolder : public Tracked {
    Q_OBJECT
public:
    BrowserHolder() : Tracked(QStringLiteral("Browser")) {}
};

class AuthHolder : public Tracked {
    Q_OBJECT
public:
    AuthHolder() : Tracked(QStringLiteral("Auth")) {}
};

// No factory is ever registered for this type, and the missing-factory error message must contain
// its name.
class UnregisteredHolder : public zoda::ChangeNotifier {
    Q_OBJECT
};

// Registering does not create anything, and the registration order here differs from the read
// orders in the disposal rows.
void registerThree() {
    AppScope::registerFactory<LocaleHolder>([] { return new LocaleHolder(); });
    AppScope::registerFactory<BrowserHolder>([] { return new BrowserHolder(); });
    AppScope::registerFactory<AuthHolder>([] { return new AuthHolder(); });
}

}  // namespace

// Holders are created on first read, one per process, and disposed last-created first.
class AppScopeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { events().clear(); }
    void cleanup() { AppScope::disposeAll(); }

    void nothingIsCreatedBeforeItsFirstRead() {
        int made = 0;
        // Captures the counter by reference so the test can see how many times the factory ran.
        AppScope::registerFactory<AuthHolder>([&made] {
            ++made;
            return new AuthHolder();
        });
        QVERIFY(AppScope::hasFactory<AuthHolder>());
        QVERIFY(!AppScope::isCreated<AuthHolder>());
        QCOMPARE(made, 0);

        AuthHolder* first = AppScope::read<AuthHolder>();
        QVERIFY(first);
        QVERIFY(AppScope::isCreated<AuthHolder>());
        // Later reads return the same pointer without calling the factory again, so made stays at
        // 1.
        QCOMPARE(AppScope::read<AuthHolder>(), first);
        QCOMPARE(AppScope::read<AuthHolder>(), first);
        QCOMPARE(made, 1);
    }

    void typesAreKeptApart() {
        registerThree();
        AppScope::read<BrowserHolder>();
        QVERIFY(AppScope::isCreated<BrowserHolder>());
        QVERIFY(!AppScope::isCreated<LocaleHolder>());
        QVERIFY(!AppScope::isCreated<AuthHolder>());
        // Casts both to QObject* because pointers to unrelated holder types cannot be compared
        // directly.
        QVERIFY(static_cast<QObject*>(AppScope::read<LocaleHolder>()) !=
                static_cast<QObject*>(AppScope::read<BrowserHolder>()));
    }

    // Disposal runs in reverse order of creation (first read), not of registration.
    void disposalReversesCreationOrder_data() {
        QTest::addColumn<QStringList>("readOrder");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("registration order")
            << QStringList{"Locale", "Browser", "Auth"}
            << QStringList{"+Locale", "+Browser", "+Auth", "-Auth", "-Browser", "-Locale"};
        // Auth is read first, so it is destroyed last, and Browser never appears because it is
        // never read.
        QTest::newRow("later holder read first")
            << QStringList{"Auth", "Locale"} << QStringList{"+Auth", "+Locale", "-Locale", "-Auth"};
        // The second Browser read returns the existing holder, so only two "+" entries appear.
        QTest::newRow("repeated reads")
            << QStringList{"Browser", "Locale", "Browser"}
            << QStringList{"+Browser", "+Locale", "-Locale", "-Browser"};
    }
    void disposalReversesCreationOrder() {
        QFETCH(QStringList, readOrder);
        QFETCH(QStringList, expected);
        registerThree();
        for (const QString& name : readOrder) {
            if (name == u"Locale") AppScope::read<LocaleHolder>();
            if (name == u"Browser") AppScope::read<BrowserHolder>();
            if (name == u"Auth") AppScope::read<AuthHolder>();
        }
        AppScope::disposeAll();
        QCOMPARE(events(), expected);
    }

    // A holder whose factory reads another one is created after it and disposed before it.
    void dependencyOutlivesItsUser() {
        AppScope::registerFactory<LocaleHolder>([] { return new LocaleHolder(); });
        AppScope::registerFactory<BrowserHolder>([] {
            // This inner read finishes creating Locale before the BrowserHolder is constructed, so
            // disposal in reverse order removes Browser first.
            AppScope::read<LocaleHolder>();
            return new BrowserHolder();
        });
        AppScope::read<BrowserHolder>();
        AppScope::disposeAll();
        QCOMPARE(events(), (QStringList{"+Locale", "+Browser", "-Browser", "-Locale"}));
    }

    void disposeAllDestroysAndForgets() {
        registerThree();
        // QPointer becomes null when its object is deleted, which shows that disposeAll really
        // destroyed the holder.
        QPointer<LocaleHolder> locale = AppScope::read<LocaleHolder>();
        AppScope::disposeAll();
        QVERIFY(locale.isNull());
        QVERIFY(!AppScope::isCreated<LocaleHolder>());
        QVERIFY(!AppScope::hasFactory<LocaleHolder>());
        // The factory was dropped together with the holder, so a new read fails instead of
        // rebuilding it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppScope::read<LocaleHolder>());
    }

    void readingWithoutFactoryIsAClearError() {
        try {
            AppScope::read<UnregisteredHolder>();
            QFAIL("no error");
        } catch (const std::logic_error& e) {
            // The message must name the unregistered type, and e.what() also serves as the failure
            // text.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("UnregisteredHolder")),
                     e.what());
        }
        QVERIFY(!AppScope::isCreated<UnregisteredHolder>());
    }

    void factoryReadingItsOwnTypeIsAClearError() {
        AppScope::registerFactory<AuthHolder>([] {
            // The inner read must raise logic_error instead of recursing, and the outer read
            // passes that error on.
            AppScope::read<AuthHolder>();
            return new AuthHolder();
        });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppScope::read<AuthHolder>());
        QVERIFY(!AppScope::isCreated<AuthHolder>());
    }

    void failedFactoryIsTriedAgainOnTheNextRead() {
        int attempts = 0;
        AppScope::registerFactory<AuthHolder>([&attempts]() -> AuthHolder* {
            // Only the first call throws, so attempts reaching 2 proves the failure was not
            // cached.
            if (++attempts == 1) throw std::runtime_error("not yet");
            return new AuthHolder();
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppScope::read<AuthHolder>());
        QVERIFY(!AppScope::isCreated<AuthHolder>());
        QVERIFY(AppScope::read<AuthHolder>());
        QCOMPARE(attempts, 2);
    }

    void factoryGivingNothingIsAClearError() {
        // A null result is rejected instead of being stored as the holder.
        AppScope::registerFactory<AuthHolder>([]() -> AuthHolder* { return nullptr; });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppScope::read<AuthHolder>());
    }

    // A holder deleted behind the scope's back is never handed out again.
    void holderDeletedElsewhereIsMadeAnew() {
        registerThree();
        QPointer<AuthHolder> first = AppScope::read<AuthHolder>();
        // Deleting through data() bypasses the scope, and isCreated must still report false
        // afterwards.
        delete first.data();
        QVERIFY(!AppScope::isCreated<AuthHolder>());
        AuthHolder* second = AppScope::read<AuthHolder>();
        QVERIFY(second);
        AppScope::disposeAll();
        // "-Auth" appears twice, once from the manual delete and once from disposeAll destroying
        // the replacement.
        QCOMPARE(events(), (QStringList{"+Auth", "-Auth", "+Auth", "-Auth"}));
    }
};

ZODA_TEST_MAIN(AppScopeTest)
#include "tst_app_scope.moc"
