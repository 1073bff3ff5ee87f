#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace zoda {

// Stands in for a screen, or a part of one, that failed to build. "Go Home" clears the
// application's navigation stack and opens the browser screen.
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPage(QWidget* parent = nullptr);

    // What build makes, or an error page when it throws (the error goes to the framework
    // error hook).
    static QWidget* buildOr(const std::function<QWidget*()>& build);

    QPushButton* goHomeButton() const { return goHome_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* goHome_ = nullptr;
};

}  // namespace zoda
