#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zoda::test {

// Key presses typed into a field at a typist's pace, as the window system hands them over
// (from outside the UI thread, so they queue while it is busy), and how long each waited
// before the field had it.
class KeyProbe : public QObject {
public:
    static constexpr int kEveryMs = 16;

    explicit KeyProbe(QWidget* field) : field_(field) {
        field->installEventFilter(this);
        clock_.start();
        typist_ = std::thread([this] {
            while (!stop_) {
                {
                    QMutexLocker lock(&mutex_);
                    sent_.append(clock_.nsecsElapsed());
                }
                QCoreApplication::postEvent(
                    field_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                          QStringLiteral("a")));
                std::this_thread::sleep_for(std::chrono::milliseconds(kEveryMs));
            }
        });
    }
    ~KeyProbe() override {
        stop_ = true;
        typist_.join();
        // What it posted and the field did not take yet goes with the field's events.
        field_->removeEventFilter(this);
    }
    double longestMs() const { return longest_; }
    double medianMs() const {
        if (waits_.isEmpty()) return 0;
        QList<double> sorted = waits_;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_ || event->type() != QEvent::KeyPress) return false;
        QMutexLocker lock(&mutex_);
        if (sent_.isEmpty()) return false;
        waits_.append((clock_.nsecsElapsed() - sent_.takeFirst()) / 1e6);
        longest_ = std::max(longest_, waits_.last());
        return false;
    }

private:
    QWidget* field_;  // outlives the probe
    QElapsedTimer clock_;
    QMutex mutex_;
    QList<qint64> sent_;
    QList<double> waits_;
    double longest_ = 0;
    std::atomic<bool> stop_{false};
    std::thread typist_;
};

}  // namespace zoda::test
