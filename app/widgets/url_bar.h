#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QToolButton;
class QVariantAnimation;

namespace zoda {

// The address field at the top of the browser screen. It shows the current tab's address in
// a short form, lets the user edit and submit a URL or a search, and carries the bookmark,
// stop and reload buttons. It holds no browser state: it shows what the screen gives it and
// hands every action back.
class UrlBar : public QWidget {
    Q_OBJECT
public:
    // Given by the screen on every build.
    struct Inputs {
        // The current tab's URL; "" for a blank tab.
        QString url;
        bool isLoading = false;
        // Whether the page shown is a committed https page whose certificate the engine
        // accepted; unset: the address's scheme decides.
        std::optional<bool> isSecure;
        bool isBookmarked = false;
        std::function<void(const QString& text)> onSubmitted;
        std::function<void()> onReload;
        std::function<void()> onStop;
        std::function<void()> onBookmark;
    };

    enum class StatusIcon { secureLock, openLock, search };

    explicit UrlBar(Inputs inputs, QWidget* parent = nullptr);
    ~UrlBar() override;

    // New inputs: a bar that is not being edited shows the display form of a changed URL;
    // while editing, the typed text stays.
    void setInputs(Inputs inputs);
    // New values of the page shown, the actions as they were: what a change of the current tab
    // brings, also while one of those actions runs.
    void showPage(QString url, bool isLoading, std::optional<bool> isSecure, bool isBookmarked);
    const Inputs& inputs() const { return inputs_; }

    bool isEditing() const { return editing_; }
    StatusIcon statusIcon() const { return statusIcon_; }
    QLineEdit* field() const { return field_; }
    QToolButton* bookmarkButton() const { return bookmark_; }
    QToolButton* stopButton() const { return stop_; }
    QToolButton* reloadButton() const { return reload_; }
    QToolButton* clearButton() const { return clear_; }

    // The address without its scheme and web subdomain; "" for a blank tab. Like the edited
    // text, it never shows user-info, and its host's look-alike international labels stay in
    // their xn-- form.
    static QString _getDisplayUrl(const QString& url);
    // The address as the user edits it: without user-info, international labels decided.
    static QString _getSafeUrl(const QString& url);
    static bool _isSecure(const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

signals:
    // The user started (true) or stopped (false) editing the address.
    void editingChanged(bool editing);

private:
    void _onFocusChange(bool hasFocus);
    // Shows the display form of the URL, from its start, unless the user is editing.
    void showAddress();
    void submit();
    // Shows the buttons and the status icon that the inputs and the editing flag call for.
    void refresh();
    void setStatusIcon(StatusIcon icon, bool animated);
    // Shows or hides button; one that appears slides in from the right while fading in.
    void showEntering(QToolButton* button, bool visible, int durationMs, bool animated);
    bool hasUrl() const;

    Inputs inputs_;
    bool editing_ = false;
    // Set while the bar hands a submitted address on: the load it starts comes next.
    bool submitting_ = false;
    // Set from a submit until the load it starts has ended (or the user edits again).
    bool awaitingLoad_ = false;
    // The bookmark icon shown: filled or outlined.
    std::optional<bool> bookmarkFilled_;
    QLineEdit* field_;
    QLabel* status_;
    QGraphicsOpacityEffect* statusFade_;
    QVariantAnimation* statusAnimation_;
    StatusIcon statusIcon_ = StatusIcon::search;
    bool statusShown_ = false;
    QToolButton* bookmark_;
    QToolButton* stop_;
    QToolButton* reload_;
    QToolButton* clear_;
};

}  // namespace zoda
