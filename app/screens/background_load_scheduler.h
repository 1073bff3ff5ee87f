#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace zoda {

// The time the scheduler reads and the calls it asks for later; tests give one they move.
class SchedulerClock {
public:
    virtual ~SchedulerClock() = default;
    virtual qint64 nowMs() const = 0;
    // Calls call after ms, unless context is gone by then.
    virtual void after(int ms, QObject* context, std::function<void()> call) = 0;

    // The event loop's timers and a monotonic clock.
    static std::unique_ptr<SchedulerClock> system();
};

// When the pages of the tabs not shown may load: the shown tab's page first (the others wait
// until it has loaded, has gone, or for at most shownPageWaitMs), then at most maxLoads at a
// time, each holding its place until its page stops loading or for at most slotMs. All at once
// they would share the machine with the page the user looks at.
class BackgroundLoadScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLoads = 3;
    static constexpr int slotMs = 5000;
    static constexpr int shownPageWaitMs = 8000;

    explicit BackgroundLoadScheduler(
        std::unique_ptr<SchedulerClock> clock = SchedulerClock::system(),
        QObject* parent = nullptr);

    // Whether the tabs not shown still wait for the shown one.
    bool isHeld() const { return held_; }
    // Whether the shown page being waited for is known.
    bool isAwaiting() const { return awaited_; }
    // The others wait for page (the shown tab's), until shownLoaded(page), its end or the bound.
    void awaitShown(QObject* page);
    void shownLoaded(const QObject* page);
    // The others may come in now.
    void release();
    // Back to the start: held, nothing loading (another user or session).
    void reset();

    // Whether one more tab not shown may start loading; loading says whether a started tab's
    // page still loads.
    bool mayStart(const std::function<bool(const QString& tabId)>& loading);
    // A tab not shown has started loading.
    void started(const QString& tabId);

signals:
    // What mayStart answers may have changed: ask again.
    void changed();

private:
    std::unique_ptr<SchedulerClock> clock_;
    bool held_ = true;
    QPointer<QObject> awaited_;
    // The tabs not shown still loading, each with the time it may hold its place until.
    QHash<QString, qint64> starts_;
};

}  // namespace zoda
