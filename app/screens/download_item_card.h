#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include "app/models/download_item.h"

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace zoda {

// One row of the downloads screen: a status icon, the file name over a subtitle (a progress
// bar and its line while running, the status text otherwise) and one control: cancel while
// running, "OPEN" when completed, delete otherwise. A tap on a completed card asks to open it.
class DownloadItemCard : public QFrame {
    Q_OBJECT
public:
    explicit DownloadItemCard(QWidget* parent = nullptr);

    // Shows item; called again on every change of the download.
    void setItem(const DownloadItem& item);
    const DownloadItem& item() const { return item_; }

    // The full file name (the label cuts it with an ellipsis where it does not fit).
    QString fileNameText() const;
    // The status text, or the progress line of a running download.
    QString subtitleText() const;
    QLabel* statusIcon() const { return icon_; }
    QProgressBar* progressBar() const { return bar_; }
    QAbstractButton* cancelButton() const;
    QAbstractButton* openButton() const;
    QAbstractButton* deleteButton() const;

    // The colour of a status's icon and text.
    static QColor statusColor(DownloadStatus status);
    // The name of a status's icon in the icon font.
    static QString statusIconName(DownloadStatus status);

signals:
    void cancelRequested();
    void openRequested();
    void deleteRequested();
    // A tap on the card itself (outside its control) while it shows a completed download.
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DownloadItem item_;
    QLabel* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* open_ = nullptr;
    QAbstractButton* delete_ = nullptr;
    bool shown_ = false;  // whether setItem has run once
};

}  // namespace zoda
