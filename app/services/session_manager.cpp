#include "session_manager.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "app/platform/shared_preferences.h"

namespace zoda {

QString SessionManager::_getSessionKey(const QString& userId) {
    return QStringLiteral("browser_session_") + userId;
}

QCoro::Task<> SessionManager::saveSession(QJsonObject session, QString userId) {
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    const QString text = QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact));
    co_await prefs->setString(_getSessionKey(userId), text);
}

QCoro::Task<std::optional<QJsonObject>> SessionManager::restoreSession(QString userId) {
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    const QString key = _getSessionKey(userId);
    if (!prefs->containsKey(key)) co_return std::nullopt;
    // A value stored as something other than text reads as none here.
    const std::optional<QString> text = prefs->getString(key);
    if (text && text->isEmpty()) co_return std::nullopt;
    if (text) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            QJsonObject session = doc.object();
            co_return session;
        }
    }
    co_await clearSession(userId);
    co_return std::nullopt;
}

QCoro::Task<> SessionManager::clearSession(QString userId) {
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    co_await prefs->remove(_getSessionKey(userId));
}

}  // namespace zoda
