/*
 * Refuses every answer: submitAnswer always throws std::runtime_error before its coroutine can
 * return.
 */
#include "exam_api_service.h"

#include <stdexcept>

namespace zoda {

QCoro::Task<> ExamApiService::submitAnswer(int questionId, QString answer) {
    Q_UNUSED(questionId);
    Q_UNUSED(answer);
    throw std::runtime_error("No active exam session");
    co_return;
}

}  // namespace zoda
