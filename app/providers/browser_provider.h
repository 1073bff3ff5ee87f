#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <optional>

#include "app/models/history_model.h"
#include "app/models/tab_model.h"
#include "app/models/workspace_model.h"
#include "app/platform/change_notifier.h"
#include "app/platform/sql_types.h"
#include "app/providers/tab_change.h"
#include "app/services/history_manager.h"
#include "app/services/session_manager.h"
#include "app/utils/insertion_ordered_map.h"

namespace zoda {

class ApiService;
class AuthService;
class DatabaseService;
class DeviceIdService;
class ExtensionManager;
class FirestoreSyncService;
class ScriptInjector;

// What updateTab changes; a field left unset leaves the tab's value as it is. Build it with
// named fields: {.title = ..., .isLoading = false}.
struct TabUpdate {
    std::optional<QString> url{};
    std::optional<QString> title{};
    std::optional<bool> isLoading{};
    std::optional<double> progress{};
    std::optional<bool> canGoBack{};
    std::optional<bool> canGoForward{};
    std::optional<bool> openedByPage{};
    std::optional<bool> isSecure{};
    // nullptr: not given.
    plugins::WebViewController* controller = nullptr;
};

// The browser state: the user's workspaces, the tabs of each with the selected tab of each, the
// selected workspace, the split view, exam mode and the user id under which per-user data is
// read and written. Screens read it and call its operations; the web view stack reports page
// events into it. Everything runs on the UI thread; asynchronous operations interleave only
// at their waits.
//
// Tabs are values: the getters hand out copies. A copy shares the tab's keep-alive token, so
// keeping a copy around keeps the tab's view alive after the tab itself has let it go.
class BrowserProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // The services the state drives. The defaults are the process-wide instances.
    struct Services {
        DatabaseService* database;
        HistoryManager* history;
        ScriptInjector* scripts;
        AuthService* auth;
        FirestoreSyncService* sync;
        DeviceIdService* deviceId;
        // What the views and screens over this state reach too, so a fixture's own services
        // serve its pages.
        ExtensionManager* extensions = nullptr;
        ApiService* catalogue = nullptr;

        static Services instances();
        // The services of a browser state, for the views and screens over it, so a state's own
        // injector and extension manager serve its pages; ones it was not given (or no state)
        // are the process's.
        static Services of(const BrowserProvider* browser);
    };

    BrowserProvider();
    explicit BrowserProvider(Services services);
    ~BrowserProvider() override;

    // The store and services this state reads and writes; screens that read the store
    // themselves use these, so they see the rows this state made.
    const Services& services() const { return services_; }

    // --- Readable state ---

    // The current workspace's tabs, in tab-bar order.
    QList<TabModel> tabs() const;
    // The selected index of the current workspace; 0 when none is stored.
    int currentTabIndex() const;
    // The tab at the selected index; none when the list is empty or the index is past its end.
    std::optional<TabModel> currentTab() const;
    // The tabs of every workspace, workspace by workspace in map order.
    QList<TabModel> allTabs() const;
    QList<WorkspaceModel> workspaces() const { return workspaces_; }
    const WorkspaceModel& currentWorkspace() const { return currentWorkspace_; }
    bool isSplitScreen() const { return isSplitScreen_; }
    double splitRatio() const { return splitRatio_; }
    const std::optional<TabModel>& secondaryTab() const { return secondaryTab_; }
    bool isExamMode() const { return isExamMode_; }
    // The current tab's isLoading; false without a current tab.
    bool isLoading() const;

    const InsertionOrderedMap<QString, QList<TabModel>>& tabsByWorkspace() const {
        return tabsByWorkspace_;
    }
    const InsertionOrderedMap<QString, int>& currentIndexByWorkspace() const {
        return currentIndexByWorkspace_;
    }
    // The guest's user id: "anonymous" until initialize has loaded the device id.
    const QString& deviceId() const { return deviceId_; }
    const QDateTime& lastTabCreatedAt() const { return lastTabCreatedAt_; }
    const InsertionOrderedMap<QString, QDateTime>& recentTabUrls() const { return recentTabUrls_; }

    // The signed-in user's id, else the device id. Every per-user read and write of the
    // browser state uses it.
    QString _currentUserId() const;

    // --- Start-up and users ---

    // Loads the device id, the user's workspaces, the history folder and the catalogue
    // scripts, then restores the saved session; every workspace left without tabs gets one
    // blank tab. Errors end it at that step, unnotified, and reach the caller.
    QCoro::Task<> initialize();
    QCoro::Task<> initializeDeviceId();
    // The main store's file, and what the user should be told about it (a damaged file that
    // was moved aside); empty when there is nothing to tell.
    QString storePath() const;
    QString storeNotice() const;
    // clearUserSession, then initialize (after a sign-in or sign-up). When the guest's tabs
    // were open and the account has no session stored here, the guest's tabs become the
    // account's session (as new tabs, so every view is built afresh for the new user).
    QCoro::Task<> reinitializeForNewUser();
    // Back to the guest defaults: default workspaces, one blank tab in "default", split view
    // off, the guest's stored session removed. Errors are logged; it always notifies.
    QCoro::Task<> clearUserSession();

    // --- Tabs and workspaces ---

    // Appends a tab to the current workspace and selects it. Tabs that pages ask for (a URL,
    // not manual) are refused within 1500 ms of a request for the same URL and within 800 ms
    // of the last created tab; none then.
    std::optional<TabModel> createNewTab(std::optional<QString> url = std::nullopt,
                                         bool isManual = false);
    // Stops the tab's media, then removes it, or resets it to the home view when it is the
    // last one. An index outside the list is ignored.
    QCoro::Task<> closeTab(int index);
    void switchToTab(int index);
    // Selects the workspace; one without tabs gets its stored pages as tabs (or one blank
    // tab). Store errors reach the caller.
    QCoro::Task<> switchWorkspace(WorkspaceModel workspace);
    // Stores the page in the workspace; false for a missing or empty URL. Does not notify.
    QCoro::Task<bool> addToWorkspace(QString workspaceId, std::optional<QString> url,
                                     std::optional<QString> title);
    // addToWorkspace with the current tab's page.
    QCoro::Task<bool> addToWorkspaceModel(WorkspaceModel workspace);
    // Applies what differs to the tab with that id, in any workspace; notifies only then.
    void updateTab(const QString& tabId, const TabUpdate& update);
    void updateCurrentTab(const TabUpdate& update);

    // --- Split view ---

    // With a tab: the split view on with that tab in the secondary pane. Without: the split
    // view flips; turning it on picks another tab of the workspace, or a temporary search tab
    // that belongs to no tab list.
    void toggleSplitScreen(std::optional<TabModel> secondary = std::nullopt);
    // Flag set: keep the primary pane only.
    void mergeSplitView(bool keepPrimaryOnly);
    void setSecondaryController(plugins::WebViewController* controller);
    QCoro::Task<> navigateSecondary(QString input);
    void updateSplitRatio(double ratio);

    // --- Navigation ---

    // Typed input to a URL: http(s) kept, a host-like text gets https, anything else a search.
    QString _processInput(const QString& input) const;
    QCoro::Task<> navigateTo(QString input);
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();
    QCoro::Task<> reload();
    QCoro::Task<> stopLoading();
    void resetCurrentTabToHome();

    // --- Bookmarks, speed dial, offline pages ---

    QCoro::Task<bool> addBookmark();
    QCoro::Task<> deleteBookmark(qint64 id, QString url);
    QCoro::Task<bool> isCurrentPageBookmarked();
    QCoro::Task<sql::Rows> getBookmarks();
    QCoro::Task<sql::Rows> getSpeedDial();
    // The speed dial as last read for the user signed in now, if it was: a new home page lays
    // it out before its first frame, and reads it again behind.
    std::optional<sql::Rows> knownSpeedDial() const;
    QCoro::Task<bool> savePageOffline();

    // --- Exam mode ---

    QCoro::Task<> enterExamMode(QString session);
    QCoro::Task<> exitExamMode();

    // --- Session ---

    // Stores the tabs of every workspace and the selected workspace for the current user.
    // Does nothing until initialize has restored the session. Store errors reach the caller.
    // Each change of the tabs is also saved by itself, at most once a second.
    QCoro::Task<> saveSession();

    // --- History ---

    // Records the current tab's page as a visit; none without a current tab with a view, or
    // when the history manager skips it.
    QCoro::Task<std::optional<HistoryModel>> recordHistory();
    // The same for the tab with this id, in any workspace, current or not.
    QCoro::Task<std::optional<HistoryModel>> recordHistory(QString tabId);
    QCoro::Task<GroupedHistory> getGroupedHistory();

    // Drops the secondary tab and ends the state holder: no notifications after it.
    void dispose();

    // Set while the notification that follows a tabChanged runs: a listener that took the
    // notice has nothing more to do for it.
    bool notifiesTabChange() const { return notifyingTabChange_; }

signals:
    // Just before the notification of an updateTab that changed the tab: which tab, and which
    // of its fields changed. A busy page changes its title and progress many times a second;
    // what shows one tab's fields takes them from here without rebuilding what shows them all.
    void tabChanged(const QString& tabId, zoda::TabChanges changes);

private:
    static TabModel blankTab();
    // Notifies unless disposed.
    void notify();
    // The tab list of the current workspace; nullptr when it has none.
    QList<TabModel>* currentList();
    const QList<TabModel>* currentList() const;
    // One blank tab at index 0 for every workspace of the list that has no tabs.
    void fillEmptyWorkspaces();
    void turnSplitScreenOff();
    // Rebuilds tabs from a stored session. A value of the wrong type ends the restore there;
    // what was restored stays and the empty workspaces get their blank tab.
    void _restoreSessionData(const QJsonObject& session);
    QJsonObject buildSession() const;
    void restoreWorkspaces(const QJsonObject& session);
    void restoreCurrentWorkspace(const QJsonObject& session);
    // initialize; carried (the guest's tabs) stands in for a session the user has not stored.
    QCoro::Task<> initializeWith(std::optional<QJsonObject> carried);
    // The open guest session as a session to carry into a new account: none when the tabs
    // open are not the guest's. Its tabs have no ids, so they come back as new tabs.
    std::optional<QJsonObject> guestSessionToCarry() const;

    Services services_;
    SessionManager sessionManager_;

    InsertionOrderedMap<QString, QList<TabModel>> tabsByWorkspace_;
    InsertionOrderedMap<QString, int> currentIndexByWorkspace_;
    QList<WorkspaceModel> workspaces_;
    WorkspaceModel currentWorkspace_;
    bool isSplitScreen_ = false;
    double splitRatio_ = 0.7;
    std::optional<TabModel> secondaryTab_;
    bool isExamMode_ = false;
    QString deviceId_ = QStringLiteral("anonymous");
    std::optional<sql::Rows> knownSpeedDial_;
    QString knownSpeedDialUser_;
    QDateTime lastTabCreatedAt_;
    InsertionOrderedMap<QString, QDateTime> recentTabUrls_;
    bool disposed_ = false;
    bool notifyingTabChange_ = false;
    // Set once the user's session has been restored (or found absent): until then a save
    // would replace the stored tabs with the placeholder ones.
    bool sessionLoaded_ = false;
    // Whose session the tabs are: a save goes under this id, never under a user who signed
    // in since and whose own session is yet to be loaded.
    QString sessionUserId_;
    // Saves the tabs a second after a change, so that a crash loses at most that second.
    QTimer* sessionSaveTimer_ = nullptr;
    QJsonObject savedSession_;
    void scheduleSessionSave();
    QCoro::Task<> saveSessionIfChanged();
};

}  // namespace zoda
