/*
 * Keeps one lazily created lockdown service for the whole program; its start-up step only writes a
 * log line and finishes at once.
 */
#include "exam_lockdown_service.h"

#include "app/platform/debug_log.h"

namespace zoda {

ExamLockdownService* ExamLockdownService::_instance = nullptr;

ExamLockdownService* ExamLockdownService::instance() {
    if (!_instance) _instance = new ExamLockdownService;
    return _instance;
}

QCoro::Task<> ExamLockdownService::initialize() {
    debugPrint(QStringLiteral("ExamLockdownService initialized"));
    co_return;
}

}  // namespace zoda
