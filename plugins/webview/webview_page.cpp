#include "webview_page.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

#include "plugins/site_name.h"

namespace zoda::plugins {

namespace {

// A page's text is shown in part only: a dialog never grows past its view.
constexpr qsizetype kMaxMessageChars = 1024;
constexpr qsizetype kMaxPromptChars = 4096;
constexpr int kDialogWidth = 460;

// Page questions waiting for their answer now, in all pages. The engine waits inside a page's
// dialog call, so a second page's call would run inside the first one's wait, and the first
// page could go on only once the second was answered: one waits at a time.
int waitingDialogs = 0;

}  // namespace

// One dialog of the page, drawn over its view and covering only that view.
class PageDialog : public QWidget {
public:
    PageDialog(QWidget* view, const QString& heading, const QString& message, bool withInput,
               const QString& defaultValue, bool withCancel, bool offerStop,
               const QString& okLabel = QStringLiteral("OK"))
        : QWidget(view) {
        setObjectName(QStringLiteral("pageDialog"));
        setAttribute(Qt::WA_StyledBackground);
        auto* outer = new QVBoxLayout(this);
        outer->addStretch(1);
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("pageDialogBox"));
        // A set width: a wrapped message then gets the height of all its lines (a box that
        // only has a maximum is laid out by its label's narrower hint, cutting lines off).
        box->setFixedWidth(qMin(kDialogWidth, qMax(200, view->width() - 32)));
        box->setStyleSheet(QStringLiteral(
            "#pageDialogBox { background: #1B2233; border: 1px solid #3A4560; border-radius: 10px; "
            "}"
            " QLabel, QCheckBox { color: #F0F0F0; }"
            " QLineEdit { background: #0F1629; color: #F0F0F0; border: 1px solid #3A4560; padding: "
            "4px; }"
            " QPushButton { color: #F0F0F0; background: #2A3550; border: none; border-radius: 6px;"
            " padding: 6px 16px; } QPushButton:default { background: #FFC140; color: #0D1117; }"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(10);
        auto* title = new QLabel(heading, box);
        title->setObjectName(QStringLiteral("pageDialogOrigin"));
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        auto* text = new QLabel(message.left(kMaxMessageChars), box);
        text->setObjectName(QStringLiteral("pageDialogMessage"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text_ = text;
        column->addWidget(text);
        if (withInput) {
            input_ = new QLineEdit(defaultValue.left(kMaxPromptChars), box);
            input_->setObjectName(QStringLiteral("pageDialogInput"));
            input_->setMaxLength(int(kMaxPromptChars));
            column->addWidget(input_);
        }
        if (offerStop) {
            stop_ = new QCheckBox(QStringLiteral("Don't let this page show more dialogs"), box);
            stop_->setObjectName(QStringLiteral("pageDialogStop"));
            column->addWidget(stop_);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        if (withCancel) {
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), box);
            cancel->setObjectName(QStringLiteral("pageDialogCancel"));
            connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
            buttons->addWidget(cancel);
        }
        ok_ = new QPushButton(okLabel, box);
        ok_->setObjectName(QStringLiteral("pageDialogOk"));
        ok_->setDefault(true);
        connect(ok_, &QPushButton::clicked, this, [this] { finish(true); });
        buttons->addWidget(ok_);
        column->addLayout(buttons);
        outer->addWidget(box, 0, Qt::AlignHCenter);
        outer->addStretch(2);
        view->installEventFilter(this);
        fitMessage();
        setGeometry(view->rect());
        show();
        raise();
        if (input_) {
            input_->setFocus();
            input_->selectAll();
        } else {
            ok_->setFocus();
        }
    }

    std::function<void(bool accepted)> onFinished;
    QString inputText() const { return input_ ? input_->text() : QString(); }
    bool stopRequested() const { return stop_ && stop_->isChecked(); }
    void finish(bool accepted) {
        if (done_) return;
        done_ = true;
        hide();
        if (onFinished) onFinished(accepted);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The page under it stays in sight, dimmed: the dialog belongs to this page.
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            finish(false);
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            finish(true);
        } else {
            QWidget::keyPressEvent(event);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            auto* view = static_cast<QWidget*>(watched);
            if (auto* box = findChild<QWidget*>(QStringLiteral("pageDialogBox")))
                box->setFixedWidth(qMin(kDialogWidth, qMax(200, view->width() - 32)));
            fitMessage();
            setGeometry(view->rect());
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The layout sizes the box by the message's one-line hint: the wrapped message is given
    // the height of all its lines at the box's width.
    void fitMessage() {
        auto* box = findChild<QWidget*>(QStringLiteral("pageDialogBox"));
        if (!box || !text_) return;
        const QMargins margins = box->layout()->contentsMargins();
        const int width = box->width() - margins.left() - margins.right();
        text_->setMinimumHeight(text_->heightForWidth(width));
    }

    QLabel* text_ = nullptr;
    QLineEdit* input_ = nullptr;
    QCheckBox* stop_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool done_ = false;
};

WebViewPage::WebViewPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    // Nothing grants a page notifications, the location, the camera or microphone, the screen
    // or the pointer: refused at once, so the page goes on instead of waiting for an answer.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // A new document starts with no dialogs shown and none stopped.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        // The alert was the page's it replaces.
        if (notice_) notice_->finish(false);
        dialogCount_ = 0;
        dialogsStopped_ = false;
    });
}

WebViewPage::~WebViewPage() {
    // The program is ending inside a dialog (the view's owner went first): leave it at once.
    if (dialogLoop_) dialogLoop_->exit(0);
}

bool WebViewPage::isDialog(const QObject* object) {
    return dynamic_cast<const PageDialog*>(object) != nullptr;
}

bool WebViewPage::isDataUrl(const QUrl& url) {
    return url.scheme().compare(QStringLiteral("data"), Qt::CaseInsensitive) == 0;
}

bool WebViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (filter_ && !filter_(url, type, isMainFrame)) return false;
    if (isMainFrame) lastMainFrameNavigationType_ = type;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void WebViewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                           int, const QString&) {
    emit consoleMessageWritten(message);
}

void WebViewPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    runDialog(DialogKind::alert, securityOrigin, msg, QString(), nullptr);
}

bool WebViewPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    return runDialog(DialogKind::confirm, securityOrigin, msg, QString(), nullptr);
}

bool WebViewPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result) {
    return runDialog(DialogKind::prompt, securityOrigin, msg, defaultValue, result);
}

QString WebViewPage::fileChooserFolder() {
    const QString configured = qEnvironmentVariable("XDG_DOWNLOAD_DIR");
    if (!configured.isEmpty() && QFileInfo(configured).isDir()) return QDir::cleanPath(configured);
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QStringList WebViewPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes) {
    Q_UNUSED(oldFiles);
    QWidget* view = QWebEngineView::forPage(this);
    if (!view || !shownInAHost_ || closing_) return {};
    QFileDialog dialog(view->window(), QString(), fileChooserFolder());
    dialog.setObjectName(QStringLiteral("pageFileChooser"));
    dialog.setFileMode(mode == FileSelectOpenMultiple ? QFileDialog::ExistingFiles
                                                      : QFileDialog::ExistingFile);
    if (!acceptedMimeTypes.isEmpty()) {
        // The page names types by MIME type or by ending; the dialog takes its endings.
        QStringList patterns;
        for (const QString& type : acceptedMimeTypes)
            if (type.startsWith(u'.')) patterns << u'*' + type;
        if (!patterns.isEmpty()) dialog.setNameFilter(patterns.join(u' '));
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString WebViewPage::heading(const QUrl& origin) {
    // The page's own origin, named as the address bar names it (QUrl::host() would decode
    // look-alike names), so a dialog cannot pass for another site's or the browser's.
    const QString site = SiteName::origin(origin);
    return site.isEmpty() ? QStringLiteral("This page says") : site + QStringLiteral(" says");
}

void WebViewPage::dismissDialog() {
    if (notice_) notice_->finish(false);
    if (dialog_) dialog_->finish(false);
    if (dialogLoop_) dialogLoop_->exit(0);
}

void WebViewPage::deleteViewAfterDialog(QWidget* view) {
    orphanedView_ = view;
    dismissDialog();
}

bool WebViewPage::runDialog(DialogKind kind, const QUrl& origin, const QString& message,
                            const QString& defaultValue, QString* result) {
    QWidget* view = QWebEngineView::forPage(this);
    // Stopped by the user, or one is open already (a nested call), or no view to show it on:
    // answered as dismissed, at once.
    if (dialogsStopped_ || dialogLoop_ || !view || orphanedView_ || !shownInAHost_ || closing_)
        return false;
    if (kind == DialogKind::alert) {
        // Nothing to answer: shown without waiting, so the engine runs on. While the page's
        // alert is open, its next ones are not shown.
        if (notice_) return false;
        ++dialogCount_;
        auto* notice = new PageDialog(view, heading(origin), message, false, QString(), false,
                                      dialogCount_ >= 2);
        notice_ = notice;
        const QPointer<WebViewPage> self(this);
        notice->onFinished = [self, notice](bool) {
            if (self && notice->stopRequested()) self->dialogsStopped_ = true;
            notice->deleteLater();
        };
        emit dialogShown();
        return false;
    }
    // A question waits for its answer. Another page's one waiting, this one is answered as
    // dismissed: it would wait inside the other's wait.
    if (waitingDialogs > 0) return false;
    ++dialogCount_;
    auto* dialog = new PageDialog(view, heading(origin), message, kind == DialogKind::prompt,
                                  defaultValue, kind != DialogKind::alert, dialogCount_ >= 2);
    dialog_ = dialog;
    bool accepted = false;
    // The engine waits in this call for the answer, so the window's own event loop runs on
    // here meanwhile: the tab bar and the window stay usable (the engine's pages wait with it,
    // which is why an alert does not wait). It ends with the answer, the view's end, or the
    // program's (QCoreApplication::exit ends every loop).
    const QPointer<WebViewPage> self(this);
    QEventLoop loop;
    dialogLoop_ = &loop;
    ++waitingDialogs;
    dialog->onFinished = [&loop, &accepted](bool ok) {
        accepted = ok;
        loop.exit(0);
    };
    emit dialogShown();
    emit answerWaitStarted();
    loop.exec();
    --waitingDialogs;
    dialogLoop_ = nullptr;
    const QPointer<PageDialog> shown(dialog);
    if (shown) {
        if (shown->stopRequested()) dialogsStopped_ = true;
        if (result && accepted) *result = shown->inputText();
        shown->onFinished = nullptr;
        shown->deleteLater();
    }
    if (self) emit answerWaitEnded();
    if (QWidget* orphan = orphanedView_.data()) {
        // Deleted once the engine has returned from this call: the page is in use until then.
        QTimer::singleShot(0, orphan, [orphan] { delete orphan; });
        return false;
    }
    return accepted;
}

void WebViewPage::askToOpenExternally(const QUrl& url) {
    QWidget* view = QWebEngineView::forPage(this);
    if (!view || orphanedView_ || !shownInAHost_ || closing_) return;
    // One question at a time: the newer click asks about its own link.
    if (launchQuestion_) launchQuestion_->finish(false);
    const QString site = SiteName::origin(this->url());
    const QString heading = QStringLiteral("Open the program for ") + url.scheme().toLower() +
                            QStringLiteral(": links?");
    const QString message = (site.isEmpty() ? QStringLiteral("This page") : site) +
                            QStringLiteral(" wants to open it.");
    auto* question = new PageDialog(view, heading, message, false, QString(), true, false,
                                    QStringLiteral("Open"));
    question->setObjectName(QStringLiteral("pageLaunchQuestion"));
    launchQuestion_ = question;
    const QPointer<WebViewPage> self(this);
    question->onFinished = [self, question, url](bool open) {
        question->deleteLater();
        if (!open || !self || self->closing_) return;
        qInfo().noquote() << "[WebView] Opening the program for" << url.scheme() << "links";
        QDesktopServices::openUrl(url);
    };
}

}  // namespace zoda::plugins
