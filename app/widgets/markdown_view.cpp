#include "markdown_view.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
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

MarkdownPart::Prepared MarkdownPart::prepare(const QString& markdown, const QFont& font, int gap,
                                             int width, QThread* thread) {
    auto* document = new AnswerDocument();
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    // A long word or code line wraps at the bubble's edge instead of running past it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    document->setMarkdown(markdown,
                          QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                          QTextDocument::MarkdownNoHTML));
    applyInlineHtml(document);
    spaceBlocks(document, gap);
    // Only web images may be fetched (the answer's budget is counted where it is shown).
    for (const ImageAt& image : imagesOf(document)) {
        if (!webimage::isWebUrl(QUrl(image.format.name()))) replaceWithAltText(document, image);
    }
    Prepared prepared;
    prepared.naturalWidth = int(std::ceil(document->idealWidth()));
    if (width > 0) {
        document->setTextWidth(width);
        prepared.width = width;
        prepared.height = int(std::ceil(document->size().height()));
    }
    if (document->thread() != thread) document->moveToThread(thread);
    prepared.document = document;
    return prepared;
}

MarkdownPart::MarkdownPart(const QString& markdown, int* imageBudget, QWidget* parent)
    : QTextBrowser(parent) {
    const Prepared prepared =
        prepare(markdown, font(), fontMetrics().lineSpacing() * 2 / 3, 0, thread());
    content_ = prepared.document;
    naturalWidth_ = prepared.naturalWidth;
    adopt(imageBudget);
    // The editor lays the text out at its own width at once: a likely one, not a narrow default.
    resize(std::clamp(naturalWidth_ + 2, 32, kLikelyWidth), height());
    showContent();
}

MarkdownPart::MarkdownPart(Prepared prepared, int* imageBudget, QWidget* parent)
    : QTextBrowser(parent),
      content_(prepared.document),
      measuredWidth_(prepared.width),
      measuredHeight_(prepared.height),
      naturalWidth_(prepared.naturalWidth) {
    adopt(imageBudget);
}

void MarkdownPart::adopt(int* imageBudget) {
    // A child, so that it goes after the editor that shows it.
    content_->setParent(this);
    measuredIn_ = content_->defaultFont();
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

    QTextDocument* document = content_;
    QList<QUrl> fetches;
    for (const ImageAt& image : imagesOf(document)) {
        const QUrl url(image.format.name());
        if (fetches.contains(url)) continue;
        if (*imageBudget > 0) {
            fetches.append(url);
            --*imageBudget;
        } else {
            replaceWithAltText(document, image);
            // What was measured no longer holds.
            measuredWidth_ = 0;
        }
    }
    pendingImages_ = int(fetches.size());
    for (const QUrl& url : std::as_const(fetches)) startWithoutWaiting(load(url));
}

void MarkdownPart::showContent() {
    shown_ = true;
    if (content_->defaultFont() != font()) content_->setDefaultFont(font());
    setDocument(content_);
    measuredWidth_ = 0;
    heights_.clear();
}

QCoro::Task<> MarkdownPart::load(QUrl url) {
    const QImage image = co_await webimage::fetch(url, kImageBox);
    QTextDocument* doc = content();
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
    // A piece not shown yet is measured here from now on.
    measuredWidth_ = 0;
    heights_.clear();
    updateGeometry();
}

int MarkdownPart::heightForWidth(int width) const {
    // Layouts ask again and again for the same few widths; each answer costs a layout of the text.
    if (measuredWidth_ > 0) {
        // Not shown yet: as high as measured, or as the same text would be at this width.
        if (width == measuredWidth_ || (width >= naturalWidth_ && measuredWidth_ >= naturalWidth_))
            return measuredHeight_;
        return int(std::ceil(double(measuredHeight_) * measuredWidth_ / std::max(width, 32)));
    }
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    QTextDocument* doc = content();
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

void MarkdownPart::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange) fontChanged();
}

void MarkdownPart::fontChanged() {
    // The font often comes after the first layout (the theme's style sheet, the web font): the
    // text is measured again in it, so that what fit on a line still does.
    if (measuredIn_ == font()) return;
    QTextDocument* doc = content_;
    const QFontMetricsF before(measuredIn_);
    measuredIn_ = font();
    const QFontMetricsF now(font());
    // The editor gives the document it shows the new font; one not shown yet gets it when shown
    // (a new font lays out the whole text again).
    if (shown_) {
        const qreal width = doc->textWidth();
        doc->setTextWidth(-1);
        naturalWidth_ = int(std::ceil(doc->idealWidth()));
        doc->setTextWidth(width);
    } else {
        // Not laid out here yet: as it would about stand in the new font.
        const qreal wider = now.averageCharWidth() / std::max(1.0, before.averageCharWidth());
        naturalWidth_ = int(std::ceil(naturalWidth_ * wider));
        measuredHeight_ = int(
            std::ceil(measuredHeight_ * now.lineSpacing() / std::max(1.0, before.lineSpacing())));
    }
    heights_.clear();
    updateGeometry();
}

void MarkdownPart::paintEvent(QPaintEvent* event) {
    if (!shown_) {
        // Off screen (a bubble's entrance effect draws all of it): nothing to show yet.
        if (visibleRegion().isEmpty()) return;
        // Scrolled into view: laid out here now, at its true height.
        const int before = heightForWidth(width());
        showContent();
        if (heightForWidth(width()) != before) updateGeometry();
    }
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

// The pieces the workers made, by index, until the view takes them in order. The view may go
// first: then the workers stop at their next piece and drop what they made.
struct MarkdownView::Mailbox {
    QMutex mutex;
    QPointer<MarkdownView> view;  // read on the UI thread only
    bool dropped = false;
    bool notified = false;
    QMap<int, MarkdownPart::Prepared> ready;
    std::atomic<int> next{0};
    ~Mailbox() {
        // The view went while a worker still held this: the documents go on their own thread.
        for (const MarkdownPart::Prepared& prepared : std::as_const(ready))
            prepared.document->deleteLater();
    }
};

MarkdownView::MarkdownView(const QString& markdown, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("markdownView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, [this] { prepareRest(); });
    // A timer, not a posted call: the window's own events come between two turns.
    take_.setSingleShot(true);
    take_.setInterval(0);
    connect(&take_, &QTimer::timeout, this, [this] { takePrepared(); });
    connect(this, &MarkdownView::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        if (onLink_ && isOpenableLink(url)) onLink_(url);
    });
    setText(markdown);
}

MarkdownView::~MarkdownView() {
    dropPreparing();
}

void MarkdownView::dropPreparing() {
    more_.stop();
    take_.stop();
    if (!mailbox_) return;
    QMutexLocker lock(&mailbox_->mutex);
    mailbox_->dropped = true;
    for (const MarkdownPart::Prepared& prepared : std::as_const(mailbox_->ready))
        delete prepared.document;
    mailbox_->ready.clear();
    lock.unlock();
    mailbox_.reset();
}

void MarkdownView::setText(const QString& markdown) {
    dropPreparing();
    qDeleteAll(parts_);
    parts_.clear();
    markdown_ = markdown;
    // The pieces after the first in bigger groups; each ends outside code.
    const QStringList small = splitMarkdown(markdown, kPieceChars);
    pieces_ = {small.first()};
    for (qsizetype i = 1; i < small.size(); ++i) {
        if (pieces_.size() == 1 || pieces_.last().size() + small.at(i).size() > kLaterPieceChars)
            pieces_.append(QString());
        pieces_.last() += small.at(i);
    }
    imageBudget_ = MarkdownPart::kMaxImages;
    // The first piece at once: what the view shows first.
    addPart(new MarkdownPart(pieces_.first(), &imageBudget_, this));
    next_ = 1;
    if (next_ < pieces_.size()) {
        // Once the layout has given the view its width.
        more_.start();
        return;
    }
    emit rendered();
}

void MarkdownView::addPart(MarkdownPart* part) {
    connect(part, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { emit linkActivated(url.toString()); });
    column_->addWidget(part);
    parts_.append(part);
    // Shown now, within the turn's time, rather than all at once on a later turn.
    if (isVisible()) part->show();
}

void MarkdownView::prepareRest() {
    // The width the pieces will be shown at: the view's own once the layout placed it.
    const QRect placed = column_->geometry();
    const int width = placed.width() > 0 ? placed.width() : MarkdownPart::kLikelyWidth;
    auto mailbox = std::make_shared<Mailbox>();
    mailbox->view = this;
    mailbox->next = next_;
    mailbox_ = mailbox;
    const QFont font = parts_.first()->font();
    const int gap = parts_.first()->fontMetrics().lineSpacing() * 2 / 3;
    QThread* home = thread();
    const QStringList pieces = pieces_;
    // A few workers, each taking the next piece not taken; the UI thread keeps its core.
    const int workers = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    for (int w = 0; w < workers; ++w) {
        // The future is not kept: the mailbox says when to stop.
        (void)QtConcurrent::run([mailbox, pieces, font, gap, width, home] {
            for (;;) {
                const int index = mailbox->next.fetch_add(1);
                if (index >= pieces.size()) return;
                {
                    QMutexLocker lock(&mailbox->mutex);
                    if (mailbox->dropped) return;
                }
                const MarkdownPart::Prepared prepared =
                    MarkdownPart::prepare(pieces.at(index), font, gap, width, home);
                QMutexLocker lock(&mailbox->mutex);
                if (mailbox->dropped) {
                    prepared.document->deleteLater();
                    return;
                }
                mailbox->ready.insert(index, prepared);
                if (std::exchange(mailbox->notified, true)) continue;
                lock.unlock();
                const std::weak_ptr<Mailbox> weak = mailbox;
                QMetaObject::invokeMethod(
                    qApp,
                    [weak] {
                        if (const std::shared_ptr<Mailbox> box = weak.lock())
                            if (box->view) box->view->take_.start();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void MarkdownView::takePrepared() {
    if (!mailbox_) return;
    QElapsedTimer turn;
    turn.start();
    QMutexLocker lock(&mailbox_->mutex);
    mailbox_->notified = false;
    // In order, as long as the turn has time left; the rest on a later turn.
    while (next_ < pieces_.size() && mailbox_->ready.contains(next_)) {
        const MarkdownPart::Prepared prepared = mailbox_->ready.take(next_);
        lock.unlock();
        addPart(new MarkdownPart(prepared, &imageBudget_, this));
        ++next_;
        if (turn.elapsed() >= kTurnBudgetMs) {
            take_.start();
            return;
        }
        lock.relock();
    }
    lock.unlock();
    if (next_ < pieces_.size()) return;
    mailbox_.reset();
    emit rendered();
}

QString MarkdownView::renderedText() const {
    QStringList texts;
    for (const MarkdownPart* part : parts_) texts << part->content()->toPlainText();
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
