#include "background_load_scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

namespace zoda {

namespace {

class SystemClock : public SchedulerClock {
public:
    SystemClock() { elapsed_.start(); }
    qint64 nowMs() const override { return elapsed_.elapsed(); }
    void after(int ms, QObject* context, std::function<void()> call) override {
        QTimer::singleShot(ms, context, std::move(call));
    }

private:
    QElapsedTimer elapsed_;
};

}  // namespace

std::unique_ptr<SchedulerClock> SchedulerClock::system() {
    return std::make_unique<SystemClock>();
}

BackgroundLoadScheduler::BackgroundLoadScheduler(std::unique_ptr<SchedulerClock> clock,
                                                 QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

void BackgroundLoadScheduler::awaitShown(QObject* page) {
    if (!held_ || !page) return;
    awaited_ = page;
    const QPointer<QObject> awaited(page);
    auto releaseFor = [this, awaited] {
        if (held_ && (!awaited_ || awaited_ == awaited)) release();
    };
    // Gone before it loaded (its tab closed), or slow to come: the others wait no longer.
    connect(page, &QObject::destroyed, this, releaseFor);
    clock_->after(shownPageWaitMs, this, releaseFor);
}

void BackgroundLoadScheduler::shownLoaded(const QObject* page) {
    if (held_ && (!awaited_ || awaited_ == page)) release();
}

void BackgroundLoadScheduler::release() {
    held_ = false;
    awaited_ = nullptr;
    emit changed();
}

void BackgroundLoadScheduler::reset() {
    held_ = true;
    awaited_ = nullptr;
    starts_.clear();
}

bool BackgroundLoadScheduler::mayStart(const std::function<bool(const QString&)>& loading) {
    if (held_) return false;
    const qint64 now = clock_->nowMs();
    // A page that stopped, or that never finishes, gives its place up.
    starts_.removeIf(
        [&](const auto& start) { return start.value() <= now || !loading(start.key()); });
    return starts_.size() < maxLoads;
}

void BackgroundLoadScheduler::started(const QString& tabId) {
    starts_.insert(tabId, clock_->nowMs() + slotMs);
    // A page that never finishes must not keep the next one waiting for ever.
    clock_->after(slotMs, this, [this] { emit changed(); });
}

}  // namespace zoda
