#include "markdown_view.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <qcoro/qcoronetworkreply.h>

#include "app/config/zoda_theme.h"
#include "app/platform/async.h"
#include "app/platform/paths.h"

namespace zoda {

namespace webimage {

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkAccessManager* client() {
    static QNetworkAccessManager* manager = [] {
        auto* created = new QNetworkAccessManager();
        auto* cache = new QNetworkDiskCache(created);
        cache->setCacheDirectory(paths::applicationSupportDirectory() +
                                 QStringLiteral("/ai_image_cache"));
        created->setCache(cache);
        return created;
    }();
    return manager;
}

QNetworkReply* get(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    return client()->get(request);
}

void bound(QNetworkReply* reply, std::shared_ptr<bool> refused) {
    // Aborted from the event loop, not inside the reply's own signal: the network layer goes on
    // with the reply (and its cache file) after the signal returns.
    const auto refuse = [reply, refused] {
        *refused = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto check = [reply, refused, refuse] {
        if (*refused) return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() > kMaxBytes ||
            (declared.isValid() && declared.toLongLong() > kMaxBytes))
            refuse();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, refuse);
    deadline->start(kTimeoutMs);
}

QCoro::Task<QImage> fetch(QUrl url, QSize box) {
    if (!isWebUrl(url)) co_return QImage();
    QPointer<QNetworkReply> reply = get(url);
    auto refused = std::make_shared<bool>(false);
    bound(reply.data(), refused);
    co_await reply.data();
    if (!reply) co_return QImage();
    reply->deleteLater();
    if (*refused || reply->error() != QNetworkReply::NoError) co_return QImage();
    const QByteArray data = reply->readAll();
    // At most kMaxBytes, scaled down while it is read.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    co_return image;
}

}  // namespace webimage

namespace {

// A text document that loads no resource by itself. Qt's own would read a file, a Qt resource
// or a data URL for any image or style sheet a text names, on the UI thread; an answer's images
// come only from the web, fetched apart and added once they are here.
class AnswerDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl&) override {
        // Always a value, so that neither a resource provider nor the image handler's own
        // loading steps in: an image not yet here is drawn as a transparent dot.
        if (type == QTextDocument::ImageResource) {
            static const QImage dot = [] {
                QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                return image;
            }();
            return dot;
        }
        return QString();
    }
};

struct ImageAt {
    int position;
    QTextImageFormat format;
};

// The images of the document, last first (so that replacing one keeps the others' places).
QList<ImageAt> imagesOf(const QTextDocument* document) {
    QList<ImageAt> found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            for (int i = 0; i < fragment.length(); ++i)
                found.append({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    }
    std::reverse(found.begin(), found.end());
    return found;
}

// An image that is not shown becomes its alt text.
void replaceWithAltText(QTextDocument* document, const ImageAt& image) {
    QTextCursor cursor(document);
    cursor.setPosition(image.position);
    cursor.setPosition(image.position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontItalic(true);
    format.setForeground(ZODATheme::secondaryText);
    cursor.insertText(image.format.stringProperty(QTextFormat::ImageAltText), format);
}

bool isFenceLine(const QString& line, QString* marker) {
    int i = 0;
    while (i < line.size() && i < 4 && line.at(i) == u' ') ++i;
    if (i > 3 || i >= line.size()) return false;
    const QChar c = line.at(i);
    if (c != u'`' && c != u'~') return false;
    int j = i;
    while (j < line.size() && line.at(j) == c) ++j;
    if (j - i < 3) return false;
    *marker = line.mid(i, j - i);
    return true;
}

bool closesFence(const QString& line, const QString& opening) {
    QString marker;
    if (!isFenceLine(line, &marker)) return false;
    if (marker.at(0) != opening.at(0) || marker.size() < opening.size()) return false;
    return line.mid(line.indexOf(marker) + marker.size()).trimmed().isEmpty();
}

}  // namespace

MarkdownPart::MarkdownPart(const QString& markdown, int* imageBudget, QWidget* parent)
    : QTextBrowser(parent) {
    setObjectName(QStringLiteral("markdownPart"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Text, ZODATheme::primaryText);
    p.setColor(QPalette::Link, ZODATheme::aiGradientEnd);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);

    auto* document = new AnswerDocument(this);
    document->setDocumentMargin(0);
    document->setDefaultFont(font());
    QTextOption option = document->defaultTextOption();
    // A long word or code line wraps at the bubble's edge instead of running past it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setMarkdown(markdown);

    // Code is set apart on its own band and wraps like the prose.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage)) continue;
        QTextBlockFormat format = block.blockFormat();
        format.setNonBreakableLines(false);
        format.setBackground(ZODATheme::secondSurface);
        QTextCursor(block).setBlockFormat(format);
    }

    QList<QUrl> fetches;
    for (const ImageAt& image : imagesOf(document)) {
        const QUrl url(image.format.name());
        if (webimage::isWebUrl(url) && (fetches.contains(url) || *imageBudget > 0)) {
            if (!fetches.contains(url)) {
                fetches.append(url);
                --*imageBudget;
            }
        } else {
            replaceWithAltText(document, image);
        }
    }
    naturalWidth_ = int(std::ceil(document->idealWidth()));
    // The editor lays the text out at its own width at once: a likely one, not a narrow default.
    resize(std::clamp(naturalWidth_ + 2, 32, kLikelyWidth), height());
    setDocument(document);
    pendingImages_ = int(fetches.size());
    for (const QUrl& url : std::as_const(fetches)) startWithoutWaiting(load(url));
}

QCoro::Task<> MarkdownPart::load(QUrl url) {
    QPointer<MarkdownPart> self(this);
    const QImage image = co_await webimage::fetch(url, kImageBox);
    if (!self) co_return;
    QTextDocument* doc = document();
    if (image.isNull()) {
        for (const ImageAt& at : imagesOf(doc)) {
            if (QUrl(at.format.name()) == url) replaceWithAltText(doc, at);
        }
    } else {
        doc->addResource(QTextDocument::ImageResource, url, image);
        doc->markContentsDirty(0, doc->characterCount());
    }
    sizeChanged();
    if (--pendingImages_ == 0) emit imagesSettled();
}

void MarkdownPart::sizeChanged() {
    heights_.clear();
    updateGeometry();
}

int MarkdownPart::heightForWidth(int width) const {
    // Layouts ask again and again for the same few widths; each answer costs a layout of the text.
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    QTextDocument* doc = document();
    // Left at this width: the layout gives it to the widget next. Painting puts back the
    // widget's own width if it differs.
    // Setting the same width again would lay the whole text out again.
    if (doc->textWidth() != width) doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    if (heights_.size() > 8) heights_.clear();
    heights_.insert(width, height);
    return height;
}

QSize MarkdownPart::sizeHint() const {
    // As wide as the text wants, up to what the bubble allows; it then wraps at that width.
    const int width = std::max(1, std::min(naturalWidth_ + 2, 4096));
    return QSize(width, heightForWidth(width));
}

QSize MarkdownPart::minimumSizeHint() const { return QSize(32, fontMetrics().height()); }

void MarkdownPart::paintEvent(QPaintEvent* event) {
    if (document()->textWidth() != viewport()->width()) document()->setTextWidth(viewport()->width());
    QTextBrowser::paintEvent(event);
}

void MarkdownPart::wheelEvent(QWheelEvent* event) {
    // The chat's list scrolls, not the piece.
    event->ignore();
}

void MarkdownPart::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // Shown at its own height; nothing scrolls inside.
    verticalScrollBar()->setValue(0);
}

MarkdownView::MarkdownView(const QString& markdown, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("markdownView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, [this] { renderMore(); });
    connect(this, &MarkdownView::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        if (onLink_ && isOpenableLink(url)) onLink_(url);
    });
    setText(markdown);
}

void MarkdownView::setText(const QString& markdown) {
    more_.stop();
    qDeleteAll(parts_);
    parts_.clear();
    markdown_ = markdown;
    pieces_ = splitMarkdown(markdown, kPieceChars);
    next_ = 0;
    imageBudget_ = MarkdownPart::kMaxImages;
    renderMore();
}

void MarkdownView::renderMore() {
    QElapsedTimer turn;
    turn.start();
    // At least one piece per turn, then more while the turn has time left.
    while (next_ < pieces_.size()) {
        auto* part = new MarkdownPart(pieces_.at(next_++), &imageBudget_, this);
        connect(part, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            emit linkActivated(url.toString());
        });
        column_->addWidget(part);
        parts_.append(part);
        if (turn.elapsed() >= kTurnBudgetMs) break;
    }
    if (next_ < pieces_.size()) {
        more_.start();
        return;
    }
    emit rendered();
}

QString MarkdownView::renderedText() const {
    QStringList texts;
    for (const MarkdownPart* part : parts_) texts << part->toPlainText();
    return texts.join(u'\n');
}

bool MarkdownView::isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QStringList MarkdownView::splitMarkdown(const QString& markdown, int pieceChars) {
    QStringList pieces;
    QString current;
    QString fenceLine;    // the line that opened the fence we are in; empty outside
    QString fenceMarker;  // its run of backticks or tildes
    const auto cut = [&] {
        if (!fenceLine.isEmpty()) current += fenceMarker + u'\n';
        pieces.append(current);
        current.clear();
        if (!fenceLine.isEmpty()) current = fenceLine + u'\n';
    };
    for (QString line : markdown.split(u'\n')) {
        while (line.size() > pieceChars) {
            qsizetype at = pieceChars;
            if (line.at(at - 1).isHighSurrogate()) --at;
            current += line.left(at) + u'\n';
            line = line.mid(at);
            cut();
        }
        if (fenceLine.isEmpty()) {
            if (isFenceLine(line, &fenceMarker)) fenceLine = line;
        } else if (closesFence(line, fenceMarker)) {
            fenceLine.clear();
            fenceMarker.clear();
        }
        current += line + u'\n';
        if (current.size() < pieceChars) continue;
        if ((fenceLine.isEmpty() && line.trimmed().isEmpty()) || current.size() >= 2 * pieceChars)
            cut();
    }
    if (!current.trimmed().isEmpty() || pieces.isEmpty()) pieces.append(current);
    return pieces;
}

}  // namespace zoda
