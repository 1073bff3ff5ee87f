#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QUrl>

namespace zoda::plugins {

inline const QString kUrlLauncherChannel = QStringLiteral("plugins.zoda/url_launcher");

// Opens URLs with the desktop's handler for their scheme (the web browser, the mail client,
// the file's default application).
class UrlLauncherChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether url is one the desktop could be asked to open: absolute, with a scheme, and for
    // a local file, an existing one.
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    // Hands url to the desktop; false when it cannot be launched or no handler took it.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};

}  // namespace zoda::plugins
