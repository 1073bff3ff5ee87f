#include "markdown_view.h"

#include "app/config/zoda_theme.h"

namespace zoda {

MarkdownView::MarkdownView(const QString& markdown, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("markdownView"));
    setTextFormat(Qt::MarkdownText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ZODATheme::primaryText);
    p.setColor(QPalette::Text, ZODATheme::primaryText);
    p.setColor(QPalette::Link, ZODATheme::aiGradientEnd);
    setPalette(p);
    setText(markdown);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        if (onLink_ && isOpenableLink(url)) onLink_(url);
    });
}

bool MarkdownView::isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace zoda
