/*
 * Keeps the current user's enabled extension scripts in memory and runs them in web pages.
 * initialize asks the database service for the enabled extensions of the id the auth service
 * reports and stores the result. injectScriptsInto walks a copy of that list and evaluates each
 * script, wrapped by wrap, in one page at a time. Until initialize has finished once, the list is
 * empty and nothing is injected.
 */
#include "script_injector.h"

#include <QPointer>
#include <QStringList>

#include "app/utils/js_text.h"
#include "auth_service.h"
#include "database_service.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

std::unique_ptr<ScriptInjector> ScriptInjector::_instance;

// Built on first call from the database and auth singletons; later calls return the same object.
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
    const QString userId = _currentUserId();
    // The list is assigned only after the await returns, so a store error thrown here leaves the
    // old list in place.
    QList<ExtensionModel> enabled = co_await database_.getEnabledExtensions(userId);
    scripts_ = std::move(enabled);
}

// The script's code goes in unchanged after a 14-space indent, so only its first line is indented.
// For a name like it's, the two log strings hold it\'s. A line break in the name becomes a blank
// in the comment line.
QString ScriptInjector::wrap(const ExtensionModel& script) {
    const QString quotedName = js::singleQuotedContent(script.name);
    const QStringList lines{
        QString(10, u' ') + QStringLiteral("// ZODA Browser Extension: ") +
            js::commentText(script.name) + QStringLiteral(" v") + js::commentText(script.version),
        QString(10, u' ') + QStringLiteral("(function() {"),
        QString(12, u' ') + QStringLiteral("try {"),
        QString(14, u' ') + script.jsCode.value_or(QString()),
        QString(14, u' ') + QStringLiteral("console.log('[zoda] Extension injected: ") +
            quotedName + QStringLiteral("');"),
        QString(12, u' ') + QStringLiteral("} catch(e) {"),
        QString(14, u' ') + QStringLiteral("console.error('[zoda] Extension error (") + quotedName +
            QStringLiteral("):', e);"),
        QString(12, u' ') + QStringLiteral("}"),
        QString(10, u' ') + QStringLiteral("})();"),
        QString(8, u' '),
    };
    return lines.join(u'\n');
}

QCoro::Task<> ScriptInjector::injectScriptsInto(plugins::WebViewController* controller) {
    // The guard becomes null if the controller is destroyed during an await, and it is checked
    // before each evaluation.
    const QPointer<plugins::WebViewController> page(controller);
    // A copy: another tab's initialize may replace the list while this one waits.
    const QList<ExtensionModel> scripts = scripts_;
    for (const ExtensionModel& script : scripts) {
        // Scripts with no code, or empty code, are skipped before the page check and are never
        // wrapped.
        if (!script.jsCode || script.jsCode->isEmpty()) continue;
        if (!page) co_return;
        const QString source = wrap(script);
        co_await page->evaluateJavascript(source);
    }
}

}  // namespace zoda
