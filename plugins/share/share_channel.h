#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

namespace zoda::plugins {

inline const QString kShareChannel = QStringLiteral("plugins.zoda/share");

enum class ShareResultStatus { success, dismissed, unavailable };

// Hands text to the desktop for sharing.
class ShareChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // subject is a title for targets that take one (a mail's subject).
    virtual QCoro::Task<ShareResultStatus> shareText(QString text, QString subject) = 0;
};

}  // namespace zoda::plugins
