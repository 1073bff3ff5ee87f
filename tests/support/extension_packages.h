/*
 * Builds extension packages in memory for tests. zipArchive writes PackageEntry items into a
 * libzip archive held in a memory buffer, and streams large zero-filled entries through a callback
 * source so that their bytes are never held at once. crx2 and crx3 put the header of those
 * formats, with filler bytes, in front of an archive. scriptPackage and zipFolder build the entry
 * list from a manifest or from a folder on disk, and writeFile puts bytes into a file. Each
 * failure throws std::runtime_error.
 */
#pragma once

#include <zip.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <cstring>
#include <stdexcept>

namespace zoda::test {

// One archive entry for a test package.
struct PackageEntry {
    QString name;
    QByteArray data;
    bool symlink = false;  // a Unix symbolic link whose target is data
    // When this is positive, data is ignored and the entry is deflated.
    qint64 zeroBytes = 0;  // instead of data: this many zero bytes, streamed
};

namespace detail {

// State of one zero stream: total is its size and left is what reads still owe. The source owns it
// and deletes it on ZIP_SOURCE_FREE.
struct Zeros {
    qint64 left = 0;
    qint64 total = 0;
};

inline zip_int64_t zerosCallback(void* state, void* data, zip_uint64_t length,
                                 zip_source_cmd_t command) {
    auto* zeros = static_cast<Zeros*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            // Resetting here lets libzip open and read the source more than once.
            zeros->left = zeros->total;
            return 0;
        case ZIP_SOURCE_READ: {
            // Each read gives at most what is left: with total 10 and length 4, reads give 4, 4
            // and 2, and then 0 ends the stream.
            const zip_uint64_t n = std::min<zip_uint64_t>(length, zip_uint64_t(zeros->left));
            std::memset(data, 0, n);
            zeros->left -= qint64(n);
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // Reporting the size lets libzip know the entry's length before it reads any bytes.
            st->size = zip_uint64_t(zeros->total);
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            delete zeros;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

}  // namespace detail

// A ZIP archive in memory with the entries in the given order (names taken as they stand).
inline QByteArray zipArchive(const QList<PackageEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!zip) throw std::runtime_error("zip_open_from_source");
    // zip_close frees the archive's source, and this extra reference keeps the buffer alive so its
    // bytes can be read back below. It is released by zip_source_free at the end.
    zip_source_keep(memory);
    for (const PackageEntry& entry : entries) {
        zip_source_t* source = nullptr;
        if (entry.zeroBytes > 0) {
            auto* zeros = new detail::Zeros{0, entry.zeroBytes};
            source = zip_source_function(zip, detail::zerosCallback, zeros);
        } else {
            // The buffer is not copied (freep 0), so entry.data must stay alive until zip_close.
            // It does, because entries is borrowed for the whole call.
            source =
                zip_source_buffer(zip, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        }
        const QByteArray name = entry.name.toUtf8();
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error(zip_strerror(zip));
        if (entry.zeroBytes > 0)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        if (entry.symlink)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             0120777u << 16);
    }
    // Entries are only read and compressed here, so a failure in an entry's source surfaces at
    // this call.
    if (zip_close(zip) != 0) throw std::runtime_error(zip_strerror(zip));
    QByteArray bytes;
    // The size is found by seeking to the end. If the buffer cannot be opened, an empty array is
    // returned.
    if (zip_source_open(memory) == 0) {
        zip_source_seek(memory, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(memory);
        zip_source_seek(memory, 0, SEEK_SET);
        bytes.resize(qsizetype(size));
        zip_source_read(memory, bytes.data(), zip_uint64_t(size));
        zip_source_close(memory);
    }
    zip_source_free(memory);
    return bytes;
}

// Little-endian order: 2 gives the bytes 02 00 00 00.
inline QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// A CRX2 package: magic, version 2, key and signature (filler bytes), then the archive.
inline QByteArray crx2(const QByteArray& archive, quint32 keyLength = 8,
                       quint32 signatureLength = 4) {
    // The fixed part of the header is 16 bytes. With the default lengths of 8 and 4, the archive
    // starts at offset 28.
    return QByteArray("Cr24") + le32(2) + le32(keyLength) + le32(signatureLength) +
           QByteArray(int(keyLength), 'k') + QByteArray(int(signatureLength), 's') + archive;
}

// A CRX3 package: magic, version 3, a header of filler bytes, then the archive.
inline QByteArray crx3(const QByteArray& archive, quint32 headerLength = 16) {
    // The fixed part is 12 bytes, so with the default header length of 16 the archive starts at
    // offset 28.
    return QByteArray("Cr24") + le32(3) + le32(headerLength) + QByteArray(int(headerLength), 'h') +
           archive;
}

// Returns path so the call can be passed straight on. It throws if the file cannot be opened or is
// written short.
inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test package");
    return path;
}

// One entry of a manifest's "content_scripts".
inline QJsonObject contentScript(const QJsonArray& matches, const QJsonArray& js,
                                 const QJsonArray& css = {}, const QJsonArray& exclude = {}) {
    return QJsonObject{
        {"matches", matches}, {"js", js}, {"css", css}, {"exclude_matches", exclude}};
}

// A ZIP package of a version-3 manifest with these content scripts, then files.
inline QByteArray scriptPackage(const QString& name, const QJsonArray& scripts,
                                const QList<PackageEntry>& files) {
    const QJsonObject manifest{
        {"name", name}, {"manifest_version", 3}, {"content_scripts", scripts}};
    // manifest.json always comes first, written as compact JSON.
    QList<PackageEntry> entries{
        {"manifest.json", QJsonDocument(manifest).toJson(QJsonDocument::Compact)}};
    entries << files;
    return zipArchive(entries);
}

// A ZIP archive of every file below folder, named by its path inside it.
inline QByteArray zipFolder(const QString& folder) {
    QList<PackageEntry> entries;
    // Hidden lets dot files in too. Entries follow the order in which the iterator finds them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the package folder");
        // For folder "/tmp/p", the file "/tmp/p/js/a.js" becomes the entry "js/a.js". The +1 drops
        // the separator.
        entries << PackageEntry{file.fileName().mid(folder.size() + 1), file.readAll()};
    }
    return zipArchive(entries);
}

}  // namespace zoda::test

// Allows a PackageEntry to be stored in a QVariant.
Q_DECLARE_METATYPE(zoda::test::PackageEntry)
