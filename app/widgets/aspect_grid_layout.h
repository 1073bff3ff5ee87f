#pragma once

#include <QLayout>
#include <QList>

namespace zoda {

// A grid of a fixed number of columns whose cells share the width and keep one width to
// height ratio, so its height follows its width (it never scrolls by itself; put it in a
// scrolling list).
class AspectGridLayout : public QLayout {
    Q_OBJECT
public:
    AspectGridLayout(int columns, int spacing, qreal aspectRatio, QWidget* parent = nullptr);
    ~AspectGridLayout() override;

    int columns() const { return columns_; }
    // The cell's rectangle for item index at width (contents margins included).
    QRect cellRect(int index, int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    qreal cellWidth(int width) const;

    int columns_;
    int gap_;
    qreal aspect_;
    QList<QLayoutItem*> items_;
};

}  // namespace zoda
