#pragma once

#include <QString>
#include <QWidget>

#include "plugins/webview/webview_channel.h"

class QLabel;
class QPushButton;

namespace zoda {

// What stands over a tab's view when its page cannot be shown: a page whose renderer ended
// (with Reload), or a page that has not answered while the user asked for another address
// (with Wait and Stop page). It covers the whole view and takes its clicks.
class PageTroubleView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { none, ended, notResponding };

    explicit PageTroubleView(QWidget* parent = nullptr);

    // What the tab says of a renderer that ended: "This page crashed" or "This page ran out
    // of memory", and the engine's reason in a sentence (also for the log).
    static QString titleOf(const plugins::WebViewRendererEnd& end);
    static QString reasonOf(const plugins::WebViewRendererEnd& end);

    // Shows the ended page's explanation: title ("This page crashed") and the engine's reason.
    void showEnded(const QString& title, const QString& reason);
    void showNotResponding();
    // Hides whichever is shown.
    void clear();
    Kind kind() const { return kind_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* reasonLabel() const { return reason_; }
    QPushButton* reloadButton() const { return reload_; }
    QPushButton* waitButton() const { return wait_; }
    QPushButton* stopButton() const { return stop_; }

signals:
    void reloadPressed();
    void waitPressed();
    void stopPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showKind(Kind kind);

    Kind kind_ = Kind::none;
    QLabel* title_;
    QLabel* reason_;
    QPushButton* reload_;
    QPushButton* wait_;
    QPushButton* stop_;
};

}  // namespace zoda
