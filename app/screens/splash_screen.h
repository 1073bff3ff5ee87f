#pragma once

#include <QTimer>
#include <QWidget>

class QAbstractAnimation;
class QLabel;

namespace zoda {

class CircularProgressIndicator;

// The home screen of the application frame: the logo and the name while the language state
// reads the preferences. After at least 2 s it leads to language selection on the first
// launch and to the browser screen afterwards.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    // The entrance of the logo, the two names and the progress ring, started with the screen.
    QAbstractAnimation* entranceAnimation() const { return entrance_; }

    static constexpr int initialWaitMs = 2000;
    static constexpr int pollIntervalMs = 100;
    // How long the next screen tells that the preferences could not be read.
    static constexpr int kProblemNoticeMs = 15000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _navigateToNextScreen();
    void onWaitEnded();
    // Whether the screen still stands on its navigator's stack.
    bool isShown() const;
    // The web engine's set-up is started once, after the first frame is on screen.
    bool enginePrepared_ = false;

    QWidget* logo_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    CircularProgressIndicator* progress_ = nullptr;
    QAbstractAnimation* entrance_ = nullptr;
    // Owned by the screen: a screen that is gone has no timer left to navigate with.
    QTimer wait_;
};

}  // namespace zoda
