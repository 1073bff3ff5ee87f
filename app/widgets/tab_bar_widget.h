#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/providers/tab_change.h"

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace zoda {

class BrowserProvider;
class TabChip;

// The strip above the URL bar: the current workspace's tabs as chips (select, close), the way
// to privacy mode and the new-tab button. It keeps nothing of its own: it reads the browser
// state from the shared scope and follows its notifications. Chips are kept by tab id, so a
// chip keeps its place and animation when tabs around it come and go.
class TabBarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 40;

    explicit TabBarWidget(QWidget* parent = nullptr);
    ~TabBarWidget() override;

    // The chips, in tab order.
    QList<QWidget*> chips() const;
    QToolButton* privacyButton() const { return privacy_; }
    QToolButton* newTabButton() const { return newTab_; }

    QSize sizeHint() const override;

    // The width of a chip showing title: the whole title with its icon (and, on the current
    // tab, its close button), within 100..180 pixels.
    static int chipWidth(const QString& title, bool current);
    // The title as a chip of that width shows it: whole where it fits, else cut with an
    // ellipsis.
    static QString shownTitle(const QString& title, int chipWidth, bool current);
    // How many times the chips have been laid out again from the tab list.
    int rebuildCount() const { return rebuilds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // A notification that follows a tab's change notice rebuilds nothing: the tab's chip took
    // the change alone.
    void onChanged();
    void onTabChanged(const QString& tabId, TabChanges changes);
    // Scrolls the row so that the current tab's chip is wholly in sight.
    void showCurrentChip();
    void select(const QString& tabId);
    void close(const QString& tabId);
    // The tab's position in the current workspace, -1 when it is gone.
    int indexOf(const QString& tabId) const;

    BrowserProvider* browser_;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    QToolButton* privacy_ = nullptr;
    QToolButton* newTab_ = nullptr;
    QList<QPointer<TabChip>> order_;
    QHash<QString, QPointer<TabChip>> chips_;
    QString shownCurrentId_;
    int rebuilds_ = 0;
};

}  // namespace zoda
