/*
 * Sets up a frameless, vertically scrolling area whose content widget holds a column with the
 * given margins and spacing, ending in a stretch that keeps the rows at the top.
 */
#include "scrolling_list.h"

#include <QVBoxLayout>

namespace zoda {

ScrollingList::ScrollingList(QWidget* parent, int margin, int spacing) : QScrollArea(parent) {
    setObjectName(QStringLiteral("list"));
    setFrameShape(QFrame::NoFrame);
    // The content is kept as wide as the viewport, which with the horizontal bar off keeps rows
    // from running off sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("listContent"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(margin, margin, margin, margin);
    column_->setSpacing(spacing);
    column_->addStretch(1);
    setWidget(content_);
    viewport()->setAutoFillBackground(false);
}

}  // namespace zoda
