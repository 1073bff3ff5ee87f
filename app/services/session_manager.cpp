/*
 * Saves, restores and clears one user's session as compact JSON text in the shared preferences
 * store. Each call first awaits the store instance. The key is the prefix plus the user id, so
 * user 42 maps to browser_session_42. Save and clear throw when the store reports a failed write.
 * Restore discards the result of its cleanup removal.
 */
#include "session_manager.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <stdexcept>

#include "app/platform/shared_preferences.h"

namespace zoda {

// An empty user id gives the bare prefix as the key, so it shares one slot with any other empty
// id.
QString SessionManager::_getSessionKey(const QString& userId) {
    return QStringLiteral("browser_session_") + userId;
}

QCoro::Task<> SessionManager::saveSession(QJsonObject session, QString userId) {
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    // Compact form writes the whole object on one line with no spaces.
    const QString text = QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact));
    const QString key = _getSessionKey(userId);
    if (!co_await prefs->setString(key, text)) {
        throw std::runtime_error("Could not save the session to " +
                                 prefs->filePath().toStdString());
    }
}

QCoro::Task<std::optional<QJsonObject>> SessionManager::restoreSession(QString userId) {
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    const QString key = _getSessionKey(userId);
    // A missing key returns none without touching the store.
    if (!prefs->containsKey(key)) co_return std::nullopt;
    // A value stored as something other than text reads as none here.
    const std::optional<QString> text = prefs->getString(key);
    // An empty string returns none but keeps the key, unlike unparsable text, which is removed
    // below.
    if (text && text->isEmpty()) co_return std::nullopt;
    if (text) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
        // Valid JSON that is not an object, such as [1], fails here and is removed like broken
        // text.
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            QJsonObject session = doc.object();
            co_return session;
        }
    }
    // Gone from memory even when the file cannot be rewritten: no reason to stop the start.
    co_await prefs->remove(key);
    co_return std::nullopt;
}

QCoro::Task<> SessionManager::clearSession(QString userId) {
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    const QString key = _getSessionKey(userId);
    if (!co_await prefs->remove(key)) {
        throw std::runtime_error("Could not remove the session from " +
                                 prefs->filePath().toStdString());
    }
}

}  // namespace zoda
