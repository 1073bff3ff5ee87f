#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class BrowserProvider;
class MarkdownView;

// The summary of the current tab's page, made by the Groq service and shown as Markdown, with
// "Copy" and "Open Chat". Opened from the browser screen's AI button as a bottom sheet.
class SummarizeBottomSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxHeightShare = 0.7;
    // Room for the progress or an error, and the least a summary opens at.
    static constexpr int leastHeight = 260;

    explicit SummarizeBottomSheet(QPointer<BrowserProvider> browser, QWidget* parent = nullptr);

    bool isLoading() const { return isLoading_; }
    std::optional<QString> summary() const { return summary_; }
    std::optional<QString> error() const { return error_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* openChatButton() const { return openChat_; }
    QToolButton* closeButton() const { return close_; }
    MarkdownView* summaryView() const { return summaryView_; }
    QWidget* actionRow() const { return actions_; }

    // As high as the summary needs at width, up to maxHeightShare of the window's height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A run of _summarizePage ended, with a summary or an error.
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kSummaryPage = 2;

    QCoro::Task<> _summarizePage();
    void showSummary(const QString& summary);
    void showError(const QString& error);
    void showLoading();
    void copySummary();
    void openChat();

    QPointer<BrowserProvider> browser_;
    bool isLoading_ = true;
    std::optional<QString> summary_;
    std::optional<QString> error_;

    QHBoxLayout* header_ = nullptr;
    QWidget* divider_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* summaryPage_ = nullptr;
    QVBoxLayout* summaryLayout_ = nullptr;
    MarkdownView* summaryView_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* openChat_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace zoda
