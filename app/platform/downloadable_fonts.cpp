/*
 * Loads font families from a web font CSS service, registers them with the application's font
 * database and caches their files on disk. load first registers what the cache manifest lists for
 * the asked weights, then, for weights still missing, fetches the service's CSS, parses its
 * @font-face rules, downloads every upright source of those weights at once, registers them and
 * writes the files and an updated manifest. registered_ holds the weights per lowercased family
 * and registeredFiles_ maps cache paths to font ids, so no file is registered twice.
 * fontsRegistered is emitted for each batch of newly added weights.
 */
#include "downloadable_fonts.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <optional>

namespace zoda {

// Silent unless asked for (QT_LOGGING_RULES="zoda.fonts.info=true"): a missing font is not an
// error the user can act on, and the debug console carries only the system's own lines.
Q_LOGGING_CATEGORY(lcDownloadableFonts, "zoda.fonts", QtWarningMsg)

namespace {

const QString kManifestName = QStringLiteral("manifest.json");
constexpr qint64 kCssLimit = 1 << 20;    // a CSS answer is a few kilobytes
constexpr qint64 kFontLimit = 16 << 20;  // one weight of a text family is well under this

// Splits text at separator where it is outside quotes and parentheses.
QStringList splitTopLevel(const QString& text, QChar separator) {
    QStringList parts;
    QString current;
    QChar quote;
    int depth = 0;
    // A quote opens a run that only the same quote character closes; a separator inside it or
    // inside parentheses is kept. Split at ",", the text a, url(x,y), "b,c" gives a, url(x,y) and
    // "b,c".
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A stray ")" does not push the depth below zero, so later separators still split.
            depth = std::max(0, depth - 1);
        } else if (c == separator && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // A trailing separator leaves no empty last part, though an empty part between two separators
    // is kept.
    if (!current.trimmed().isEmpty()) parts << current.trimmed();
    return parts;
}

QString unquoted(QString text) {
    text = text.trimmed();
    // Only a matching pair is removed; a text that opens with one quote and ends with the other
    // stays as it is.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
        text.back() == text.front()) {
        text = text.mid(1, text.size() - 2);
    }
    return text;
}

// "300", "300 700", "normal", "bold"; false when the value is none of these.
bool parseWeight(const QString& value, int* minWeight, int* maxWeight) {
    // An empty value splits into one empty word, which fails toInt, so it returns false.
    const QStringList parts = value.simplified().split(u' ');
    QList<int> numbers;
    for (const QString& part : parts) {
        if (part.compare(u"normal", Qt::CaseInsensitive) == 0) {
            numbers << 400;
        } else if (part.compare(u"bold", Qt::CaseInsensitive) == 0) {
            numbers << 700;
        } else {
            bool ok = false;
            const int n = part.toInt(&ok);
            if (!ok || n < 1 || n > 1000) return false;
            numbers << n;
        }
    }
    // More than two words fails; one word sets both ends, and two in either order give the smaller
    // and the larger, so "bold normal" is 400 to 700.
    if (numbers.isEmpty() || numbers.size() > 2) return false;
    *minWeight = std::min(numbers.front(), numbers.back());
    *maxWeight = std::max(numbers.front(), numbers.back());
    return true;
}

// How well the font database reads a source format; lower is better, -1 is not at all.
int formatRank(const QString& format, const QUrl& url) {
    // A source with no format() is judged by its file ending, and an unknown ending ranks last but
    // is still tried.
    if (format == u"truetype" || format == u"opentype") return 0;
    if (format == u"woff2") return 1;
    if (format == u"woff") return 2;
    if (format.isEmpty()) {
        const QString path = url.path().toLower();
        if (path.endsWith(u".ttf") || path.endsWith(u".otf")) return 0;
        return 3;
    }
    return -1;  // embedded-opentype, svg and the like
}

QString extensionFor(const QString& format, const QUrl& url) {
    if (format == u"truetype") return QStringLiteral("ttf");
    if (format == u"opentype") return QStringLiteral("otf");
    if (format == u"woff2") return QStringLiteral("woff2");
    if (format == u"woff") return QStringLiteral("woff");
    // Without a known format the URL's suffix is used when it is one of the four font endings,
    // else the neutral "font".
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    static const QStringList known = {QStringLiteral("ttf"), QStringLiteral("otf"),
                                      QStringLiteral("woff2"), QStringLiteral("woff")};
    return known.contains(suffix) ? suffix : QStringLiteral("font");
}

// The cache file name of a source: derived from its address, so two runs never pick the same
// name for different fonts, and never from the address's text itself.
QString cacheFileName(const DownloadableFonts::FontFace& face) {
    // The first 16 hex digits of the SHA-1 of the encoded URL, which is what isCacheFileName's
    // pattern accepts.
    const QByteArray digest =
        QCryptographicHash::hash(face.url.toEncoded(), QCryptographicHash::Sha1).toHex().left(16);
    return QString::fromLatin1(digest) + u'.' + extensionFor(face.format, face.url);
}

// Only names this class writes are read back, so a changed manifest cannot point outside the
// family's folder.
bool isCacheFileName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{16}\\.(ttf|otf|woff2|woff|font)$"));
    return pattern.match(name).hasMatch();
}

QJsonObject readManifest(const QString& directory) {
    QFile file(directory + u'/' + kManifestName);
    // A missing or unreadable manifest, or one that is not a JSON object, reads as empty, which
    // loadCached takes as nothing cached.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool writeFile(const QString& path, const QByteArray& data) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(data);
    return file.commit();
}

QList<int> sortedUnique(QList<int> values) {
    // std::unique drops only adjacent repeats, hence the sort first.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

struct DeleteLater {
    void operator()(QNetworkReply* reply) const {
        if (reply) reply->deleteLater();
    }
};

// One GET; the body on status 200, nothing on any fault. finalUrl receives the address after
// redirects, which relative sources resolve against.
QCoro::Task<std::optional<QByteArray>> fetch(QPointer<QNetworkAccessManager> network, QUrl url,
                                             qint64 limit, int timeoutMs, QUrl* finalUrl) {
    // With the manager already destroyed there is nothing to request with.
    if (!network) co_return std::nullopt;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The CSS API picks the font format by user agent; an agent it does not know gets TrueType.
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ZODABrowser"));
    // The QPointer shows whether the reply was destroyed while waiting; owner frees it on every
    // other way out of this function.
    QPointer<QNetworkReply> reply = network->get(request);
    std::unique_ptr<QNetworkReply, DeleteLater> owner(reply.data());
    // Once more than limit bytes have arrived the reply is aborted, which ends it with an error,
    // so the check below gives nothing.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [r = reply.data(), limit](qint64 received, qint64) {
                         if (received > limit) r->abort();
                     });
    // Resumes once the reply has finished, an aborted one included.
    co_await reply.data();
    if (!reply) {
        (void)owner.release();  // gone with its manager
        co_return std::nullopt;
    }
    if (finalUrl) *finalUrl = reply->url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transfer timeout, an abort over the limit or a redirect that NoLessSafeRedirectPolicy
    // refuses all end here with nothing.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qCInfo(lcDownloadableFonts)
            << "font request failed" << url << status << reply->errorString();
        co_return std::nullopt;
    }
    QByteArray body = reply->readAll();
    // The size is checked again on the whole body, whatever the progress handler saw.
    if (body.size() > limit) co_return std::nullopt;
    co_return body;
}

}  // namespace

DownloadableFonts::DownloadableFonts(QUrl serviceOrigin, QString cacheDirectory, QObject* parent)
    : QObject(parent),
      serviceOrigin_(std::move(serviceOrigin)),
      cacheDirectory_(std::move(cacheDirectory)),
      network_(new QNetworkAccessManager(this)) {}

DownloadableFonts::~DownloadableFonts() = default;

QString DownloadableFonts::cssPath(const QString& family, QList<int> weights) {
    // Spaces are left unencoded and become "+", everything else is percent-encoded: "Open Sans"
    // with weights 700, 400, 400 gives /css2?family=Open+Sans:wght@400;700.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(family, " "));
    name.replace(u' ', u'+');
    QStringList list;
    for (int w : sortedUnique(std::move(weights))) list << QString::number(w);
    QString path = QStringLiteral("/css2?family=") + name;
    if (!list.isEmpty()) path += QStringLiteral(":wght@") + list.join(u';');
    return path;
}

QList<DownloadableFonts::FontFace> DownloadableFonts::parseFontFaces(const QString& css,
                                                                     const QUrl& base) {
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rules(QStringLiteral("@font-face\\s*\\{([^}]*)\\}"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression formatPattern(QStringLiteral("format\\(([^)]*)\\)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString text = css;
    // Comments go first, so a rule or declaration inside one is never read.
    text.remove(comments);

    QList<FontFace> faces;
    auto it = rules.globalMatch(text);
    while (it.hasNext()) {
        const QString block = it.next().captured(1);
        FontFace face;
        // A face with no font-style counts as normal.
        face.style = QStringLiteral("normal");
        // Without a font-weight the face keeps FontFace's own default weights; only a font-weight
        // that fails to parse drops the face.
        bool weightOk = true;
        QString src;
        // Splitting outside quotes and parentheses keeps a ";" inside a quoted name or a url() in
        // its declaration.
        for (const QString& declaration : splitTopLevel(block, u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            // Only the first colon splits, so the colon after a URL's scheme stays in the src
            // value.
            if (colon < 0) continue;
            const QString name = declaration.left(colon).trimmed().toLower();
            const QString value = declaration.mid(colon + 1).trimmed();
            if (name == u"font-family") {
                face.family = unquoted(value);
            } else if (name == u"font-style") {
                face.style = value.simplified().toLower();
            } else if (name == u"font-weight") {
                weightOk = parseWeight(value, &face.minWeight, &face.maxWeight);
            } else if (name == u"src") {
                src = value;
            }
        }
        if (face.family.isEmpty() || !weightOk) continue;

        // Of the url() sources the lowest formatRank wins; on equal rank the first one listed
        // stays.
        int bestRank = -1;
        for (const QString& source : splitTopLevel(src, u',')) {
            if (!source.startsWith(u"url(", Qt::CaseInsensitive)) continue;  // local(...)
            // The url( ... ) part ends at the first ")" outside quotes.
            const QString inner = source.mid(4);
            QString address;
            QString rest;
            {
                const QString trimmed = inner.trimmed();
                if (!trimmed.isEmpty() && (trimmed.front() == u'"' || trimmed.front() == u'\'')) {
                    // A quoted address ends at its closing quote, so a ")" inside the quotes does
                    // not end it; format() is looked for after the next ")".
                    const qsizetype end = trimmed.indexOf(trimmed.front(), 1);
                    if (end < 0) continue;
                    address = trimmed.mid(1, end - 1);
                    rest = trimmed.mid(end + 1);
                    const qsizetype close = rest.indexOf(u')');
                    rest = close < 0 ? QString() : rest.mid(close + 1);
                } else {
                    // An unquoted address ends at the first ")"; with none the whole rest is the
                    // address and no format follows.
                    const qsizetype close = inner.indexOf(u')');
                    address = (close < 0 ? inner : inner.left(close)).trimmed();
                    rest = close < 0 ? QString() : inner.mid(close + 1);
                }
            }
            QString format;
            const auto formatMatch = formatPattern.match(rest);
            if (formatMatch.hasMatch()) {
                // Only the first word is kept and quotes are stripped before and after taking it,
                // so format('woff2' supports variations) gives woff2.
                format = unquoted(unquoted(formatMatch.captured(1)).section(u' ', 0, 0)).toLower();
            }
            // Relative addresses resolve against base, the CSS address after redirects; any scheme
            // other than http or https, such as data:, is skipped.
            const QUrl url = base.resolved(QUrl(address));
            if (url.scheme() != u"http" && url.scheme() != u"https") continue;
            const int rank = formatRank(format, url);
            if (rank < 0) continue;
            if (bestRank < 0 || rank < bestRank) {
                bestRank = rank;
                face.url = url;
                face.format = format;
            }
        }
        // A face with no usable source is dropped.
        if (bestRank < 0) continue;
        faces << face;
    }
    return faces;
}

QString DownloadableFonts::familyDirectory(const QString& family) const {
    // The slug keeps only letters, digits and dashes: a family name never becomes a path.
    QString slug;
    // "Noto Sans JP!" becomes noto-sans-jp: each run of other characters is one dash, with none at
    // the start or end, and letters outside a to z are dropped.
    for (const QChar c : family.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            slug += c;
        } else if (!slug.isEmpty() && !slug.endsWith(u'-')) {
            slug += u'-';
        }
    }
    while (slug.endsWith(u'-')) slug.chop(1);
    // A name with no ASCII letters or digits at all uses the folder "family".
    if (slug.isEmpty()) slug = QStringLiteral("family");
    return cacheDirectory_ + u'/' + slug;
}

int DownloadableFonts::registerFont(const QByteArray& data, const QString& family) {
    // A negative id means the font database could not read the data as a font.
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) return -1;
    // A file that registers under another name would never be drawn for family.
    const QStringList names = QFontDatabase::applicationFontFamilies(id);
    const bool matches = std::any_of(names.begin(), names.end(), [&](const QString& n) {
        return n.compare(family, Qt::CaseInsensitive) == 0;
    });
    if (!matches) {
        qCInfo(lcDownloadableFonts) << "font file is not of" << family << names;
        // The font is removed again so it does not stay in the database under its other name.
        QFontDatabase::removeApplicationFont(id);
        return -1;
    }
    return id;
}

bool DownloadableFonts::isRegistered(const QString& family, int weight) const {
    // Families are looked up lowercased, so the check ignores case.
    return registered_.value(family.toLower()).contains(weight);
}

void DownloadableFonts::markRegistered(const QString& family, const QList<int>& weights) {
    QList<int>& list = registered_[family.toLower()];
    // The new weights are merged into the old ones, then sorted and made distinct.
    list = sortedUnique(list + weights);
}

QList<int> DownloadableFonts::registeredWeights(const QString& family) const {
    return registered_.value(family.toLower());
}

// A weight counts only when every file the manifest lists for it registers; a name outside the
// cache pattern or a file that fails stops that weight, while files registered before the failure
// stay registered. Files already in registeredFiles_ are skipped, so several weights can share one
// file.
QList<int> DownloadableFonts::loadCached(const QString& family, const QList<int>& weights) {
    const QString directory = familyDirectory(family);
    const QJsonObject byWeight =
        readManifest(directory).value(QStringLiteral("weights")).toObject();
    QList<int> added;
    for (int weight : sortedUnique(weights)) {
        if (isRegistered(family, weight)) continue;
        const QJsonArray files = byWeight.value(QString::number(weight)).toArray();
        if (files.isEmpty()) continue;
        bool complete = true;
        for (const QJsonValue& entry : files) {
            const QString name = entry.toString();
            if (!isCacheFileName(name)) {
                complete = false;
                break;
            }
            const QString path = directory + u'/' + name;
            if (registeredFiles_.contains(path)) continue;
            QFile file(path);
            const int id =
                file.open(QIODevice::ReadOnly) ? registerFont(file.readAll(), family) : -1;
            if (id < 0) {
                complete = false;
                break;
            }
            registeredFiles_.insert(path, id);
        }
        if (complete) added << weight;
    }
    if (!added.isEmpty()) {
        markRegistered(family, added);
        // The signal carries only the weights added by this call, while the return value lists
        // every registered weight of family.
        emit fontsRegistered(family, added);
    }
    return registeredWeights(family);
}

QCoro::Task<QList<int>> DownloadableFonts::load(QString family, QList<int> weights) {
    weights = sortedUnique(std::move(weights));
    // Only weights still missing after the cache go to the network.
    loadCached(family, weights);
    QList<int> missing;
    for (int w : weights) {
        if (!isRegistered(family, w)) missing << w;
    }
    if (missing.isEmpty()) co_return registeredWeights(family);

    // The trailing slash is stripped so that joining it with cssPath's leading "/" gives a single
    // slash.
    QString origin = serviceOrigin_.toString(QUrl::StripTrailingSlash);
    const QUrl cssUrl(origin + cssPath(family, missing));
    QUrl finalCssUrl = cssUrl;
    const QPointer<QNetworkAccessManager> network = network_;
    const std::optional<QByteArray> css =
        co_await fetch(network, cssUrl, kCssLimit, transferTimeoutMs_, &finalCssUrl);
    // Without the CSS the result is whatever the cache provided.
    if (!css) co_return registeredWeights(family);

    // The upright faces of family, per missing weight.
    QHash<int, QList<FontFace>> facesByWeight;
    QHash<QUrl, FontFace> sources;
    for (const FontFace& face : parseFontFaces(QString::fromUtf8(*css), finalCssUrl)) {
        // A face that covers several missing weights is listed under each of them, but sources
        // keeps one entry per URL, so it is downloaded once.
        if (face.family.compare(family, Qt::CaseInsensitive) != 0) continue;
        if (face.style != u"normal") continue;
        for (int w : missing) {
            if (face.covers(w)) {
                facesByWeight[w] << face;
                sources.insert(face.url, face);
            }
        }
    }

    // All sources at once; each task is under way from its first suspension.
    QList<QUrl> urls = sources.keys();
    std::vector<QCoro::Task<std::optional<QByteArray>>> downloads;
    downloads.reserve(urls.size());
    for (const QUrl& url : urls) {
        downloads.push_back(fetch(network_, url, kFontLimit, transferTimeoutMs_, nullptr));
    }
    QHash<QUrl, QByteArray> bodies;
    // Awaiting in order still lets the other downloads progress; a failed or empty download leaves
    // its URL out of bodies.
    for (qsizetype i = 0; i < urls.size(); ++i) {
        std::optional<QByteArray> body = co_await std::move(downloads[size_t(i)]);
        if (body && !body->isEmpty()) bodies.insert(urls[i], *body);
    }

    const QString directory = familyDirectory(family);
    // If the folder cannot be made, fonts are still registered but no file or manifest is written.
    const bool cacheWritable = QDir().mkpath(directory);
    // The existing manifest is read and merged, so weights cached earlier keep their entries.
    QJsonObject manifest = readManifest(directory);
    QJsonObject byWeight = manifest.value(QStringLiteral("weights")).toObject();
    QList<int> added;
    for (int w : missing) {
        const QList<FontFace> faces = facesByWeight.value(w);
        if (faces.isEmpty()) continue;
        const bool allThere = std::all_of(
            faces.begin(), faces.end(), [&](const FontFace& f) { return bodies.contains(f.url); });
        if (!allThere) continue;  // a weight is had whole or not at all
        QJsonArray names;
        bool ok = true;
        for (const FontFace& face : faces) {
            // The file name comes from the face's URL, so every weight that shares a file lists
            // the same name.
            const QString name = cacheFileName(face);
            const QString path = directory + u'/' + name;
            // A file registered before, from the cache or for an earlier weight in this loop, is
            // not registered again.
            if (!registeredFiles_.contains(path)) {
                const int id = registerFont(bodies.value(face.url), family);
                if (id < 0) {
                    ok = false;
                    break;
                }
                registeredFiles_.insert(path, id);
                // Registered either way; without the file on disk only the cache misses it.
                if (cacheWritable && !writeFile(path, bodies.value(face.url))) {
                    qCInfo(lcDownloadableFonts) << "could not cache" << path;
                }
            }
            names.append(name);
        }
        // If a face fails to register, the weight is left out of added and of the manifest, though
        // faces registered before it stay.
        if (!ok) continue;
        added << w;
        byWeight.insert(QString::number(w), names);
    }
    if (!added.isEmpty()) {
        if (cacheWritable) {
            // The family is stored as it was asked for, next to the weights map.
            manifest.insert(QStringLiteral("family"), family);
            manifest.insert(QStringLiteral("weights"), byWeight);
            writeFile(directory + u'/' + kManifestName, QJsonDocument(manifest).toJson());
        }
        markRegistered(family, added);
        emit fontsRegistered(family, added);
    }
    // Returns every weight of family now registered, including those registered before this call.
    co_return registeredWeights(family);
}

}  // namespace zoda
