/*
 * Builds and updates one card of the downloads list. The constructor lays out a status icon, a
 * column with the file name, a 0–1000 progress bar, a progress line and a status line, then three
 * controls whose clicks are re-emitted as the card's request signals. setItem is called with each
 * new state of a download. It refreshes the texts and the bar each time, but restyles the icon and
 * colours and changes which widgets are visible only on the first call or when the status changed.
 * One table, lookOf, gives statusColor and statusIconName their colour and icon-font name. A left
 * release inside the card emits tapped only for a completed download.
 */
#include "download_item_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/screens/downloads_screen.h"
#include "app/widgets/elided_label.h"

namespace zoda {

namespace {

constexpr QColor kLightGrey = argbColor(0xFFBDBDBD);
constexpr QColor kGreen = argbColor(0xFF4CAF50);
constexpr QColor kRed = argbColor(0xFFF44336);
constexpr QColor kGrey = argbColor(0xFF9E9E9E);

// Makes a 24-pixel icon button from an icon-font name. The tooltip also serves as the accessible
// name, and the object name lets the button be found with findChild.
QToolButton* iconButton(const QString& iconName, const QString& tooltip, const QString& name,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(icons::icon(icons::codePoint(iconName), ZODATheme::primaryText, 24));
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

DownloadItemCard::DownloadItemCard(QWidget* parent) : QFrame(parent) {
    ZODATheme::setRole(this, ThemeRole::card);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(16);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("statusIcon"));
    icon_->setFont(icons::iconFont(32));
    icon_->setFixedSize(32, 32);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);

    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    name_ = new ElidedLabel(this);
    name_->setObjectName(QStringLiteral("fileName"));
    ZODATheme::setTextStyle(name_, TextStyleName::titleMedium);
    column->addWidget(name_);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    // The range 0–1000 gives the bar tenths of a percent. In setItem, a progress of 0.4237 becomes
    // qRound(423.7) = 424.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);
    column->addWidget(bar_);

    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("progressText"));
    ZODATheme::setTextStyle(progress_, TextStyleName::bodySmall);
    progress_->setStyleSheet(textColorRule(ZODATheme::secondaryText));
    column->addWidget(progress_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusText"));
    ZODATheme::setTextStyle(status_, TextStyleName::bodySmall);
    column->addWidget(status_);
    row->addLayout(column, 1);

    cancel_ = iconButton(QStringLiteral("close"), QStringLiteral("Cancel"),
                         QStringLiteral("cancelButton"), this);
    row->addWidget(cancel_);

    // OPEN is a text button rather than an icon button. It is stored in open_, which is typed as
    // QAbstractButton like the other two controls, so the accessors and setItem treat all three
    // alike.
    auto* open = new QPushButton(QStringLiteral("OPEN"), this);
    open->setObjectName(QStringLiteral("openButton"));
    open->setIcon(icons::icon(icons::codePoint(u"open_in_new"), ZODATheme::deepNavy, 18));
    open->setCursor(Qt::PointingHandCursor);
    open_ = open;
    row->addWidget(open_);

    delete_ = iconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete"),
                         QStringLiteral("deleteButton"), this);
    row->addWidget(delete_);

    // The buttons only forward clicks. The card holds no manager; whoever connects to these
    // signals decides what cancel, open and delete do.
    connect(cancel_, &QAbstractButton::clicked, this, &DownloadItemCard::cancelRequested);
    connect(open_, &QAbstractButton::clicked, this, &DownloadItemCard::openRequested);
    connect(delete_, &QAbstractButton::clicked, this, &DownloadItemCard::deleteRequested);
}

void DownloadItemCard::setItem(const DownloadItem& item) {
    // The old status is read before item_ is overwritten. shown_ forces the full restyle on the
    // first call, when item_ still holds a default item whose status might equal the new one.
    const bool statusChanged = !shown_ || item.status != item_.status;
    item_ = item;
    shown_ = true;
    setObjectName(QStringLiteral("downloadItem_") + item.id);
    // Setting the same name again is skipped, so a progress tick leaves the elided label and its
    // tooltip untouched.
    if (name_->text() != item.filename) {
        name_->setText(item.filename);
        name_->setToolTip(item.filename);
    }

    const bool running = item.status == DownloadStatus::downloading;
    if (running) {
        // The clamp keeps an out-of-range progress inside the bar: 1.2 shows as 1000 and -0.1 as
        // 0.
        bar_->setValue(qRound(std::clamp(item.progress, 0.0, 1.0) * 1000));
        progress_->setText(DownloadsScreen::_getProgressText(item));
    } else {
        // The status line is refreshed only when the download is not running. A running download
        // shows the progress line instead.
        status_->setText(DownloadsScreen::_getStatusText(item));
    }
    // Everything below depends only on the status. Progress ticks of a running download return
    // here, so the icon, the colours and visibility are set once per status.
    if (!statusChanged) return;

    const QColor color = statusColor(item.status);
    icon_->setText(icons::iconText(icons::codePoint(statusIconName(item.status))));
    icon_->setStyleSheet(textColorRule(color));
    status_->setStyleSheet(textColorRule(color));
    // Exactly one control is visible per status: cancel while downloading, OPEN when completed,
    // and delete for pending, failed or cancelled.
    bar_->setVisible(running);
    progress_->setVisible(running);
    status_->setVisible(!running);
    cancel_->setVisible(running);
    open_->setVisible(item.status == DownloadStatus::completed);
    delete_->setVisible(!running && item.status != DownloadStatus::completed);
}

QString DownloadItemCard::fileNameText() const {
    return name_->text();
}

QString DownloadItemCard::subtitleText() const {
    // Reads whichever of the two labels setItem makes visible for the stored status.
    return item_.status == DownloadStatus::downloading ? progress_->text() : status_->text();
}

QAbstractButton* DownloadItemCard::cancelButton() const {
    return cancel_;
}
QAbstractButton* DownloadItemCard::openButton() const {
    return open_;
}
QAbstractButton* DownloadItemCard::deleteButton() const {
    return delete_;
}

namespace {

// How a card shows a status: its colour (also the status text's) and its icon.
struct StatusLook {
    QColor color;
    const char* icon;
};

// A status that matches no case falls through to grey with an empty icon name.
StatusLook lookOf(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::pending:
            return {kLightGrey, "pending"};
        case DownloadStatus::downloading:
            return {ZODATheme::brandNavy, "downloading"};
        case DownloadStatus::completed:
            return {kGreen, "check_circle"};
        case DownloadStatus::failed:
            return {kRed, "error"};
        case DownloadStatus::cancelled:
            return {kGrey, "cancel"};
    }
    return {kGrey, ""};
}

}  // namespace

QColor DownloadItemCard::statusColor(DownloadStatus status) {
    return lookOf(status).color;
}

QString DownloadItemCard::statusIconName(DownloadStatus status) {
    return QString::fromLatin1(lookOf(status).icon);
}

void DownloadItemCard::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first. The tap needs a left button released inside the card's rect, so
    // a press dragged off the card does not open the file.
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        item_.status == DownloadStatus::completed) {
        emit tapped();
    }
}

}  // namespace zoda
