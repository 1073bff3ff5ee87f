#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace zoda {

// The exam service behind the in-app exam screen. No exam session is ever started here, so
// it accepts no answers.
class ExamApiService {
public:
    // Hands an answer (the letters joined by ",") to the running session; throws
    // std::runtime_error while there is none.
    QCoro::Task<> submitAnswer(int questionId, QString answer);
};

}  // namespace zoda
