#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/platform/sql_types.h"

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class BrowserProvider;
class EmptyStateView;
class ListScreenBody;
class TapCard;

// The pages saved for offline reading ("fossils"), newest first: open one in the viewer,
// swipe one away, delete all. The rows are read and deleted under the browser state's user id
// (the device id for a guest), the id they were saved under. The screen of the route
// "/fossils".
class FossilPagesScreen : public QWidget {
    Q_OBJECT
public:
    explicit FossilPagesScreen(QWidget* parent = nullptr);

    // "12m ago", "3h ago", "6d ago", then the saved day "5/3/2026"; the text itself when it
    // does not parse; "" for none.
    static QString _formatDate(const QString& savedAt, const QDateTime& now);
    static QString _extractDomain(const QString& url);

    bool isLoading() const { return loading_; }
    EmptyStateView* emptyView() const;
    // The sweep action that opens the clear-all dialog; shown while the list is not empty.
    QToolButton* clearAllButton() const { return clearAll_; }
    // One card per row, in order ("fossil_" and the row id as object name).
    QList<TapCard*> cards() const { return cards_; }

    QCoro::Task<> _loadSavedPages();
    QCoro::Task<> _deletePage(qint64 id, std::optional<QString> htmlPath,
                              std::optional<QString> screenshotPath);

signals:
    // A load ended (shown or failed).
    void savedPagesLoaded();
    // A delete ran to its end, message queued.
    void pageDeleted(qint64 id);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QCoro::Task<> _showClearAllDialog();
    void _openSavedPage(const sql::Row& row);
    void rebuild();
    TapCard* buildCard(const sql::Row& row, int index);

    QPointer<BrowserProvider> browser_;
    sql::Rows rows_;
    bool loading_ = true;
    QToolButton* clearAll_ = nullptr;
    ListScreenBody* body_ = nullptr;
    QList<TapCard*> cards_;
};

}  // namespace zoda
