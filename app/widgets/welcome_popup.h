#pragma once

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace zoda {

// The welcome dialog a user sees the first time the browser screen comes up: once per
// signed-in account and once for guests ("anonymous") on this installation. Closing it marks
// it as seen under "welcome_popup_seen_" and the user id.
class WelcomePopup {
public:
    static inline const QString seenKeyPrefix = QStringLiteral("welcome_popup_seen_");

    // Shows the dialog when the current user has not seen it, once context stands in the
    // window (a screen pushed a moment ago may not yet); nothing when context goes first.
    static QCoro::Task<> showIfNeeded(QPointer<QWidget> context);
    // Shows the dialog, waits for it to close and marks it as seen.
    static QCoro::Task<> show(QPointer<QWidget> context);
    static QCoro::Task<bool> hasSeenPopup(QString userId);
    static QCoro::Task<> markAsSeen(QString userId);

    // The signed-in user's id, or "anonymous".
    static QString currentUserId();
};

// The dialog's content: logo, title, badge, two paragraphs, the feedback tip and the button.
// Tapping the tip closes the dialog and opens the feedback screen.
class WelcomeDialog : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeDialog(QWidget* parent = nullptr);

    QAbstractButton* exploreButton() const { return explore_; }
    QAbstractButton* feedbackLink() const { return feedback_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void retranslate();
    void fitToWindow();
    void startEntrances();

    QAbstractButton* explore_ = nullptr;
    QAbstractButton* feedback_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* paragraphs_[2] = {};
    QLabel* tipLines_[2] = {};
    QList<QWidget*> parts_;
    bool entered_ = false;
    QElapsedTimer shown_;
};

}  // namespace zoda
