#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "icon_data.h"

namespace zoda {

// A named group of tabs, as stored in the table workspaces. Fields are set at construction.
struct WorkspaceModel {
    QString id;  // unique per user
    QString name;
    IconData icon = Icons::folder;
    QColor color = QColor::fromRgba(0xFF00FFA3);  // 32-bit ARGB
    bool isDefault = false;
    QDateTime createdAt;

    // Reads a stored row. Missing values: "" for id and name, the folder icon, 0xFF00FFA3, not
    // default, created now. is_default counts only when it is the integer 1. A value of the
    // wrong kind throws JsonTypeError.
    static WorkspaceModel fromJson(const QVariantMap& json);
    // "id", "name", "icon_code", "color", "is_default" (a bool), "created_at".
    QVariantMap toJson() const;

    bool operator==(const WorkspaceModel& other) const { return id == other.id; }
    QString toString() const;

    // The icon stored under code; the folder icon for a code it does not know.
    static IconData _iconFromCode(qint64 code);
};

// The five workspaces every user starts with, built once on first use (their createdAt is the
// time of that first use).
class DefaultWorkspaces {
public:
    static const QList<WorkspaceModel>& all();
};

}  // namespace zoda
