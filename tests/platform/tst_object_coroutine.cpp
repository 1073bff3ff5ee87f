#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <QtTest>
#include <stdexcept>

#include "app/platform/async.h"
#include "tests/support/stderr_capture.h"

// A member coroutine of a QObject resumes only while its object lives: deleted during an
// await, the object's coroutine never runs on (the body below writes its members, so under
// the sanitizer build a resumption would be reported), its locals still go, and whoever
// awaits it sees ObjectGone.

namespace {

class Gate : public QObject {
    Q_OBJECT
signals:
    void opened(int value);
};

// What a coroutine did, kept outside the objects the test deletes.
struct Trace {
    bool ranOn = false;
    bool caught = false;
    int locals = 0;
};

struct Local {
    explicit Local(Trace* trace) : trace_(trace) { ++trace_->locals; }
    ~Local() { --trace_->locals; }
    Trace* trace_;
};

QCoro::Task<int> opened(Gate* gate) {
    auto signal = qCoro(gate, &Gate::opened);
    const int value = co_await signal;
    co_return value;
}

class Worker : public QObject {
    Q_OBJECT
public:
    enum class Awaits { Signal, FreeTask, OwnTask, OtherObjectsTask, ConstMember };

    Worker* other = nullptr;

    QCoro::Task<int> run(Awaits awaits, Gate* gate, Trace* trace) {
        const Local local(trace);
        try {
            int value = 0;
            switch (awaits) {
                case Awaits::Signal: {
                    auto signal = qCoro(gate, &Gate::opened);
                    value = co_await signal;
                    break;
                }
                case Awaits::FreeTask:
                    value = co_await opened(gate);
                    break;
                case Awaits::OwnTask:
                    value = co_await ownStep(gate);
                    break;
                case Awaits::OtherObjectsTask:
                    value = co_await other->ownStep(gate);
                    break;
                case Awaits::ConstMember:
                    value = co_await constStep(gate);
                    break;
            }
            total_ += value;
            trace->ranOn = true;
            co_return total_;
        } catch (...) {
            trace->caught = true;
            throw;
        }
    }

    QCoro::Task<int> ownStep(Gate* gate) {
        const int value = co_await opened(gate);
        total_ += value;
        co_return value;
    }

    QCoro::Task<int> constStep(Gate* gate) const {
        const int value = co_await opened(gate);
        co_return value + total_;
    }

    // Awaits a step that deletes the object and completes at once, without suspending.
    QCoro::Task<> deleteSelfThenGoOn(Trace* trace) {
        const Local local(trace);
        co_await deleteNow(this);
        total_ = 1;
        trace->ranOn = true;
    }

    QCoro::Task<> failAfter(Gate* gate) {
        co_await opened(gate);
        throw std::runtime_error("step failed");
    }

private:
    static QCoro::Task<> deleteNow(QObject* object) {
        delete object;
        co_return;
    }

    int total_ = 0;
};

}  // namespace

class TstObjectCoroutine : public QObject {
    Q_OBJECT

private slots:
    void deletedDuringAwait_data() {
        QTest::addColumn<Worker::Awaits>("awaits");
        QTest::addColumn<bool>("taskKept");  // someone still holds the task when the object goes

        QTest::newRow("signal") << Worker::Awaits::Signal << false;
        QTest::newRow("free coroutine") << Worker::Awaits::FreeTask << false;
        QTest::newRow("own member coroutine") << Worker::Awaits::OwnTask << false;
        QTest::newRow("another object's coroutine") << Worker::Awaits::OtherObjectsTask << false;
        QTest::newRow("const member coroutine") << Worker::Awaits::ConstMember << false;
        QTest::newRow("signal, task kept") << Worker::Awaits::Signal << true;
        QTest::newRow("own member coroutine, task kept") << Worker::Awaits::OwnTask << true;
    }

    void deletedDuringAwait() {
        QFETCH(Worker::Awaits, awaits);
        QFETCH(bool, taskKept);
        zoda::test::StderrCapture log;
        Gate gate;
        Trace trace;
        Worker survivor;
        auto* worker = new Worker;
        worker->other = &survivor;
        std::optional<QCoro::Task<int>> kept;
        if (taskKept)
            kept.emplace(worker->run(awaits, &gate, &trace));
        else
            zoda::startWithoutWaiting(worker->run(awaits, &gate, &trace));
        QCOMPARE(trace.locals, 1);

        delete worker;
        emit gate.opened(5);
        // The awaiting connections are queued: a call queued after them runs after them.
        bool delivered = false;
        QMetaObject::invokeMethod(
            &gate, [&delivered] { delivered = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(delivered);

        QVERIFY(!trace.ranOn);
        QVERIFY(!trace.caught);
        QCOMPARE(trace.locals, taskKept ? 1 : 0);
        kept.reset();
        QCOMPARE(trace.locals, 0);
        log.restore();
        QVERIFY2(!log.contains(QStringLiteral("Unhandled")), qPrintable(log.text()));
    }

    // The object deleted by the very step it awaits, which completes without suspending, so
    // the coroutine ends before anyone awaits its task.
    void deletedByWhatItAwaits() {
        zoda::test::StderrCapture log;
        Trace trace;
        auto* worker = new Worker;
        QPointer<Worker> watch(worker);
        zoda::startWithoutWaiting(worker->deleteSelfThenGoOn(&trace));
        QVERIFY(watch.isNull());
        QTRY_COMPARE(trace.locals, 0);
        QVERIFY(!trace.ranOn);
        log.restore();
        QVERIFY2(!log.contains(QStringLiteral("Unhandled")), qPrintable(log.text()));
    }

    // A coroutine of no object that awaits one whose object went sees the error; one whose
    // object lives gets its value and its errors as before.
    void awaitingCallers() {
        Gate gate;
        Trace trace;
        auto* worker = new Worker;
        bool gone = false;
        bool finished = false;
        auto caller = [](Worker* w, Gate* g, Trace* t, bool* gone,
                         bool* finished) -> QCoro::Task<> {
            try {
                co_await w->run(Worker::Awaits::Signal, g, t);
            } catch (const zoda::ObjectGone&) {
                *gone = true;
            }
            *finished = true;
        };
        zoda::startWithoutWaiting(caller(worker, &gate, &trace, &gone, &finished));
        delete worker;
        emit gate.opened(1);
        QTRY_VERIFY(finished);
        QVERIFY(gone);

        Worker alive;
        Trace aliveTrace;
        std::optional<int> value;
        auto reader = [](Worker* w, Gate* g, Trace* t, std::optional<int>* v) -> QCoro::Task<> {
            *v = co_await w->run(Worker::Awaits::OwnTask, g, t);
        };
        zoda::startWithoutWaiting(reader(&alive, &gate, &aliveTrace, &value));
        emit gate.opened(7);
        QTRY_VERIFY(value.has_value());
        QCOMPARE(*value, 14);  // the step and the run each add the value once
        QVERIFY(aliveTrace.ranOn);

        QString error;
        auto failing = [](Worker* w, QString* e) -> QCoro::Task<> {
            try {
                co_await w->failAfter(nullptr);
            } catch (const std::exception& ex) {
                *e = QString::fromUtf8(ex.what());
            }
        };
        zoda::startWithoutWaiting(failing(&alive, &error));
        QTRY_COMPARE(error, QStringLiteral("step failed"));
    }
};

QTEST_GUILESS_MAIN(TstObjectCoroutine)
#include "tst_object_coroutine.moc"
