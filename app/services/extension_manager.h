#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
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
    // For each enabled extension with a content script that applies to url, in its own
    // isolated world: the polyfill, then each applying content script's styles and then its
    // scripts. An extension that already ran in the page shown (prepareLoad had the engine run
    // it) is not run again; for the others every evaluation is sent at once, in that order,
    // and the call ends when the page has run the last one (or went away).
    QCoro::Task<> injectIntoWebView(plugins::WebViewController* controller, QString url);
    // Called as a load of url starts in controller's view: has the engine itself run, in the
    // document at exactly url once its DOM is ready, what injectIntoWebView would send for url
    // now, so that at the load stop a single check remains. A redirect, a scheme the engine
    // leaves out or a change of extensions meanwhile leave the rest to injectIntoWebView. An
    // empty url (an exam page) runs nothing in the next document.
    void prepareLoad(plugins::WebViewController* controller, const QUrl& url);
    // The evaluations injectIntoWebView sends into extension's world for url, in order; none
    // when no content script of it applies. Each script file is one evaluation at the top
    // level of the world, so an extension's scripts share their top-level names and each
    // keeps its own "use strict", as in Chrome.
    QStringList injectionFor(const ChromeExtensionModel& extension, const QString& url) const;

    // The isolated world of an extension in this process: one per extension id, kept for the
    // life of the manager, so a page sees none of the objects an extension's scripts make and
    // no extension sees another's.
    quint32 worldFor(const QString& id);
    // The first world number for extensions; lower ones serve the browser's own scripts.
    static constexpr quint32 kFirstExtensionWorld = 64;
    // Where a document keeps the ids of the extensions that ran in it: a world of its own,
    // which neither the page nor an extension can write to.
    static constexpr quint32 kRecordWorld = kFirstExtensionWorld - 1;
    // Adds ids to that record.
    static QString recordScript(const QStringList& ids);

    // The polyfill text in use (the built-in stub until the asset was read).
    const std::optional<QString>& polyfill() const { return polyfill_; }

    static bool applies(const ContentScriptConfig& script, const QString& url);
    static QString builtInStub();
    static QString styleWrapper(const QString& css);
    // One script file at the top level of its world, then the line that says it ran. The name
    // and path are escaped where they enter the comment and the log string.
    static QString scriptWrapper(const QString& name, const QString& path, const QString& js);
    // Logs what an extension's scripts throw in its world, in place of the engine's own line.
    static QString errorGuard(const QString& name);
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
    QHash<QString, quint32> worlds_;
};

}  // namespace zoda
