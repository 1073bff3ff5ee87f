#pragma once

#include "plugins/file_selector/file_selector_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The open-file dialog, shown modal over the engine's window.
class FileSelectorPlugin : public FileSelectorChannel {
    Q_OBJECT
public:
    explicit FileSelectorPlugin(engine::PluginRegistrar* registrar);

    QCoro::Task<std::optional<QString>> openFile(QList<TypeGroup> acceptedTypes,
                                                 QString initialDirectory,
                                                 QString confirmButtonText) override;

    // The dialog's name filters, one per group, e.g. "Images (*.png *.jpg)".
    static QStringList nameFilters(const QList<TypeGroup>& groups);

private:
    engine::PluginRegistrar* registrar_;
};

}  // namespace zoda::plugins

void FileSelectorPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
