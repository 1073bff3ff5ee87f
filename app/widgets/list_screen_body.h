#pragma once

#include <QStackedWidget>

namespace zoda {

class EmptyStateView;
class ScrollingList;

// The body of a screen that lists rows it loads: a progress ring while loading, an empty state
// when nothing came, else the scrolling list; one of them shows at a time.
class ListScreenBody : public QStackedWidget {
    Q_OBJECT
public:
    ListScreenBody(const QString& emptyIcon, const QString& emptyHeading, const QString& emptyText,
                   int listMargin, int listSpacing, QWidget* parent = nullptr);

    QWidget* loadingView() const { return loading_; }
    EmptyStateView* emptyView() const { return empty_; }
    ScrollingList* list() const { return list_; }

private:
    QWidget* loading_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    ScrollingList* list_ = nullptr;
};

}  // namespace zoda
