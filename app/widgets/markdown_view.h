#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>
#include <functional>

namespace zoda {

// Markdown shown through QTextDocument's own reader, selectable, its links handed to onLink.
// Only web links (http, https) are handed on: an answer cannot send the browser to a local
// file or run a script by a link.
class MarkdownView : public QLabel {
    Q_OBJECT
public:
    explicit MarkdownView(const QString& markdown, QWidget* parent = nullptr);

    void setOnLink(std::function<void(const QUrl&)> onLink) { onLink_ = std::move(onLink); }
    static bool isOpenableLink(const QUrl& url);

private:
    std::function<void(const QUrl&)> onLink_;
};

}  // namespace zoda
