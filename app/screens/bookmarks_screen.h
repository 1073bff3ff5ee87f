#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/platform/sql_types.h"

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class BrowserProvider;
class EmptyStateView;
class ListScreenBody;
class TapCard;

// The bookmarks of the current workspace: add the current tab's page, open one in the current
// tab, delete one. Reads and changes them only through the browser state. The screen of the
// route "/bookmarks".
class BookmarksScreen : public QWidget {
    Q_OBJECT
public:
    explicit BookmarksScreen(QWidget* parent = nullptr);

    // Host with the first "www." removed; the URL itself when it does not parse.
    static QString _extractDomain(const QString& url);

    bool isLoading() const { return loading_; }
    QToolButton* addButton() const { return add_; }
    EmptyStateView* emptyView() const;
    // One card per row, in list order; each card's "delete" child is its delete button.
    QList<TapCard*> cards() const { return cards_; }

signals:
    // The list was loaded and shown.
    void bookmarksLoaded();

private:
    QCoro::Task<> _loadBookmarks();
    QCoro::Task<> _deleteBookmark(qint64 id, QString url);
    QCoro::Task<> addCurrentPage();
    void openRow(const sql::Row& row);
    void rebuild();

    QPointer<BrowserProvider> browser_;
    sql::Rows rows_;
    bool loading_ = true;
    QToolButton* add_ = nullptr;
    ListScreenBody* body_ = nullptr;
    QList<TapCard*> cards_;
};

}  // namespace zoda
