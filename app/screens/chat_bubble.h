#pragma once

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "app/models/chat_message.h"

class QLabel;

namespace zoda {

class MarkdownView;
namespace webimage {
class Download;
}

// A generated image, fetched from its URL: a placeholder with a spinner and the share loaded
// while it comes, an error placeholder when it cannot be had, then the picture cropped to fill.
class ChatImageView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };
    static constexpr QSize placeholderSize{300, 200};
    static constexpr QSize imageSize{300, 300};

    explicit ChatImageView(const QUrl& url, QWidget* parent = nullptr);
    ~ChatImageView() override;
    State state() const { return state_; }
    QString statusText() const;

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fail();
    void showImage(const QImage& image);

    State state_ = State::loading;
    QPixmap pixmap_;
    QLabel* status_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* icon_ = nullptr;
    webimage::Download* download_ = nullptr;
};

// One message of the chat: the user's on the right in the accent gradient, the assistant's on
// the left, dark, red-bordered for an error; an error header, the image, then the text.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    explicit ChatBubble(const ChatMessage& message, QWidget* parent = nullptr);

    // Widest the bubble may be (85 % of the screen's width).
    void setMaxBubbleWidth(int width);
    void setOnLink(std::function<void(const QUrl&)> onLink);
    quint64 localKey() const { return localKey_; }
    QWidget* card() const { return card_; }
    MarkdownView* markdown() const { return markdown_; }
    QLabel* plainText() const { return plain_; }
    ChatImageView* image() const { return image_; }

private:
    quint64 localKey_;
    QWidget* card_ = nullptr;
    MarkdownView* markdown_ = nullptr;
    QLabel* plain_ = nullptr;
    ChatImageView* image_ = nullptr;
};

}  // namespace zoda
