/*
 * Builds one chat message as a widget: a rounded card styled by sender and error state, holding an
 * optional error header, an optional image view and the message text, pushed to the right or the
 * left by a stretch. The image view starts as a placeholder with a spinner and follows a
 * download's progress. It hands the received bytes to an off-thread decode, then either paints the
 * picture or switches to its failed placeholder, emitting stateChanged at each outcome. A user's
 * text goes through a label that sizes itself to its longest line; an assistant's goes through the
 * markdown view, the only part that receives the link callback.
 */
#include "chat_bubble.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/network_image.h"
#include "app/widgets/markdown_view.h"

namespace zoda {

namespace {

// A user's plain text: as wide as its longest line, up to the bubble's width, then wrapped at
// that full width (a word-wrapped label alone would pick a narrow column).
class PlainText : public QLabel {
public:
    using QLabel::QLabel;
    // The hint is the widest line's advance, not the width of the whole text, so a short message
    // gets a narrow bubble and a long one asks for more than the card allows and is wrapped at the
    // card's maximum width.
    QSize sizeHint() const override {
        int natural = 0;
        const QFontMetrics metrics(font());
        for (const QString& line : text().split(u'\n'))
            natural = std::max(natural, metrics.horizontalAdvance(line));
        // The margins are counted twice and 2 px are added, with 4096 as the ceiling; lines of 120
        // and 80 px with no margin give 122 px, and the height then comes from heightForWidth at
        // that width.
        const int width = std::min(natural + 2 * margin() + 2, 4096);
        return QSize(width, heightForWidth(width));
    }
};

// Both senders share a 16 px radius, and the corner under the sender's side is cut to 4 px:
// bottom-right for the user, bottom-left for the assistant.
QString cardStyle(const ChatMessage& message) {
    const QString corners =
        message.isUser ? QStringLiteral("border-radius: 16px; border-bottom-right-radius: 4px;")
                       : QStringLiteral("border-radius: 16px; border-bottom-left-radius: 4px;");
    if (message.isUser) {
        return QStringLiteral(
                   "#bubbleCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                   "stop:0 %1, stop:1 %2); %3 }")
            .arg(ZODATheme::brandNavy.name(), ZODATheme::aiGradientEnd.name(), corners);
    }
    // HexArgb keeps the alpha channel of the theme colour, which name()'s default #RRGGBB form
    // would drop.
    const QColor border = message.isError ? ZODATheme::errorRed : ZODATheme::hairline;
    return QStringLiteral("#bubbleCard { background: %1; border: 1px solid %2; %3 }")
        .arg(ZODATheme::firstSurface.name(), border.name(QColor::HexArgb), corners);
}

}  // namespace

// Builds the placeholder first, so the error icon, spinner and status label exist before any path
// can call fail() or showImage().
ChatImageView::ChatImageView(const QUrl& url, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatImage"));
    setFixedSize(placeholderSize);
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setFont(icons::iconFont(32));
    icon_->setText(icons::iconText(icons::codePoint(u"error_outline")));
    icon_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::errorRed.name()));
    icon_->hide();
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    spinner_ = new CircularProgressIndicator(this);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    status_ = new QLabel(QStringLiteral("Generating image..."), this);
    status_->setObjectName(QStringLiteral("chatImageStatus"));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
    column->addWidget(status_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // A URL that is not a web URL fails at once and no download is made, so stateChanged is
    // emitted before the caller can have connected; such callers only see failed through state().
    if (!webimage::isWebUrl(url)) {
        fail();
        return;
    }
    download_ = new webimage::Download(url, this);
    // The total is checked because an unknown length would divide by zero; 512 of 2048 bytes shows
    // "Generating image... 25%".
    connect(download_, &webimage::Download::progress, this, [this](qint64 received, qint64 total) {
        if (total > 0)
            status_->setText(
                QStringLiteral("Generating image... %1%").arg(int(received * 100 / total)));
    });
    connect(download_, &webimage::Download::finished, this, [this] {
        // The data and the result are read before deleteLater, which only queues the deletion, and
        // the pointer is cleared so nothing reaches the finished download afterwards.
        const QByteArray data = download_->takeData();
        const bool complete = download_->succeeded();
        download_->deleteLater();
        download_ = nullptr;
        // An unsuccessful download and a successful but empty body both end in the failed state
        // without starting a decode.
        if (!complete || data.isEmpty()) {
            fail();
            return;
        }
        // Decoded on a worker; the watcher goes with the view.
        auto* decoding = new QFutureWatcher<QImage>(this);
        // The result is read after deleteLater is called, which is fine because the watcher is
        // only deleted once control returns to the event loop.
        connect(decoding, &QFutureWatcher<QImage>::finished, this, [this, decoding] {
            decoding->deleteLater();
            showImage(decoding->result());
        });
        // Enough to fill the view at twice its size, however it is cropped.
        decoding->setFuture(webimage::decodeOffThread(data, imageSize * 4));
    });
}

// A decode that yields a null image also ends in the failed state.
void ChatImageView::showImage(const QImage& image) {
    if (image.isNull()) {
        fail();
        return;
    }
    pixmap_ = QPixmap::fromImage(image);
    state_ = State::loaded;
    for (QWidget* child : {static_cast<QWidget*>(icon_), spinner_, static_cast<QWidget*>(status_)})
        child->hide();
    // The view grows from the 300×200 placeholder to 300×300 once the picture is in, so the
    // bubble's layout changes height here.
    setFixedSize(imageSize);
    update();
    emit stateChanged();
}

ChatImageView::~ChatImageView() = default;

QString ChatImageView::statusText() const {
    return status_->text();
}

// Keeps the status label visible, now with the failure text, and swaps the spinner for the error
// icon.
void ChatImageView::fail() {
    state_ = State::failed;
    spinner_->hide();
    icon_->show();
    status_->setText(QStringLiteral("Failed to load image"));
    emit stateChanged();
}

void ChatImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 12, 12);
    painter.setClipPath(clip);
    // In the loading and failed states only the rounded background is painted; the icon, spinner
    // and status label are child widgets drawn over it.
    if (state_ != State::loaded) {
        painter.fillRect(rect(), ZODATheme::secondSurface);
        return;
    }
    // Cropped to fill: scaled to cover, centred.
    const QPixmap scaled =
        pixmap_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 600×400 pixmap in the 300×300 view scales to 450×300 and is drawn at x = −75, so equal
    // slices are cut from both sides.
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

// The object name differs by sender; the card alone carries the style sheet from cardStyle.
ChatBubble::ChatBubble(const ChatMessage& message, QWidget* parent)
    : QWidget(parent), localKey_(message.localKey) {
    setObjectName(message.isUser ? QStringLiteral("userBubble")
                                 : QStringLiteral("assistantBubble"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("bubbleCard"));
    // A plain QWidget draws no style sheet background without this attribute, so the gradient and
    // border would not show.
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet(cardStyle(message));
    card_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);

    if (message.isError) {
        auto* header = new QWidget(card_);
        header->setObjectName(QStringLiteral("errorHeader"));
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(icons::iconText(icons::codePoint(u"error_outline")), header);
        icon->setFont(icons::iconFont(16));
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::errorRed.name()));
        auto* label = new QLabel(QStringLiteral("Error"), header);
        label->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg(ZODATheme::errorRed.name()));
        headerRow->addWidget(icon);
        headerRow->addWidget(label);
        headerRow->addStretch(1);
        column->addWidget(header);
    }
    // Children go into the card in a fixed order: error header, image, then text.
    if (message.imageUrl) {
        image_ = new ChatImageView(QUrl(*message.imageUrl), card_);
        column->addWidget(image_);
    }
    if (message.isUser) {
        plain_ = new PlainText(message.content, card_);
        plain_->setObjectName(QStringLiteral("plainText"));
        plain_->setTextFormat(Qt::PlainText);
        plain_->setWordWrap(true);
        plain_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        plain_->setStyleSheet(QStringLiteral("color: white;"));
        column->addWidget(plain_);
    } else {
        markdown_ = new MarkdownView(message.content, card_);
        column->addWidget(markdown_);
    }

    // The stretch before the card pushes a user's bubble to the right; the one after pushes an
    // assistant's to the left.
    if (message.isUser) row->addStretch(1);
    row->addWidget(card_);
    if (!message.isUser) row->addStretch(1);
}

// Only the card is limited; the row's stretch takes the rest, and the user's label wraps inside
// the narrower card.
void ChatBubble::setMaxBubbleWidth(int width) {
    card_->setMaximumWidth(width);
}

// User bubbles have no markdown view, so for them the callback is dropped.
void ChatBubble::setOnLink(std::function<void(const QUrl&)> onLink) {
    if (markdown_) markdown_->setOnLink(std::move(onLink));
}

}  // namespace zoda
