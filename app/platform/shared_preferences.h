#pragma once

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace zoda {

// The key-value preferences store: one JSON object in "shared_preferences.json" in the
// application-support folder, one store per process, used from the UI thread only.
//
// Every change updates the value in memory and then rewrites the whole file atomically before
// the setter returns, so a change made right before the process ends is on disk. When the write
// fails the setter returns false and the new value stays in memory for this run (the next
// successful write carries it to disk); reload() drops it.
//
// Reads are typed: a getter of the wrong type for a stored value gives no value. getInt gives
// whole numbers only; getDouble gives any number.
class SharedPreferences {
public:
    // The store, loaded from disk on first use. A file that does not parse is moved aside and
    // the store starts empty. A file that cannot be read at all (permissions) may well hold
    // the user's settings intact: the store starts empty too, but read-only for this run, so
    // nothing is ever written over that file.
    static QCoro::Task<SharedPreferences*> getInstance();

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool containsKey(const QString& key) const;
    // Every key, sorted.
    QStringList getKeys() const;

    // Each says whether the change reached the disk.
    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> setBool(QString key, bool value);
    QCoro::Task<bool> setInt(QString key, qint64 value);
    QCoro::Task<bool> setDouble(QString key, double value);
    QCoro::Task<bool> setStringList(QString key, QStringList value);
    QCoro::Task<bool> remove(QString key);
    QCoro::Task<bool> clear();

    // Reads the file again, as a new process would, dropping what is only in memory.
    QCoro::Task<> reload();

    // The file the store reads and writes.
    QString filePath() const { return path_; }
    // Set while the file could not be read: the changes of this run stay in memory (every
    // setter gives false) and the file is left as it is.
    bool isReadOnly() const { return !readFailure_.isEmpty(); }
    // For the user, when the file could not be read: what happened, naming the file; empty
    // otherwise.
    QString readFailure() const { return readFailure_; }

    SharedPreferences(const SharedPreferences&) = delete;
    SharedPreferences& operator=(const SharedPreferences&) = delete;

private:
    SharedPreferences() = default;

    void load();
    void moveAside(const QString& reason);
    bool store(const QString& key, const QJsonValue& value);
    // Writes the whole file; what names the change for the storage notice.
    bool save(const QString& what = QString());

    QString path_;
    QJsonObject values_;
    QString readFailure_;
    bool refusalLogged_ = false;
};

}  // namespace zoda
