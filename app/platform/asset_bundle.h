#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <optional>

// The application's assets by key, the path under the project's assets folder, such as
// "assets/images/zoda_logo.png". They live in the engine project's assets folder
// (data/zedud_assets); without an engine (as in tests) in the zedud_assets folder beside the
// application library, where the build puts them too.
namespace zoda::assets {

// The folder the keys are relative to.
QString bundleDirectory();

// The file of key, or an empty text when there is none. A key that leaves the bundle folder
// ("../x", an absolute path) has no file.
QString path(const QString& key);

// The bytes of key, or nothing when it cannot be read.
std::optional<QByteArray> load(const QString& key);

// The image of key, or a null pixmap when it is missing or no image.
QPixmap loadPixmap(const QString& key);

}  // namespace zoda::assets
