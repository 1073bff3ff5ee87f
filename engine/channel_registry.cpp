/*
 * Keeps one registry per process in a function-local static. Entries are held through QPointer, so
 * find returns nullptr both for an unknown name and for a channel that has since been destroyed.
 */
#include "channel_registry.h"

namespace zoda::engine {

ChannelRegistry& ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::publish(const QString& name, QObject* channel) {
    channels_.insert(name, channel);
}

void ChannelRegistry::remove(const QString& name) {
    channels_.remove(name);
}

QObject* ChannelRegistry::find(const QString& name) const {
    auto it = channels_.constFind(name);
    return it == channels_.constEnd() ? nullptr : it->data();
}

}  // namespace zoda::engine
