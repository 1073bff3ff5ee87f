#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/chrome_extension_model.h"
#include "app/utils/insertion_ordered_map.h"

namespace zoda {

class ExtensionParserService;

namespace plugins {
class WebViewController;
}

// The outcome of an install, uninstall or switch: a message for the user.
struct ExtensionOperationResult {
    bool success = false;
    QString message;
};

// The installed Chrome extensions of this process: loaded once from their folders and the
// preference "zoda_chrome_extensions", changed by the store, injected into matching pages.
class ExtensionManager {
public:
    static inline const QString kPreferenceKey = QStringLiteral("zoda_chrome_extensions");
    static inline const QString kPolyfillAsset = QStringLiteral("assets/js/chrome_api_polyfill.js");

    static ExtensionManager& instance();

    explicit ExtensionManager(ExtensionParserService& parser);
    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;

    // Loads the polyfill and the installed extensions, once per process.
    QCoro::Task<> initialize();
    bool isInitialized() const { return initialized_; }

    QCoro::Task<ExtensionOperationResult> installFromFile(QString file);
    QCoro::Task<ExtensionOperationResult> uninstallExtension(QString id);
    QCoro::Task<ExtensionOperationResult> toggleExtension(QString id);
    QCoro::Task<ExtensionOperationResult> enableExtension(QString id);
    QCoro::Task<ExtensionOperationResult> disableExtension(QString id);

    QList<ChromeExtensionModel> extensions() const;
    QList<ChromeExtensionModel> enabledExtensions() const;

    // Whether an enabled extension has a content script that applies to url.
    bool hasExtensionsForUrl(const QString& url) const;
    // The polyfill, then each applying content script's styles and then its scripts, each
    // evaluation awaited before the next. Evaluation errors end the call.
    QCoro::Task<> injectIntoWebView(plugins::WebViewController* controller, QString url);

    // The polyfill text in use (the built-in stub until the asset was read).
    const std::optional<QString>& polyfill() const { return polyfill_; }

    static bool applies(const ContentScriptConfig& script, const QString& url);
    static QString builtInStub();
    static QString styleWrapper(const QString& css);
    // The name and path are escaped where they enter the comment and the two log strings.
    static QString scriptWrapper(const QString& name, const QString& path, const QString& js);
    // Tells the polyfill which extension the next scripts belong to (storage and getURL).
    static QString selectExtensionScript(const ChromeExtensionModel& extension);

private:
    void _loadPolyfill();
    QCoro::Task<> _loadInstalledExtensions();
    QCoro::Task<> _saveExtensions();
    QCoro::Task<ExtensionOperationResult> setEnabled(QString id, bool enabled);

    static std::unique_ptr<ExtensionManager> _instance;

    ExtensionParserService& parser_;
    InsertionOrderedMap<QString, ChromeExtensionModel> extensions_;
    bool initialized_ = false;
    std::optional<QString> polyfill_;
};

}  // namespace zoda
