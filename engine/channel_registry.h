#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine_export.h"

namespace zoda::engine {

// Named channels: plugins publish a typed interface under a name, the application looks it
// up by that name. One registry per process.
class ZODA_ENGINE_EXPORT ChannelRegistry {
public:
    static ChannelRegistry& instance();

    // Publishes (or replaces) the channel under name. The registry does not own it.
    void publish(const QString& name, QObject* channel);
    void remove(const QString& name);
    QObject* find(const QString& name) const;

    template <typename T>
    T* get(const QString& name) const {
        return dynamic_cast<T*>(find(name));
    }

private:
    QHash<QString, QPointer<QObject>> channels_;
};

// The channel of type T published under name, or nullptr.
template <typename T>
T* channel(const QString& name) {
    return ChannelRegistry::instance().get<T>(name);
}

}  // namespace zoda::engine
