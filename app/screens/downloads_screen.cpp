/*
 * Shows the current user's download records as a column of DownloadItemCard widgets and turns the
 * cards' requests into DownloadManager calls. The constructor builds an app bar and a stacked body
 * that holds an empty-state view and a scroll list. It connects the change notifications of the
 * manager and of the auth provider to _rebuild, which reads the records again and reuses cards by
 * position. Opening a file goes through openWithDefaultApplication. On Unix desktops other than
 * macOS this coroutine runs xdg-open and waits for its exit code; elsewhere it uses
 * QDesktopServices. The byte and progress formatters are static so the card can use them too.
 */
#include "downloads_screen.h"

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/screens/download_item_card.h"
#include "app/services/auth_service.h"
#include "app/services/download_manager.h"
#include "app/widgets/screen_app_bar.h"

namespace zoda {

namespace {

// Shown instead of the saved path when a file whose name ends in .apk cannot be opened.
const QString kApkHint =
    QStringLiteral("To install APK: Go to Settings → Apps → zoda → Install unknown apps → Allow");

// n / unit with one decimal, a half going up.
QString oneDecimal(qint64 bytes, double unit) {
    // Rounds to tenths, then splits whole and decimal digits with integer division. With 1536
    // bytes and a unit of 1024: 15.0 + 0.5 floors to 15, printed "1.5". With 1048575 bytes:
    // 10239.99 + 0.5 floors to 10240, printed "1024.0".
    const qint64 tenths = qint64(std::floor(double(bytes) / unit * 10.0 + 0.5));
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace

// On the free desktops the answer is the opener's exit code: xdg-open starts also when no
// application takes the file, and then exits with an error.
QCoro::Task<DownloadsScreen::OpenAnswer> DownloadsScreen::openWithDefaultApplication(QString path) {
    const QString name = QFileInfo(path).fileName();
    OpenAnswer answer;
    // The default answer is a refusal. Each failing path below returns it either unchanged or with
    // a more specific message.
    answer.message = QString::fromLatin1("No application found to open ") + name;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(QString::fromLatin1("xdg-open"));
    // Without xdg-open on the PATH, the default "No application found" answer is returned.
    if (opener.isEmpty()) co_return answer;
    QProcess process;
    // All three streams go to the null device, so the opener neither waits for input nor writes
    // into the app's console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The path is the one argument: no shell reads it.
    const QStringList arguments{path};
    auto processWaits = qCoro(process);
    // The coroutine resumes once the process has started or has failed to start. On failure it
    // returns the process's own error text.
    const bool started = co_await processWaits.start(opener, arguments);
    if (!started) {
        answer.message = process.errorString();
        co_return answer;
    }
    // The opener may already have exited while start was awaited. The finished signal would not
    // come again then, so it is awaited only while the process still runs.
    if (process.state() != QProcess::NotRunning) co_await qCoro(&process, &QProcess::finished);
    // A crash is reported apart from a non-zero exit code. Only a normal exit with code 0 counts
    // as done.
    if (process.exitStatus() != QProcess::NormalExit) {
        answer.message = QString::fromLatin1("xdg-open ended abnormally opening ") + name;
    } else if (process.exitCode() != 0) {
        answer.message = QString::fromLatin1("xdg-open exited with code %1 opening %2")
                             .arg(process.exitCode())
                             .arg(name);
    } else {
        answer.done = true;
        answer.message = QString::fromLatin1("done");
    }
#else
    // Here the answer is only whether openUrl accepted the file URL; nothing is waited for.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        answer.done = true;
        answer.message = QString::fromLatin1("done");
    }
#endif
    co_return answer;
}

DownloadsScreen::DownloadsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DownloadsScreen"));
    manager_ = AppScope::read<DownloadManager>();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildAppBar());

    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("downloadsBody"));
    // The empty view is added first and the scroll list second. _rebuild switches between them by
    // widget pointer, not by index.
    empty_ = _buildEmptyState();
    body_->addWidget(empty_);

    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("downloadsList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("downloadsCards"));
    list->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(16, 16, 16, 16);
    listLayout_->setSpacing(12);
    // The trailing stretch keeps the cards packed at the top. _rebuild inserts each new card at
    // index cards_.size(), which is just before this stretch.
    listLayout_->addStretch(1);
    scroll_->setWidget(list);
    scroll_->viewport()->setAutoFillBackground(false);
    body_->addWidget(scroll_);
    column->addWidget(body_, 1);

    // Every received chunk and every change of the signed-in user shows at once.
    connect(manager_, &ChangeNotifier::changed, this, &DownloadsScreen::_rebuild);
    connect(AppScope::read<AuthProvider>(), &ChangeNotifier::changed, this,
            &DownloadsScreen::_rebuild);
    // Builds the first view at once, so the screen starts out with the current records.
    _rebuild();
}

QString DownloadsScreen::currentUserId() {
    return AuthService::instance().currentUserIdOrAnonymous();
}

QString DownloadsScreen::_formatBytes(qint64 bytes) {
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = KB * 1024;
    constexpr qint64 GB = MB * 1024;
    // Each tier is chosen on the raw byte count, so a value just under the next unit can still
    // round up: 1048575 bytes reads "1024.0 KB".
    if (bytes < KB) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < MB) return oneDecimal(bytes, double(KB)) + QStringLiteral(" KB");
    if (bytes < GB) return oneDecimal(bytes, double(MB)) + QStringLiteral(" MB");
    return oneDecimal(bytes, double(GB)) + QStringLiteral(" GB");
}

QString DownloadsScreen::_getStatusText(const DownloadItem& item) {
    switch (item.status) {
        case DownloadStatus::pending:
            return QStringLiteral("Pending");
        case DownloadStatus::downloading:
            return _getProgressText(item);
        case DownloadStatus::completed:
            // A completed record shows its total size, not the downloaded count.
            return QStringLiteral("Completed • ") + _formatBytes(item.totalBytes);
        case DownloadStatus::failed:
            return QStringLiteral("Failed");
        case DownloadStatus::cancelled:
            return QStringLiteral("Cancelled");
    }
    // A status that matches no case gives an empty line.
    return QString();
}

QString DownloadsScreen::_getProgressText(const DownloadItem& item) {
    // Progress is a 0–1 fraction, rounded half up to a whole percent: 0.4237 gives floor(42.87) =
    // 42.
    const qint64 percent = qint64(std::floor(item.progress * 100.0 + 0.5));
    return QString::number(percent) + QStringLiteral("% • ") + _formatBytes(item.downloadedBytes) +
           QStringLiteral(" / ") + _formatBytes(item.totalBytes);
}

QAbstractButton* DownloadsScreen::clearCompletedButton() const {
    return clear_;
}

QWidget* DownloadsScreen::_buildAppBar() {
    auto* bar =
        new ScreenAppBar(QString(), ZODATheme::primaryText, QStringLiteral("Downloads"), this);
    bar->setObjectName(QStringLiteral("downloadsAppBar"));
    bar->titleLabel()->setObjectName(QStringLiteral("downloadsTitle"));
    bar->titleLabel()->setAlignment(Qt::AlignCenter);
    back_ = bar->backButton();
    clear_ = bar->addAction(QStringLiteral("delete_outline"), ZODATheme::primaryText,
                            QStringLiteral("Clear completed"));
    clear_->setObjectName(QStringLiteral("clearCompletedButton"));
    // The click starts the manager's coroutine without awaiting it. The list changes later through
    // the manager's change notification, not here.
    connect(clear_, &QToolButton::clicked, this,
            [this] { startWithoutWaiting(manager_->clearCompleted()); });
    return bar;
}

QWidget* DownloadsScreen::_buildEmptyState() {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("downloadsEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    auto* icon = new QLabel(icons::iconText(icons::codePoint(u"download")), empty);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    icon->setFont(icons::iconFont(80));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(ZODATheme::mutedText.name(QColor::HexArgb)));
    column->addWidget(icon);
    column->addSpacing(16);
    auto* text = new QLabel(QStringLiteral("No downloads yet"), empty);
    text->setObjectName(QStringLiteral("emptyText"));
    ZODATheme::setTextStyle(text, TextStyleName::titleMedium);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    return empty;
}

void DownloadsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    // The back button shows only when this screen is a page of a navigator that can pop. It is
    // checked on every show, because the stack may have changed since the last one.
    back_->setVisible(navigator && navigator->pages().contains(this) && navigator->canPop());
}

void DownloadsScreen::_rebuild() {
    // The whole list is reread for the current user on every notification, so after a sign-in
    // change the other user's records replace the cards' contents.
    const QList<DownloadItem> items = manager_->getDownloadsForUser(currentUserId());
    const bool anyCompleted = std::any_of(items.begin(), items.end(), [](const DownloadItem& i) {
        return i.status == DownloadStatus::completed;
    });
    // "Clear completed" is offered only while at least one listed record is completed.
    clear_->setVisible(anyCompleted);
    body_->setCurrentWidget(items.isEmpty() ? empty_ : static_cast<QWidget*>(scroll_));

    // The cards are views of the list by position: each shows whatever record is at its place.
    while (cards_.size() > items.size()) {
        // Surplus cards are taken from the end, hidden at once and deleted later by the event
        // loop.
        DownloadItemCard* card = cards_.takeLast();
        card->hide();
        card->deleteLater();
    }
    while (cards_.size() < items.size()) {
        // Each lambda reads card->item() when it fires, not when it is connected. A card reused
        // for another record therefore acts on the record it shows at that moment.
        auto* card = new DownloadItemCard(scroll_->widget());
        connect(card, &DownloadItemCard::cancelRequested, this,
                [this, card] { startWithoutWaiting(manager_->cancelDownload(card->item().id)); });
        connect(card, &DownloadItemCard::deleteRequested, this,
                [this, card] { startWithoutWaiting(manager_->removeDownload(card->item().id)); });
        connect(card, &DownloadItemCard::openRequested, this,
                [this, card] { startWithoutWaiting(_openFile(card->item())); });
        connect(card, &DownloadItemCard::tapped, this,
                [this, card] { startWithoutWaiting(_openFileDirectly(card->item())); });
        listLayout_->insertWidget(int(cards_.size()), card);
        cards_.append(card);
    }
    // Every card gets the record at its position. setItem restyles only where the status changed,
    // so a progress tick touches just the texts and the bar.
    for (qsizetype i = 0; i < items.size(); ++i) cards_[i]->setItem(items[i]);
}

QCoro::Task<> DownloadsScreen::_openFile(DownloadItem item) {
    // A guarded pointer to the screen, handed to the final snack bar after the await.
    const QPointer<DownloadsScreen> self(this);
    try {
        // A record whose file no longer exists gets a four-second message, and the opener is not
        // called.
        if (!QFileInfo::exists(item.savePath)) {
            showSnackBar(this, QStringLiteral("File not found"), 4000);
            co_return;
        }
        const OpenAnswer answer = co_await openWithDefaultApplication(item.savePath);
        // A successful open is silent. Only a refusal is logged and explained to the user.
        if (answer.done) co_return;
        debugPrint(QStringLiteral("[Downloads] OpenFile failed: ") + answer.message);
        // No snack bar is shown when the screen is no longer visible after the wait.
        if (!isVisible()) co_return;
        SnackBar bar;
        // The check ignores case, so "App.APK" also gets the install hint. Any other file tells
        // where it was saved.
        bar.text = item.filename.toLower().endsWith(QStringLiteral(".apk"))
                       ? kApkHint
                       : QStringLiteral("File saved to: ") + item.savePath;
        bar.actionLabel = QStringLiteral("OK");
        bar.durationMs = 5000;
        showSnackBar(self, std::move(bar));
    } catch (...) {
        debugPrint(QStringLiteral("[Downloads] Error opening file: ") +
                   describeException(std::current_exception()));
    }
}

QCoro::Task<> DownloadsScreen::_openFileDirectly(DownloadItem item) {
    // A tap does no existence check and shows no snack bar; a refusal is only logged.
    const OpenAnswer answer = co_await openWithDefaultApplication(item.savePath);
    if (!answer.done)
        debugPrint(QStringLiteral("[Downloads] Failed to open file: ") + answer.message);
}

}  // namespace zoda
