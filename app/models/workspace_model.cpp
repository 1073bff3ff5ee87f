/*
 * Converts workspaces between stored rows and the struct, and supplies the built-in list. The icon
 * is stored as its code and mapped back through a fixed table. The colour is stored as an ARGB
 * integer, and the creation time as ISO text. DefaultWorkspaces builds its list once, in a
 * function-local static, so every call returns the same objects.
 */
#include "workspace_model.h"

#include <QHash>

#include "app/platform/clock.h"
#include "iso_time.h"
#include "json_fields.h"

namespace zoda {

namespace {

// The code read for a row without icon_code. It is not in the table, so it maps to the folder
// icon.
constexpr qint64 kMissingIconCode = 58873;
// Opaque ARGB, read when a row has no color.
constexpr qint64 kDefaultColor = 0xFF00FFA3;

}  // namespace

IconData WorkspaceModel::_iconFromCode(qint64 code) {
    // The table holds only twelve codes. The codes of Icons::public_ and Icons::code are absent,
    // so a stored General or Coding workspace reads back with the folder icon.
    static const QHash<qint64, IconData> table = {
        {57965, Icons::folder},         {59727, Icons::work},       {58251, Icons::home},
        {59556, Icons::shopping_cart},  {58716, Icons::music_note}, {58751, Icons::movie},
        {59644, Icons::sports_esports}, {58657, Icons::school},     {60012, Icons::travel_explore},
        {61548, Icons::restaurant},     {59576, Icons::science},    {58070, Icons::fitness_center},
    };
    return table.value(code, Icons::folder);
}

WorkspaceModel WorkspaceModel::fromJson(const QVariantMap& json) {
    WorkspaceModel model;
    model.id = json::text(json, QStringLiteral("id"));
    model.name = json::text(json, QStringLiteral("name"));
    model.icon = _iconFromCode(json::integer(json, QStringLiteral("icon_code"), kMissingIconCode));
    // The integer is cast to the 32-bit QRgb, so only its low 32 bits count; the alpha byte is the
    // top one.
    model.color = QColor::fromRgba(
        static_cast<QRgb>(json::integer(json, QStringLiteral("color"), kDefaultColor)));
    // Stored as 1 or 0: a bool, or the text "1", is not the stored form and does not count.
    const QVariant isDefault = json.value(QStringLiteral("is_default"));
    // A missing key gives an invalid QVariant, which is not an integer, so the workspace is not
    // default. A real 1.0 does count.
    model.isDefault = json::isInteger(isDefault) && isDefault.toLongLong() == 1;
    const auto createdAt = json::optionalText(json, QStringLiteral("created_at"));
    const auto parsed = createdAt ? parseIsoLenient(*createdAt) : std::nullopt;
    // A missing or unparsable created_at becomes now.
    model.createdAt = parsed ? *parsed : Clock::now();
    return model;
}

QVariantMap WorkspaceModel::toJson() const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("icon_code"), icon.codePoint);
    // rgba() is unsigned. It is stored as qint64, so colours with a high alpha stay positive
    // instead of wrapping negative.
    map.insert(QStringLiteral("color"), QVariant::fromValue<qint64>(color.rgba()));
    map.insert(QStringLiteral("is_default"), isDefault);
    map.insert(QStringLiteral("created_at"), toIsoString(createdAt));
    return map;
}

QString WorkspaceModel::toString() const {
    return QStringLiteral("Workspace(") + id + QStringLiteral(": ") + name + u')';
}

const QList<WorkspaceModel>& DefaultWorkspaces::all() {
    // The static is initialised once, on the first call. All five share the one now taken here.
    static const QList<WorkspaceModel> workspaces = [] {
        const QDateTime now = Clock::now();
        auto make = [&now](const char* id, const char* name, IconData icon, QRgb color,
                           bool isDefault) {
            WorkspaceModel model;
            model.id = QString::fromLatin1(id);
            model.name = QString::fromLatin1(name);
            model.icon = icon;
            model.color = QColor::fromRgba(color);
            model.isDefault = isDefault;
            model.createdAt = now;
            return model;
        };
        // Only "default" is marked as the default workspace.
        return QList<WorkspaceModel>{
            make("default", "General", Icons::public_, 0xFF00FFA3, true),
            make("study", "Study", Icons::school, 0xFF4CC9F0, false),
            make("coding", "Coding", Icons::code, 0xFF9D4EDD, false),
            make("entertainment", "Entertainment", Icons::movie, 0xFFFF6B6B, false),
            make("work", "Work", Icons::work, 0xFFFFB703, false),
        };
    }();
    return workspaces;
}

}  // namespace zoda
