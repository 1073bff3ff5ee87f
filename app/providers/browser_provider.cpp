/*
 * Holds the browser's tabs for each workspace, the selected tab of each, and the split view, and
 * has sessionManager_ save the session shortly after each change. Every change goes through
 * notify, which tells listeners and, once a session is loaded, starts the one-shot save timer;
 * when the timer fires, the session is saved only if it changed. initializeWith loads the
 * workspaces, history and scripts, then takes the user's stored session, or else a carried guest
 * session, or else blank tabs. reinitializeForNewUser carries the guest's tabs over when a user
 * signs in. Tab creation is throttled against duplicates and bursts, and closing a tab does not
 * wait for its page to stop its media.
 */
#include "browser_provider.h"

#include <QJsonArray>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUuid>
#include <memory>
#include <utility>

#include "app/models/url_domain.h"
#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/device_id_service.h"
#include "app/services/extension_manager.h"
#include "app/services/firestore_sync_service.h"
#include "app/services/script_injector.h"
#include "plugins/webview/webview_channel.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

const QString kBlankUrl = QStringLiteral("about:blank");
const QString kNewTabTitle = QStringLiteral("New Tab");
// A tab opened without the manual flag for a URL already opened less than this long ago is
// refused.
constexpr qint64 kDuplicateUrlMs = 1500;
// A tab with a URL opened without the manual flag is refused when less than this has passed since
// the last tab was created.
constexpr qint64 kGlobalThrottleMs = 800;
// Above 50 remembered URLs, entries more than 10 whole seconds old are pruned.
constexpr qsizetype kRecentUrlsLimit = 50;
constexpr qint64 kRecentUrlMaxAgeSeconds = 10;
constexpr double kDefaultSplitRatio = 0.7;
// A burst of changes is saved together, 1 s after its first change, because a running timer is not
// restarted.
constexpr int kSessionSaveDelayMs = 1000;

// Silences a closing tab's page: its media, its frames, its loads, then the page itself.
const QString kMediaStopScript = QStringLiteral(
    "(function() {"
    "  document.querySelectorAll('video, audio').forEach(function(m) {"
    "    m.pause(); m.src = ''; m.load();"
    "  });"
    "  document.querySelectorAll('iframe').forEach(function(f) { f.src = 'about:blank'; });"
    "  window.stop();"
    "  window.location.href = 'about:blank';"
    "})();");

// The secondary pane keeps its page; only its sound and frames stop.
const QString kSecondaryMediaStopScript = QStringLiteral(
    "(function() {"
    "  document.querySelectorAll('video, audio').forEach(function(m) { m.pause(); m.src = ''; });"
    "  document.querySelectorAll('iframe').forEach(function(f) { f.src = 'about:blank'; });"
    "})();");

// A world of the browser's own: the page's scripts cannot reach it or redefine what the
// media-stop script calls.
constexpr quint32 kMediaStopWorld = 8;
// How long a closing tab's page has to run the media-stop script before that is logged as
// failed; the tab is gone long before.
constexpr int kMediaStopTimeoutMs = 2000;

// Runs the media-stop script without holding anything up: a busy page never answers, and
// then its view goes with the tab anyway.
QCoro::Task<> stopClosingMedia(QPointer<plugins::WebViewController> controller) {
    // Whichever comes first, the timer or the script's end, sets settled and logs; the later one
    // finds it set and stays silent. The flag is shared because the timer can fire after this
    // coroutine has finished.
    auto settled = std::make_shared<bool>(false);
    QTimer::singleShot(kMediaStopTimeoutMs, [settled] {
        if (std::exchange(*settled, true)) return;
        debugPrint(QStringLiteral("[BrowserProvider] Error stopping media: ") +
                   QStringLiteral("the page did not answer within %1 ms").arg(kMediaStopTimeoutMs));
    });
    QString failure;
    try {
        // A view already destroyed makes the QPointer null; the script is then skipped and the
        // success line is logged.
        if (controller)
            co_await controller->evaluateJavascriptInWorld(kMediaStopScript, kMediaStopWorld);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (std::exchange(*settled, true)) co_return;
    if (failure.isEmpty()) {
        debugPrint(QStringLiteral("[BrowserProvider] Stopped video/audio playback on tab close"));
    } else {
        debugPrint(QStringLiteral("[BrowserProvider] Error stopping media: ") + failure);
    }
}

QString newTabId() {
    // A random UUID without braces; every new tab gets a fresh one, including those built from
    // stored workspace pages.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Linear search by id; returns -1 when no tab has it.
qsizetype indexOfTab(const QList<TabModel>& tabs, const QString& id) {
    for (qsizetype i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == id) return i;
    return -1;
}

// Unlike stopClosingMedia it has no time-out; callers start it without waiting on it.
QCoro::Task<> stopSecondaryMedia(QPointer<plugins::WebViewController> controller) {
    try {
        if (controller) co_await controller->evaluateJavascript(kSecondaryMediaStopScript);
    } catch (...) {
        debugPrint(QStringLiteral("[BrowserProvider] Error stopping media: ") +
                   describeException(std::current_exception()));
    }
}

// A missing column or an SQL NULL gives the fallback; e.g. a page row with no title becomes "Saved
// Page".
QString rowText(const sql::Row& row, const QString& column, const QString& fallback) {
    const QVariant value = row.value(column);
    return value.isNull() ? fallback : value.toString();
}

}  // namespace

BrowserProvider::Services BrowserProvider::Services::instances() {
    return Services{.database = &DatabaseService::instance(),
                    .history = &HistoryManager::instance(),
                    .scripts = &ScriptInjector::instance(),
                    .auth = &AuthService::instance(),
                    .sync = &FirestoreSyncService::instance(),
                    .deviceId = &DeviceIdService::instance(),
                    .extensions = &ExtensionManager::instance(),
                    .catalogue = &ApiService::instance()};
}

// Each service the browser leaves null is taken from the process-wide instances; a null browser
// gets all of them.
BrowserProvider::Services BrowserProvider::Services::of(const BrowserProvider* browser) {
    const Services all = instances();
    if (!browser) return all;
    Services services = browser->services();
    if (!services.database) services.database = all.database;
    if (!services.history) services.history = all.history;
    if (!services.scripts) services.scripts = all.scripts;
    if (!services.auth) services.auth = all.auth;
    if (!services.sync) services.sync = all.sync;
    if (!services.deviceId) services.deviceId = all.deviceId;
    if (!services.extensions) services.extensions = all.extensions;
    if (!services.catalogue) services.catalogue = all.catalogue;
    return services;
}

BrowserProvider::BrowserProvider() : BrowserProvider(Services::instances()) {}

// The built-in default workspaces stand until initialize loads the user's. lastTabCreatedAt_ at
// epoch zero lets the first throttled tab through.
BrowserProvider::BrowserProvider(Services services)
    : services_(services),
      workspaces_(DefaultWorkspaces::all()),
      currentWorkspace_(DefaultWorkspaces::all().constFirst()),
      lastTabCreatedAt_(QDateTime::fromMSecsSinceEpoch(0)),
      sessionSaveTimer_(new QTimer(this)) {
    sessionSaveTimer_->setSingleShot(true);
    sessionSaveTimer_->setInterval(kSessionSaveDelayMs);
    // The timed save is started without waiting, so the timer's slot returns at once.
    connect(sessionSaveTimer_, &QTimer::timeout, this,
            [this] { startWithoutWaiting(saveSessionIfChanged()); });
}

BrowserProvider::~BrowserProvider() = default;

// --- Readable state ---

QList<TabModel>* BrowserProvider::currentList() {
    // Null when the current workspace has no tab list yet.
    return tabsByWorkspace_.find(currentWorkspace_.id);
}

const QList<TabModel>* BrowserProvider::currentList() const {
    return tabsByWorkspace_.find(currentWorkspace_.id);
}

QList<TabModel> BrowserProvider::tabs() const {
    const QList<TabModel>* list = currentList();
    return list ? *list : QList<TabModel>();
}

int BrowserProvider::currentTabIndex() const {
    // A workspace without a stored index reads as tab 0.
    return currentIndexByWorkspace_.value(currentWorkspace_.id, 0);
}

std::optional<TabModel> BrowserProvider::currentTab() const {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) return std::nullopt;
    return list->at(index);
}

QList<TabModel> BrowserProvider::allTabs() const {
    QList<TabModel> all;
    // Concatenates every workspace's list in the map's iteration order; a temporary secondary tab
    // is in none of them.
    for (const auto& [workspaceId, list] : tabsByWorkspace_) all.append(list);
    return all;
}

bool BrowserProvider::isLoading() const {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    return list && index >= 0 && index < list->size() && list->at(index).isLoading;
}

QString BrowserProvider::_currentUserId() const {
    const std::optional<AuthUser> user = services_.auth->currentUser();
    // A guest falls back to the device id, so guest data is kept under the device id.
    return user ? user->uid : deviceId_;
}

// --- Helpers ---

TabModel BrowserProvider::blankTab() {
    return TabModel(newTabId(), kNewTabTitle, kBlankUrl);
}

void BrowserProvider::notify() {
    // After dispose, listeners are not told and no save is scheduled.
    if (disposed_) return;
    notifyListeners();
    scheduleSessionSave();
}

void BrowserProvider::scheduleSessionSave() {
    // No save is scheduled before a session is loaded, which keeps placeholder tabs out of the
    // store.
    if (sessionLoaded_ && !disposed_ && !sessionSaveTimer_->isActive()) sessionSaveTimer_->start();
}

// Each workspace with no list or an empty one gets a single blank tab, selected.
void BrowserProvider::fillEmptyWorkspaces() {
    for (const WorkspaceModel& workspace : std::as_const(workspaces_)) {
        const QList<TabModel>* list = tabsByWorkspace_.find(workspace.id);
        if (list && !list->isEmpty()) continue;
        QList<TabModel> tabs;
        tabs.append(blankTab());
        tabsByWorkspace_.insert(workspace.id, tabs);
        currentIndexByWorkspace_.insert(workspace.id, 0);
    }
}

void BrowserProvider::turnSplitScreenOff() {
    isSplitScreen_ = false;
    secondaryTab_.reset();
}

// --- Start-up and users ---

QCoro::Task<> BrowserProvider::initializeDeviceId() {
    const QString id = co_await services_.deviceId->getDeviceId();
    deviceId_ = id;
}

QCoro::Task<> BrowserProvider::initialize() {
    std::optional<QJsonObject> nothingCarried;
    co_await initializeWith(std::move(nothingCarried));
}

QCoro::Task<> BrowserProvider::initializeWith(std::optional<QJsonObject> carried) {
    // The user id is read afresh at each step: a sign-in completing meanwhile counts for the
    // steps after it.
    co_await initializeDeviceId();

    const QString workspacesUserId = _currentUserId();
    const QList<WorkspaceModel> loaded =
        co_await services_.database->getWorkspaces(workspacesUserId);
    workspaces_ = loaded;
    // The workspace marked default wins, else the first one loaded, else the first built-in
    // default.
    const WorkspaceModel* chosen = nullptr;
    for (const WorkspaceModel& workspace : std::as_const(workspaces_)) {
        if (workspace.isDefault) {
            chosen = &workspace;
            break;
        }
    }
    if (!chosen && !workspaces_.isEmpty()) chosen = &workspaces_.constFirst();
    currentWorkspace_ = chosen ? *chosen : DefaultWorkspaces::all().constFirst();

    co_await services_.history->initialize();
    co_await services_.scripts->initialize();

    const QString userId = _currentUserId();
    const std::optional<QJsonObject> session = co_await sessionManager_.restoreSession(userId);
    // The carried guest session is used only when nothing is stored for this user.
    const bool carriedIn = !session && carried;
    if (session) {
        _restoreSessionData(*session);
    } else if (carriedIn) {
        _restoreSessionData(*carried);
    } else {
        fillEmptyWorkspaces();
    }
    // sessionLoaded_ is set before notify, so this notify already schedules the first timed save.
    sessionLoaded_ = true;
    sessionUserId_ = userId;
    // Empty unless the session came from the store, so a carried or blank session does not match
    // it.
    savedSession_ = session ? *session : QJsonObject();
    notify();
    // Stored at once: the carried tabs are the account's now, also after a crash.
    if (carriedIn) co_await saveSession();
}

std::optional<QJsonObject> BrowserProvider::guestSessionToCarry() const {
    // Carries only a loaded guest session, kept under the device id, and only when the current
    // user id now differs, meaning someone has signed in since. The "id" field is removed from
    // every tab of the copy.
    if (!sessionLoaded_ || sessionUserId_ != deviceId_ || sessionUserId_ == _currentUserId())
        return std::nullopt;
    QJsonObject session = buildSession();
    QJsonObject workspaces = session.value(QStringLiteral("workspaces")).toObject();
    for (auto it = workspaces.begin(); it != workspaces.end(); ++it) {
        QJsonObject member = it.value().toObject();
        QJsonArray tabs = member.value(QStringLiteral("tabs")).toArray();
        for (QJsonValueRef tab : tabs) {
            QJsonObject entry = tab.toObject();
            entry.remove(QStringLiteral("id"));
            tab = entry;
        }
        member.insert(QStringLiteral("tabs"), tabs);
        it.value() = member;
    }
    session.insert(QStringLiteral("workspaces"), workspaces);
    return session;
}

QString BrowserProvider::storePath() const {
    return services_.database->path();
}

QString BrowserProvider::storeNotice() const {
    return services_.database->recoveryNotice();
}

QCoro::Task<> BrowserProvider::reinitializeForNewUser() {
    // Built before clearUserSession replaces the tabs with placeholders, which would leave nothing
    // to carry.
    std::optional<QJsonObject> carried = guestSessionToCarry();
    co_await clearUserSession();
    co_await initializeWith(std::move(carried));
}

QCoro::Task<> BrowserProvider::clearUserSession() {
    // The placeholder tabs below belong to no one until the next user's session is in.
    sessionLoaded_ = false;
    // A pending timed save is cancelled, and sessionLoaded_ keeps a new one from starting until
    // the next session is in.
    sessionSaveTimer_->stop();
    try {
        tabsByWorkspace_.clear();
        currentIndexByWorkspace_.clear();
        workspaces_ = DefaultWorkspaces::all();
        currentWorkspace_ = workspaces_.constFirst();
        turnSplitScreenOff();
        splitRatio_ = kDefaultSplitRatio;
        QList<TabModel> tabs;
        tabs.append(blankTab());
        tabsByWorkspace_.insert(QStringLiteral("default"), tabs);
        currentIndexByWorkspace_.insert(QStringLiteral("default"), 0);
        // The guest's session only: a signed-in user's stays for the next sign-in.
        const QString guestId = deviceId_;
        co_await sessionManager_.clearSession(guestId);
    } catch (...) {
        debugPrint(QStringLiteral("[BrowserProvider] Error clearing user session: ") +
                   describeException(std::current_exception()));
    }
    // Listeners are told even when clearing failed; no save follows because sessionLoaded_ is
    // false.
    notify();
}

// --- Tabs and workspaces ---

std::optional<TabModel> BrowserProvider::createNewTab(std::optional<QString> url, bool isManual) {
    const QDateTime now = Clock::now();

    // Manual tabs, tabs without a URL and blank-page tabs skip the duplicate check.
    if (url && *url != kBlankUrl && !isManual) {
        const QDateTime* last = recentTabUrls_.find(*url);
        if (last && last->msecsTo(now) < kDuplicateUrlMs) {
            debugPrint(QStringLiteral("[BrowserProvider] Blocking duplicate URL tab creation: ") +
                       *url);
            return std::nullopt;
        }
        recentTabUrls_.insert(*url, now);
        if (recentTabUrls_.size() > kRecentUrlsLimit) {
            recentTabUrls_.removeIf([&now](const auto& entry) {
                // Ages are compared in whole seconds: an entry 10.9 s old stays, one 11 s old
                // goes.
                return entry.second.msecsTo(now) / 1000 > kRecentUrlMaxAgeSeconds;
            });
        }
    }

    // The URL's time stored above stays, so a retry within 1500 ms counts as a duplicate.
    if (!isManual && url && lastTabCreatedAt_.msecsTo(now) < kGlobalThrottleMs) {
        debugPrint(
            QStringLiteral("[BrowserProvider] Blocking rapid-fire tab creation (Global Throttle)"));
        return std::nullopt;
    }
    // Every tab created, manual or not, restarts the throttle window.
    lastTabCreatedAt_ = now;

    // Titled with the URL's domain until the page reports a title. The tab is appended to the
    // current workspace's list, which is created if missing, and selected.
    TabModel tab(newTabId(), url ? domainOf(*url) : kNewTabTitle, url.value_or(kBlankUrl));
    QList<TabModel>& list = tabsByWorkspace_[currentWorkspace_.id];
    list.append(tab);
    currentIndexByWorkspace_.insert(currentWorkspace_.id, int(list.size() - 1));
    notify();
    return tab;
}

QCoro::Task<> BrowserProvider::closeTab(int index) {
    const QString workspaceId = currentWorkspace_.id;
    const QList<TabModel>* list = tabsByWorkspace_.find(workspaceId);
    if (!list || index < 0 || index >= list->size()) co_return;
    // The id and controller are read first; the tab is then found again by id, so nothing relies
    // on the index or the list pointer across the closing calls.
    const QString tabId = list->at(index).id;
    const QPointer<plugins::WebViewController> controller = list->at(index).controller;

    // The tab goes at once, whatever its page does: the media stop only runs alongside, and
    // a dialog the page has open goes with the tab.
    if (controller) {
        controller->closeDialogs();
        startWithoutWaiting(stopClosingMedia(controller));
    }

    QList<TabModel>* tabs = tabsByWorkspace_.find(workspaceId);
    const qsizetype at = tabs ? indexOfTab(*tabs, tabId) : -1;
    if (at < 0) co_return;

    if (tabs->size() > 1) {
        TabModel& closing = (*tabs)[at];
        // The removed tab first drops its controller and keepAlive.
        closing.controller.clear();
        closing.keepAlive.reset();
        tabs->removeAt(at);
        const int n = int(tabs->size());
        // The selection is adjusted after removal: an index past the new end moves to the last
        // tab, and removing a tab before the selection shifts it down. E.g. with tabs 0 to 4 and 3
        // selected, closing 1 selects 2, the same tab; closing 3 keeps index 3, the tab after it.
        int selected = currentIndexByWorkspace_.value(workspaceId, 0);
        if (selected >= n) {
            selected = n - 1;
        } else if (at < selected) {
            selected -= 1;
        }
        currentIndexByWorkspace_.insert(workspaceId, selected);
        // Split view needs a second tab, so it ends when one tab is left.
        if (isSplitScreen_ && n == 1) {
            turnSplitScreenOff();
            debugPrint(QStringLiteral("[BrowserProvider] Only 1 tab left, disabling split screen"));
        }
        debugPrint(
            QStringLiteral("[BrowserProvider] Closed tab %1, %2 tabs remaining").arg(at).arg(n));
    } else {
        // The last tab stays, back at its home view; its id and progress are kept.
        TabModel& last = (*tabs)[at];
        last.url = QString();
        last.title = kNewTabTitle;
        last.isLoading = false;
        last.canGoBack = false;
        last.canGoForward = false;
        last.openedByPage = false;
        last.isSecure = false;
        last.controller.clear();
        last.keepAlive.reset();
        currentIndexByWorkspace_.insert(workspaceId, 0);
        if (isSplitScreen_) {
            turnSplitScreenOff();
            debugPrint(QStringLiteral("[BrowserProvider] Split screen disabled on last tab reset"));
        }
        debugPrint(QStringLiteral("[BrowserProvider] Last tab reset to home screen"));
    }
    notify();
}

void BrowserProvider::switchToTab(int index) {
    const QList<TabModel>* list = currentList();
    // An index out of range or already selected does nothing, so no save is scheduled.
    if (!list || index < 0 || index >= list->size() || index == currentTabIndex()) return;
    currentIndexByWorkspace_.insert(currentWorkspace_.id, index);
    notify();
}

QCoro::Task<> BrowserProvider::switchWorkspace(WorkspaceModel workspace) {
    if (workspace.id == currentWorkspace_.id) co_return;
    // Split view never carries over to another workspace.
    if (isSplitScreen_) {
        turnSplitScreenOff();
        debugPrint(QStringLiteral("[BrowserProvider] Split screen disabled on workspace switch"));
    }
    currentWorkspace_ = workspace;

    // Only a workspace with no tabs in memory is filled from its stored pages, each page becoming
    // a tab with a new id; an empty result gives one blank tab.
    const QList<TabModel>* existing = tabsByWorkspace_.find(workspace.id);
    if (!existing || existing->isEmpty()) {
        const QString userId = _currentUserId();
        const sql::Rows pages =
            co_await services_.database->getWorkspacePages(workspace.id, userId);
        // Tabs opened in the workspace during the read are kept; its pages stay in the store.
        const QList<TabModel>* now = tabsByWorkspace_.find(workspace.id);
        if (!now || now->isEmpty()) {
            QList<TabModel> tabs;
            for (const sql::Row& page : pages) {
                tabs.append(
                    TabModel(newTabId(),
                             rowText(page, QStringLiteral("title"), QStringLiteral("Saved Page")),
                             rowText(page, QStringLiteral("url"), kBlankUrl)));
            }
            if (tabs.isEmpty()) tabs.append(blankTab());
            tabsByWorkspace_.insert(workspace.id, tabs);
            currentIndexByWorkspace_.insert(workspace.id, 0);
        }
    }
    // Listeners are told even when tabs opened during the read were kept.
    notify();
}

QCoro::Task<bool> BrowserProvider::addToWorkspace(QString workspaceId, std::optional<QString> url,
                                                  std::optional<QString> title) {
    // Nothing is stored for a missing or empty URL; a missing title becomes "Untitled". Store
    // errors propagate.
    if (!url || url->isEmpty()) co_return false;
    const QString pageTitle = title.value_or(QStringLiteral("Untitled"));
    const QString pageUrl = *url;
    const QString userId = _currentUserId();
    co_await services_.database->addWorkspacePage(pageTitle, pageUrl, userId, workspaceId);
    co_return true;
}

QCoro::Task<bool> BrowserProvider::addToWorkspaceModel(WorkspaceModel workspace) {
    std::optional<QString> url;
    std::optional<QString> title;
    // With no current tab the URL stays empty, so nothing is added and the result is false.
    if (const std::optional<TabModel> tab = currentTab()) {
        url = tab->url;
        title = tab->title;
    }
    const bool added = co_await addToWorkspace(workspace.id, url, title);
    co_return added;
}

namespace {

// Applies the fields update carries; says which of them changed.
TabChanges applyUpdate(TabModel& tab, const TabUpdate& update) {
    TabChanges changes;
    // A field is written only when the update sets it and the value differs, so an update that
    // repeats current values reports no change and leaves lastAccessedAt alone.
    auto apply = [&changes](auto& field, const auto& value, TabChange change) {
        if (value && field != *value) {
            field = *value;
            changes |= change;
        }
    };
    apply(tab.url, update.url, TabChange::url);
    apply(tab.title, update.title, TabChange::title);
    apply(tab.isLoading, update.isLoading, TabChange::isLoading);
    apply(tab.progress, update.progress, TabChange::progress);
    apply(tab.canGoBack, update.canGoBack, TabChange::canGoBack);
    apply(tab.canGoForward, update.canGoForward, TabChange::canGoForward);
    apply(tab.openedByPage, update.openedByPage, TabChange::openedByPage);
    apply(tab.isSecure, update.isSecure, TabChange::isSecure);
    // Controllers are compared by pointer; a null one in the update never clears the tab's.
    if (update.controller && tab.controller.data() != update.controller) {
        tab.controller = update.controller;
        changes |= TabChange::controller;
    }
    // A view that fell back to the blank page (a navigation it dropped) leaves its tab on the
    // home view, which never reports the end of that load.
    if (update.url && tab.isBlank() && tab.isLoading) {
        tab.isLoading = false;
        changes |= TabChange::isLoading;
    }
    if (changes) tab.lastAccessedAt = Clock::now();
    return changes;
}

}  // namespace

void BrowserProvider::updateTab(const QString& tabId, const TabUpdate& update) {
    // The split view's secondary tab is a copy (or, when temporary, in no list until it is
    // merged); its view reports into it too, so that a merge keeps what it shows.
    TabChanges changes;
    // The secondary copy and the list entry are both updated and their changes merged, so a change
    // seen by either is reported. Only the first list that holds the id is touched.
    if (secondaryTab_ && secondaryTab_->id == tabId) changes = applyUpdate(*secondaryTab_, update);
    for (auto& [workspaceId, list] : tabsByWorkspace_) {
        const qsizetype at = indexOfTab(list, tabId);
        if (at < 0) continue;
        changes |= applyUpdate(list[at], update);
        break;
    }
    if (!changes) return;
    emit tabChanged(tabId, changes);
    // notifyingTabChange_ is true only during this notify and is restored afterwards, even if a
    // listener throws.
    const QScopedValueRollback notifying(notifyingTabChange_, true);
    notify();
}

void BrowserProvider::updateCurrentTab(const TabUpdate& update) {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) return;
    // The id is taken before updateTab, which finds the tab again by it.
    const QString id = list->at(index).id;
    updateTab(id, update);
}

// --- Split view ---

void BrowserProvider::toggleSplitScreen(std::optional<TabModel> secondary) {
    // A given secondary always turns split view on and replaces any earlier one.
    if (secondary) {
        isSplitScreen_ = true;
        secondaryTab_ = std::move(secondary);
        debugPrint(QStringLiteral("[BrowserProvider] Split screen ON with secondary: ") +
                   secondaryTab_->url);
        notify();
        return;
    }
    isSplitScreen_ = !isSplitScreen_;
    if (isSplitScreen_) {
        // When turned on without a secondary, the first tab of the current workspace other than
        // the selected one is copied. If there is none, a temporary tab for the configured search
        // URL is made.
        if (!secondaryTab_) {
            const std::optional<TabModel> current = currentTab();
            if (const QList<TabModel>* list = currentList()) {
                for (const TabModel& tab : *list) {
                    if (!current || tab.id != current->id) {
                        secondaryTab_ = tab;
                        break;
                    }
                }
            }
            if (!secondaryTab_) {
                // Shown in the secondary pane only; never in a tab list, never saved.
                secondaryTab_ = TabModel(newTabId(), QStringLiteral("Google"),
                                         settings::value("ZODA_SEARCH_URL"));
                debugPrint(QStringLiteral(
                    "[BrowserProvider] Created temporary secondary tab (not in tabs bar)"));
            }
        }
        debugPrint(QStringLiteral("[BrowserProvider] Split screen ON with: ") + secondaryTab_->url);
    } else {
        // Turning off stops the secondary page's media without waiting and forgets the copy; a tab
        // it was copied from stays in its list.
        if (secondaryTab_ && secondaryTab_->controller)
            startWithoutWaiting(stopSecondaryMedia(secondaryTab_->controller));
        secondaryTab_.reset();
        debugPrint(QStringLiteral("[BrowserProvider] Split screen OFF"));
    }
    notify();
}

void BrowserProvider::dispose() {
    // Once disposed_ is set, notify does nothing, so no listener is told and no save is scheduled.
    secondaryTab_.reset();
    disposed_ = true;
}

}  // namespace zoda
