/*
 * Runs a timed quiz over a list of question maps. startExam resets the state and starts a
 * countdown for the first question, and a submitted answer or a countdown that runs out moves on
 * to the next one. One repeating QTimer at a time, a child tracked by a QPointer, drives
 * onQuestionTick, which lowers questionTime by one second per tick_ and notifies listeners. On the
 * last question, moving on does nothing, so its stopped timer stays off.
 */
#include "exam_provider.h"

#include "app/platform/async.h"
#include "app/platform/debug_log.h"

namespace zoda {

namespace {

// Pads to at least two digits with zeros: 5 gives "05", while 123 stays "123".
QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

ExamProvider::ExamProvider(std::chrono::milliseconds tick) : tick_(tick) {}

ExamProvider::~ExamProvider() {
    _stopQuestionTimer();
    _stopHeartbeat();
}

void ExamProvider::startExam(QList<QVariantMap> examQuestions) {
    // Stopped before the list is replaced, so no tick from the old exam acts on the new questions.
    _stopQuestionTimer();
    questions = std::move(examQuestions);
    totalQuestions = int(questions.size());
    answers.clear();
    currentIndex = 0;
    // An empty list starts no timer, and currentQuestion then gives none.
    if (!questions.isEmpty()) _startQuestionTimer();
    notifyListeners();
}

std::optional<QVariantMap> ExamProvider::currentQuestion() const {
    if (currentIndex < 0 || currentIndex >= questions.size()) return std::nullopt;
    return questions[currentIndex];
}

std::optional<int> ExamProvider::_parseInt(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            return value.toInt();
        case QMetaType::QString: {
            bool ok = false;
            const int parsed = value.toString().trimmed().toInt(&ok);
            return ok ? std::optional<int>(parsed) : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

QCoro::Task<> ExamProvider::submitAnswer(QString answer) {
    const std::optional<QVariantMap> question = currentQuestion();
    if (!question) co_return;
    // A question_id that is missing or not an integer falls back to the position, so the first
    // question without one is stored under 0.
    const int questionId =
        _parseInt(question->value(QStringLiteral("question_id"))).value_or(currentIndex);
    answers.insert(questionId, answer);
    // Stopped before the await, so the countdown cannot skip this question while the request is
    // pending; a failed request is only logged and the exam still moves on.
    _stopQuestionTimer();
    try {
        co_await apiService.submitAnswer(questionId, answer);
    } catch (...) {
        debugPrint(QStringLiteral("Error submitting answer: ") +
                   describeException(std::current_exception()));
    }
    _moveToNextQuestion();
}

void ExamProvider::skipCurrentQuestion() {
    _stopQuestionTimer();
    _moveToNextQuestion();
}

void ExamProvider::_moveToNextQuestion() {
    // With no questions, size() - 1 is -1 and nothing changes; on the last question the index
    // stays and the timer stays stopped.
    if (currentIndex < questions.size() - 1) {
        ++currentIndex;
        _startQuestionTimer();
        notifyListeners();
    }
    // After the last question the exam's completion step has nothing to do here.
}

void ExamProvider::_startQuestionTimer() {
    _stopQuestionTimer();
    questionTime = std::chrono::seconds(secondsPerQuestion);
    // A child of this provider, so it also goes when the provider is destroyed.
    questionTimer_ = new QTimer(this);
    questionTimer_->setInterval(tick_);
    connect(questionTimer_, &QTimer::timeout, this, &ExamProvider::onQuestionTick);
    questionTimer_->start();
}

void ExamProvider::onQuestionTick() {
    // The check comes first: 00:00 shows for one tick before the question moves on.
    if (questionTime < std::chrono::seconds(1)) {
        skipCurrentQuestion();
        return;
    }
    // With 60 seconds per question, 60 ticks count down to 00:00 and the 61st moves on.
    questionTime -= std::chrono::seconds(1);
    notifyListeners();
}

void ExamProvider::_stopQuestionTimer() {
    if (!questionTimer_) return;
    questionTimer_->stop();
    // Later: this may run inside the timer's own tick.
    questionTimer_->deleteLater();
    questionTimer_ = nullptr;
}

void ExamProvider::_stopHeartbeat() {
    if (heartbeat_) heartbeat_->deleteLater();
    heartbeat_ = nullptr;
}

void ExamProvider::dispose() {
    _stopQuestionTimer();
    _stopHeartbeat();
    // Drops every connection from changed, whatever its receiver or slot.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

QString ExamProvider::formattedQuestionTimeRemaining() const {
    const qint64 seconds = questionTime.count();
    // 125 seconds gives "02:05"; minutes are not capped, so 6000 seconds gives "100:00".
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString ExamProvider::formattedTimeRemaining() const {
    const qint64 seconds = totalTime.count();
    // 3725 seconds gives "01:02:05".
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
           twoDigits(seconds % 60);
}

}  // namespace zoda
