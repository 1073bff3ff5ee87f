/*
 * Keeps the signed-in user for listeners: it reads the user from the authentication service and
 * follows the service's two change signals. signIn and signUp clear the error and call the
 * service; on an AuthException they store its message and return false. On success they restore
 * the cloud copy and then upload, logging a sync failure instead of throwing. signOut waits for an
 * upload at most kSignOutUploadWaitMs through finishedWithin, then signs out.
 */
#include "auth_provider.h"

#include <qcoro/qcorosignal.h>

#include <QTimer>
#include <memory>

#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/services/firestore_sync_service.h"

namespace zoda {

namespace {

// How long a sign-out waits for its upload: the time-out of one cloud call. A slower upload
// goes on by itself; the sign-out does not wait for it.
constexpr int kSignOutUploadWaitMs = 10000;

// Waits for task or for ms to pass, whichever comes first; the task runs on either way.
// Says whether it finished.
QCoro::Task<bool> finishedWithin(QCoro::Task<> task, int ms) {
    // The timer has two jobs: its time-out ends the wait, and runToEnd restarts it at 0 ms when
    // the task ends, which wakes the waiter early. The shared pointers keep the timer and the flag
    // alive for the task after this coroutine has returned.
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    auto finished = std::make_shared<bool>(false);
    auto runToEnd = [](QCoro::Task<> work, std::shared_ptr<QTimer> wake,
                       std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await std::move(work);
        } catch (...) {
            reportUnhandledError(std::current_exception());
        }
        *done = true;
        wake->start(0);
    };
    timer->start(ms);
    // A task that finishes before this line returns sets the flag, so the wait is skipped. E.g.
    // with ms 10000, a task that takes 3 s returns true after 3 s, while a 15 s task returns false
    // at 10 s and runs on.
    auto running = runToEnd(std::move(task), timer, finished);  // eager; runs on when dropped
    Q_UNUSED(running);
    if (!*finished) co_await qCoro(timer.get(), &QTimer::timeout);
    co_return *finished;
}

}  // namespace

AuthProvider::AuthProvider()
    : AuthProvider(AuthService::instance(), FirestoreSyncService::instance()) {}

AuthProvider::AuthProvider(AuthService& auth, FirestoreSyncService& sync)
    : auth_(auth), sync_(sync) {
    _init();
}

AuthProvider::~AuthProvider() {
    dispose();
}

void AuthProvider::_init() {
    // The current user is read before connecting; each signal then replaces user_ before listeners
    // are told.
    user_ = auth_.currentUser();
    subscription_ =
        connect(&auth_, &AuthService::authStateChanges, this, [this](std::optional<AuthUser> user) {
            user_ = std::move(user);
            notifyListeners();
        });
    // The client's own profile changes (a name set elsewhere) reach the readers too.
    profileSubscription_ = connect(&auth_, &AuthService::userChanged, this, [this] {
        user_ = auth_.currentUser();
        notifyListeners();
    });
}

void AuthProvider::dispose() {
    disconnect(subscription_);
    disconnect(profileSubscription_);
}

QString AuthProvider::displayNameOf(const std::optional<AuthUser>& user) {
    if (!user) return QStringLiteral("User");
    if (user->displayName) return *user->displayName;
    if (!user->email) return QStringLiteral("User");
    const qsizetype at = user->email->indexOf(u'@');
    return at < 0 ? *user->email : user->email->left(at);
}

QString AuthProvider::displayName() const {
    return displayNameOf(user_);
}

std::optional<QString> AuthProvider::email() const {
    return user_ ? user_->email : std::nullopt;
}

QCoro::Task<bool> AuthProvider::signIn(QString email, QString password) {
    errorMessage_.reset();
    notifyListeners();
    // Only an AuthException becomes a false result; any other exception from the service
    // propagates to the caller. Listeners are told after the error is cleared, again on failure,
    // and on success before the sync starts.
    try {
        co_await auth_.signIn(email, password);
    } catch (const AuthException& error) {
        errorMessage_ = error.message;
        notifyListeners();
        co_return false;
    }
    notifyListeners();
    co_await _restoreAndSyncData();
    co_return true;
}

QCoro::Task<bool> AuthProvider::signUp(QString name, QString email, QString password) {
    errorMessage_.reset();
    notifyListeners();
    try {
        co_await auth_.signUp(email, password);
    } catch (const AuthException& error) {
        errorMessage_ = error.message;
        notifyListeners();
        co_return false;
    }
    // The name is set only after a successful sign-up, and an empty name leaves it unset; a
    // failure here propagates.
    if (!name.isEmpty()) co_await auth_.updateDisplayName(name);
    notifyListeners();
    co_await _restoreAndSyncData();
    co_return true;
}

QCoro::Task<> AuthProvider::_restoreAndSyncData() {
    // The restore runs before the upload, so a failed restore skips the upload; either failure is
    // only logged.
    try {
        co_await sync_.restoreFromCloud();
        co_await sync_.syncAllToCloud();
    } catch (...) {
        debugPrint(QStringLiteral("[AuthProvider] Sync failed: ") +
                   describeException(std::current_exception()));
    }
}

QCoro::Task<> AuthProvider::signOut() {
    // The upload's outcome is not checked: the sign-out follows whether it finished, failed
    // (reported by finishedWithin) or ran out of time.
    QCoro::Task<> upload = sync_.syncAllToCloud();
    co_await finishedWithin(std::move(upload), kSignOutUploadWaitMs);
    co_await auth_.signOut();
}

QCoro::Task<> AuthProvider::refreshUser() {
    // Without a signed-in user nothing happens; a failed reload keeps the previous user_ and is
    // only logged.
    if (!auth_.currentUser()) co_return;
    try {
        co_await auth_.reloadUser();
        user_ = auth_.currentUser();
        notifyListeners();
    } catch (...) {
        debugPrint(QStringLiteral("[AuthProvider] Failed to refresh user: ") +
                   describeException(std::current_exception()));
    }
}

void AuthProvider::clearError() {
    errorMessage_.reset();
    notifyListeners();
}

}  // namespace zoda
