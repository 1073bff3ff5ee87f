// The session part of the browser state: saving the tabs of every workspace and rebuilding
// them from what was saved.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUuid>
#include <cmath>
#include <stdexcept>

#include "app/platform/debug_log.h"
#include "browser_provider.h"

namespace zoda {

namespace {

// A stored value of the wrong type: the restore ends where it is met.
class SessionShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws the error that only `_restoreSessionData` catches; `[[noreturn]]` lets the checks below
// call it without a return after it.
[[noreturn]] void wrongShape(const QString& what) {
    throw SessionShapeError(what.toStdString());
}

// A missing key and a JSON null count the same: the value is absent.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// Absent gives nullopt; present but not a string throws, naming the path, e.g.
// "workspaces.w1.tabs[].title is not a text".
std::optional<QString> optionalText(const QJsonObject& object, const QString& key,
                                    const QString& where) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isString()) wrongShape(where + u'.' + key + QStringLiteral(" is not a text"));
    return value.toString();
}

// A whole number; a fraction or any other type is the wrong shape.
std::optional<double> optionalInteger(const QJsonObject& object, const QString& key,
                                      const QString& where) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::nullopt;
    // The number is read before the type check, but a non-double fails `isDouble` anyway. So 2
    // passes, 2.5 and "2" throw, and NaN or infinity throw.
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::floor(number) != number)
        wrongShape(where + u'.' + key + QStringLiteral(" is not an integer"));
    return number;
}

QJsonObject tabEntry(const TabModel& tab) {
    QJsonObject entry;
    // Id, url and title are always written; `restoreWorkspaces` supplies defaults only for entries
    // that lack them.
    entry.insert(QStringLiteral("id"), tab.id);
    entry.insert(QStringLiteral("url"), tab.url);
    entry.insert(QStringLiteral("title"), tab.title);
    // Only when set: a restored page the user had asked for may lock the window again.
    if (tab.openedByPage) entry.insert(QStringLiteral("openedByPage"), true);
    return entry;
}

}  // namespace

// Produces `{currentWorkspace, workspaces: {id: {currentIndex, tabs: [...]}}}`, with currentIndex
// 0 for a workspace that has no stored index.
QJsonObject BrowserProvider::buildSession() const {
    QJsonObject workspaces;
    for (const auto& [workspaceId, list] : tabsByWorkspace_) {
        QJsonArray tabs;
        for (const TabModel& tab : list) tabs.append(tabEntry(tab));
        QJsonObject member;
        member.insert(QStringLiteral("currentIndex"),
                      currentIndexByWorkspace_.value(workspaceId, 0));
        member.insert(QStringLiteral("tabs"), tabs);
        workspaces.insert(workspaceId, member);
    }
    QJsonObject session;
    session.insert(QStringLiteral("currentWorkspace"), currentWorkspace_.id);
    session.insert(QStringLiteral("workspaces"), workspaces);
    return session;
}

QCoro::Task<> BrowserProvider::saveSession() {
    // Until a session has been loaded, saving is refused, so the stored session is never
    // overwritten by state that was not restored from it.
    if (!sessionLoaded_) {
        debugPrint(QStringLiteral("[BrowserProvider] Session not loaded; not saving it"));
        co_return;
    }
    // A pending delayed save is cancelled, since this save covers it.
    sessionSaveTimer_->stop();
    const QJsonObject session = buildSession();
    co_await sessionManager_.saveSession(session, sessionUserId_);
    // This is updated only after the write succeeds. If the write throws, the old value stays and
    // `saveSessionIfChanged` will write again.
    savedSession_ = session;
}

QCoro::Task<> BrowserProvider::saveSessionIfChanged() {
    // The freshly built session is compared with the last one written; an equal one causes no
    // write.
    if (!sessionLoaded_ || buildSession() == savedSession_) co_return;
    co_await saveSession();
}

void BrowserProvider::_restoreSessionData(const QJsonObject& session) {
    // Workspaces are restored before the current workspace is chosen. On a shape error, the
    // workspaces restored so far are kept, empty ones are filled, and the current workspace stays
    // as it was.
    try {
        restoreWorkspaces(session);
        fillEmptyWorkspaces();
        restoreCurrentWorkspace(session);
    } catch (const SessionShapeError& error) {
        debugPrint(QStringLiteral("[BrowserProvider] Error restoring session: ") +
                   QString::fromStdString(error.what()));
        fillEmptyWorkspaces();
    }
}

void BrowserProvider::restoreWorkspaces(const QJsonObject& session) {
    const QJsonValue workspacesValue = session.value(QStringLiteral("workspaces"));
    // With no stored workspaces, the existing tabs are left untouched.
    if (isAbsent(workspacesValue)) return;
    if (!workspacesValue.isObject()) wrongShape(QStringLiteral("workspaces is not an object"));
    const QJsonObject workspaces = workspacesValue.toObject();

    // Each workspace is inserted only once all its entries have passed, so an error leaves the
    // earlier ones in place and drops the failing one.
    for (auto it = workspaces.constBegin(); it != workspaces.constEnd(); ++it) {
        const QString workspaceId = it.key();
        const QString where = QStringLiteral("workspaces.") + workspaceId;
        if (!it.value().isObject()) wrongShape(where + QStringLiteral(" is not an object"));
        const QJsonObject member = it.value().toObject();

        const QJsonValue tabsValue = member.value(QStringLiteral("tabs"));
        if (!isAbsent(tabsValue) && !tabsValue.isArray())
            wrongShape(where + QStringLiteral(".tabs is not an array"));
        // The index is type-checked even when the workspace has no tabs.
        const double index =
            optionalInteger(member, QStringLiteral("currentIndex"), where).value_or(0);
        const QJsonArray entries = tabsValue.toArray();
        // An absent tabs value reads as an empty array. Such a workspace is skipped and keeps
        // whatever it already held.
        if (entries.isEmpty()) continue;

        QList<TabModel> tabs;
        for (const QJsonValue& entryValue : entries) {
            if (!entryValue.isObject())
                wrongShape(where + QStringLiteral(".tabs holds a value that is not an object"));
            const QJsonObject entry = entryValue.toObject();
            const QString tabWhere = where + QStringLiteral(".tabs[]");
            const std::optional<QString> id = optionalText(entry, QStringLiteral("id"), tabWhere);
            const std::optional<QString> title =
                optionalText(entry, QStringLiteral("title"), tabWhere);
            const std::optional<QString> url = optionalText(entry, QStringLiteral("url"), tabWhere);
            // Restored tabs come with a fresh keep-alive token and no view yet.
            TabModel tab(id.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                         title.value_or(QStringLiteral("New Tab")),
                         url.value_or(QStringLiteral("about:blank")));
            // `toBool` gives false for any stored value other than true; this key is not
            // shape-checked.
            tab.openedByPage = entry.value(QStringLiteral("openedByPage")).toBool();
            tabs.append(tab);
        }
        // `last` is at least 0 because entries is non-empty. With 3 tabs, a stored index of 7
        // becomes 2 and -1 becomes 0.
        const double last = double(tabs.size() - 1);
        tabsByWorkspace_.insert(workspaceId, tabs);
        currentIndexByWorkspace_.insert(workspaceId, int(std::clamp(index, 0.0, last)));
    }
}

void BrowserProvider::restoreCurrentWorkspace(const QJsonObject& session) {
    const std::optional<QString> id =
        optionalText(session, QStringLiteral("currentWorkspace"), QStringLiteral("session"));
    // Without a stored id, the current workspace stays as it is.
    if (!id) return;
    for (const WorkspaceModel& workspace : std::as_const(workspaces_)) {
        if (workspace.id == *id) {
            currentWorkspace_ = workspace;
            return;
        }
    }
    // An id that matches no known workspace falls back to the first default workspace.
    currentWorkspace_ = DefaultWorkspaces::all().constFirst();
}

}  // namespace zoda
