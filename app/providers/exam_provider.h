#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <optional>

#include "app/platform/change_notifier.h"
#include "app/services/exam_api_service.h"
#include "app/utils/insertion_ordered_map.h"

namespace zoda {

// The state of the in-app exam: the questions, the answers given by question id, the current
// question and its countdown. Each question has secondsPerQuestion; when its time runs out the
// exam moves on to the next one.
class ExamProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // tick: the length of one countdown second (shorter in tests).
    explicit ExamProvider(std::chrono::milliseconds tick = std::chrono::seconds(1));
    ~ExamProvider() override;

    ExamApiService apiService;
    QList<QVariantMap> questions;
    InsertionOrderedMap<int, QString> answers;
    int currentIndex = 0;
    int totalQuestions = 0;
    std::chrono::seconds totalTime{0};
    std::chrono::seconds questionTime{0};
    int secondsPerQuestion = 60;

    // Starts an exam with these questions at the first one, its countdown running.
    void startExam(QList<QVariantMap> examQuestions);

    QCoro::Task<> submitAnswer(QString answer);
    void skipCurrentQuestion();
    void dispose();

    // The current question, or none when currentIndex points past the list.
    std::optional<QVariantMap> currentQuestion() const;
    bool isQuestionTimerRunning() const { return questionTimer_ != nullptr; }

    // "MM:SS" of questionTime.
    QString formattedQuestionTimeRemaining() const;
    // "HH:MM:SS" of totalTime.
    QString formattedTimeRemaining() const;
    int answeredCount() const { return int(answers.size()); }

    // An integer as it is, a text holding one as its value; none for anything else.
    static std::optional<int> _parseInt(const QVariant& value);

private:
    void _moveToNextQuestion();
    void _startQuestionTimer();
    void _stopQuestionTimer();
    void _stopHeartbeat();
    void onQuestionTick();

    std::chrono::milliseconds tick_;
    QPointer<QTimer> questionTimer_;
    QPointer<QTimer> heartbeat_;
};

}  // namespace zoda
