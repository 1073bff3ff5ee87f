#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/models/chrome_extension_model.h"

namespace zoda {

enum class CrxVersion { crx2, crx3, unknown };

QString toString(CrxVersion version);

// The outcome of an install or a reload: the extension, or an error text.
struct ExtensionParseResult {
    bool success = false;
    std::optional<ChromeExtensionModel> extension;
    std::optional<QString> error;

    static ExtensionParseResult ok(ChromeExtensionModel model) {
        return {true, std::move(model), std::nullopt};
    }
    static ExtensionParseResult failed(QString error) { return {false, std::nullopt, error}; }
};

// Unpacks CRX2, CRX3 and ZIP packages into their own folders under the documents folder's
// "extensions" and builds their models; rebuilds, lists and deletes those folders. No state
// besides the disk. The work runs off the UI thread, one package at a time.
class ExtensionParserService {
public:
    // An archive that would unpack to more than this many bytes, or hold more than this many
    // entries, is refused before anything is written: no package the store offers comes near,
    // and a bomb cannot fill the disk.
    static constexpr qint64 kMaxUnpackedBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxEntries = 10000;

    static ExtensionParserService& instance();

    ExtensionParserService() = default;
    ExtensionParserService(const ExtensionParserService&) = delete;
    ExtensionParserService& operator=(const ExtensionParserService&) = delete;

    QCoro::Task<ExtensionParseResult> parseExtensionFile(QString file);
    QCoro::Task<ExtensionParseResult> reloadExtension(QString id);
    QCoro::Task<bool> deleteExtension(QString id);
    QCoro::Task<QStringList> listInstalledExtensionIds();
    QCoro::Task<QString> _resolveI18nMessage(QString text, QString folder);

    // The same steps run where the caller is, for the fuzz target and the workers.
    static ExtensionParseResult parseBytes(const QByteArray& bytes, const QString& fileName);
    static ExtensionParseResult reloadNow(const QString& id);
    static QString resolveI18nMessageNow(const QString& text, const QString& folder);
    static CrxVersion _getCrxVersion(const QByteArray& bytes);
    static bool _isCrxFile(const QByteArray& bytes);

    // The extensions folder, created when missing.
    static QString _extensionsDir();

private:
    static ExtensionParseResult _parseCrxFile(const QByteArray& bytes);
    static ExtensionParseResult _parseZipFile(const QByteArray& bytes);
    static void _loadExtensionContent(ChromeExtensionModel& model);

    static std::unique_ptr<ExtensionParserService> _instance;
};

}  // namespace zoda
