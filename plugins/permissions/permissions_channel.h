#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

namespace zoda::plugins {

inline const QString kPermissionsChannel = QStringLiteral("plugins.zoda/permissions");

enum class Permission { storage };

enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied };

// Run-time permissions of the platform.
class PermissionsChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<PermissionStatus> status(Permission permission) = 0;
    // Asks for permission where the platform asks the user; answers the resulting status.
    virtual QCoro::Task<PermissionStatus> request(Permission permission) = 0;
};

}  // namespace zoda::plugins
