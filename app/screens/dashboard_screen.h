#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/platform/sql_types.h"

class QStackedWidget;

namespace zoda {

class AspectGridLayout;
class BrowserProvider;
class EmptyStateView;
class TapCard;

// The user's speed dial, the most visited sites, as a grid of tiles; a tile opens its site in
// the current tab. The rows are read under the browser state's user id (the device id for a
// guest), the id they are counted under. The screen of the route "/dashboard".
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget* parent = nullptr);

    static constexpr int kColumns = 5;

    // The tile's label when its title is empty, and the source of its initial.
    static QString domain(const QString& url);
    // The first character of the domain in upper case; "?" for an empty domain.
    static QString _buildInitial(const QString& url);

    bool isLoading() const { return loading_; }
    EmptyStateView* emptyView() const { return empty_; }
    // One tile per row, in order; children "initial" (or "icon"), "label" and "visits".
    QList<TapCard*> tiles() const { return tiles_; }
    AspectGridLayout* grid() const { return grid_; }

signals:
    void speedDialLoaded();

private:
    QCoro::Task<> _loadSpeedDial();
    void showRows(const sql::Rows& rows);
    TapCard* buildTile(const sql::Row& row, int index);
    void openSite(const QString& url);

    QPointer<BrowserProvider> browser_;
    bool loading_ = true;
    QStackedWidget* body_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* gridHost_ = nullptr;
    AspectGridLayout* grid_ = nullptr;
    QList<TapCard*> tiles_;
};

}  // namespace zoda
