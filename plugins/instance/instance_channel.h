#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace zoda::plugins {

inline const QString kInstanceChannel = QStringLiteral("zoda/instance");

// The running browser's side of a later start on the same profile: the later start hands
// over its arguments and exits, and the running one opens the web addresses among them.
// Published by the host.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A later start asked for these addresses (each http or https, checked); none: it only
    // asked for the window, which the host has raised.
    void openRequested(const QList<QUrl>& urls);
};

}  // namespace zoda::plugins
