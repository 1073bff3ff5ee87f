#pragma once

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <optional>

namespace zoda {

// Reads, writes and removes a user's saved session: one JSON object stored as text under
// "browser_session_" + user id in the preferences store. It holds no state.
class SessionManager {
public:
    // Stores session as JSON text under the user's key, replacing any earlier value. Throws
    // when the store could not write its file.
    QCoro::Task<> saveSession(QJsonObject session, QString userId);
    // The stored object; none when nothing (or the empty text) is stored. A value that is not
    // the text of a JSON object cannot be a session and is removed.
    QCoro::Task<std::optional<QJsonObject>> restoreSession(QString userId);
    // Throws when the store could not write its file.
    QCoro::Task<> clearSession(QString userId);

    static QString _getSessionKey(const QString& userId);
};

}  // namespace zoda
