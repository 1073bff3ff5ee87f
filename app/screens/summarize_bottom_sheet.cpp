/*
 * A sheet that reads the current tab's text and metadata, asks GroqService for a summary and shows
 * it as markdown. The body is a stack of three pages, loading, error and a scrolling summary,
 * added in that order. showLoading, showSummary and showError switch between them, toggle the
 * action row and, once a result is in, emit settled. The sheet uses height-for-width: fixed rows
 * plus the summary's height at the given width, at least leastHeight and at most a share of the
 * window. Retry runs the summary again, Copy puts the text on the clipboard, and Open Chat closes
 * the sheet and pushes "/ai".
 */
#include "summarize_bottom_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "app/services/browser_tools.h"
#include "app/services/groq_service.h"
#include "app/widgets/markdown_view.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

namespace {

// A surface-coloured button with an 18 px icon in the primary text colour, looked up by name.
QPushButton* actionButton(const char16_t* icon, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(icons::icon(icons::codePoint(icon), ZODATheme::primaryText, 18),
                                   text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 12px;"
                       " padding: 10px 18px; }")
            .arg(ZODATheme::secondSurface.name(), ZODATheme::primaryText.name()));
    return button;
}

}  // namespace

SummarizeBottomSheet::SummarizeBottomSheet(QPointer<BrowserProvider> browser, QWidget* parent)
    : QWidget(parent), browser_(std::move(browser)) {
    setObjectName(QStringLiteral("summarizeSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    // The header.
    auto* header = new QHBoxLayout();
    auto* badge = new QLabel(QStringLiteral("🎓"), this);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(icons::emojiFont(18));
    badge->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1,"
                       " stop:1 %2); border-radius: 10px;")
            .arg(ZODATheme::brandNavy.name(), ZODATheme::aiGradientEnd.name()));
    header->addWidget(badge);
    auto* title = new QLabel(QStringLiteral("Page Summary"), this);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;")
                             .arg(ZODATheme::primaryText.name()));
    header->addWidget(title);
    header->addStretch(1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("summaryClose"));
    close_->setFont(icons::iconFont(22));
    close_->setText(icons::iconText(icons::codePoint(u"close")));
    close_->setAutoRaise(true);
    close_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::primaryText.name()));
    connect(close_, &QToolButton::clicked, this, [this] { closeOverlay(this); });
    header->addWidget(close_);
    column->addLayout(header);
    // Kept so heightForWidth can ask the header row for its height.
    header_ = header;

    divider_ = hairlineDivider(this);
    column->addWidget(divider_);

    body_ = new QStackedWidget(this);
    loading_ = new QWidget(body_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new CircularProgressIndicator(loading_), 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(QStringLiteral("Summarizing page..."), loading_);
    loadingText->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    body_->addWidget(loading_);

    errorPage_ = new QWidget(body_);
    auto* errorColumn = new QVBoxLayout(errorPage_);
    errorColumn->addStretch(1);
    auto* errorIcon = new QLabel(icons::iconText(icons::codePoint(u"error_outline")), errorPage_);
    errorIcon->setFont(icons::iconFont(40));
    errorIcon->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::errorRed.name()));
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    errorText_ = new QLabel(errorPage_);
    errorText_->setObjectName(QStringLiteral("summaryError"));
    // Plain text, so an error message containing markup is shown as written.
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::primaryText.name()));
    errorColumn->addWidget(errorText_);
    retry_ = actionButton(u"refresh", QStringLiteral("Retry"), errorPage_);
    retry_->setObjectName(QStringLiteral("summaryRetry"));
    // Retry first returns to the loading page, clearing the error and hiding the actions, then
    // runs the whole summary again.
    connect(retry_, &QPushButton::clicked, this, [this] {
        showLoading();
        startWithoutWaiting(_summarizePage());
    });
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    body_->addWidget(errorPage_);

    auto* scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent; setWidget makes the scroll area its owner.
    summaryPage_ = new QWidget();
    summaryPage_->setAutoFillBackground(false);
    summaryLayout_ = new QVBoxLayout(summaryPage_);
    summaryLayout_->setContentsMargins(0, 0, 0, 0);
    summaryView_ = new MarkdownView(QString(), summaryPage_);
    summaryView_->setObjectName(QStringLiteral("summaryText"));
    summaryLayout_->addWidget(summaryView_);
    // The stretch keeps a short summary at the top of the page.
    summaryLayout_->addStretch(1);
    // The text lays itself out in pieces over a few turns; the sheet grows with it.
    summaryView_->installEventFilter(this);
    connect(summaryView_, &MarkdownView::rendered, this, [this] { updateGeometry(); });
    scroll->setWidget(summaryPage_);
    body_->addWidget(scroll);
    column->addWidget(body_, 1);

    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("summaryActions"));
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    copy_ = actionButton(u"content_copy", QStringLiteral("Copy"), actions_);
    copy_->setObjectName(QStringLiteral("summaryCopy"));
    connect(copy_, &QPushButton::clicked, this, [this] { copySummary(); });
    openChat_ = actionButton(u"chat", QStringLiteral("Open Chat"), actions_);
    openChat_->setObjectName(QStringLiteral("summaryOpenChat"));
    connect(openChat_, &QPushButton::clicked, this, [this] { openChat(); });
    actionRow->addWidget(copy_, 1);
    actionRow->addWidget(openChat_, 1);
    actions_->hide();
    column->addWidget(actions_);

    QSizePolicy policy = sizePolicy();
    // Height-for-width on the sheet's own policy makes its parent layout ask heightForWidth
    // instead of using a fixed hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The sheet opens on the loading page and starts summarizing at once.
    showLoading();
    startWithoutWaiting(_summarizePage());
}

int SummarizeBottomSheet::heightForWidth(int width) const {
    // For example, with these margins (16 top, 20 bottom) and spacing 12, the fixed part is 16 +
    // header + 12 + divider + 12 + 20.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // As its layout would give them: a hint no smaller than the minimum.
    const auto rowHeight = [](const QWidget* w) {
        return w->sizeHint().expandedTo(w->minimumSize()).height();
    };
    int height = margins.top() + header_->sizeHint().height() + spacing + rowHeight(divider_) +
                 spacing + margins.bottom();
    // The action row counts only while visible, adding one more spacing.
    if (!actions_->isHidden()) height += spacing + rowHeight(actions_);
    // A summary as long as its text at this width; the progress and the error take what they
    // need within the least height.
    if (body_->currentIndex() == kSummaryPage && summaryPage_->hasHeightForWidth())
        height += summaryPage_->heightForWidth(width - margins.left() - margins.right());
    height = qMax(height, leastHeight);
    // Never more than its share of the window, however long the summary: the rest scrolls.
    if (const QWidget* top = window(); top && top != this)
        height = qMin(height, int(top->height() * maxHeightShare));
    return height;
}

QSize SummarizeBottomSheet::sizeHint() const {
    // Width from the layout's own hint, height computed for that width.
    const int width = QWidget::sizeHint().width();
    return QSize(width, heightForWidth(width));
}

bool SummarizeBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == summaryView_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    // The event is only observed, never consumed.
    return QWidget::eventFilter(watched, event);
}

void SummarizeBottomSheet::showLoading() {
    isLoading_ = true;
    // Only the error is cleared; the last summary text is kept, but the actions are hidden.
    error_.reset();
    body_->setCurrentWidget(loading_);
    actions_->hide();
}

void SummarizeBottomSheet::showSummary(const QString& summary) {
    isLoading_ = false;
    summary_ = summary;
    error_.reset();
    summaryView_->setText(summary);
    body_->setCurrentIndex(kSummaryPage);
    // An empty summary shows an empty page with no Copy or Open Chat.
    actions_->setVisible(!summary.isEmpty());
    updateGeometry();
    // settled follows a summary or an error, never the loading state.
    emit settled();
}

void SummarizeBottomSheet::showError(const QString& error) {
    isLoading_ = false;
    error_ = error;
    errorText_->setText(error);
    body_->setCurrentWidget(errorPage_);
    actions_->hide();
    updateGeometry();
    emit settled();
}

QCoro::Task<> SummarizeBottomSheet::_summarizePage() {
    try {
        // No provider, no current tab or a tab without a controller all end in "No page loaded".
        const std::optional<TabModel> tab = browser_ ? browser_->currentTab() : std::nullopt;
        if (!tab || !tab->controller) {
            showError(QStringLiteral("No page loaded"));
            co_return;
        }
        BrowserTools tools(tab->controller);
        // Text and metadata are read one after the other; the metadata is read even when the text
        // failed, and the check comes after both.
        const BrowserToolResult text = co_await tools.getPageText();
        const PageMetadata metadata = co_await tools.getPageMetadata();
        if (!text.isSuccess || !text.data) {
            showError(QStringLiteral("Could not read page content"));
            co_return;
        }
        const QString content = *text.data;
        const GroqResponse response =
            co_await GroqService::instance().summarizePage(content, metadata.title, metadata.url);
        // A summary finished after the sheet closed is shown nowhere.
        if (!response.isSuccess || !response.content) {
            // The service's own message is used when it gives one; otherwise the generic one.
            showError(response.message.value_or(QStringLiteral("Failed to summarize page")));
        } else {
            showSummary(*response.content);
        }
    } catch (const std::exception& e) {
        // The exception's what() text is read as UTF-8 and shown after "Error: ".
        showError(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

void SummarizeBottomSheet::copySummary() {
    // Before any summary has arrived, nothing is copied and no snack bar appears.
    if (!summary_) return;
    QApplication::clipboard()->setText(*summary_);
    showSnackBar(this, QStringLiteral("Summary copied to clipboard"), 4000);
}

void SummarizeBottomSheet::openChat() {
    // The navigator is looked up before the sheet is closed, so the push does not depend on the
    // closed sheet.
    Navigator* navigator = Navigator::of(this);
    closeOverlay(this);
    if (navigator) navigator->pushNamed(QStringLiteral("/ai"));
}

}  // namespace zoda
