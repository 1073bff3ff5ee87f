#include "script_injector.h"

#include "auth_service.h"
#include "database_service.h"

namespace zoda {

std::unique_ptr<ScriptInjector> ScriptInjector::_instance;

ScriptInjector& ScriptInjector::instance() {
    if (!_instance)
        _instance =
            std::make_unique<ScriptInjector>(DatabaseService::instance(), AuthService::instance());
    return *_instance;
}

ScriptInjector::ScriptInjector(DatabaseService& database, AuthService& auth)
    : database_(database), auth_(auth) {}

QString ScriptInjector::_currentUserId() const {
    return auth_.currentUserIdOrAnonymous();
}

QCoro::Task<> ScriptInjector::initialize() {
    // The list is replaced whole, never altered in place.
    QList<ExtensionModel> enabled = co_await database_.getEnabledExtensions(_currentUserId());
    scripts_ = std::move(enabled);
}

}  // namespace zoda
