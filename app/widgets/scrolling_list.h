#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace zoda {

// A vertical scrolling column on the page's background: insert rows into column() before its
// trailing stretch (insertWidget at the row's index).
class ScrollingList : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollingList(QWidget* parent = nullptr, int margin = 16, int spacing = 12);

    QWidget* content() const { return content_; }
    QVBoxLayout* column() const { return column_; }

private:
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

}  // namespace zoda
