/*
 * Shows the exam provider's current question with its countdowns, lets the user pick one or
 * several of the lettered answers, and submits or skips them. The constructor builds a header with
 * counters and two timer boxes, a stacked body of a spinner and the question card, and a bottom
 * bar with Skip and Submit. It also enters immersive full screen, which the destructor leaves.
 * Every provider change calls rebuild, which refreshes the header and the submit button and then
 * calls rebuildQuestion. The picked letters live only in selectedAnswers_, which skip and submit
 * clear. While the screen is shown, a back request is refused with a snack bar.
 */
#include "exam_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/platform/shown_text.h"
#include "app/platform/system_chrome.h"
#include "app/providers/exam_provider.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

namespace {

constexpr QColor kGreen = argbColor(0xFF00FFA3);
constexpr QColor kAmber = argbColor(0xFFFFB703);
// Only these four letters are offered, and a question's choices are looked up in this order.
const QStringList kLetters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                              QStringLiteral("D")};

QString colorText(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// The text of a choice: "choice_x", else "option_x"; empty when neither has one.
QString choiceText(const QVariantMap& question, const QString& letter) {
    // Keys use the lower-case letter: "B" reads "choice_b" first and falls back to "option_b".
    const QString lower = letter.toLower();
    const QString choice = question.value(QStringLiteral("choice_") + lower).toString();
    if (!choice.isEmpty()) return choice;
    return question.value(QStringLiteral("option_") + lower).toString();
}

QString questionTextOf(const QVariantMap& question) {
    // The first non-empty value of the two keys wins. A question with neither key shows a fixed
    // placeholder.
    for (const char* key : {"question_prompt", "question"}) {
        const QString value = question.value(QString::fromLatin1(key)).toString();
        if (!value.isEmpty()) return value;
    }
    return QStringLiteral("No question text");
}

bool isMultiAnswer(const QVariantMap& question) {
    // A missing key reads as false, so a question is single-answer unless it says otherwise.
    return question.value(QStringLiteral("is_multi_answer")).toBool();
}

}  // namespace

ExamScreen::ExamScreen(QWidget* parent) : QWidget(parent), exam_(AppScope::read<ExamProvider>()) {
    setObjectName(QStringLiteral("ExamScreen"));
    fillBackground(this, ZODATheme::pageBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    body_ = new QStackedWidget(this);
    progress_ = new QWidget(body_);
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new CircularProgressIndicator(progress_), 0, Qt::AlignCenter);
    progressColumn->addStretch(1);
    body_->addWidget(progress_);

    auto* scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    card_ = filledBox(QStringLiteral("examQuestionCard"), ZODATheme::firstSurface, nullptr, 16);
    auto* cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(12);
    questionText_ =
        coloredLabel(QString(), themeTextFont(18, QFont::DemiBold), ZODATheme::primaryText, card_);
    questionText_->setObjectName(QStringLiteral("examQuestionText"));
    questionText_->setWordWrap(true);
    cardColumn->addWidget(questionText_);
    multiNotice_ = coloredLabel(QStringLiteral("⚠ Select ALL correct answers"),
                                themeTextFont(13, QFont::Medium), kAmber, card_);
    multiNotice_->setObjectName(QStringLiteral("examMultiNotice"));
    cardColumn->addWidget(multiNotice_);
    choiceColumn_ = new QVBoxLayout();
    choiceColumn_->setSpacing(10);
    cardColumn->addLayout(choiceColumn_);
    cardColumn->addStretch(1);
    auto* padding = new QWidget();
    auto* paddingColumn = new QVBoxLayout(padding);
    paddingColumn->setContentsMargins(16, 16, 16, 16);
    paddingColumn->addWidget(card_);
    scroll->setWidget(padding);
    scroll->viewport()->setAutoFillBackground(false);
    // The spinner is index 0 and the scroll area index 1. rebuildQuestion switches to
    // body_->widget(1), so this order must be kept.
    body_->addWidget(scroll);
    column->addWidget(body_, 1);
    column->addWidget(buildNavigation());

    // Without a provider, rebuild returns at once and the body stays on its first widget, the
    // spinner.
    if (exam_) connect(exam_, &ChangeNotifier::changed, this, &ExamScreen::rebuild);
    connect(engine::Lifecycle::instance(), &engine::Lifecycle::stateChanged, this,
            &ExamScreen::didChangeAppLifecycleState);
    // The full-screen mode set here is restored to edge-to-edge by the destructor.
    _enterFullscreen();
    rebuild();
}

ExamScreen::~ExamScreen() {
    _exitFullscreen();
}

void ExamScreen::_enterFullscreen() {
    SystemChrome::setEnabledSystemUIMode(SystemUiMode::immersiveSticky);
}

void ExamScreen::_exitFullscreen() {
    SystemChrome::setEnabledSystemUIMode(SystemUiMode::edgeToEdge);
}

void ExamScreen::didChangeAppLifecycleState(engine::AppLifecycleState) {
    // Without an exam session there is nobody to tell that the exam went to the background.
}

QColor ExamScreen::timerColor(qint64 seconds) {
    // The seconds left pick the colour: 45 is green, 20 is amber, 10 or fewer is red. A value of
    // exactly 30 is amber.
    if (seconds > 30) return kGreen;
    if (seconds > 10) return kAmber;
    return ZODATheme::errorRed;
}

QWidget* ExamScreen::buildHeader() {
    QWidget* header = filledBox(QStringLiteral("examHeader"), ZODATheme::secondSurface, this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    auto* first = new QHBoxLayout();
    auto* person = iconLabel(u"person", ZODATheme::primaryText, 28, header);
    first->addWidget(person);
    auto* who = new QVBoxLayout();
    who->setSpacing(0);
    who->addWidget(coloredLabel(QStringLiteral("Student"), themeTextFont(15, QFont::DemiBold),
                                ZODATheme::primaryText, header));
    who->addWidget(coloredLabel(QStringLiteral("Exam: Unknown"), themeTextFont(12, QFont::Normal),
                                ZODATheme::secondaryText, header));
    first->addLayout(who, 1);
    auto* lock = iconLabel(u"lock", ZODATheme::gold, 14, header);
    QWidget* badge =
        filledBox(QStringLiteral("examLockBadge"), Qt::transparent, header, 10, ZODATheme::gold);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->addWidget(lock);
    badgeRow->addWidget(coloredLabel(QStringLiteral("ZODA EXAM"), themeTextFont(11, QFont::Bold, 1),
                                     ZODATheme::gold, badge));
    first->addWidget(badge);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    auto* progress = new QVBoxLayout();
    progress->setSpacing(2);
    counter_ =
        coloredLabel(QString(), themeTextFont(16, QFont::Bold), ZODATheme::primaryText, header);
    counter_->setObjectName(QStringLiteral("examCounter"));
    answered_ =
        coloredLabel(QString(), themeTextFont(12, QFont::Normal), ZODATheme::secondaryText, header);
    answered_->setObjectName(QStringLiteral("examAnswered"));
    progress->addWidget(counter_);
    progress->addWidget(answered_);
    second->addLayout(progress, 1);

    // Builds a captioned box and hands its value label back through the out-parameter, so each
    // caller keeps its own label pointer.
    const auto timerBox = [header](const QString& caption, int size, QLabel** value) {
        auto* box = new QWidget(header);
        box->setAttribute(Qt::WA_StyledBackground);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 6, 12, 6);
        boxColumn->setSpacing(0);
        QLabel* title =
            coloredLabel(caption, themeTextFont(10, QFont::Bold, 1), ZODATheme::secondaryText, box);
        title->setAlignment(Qt::AlignCenter);
        boxColumn->addWidget(title);
        *value =
            coloredLabel(QString(), themeTextFont(size, QFont::Bold), ZODATheme::primaryText, box);
        (*value)->setAlignment(Qt::AlignCenter);
        boxColumn->addWidget(*value);
        return box;
    };
    questionTimerBox_ = timerBox(QStringLiteral("QUESTION"), 22, &questionTimer_);
    questionTimerBox_->setObjectName(QStringLiteral("examQuestionTimer"));
    questionTimer_->setObjectName(QStringLiteral("examQuestionTime"));
    second->addWidget(questionTimerBox_);
    QWidget* total = timerBox(QStringLiteral("TOTAL"), 14, &totalTimer_);
    total->setObjectName(QStringLiteral("examTotalTimer"));
    // The total timer keeps this fixed style. The question timer's box is restyled on every
    // rebuild to follow the countdown colour.
    total->setStyleSheet(QStringLiteral("#examTotalTimer { background: %1; border-radius: 10px; }")
                             .arg(colorText(ZODATheme::white10)));
    totalTimer_->setObjectName(QStringLiteral("examTotalTime"));
    totalTimer_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(colorText(ZODATheme::secondaryText)));
    second->addWidget(total);
    column->addLayout(second);
    return header;
}

QWidget* ExamScreen::buildNavigation() {
    QWidget* bar = filledBox(QStringLiteral("examNavigation"), ZODATheme::secondSurface, this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    skip_ = new QPushButton(QStringLiteral("Skip Question"), bar);
    skip_->setObjectName(QStringLiteral("examSkip"));
    connect(skip_, &QPushButton::clicked, this, &ExamScreen::onSkip);
    row->addWidget(skip_);
    row->addStretch(1);
    submit_ = new QPushButton(bar);
    submit_->setObjectName(QStringLiteral("examSubmit"));
    // The disabled rule is the look of Submit while no answer is picked.
    submit_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: black; border-radius: 10px; "
                       "padding: 10px 18px; font-weight: bold; } "
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(kGreen.name(), colorText(ZODATheme::white10), colorText(ZODATheme::mutedText)));
    connect(submit_, &QPushButton::clicked, this, &ExamScreen::onSubmit);
    row->addWidget(submit_);
    return bar;
}

bool ExamScreen::isShowingProgress() const {
    return body_->currentWidget() == progress_;
}

QAbstractButton* ExamScreen::choiceButton(const QString& letter) const {
    // Finds a choice by its "letter" property. Returns null when that letter has no text in the
    // current question.
    for (QAbstractButton* choice : choices_)
        if (choice->property("letter").toString() == letter) return choice;
    return nullptr;
}

void ExamScreen::rebuild() {
    if (!exam_) return;
    const ExamProvider& exam = *exam_;
    counter_->setText(
        QStringLiteral("Question %1 / %2").arg(exam.currentIndex + 1).arg(exam.totalQuestions));
    answered_->setText(QStringLiteral("Answered: %1").arg(exam.answeredCount()));
    // The seconds left in this question set one colour. It tints the value text, and at alpha 30
    // the box's background, with its border in full.
    const QColor timer = timerColor(exam.questionTime.count());
    questionTimer_->setText(exam.formattedQuestionTimeRemaining());
    questionTimer_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(timer.name()));
    questionTimerBox_->setStyleSheet(
        QStringLiteral(
            "#examQuestionTimer { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(colorText(withAlpha(timer, 30)), timer.name()));
    totalTimer_->setText(exam.formattedTimeRemaining());
    // The label reads "Submit & Next →" until the current index reaches the last position, size -
    // 1, where it becomes "Submit & Finish".
    setButtonText(submit_, exam.currentIndex < exam.questions.size() - 1
                               ? QStringLiteral("Submit & Next →")
                               : QStringLiteral("Submit & Finish"));
    // Submit stays disabled until at least one letter is picked, the same condition onSubmit
    // checks.
    submit_->setEnabled(!selectedAnswers_.isEmpty());
    rebuildQuestion();
}

void ExamScreen::rebuildQuestion() {
    const std::optional<QVariantMap> question = exam_ ? exam_->currentQuestion() : std::nullopt;
    // Without a current question, the spinner replaces the card.
    if (!question) {
        body_->setCurrentWidget(progress_);
        return;
    }
    body_->setCurrentWidget(body_->widget(1));
    const bool multi = isMultiAnswer(*question);
    // The choices are made anew only for another question; the countdown and the selection
    // restyle the ones there (one may be the button being clicked).
    if (shownIndex_ != exam_->currentIndex || shownQuestion_ != *question) {
        // The whole question map is kept, so a changed question at the same index also rebuilds
        // the choices.
        shownIndex_ = exam_->currentIndex;
        shownQuestion_ = *question;
        questionText_->setText(questionTextOf(*question));
        multiNotice_->setVisible(multi);
        for (QAbstractButton* choice : std::as_const(choices_)) {
            choice->hide();
            // Old choices are hidden at once and deleted later by the event loop.
            choice->deleteLater();
        }
        choices_.clear();
        for (const QString& letter : kLetters) {
            const QString value = choiceText(*question, letter);
            // Letters without text are skipped. A question with text for A and B only shows two
            // buttons, and choiceButton returns null for C and D.
            if (value.isEmpty()) continue;
            auto* choice = new QPushButton(card_);
            choice->setObjectName(QStringLiteral("examChoice") + letter);
            // The letter is stored on the button; the restyle loop below and choiceButton read it
            // back.
            choice->setProperty("letter", letter);
            choice->setCheckable(true);
            choice->setCursor(Qt::PointingHandCursor);
            auto* line = new QHBoxLayout(choice);
            line->setContentsMargins(12, 10, 12, 10);
            line->setSpacing(12);
            QLabel* badge = coloredLabel(letter, themeTextFont(14, QFont::Bold),
                                         ZODATheme::primaryText, choice);
            badge->setObjectName(QStringLiteral("examChoiceBadge"));
            badge->setFixedSize(32, 32);
            badge->setAlignment(Qt::AlignCenter);
            line->addWidget(badge);
            QLabel* label = coloredLabel(value, themeTextFont(15, QFont::Normal),
                                         ZODATheme::primaryText, choice);
            label->setObjectName(QStringLiteral("examChoiceText"));
            label->setWordWrap(true);
            line->addWidget(label, 1);
            // The button has no text of its own, only the row of labels inside it, so it takes its
            // minimum height from that row's size hint.
            choice->setMinimumHeight(line->sizeHint().height());
            // The lambda captures the letter by value rather than the button.
            connect(choice, &QPushButton::clicked, this, [this, letter] { tapChoice(letter); });
            choiceColumn_->addWidget(choice);
            choices_ << choice;
        }
    }
    for (QAbstractButton* choice : std::as_const(choices_)) {
        const QString letter = choice->property("letter").toString();
        const bool selected = selectedAnswers_.contains(letter);
        // The checked state follows selectedAnswers_, not the button's own toggle. A click on one
        // single-answer choice therefore unchecks the others on the rebuild.
        choice->setChecked(selected);
        choice->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; border: %2px solid %3; border-radius: 12px; "
                "text-align: left; }")
                .arg(colorText(ZODATheme::white10),
                     selected ? QStringLiteral("2") : QStringLiteral("1"),
                     selected ? kGreen.name() : colorText(ZODATheme::hairline)));
        // A circle for one answer, a rounded square for several; a tick marks a chosen one of
        // several, a dark letter a chosen single answer.
        auto* badge = choice->findChild<QLabel*>(QStringLiteral("examChoiceBadge"));
        const bool tick = selected && multi;
        badge->setText(tick ? icons::iconText(icons::codePoint(u"check")) : letter);
        badge->setFont(tick ? icons::iconFont(18) : themeTextFont(14, QFont::Bold));
        badge->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: %4px;")
                .arg(colorText(selected ? ZODATheme::pageBackground : ZODATheme::primaryText),
                     selected ? kGreen.name() : QStringLiteral("transparent"),
                     selected ? kGreen.name() : colorText(ZODATheme::mutedText),
                     multi ? QStringLiteral("6") : QStringLiteral("16")));
    }
}

void ExamScreen::tapChoice(const QString& letter) {
    const std::optional<QVariantMap> question = exam_ ? exam_->currentQuestion() : std::nullopt;
    if (!question) return;
    if (isMultiAnswer(*question)) {
        // For several answers a tap toggles: removeOne returns false when the letter was absent,
        // and the letter is then appended. The list keeps the order of the taps.
        if (!selectedAnswers_.removeOne(letter)) selectedAnswers_.append(letter);
    } else {
        // A single answer replaces any earlier pick, so tapping B after A leaves only B.
        selectedAnswers_ = {letter};
    }
    rebuild();
}

void ExamScreen::onSkip() {
    if (exam_) exam_->skipCurrentQuestion();
    // The selection is cleared even without a provider, so no pick carries over to the next
    // question.
    selectedAnswers_.clear();
    rebuild();
}

void ExamScreen::onSubmit() {
    if (!exam_ || selectedAnswers_.isEmpty()) return;
    QStringList letters = selectedAnswers_;
    // The letters are sorted before joining, so picks C then A are sent as "A,C" whatever the
    // order of the taps.
    std::sort(letters.begin(), letters.end());
    // The submission is started without being awaited. The selection is cleared and the screen
    // rebuilt right away from the provider's current state.
    startWithoutWaiting(exam_->submitAnswer(letters.join(u',')));
    selectedAnswers_.clear();
    rebuild();
}

void ExamScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A back request stays here with a message.
    if (Navigator* navigator = Navigator::of(this)) {
        const QPointer<ExamScreen> self(this);
        // The handler is set again on every show. If it outlives the screen, the guarded pointer
        // makes it do nothing.
        navigator->setBackHandler(this, [self] {
            if (!self) return;
            SnackBar bar;
            bar.text = leaveRefusedText;
            bar.backgroundColor = ZODATheme::errorRed;
            bar.textColor = ZODATheme::primaryText;
            bar.durationMs = 2000;
            showSnackBar(self, bar);
        });
    }
}

}  // namespace zoda
