/*
 * Builds and reads back the shared_preferences.json file that a browser test starts from.
 * writeGuestProfile writes a profile whose one-tab session is stored as a compact JSON string
 * under a key that includes the device. storedTabUrls parses the file and then that nested string
 * to list the URLs of the default workspace's tabs.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zoda::test {

// The preferences of a guest who has used the browser before on device, with one tab in the
// default workspace, written into the application-support folder support.
inline bool writeGuestProfile(const QString& support, const QString& device, const QString& title,
                              const QUrl& url) {
    // The result is ignored. If the folder can't be made, the open below fails and the function
    // returns false.
    QDir().mkpath(support);
    // The session has the tabs array inside the "default" workspace, and currentIndex 0 selects
    // its single tab "tab-1".
    const QJsonObject session{
        {QStringLiteral("currentWorkspace"), QStringLiteral("default")},
        {QStringLiteral("workspaces"),
         QJsonObject{
             {QStringLiteral("default"),
              QJsonObject{{QStringLiteral("currentIndex"), 0},
                          {QStringLiteral("tabs"),
                           QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("tab-1")},
                                                  {QStringLiteral("title"), title},
                                                  {QStringLiteral("url"), url.toString()}}}}}}}}};
    // The session goes in as a string rather than an object, so readers must parse twice. The key
    // carries the device: device "d1" gives "browser_session_d1".
    const QJsonObject preferences{
        {QStringLiteral("first_launch_completed"), true},
        {QStringLiteral("zoda_device_id"), device},
        {QStringLiteral("browser_session_") + device,
         QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact))}};
    QFile file(support + QStringLiteral("/shared_preferences.json"));
    // WriteOnly truncates any earlier profile in the folder.
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Success means some bytes were written, not necessarily all of them.
    return file.write(QJsonDocument(preferences).toJson()) > 0;
}

// The addresses of the default workspace's tabs in the session stored there for device.
inline QStringList storedTabUrls(const QString& support, const QString& device) {
    QFile file(support + QStringLiteral("/shared_preferences.json"));
    // A missing or unreadable file yields an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject preferences = QJsonDocument::fromJson(file.readAll()).object();
    const QByteArray text =
        preferences.value(QStringLiteral("browser_session_") + device).toString().toUtf8();
    // A missing key or a value of the wrong type gives an empty value at each step, so a missing
    // session, workspace or tabs array ends in an empty list rather than an error.
    const QJsonArray tabs = QJsonDocument::fromJson(text)
                                .object()
                                .value(QStringLiteral("workspaces"))
                                .toObject()
                                .value(QStringLiteral("default"))
                                .toObject()
                                .value(QStringLiteral("tabs"))
                                .toArray();
    QStringList urls;
    // A tab without a url adds an empty string, keeping one entry per tab.
    for (const QJsonValue& tab : tabs)
        urls << tab.toObject().value(QStringLiteral("url")).toString();
    return urls;
}

}  // namespace zoda::test
