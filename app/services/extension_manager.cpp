/*
 * Keeps the installed browser extensions in a map keyed by id and turns their content scripts into
 * JavaScript for web views. At initialization the extensions are reloaded from the parser's
 * folders, while the preferences hold a JSON list from which only their enabled flags are read
 * back; every change rewrites that list. For a page url, injectionFor builds each matching
 * extension's evaluations, which prepareLoad registers to run at document ready and
 * injectIntoWebView evaluates afterwards. Each extension runs in its own world, and a shared
 * record world keeps window.__zodaRan, the ids that already ran, so the later pass skips them.
 */
#include "extension_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <utility>
#include <vector>

#include "app/platform/asset_bundle.h"
#include "app/platform/debug_log.h"
#include "app/platform/shared_preferences.h"
#include "app/utils/js_text.h"
#include "extension_parser_service.h"
#include "match_pattern.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

namespace {

// Shared reply of uninstall, toggle and setEnabled for an id that is not in the map.
const ExtensionOperationResult kNotFound{false, QStringLiteral("Extension not found")};

QString spaces(int n) {
    return QString(n, u' ');
}

// Turns a caught exception's message into text for the log lines and the result messages.
QString what(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Set on a view the extensions have reached: from then on its pages can hold a record.
constexpr char kReachedProperty[] = "zodaExtensionsReached";

}  // namespace

// Created on the first instance() call with the parser's own singleton and held until static
// destruction at exit.
std::unique_ptr<ExtensionManager> ExtensionManager::_instance;

ExtensionManager& ExtensionManager::instance() {
    if (!_instance)
        _instance = std::make_unique<ExtensionManager>(ExtensionParserService::instance());
    return *_instance;
}

// Only a reference is kept, so the parser must outlive the manager.
ExtensionManager::ExtensionManager(ExtensionParserService& parser) : parser_(parser) {}

// Stands in when the polyfill asset cannot be read. Only when the page has no window.chrome yet,
// it defines a runtime whose sendMessage and addListener do nothing and a storage.local whose get
// always calls back with an empty object and whose set just calls back. The last, blank element
// makes the text end in a newline plus six spaces.
QString ExtensionManager::builtInStub() {
    return QStringList{
        spaces(8) + QStringLiteral("if (!window.chrome) {"),
        spaces(10) + QStringLiteral("window.chrome = {"),
        spaces(12) + QStringLiteral("runtime: { sendMessage: function(){}, onMessage: { "
                                    "addListener: function(){} } },"),
        spaces(12) +
            QStringLiteral(
                "storage: { local: { get: function(k,c){c({})}, set: function(i,c){c&&c()} } }"),
        spaces(10) + QStringLiteral("};"),
        spaces(8) + QStringLiteral("}"),
        spaces(6),
    }
        .join(u'\n');
}

// Wraps CSS in a self-running function that appends a style element to head, or to the root
// element when the document has no head yet. The CSS is embedded through js::jsonStringLiteral as
// the value given to textContent.
QString ExtensionManager::styleWrapper(const QString& css) {
    return QStringList{
        spaces(14) + QStringLiteral("(function() {"),
        spaces(16) + QStringLiteral("var style = document.createElement('style');"),
        spaces(16) + QStringLiteral("style.textContent = ") + js::jsonStringLiteral(css) + u';',
        spaces(16) +
            QStringLiteral("(document.head || document.documentElement).appendChild(style);"),
        spaces(14) + QStringLiteral("})();"),
        spaces(12),
    }
        .join(u'\n');
}

// Frames an extension's file with a comment naming extension and file, and with a console line
// after it. The log call sits on a line of its own and starts with ';', so it stays a separate
// statement whatever the file's last line ends with.
QString ExtensionManager::scriptWrapper(const QString& name, const QString& path,
                                        const QString& js) {
    return QStringList{
        spaces(14) + QStringLiteral("// zoda Extension: ") + js::commentText(name) +
            QStringLiteral(" - ") + js::commentText(path),
        spaces(18) + js,
        spaces(18) + QStringLiteral(";console.log('[zoda] Extension injected: ") +
            js::singleQuotedContent(name) + QStringLiteral("');"),
        spaces(12),
    }
        .join(u'\n');
}

// The flag lives on the window of the world the guard runs in, so repeated injections into the
// same document and world add only one listener. preventDefault keeps the engine from also
// reporting the error as uncaught.
QString ExtensionManager::errorGuard(const QString& name) {
    return QStringList{
        spaces(14) + QStringLiteral("if (!window.__zodaErrorGuard) {"),
        spaces(16) + QStringLiteral("window.__zodaErrorGuard = true;"),
        spaces(16) + QStringLiteral("window.addEventListener('error', function (e) {"),
        spaces(18) + QStringLiteral("console.error('[zoda] Extension error (") +
            js::singleQuotedContent(name) +
            QStringLiteral("):', e.error !== undefined ? e.error : e.message);"),
        spaces(18) + QStringLiteral("e.preventDefault();"),
        spaces(16) + QStringLiteral("});"),
        spaces(14) + QStringLiteral("}"),
    }
        .join(u'\n');
}

// Tells the polyfill which extension runs next and gives the file URL of its folder, fully encoded
// and with a trailing slash so that relative paths resolve inside it. The call is skipped on a
// page without __zodaSelectExtension, such as one given only the built-in stub, which defines
// none.
QString ExtensionManager::selectExtensionScript(const ChromeExtensionModel& extension) {
    const QString base =
        QUrl::fromLocalFile(extension.localPath + u'/').toString(QUrl::FullyEncoded);
    return QStringLiteral("window.__zodaSelectExtension && window.__zodaSelectExtension(") +
           js::jsonStringLiteral(extension.id) + QStringLiteral(", ") +
           js::jsonStringLiteral(base) + QStringLiteral(");");
}

// Either way polyfill_ ends up set, so after initialize every injection carries a window.chrome.
void ExtensionManager::_loadPolyfill() {
    const std::optional<QByteArray> bytes = assets::load(kPolyfillAsset);
    if (!bytes) {
        debugPrint(
            QStringLiteral("[ExtensionManager] Failed to load polyfill: Unable to load asset: \"") +
            kPolyfillAsset + u'"');
        polyfill_ = builtInStub();
        return;
    }
    polyfill_ = QString::fromUtf8(*bytes);
    debugPrint(QStringLiteral("[ExtensionManager] Polyfill loaded (") +
               QString::number(polyfill_->size()) + QStringLiteral(" chars)"));
}

// initialized_ is set after an error as well as after success, so a failed load is not retried and
// later calls return at once.
QCoro::Task<> ExtensionManager::initialize() {
    if (initialized_) co_return;
    try {
        _loadPolyfill();
        co_await _loadInstalledExtensions();
        initialized_ = true;
        debugPrint(QStringLiteral("[ExtensionManager] Initialized with ") +
                   QString::number(extensions_.size()) + QStringLiteral(" extensions"));
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("[ExtensionManager] Initialization error: ") + what(error));
        initialized_ = true;
    }
}

// Extensions come only from the folders on disk; the stored list only supplies their flags. An id
// stored without a folder is therefore dropped, and a folder without a stored entry starts
// enabled. A stored value that does not parse, or is not an array, throws to the outer catch
// before any folder is read, which leaves the map empty.
QCoro::Task<> ExtensionManager::_loadInstalledExtensions() {
    try {
        SharedPreferences* preferences = co_await SharedPreferences::getInstance();
        QHash<QString, bool> storedFlags;
        const std::optional<QString> stored = preferences->getString(kPreferenceKey);
        // A missing or empty stored value leaves every folder enabled.
        if (stored && !stored->isEmpty()) {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError)
                throw std::runtime_error(
                    ("FormatException: " + parseError.errorString()).toStdString());
            if (!document.isArray()) throw std::runtime_error("the stored list is not a JSON list");
            for (const QJsonValue& element : document.array()) {
                const QJsonObject object = element.toObject();
                const QJsonValue id = object.value(QStringLiteral("id"));
                const QJsonValue enabled = object.value(QStringLiteral("is_enabled"));
                // An entry without a string id is skipped. An is_enabled that is missing or null
                // counts as enabled. Any other non-bool value skips the entry, so
                // {"id":"a","is_enabled":"no"} also ends up enabled through the default below.
                if (!id.isString()) continue;
                if (!enabled.isBool() && !enabled.isNull() && !enabled.isUndefined()) continue;
                storedFlags.insert(id.toString(), enabled.isBool() ? enabled.toBool() : true);
            }
        }

        const QStringList ids = co_await parser_.listInstalledExtensionIds();
        debugPrint(QStringLiteral("[ExtensionManager] Found ") + QString::number(ids.size()) +
                   QStringLiteral(" extension directories on disk"));
        for (const QString& id : ids) {
            // Each id has its own try, so one broken folder is logged and skipped without stopping
            // the rest.
            try {
                const ExtensionParseResult result = co_await parser_.reloadExtension(id);
                if (!result.success || !result.extension) {
                    debugPrint(QStringLiteral("[ExtensionManager] Failed to reload: ") + id +
                               QStringLiteral(" - ") + result.error.value_or(QString()));
                    continue;
                }
                // The flag passed to copyWith is the stored one, or true when the id had none.
                const ChromeExtensionModel model =
                    result.extension->copyWith(storedFlags.value(id, true));
                extensions_.insert(id, model);
                debugPrint(QStringLiteral("[ExtensionManager] Loaded: ") + model.name +
                           QStringLiteral(" (") + model.localPath + u')');
            } catch (const std::exception& error) {
                debugPrint(QStringLiteral("[ExtensionManager] Error loading ") + id +
                           QStringLiteral(": ") + what(error));
            }
        }
        // The write-back drops stored entries whose folder is gone and adds new folders; when
        // nothing loaded, the stored list is left as it was.
        if (!extensions_.isEmpty()) co_await _saveExtensions();
        debugPrint(QStringLiteral("[ExtensionManager] Loaded ") +
                   QString::number(extensions_.size()) + QStringLiteral(" extensions"));
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("[ExtensionManager] Error loading extensions: ") + what(error));
    }
}

// Stores every model's toJson as one compact JSON array under kPreferenceKey. Failures, including
// a false from setString, are only logged, so callers go on to their success messages regardless.
QCoro::Task<> ExtensionManager::_saveExtensions() {
    try {
        QJsonArray list;
        for (const auto& entry : extensions_) list << entry.second.toJson();
        SharedPreferences* preferences = co_await SharedPreferences::getInstance();
        const QString saved = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
        const bool written = co_await preferences->setString(kPreferenceKey, saved);
        if (!written) throw std::runtime_error("the preferences file could not be written");
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("[ExtensionManager] Error saving extensions: ") + what(error));
    }
}

// Awaits initialize first so that the map already holds the loaded extensions. Otherwise the save
// below would store a list without them, and the flag lookup would find nothing.
QCoro::Task<ExtensionOperationResult> ExtensionManager::installFromFile(QString file) {
    try {
        co_await initialize();
        const ExtensionParseResult result = co_await parser_.parseExtensionFile(file);
        if (!result.success || !result.extension) {
            const ExtensionOperationResult refused{
                false, result.error.value_or(QStringLiteral("Parse failed"))};
            co_return refused;
        }
        ChromeExtensionModel model = *result.extension;
        // Reinstalling an id keeps its current enabled flag; a new id keeps the flag the parser
        // gave it.
        if (const ChromeExtensionModel* earlier = extensions_.find(model.id))
            model = model.copyWith(earlier->isEnabled);
        // Name and id are copied out before the model is moved into the map.
        const QString name = model.name;
        const QString id = model.id;
        extensions_.insert(id, std::move(model));
        co_await _saveExtensions();
        const ExtensionOperationResult installed{true,
                                                 name + QStringLiteral(" installed successfully")};
        co_return installed;
    } catch (const std::exception& error) {
        const ExtensionOperationResult failed{
            false, QStringLiteral("Installation failed: ") + what(error)};
        co_return failed;
    }
}

// This does not await initialize, so before the load has finished any id is reported not found.
// name is copied before the awaits because the pointer into the map may not outlive them. An
// exception from deleteExtension propagates and leaves the entry in the map.
QCoro::Task<ExtensionOperationResult> ExtensionManager::uninstallExtension(QString id) {
    const ChromeExtensionModel* model = extensions_.find(id);
    if (!model) co_return kNotFound;
    const QString name = model->name;
    co_await parser_.deleteExtension(id);
    extensions_.remove(id);
    co_await _saveExtensions();
    const ExtensionOperationResult uninstalled{true, name + QStringLiteral(" uninstalled")};
    co_return uninstalled;
}

// The direction is chosen from the flag at call time, and that change's own result is returned.
QCoro::Task<ExtensionOperationResult> ExtensionManager::toggleExtension(QString id) {
    const ChromeExtensionModel* model = extensions_.find(id);
    if (!model) co_return kNotFound;
    QCoro::Task<ExtensionOperationResult> change =
        model->isEnabled ? disableExtension(id) : enableExtension(id);
    co_return co_await std::move(change);
}

// Both directions share setEnabled, whose message says which one was applied.
QCoro::Task<ExtensionOperationResult> ExtensionManager::enableExtension(QString id) {
    return setEnabled(std::move(id), true);
}

QCoro::Task<ExtensionOperationResult> ExtensionManager::disableExtension(QString id) {
    return setEnabled(std::move(id), false);
}

// name is read before insert, which replaces the entry that model points at. Setting a flag to the
// value it already has still rewrites the list and reports success.
QCoro::Task<ExtensionOperationResult> ExtensionManager::setEnabled(QString id, bool enabled) {
    const ChromeExtensionModel* model = extensions_.find(id);
    if (!model) co_return kNotFound;
    const QString name = model->name;
    extensions_.insert(id, model->copyWith(enabled));
    co_await _saveExtensions();
    QString message = name + QStringLiteral(" disabled");
    if (enabled) message = name + QStringLiteral(" enabled");
    const ExtensionOperationResult result{true, message};
    co_return result;
}

// Returns the map's iteration order, which is also the order in which the list is saved and
// extensions are injected.
QList<ChromeExtensionModel> ExtensionManager::extensions() const {
    QList<ChromeExtensionModel> list;
    for (const auto& entry : extensions_) list << entry.second;
    return list;
}

QList<ChromeExtensionModel> ExtensionManager::enabledExtensions() const {
    QList<ChromeExtensionModel> list;
    for (const auto& entry : extensions_)
        if (entry.second.isEnabled) list << entry.second;
    return list;
}

// A script applies when one of its matches fits url and none of its exclude patterns does.
bool ExtensionManager::applies(const ContentScriptConfig& script, const QString& url) {
    return MatchPattern::matchesAny(script.matches, url) &&
           (script.excludeMatches.isEmpty() ||
            !MatchPattern::matchesAny(script.excludeMatches, url));
}

// True as soon as one enabled extension has an applying content script, whether or not that script
// has stored CSS or JS contents.
bool ExtensionManager::hasExtensionsForUrl(const QString& url) const {
    for (const auto& entry : extensions_) {
        if (!entry.second.isEnabled) continue;
        for (const ContentScriptConfig& script : entry.second.contentScripts)
            if (applies(script, url)) return true;
    }
    return false;
}

// Hands out world numbers in order of first request and keeps them: the first id asked for gets
// kFirstExtensionWorld, the second gets one more, and asking again gives the same number. Nothing
// here removes entries, so a number is never given to a second id.
quint32 ExtensionManager::worldFor(const QString& id) {
    if (const auto found = worlds_.constFind(id); found != worlds_.constEnd()) return *found;
    const quint32 world = kFirstExtensionWorld + quint32(worlds_.size());
    worlds_.insert(id, world);
    return world;
}

// Example: one applying script with css [a.css] and js [x.js, y.js], all stored, gives three
// evaluations. The first is the polyfill, selection call, guard and a.css style joined by
// newlines; the next two are x.js wrapped and y.js wrapped. An extension with no applying script
// gives an empty list.
QStringList ExtensionManager::injectionFor(const ChromeExtensionModel& extension,
                                           const QString& url) const {
    QStringList evaluations;
    // The polyfill and the styles wait for the next script, so they cost no evaluation of their
    // own.
    QString pending;
    bool applied = false;
    // Pieces are joined by newlines, with none before the first.
    const auto add = [&pending](const QString& piece) {
        if (!pending.isEmpty()) pending += u'\n';
        pending += piece;
    };
    for (const ContentScriptConfig& script : extension.contentScripts) {
        if (!applies(script, url)) continue;
        if (!applied) {
            // polyfill_ is empty until _loadPolyfill has run; the scripts then go without it.
            if (polyfill_) add(*polyfill_);
            add(selectExtensionScript(extension));
            add(errorGuard(extension.name));
            applied = true;
        }
        for (const QString& path : script.css) {
            const auto css = extension.cssContents.constFind(path);
            // A CSS path missing from cssContents is skipped, and so is a JS path missing from
            // jsContents below.
            if (css != extension.cssContents.constEnd()) add(styleWrapper(*css));
        }
        for (const QString& path : script.js) {
            const auto js = extension.jsContents.constFind(path);
            if (js == extension.jsContents.constEnd()) continue;
            // std::exchange empties pending as it is pushed, so each piece goes out once and
            // before the file that follows it.
            if (!pending.isEmpty()) evaluations << std::exchange(pending, QString());
            evaluations << scriptWrapper(extension.name, path, *js);
        }
    }
    // Styles after the last JS file, or those of an extension with only CSS, still go out as a
    // final evaluation.
    if (!pending.isEmpty()) evaluations << pending;
    return evaluations;
}

// Appends the ids to window.__zodaRan, creating the array on first use; the ids are written as a
// JSON array, so each stays string data.
QString ExtensionManager::recordScript(const QStringList& ids) {
    QJsonArray list;
    for (const QString& id : ids) list << id;
    return QStringLiteral("window.__zodaRan = (window.__zodaRan || []).concat(") +
           QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) +
           QStringLiteral(");");
}

// The map is read as it stands, without awaiting initialize, so before the load nothing is
// registered. setDocumentReadyScripts is called even with an empty list, as it is for an empty url
// or a url that no extension applies to.
void ExtensionManager::prepareLoad(plugins::WebViewController* controller, const QUrl& url) {
    if (!controller) return;
    QList<plugins::WebViewPageScript> scripts;
    const QString text = url.isEmpty() ? QString() : url.toString();
    for (const auto& entry : extensions_) {
        const ChromeExtensionModel& extension = entry.second;
        // An empty url matches nothing, so nothing is collected; the call below still happens.
        if (text.isEmpty()) break;
        if (!extension.isEnabled) continue;
        const QStringList evaluations = injectionFor(extension, text);
        if (evaluations.isEmpty()) continue;
        const quint32 world = worldFor(extension.id);
        for (const QString& source : evaluations)
            scripts << plugins::WebViewPageScript{world, source};
        // Each extension's entry follows its last file, so the record names only extensions
        // that ran whole.
        scripts << plugins::WebViewPageScript{kRecordWorld, recordScript({extension.id})};
    }
    // The mark tells injectIntoWebView that a record may exist and must be read. It is not cleared
    // here, so a later load of that view still reads a record, finding an empty one when nothing
    // ran.
    if (!scripts.isEmpty()) controller->setProperty(kReachedProperty, true);
    controller->setDocumentReadyScripts(url, scripts);
}

// Evaluates afterwards what the page still lacks: after initialize, it skips the extensions the
// record names, sends the rest to their worlds and adds them to the record. page is checked after
// each suspension because the view can be destroyed during it.
QCoro::Task<> ExtensionManager::injectIntoWebView(plugins::WebViewController* controller,
                                                  QString url) {
    const QPointer<plugins::WebViewController> page(controller);
    co_await initialize();
    if (!page) co_return;
    // The engine ran what was prepared before the load stopped, or never runs it in this
    // document: what the record names has run, in order, and what it lacks will not.
    QStringList ran;
    // A view the extensions have never reached holds no record, so the extra evaluation is spared;
    // the record is read in kRecordWorld, where every record script runs.
    if (page->property(kReachedProperty).toBool()) {
        const QString read = QStringLiteral("window.__zodaRan || []");
        const QVariant record = co_await page->evaluateJavascriptInWorld(read, kRecordWorld);
        if (!page) co_return;
        ran = record.toStringList();
    }
    std::vector<QCoro::Task<QVariant>> sent;
    QStringList injected;
    // Example: with A and B enabled and matching and a record of [A], only B's evaluations go out,
    // followed by a record script adding B, so a second call on that document sends nothing.
    for (const ChromeExtensionModel& extension : enabledExtensions()) {
        if (ran.contains(extension.id)) continue;
        const QStringList evaluations = injectionFor(extension, url);
        if (evaluations.isEmpty()) continue;
        const quint32 world = worldFor(extension.id);
        for (const QString& source : evaluations)
            sent.push_back(page->evaluateJavascriptInWorld(source, world));
        injected << extension.id;
    }
    // The record script is sent after every evaluation it names, and the mark makes later calls
    // read the record first.
    if (!injected.isEmpty()) {
        page->setProperty(kReachedProperty, true);
        sent.push_back(page->evaluateJavascriptInWorld(recordScript(injected), kRecordWorld));
    }
    // The page runs them in the order they were sent: when the last has answered, all have run.
    for (QCoro::Task<QVariant>& evaluation : sent) co_await evaluation;
}

}  // namespace zoda
