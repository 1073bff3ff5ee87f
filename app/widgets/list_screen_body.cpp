/*
 * Builds a list screen's three stacked pages, adding the loading view first so it shows as the
 * current page until the screen switches to the empty state or the list.
 */
#include "list_screen_body.h"

#include "app/widgets/empty_state_view.h"
#include "app/widgets/scrolling_list.h"

namespace zoda {

ListScreenBody::ListScreenBody(const QString& emptyIcon, const QString& emptyHeading,
                               const QString& emptyText, int listMargin, int listSpacing,
                               QWidget* parent)
    : QStackedWidget(parent) {
    loading_ = EmptyStateView::loadingView(this);
    addWidget(loading_);
    empty_ = new EmptyStateView(emptyIcon, emptyHeading, emptyText, this);
    addWidget(empty_);
    // The margin and spacing reach only the scrolling list; the empty state takes the icon,
    // heading and text.
    list_ = new ScrollingList(this, listMargin, listSpacing);
    addWidget(list_);
}

}  // namespace zoda
