// Feeds arbitrary bytes to the package reader as a .crx, a .zip or an unnamed file: the CRX
// header checks, the archive decoder, the manifest reader and the unpacking into a scratch
// documents folder. Nothing may crash, leak or write outside that folder.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "app/services/extension_parser_service.h"

namespace {

QTemporaryDir* scratch() {
    static QTemporaryDir* dir = [] {
        // Memory-backed when the system has it: the reader writes a folder per package.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        auto* d = new QTemporaryDir(base + QStringLiteral("/zoda-fuzz-XXXXXX"));
        qputenv("XDG_DOCUMENTS_DIR", d->path().toUtf8());
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    using zoda::ExtensionParserService;
    // The last byte picks the file name, so each reader sees every input shape.
    static const char* const names[] = {"package.crx", "package.zip", "package"};
    {
        const char* name = names[size ? data[size - 1] % 3 : 0];
        const zoda::ExtensionParseResult result =
            ExtensionParserService::parseBytes(bytes, QString::fromLatin1(name));
        if (result.success != result.extension.has_value()) std::abort();
        if (!result.success && !result.error) std::abort();
        if (result.extension) {
            // What the manifest names is read only from inside the folder.
            for (auto it = result.extension->jsContents.begin();
                 it != result.extension->jsContents.end(); ++it)
                if (!result.extension->resolveInside(it.key())) std::abort();
        }
    }
    // Everything lands under the scratch folder's extensions/: nothing beside it.
    const QStringList top =
        QDir(scratch()->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (top.size() > 1 || (top.size() == 1 && top.first() != QStringLiteral("extensions")))
        std::abort();
    QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
    return 0;
}
