/*
 * Exercises the asynchronous SQL layer end to end against real SQLite files, awaiting each
 * coroutine task in turn and checking the rows, version numbers and SqlException details that come
 * back. The helpers build a one-table schema (withTable) and row maps (item), and capture the
 * exception a task ends with (failureOf). Each slot takes a fresh numbered path inside one
 * temporary folder, so slots never share a file. Some slots reopen their own path on purpose to
 * check versioning, retries and connection sharing. Most slots close the database at the end,
 * because the tests show that an open path is handed back to later opens.
 */
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "app/platform/async.h"
#include "app/platform/paths.h"
#include "app/platform/sql_database.h"
#include "app/platform/sql_factory.h"
#include "app/platform/sql_worker.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

using namespace zoda::sql;

namespace {

using zoda::test::await;

// The SqlException that task ends with; fails the test when it ends otherwise.
template <typename T>
std::optional<SqlException> failureOf(QCoro::Task<T> task) {
    // await blocks until the task finishes. Any result is discarded, because only how the task
    // ends matters here.
    try {
        await(std::move(task));
    } catch (const SqlException& e) {
        return e;
    } catch (...) {
        // Any other exception counts as no SqlException, so a QVERIFY on the result fails.
        return std::nullopt;
    }
    // A task that completed normally also yields no value.
    return std::nullopt;
}

// Options whose onCreate builds the items table. The id is an autoincrement key, and the UNIQUE
// name drives the conflict tests. The value column has no declared type, so each stored value
// keeps its own SQLite storage class.
OpenOptions withTable(int version = 1) {
    OpenOptions options;
    options.version = version;
    // The second argument, the version being created, is not needed for this schema.
    options.onCreate = [](DatabaseExecutor& db, int) -> QCoro::Task<> {
        co_await db.execute(QStringLiteral(
            "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE, value)"));
    };
    return options;
}

// Builds one row for items. The id is left out so SQLite assigns it.
QVariantMap item(const QString& name, const QVariant& value) {
    QVariantMap map;
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("value"), value);
    return map;
}

}  // namespace

// The asynchronous SQL layer over real SQLite files in a temporary folder.
class SqlDatabaseTest : public QObject {
    Q_OBJECT

    QTemporaryDir mDir;
    // Incremented before use, so the first path is db1.sqlite, then db2.sqlite, and so on.
    int mCount = 0;

    QString freshPath() { return mDir.filePath(QStringLiteral("db%1.sqlite").arg(++mCount)); }

private slots:
    // A new file runs only onCreate, with the target version 3, and records that version.
    // Reopening with version 5 runs only onUpgrade with the pair (3, 5), then onOpen, and the
    // ALTER adds column y.
    void createRunsForANewFileAndRecordsTheVersion() {
        const QString path = freshPath();
        QList<int> created;
        OpenOptions options;
        options.version = 3;
        options.onCreate = [&created](DatabaseExecutor& db, int version) -> QCoro::Task<> {
            created << version;
            co_await db.execute(QStringLiteral("CREATE TABLE t (x)"));
        };
        bool upgraded = false;
        options.onUpgrade = [&upgraded](DatabaseExecutor&, int, int) -> QCoro::Task<> {
            upgraded = true;
            co_return;
        };
        // openDatabase resolves only after onCreate has finished, so created is already filled in.
        auto db = await(openDatabase(path, options));
        QCOMPARE(created, QList<int>{3});
        QVERIFY(!upgraded);
        QCOMPARE(await(db->getVersion()), 3);
        // Closed before reopening, since an open path would otherwise hand back the same
        // connection without running any steps (see overlappingOpensShareOneConnection).
        await(db->close());

        // A later version upgrades from the recorded one, and only that.
        QList<QPair<int, int>> upgrades;
        OpenOptions later;
        later.version = 5;
        bool createdAgain = false;
        later.onCreate = [&createdAgain](DatabaseExecutor&, int) -> QCoro::Task<> {
            createdAgain = true;
            co_return;
        };
        later.onUpgrade = [&upgrades](DatabaseExecutor& db, int from, int to) -> QCoro::Task<> {
            upgrades << qMakePair(from, to);
            co_await db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN y"));
        };
        bool opened = false;
        // onOpen receives the Database itself rather than an executor, and the test expects it to
        // run on this open.
        later.onOpen = [&opened](Database&) -> QCoro::Task<> {
            opened = true;
            co_return;
        };
        db = await(openDatabase(path, later));
        QCOMPARE(upgrades, (QList<QPair<int, int>>{{3, 5}}));
        QVERIFY(!createdAgain);
        QVERIFY(opened);
        QCOMPARE(await(db->getVersion()), 5);
        // table_info yields one row per column: x from creation plus y from the upgrade.
        QCOMPARE(await(db->rawQuery(QStringLiteral("PRAGMA table_info(t)"))).size(), 2);
        await(db->close());
    }

    // Each row pairs a bound value with what reading it back must give, type included. Bools come
    // back as 64-bit integers, an int widens to qint64, and a null QString comes back as an empty
    // one.
    void valuesKeepTheirTypes_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("true as 1") << QVariant(true) << QVariant::fromValue<qint64>(1);
        QTest::newRow("false as 0") << QVariant(false) << QVariant::fromValue<qint64>(0);
        QTest::newRow("int") << QVariant(42) << QVariant::fromValue<qint64>(42);
        // 0xFF00FFA3 shifted left by 8 is 0xFF00FFA300, which needs more than 32 bits, so a 32-bit
        // binding would not round-trip it.
        QTest::newRow("64-bit") << QVariant::fromValue<qint64>(0xFF00FFA3LL << 8)
                                << QVariant::fromValue<qint64>(0xFF00FFA3LL << 8);
        QTest::newRow("real") << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("text") << QVariant(QStringLiteral("héllo ✓ 😀"))
                              << QVariant(QStringLiteral("héllo ✓ 😀"));
        // The expected side is an empty, non-null string: a null QString is bound as empty text,
        // not as SQL NULL.
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString(""));
        // The explicit length 3 keeps the embedded zero byte, which a plain C-string constructor
        // would stop at.
        QTest::newRow("blob") << QVariant(QByteArray("\x00\x01\xff", 3))
                              << QVariant(QByteArray("\x00\x01\xff", 3));
        // An invalid QVariant binds as NULL and reads back invalid.
        QTest::newRow("null") << QVariant() << QVariant();
    }
    void valuesKeepTheirTypes() {
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        auto db = await(openDatabase(freshPath(), withTable()));
        const qint64 id =
            await(db->insert(QStringLiteral("items"), item(QStringLiteral("a"), value)));
        // Every row of the data set uses a fresh file, so the first insert gets id 1.
        QCOMPARE(id, 1);
        const Rows rows = await(db->rawQuery(
            QStringLiteral("SELECT value, typeof(value) AS kind FROM items WHERE id = ?"), {id}));
        QCOMPARE(rows.size(), 1);
        const QVariant read = rows.first().value(QStringLiteral("value"));
        // Comparing type ids first catches a value that equals the expected one only after
        // conversion, such as true against 1.
        QCOMPARE(read.typeId(), stored.typeId());
        QCOMPARE(read, stored);
        // For the null row, typeof must say "null", which proves the column holds NULL and not an
        // empty value.
        if (!stored.isValid())
            QCOMPARE(rows.first().value(QStringLiteral("kind")).toString(), QStringLiteral("null"));
        await(db->close());
    }

    // The reverse direction: a bool used as a WHERE argument binds as integer 1 and matches only
    // the row inserted with true.
    void boolBindsAsAnInteger() {
        auto db = await(openDatabase(freshPath(), withTable()));
        await(db->insert(QStringLiteral("items"), item(QStringLiteral("on"), true)));
        await(db->insert(QStringLiteral("items"), item(QStringLiteral("off"), false)));
        // A reader that tests "= 1" finds exactly the true row.
        const Rows on =
            await(db->rawQuery(QStringLiteral("SELECT name FROM items WHERE value = ?"), {true}));
        QCOMPARE(on.size(), 1);
        QCOMPARE(on.first().value(QStringLiteral("name")).toString(), QStringLiteral("on"));
        await(db->close());
    }

    void buildersQuoteNamesAndBindValues() {
        // No options, so the file starts empty and the table is created here.
        auto db = await(openDatabase(freshPath()));
        // Reserved words as names work because they are quoted.
        await(db->execute(QStringLiteral(
            "CREATE TABLE \"order\" (\"group\" TEXT, \"select\" INTEGER, note TEXT)")));
        // Rows i = 0 to 4: group is "even" for 0, 2 and 4 and "odd" for 1 and 3, and select equals
        // i.
        for (int i = 0; i < 5; ++i) {
            QVariantMap row;
            row.insert(QStringLiteral("group"),
                       i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
            row.insert(QStringLiteral("select"), i);
            // The note carries quotes, a semicolon and a comment marker. Reading it back
            // unchanged, with no table dropped, shows it was bound as a value and not spliced into
            // the SQL.
            row.insert(QStringLiteral("note"), QStringLiteral("it's \"quoted\"; DROP TABLE x; --"));
            await(db->insert(QStringLiteral("order"), row));
        }
        // Even rows ordered by select descending are 4, 2, 0. Offset 1 skips 4, and limit 2 keeps
        // 2 and 0, as checked below.
        QueryOptions options;
        options.columns = {QStringLiteral("select"), QStringLiteral("note")};
        // where and orderBy are raw SQL fragments, so reserved names inside them are quoted by
        // hand. The table name and columns are passed bare and are expected to be quoted by query.
        options.where = QStringLiteral("\"group\" = ?");
        options.whereArgs = {QStringLiteral("even")};
        options.orderBy = QStringLiteral("\"select\" DESC");
        options.limit = 2;
        options.offset = 1;
        Rows rows = await(db->query(QStringLiteral("order"), options));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("select")).toLongLong(), 2);
        QCOMPARE(rows.at(1).value(QStringLiteral("select")).toLongLong(), 0);
        QCOMPARE(rows.at(0).value(QStringLiteral("note")).toString(),
                 QStringLiteral("it's \"quoted\"; DROP TABLE x; --"));

        // Only two groups exist, even and odd, so DISTINCT collapses five rows to two.
        QueryOptions distinct;
        distinct.distinct = true;
        distinct.columns = {QStringLiteral("group")};
        distinct.orderBy = QStringLiteral("\"group\"");
        rows = await(db->query(QStringLiteral("order"), distinct));
        QCOMPARE(rows.size(), 2);

        QVariantMap change;
        change.insert(QStringLiteral("note"), QStringLiteral("changed"));
        // update returns the number of changed rows: rows 1 and 3 are odd.
        QCOMPARE(await(db->update(QStringLiteral("order"), change, QStringLiteral("\"group\" = ?"),
                                  {QStringLiteral("odd")})),
                 2);
        // select >= 3 matches rows 3 and 4, leaving rows 0, 1 and 2.
        QCOMPARE(await(db->remove(QStringLiteral("order"), QStringLiteral("\"select\" >= ?"), {3})),
                 2);
        // With no where clause, remove deletes every remaining row and reports 3.
        QCOMPARE(await(db->remove(QStringLiteral("order"))), 3);
        await(db->close());
    }

    // Exercises the UNIQUE name constraint from withTable under each conflict algorithm.
    void conflictAlgorithms() {
        auto db = await(openDatabase(freshPath(), withTable()));
        const qint64 first =
            await(db->insert(QStringLiteral("items"), item(QStringLiteral("k"), 1)));
        // Ignored: nothing inserted, id 0.
        QCOMPARE(await(db->insert(QStringLiteral("items"), item(QStringLiteral("k"), 2),
                                  ConflictAlgorithm::ignore)),
                 0);
        // Replaced: a new row id, the old row gone.
        const qint64 replaced = await(db->insert(
            QStringLiteral("items"), item(QStringLiteral("k"), 3), ConflictAlgorithm::replace));
        // Replace deletes the clashing row and inserts a new one. AUTOINCREMENT never reuses an
        // id, so the new id is larger.
        QVERIFY(replaced > first);
        const Rows rows = await(db->rawQuery(QStringLiteral("SELECT id, value FROM items")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("value")).toLongLong(), 3);
        // Without an algorithm the constraint error reaches the caller.
        const auto error =
            failureOf(db->insert(QStringLiteral("items"), item(QStringLiteral("k"), 4)));
        QVERIFY(error);
        // The primary result code is SQLITE_CONSTRAINT, and isUniqueConstraintError narrows it to
        // the UNIQUE case.
        QCOMPARE(error->code(), SQLITE_CONSTRAINT);
        QVERIFY(error->isUniqueConstraintError());
        await(db->close());
    }

    // The error text has a fixed form: the SQLite message inside DatabaseException(...), followed
    // by the SQL text in quotes.
    void errorsReachTheCallerWithAClearText() {
        auto db = await(openDatabase(freshPath(), withTable()));
        auto error =
            failureOf(db->rawQuery(QStringLiteral("SELECT * FROM missing WHERE a = ?"), {1}));
        QVERIFY(error);
        QCOMPARE(error->code(), SQLITE_ERROR);
        QCOMPARE(QString::fromUtf8(error->what()),
                 QStringLiteral("DatabaseException(no such table: missing) sql 'SELECT * FROM "
                                "missing WHERE a = ?'"));
        // A wrong number of values is an error, not a silent NULL.
        error = failureOf(
            db->rawQuery(QStringLiteral("SELECT * FROM items WHERE id = ? AND name = ?"), {1}));
        QVERIFY(error);
        // Two placeholders with only one argument must give SQLITE_RANGE.
        QCOMPARE(error->code(), SQLITE_RANGE);
        // Values are not part of the text (they may be the user's data).
        error = failureOf(db->rawInsert(QStringLiteral("INSERT INTO items (nope) VALUES (?)"),
                                        {QStringLiteral("secret-value")}));
        QVERIFY(error);
        // The column nope does not exist, so the insert fails. The bound value must not appear
        // anywhere in the message.
        QVERIFY(!QString::fromUtf8(error->what()).contains(QStringLiteral("secret-value")));
        // A value of a type SQLite has no column for.
        error = failureOf(db->rawInsert(QStringLiteral("INSERT INTO items (value) VALUES (?)"),
                                        {QDateTime::currentDateTime()}));
        QVERIFY(error);
        // A QDateTime has no matching SQLite storage class, and the test expects SQLITE_MISMATCH
        // rather than a quiet conversion.
        QCOMPARE(error->code(), SQLITE_MISMATCH);
        // The connection still works after errors.
        QCOMPARE(await(db->rawQuery(QStringLiteral("SELECT 1 AS one")))
                     .first()
                     .value(QStringLiteral("one"))
                     .toLongLong(),
                 1);
        await(db->close());
    }

    void aFileThatIsNotADatabaseFailsAndIsRetriedLater() {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file whose header SQLite rejects as not a database.
        file.write(QByteArray(4096, 'x'));
        file.close();

        // The failure must carry the not-a-database classification and the exact path passed in.
        const auto error = failureOf(openDatabase(path, withTable()));
        QVERIFY(error);
        QVERIFY(error->isNotADatabaseError());
        QCOMPARE(error->path(), path);
        QVERIFY(QString::fromUtf8(error->what())
                    .startsWith(QStringLiteral("DatabaseException(file is not a database)")));

        // Nothing was kept: once the file is replaced by a good one, the next open works.
        QVERIFY(QFile::remove(path));
        // The same path opens now and runs onCreate, which shows the failed open left no
        // connection behind for it.
        auto db = await(openDatabase(path, withTable()));
        QCOMPARE(await(db->getVersion()), 1);
        await(db->close());
    }

    void aFolderThatCannotHoldTheFileFails() {
        // A regular file where the folder should be: no user, root included, can create inside it.
        const QString blocker = mDir.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Creating inside blocker would need a folder where a regular file stands, so SQLite
        // cannot create the database file.
        const QString path = blocker + QStringLiteral("/inside/db.sqlite");
        const auto error = failureOf(openDatabase(path, withTable()));
        QVERIFY(error);
        QVERIFY(error->isOpenFailedError());
        QCOMPARE(error->path(), path);
        QVERIFY(QString::fromUtf8(error->what())
                    .contains(QStringLiteral("unable to open database file")));
    }

    void aReadOnlyFolderFails() {
        const QString folder = mDir.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(folder));
        // The owner can read and enter the folder but not write to it, so SQLite cannot create a
        // file there.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(folder + QStringLiteral("/probe"));
        // A probe write checks whether the permission actually holds. If it doesn't, the test
        // restores write access before skipping, so the temporary folder can still be removed.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user can write into a read-only folder (root)");
        }
        const auto error =
            failureOf(openDatabase(folder + QStringLiteral("/db.sqlite"), withTable()));
        // Permissions are restored before the checks, because a failing QVERIFY returns at once
        // and would leave the folder unremovable.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(error);
        QVERIFY(error->isOpenFailedError());
    }

    // A step and its version are one transaction: a failure (or a crash) in the middle leaves
    // the file as it was, so the next open runs the whole step again.
    void aFailingStepKeepsNothing() {
        const QString path = freshPath();
        int attempts = 0;
        OpenOptions options;
        options.version = 1;
        options.onCreate = [&attempts](DatabaseExecutor& db, int) -> QCoro::Task<> {
            ++attempts;
            co_await db.execute(QStringLiteral("CREATE TABLE t (x)"));
            // Only the first attempt fails, after CREATE TABLE has already run. The second open
            // succeeds and records version 1, which shows the table was rolled back with the step;
            // otherwise CREATE TABLE t would fail again.
            if (attempts == 1) co_await db.execute(QStringLiteral("THIS IS NOT SQL"));
        };
        QVERIFY(failureOf(openDatabase(path, options)));
        auto db = await(openDatabase(path, options));
        QCOMPARE(attempts, 2);
        QCOMPARE(await(db->getVersion()), 1);
        await(db->close());

        OpenOptions later;
        later.version = 2;
        attempts = 0;
        later.onUpgrade = [&attempts](DatabaseExecutor& db, int, int) -> QCoro::Task<> {
            ++attempts;
            co_await db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN y"));
            // Same check for an upgrade step: had the first ALTER survived, the second would fail
            // on a duplicate column y.
            if (attempts == 1) co_await db.execute(QStringLiteral("THIS IS NOT SQL"));
        };
        QVERIFY(failureOf(openDatabase(path, later)));
        db = await(openDatabase(path, later));
        QCOMPARE(attempts, 2);
        QCOMPARE(await(db->getVersion()), 2);
        // Exactly x and y remain, so y was added once.
        QCOMPARE(await(db->rawQuery(QStringLiteral("PRAGMA table_info(t)"))).size(), 2);
        await(db->close());
    }

    void overlappingOpensShareOneConnection() {
        const QString path = freshPath();
        int creates = 0;
        OpenOptions options = withTable();
        // Wraps the existing onCreate to count its calls while still building the items table.
        auto inner = options.onCreate;
        options.onCreate = [&creates, inner](DatabaseExecutor& db, int v) -> QCoro::Task<> {
            ++creates;
            co_await inner(db, v);
        };
        // Both start before either has finished opening.
        auto first = openDatabase(path, options);
        auto second = openDatabase(path, options);
        auto a = await(std::move(first));
        auto b = await(std::move(second));
        // Both awaits yield the same Database object, and onCreate ran once.
        QCOMPARE(a.get(), b.get());
        QCOMPARE(creates, 1);
        // A later open, by another spelling of the same path, too.
        auto c = await(openDatabase(QFileInfo(path).absolutePath() + QStringLiteral("/./") +
                                    QFileInfo(path).fileName()));
        QCOMPARE(c.get(), a.get());
        // After close the path opens anew.
        await(a->close());
        // Closing through a also closes b, because they are one object: it reports closed and
        // refuses statements.
        QVERIFY(!b->isOpen());
        QVERIFY(failureOf(b->rawQuery(QStringLiteral("SELECT 1"))));
        // A reopen gives a new object over the same file. The count query succeeding shows the
        // items table made earlier is still there.
        auto d = await(openDatabase(path));
        QVERIFY(d.get() != a.get());
        QCOMPARE(await(d->rawQuery(QStringLiteral("SELECT count(*) AS n FROM items"))).size(), 1);
        await(d->close());
    }

    // A bare file name resolves under getDatabasesPath, which equals the app's databases
    // directory, and the file stays there after close.
    void relativePathsLiveInTheDatabasesFolder() {
        auto db = await(openDatabase(QStringLiteral("relative.db")));
        QCOMPARE(db->path(), QDir(getDatabasesPath()).filePath(QStringLiteral("relative.db")));
        QCOMPARE(getDatabasesPath(), zoda::paths::databasesDirectory());
        await(db->close());
        QVERIFY(QFile::exists(QDir(getDatabasesPath()).filePath(QStringLiteral("relative.db"))));
    }

    void transactionCommitsOnSuccess() {
        auto db = await(openDatabase(freshPath(), withTable()));
        // The transaction yields the lambda's return value: the id of the second insert, which is
        // 2.
        const qint64 id = await(db->transaction([](DatabaseExecutor& txn) -> QCoro::Task<qint64> {
            co_await txn.insert(QStringLiteral("items"), item(QStringLiteral("a"), 1));
            co_return co_await txn.insert(QStringLiteral("items"), item(QStringLiteral("b"), 2));
        }));
        QCOMPARE(id, 2);
        // Both rows are visible after the commit.
        QCOMPARE(await(db->rawQuery(QStringLiteral("SELECT * FROM items"))).size(), 2);
        await(db->close());
    }

    void transactionRollsBackAndRethrows() {
        auto db = await(openDatabase(freshPath(), withTable()));
        await(db->insert(QStringLiteral("items"), item(QStringLiteral("before"), 0)));
        // A statement issued on the database during the transaction waits for its end, so the
        // rollback does not take it along.
        QCoro::Task<qint64> outside;
        bool thrown = false;
        try {
            await(db->transaction([&](DatabaseExecutor& txn) -> QCoro::Task<> {
                co_await txn.insert(QStringLiteral("items"), item(QStringLiteral("inside"), 1));
                // outside is issued on db, not txn, while the transaction is open. The test
                // expects it to wait until the transaction ends and then commit on its own.
                outside = db->insert(QStringLiteral("items"), item(QStringLiteral("outside"), 2));
                // A statement on txn still runs after outside was queued, so the waiting statement
                // does not block the transaction that holds the connection.
                co_await txn.rawQuery(QStringLiteral("SELECT * FROM items"));
                // A non-SQL exception comes out of transaction unchanged after the rollback.
                throw std::runtime_error("stop");
            }));
        } catch (const std::runtime_error& e) {
            thrown = QByteArray(e.what()) == "stop";
        }
        QVERIFY(thrown);
        // outside completes only after the transaction has ended.
        await(std::move(outside));
        const Rows rows = await(db->rawQuery(QStringLiteral("SELECT name FROM items ORDER BY id")));
        // before and outside survive, while inside was rolled back.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("name")).toString(), QStringLiteral("before"));
        QCOMPARE(rows.at(1).value(QStringLiteral("name")).toString(), QStringLiteral("outside"));

        // An SQL error inside rolls back too, and the database takes new transactions afterwards.
        QVERIFY(failureOf(db->transaction([](DatabaseExecutor& txn) -> QCoro::Task<> {
            co_await txn.insert(QStringLiteral("items"), item(QStringLiteral("x"), 1));
            // The second insert of name x hits the UNIQUE constraint. The first x is rolled back
            // with it, so the count stays at 2.
            co_await txn.insert(QStringLiteral("items"), item(QStringLiteral("x"), 1));
        })));
        QCOMPARE(await(db->rawQuery(QStringLiteral("SELECT * FROM items"))).size(), 2);
        await(db->transaction([](DatabaseExecutor& txn) -> QCoro::Task<> {
            co_await txn.insert(QStringLiteral("items"), item(QStringLiteral("y"), 1));
        }));
        QCOMPARE(await(db->rawQuery(QStringLiteral("SELECT * FROM items"))).size(), 3);
        await(db->close());
    }

    void resultsResumeOnTheCallersThread() {
        auto db = await(openDatabase(freshPath(), withTable()));
        QThread* const caller = QThread::currentThread();
        bool sameThread = false;
        // Wrapping the query in a coroutine lets the thread check run right after the co_await, on
        // whichever thread resumed it.
        await([&]() -> QCoro::Task<> {
            co_await db->rawQuery(QStringLiteral("SELECT 1"));
            sameThread = QThread::currentThread() == caller;
        }());
        QVERIFY(sameThread);
        // The statements themselves ran elsewhere: on the worker.
        bool onWorker = false;
        await([&]() -> QCoro::Task<> {
            // startOnWorker runs the lambda on the SQL worker. The flag set there is read only
            // after the co_await has completed.
            auto job = startOnWorker([&onWorker]() { onWorker = SqlWorker::isWorkerThread(); });
            co_await job;
        }());
        QVERIFY(onWorker);
        // The test's own thread is not the worker.
        QVERIFY(!SqlWorker::isWorkerThread());
        await(db->close());
    }

    void aTaskNobodyAwaitsStillRuns() {
        auto db = await(openDatabase(freshPath(), withTable()));
        {
            // Dropped at once; its coroutine keeps running to the end.
            auto dropped = db->insert(QStringLiteral("items"), item(QStringLiteral("dropped"), 1));
        }
        // Statements run in order, so this one sees the row.
        const Rows rows = await(db->rawQuery(QStringLiteral("SELECT * FROM items")));
        QCOMPARE(rows.size(), 1);
        await(db->close());
    }

    void severalStatementsWithoutValues() {
        auto db = await(openDatabase(freshPath()));
        // Two statements and a trailing comment in one execute call, with no arguments, must all
        // run.
        await(db->execute(QStringLiteral("CREATE TABLE a (x); CREATE TABLE b (y);\n-- done\n")));
        QCOMPARE(await(db->rawQuery(QStringLiteral(
                           "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
                     .size(),
                 2);
        // With arguments, a text holding several statements is rejected.
        QVERIFY(failureOf(db->execute(
            QStringLiteral("INSERT INTO a VALUES (?); INSERT INTO b VALUES (?)"), {1, 2})));
        await(db->close());
    }

    // The default factory is active at first. Loading the SQLite library and selecting ffi changes
    // what databaseFactory reports, and opening a database still works through it.
    void factorySelectionIsObservable() {
        QCOMPARE(databaseFactory().name(), QStringLiteral("default"));
        loadSqliteLibrary();
        useFfiFactory();
        QVERIFY(ffiFactorySelected());
        QCOMPARE(databaseFactory().name(), QStringLiteral("ffi"));
        auto db = await(openDatabase(freshPath(), withTable()));
        QCOMPARE(await(db->getVersion()), 1);
        await(db->close());
    }
};

ZODA_TEST_MAIN(SqlDatabaseTest)
#include "tst_sql_database.moc"
