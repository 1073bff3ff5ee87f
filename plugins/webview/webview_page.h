#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <functional>

class QEventLoop;
class QWidget;

namespace zoda::plugins {

class PageDialog;

// The page of one view. Its navigations are put to the filter, and it remembers how the last
// accepted main-frame navigation was started, so a finished reload can be told from a new visit.
//
// Its JavaScript dialogs (alert, confirm, prompt) are drawn over its own view only: the rest of
// the window stays usable, so the user can switch tabs, close this one or quit while one is
// open. From the page's second dialog on, the dialog offers to stop the page's dialogs.
//
// The engine's pages all wait while one page's dialog call waits (it runs none of their work
// in that wait), so an alert, which has nothing to answer, does not wait: the call returns at
// once and the alert stays over the view until its OK. Only confirm and prompt wait, one at a
// time in the whole program.
class WebViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers whether a navigation may proceed.
    using NavigationFilter =
        std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    explicit WebViewPage(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~WebViewPage() override;

    static bool isDataUrl(const QUrl& url);
    // Whether object is one of the dialogs or questions drawn over a page's view.
    static bool isDialog(const QObject* object);
    // Where a page's file picker opens: the user's downloads folder (XDG_DOWNLOAD_DIR, else
    // the desktop's), never the documents folder that holds the browser's own files.
    static QString fileChooserFolder();

    void setNavigationFilter(NavigationFilter filter) { filter_ = std::move(filter); }
    NavigationType lastMainFrameNavigationType() const { return lastMainFrameNavigationType_; }

    // Whether one of the page's dialogs is open: the engine waits inside it for the answer.
    bool isShowingDialog() const { return dialogLoop_ != nullptr; }
    // While no widget shows the view, no dialog can be answered: a new one is dismissed at once.
    void setShownInAHost(bool shown) { shownInAHost_ = shown; }
    // Dismisses the dialog open now, if any (answered with cancel).
    void dismissDialog();
    // The page's tab is closing: its dialog is dismissed and no other opens.
    void closeDialogs() {
        closing_ = true;
        dismissDialog();
    }
    // The view goes while a dialog of its page is open: the dialog is answered with cancel,
    // and view (this page's view) is deleted once the engine's call has returned.
    void deleteViewAfterDialog(QWidget* view);
    // Asks the user whether url, of a scheme no page shows, may open the desktop's program for
    // it; opens it on their yes. Nothing waits for the answer.
    void askToOpenExternally(const QUrl& url);
    // Dialogs shown since the page's last main-frame load began, and whether the user stopped
    // them.
    int dialogCount() const { return dialogCount_; }
    bool dialogsStopped() const { return dialogsStopped_; }

signals:
    void consoleMessageWritten(const QString& message);
    // A dialog of the page is on its view (for whoever waits to answer it).
    void dialogShown();
    // The engine waits in a question of the page for the user's answer, and no longer.
    void answerWaitStarted();
    void answerWaitEnded();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceId) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    enum class DialogKind { alert, confirm, prompt };
    // Shows one dialog over the view and waits for the user, the view's end or the program's;
    // true for OK.
    // The first line of a dialog of origin's page.
    static QString heading(const QUrl& origin);
    bool runDialog(DialogKind kind, const QUrl& origin, const QString& message,
                   const QString& defaultValue, QString* result);

    NavigationFilter filter_;
    NavigationType lastMainFrameNavigationType_ = NavigationTypeOther;
    int dialogCount_ = 0;
    bool dialogsStopped_ = false;
    bool shownInAHost_ = true;
    bool closing_ = false;
    QEventLoop* dialogLoop_ = nullptr;
    QPointer<PageDialog> dialog_;
    QPointer<PageDialog> launchQuestion_;
    // The page's alert shown now (alerts do not wait for their OK).
    QPointer<PageDialog> notice_;
    QPointer<QWidget> orphanedView_;
};

}  // namespace zoda::plugins
