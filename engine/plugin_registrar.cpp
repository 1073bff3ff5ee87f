/*
 * Gives a plugin the engine's view and window and publishes its channels, owned by the registrar,
 * to the shared registry.
 */
#include "plugin_registrar.h"

#include <QWidget>

#include "channel_registry.h"
#include "engine.h"

namespace zoda::engine {

PluginRegistrar::PluginRegistrar(Engine* engine, const QString& pluginName)
    : QObject(engine), engine_(engine), pluginName_(pluginName) {}

QWidget* PluginRegistrar::view() const {
    return engine_->view();
}

QWidget* PluginRegistrar::topLevelWindow() const {
    QWidget* v = view();
    // Null until the engine has a view.
    return v ? v->window() : nullptr;
}

void PluginRegistrar::publish(const QString& channelName, QObject* channel) {
    // The registrar is a child of the engine, so the channel is deleted with the engine.
    channel->setParent(this);
    channel->setObjectName(channelName);
    ChannelRegistry::instance().publish(channelName, channel);
}

}  // namespace zoda::engine
