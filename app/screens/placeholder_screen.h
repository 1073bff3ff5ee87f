#pragma once

#include <QString>
#include <QWidget>

namespace zoda {

// Stands in for a screen that is not built yet: it names its route and the screen that will
// take its place, and offers a way back.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(QString routeName, QString screenName, QWidget* parent = nullptr);

    const QString& routeName() const { return routeName_; }
    const QString& screenName() const { return screenName_; }

private:
    QString routeName_;
    QString screenName_;
};

}  // namespace zoda
