/*
 * Unpacks Chrome extension packages (CRX2, CRX3 or plain ZIP) into a private folder per extension
 * under the documents directory, and reads installed folders back into ChromeExtensionModel
 * values. parseBytes picks a format by file name or leading bytes, _parseCrxFile skips the CRX
 * header to reach the ZIP inside, and _parseZipFile lists and size-checks entries with libzip,
 * finds manifest.json, writes the files under the folder named by the id made from the manifest
 * name, then resolves __MSG_ placeholders and loads the content-script texts. Errors become failed
 * results with a prefixed message, while Refused carries its own message unchanged. The coroutine
 * wrappers run this blocking work on the QtConcurrent pool, and unpacks and deletions share one
 * process-wide mutex.
 */
#include "extension_parser_service.h"

#include <qcoro/qcorofuture.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent>
#include <stdexcept>

#include "app/models/json_type_error.h"
#include "app/platform/debug_log.h"
#include "app/platform/paths.h"
#include "app/platform/private_files.h"
#include "app/utils/contained_path.h"

namespace zoda {

namespace {

// Folder writes of two packages with one id must not interleave.
QMutex& diskLock() {
    // A function-local static is built once, on first use, and its construction is thread-safe;
    // _parseZipFile and deleteExtension both lock it.
    static QMutex mutex;
    return mutex;
}

const QString kManifest = QStringLiteral("manifest.json");

// Little-endian: bytes 03 00 00 00 give 3. The caller must ensure offset + 4 does not pass the end
// of bytes.
quint32 readLe32(const QByteArray& bytes, qsizetype offset) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + offset);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// A refusal with its own message, passed through the readers' catch-all prefixes.
struct Refused {
    // Not derived from std::exception, so the catch (const std::exception&) handlers let it
    // through to _parseZipFile's own Refused handler.
    QString message;
};

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

QJsonObject decodeJsonObject(QByteArray bytes, const QString& what) {
    // Drops a UTF-8 byte order mark so that the JSON parser does not see it.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Stateless: one decode call over the whole text, after which hasError reports any invalid
    // sequence.
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw std::runtime_error(("FormatException: " + what + " is not UTF-8").toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(("FormatException: " + what + ": " + error.errorString() +
                                  " at offset " + QString::number(error.offset))
                                     .toStdString());
    // Valid JSON whose top level is an array or a scalar is a type error, not a format error.
    if (!document.isObject()) throw JsonTypeError((what + " is not a JSON object").toStdString());
    return document.object();
}

// Opening failures and std::exception from decoding give nullopt, so an unreadable or malformed
// messages.json counts as absent.
std::optional<QJsonObject> readJsonObject(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        return decodeJsonObject(in.readAll(), QFileInfo(file).fileName());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A key whose value is JSON null counts as missing.
bool isPresent(const QJsonObject& object, const QString& key) {
    return object.contains(key) && !object.value(key).isNull();
}

void skipping(const QString& entry, const QString& reason) {
    debugPrint(QStringLiteral("[ExtensionParser] Skipping: ") + entry + QStringLiteral(" - ") +
               reason);
}

QString tooLarge() {
    // The limit is shown in whole megabytes by integer division.
    return QStringLiteral("Extension package refused: it would unpack to more than %1 MB")
        .arg(ExtensionParserService::kMaxUnpackedBytes / (1024 * 1024));
}

QString tooManyEntries() {
    return QStringLiteral("Extension package refused: it holds more than %1 files")
        .arg(ExtensionParserService::kMaxEntries);
}

// Owns the opened archive; zip_discard closes it without writing anything back.
struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

struct Entry {
    zip_uint64_t index = 0;
    QString name;
    quint64 size = 0;
    bool isLink = false;
    bool isOtherSpecial = false;  // a device, a pipe and the like
};

// Refuses from the central directory alone, before any data is read: more than kMaxEntries
// entries, one declared size over kMaxUnpackedBytes, or a running total over it. Declared sizes
// can be false, so readEntry enforces its own limit as well.
std::vector<Entry> listEntries(zip_t* zip) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0) throw std::runtime_error("the archive's entries cannot be listed");
    if (count > ExtensionParserService::kMaxEntries) throw Refused{tooManyEntries()};
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0)
            throw std::runtime_error(zip_strerror(zip));
        Entry entry;
        entry.index = zip_uint64_t(i);
        entry.name =
            (stat.valid & ZIP_STAT_NAME) && stat.name ? QString::fromUtf8(stat.name) : QString();
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The Unix mode sits in the upper 16 bits of the external attributes; 0170000 masks the
        // file type, 0120000 is a symbolic link, 0100000 a regular file and 0040000 a directory.
        // Type 0 (no mode recorded) counts as ordinary.
        if (zip_file_get_external_attributes(zip, entry.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const zip_uint32_t type = (attributes >> 16) & 0170000;
            entry.isLink = type == 0120000;
            entry.isOtherSpecial = type != 0 && type != 0100000 && type != 0040000 && !entry.isLink;
        }
        total += entry.size;
        // The total is checked before the push, so the entry that crosses the limit refuses the
        // whole package.
        if (entry.size > quint64(ExtensionParserService::kMaxUnpackedBytes) ||
            total > quint64(ExtensionParserService::kMaxUnpackedBytes))
            throw Refused{tooLarge()};
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Reads one entry whole, refusing more than limit bytes whatever its header claims.
QByteArray readEntry(zip_t* zip, const Entry& entry, qint64 limit) {
    // limit is the remaining unpack budget the caller passes in, not this entry's declared size.
    zip_file_t* file = zip_fopen_index(zip, entry.index, 0);
    if (!file) throw std::runtime_error(zip_strerror(zip));
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const std::string error = zip_file_strerror(file);
            zip_fclose(file);
            throw std::runtime_error(error);
        }
        if (n == 0) break;
        // Checked before appending, so data never grows past limit: with limit 100, 80 bytes held
        // and a chunk of 30, the package is refused.
        if (data.size() + n > limit) {
            zip_fclose(file);
            throw Refused{tooLarge()};
        }
        data.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    return data;
}

QString lowerCaseKey(const QString& key) {
    // The lower-case form is the second lookup resolveI18nMessageNow tries for a message key.
    return key.toLower();
}

}  // namespace

QString toString(CrxVersion version) {
    switch (version) {
        case CrxVersion::crx2:
            return QStringLiteral("CrxVersion.crx2");
        case CrxVersion::crx3:
            return QStringLiteral("CrxVersion.crx3");
        case CrxVersion::unknown:
            break;
    }
    return QStringLiteral("CrxVersion.unknown");
}

std::unique_ptr<ExtensionParserService> ExtensionParserService::_instance;

ExtensionParserService& ExtensionParserService::instance() {
    // Created on first call and kept for the life of the process.
    if (!_instance) _instance = std::make_unique<ExtensionParserService>();
    return *_instance;
}

QString ExtensionParserService::_extensionsDir() {
    // Each call asks paths::makePrivateFolder for the folder before returning its path.
    const QString folder = paths::documentsDirectory() + QStringLiteral("/extensions");
    paths::makePrivateFolder(folder);
    return folder;
}

bool ExtensionParserService::_isCrxFile(const QByteArray& bytes) {
    return bytes.size() > 3 && bytes.startsWith("Cr24");
}

CrxVersion ExtensionParserService::_getCrxVersion(const QByteArray& bytes) {
    // The version sits in bytes 4 to 7, so at least 8 bytes are needed.
    if (bytes.size() <= 7) return CrxVersion::unknown;
    switch (readLe32(bytes, 4)) {
        case 2:
            return CrxVersion::crx2;
        case 3:
            return CrxVersion::crx3;
        default:
            return CrxVersion::unknown;
    }
}

ExtensionParseResult ExtensionParserService::parseBytes(const QByteArray& bytes,
                                                        const QString& fileName) {
    try {
        // Only the file name's suffix, in any case, decides; a name with neither suffix falls back
        // to the leading bytes: "Cr24" means CRX, anything else is tried as ZIP.
        const QString name = QFileInfo(fileName).fileName().toLower();
        if (name.endsWith(QStringLiteral(".crx"))) return _parseCrxFile(bytes);
        if (name.endsWith(QStringLiteral(".zip"))) return _parseZipFile(bytes);
        return _isCrxFile(bytes) ? _parseCrxFile(bytes) : _parseZipFile(bytes);
    } catch (const std::exception& error) {
        return ExtensionParseResult::failed(QStringLiteral("Failed to parse extension: ") +
                                            describe(error));
    }
}

ExtensionParseResult ExtensionParserService::_parseCrxFile(const QByteArray& bytes) {
    try {
        quint64 start = 0;
        switch (_getCrxVersion(bytes)) {
            case CrxVersion::crx2:
                if (bytes.size() < 16)
                    return ExtensionParseResult::failed(QStringLiteral("Invalid CRX2 file"));
                // CRX2 keeps the public key length at offset 8 and the signature length at 12, and
                // both follow the 16-byte header: key 294 and signature 256 put the ZIP at 566.
                start = 16 + quint64(readLe32(bytes, 8)) + quint64(readLe32(bytes, 12));
                break;
            case CrxVersion::crx3:
                if (bytes.size() < 12)
                    return ExtensionParseResult::failed(QStringLiteral("Invalid CRX3 file"));
                // CRX3 keeps one header length at offset 8; the ZIP starts 12 bytes plus that
                // length in.
                start = 12 + quint64(readLe32(bytes, 8));
                break;
            case CrxVersion::unknown:
                return ExtensionParseResult::failed(QStringLiteral("Unknown CRX version"));
        }
        // Two 32-bit lengths summed in 64 bits cannot overflow; a start at or past the end leaves
        // no ZIP to read.
        if (start >= quint64(bytes.size()))
            return ExtensionParseResult::failed(QStringLiteral("Invalid CRX file structure"));
        return _parseZipFile(bytes.mid(qsizetype(start)));
    } catch (const std::exception& error) {
        return ExtensionParseResult::failed(QStringLiteral("Failed to parse CRX: ") +
                                            describe(error));
    }
}

ExtensionParseResult ExtensionParserService::_parseZipFile(const QByteArray& bytes) {
    QString folder;
    try {
        // libzip opens an empty buffer as an archive without entries; it is no archive at all.
        if (bytes.isEmpty())
            throw std::runtime_error("Could not decode the archive: the file is empty");
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source) {
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw std::runtime_error(text);
        }
        Archive archive;
        archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive.zip) {
            // When opening fails the source still belongs to the caller, so it is freed here; on
            // success the archive owns it.
            zip_source_free(source);
            const std::string text =
                "Could not decode the archive: " + std::string(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw std::runtime_error(text);
        }
        zip_error_fini(&error);

        const std::vector<Entry> entries = listEntries(archive.zip);
        // An exact top-level manifest.json wins; otherwise the first entry, in archive order,
        // ending in "/manifest.json" is used. For "pkg/manifest.json" the root becomes "pkg/".
        const Entry* manifestEntry = nullptr;
        for (const Entry& entry : entries) {
            if (entry.name == kManifest) {
                manifestEntry = &entry;
                break;
            }
        }
        if (!manifestEntry) {
            for (const Entry& entry : entries) {
                if (entry.name.endsWith(u'/' + kManifest)) {
                    manifestEntry = &entry;
                    break;
                }
            }
        }
        if (!manifestEntry)
            return ExtensionParseResult::failed(
                QStringLiteral("No manifest.json found in extension"));
        // A manifest in a sub-folder makes that folder the extension's root, so its paths and
        // a later reload find their files.
        const QString root = manifestEntry->name.chopped(kManifest.size());

        const QJsonObject manifest =
            decodeJsonObject(readEntry(archive.zip, *manifestEntry, kMaxUnpackedBytes), kManifest);
        if (!isPresent(manifest, QStringLiteral("name")))
            return ExtensionParseResult::failed(QStringLiteral("Invalid manifest: missing name"));
        if (!isPresent(manifest, QStringLiteral("manifest_version")))
            return ExtensionParseResult::failed(
                QStringLiteral("Invalid manifest: missing manifest_version"));
        const QJsonValue name = manifest.value(QStringLiteral("name"));
        if (!name.isString()) throw JsonTypeError("\"name\" is not a text");
        // The id comes from the raw name before placeholders are resolved, so two packages with
        // the same name text share one folder and the later install replaces the earlier.
        const QString id = ChromeExtensionModel::generateExtensionId(name.toString());

        // Held until the function returns, covering both the removal of the old folder and every
        // write.
        QMutexLocker lock(&diskLock());
        folder = _extensionsDir() + u'/' + id;
        if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
            throw std::runtime_error("the earlier install could not be removed");
        if (!QDir().mkpath(folder))
            throw std::runtime_error("the extension folder could not be made");

        // written counts bytes actually read, so each entry may read only what is left of
        // kMaxUnpackedBytes, whatever the headers claim.
        qint64 written = 0;
        for (const Entry& entry : entries) {
            // Directory entries are skipped; mkpath below creates each file's parent folders.
            if (entry.name.isEmpty() || entry.name.endsWith(u'/') || entry.name.endsWith(u'\\'))
                continue;
            if (entry.isOtherSpecial) continue;
            if (entry.isLink) {
                skipping(entry.name, QStringLiteral("a symbolic link is not unpacked"));
                continue;
            }
            // A declared size of zero writes no file at all.
            if (entry.size == 0) continue;
            // With a top-level manifest the root is empty and every entry passes this check.
            if (!entry.name.startsWith(root)) {
                skipping(entry.name, QStringLiteral("outside the folder of manifest.json"));
                continue;
            }
            const std::optional<QString> target =
                contained::join(folder, entry.name.mid(root.size()));
            if (!target) {
                skipping(entry.name, QStringLiteral("the path leaves the extension folder"));
                continue;
            }
            // Any failure of one entry other than Refused is logged and skipped; the install goes
            // on with the rest.
            try {
                const QString parent = QFileInfo(*target).path();
                if (contained::passesThroughLink(folder, *target))
                    throw std::runtime_error("the path passes through a link");
                if (!QDir().mkpath(parent)) throw std::runtime_error("cannot create its folder");
                const QByteArray data = readEntry(archive.zip, entry, kMaxUnpackedBytes - written);
                written += data.size();
                if (data.isEmpty()) continue;
                QFile out(*target);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                    out.write(data) != data.size())
                    throw std::runtime_error(out.errorString().toStdString());
            } catch (const Refused&) {
                // Passed to the outer handler, which removes the partly written folder.
                throw;
            } catch (const std::exception& failure) {
                skipping(entry.name, describe(failure));
            }
        }

        // Only name and description are replaced with resolved text; every other manifest key is
        // kept as is.
        QJsonObject resolved = manifest;
        resolved.insert(QStringLiteral("name"), resolveI18nMessageNow(name.toString(), folder));
        const QJsonValue description = manifest.value(QStringLiteral("description"));
        // A missing or null description becomes an empty string through toString.
        if (!description.isNull() && !description.isUndefined() && !description.isString())
            throw JsonTypeError("\"description\" is not a text");
        resolved.insert(QStringLiteral("description"),
                        resolveI18nMessageNow(description.toString(), folder));
        ChromeExtensionModel model = ChromeExtensionModel::fromManifest(resolved, folder, id);
        // A content-script file that cannot be opened or decoded throws here and fails the whole
        // parse.
        _loadExtensionContent(model);
        return ExtensionParseResult::ok(std::move(model));
    } catch (const Refused& refused) {
        // A bomb found while unpacking leaves nothing half-written behind.
        if (!folder.isEmpty()) QDir(folder).removeRecursively();
        return ExtensionParseResult::failed(refused.message);
    } catch (const std::exception& error) {
        return ExtensionParseResult::failed(QStringLiteral("Failed to parse ZIP: ") +
                                            describe(error));
    }
}

void ExtensionParserService::_loadExtensionContent(ChromeExtensionModel& model) {
    // A path that resolveInside rejects is skipped; the message is logged only when the joined
    // path is refused or points at an existing file, so a simply missing file is skipped silently.
    auto load = [&model](const QString& path, QMap<QString, QString>& into) {
        const std::optional<QString> file = model.resolveInside(path);
        if (!file) {
            const std::optional<QString> joined =
                contained::join(model.localPath, ChromeExtensionModel::rootRelative(path));
            if (!joined || QFileInfo(*joined).exists())
                debugPrint(QStringLiteral("[ExtensionParser] Not loading ") + path +
                           QStringLiteral(": it lies outside the extension folder"));
            return;
        }
        QFile in(*file);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(("FileSystemException: Cannot open file, path = '" + *file +
                                      "' (" + in.errorString() + ")")
                                         .toStdString());
        QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
        // The file must be valid UTF-8, or the load throws.
        QString text = utf8.decode(in.readAll());
        if (utf8.hasError())
            throw std::runtime_error(("FileSystemException: Failed to decode data using encoding "
                                      "'utf-8', path = '" +
                                      *file + "'")
                                         .toStdString());
        // Keyed by the path as the manifest writes it, so later lookups use that same text.
        into.insert(path, text);
    };
    for (const ContentScriptConfig& script : std::as_const(model.contentScripts)) {
        for (const QString& path : script.js) load(path, model.jsContents);
        for (const QString& path : script.css) load(path, model.cssContents);
    }
}

QString ExtensionParserService::resolveI18nMessageNow(const QString& text, const QString& folder) {
    // Text without a placeholder needs no locale files.
    if (!text.contains(QStringLiteral("__MSG_"))) return text;
    std::optional<QJsonObject> table;
    // Tries en, en_US and en_GB in that order, then the first folder under _locales, in
    // unspecified order, that holds messages.json; if that file cannot be read, no table is used.
    for (const QString& locale :
         {QStringLiteral("en"), QStringLiteral("en_US"), QStringLiteral("en_GB")}) {
        table = readJsonObject(folder + QStringLiteral("/_locales/") + locale +
                               QStringLiteral("/messages.json"));
        if (table) break;
    }
    const QString locales = folder + QStringLiteral("/_locales");
    if (!table && QFileInfo(locales).isDir()) {
        const QFileInfoList listed = QDir(locales).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo& entry : listed) {
            const QString messages = entry.filePath() + QStringLiteral("/messages.json");
            if (entry.isDir() && QFileInfo::exists(messages)) {
                table = readJsonObject(messages);
                break;
            }
        }
    }
    static const QRegularExpression any(QStringLiteral("__MSG_[A-Za-z0-9_]+__"));
    // With no table every placeholder becomes "Extension": "__MSG_appName__ Pro" gives "Extension
    // Pro".
    if (!table) return QString(text).replace(any, QStringLiteral("Extension"));

    static const QRegularExpression keyed(QStringLiteral("__MSG_([A-Za-z0-9_]+)__"));
    QString result = text;
    QRegularExpressionMatchIterator matches = keyed.globalMatch(text);
    while (matches.hasNext()) {
        const QString key = matches.next().captured(1);
        QJsonValue entry = table->value(key);
        // The exact key is tried first, then its lower-case form.
        if (entry.isUndefined()) entry = table->value(lowerCaseKey(key));
        // A missing or non-object entry leaves the placeholder in the text.
        if (!entry.isObject()) continue;
        const QJsonValue message = entry.toObject().value(QStringLiteral("message"));
        if (message.isNull() || message.isUndefined()) continue;
        if (!message.isString()) throw JsonTypeError("a message is not a text");
        // Replaces every occurrence of this placeholder, written with the key as it appeared.
        result.replace(QStringLiteral("__MSG_") + key + QStringLiteral("__"), message.toString());
    }
    return result;
}

ExtensionParseResult ExtensionParserService::reloadNow(const QString& id) {
    try {
        const std::optional<QString> folder = contained::join(_extensionsDir(), id);
        // An id holding '/' is refused even when the join accepts it, and the folder must already
        // exist.
        if (!folder || id.contains(u'/') || !QFileInfo(*folder).isDir())
            return ExtensionParseResult::failed(QStringLiteral("Extension not found"));
        const QString manifestFile = *folder + u'/' + kManifest;
        if (!QFileInfo(manifestFile).isFile())
            return ExtensionParseResult::failed(QStringLiteral("Manifest not found"));
        QFile in(manifestFile);
        if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
        const QJsonObject manifest = decodeJsonObject(in.readAll(), kManifest);
        QJsonObject resolved = manifest;
        for (const auto& [key, fallback] :
             {std::pair{QStringLiteral("name"), QStringLiteral("Unknown Extension")},
              std::pair{QStringLiteral("description"), QString()}}) {
            const QJsonValue value = manifest.value(key);
            if (!value.isNull() && !value.isUndefined() && !value.isString())
                throw JsonTypeError(("\"" + key + "\" is not a text").toStdString());
            resolved.insert(key, resolveI18nMessageNow(
                                     value.isString() ? value.toString() : fallback, *folder));
        }
        ChromeExtensionModel model = ChromeExtensionModel::fromManifest(resolved, *folder, id);
        _loadExtensionContent(model);
        return ExtensionParseResult::ok(std::move(model));
    } catch (const std::exception& error) {
        return ExtensionParseResult::failed(QStringLiteral("Failed to reload: ") + describe(error));
    }
}

// The futures are named: GCC 12 destroys a lambda temporary inside co_await twice.
QCoro::Task<ExtensionParseResult> ExtensionParserService::parseExtensionFile(QString file) {
    // The file name is captured by value; reading and unpacking run on the thread pool while the
    // caller's coroutine waits at co_await.
    QFuture<ExtensionParseResult> work = QtConcurrent::run([file] {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return ExtensionParseResult::failed(
                QStringLiteral(
                    "Failed to parse extension: FileSystemException: Cannot open file, path = '") +
                file + QStringLiteral("' (") + in.errorString() + QStringLiteral(")"));
        return parseBytes(in.readAll(), file);
    });
    co_return co_await work;
}

QCoro::Task<ExtensionParseResult> ExtensionParserService::reloadExtension(QString id) {
    // The same reload logic as reloadNow, run off the calling thread.
    QFuture<ExtensionParseResult> work = QtConcurrent::run([id] { return reloadNow(id); });
    co_return co_await work;
}

QCoro::Task<bool> ExtensionParserService::deleteExtension(QString id) {
    QFuture<bool> work = QtConcurrent::run([id] {
        // Shares the unpack mutex, so a deletion never overlaps an install writing the same
        // folder.
        QMutexLocker lock(&diskLock());
        const std::optional<QString> folder = contained::join(_extensionsDir(), id);
        if (!folder || id.contains(u'/')) return false;
        // Nothing at the path counts as success; a symbolic link is removed as a link and its
        // target is left alone.
        if (!QFileInfo(*folder).exists() && !QFileInfo(*folder).isSymLink()) return true;
        if (QFileInfo(*folder).isSymLink()) return QFile::remove(*folder);
        return QDir(*folder).removeRecursively();
    });
    co_return co_await work;
}

QCoro::Task<QStringList> ExtensionParserService::listInstalledExtensionIds() {
    QFuture<QStringList> work = QtConcurrent::run([] {
        const QFileInfoList entries =
            QDir(_extensionsDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        QStringList ids;
        for (const QFileInfo& entry : entries) ids << entry.fileName();
        return ids;
    });
    co_return co_await work;
}

QCoro::Task<QString> ExtensionParserService::_resolveI18nMessage(QString text, QString folder) {
    // Runs resolveI18nMessageNow on the pool; text and folder are captured by value.
    QFuture<QString> work =
        QtConcurrent::run([text, folder] { return resolveI18nMessageNow(text, folder); });
    co_return co_await work;
}

}  // namespace zoda
