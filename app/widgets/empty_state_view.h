#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace zoda {

// What a list screen shows in place of an empty list: a large icon (a Material icon name, or
// a text such as an emoji), a heading and a line of explanation, fading in as it appears.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString& icon, const QString& heading, const QString& text,
                   QWidget* parent = nullptr);

    QLabel* headingLabel() const { return heading_; }
    QLabel* textLabel() const { return text_; }

    // A centred progress ring, the body of a list screen while it loads.
    static QWidget* loadingView(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* text_ = nullptr;
};

}  // namespace zoda
