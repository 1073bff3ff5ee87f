/*
 * Exercises the one preferences store of the process: typed setters and getters, values surviving
 * a reload, the exact JSON left on disk, and the handling of files that cannot be parsed, opened
 * or written. The helpers fetch the instance by blocking on getInstance. They read the file
 * directly as another process would, and dispatch to the setter or getter for a named kind so data
 * rows can cover every type. init empties the store folder, reloads and resets the clock before
 * each test, so no test depends on a file left by another.
 */
#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>
#include <cerrno>
#include <optional>

#include "app/platform/clock.h"
#include "app/platform/paths.h"
#include "app/platform/shared_preferences.h"
#include "tests/support/await.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/without_file_override.h"

using zoda::SharedPreferences;

namespace {

// Blocks on the coroutine so plain test code can use the store. oneStorePerProcess checks that
// every call gives the same object.
SharedPreferences* prefs() {
    return QCoro::waitFor(SharedPreferences::getInstance());
}

QString storeDir() {
    return zoda::paths::applicationSupportDirectory();
}

QString storeFile() {
    return QDir(storeDir()).filePath(QStringLiteral("shared_preferences.json"));
}

// Replaces the whole file with raw bytes behind the store's back. The store only sees them after a
// reload.
void writeRaw(const QByteArray& bytes) {
    QFile f(storeFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The file as another process would see it.
QJsonObject fileObject() {
    QFile f(storeFile());
    // A missing file gives an empty object, so tests treat an absent file and an empty one alike.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // A parse error also gives an empty object, never a partial one. Valid JSON that is not an
    // object gives an empty object from object() as well.
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

// Returns the awaited result of the setter; an unknown kind returns false without touching the
// store. Ints go through toLongLong so 64-bit values keep every digit.
bool setByKind(const QString& kind, const QString& key, const QVariant& value) {
    SharedPreferences* p = prefs();
    if (kind == u"string") return QCoro::waitFor(p->setString(key, value.toString()));
    if (kind == u"bool") return QCoro::waitFor(p->setBool(key, value.toBool()));
    if (kind == u"int") return QCoro::waitFor(p->setInt(key, value.toLongLong()));
    if (kind == u"double") return QCoro::waitFor(p->setDouble(key, value.toDouble()));
    if (kind == u"list") return QCoro::waitFor(p->setStringList(key, value.toStringList()));
    return false;
}

// The value read back with the getter of kind, or an invalid QVariant when it gives none.
QVariant getByKind(const QString& kind, const QString& key) {
    SharedPreferences* p = prefs();
    // An empty optional becomes an invalid QVariant, which compares unequal to any valid expected
    // value.
    auto wrap = [](const auto& optional) {
        return optional ? QVariant::fromValue(*optional) : QVariant();
    };
    if (kind == u"string") return wrap(p->getString(key));
    if (kind == u"bool") return wrap(p->getBool(key));
    if (kind == u"int") return wrap(p->getInt(key));
    if (kind == u"double") return wrap(p->getDouble(key));
    if (kind == u"list") return wrap(p->getStringList(key));
    return {};
}

// A large value that says by itself whether it was written whole.
QString blob(int generation) {
    // For example, blob(7) is "7:", then 262144 x characters, then "$", which is 262147 characters
    // in all. Its size keeps each rewrite long enough for the kill test to land inside one.
    return QString::number(generation) + u':' + QString(256 * 1024, QLatin1Char('x')) + u'$';
}

bool isWholeBlob(const QString& value) {
    const qsizetype colon = value.indexOf(u':');
    // colon <= 0 rejects both a missing colon (-1) and an empty prefix.
    if (colon <= 0 || !value.endsWith(u'$')) return false;
    bool ok = false;
    value.left(colon).toInt(&ok);
    // The length depends on the prefix: for blob(7) the colon is at 1, so the size must be 1 + 1 +
    // 262144 + 1 = 262147. A value cut anywhere fails this check or the $ check.
    return ok && value.size() == colon + 1 + 256 * 1024 + 1;
}

}  // namespace

// The preferences store keeps typed values in one JSON file that survives a restart and is
// never torn or silently thrown away.
class SharedPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QDir dir(storeDir());
        // Hidden files are included, so stale temporaries and kept copies from other tests go too.
        // The reload then drops whatever the single instance still holds in memory, and the clock
        // reset undoes any setNow.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(name);
        QCoro::waitFor(prefs()->reload());
        zoda::Clock::reset();
    }

    void oneStorePerProcess() {
        SharedPreferences* first = prefs();
        QCOMPARE(prefs(), first);
        QCOMPARE(first->filePath(), storeFile());
    }

    // jsonType pins the JSON form of each kind; ints and doubles are both plain numbers.
    void valuesKeepTheirTypeAcrossARestart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("jsonType");
        QTest::newRow("text") << "string" << QVariant(QStringLiteral("device_1234")) << "string";
        QTest::newRow("empty text") << "string" << QVariant(QString()) << "string";
        QTest::newRow("text with quotes and emoji")
            << "string" << QVariant(QStringLiteral("{\"a\": \"ü 🦖\"}\n")) << "string";
        QTest::newRow("true") << "bool" << QVariant(true) << "bool";
        QTest::newRow("false") << "bool" << QVariant(false) << "bool";
        QTest::newRow("zero") << "int" << QVariant(qint64(0)) << "number";
        QTest::newRow("negative int") << "int" << QVariant(qint64(-42)) << "number";
        // This is 2^53 + 1, which a double cannot hold exactly, so the row only passes if ints
        // never pass through a double on the way to the file and back.
        QTest::newRow("int beyond double precision")
            << "int" << QVariant(qint64(9007199254740993LL)) << "number";
        QTest::newRow("largest int")
            << "int" << QVariant(std::numeric_limits<qint64>::max()) << "number";
        QTest::newRow("fraction") << "double" << QVariant(2.5) << "number";
        QTest::newRow("tiny double") << "double" << QVariant(1.0e-300) << "number";
        QTest::newRow("empty list") << "list" << QVariant(QStringList()) << "array";
        QTest::newRow("list") << "list"
                              << QVariant(QStringList{QStringLiteral("a"), QString(),
                                                      QStringLiteral("ß")})
                              << "array";
    }
    // The value is checked three times: right after the set, after a reload from the file, and as
    // the raw JSON type on disk.
    void valuesKeepTheirTypeAcrossARestart() {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, jsonType);
        // The key names the kind, such as key_int.
        const QString key = QStringLiteral("key_") + kind;
        QVERIFY(setByKind(kind, key, value));
        QCOMPARE(getByKind(kind, key), value);

        QCoro::waitFor(prefs()->reload());
        QVERIFY(prefs()->containsKey(key));
        QCOMPARE(getByKind(kind, key), value);

        const QJsonValue stored = fileObject().value(key);
        const QString actualType = stored.isString()   ? "string"
                                   : stored.isBool()   ? "bool"
                                   : stored.isDouble() ? "number"
                                   : stored.isArray()  ? "array"
                                                       : "other";
        QCOMPARE(actualType, jsonType);
    }

    // A getter of another type gives no value instead of a converted one.
    void readsAreTyped_data() {
        QTest::addColumn<QString>("setKind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("getKind");
        QTest::addColumn<QVariant>("expected");  // invalid: no value
        QTest::newRow("text as bool")
            << "string" << QVariant(QStringLiteral("true")) << "bool" << QVariant();
        QTest::newRow("text as int")
            << "string" << QVariant(QStringLiteral("5")) << "int" << QVariant();
        QTest::newRow("bool as int") << "bool" << QVariant(true) << "int" << QVariant();
        QTest::newRow("bool as text") << "bool" << QVariant(false) << "string" << QVariant();
        // Numbers are the only family that converts. An int reads as a double, and a double reads
        // as an int only when it is whole and within range; every other pairing gives nothing.
        QTest::newRow("int as double") << "int" << QVariant(qint64(7)) << "double" << QVariant(7.0);
        QTest::newRow("whole double as int")
            << "double" << QVariant(3.0) << "int" << QVariant(qint64(3));
        QTest::newRow("fraction as int") << "double" << QVariant(2.5) << "int" << QVariant();
        // 1e30 is whole but beyond the qint64 range, so it gives no value rather than a clamped
        // one.
        QTest::newRow("huge double as int") << "double" << QVariant(1.0e30) << "int" << QVariant();
        QTest::newRow("list as text")
            << "list" << QVariant(QStringList{QStringLiteral("a")}) << "string" << QVariant();
        QTest::newRow("text as list")
            << "string" << QVariant(QStringLiteral("a")) << "list" << QVariant();
    }
    void readsAreTyped() {
        QFETCH(QString, setKind);
        QFETCH(QVariant, value);
        QFETCH(QString, getKind);
        QFETCH(QVariant, expected);
        QVERIFY(setByKind(setKind, QStringLiteral("k"), value));
        // The first pass reads from memory and the second from the file the setter wrote.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(getByKind(getKind, QStringLiteral("k")), expected);
            QCoro::waitFor(prefs()->reload());
        }
    }

    void listWithANonTextElementIsNoList() {
        // The array holds a number, so getStringList gives nothing rather than part of the list.
        // null and a nested object are kinds no setter writes.
        writeRaw(R"({"l": ["a", 1], "n": null, "o": {"x": 1}})");
        QCoro::waitFor(prefs()->reload());
        QVERIFY(!prefs()->getStringList(QStringLiteral("l")));
        QVERIFY(!prefs()->getString(QStringLiteral("n")));
        // Values this store does not write are still kept when it writes.
        QVERIFY(QCoro::waitFor(prefs()->setBool(QStringLiteral("b"), true)));
        // The raw nested object is still in the file after setBool rewrites it.
        QCOMPARE(fileObject().value(QStringLiteral("o")).toObject().value(QStringLiteral("x")),
                 QJsonValue(1));
    }

    void missingKeyHasNoValue() {
        QVERIFY(!prefs()->containsKey(QStringLiteral("first_launch_completed")));
        QVERIFY(!prefs()->getBool(QStringLiteral("first_launch_completed")));
        QVERIFY(prefs()->getKeys().isEmpty());
        // init removed the file, and the getters above must not create it again.
        QVERIFY(!QFile::exists(storeFile()));  // reading alone writes nothing
    }

    void overwritingChangesTheType() {
        QVERIFY(
            QCoro::waitFor(prefs()->setString(QStringLiteral("theme"), QStringLiteral("dark"))));
        QVERIFY(QCoro::waitFor(prefs()->setBool(QStringLiteral("theme"), true)));
        QCoro::waitFor(prefs()->reload());
        QCOMPARE(prefs()->getBool(QStringLiteral("theme")), std::optional<bool>(true));
        // A setter replaces the value whatever its old type, so the old string getter now gives
        // nothing.
        QVERIFY(!prefs()->getString(QStringLiteral("theme")));
    }

    void removeAndClearReachTheDisk() {
        QVERIFY(QCoro::waitFor(prefs()->setString(QStringLiteral("a"), QStringLiteral("1"))));
        QVERIFY(QCoro::waitFor(prefs()->setString(QStringLiteral("b"), QStringLiteral("2"))));
        QVERIFY(QCoro::waitFor(prefs()->remove(QStringLiteral("a"))));
        // Removing a key that was never set still counts as success.
        QVERIFY(QCoro::waitFor(prefs()->remove(QStringLiteral("never-set"))));
        QCoro::waitFor(prefs()->reload());
        QCOMPARE(prefs()->getKeys(), QStringList{QStringLiteral("b")});

        QVERIFY(QCoro::waitFor(prefs()->clear()));
        QCoro::waitFor(prefs()->reload());
        QVERIFY(prefs()->getKeys().isEmpty());
        // clear leaves the file in place, holding an empty object, rather than deleting it.
        QVERIFY(QFile::exists(storeFile()));
        QVERIFY(fileObject().isEmpty());
    }

    // The setter has written the file before it returns, even when nobody awaits it: the
    // session save on close relies on that.
    void aChangeIsOnDiskWhenTheSetterReturns() {
        {
            // The task is dropped unawaited, and the file is read as soon as the scope ends, with
            // no event loop run in between.
            auto task =
                prefs()->setString(QStringLiteral("browser_session_u1"), QStringLiteral("{}"));
            Q_UNUSED(task);
        }
        QCOMPARE(fileObject().value(QStringLiteral("browser_session_u1")).toString(),
                 QStringLiteral("{}"));
    }

    // After every change the file is complete JSON holding every key, and no temporary file is
    // left beside it.
    void everyWriteLeavesACompleteFileAndNoTemporaries() {
        QStringList keys;
        for (int i = 0; i < 50; ++i) {
            // Zero padding keeps creation order equal to sorted order (key_07 before key_10),
            // because QJsonObject::keys returns keys sorted.
            const QString key = QStringLiteral("key_%1").arg(i, 2, 10, QLatin1Char('0'));
            keys << key;
            QVERIFY(QCoro::waitFor(prefs()->setInt(key, i)));
            const QJsonObject onDisk = fileObject();
            QCOMPARE(onDisk.keys(), keys);
            QCOMPARE(onDisk.value(key).toInteger(-1), qint64(i));
        }
        // Hidden names are listed too, so a leftover temporary starting with a dot would also fail
        // the check.
        const QStringList files =
            QDir(storeDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(files, QStringList{QStringLiteral("shared_preferences.json")});
    }

    void fileIsPrivateToTheUser() {
        QVERIFY(QCoro::waitFor(
            prefs()->setString(QStringLiteral("zoda_device_id"), QStringLiteral("d"))));
        const QFileDevice::Permissions perms = QFile::permissions(storeFile());
        QVERIFY(perms & QFileDevice::ReadOwner);
        // Group and others may not read it, whatever the umask of the process.
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    // A writer killed at any moment leaves the old file or the new one, never a torn one.
    void killedWriterNeverLeavesATornFile() {
        QVERIFY(QCoro::waitFor(prefs()->setString(QStringLiteral("blob"), blob(0))));
        QVERIFY(QCoro::waitFor(prefs()->setBool(QStringLiteral("other"), true)));
        for (int round = 0; round < 12; ++round) {
            // Each round forks a child that rewrites the blob again and again. The parent kills it
            // after a random 2 to 40 ms and checks what is left.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            // The child inherits the loaded instance holding blob and other, so every rewrite must
            // carry other along.
            if (child == 0) {
                // No event loop here: the setters finish before they return.
                for (int generation = 1; generation < 100000; ++generation) {
                    auto task = prefs()->setString(QStringLiteral("blob"), blob(generation));
                    Q_UNUSED(task);
                }
                ::_exit(0);
            }
            ::usleep(QRandomGenerator::global()->bounded(2000, 40000));
            ::kill(child, SIGKILL);
            // SIGKILL gives the child no chance to finish or tidy up. waitpid reaps it, so nothing
            // is still writing when the file is read.
            int status = 0;
            ::waitpid(child, &status, 0);

            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonParseError error;
            // A torn write would either fail the parse or leave a blob of the wrong length.
            const QJsonObject onDisk = QJsonDocument::fromJson(f.readAll(), &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QVERIFY(isWholeBlob(onDisk.value(QStringLiteral("blob")).toString()));
            QCOMPARE(onDisk.value(QStringLiteral("other")), QJsonValue(true));
        }
    }

    // An unreadable file is kept under another name, logged, and the store starts empty; the
    // next change writes a new file and leaves the kept one alone.
    void unreadableFileIsMovedAside_data() {
        // Each row is content the store cannot use as an object: broken syntax, a cut-off object,
        // zero bytes, JSON that is not an object, or binary bytes.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{ oops");
        QTest::newRow("cut off") << QByteArray(R"({"app_locale": "ja", "theme": )");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("array") << QByteArray(R"(["app_locale", "ja"])");
        QTest::newRow("text") << QByteArray(R"("ja")");
        // The length 4 is given because the literal starts with a NUL byte, which would otherwise
        // end it.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
    }
    void unreadableFileIsMovedAside() {
        QFETCH(QByteArray, content);
        writeRaw(content);
        // The fixed clock makes the kept copy's name predictable: its suffix is this date and time
        // written as yyyyMMdd-HHmmss.
        zoda::Clock::setNow(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
        const QString kept = storeFile() + QStringLiteral(".corrupt-20240309-140507");

        // Standard error is captured only around the reload and restored before any check, so
        // failures still print.
        zoda::test::StderrCapture log;
        QCoro::waitFor(prefs()->reload());
        log.restore();

        QVERIFY(prefs()->getKeys().isEmpty());
        // The bad file was moved, not copied, so nothing is at the store path until the next
        // write.
        QVERIFY(!QFile::exists(storeFile()));
        QVERIFY(log.contains(
            QStringLiteral("[SharedPreferences] Unreadable preferences file moved to ") + kept));
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), content);

        QVERIFY(
            QCoro::waitFor(prefs()->setString(QStringLiteral("app_locale"), QStringLiteral("de"))));
        QCOMPARE(fileObject().value(QStringLiteral("app_locale")).toString(), QStringLiteral("de"));
        // After the new file is written, the kept copy is read again from its start and must be
        // unchanged.
        keptFile.seek(0);
        QCOMPARE(keptFile.readAll(), content);
    }

    // A file that cannot be opened (permissions) may be intact: it is reported, the store
    // starts empty as a new process with an unusable file would, and nothing is ever written
    // over it. Once it can be read again, its values come back.
    void fileThatCannotBeOpenedStaysInPlace_data() {
        // There are two ways a present file cannot be read: no mode bits, where open fails with
        // EACCES, and a folder at its path, which opens but fails to read with EISDIR.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("error");
        QTest::newRow("permission denied") << "mode" << EACCES;
        QTest::newRow("a folder in its place") << "folder" << EISDIR;
    }
    void fileThatCannotBeOpenedStaysInPlace() {
        QFETCH(QString, how);
        QFETCH(int, error);
        QVERIFY(
            QCoro::waitFor(prefs()->setString(QStringLiteral("app_locale"), QStringLiteral("ja"))));
        QByteArray content;
        {
            QFile f(storeFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        const QString parked = storeFile() + QStringLiteral(".parked");
        // Emplaced only in the permission case, and reset before any modes are restored.
        std::optional<zoda::test::WithoutFileOverride> asAnyUser;
        if (how == u"mode") {
            QVERIFY(QFile::setPermissions(storeFile(), QFileDevice::Permissions()));
            asAnyUser.emplace();
        } else {
            QVERIFY(QFile::rename(storeFile(), parked));
            QVERIFY(QDir().mkpath(storeFile()));
        }
        // The case is what it says: the file really cannot be read.
        const int fd = ::open(QFile::encodeName(storeFile()).constData(), O_RDONLY);
        char byte;
        // errno comes from open if it fails, otherwise from read. A readable file gives 0 and
        // fails the comparison, so the case really is unreadable.
        const int seen = fd < 0 ? errno : (::read(fd, &byte, 1) < 0 ? errno : 0);
        if (fd >= 0) ::close(fd);
        QCOMPARE(seen, error);

        zoda::test::StderrCapture log;
        QCoro::waitFor(prefs()->reload());
        // All three changes must report failure, because the store may not write over a file it
        // could not read.
        const bool written =
            QCoro::waitFor(prefs()->setString(QStringLiteral("theme"), QStringLiteral("dark")));
        const bool removed = QCoro::waitFor(prefs()->remove(QStringLiteral("theme")));
        const bool cleared = QCoro::waitFor(prefs()->clear());
        log.restore();
        // Folders are matched too. Only the test's own .parked copy may appear, so the store
        // renamed nothing aside.
        const QStringList aside = QDir(storeDir())
                                      .entryList({QStringLiteral("shared_preferences.json.*")},
                                                 QDir::AllEntries | QDir::Hidden);
        asAnyUser.reset();
        if (how == u"mode") {
            QFile::setPermissions(storeFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else {
            // The folder must still be empty, which shows the store wrote nothing into it.
            QVERIFY(QDir(storeFile()).isEmpty());
            QDir().rmdir(storeFile());
            QFile::rename(parked, storeFile());
        }

        QVERIFY2(log.contains(QStringLiteral("[SharedPreferences] Could not read ") + storeFile()),
                 qPrintable(log.text()));
        QVERIFY(!log.contains(QStringLiteral("🔴")));
        QVERIFY(prefs()->isReadOnly());
        QVERIFY2(prefs()->readFailure().contains(storeFile()), qPrintable(prefs()->readFailure()));
        // As a new process: the defaults, and this run's changes in memory only.
        QVERIFY(!prefs()->containsKey(QStringLiteral("app_locale")));
        // The value set before the file became unreadable is absent, and none of the changes were
        // saved.
        QVERIFY(!written && !removed && !cleared);
        QVERIFY2(aside.isEmpty() ||
                     aside == QStringList{QStringLiteral("shared_preferences.json.parked")},
                 qPrintable(aside.join(u',')));
        // The original bytes are still there after restoring, so nothing was written over them.
        QFile f(storeFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);

        // Once the file is readable, a reload clears the read-only state and the failure text, and
        // the earlier value returns.
        QCoro::waitFor(prefs()->reload());
        QVERIFY(!prefs()->isReadOnly());
        QVERIFY(prefs()->readFailure().isEmpty());
        QCOMPARE(prefs()->getString(QStringLiteral("app_locale")),
                 std::optional<QString>(QStringLiteral("ja")));
        QVERIFY(QCoro::waitFor(prefs()->setBool(QStringLiteral("later"), true)));
        // The later write keeps app_locale, so the values reloaded from the file are what reach
        // the disk.
        QCOMPARE(fileObject().value(QStringLiteral("app_locale")).toString(), QStringLiteral("ja"));
    }

    // Both reloads happen in the same fixed second, so the second kept copy needs a name distinct
    // from the first. The content set shows neither copy replaced the other.
    void twoUnreadableFilesInOneSecondAreBothKept() {
        zoda::Clock::setNow(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
        writeRaw("first");
        QCoro::waitFor(prefs()->reload());
        writeRaw("second");
        QCoro::waitFor(prefs()->reload());
        const QStringList kept =
            QDir(storeDir())
                .entryList({QStringLiteral("shared_preferences.json.corrupt-*")}, QDir::Files);
        QCOMPARE(kept.size(), 2);
        QSet<QByteArray> contents;
        for (const QString& name : kept) {
            QFile f(QDir(storeDir()).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            contents.insert(f.readAll());
        }
        QCOMPARE(contents, (QSet<QByteArray>{"first", "second"}));
    }

    void fileWrittenByAnotherProcessIsReadOnReload() {
        // Written raw as another process would; the values only appear after a reload, and count
        // is a JSON number read as an int.
        writeRaw(R"({"first_launch_completed": true, "app_locale": "ja", "count": 3})");
        QCoro::waitFor(prefs()->reload());
        QCOMPARE(prefs()->getBool(QStringLiteral("first_launch_completed")),
                 std::optional<bool>(true));
        QCOMPARE(prefs()->getString(QStringLiteral("app_locale")),
                 std::optional<QString>(QStringLiteral("ja")));
        QCOMPARE(prefs()->getInt(QStringLiteral("count")), std::optional<qint64>(3));
    }

    // A folder that cannot be written makes the setter report failure. The value stays in
    // memory for this run and reaches the disk with the next write that succeeds.
    void unwritableFolderIsReportedAsFailure() {
        QVERIFY(QCoro::waitFor(prefs()->setString(QStringLiteral("kept"), QStringLiteral("old"))));
        const QString dir = storeDir();
        const QString parked = dir + QStringLiteral(".parked");
        // The folder is renamed aside, and a plain file put in its place makes every write fail,
        // even as root.
        QDir().rename(dir, parked);
        // A plain file where the folder was: not writable for anyone, root included.
        {
            QFile blocker(dir);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        zoda::test::StderrCapture log;
        const bool written =
            QCoro::waitFor(prefs()->setString(QStringLiteral("new"), QStringLiteral("v")));
        log.restore();

        // The folder is put back before any check, so a failure does not leave later tests without
        // it.
        QFile::remove(dir);
        QDir().rename(parked, dir);
        QVERIFY(!written);
        QVERIFY(log.contains(QStringLiteral("[SharedPreferences] Could not write ") + storeFile()));
        // The unsaved value is still readable in memory, while the file holds only kept.
        QCOMPARE(prefs()->getString(QStringLiteral("new")),
                 std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(fileObject().keys(), QStringList{QStringLiteral("kept")});

        // The next write that succeeds carries the unsaved key along; the keys come back sorted.
        QVERIFY(QCoro::waitFor(prefs()->setBool(QStringLiteral("later"), true)));
        QCOMPARE(fileObject().keys(), (QStringList{QStringLiteral("kept"), QStringLiteral("later"),
                                                   QStringLiteral("new")}));
    }

    void readOnlyFolderIsReportedAsFailure() {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root; the folder-as-file case covers it");
        QVERIFY(QCoro::waitFor(prefs()->setString(QStringLiteral("kept"), QStringLiteral("old"))));
        const QFileDevice::Permissions before = QFile::permissions(storeDir());
        // Read and search only: the folder can be listed, but nothing new can be created in it.
        QFile::setPermissions(storeDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool written =
            QCoro::waitFor(prefs()->setString(QStringLiteral("kept"), QStringLiteral("new")));
        // The mode is restored before checking, so a failed check does not leave the folder locked
        // for later tests.
        QFile::setPermissions(storeDir(), before);
        QVERIFY(!written);
        QCOMPARE(fileObject().value(QStringLiteral("kept")).toString(), QStringLiteral("old"));
    }

    void reloadReadsTheFileAgain() {
        QVERIFY(QCoro::waitFor(prefs()->setString(QStringLiteral("a"), QStringLiteral("disk"))));
        // The outside change replaces the store's own value on disk, and the reload takes the
        // file's value over the one held in memory.
        writeRaw(R"({"a": "changed outside"})");
        QCoro::waitFor(prefs()->reload());
        QCOMPARE(prefs()->getString(QStringLiteral("a")),
                 std::optional<QString>(QStringLiteral("changed outside")));
    }
};

ZODA_TEST_MAIN(SharedPreferencesTest)
#include "tst_shared_preferences.moc"
