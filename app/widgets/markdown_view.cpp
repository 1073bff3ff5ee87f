#include "markdown_view.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/config/zoda_theme.h"
#include "app/platform/async.h"
#include "app/platform/network_image.h"

namespace zoda {

namespace {

// The band code stands on: about 1.8:1 against the assistant's bubble.
constexpr QColor kCodeBand = argbColor(0xFF30406C);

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

// Inline HTML in an answer. The Markdown is read with HTML off, because Qt's reader sends
// everything after a tag without its closing pair (<br>, <img>, an unclosed <b>) into HTML that
// is never shown. The tags are then read here from the shown text of each block, outside code:
// pairs of a few known tags format what they hold, <br> and <hr> break the line, every other
// tag is dropped; nothing an answer writes can hide the text after it.
struct HtmlTag {
    int position;
    int length;
    QString name;  // lower case
    bool closing;
    QString href;  // of <a>
};

const QRegularExpression& htmlTagPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("<!--.*?-->|<![A-Za-z\\[][^>]*>|<\\?.*?\\?>|"
                       "<(/?)([A-Za-z][A-Za-z0-9-]*)((?:\\s+[A-Za-z_:][A-Za-z0-9_.:-]*"
                       "(?:\\s*=\\s*(?:[^\\s\"'=<>`]+|'[^']*'|\"[^\"]*\"))?)*)\\s*/?>"));
    return pattern;
}

bool isVoidTag(const QString& name) {
    static const QStringList names = {
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
        QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
        QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
        QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),   QStringLiteral("keygen")};
    return names.contains(name);
}

// The format a known pair gives what it holds; false for a tag that is only dropped.
bool pairFormat(const HtmlTag& tag, QTextCharFormat* format) {
    const QString& n = tag.name;
    if (n == u"b" || n == u"strong") {
        format->setFontWeight(QFont::Bold);
    } else if (n == u"i" || n == u"em" || n == u"cite" || n == u"var" || n == u"dfn") {
        format->setFontItalic(true);
    } else if (n == u"u" || n == u"ins") {
        format->setFontUnderline(true);
    } else if (n == u"s" || n == u"del" || n == u"strike") {
        format->setFontStrikeOut(true);
    } else if (n == u"code" || n == u"kbd" || n == u"samp" || n == u"tt") {
        format->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont),
                        QTextCharFormat::FontPropertiesSpecifiedOnly);
        format->setFontFixedPitch(true);
    } else if (n == u"sub") {
        format->setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (n == u"sup") {
        format->setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (n == u"a" && MarkdownView::isOpenableLink(QUrl(tag.href))) {
        format->setAnchor(true);
        format->setAnchorHref(tag.href);
        format->setForeground(ZODATheme::aiGradientEnd);
    } else {
        return false;
    }
    return true;
}

QString hrefOf(const QString& attributes) {
    static const QRegularExpression href(
        QStringLiteral("(?:^|\\s)href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = href.match(attributes);
    if (!m.hasMatch()) return QString();
    for (int i = 1; i <= 3; ++i) {
        if (m.capturedStart(i) >= 0) return m.captured(i);
    }
    return QString();
}

// The tags of one block, outside code spans, in order.
QList<HtmlTag> tagsOf(const QTextBlock& block) {
    QList<HtmlTag> tags;
    const QString text = block.text();
    if (!text.contains(u'<')) return tags;
    QList<QPair<int, int>> code;  // ranges in the block, end exclusive
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().fontFixedPitch())
            code.append({fragment.position() - block.position(),
                         fragment.position() - block.position() + fragment.length()});
    }
    const auto inCode = [&code](int from, int to) {
        return std::any_of(code.begin(), code.end(), [&](const QPair<int, int>& r) {
            return from < r.second && to > r.first;
        });
    };
    auto matches = htmlTagPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        const int from = int(m.capturedStart());
        const int length = int(m.capturedLength());
        if (inCode(from, from + length)) continue;
        HtmlTag tag{from, length, m.captured(2).toLower(), !m.captured(1).isEmpty(), QString()};
        if (tag.name == u"a" && !tag.closing) tag.href = hrefOf(m.captured(3));
        tags.append(tag);
    }
    return tags;
}

void applyInlineHtml(QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage)) continue;
        const QList<HtmlTag> tags = tagsOf(block);
        if (tags.isEmpty()) continue;
        // Pair the tags: a closing tag closes the nearest opened one of its name; tags left
        // open or closing nothing are only dropped.
        QList<int> open;
        for (int i = 0; i < tags.size(); ++i) {
            const HtmlTag& tag = tags.at(i);
            if (tag.name.isEmpty() || isVoidTag(tag.name)) continue;
            if (!tag.closing) {
                open.append(i);
                continue;
            }
            for (int j = int(open.size()) - 1; j >= 0; --j) {
                const HtmlTag& opening = tags.at(open.at(j));
                if (opening.name != tag.name) continue;
                QTextCharFormat format;
                if (pairFormat(opening, &format)) {
                    QTextCursor cursor(document);
                    cursor.setPosition(block.position() + opening.position + opening.length);
                    cursor.setPosition(block.position() + tag.position, QTextCursor::KeepAnchor);
                    cursor.mergeCharFormat(format);
                }
                open.resize(j);
                break;
            }
        }
        // Last first, so that the earlier positions hold.
        for (auto it = tags.crbegin(); it != tags.crend(); ++it) {
            QTextCursor cursor(document);
            cursor.setPosition(block.position() + it->position);
            cursor.setPosition(block.position() + it->position + it->length,
                               QTextCursor::KeepAnchor);
            if (!it->closing && (it->name == u"br" || it->name == u"hr"))
                cursor.insertText(QString(QChar::LineSeparator));
            else
                cursor.removeSelectedText();
        }
    }
}

bool isCode(const QTextBlock& block) {
    return block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
}

// Space between paragraphs, lists, headings and code, and none inside a table cell or a code
// block. Qt's reader gives paragraphs a margin from the default font's point size, none when
// the font is sized in pixels, and the first cell of a table the margin of the text before it.
// Code is set apart on its own band, clearly lighter than the bubble, and wraps like the prose.
void spaceBlocks(QTextDocument* document, int gap) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const QTextBlock next = block.next();
        int top = 0;
        int bottom = next.isValid() ? gap : 0;
        if (QTextCursor(block).currentTable()) {
            bottom = 0;
        } else if (isCode(block)) {
            format.setNonBreakableLines(false);
            format.setBackground(kCodeBand);
            format.setLeftMargin(6);
            format.setRightMargin(6);
            if (isCode(next)) bottom = 0;
        } else if (block.textList()) {
            // Items of one list close together; the list apart from what follows.
            if (next.isValid() && next.textList() == block.textList()) bottom = gap / 3;
        } else if (format.headingLevel() > 0 && block != document->begin()) {
            top = gap / 2;
        }
        format.setTopMargin(top);
        format.setBottomMargin(bottom);
        QTextCursor(block).setBlockFormat(format);
    }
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
    document->setMarkdown(markdown,
                          QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                          QTextDocument::MarkdownNoHTML));
    applyInlineHtml(document);

    spaceBlocks(document, fontMetrics().lineSpacing() * 2 / 3);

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
    const QImage image = co_await webimage::fetch(url, kImageBox);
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

QSize MarkdownPart::minimumSizeHint() const {
    return QSize(32, fontMetrics().height());
}

void MarkdownPart::paintEvent(QPaintEvent* event) {
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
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
        connect(part, &QTextBrowser::anchorClicked, this,
                [this](const QUrl& url) { emit linkActivated(url.toString()); });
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
