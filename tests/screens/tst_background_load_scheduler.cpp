#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>

#include "app/screens/background_load_scheduler.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

// Time that moves only when told, with the calls asked for at their times.
class FakeClock : public SchedulerClock {
public:
    qint64 nowMs() const override { return now_; }
    void after(int ms, QObject* context, std::function<void()> call) override {
        calls_.emplace(now_ + ms, Call{QPointer<QObject>(context), std::move(call)});
    }
    void advance(qint64 ms) {
        const qint64 until = now_ + ms;
        while (!calls_.empty() && calls_.begin()->first <= until) {
            auto due = calls_.extract(calls_.begin());
            now_ = due.key();
            if (due.mapped().context) due.mapped().call();
        }
        now_ = until;
    }

private:
    struct Call {
        QPointer<QObject> context;
        std::function<void()> call;
    };
    qint64 now_ = 0;
    std::multimap<qint64, Call> calls_;
};

struct Fixture {
    FakeClock* clock = new FakeClock;
    BackgroundLoadScheduler scheduler{std::unique_ptr<SchedulerClock>(clock)};
    QSet<QString> loading;

    // Starts as many of ids as the scheduler lets in now; gives those started.
    QStringList startWhatMay(const QStringList& ids) {
        QStringList started;
        for (const QString& id : ids) {
            if (!scheduler.mayStart([this](const QString& tab) { return loading.contains(tab); }))
                continue;
            scheduler.started(id);
            loading.insert(id);
            started << id;
        }
        return started;
    }
};

const QStringList kTabs{"a", "b", "c", "d", "e"};

}  // namespace

// The tabs not shown: after the shown one, three at a time, none held for ever.
class TestBackgroundLoadScheduler : public QObject {
    Q_OBJECT
private slots:
    // Nothing starts before the shown page has loaded; then three, the fourth once one stops.
    void shownFirstThenThreeAtATime() {
        Fixture f;
        QObject shown;
        f.scheduler.awaitShown(&shown);
        QVERIFY(f.startWhatMay(kTabs).isEmpty());
        QSignalSpy changed(&f.scheduler, &BackgroundLoadScheduler::changed);
        f.scheduler.shownLoaded(&shown);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.startWhatMay(kTabs), (QStringList{"a", "b", "c"}));
        QVERIFY(f.startWhatMay({"d"}).isEmpty());
        f.loading.remove("b");
        QCOMPARE(f.startWhatMay({"d", "e"}), QStringList{"d"});
    }

    // A page that never finishes gives its place up after its slot, and the scheduler says so.
    void pageThatNeverFinishes() {
        Fixture f;
        f.scheduler.release();
        QCOMPARE(f.startWhatMay(kTabs), (QStringList{"a", "b", "c"}));
        QSignalSpy changed(&f.scheduler, &BackgroundLoadScheduler::changed);
        f.clock->advance(BackgroundLoadScheduler::slotMs - 1);
        QVERIFY(f.startWhatMay({"d"}).isEmpty());
        QCOMPARE(changed.size(), 0);
        f.clock->advance(1);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(f.startWhatMay({"d", "e"}), (QStringList{"d", "e"}));
    }

    // The shown page that is slow, or goes, keeps the others waiting no longer; a page no longer
    // awaited (another was shown since) releases nothing.
    void shownPageSlowOrGone_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("slow") << 0;
        QTest::newRow("gone") << 1;
        QTest::newRow("an older page loads") << 2;
    }
    void shownPageSlowOrGone() {
        QFETCH(int, how);
        Fixture f;
        auto first = std::make_unique<QObject>();
        f.scheduler.awaitShown(first.get());
        if (how == 0) {
            f.clock->advance(BackgroundLoadScheduler::shownPageWaitMs - 1);
            QVERIFY(f.scheduler.isHeld());
            f.clock->advance(1);
            QVERIFY(!f.scheduler.isHeld());
        } else if (how == 1) {
            first.reset();
            QVERIFY(!f.scheduler.isHeld());
        } else {
            QObject second;
            f.scheduler.awaitShown(&second);
            f.scheduler.shownLoaded(first.get());
            QVERIFY(f.scheduler.isHeld());
            f.scheduler.shownLoaded(&second);
            QVERIFY(!f.scheduler.isHeld());
        }
    }

    // A tab shown before its turn counts for nothing here: the screen loads it as the shown
    // one, and the others' places stay as they were; a reset holds everything again.
    void tabShownBeforeItsTurnAndReset() {
        Fixture f;
        f.scheduler.release();
        QCOMPARE(f.startWhatMay({"a", "b"}), (QStringList{"a", "b"}));
        // "e" is shown now: loading, but not one of the places.
        f.loading.insert("e");
        QCOMPARE(f.startWhatMay({"c", "d"}), QStringList{"c"});
        f.scheduler.reset();
        QVERIFY(f.scheduler.isHeld());
        QVERIFY(f.startWhatMay({"d"}).isEmpty());
        f.scheduler.release();
        QCOMPARE(f.startWhatMay({"d", "a", "b"}), (QStringList{"d", "a", "b"}));
    }
};

ZODA_TEST_MAIN(TestBackgroundLoadScheduler)

#include "tst_background_load_scheduler.moc"
