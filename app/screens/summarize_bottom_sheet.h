#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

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

signals:
    // A run of _summarizePage ended, with a summary or an error.
    void settled();

private:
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
