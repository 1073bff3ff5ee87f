#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTemporaryDir;

namespace zoda {

namespace plugins {
class WebViewController;
}

class EmptyStateView;

// One saved page, shown from its HTML file in a web view of its own. The copy comes from
// another site, so the view runs none of its scripts and makes no requests: what it shows is
// what the file carries (its styles and images are inline).
class FossilViewerScreen : public QWidget {
    Q_OBJECT
public:
    FossilViewerScreen(QString title, std::optional<QString> htmlPath, std::optional<QString> url,
                       QWidget* parent = nullptr);
    ~FossilViewerScreen() override;

    // Larger documents are shown from their file rather than handed over in memory, which the
    // engine caps.
    static constexpr qint64 kMaxInlineBytes = 1024 * 1024;

    bool isLoading() const { return loading_; }
    bool hasError() const { return error_; }
    // The view's controller once the page is shown; nullptr before, and on an error.
    plugins::WebViewController* controller() const { return controller_; }
    EmptyStateView* errorView() const { return errorView_; }

signals:
    // The file was read (or found missing) and the body shows its outcome.
    void contentReady();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _loadHtmlContent();
    void showPage(const QByteArray& html);
    // Lets the view load document only; links the user clicks open in a browser tab.
    void keepOffline(plugins::WebViewController* controller, const QUrl& document);
    // The addresses the copy's links lead to, read once it is shown.
    QCoro::Task<> collectLinks();
    // An http or https address that the copy links to in a new tab of the browser; any
    // other, nowhere.
    void openInTab(const QUrl& url);
    QCoro::Task<> openLink(QUrl url);

    QString title_;
    std::optional<QString> htmlPath_;
    std::optional<QString> url_;
    bool loading_ = true;
    bool error_ = false;
    QLabel* titleLine_ = nullptr;
    QLabel* urlLine_ = nullptr;
    QStackedWidget* body_ = nullptr;
    EmptyStateView* errorView_ = nullptr;
    QWidget* noContent_ = nullptr;
    QPointer<plugins::WebViewController> controller_;
    std::unique_ptr<QTemporaryDir> copyDir_;
    QSet<QUrl> links_;
    bool linksRead_ = false;
};

}  // namespace zoda
