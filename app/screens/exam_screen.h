#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "engine/lifecycle.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zoda {

class ExamProvider;

// The in-app exam of the route "/exam": one multiple-choice question at a time with its
// countdown, skip and submit. It follows ExamProvider, shows the system interface in
// immersive mode while open, and cannot be left by a back request.
class ExamScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString leaveRefusedText =
        QStringLiteral("You cannot leave during an exam!");

    explicit ExamScreen(QWidget* parent = nullptr);
    ~ExamScreen() override;

    // The colour of the question timer for the whole seconds left.
    static QColor timerColor(qint64 seconds);

    const QStringList& selectedAnswers() const { return selectedAnswers_; }
    // The choices shown, A to D without the empty ones, in order.
    QList<QAbstractButton*> choiceButtons() const { return choices_; }
    QAbstractButton* choiceButton(const QString& letter) const;
    QPushButton* submitButton() const { return submit_; }
    QPushButton* skipButton() const { return skip_; }
    QLabel* questionTimerLabel() const { return questionTimer_; }
    QLabel* totalTimerLabel() const { return totalTimer_; }
    QLabel* counterLabel() const { return counter_; }
    QLabel* answeredLabel() const { return answered_; }
    QLabel* questionTextLabel() const { return questionText_; }
    QLabel* multiAnswerNotice() const { return multiNotice_; }
    // Whether the progress indicator stands in for the question.
    bool isShowingProgress() const;

    // A tap on the choice with this letter.
    void tapChoice(const QString& letter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNavigation();
    void rebuild();
    void rebuildQuestion();
    void onSubmit();
    void onSkip();
    void didChangeAppLifecycleState(engine::AppLifecycleState state);
    void _enterFullscreen();
    void _exitFullscreen();

    QPointer<ExamProvider> exam_;
    QStringList selectedAnswers_;
    // The question the choices were built for.
    int shownIndex_ = -1;
    QVariantMap shownQuestion_;

    QLabel* counter_ = nullptr;
    QLabel* answered_ = nullptr;
    QLabel* questionTimer_ = nullptr;
    QWidget* questionTimerBox_ = nullptr;
    QLabel* totalTimer_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* card_ = nullptr;
    QLabel* questionText_ = nullptr;
    QLabel* multiNotice_ = nullptr;
    QVBoxLayout* choiceColumn_ = nullptr;
    QList<QAbstractButton*> choices_;
    QPushButton* skip_ = nullptr;
    QPushButton* submit_ = nullptr;
};

}  // namespace zoda
