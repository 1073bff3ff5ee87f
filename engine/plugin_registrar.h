#pragma once

#include <QObject>
#include <QString>

#include "engine_export.h"

class QWidget;

namespace zoda::engine {

class Engine;

// What a plugin gets at registration: its name, the engine's view and top-level window,
// and a place to publish its channels. Channels parented to the registrar end with the engine.
class ZODA_ENGINE_EXPORT PluginRegistrar : public QObject {
    Q_OBJECT
public:
    PluginRegistrar(Engine* engine, const QString& pluginName);

    const QString& pluginName() const { return pluginName_; }
    Engine* engine() const { return engine_; }
    QWidget* view() const;
    // The window that holds the view (looked up at call time: the host attaches the view
    // after the plugins are registered).
    QWidget* topLevelWindow() const;

    // Publishes a channel under name; the registrar takes ownership.
    void publish(const QString& channelName, QObject* channel);

private:
    Engine* engine_;
    QString pluginName_;
};

}  // namespace zoda::engine
