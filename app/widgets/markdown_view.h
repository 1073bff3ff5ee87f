#pragma once

#include <qcoro/qcorotask.h>

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QTextDocument;
class QThread;
class QVBoxLayout;

namespace zoda {

// One bounded piece of an answer: Markdown in its own text document, selectable, sized to its
// text. The document opens nothing by itself: an image is drawn only when it was fetched
// from the web; every other image shows its alt text.
class MarkdownPart : public QTextBrowser {
    Q_OBJECT
public:
    // Images of one answer that are fetched at most; the others show their alt text.
    static constexpr int kMaxImages = 16;
    static constexpr QSize kImageBox{480, 480};
    // A width the text is likely shown at, for its first layout.
    static constexpr int kLikelyWidth = 640;

    // A piece's document made on any thread, with its size at one width measured there. Whoever
    // holds it last deletes the document: the part it is given to, or the one who made it.
    struct Prepared {
        QTextDocument* document = nullptr;
        int naturalWidth = 0;
        int width = 0;  // the width height was measured at
        int height = 0;
    };
    // The document of markdown in font, for the thread given; paragraphs gap apart.
    static Prepared prepare(const QString& markdown, const QFont& font, int gap, int width,
                            QThread* thread);

    // A piece shown at once.
    explicit MarkdownPart(const QString& markdown, int* imageBudget, QWidget* parent = nullptr);
    // A piece made elsewhere. Until it is first painted (scrolled into view) it stands at the
    // height measured there; only then is it laid out here.
    MarkdownPart(Prepared prepared, int* imageBudget, QWidget* parent = nullptr);

    // The piece's text, shown or not yet.
    QTextDocument* content() const { return content_; }
    // Laid out and painted here at least once.
    bool isShown() const { return shown_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Web images still on their way.
    int pendingImages() const { return pendingImages_; }

signals:
    void imagesSettled();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void adopt(int* imageBudget);
    void showContent();
    void fontChanged();
    QCoro::Task<> load(QUrl url);
    void sizeChanged();

    QTextDocument* content_ = nullptr;
    bool shown_ = false;
    // The height measured at measuredWidth_ while the piece is not shown; 0: none.
    int measuredWidth_ = 0;
    int measuredHeight_ = 0;
    int naturalWidth_ = 0;
    QFont measuredIn_;  // the font naturalWidth_ and measuredHeight_ hold for
    int pendingImages_ = 0;
    mutable QHash<int, int> heights_;  // height for each width asked
};

// Markdown shown through Qt's text documents, selectable, its links handed to onLink. Only web
// links (http, https) are handed on: an answer cannot send the browser to a local file or run
// a script by a link. A long text is cut into pieces at block boundaries: the first is laid out
// at once, the others are read and measured on worker threads and laid out on the UI thread
// only when they are scrolled into view, so no turn blocks the window for long.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    // About how many characters one piece holds: the first one, shown at once, and each of the
    // others (fewer widgets to place; each is laid out only when scrolled to).
    static constexpr int kPieceChars = 4096;
    static constexpr int kLaterPieceChars = 4 * kPieceChars;
    // How long one turn of the event loop may spend on laying out pieces.
    static constexpr int kTurnBudgetMs = 20;

    explicit MarkdownView(const QString& markdown, QWidget* parent = nullptr);

    ~MarkdownView() override;

    void setText(const QString& markdown);
    QString text() const { return markdown_; }
    // Every piece is laid out.
    bool isRendered() const { return next_ >= pieces_.size(); }
    QList<MarkdownPart*> parts() const { return parts_; }
    // The shown text of every piece laid out so far, as plain text.
    QString renderedText() const;

    void setOnLink(std::function<void(const QUrl&)> onLink) { onLink_ = std::move(onLink); }
    static bool isOpenableLink(const QUrl& url);
    // The Markdown cut at blank lines outside fenced code, each piece about pieceChars long;
    // a fence cut in two is closed and opened again, an overlong line is cut where it must.
    static QStringList splitMarkdown(const QString& markdown, int pieceChars);

signals:
    // A link of the text was activated (clicked or chosen with the keyboard).
    void linkActivated(const QString& link);
    // The last piece is laid out.
    void rendered();

private:
    struct Mailbox;
    void prepareRest();
    void takePrepared();
    void addPart(MarkdownPart* part);
    void dropPreparing();

    QString markdown_;
    QStringList pieces_;
    int next_ = 0;
    int imageBudget_ = MarkdownPart::kMaxImages;
    QList<MarkdownPart*> parts_;
    QVBoxLayout* column_ = nullptr;
    QTimer more_;
    QTimer take_;
    // What the workers hand over; shared with them.
    std::shared_ptr<Mailbox> mailbox_;
    std::function<void(const QUrl&)> onLink_;
};

}  // namespace zoda
