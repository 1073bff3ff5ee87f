#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/models/history_model.h"
#include "app/services/history_manager.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class AspectGridLayout;
class BrowserProvider;
class EmptyStateView;
class ListScreenBody;
class TapCard;

// The user's recent visits as a grid of page screenshots grouped by day: open one in the
// current tab, delete one, clear the whole history. It lists, deletes and clears under the
// browser state's user id. Screenshots are decoded off the UI thread as their cards come into
// view. The screen of the route "/history".
class TimeTravelHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit TimeTravelHistoryScreen(QWidget* parent = nullptr);

    static constexpr int kColumns = 8;

    QString _currentUserId() const;
    bool isLoading() const { return loading_; }
    QToolButton* clearButton() const { return clear_; }
    EmptyStateView* emptyView() const;
    // The date keys of the sections shown, in order.
    QStringList sectionKeys() const;
    // The cards under a key, in order; each card's "title" child shows the entry's title.
    QList<TapCard*> cards(const QString& dateKey) const;
    // The "N visits" label of a section.
    QLabel* countLabel(const QString& dateKey) const;

    // The options sheet of a card, as a long press opens it.
    QCoro::Task<> _showOptions(TapCard* card);
    QCoro::Task<> _clearAllHistory();

signals:
    // The history was loaded and its sections built.
    void historyLoaded();
    // A delete or a clear changed the shown map.
    void historyChanged();

private:
    struct Section {
        QWidget* widget = nullptr;
        QLabel* count = nullptr;
        QWidget* gridHost = nullptr;
        AspectGridLayout* grid = nullptr;
        QList<TapCard*> cards;
    };

    QCoro::Task<> _loadHistory();
    void _openEntry(const HistoryModel& entry);
    QCoro::Task<> _deleteEntry(HistoryModel entry, QString dateKey);
    void build();
    TapCard* buildCard(const HistoryModel& entry, const QString& dateKey, QWidget* parent);
    void showBody();

    QPointer<BrowserProvider> browser_;
    HistoryManager* history_ = nullptr;
    bool loading_ = true;
    GroupedHistory grouped_;
    QHash<QString, Section> sections_;
    QHash<TapCard*, HistoryModel> entries_;
    QToolButton* clear_ = nullptr;
    ListScreenBody* body_ = nullptr;
};

}  // namespace zoda
