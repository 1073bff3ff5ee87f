#pragma once

#include <qcoro/qcorotask.h>

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "plugins/webview/webview_channel.h"

namespace zoda {

struct BrowserToolResult {
    bool isSuccess = false;
    std::optional<QString> data;

    static BrowserToolResult success(QString data) { return {true, std::move(data)}; }
    static BrowserToolResult failure() { return {false, std::nullopt}; }
};

struct PageMetadata {
    QString url;
    QString title;
    std::optional<QString> description;
    std::optional<QString> author;
    QStringList keywords;

    // One line per item, each ending with a line feed.
    QString toString() const;
};

// Reads the page of one web view for the assistant: its visible text and a few facts. Made
// for each request around the tab's controller. A page that throws, hangs or answers with
// something that is not text gives the fall-back results; nothing here raises. All reads of
// one reader share one deadline (ZODA_PAGE_READ_TIMEOUT_MS), started by the first.
class BrowserTools {
public:
    static constexpr int maxTextLength = 10000;
    static inline const QString truncationMarker = QStringLiteral("\n\n[Content truncated...]");

    explicit BrowserTools(QPointer<plugins::WebViewController> controller)
        : controller_(std::move(controller)) {}

    QCoro::Task<BrowserToolResult> getPageText();
    QCoro::Task<PageMetadata> getPageMetadata();

    // The keywords of a meta element's content: split at commas, trimmed, empty ones dropped.
    static QStringList splitKeywords(const QString& content);

private:
    qint64 remainingMs();

    QPointer<plugins::WebViewController> controller_;
    QDeadlineTimer deadline_{QDeadlineTimer::Forever};
};

}  // namespace zoda
