#include "shared_preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "clock.h"
#include "debug_log.h"
#include "paths.h"
#include "storage_notice.h"

namespace zoda {

namespace {

const QString kFileName = QStringLiteral("shared_preferences.json");

std::unique_ptr<SharedPreferences>& instanceSlot() {
    static std::unique_ptr<SharedPreferences> instance;
    return instance;
}

// Makes a rename in dir durable: without it a crash right after the rename can bring the old
// directory entry back.
void syncDirectory(const QString& dir) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(dir);
#endif
}

}  // namespace

QCoro::Task<SharedPreferences*> SharedPreferences::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        std::unique_ptr<SharedPreferences> store(new SharedPreferences());
        store->load();
        slot = std::move(store);
    }
    co_return slot.get();
}

std::optional<QString> SharedPreferences::getString(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<bool> SharedPreferences::getBool(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> SharedPreferences::getInt(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isDouble()) return std::nullopt;
    // toInteger falls back to its default for a fraction or a number out of range; two
    // different defaults tell that apart from a stored value equal to one of them.
    const qint64 a = v.toInteger(0);
    if (a != v.toInteger(1)) return std::nullopt;
    return a;
}

std::optional<double> SharedPreferences::getDouble(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

std::optional<QStringList> SharedPreferences::getStringList(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isArray()) return std::nullopt;
    QStringList list;
    for (const QJsonValue item : v.toArray()) {
        if (!item.isString()) return std::nullopt;
        list << item.toString();
    }
    return list;
}

bool SharedPreferences::containsKey(const QString& key) const {
    return values_.contains(key);
}

QStringList SharedPreferences::getKeys() const {
    return values_.keys();
}

QCoro::Task<bool> SharedPreferences::setString(QString key, QString value) {
    co_return store(key, QJsonValue(value));
}

QCoro::Task<bool> SharedPreferences::setBool(QString key, bool value) {
    co_return store(key, QJsonValue(value));
}

QCoro::Task<bool> SharedPreferences::setInt(QString key, qint64 value) {
    co_return store(key, QJsonValue(value));
}

QCoro::Task<bool> SharedPreferences::setDouble(QString key, double value) {
    co_return store(key, QJsonValue(value));
}

QCoro::Task<bool> SharedPreferences::setStringList(QString key, QStringList value) {
    const QJsonValue list(QJsonArray::fromStringList(value));
    co_return store(key, list);
}

QCoro::Task<bool> SharedPreferences::remove(QString key) {
    if (!values_.contains(key)) co_return true;
    values_.remove(key);
    const bool saved = save();
    co_return saved;
}

QCoro::Task<bool> SharedPreferences::clear() {
    values_ = QJsonObject();
    const bool saved = save();
    co_return saved;
}

QCoro::Task<> SharedPreferences::reload() {
    load();
    co_return;
}

void SharedPreferences::load() {
    path_ = QDir(paths::applicationSupportDirectory()).filePath(kFileName);

    QFile file(path_);
    values_ = QJsonObject();
    readFailure_.clear();
    refusalLogged_ = false;
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Permissions, most likely: the file may well hold the user's settings intact, so it
        // stays where it is and nothing is written over it. The run goes on with the defaults.
        debugPrint(QStringLiteral("[SharedPreferences] Could not read ") + path_ +
                   QStringLiteral(": ") + file.errorString() +
                   QStringLiteral("; starting with the default settings, which are not saved"));
        readFailure_ = QStringLiteral(
                           "The settings file %1 could not be read (%2). The browser "
                           "starts with its default settings and does not save them "
                           "over that file; check the file's permissions.")
                           .arg(path_, file.errorString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError) {
        moveAside(error.errorString());
        return;
    }
    if (!doc.isObject()) {
        moveAside(QStringLiteral("not a JSON object"));
        return;
    }
    values_ = doc.object();
}

// An unreadable file may still hold the user's settings, so it is kept beside the store
// instead of being overwritten by the next change.
void SharedPreferences::moveAside(const QString& reason) {
    const QString base = path_ + QStringLiteral(".corrupt-") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n) target = base + u'-' + QString::number(n);

    if (QFile::rename(path_, target)) {
        syncDirectory(QFileInfo(path_).absolutePath());
        debugPrint(QStringLiteral("[SharedPreferences] Unreadable preferences file moved to ") +
                   target + QStringLiteral(" (") + reason + u')');
    } else {
        debugPrint(QStringLiteral("[SharedPreferences] Unreadable preferences file ") + path_ +
                   QStringLiteral(" (") + reason + QStringLiteral(") could not be moved aside"));
    }
}

bool SharedPreferences::store(const QString& key, const QJsonValue& value) {
    values_.insert(key, value);
    // The sessions' tabs live here with the preferences.
    return save(key.startsWith(QStringLiteral("browser_session_")) ? QStringLiteral("the open tabs")
                                                                   : QString());
}

bool SharedPreferences::save(const QString& what) {
    const QString failed = what.isEmpty() ? QStringLiteral("the preferences") : what;
    if (isReadOnly()) {
        if (!refusalLogged_)
            debugPrint(QStringLiteral("[SharedPreferences] Not writing ") + path_ +
                       QStringLiteral(": it could not be read, so it is left as it is"));
        refusalLogged_ = true;
        return false;
    }
    const QString dir = QFileInfo(path_).absolutePath();
    QDir().mkpath(dir);

    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit, so a crash leaves the old file or the new one, never a mix.
    QSaveFile file(path_);
    auto fail = [&](const QString& error) {
        debugPrint(QStringLiteral("[SharedPreferences] Could not write ") + path_ +
                   QStringLiteral(": ") + error);
        file.cancelWriting();
        StorageNotice::writeFailed(failed, error);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    // The store holds session URLs and ids: readable by the user only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(values_).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) return fail(file.errorString());
    if (!file.flush()) return fail(file.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) return fail(QStringLiteral("fsync failed"));
#endif
    if (!file.commit()) return fail(file.errorString());
    syncDirectory(dir);
    // The whole file went in: the tabs and the preferences alike.
    if (StorageNotice::anyFailing()) {
        StorageNotice::writeSucceeded(QStringLiteral("the open tabs"));
        StorageNotice::writeSucceeded(QStringLiteral("the preferences"));
    }
    return true;
}

}  // namespace zoda
