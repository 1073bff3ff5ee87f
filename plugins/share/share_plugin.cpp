#include "share_plugin.h"

#include <QClipboard>
#include <QGuiApplication>

#include "engine/plugin_registrar.h"

namespace zoda::plugins {

QCoro::Task<ShareResultStatus> SharePlugin::shareText(QString text, QString) {
    // The subject has no place on the clipboard; the text alone is what gets pasted.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) co_return ShareResultStatus::unavailable;
    clipboard->setText(text);
    co_return ShareResultStatus::success;
}

}  // namespace zoda::plugins

void SharePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kShareChannel, new zoda::plugins::SharePlugin(registrar));
}
