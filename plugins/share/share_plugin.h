#pragma once

#include "plugins/share/share_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The desktop has no share sheet here: shared text goes to the clipboard, ready to paste.
class SharePlugin : public ShareChannel {
    Q_OBJECT
public:
    using ShareChannel::ShareChannel;

    QCoro::Task<ShareResultStatus> shareText(QString text, QString subject) override;
};

}  // namespace zoda::plugins

void SharePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
