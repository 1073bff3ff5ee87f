/*
 * Tests the exam screen and its provider: the time text and colour helpers, the empty state, how
 * answers are keyed, the per-question countdown, the click flow of choosing, skipping and
 * submitting, and the refusal to go back. Each test registers a fresh ExamProvider in init, and
 * ShownExam pushes an ExamScreen onto a shown page, where the screen reads that provider through
 * the scope. cleanup disposes the scope and flushes deferred deletions, so no widget or timer
 * survives into the next test.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>

#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/snack_bar_controller.h"
#include "app/platform/system_chrome.h"
#include "app/providers/exam_provider.h"
#include "app/screens/exam_screen.h"
#include "tests/support/await.h"
#include "tests/support/button_text.h"
#include "tests/support/shown_page.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using namespace std::chrono_literals;
using test::waitUntil;

namespace {

// Builds a raw question map. Choice C sits under option_c and choice D is an empty string, so the
// screen shows three choices. An invalid id leaves question_id out, and the provider then falls
// back to the question's index.
QVariantMap question(const QVariant& id, const QString& text, bool multi = false) {
    QVariantMap q{{QStringLiteral("question_prompt"), text},
                  {QStringLiteral("is_multi_answer"), multi},
                  {QStringLiteral("choice_a"), QStringLiteral("first")},
                  {QStringLiteral("choice_b"), QStringLiteral("second")},
                  {QStringLiteral("option_c"), QStringLiteral("third")},
                  {QStringLiteral("choice_d"), QString()}};
    if (id.isValid()) q.insert(QStringLiteral("question_id"), id);
    return q;
}

// The screen over a page of a shown window.
struct ShownExam : test::ShownPage {
    // QPointer, so it reads null once the screen is deleted, as emptyExam does by hand.
    QPointer<ExamScreen> screen = push(new ExamScreen());

    // Looked up through the scope, the same provider the screen reads.
    ExamProvider* exam() const { return AppScope::read<ExamProvider>(); }
};

}  // namespace

class TstExamScreen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Each test gets its own provider built with a 10 ms argument; timerRunsDown needs its 61
        // ticks to finish within its 20 s wait.
        AppScope::registerFactory<ExamProvider>([] { return new ExamProvider(10ms); });
    }
    void cleanup() {
        AppScope::disposeAll();
        // Runs pending deleteLater calls now, so objects disposed above are gone before the next
        // test registers new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void parseInt_data() {
        // Integers and numeric text parse; a double such as 7.0, text that is not a number and a
        // missing value give none, read here as -1.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");  // -1: none
        QTest::newRow("integer") << QVariant(7) << 7;
        QTest::newRow("64-bit integer") << QVariant(qint64(12)) << 12;
        QTest::newRow("text") << QVariant(QStringLiteral("7")) << 7;
        QTest::newRow("text, not a number") << QVariant(QStringLiteral("seven")) << -1;
        QTest::newRow("double") << QVariant(7.0) << -1;
        QTest::newRow("missing") << QVariant() << -1;
    }
    void parseInt() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<int> parsed = ExamProvider::_parseInt(value);
        QCOMPARE(parsed.value_or(-1), expected);
    }

    void formattedTimes_data() {
        // Question time shows as mm:ss; its colour is #00ffa3 above 30 s, #ffb703 from 30 down to
        // 11, and errorRed at 10 or below, so the 31 s and 30 s rows sit on either side of the
        // first step.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("colour");
        QTest::newRow("90 s") << 90 << "01:30"
                              << "#00ffa3";
        QTest::newRow("31 s") << 31 << "00:31"
                              << "#00ffa3";
        QTest::newRow("30 s") << 30 << "00:30"
                              << "#ffb703";
        QTest::newRow("11 s") << 11 << "00:11"
                              << "#ffb703";
        QTest::newRow("10 s") << 10 << "00:10" << ZODATheme::errorRed.name();
        QTest::newRow("none") << 0 << "00:00" << ZODATheme::errorRed.name();
    }
    void formattedTimes() {
        QFETCH(int, seconds);
        QFETCH(QString, question);
        QFETCH(QString, colour);
        ExamProvider exam;
        // Set directly with no exam started, so the total stays at 00:00:00.
        exam.questionTime = std::chrono::seconds(seconds);
        QCOMPARE(exam.formattedQuestionTimeRemaining(), question);
        QCOMPARE(ExamScreen::timerColor(seconds).name(), colour);
        QCOMPARE(exam.formattedTimeRemaining(), QStringLiteral("00:00:00"));
    }

    // Without questions: the progress indicator, question 1 of 0, 0 answered, 00:00 in red,
    // the total 00:00:00 and "Submit & Finish", disabled. The system interface is immersive
    // while the screen is open.
    void emptyExam() {
        ShownExam s;
        QVERIFY(s.screen->isShowingProgress());
        QCOMPARE(s.screen->counterLabel()->text(), QStringLiteral("Question 1 / 0"));
        QCOMPARE(s.screen->answeredLabel()->text(), QStringLiteral("Answered: 0"));
        QCOMPARE(s.screen->questionTimerLabel()->text(), QStringLiteral("00:00"));
        QVERIFY(s.screen->questionTimerLabel()->styleSheet().contains(ZODATheme::errorRed.name()));
        QCOMPARE(s.screen->totalTimerLabel()->text(), QStringLiteral("00:00:00"));
        QCOMPARE(test::shownText(s.screen->submitButton()), QStringLiteral("Submit & Finish"));
        QVERIFY(!s.screen->submitButton()->isEnabled());
        // Opening the screen makes the system interface immersive; deleting it puts edge-to-edge
        // back.
        QCOMPARE(SystemChrome::enabledSystemUIMode(), SystemUiMode::immersiveSticky);
        delete s.screen.data();
        QCOMPARE(SystemChrome::enabledSystemUIMode(), SystemUiMode::edgeToEdge);
    }

    // Answers are stored by question id (an integer and its text are one id; without an id the
    // index), each hand-over fails with its log line, and the exam moves on; on the last
    // question it stops the timer and stays.
    void answersByQuestionId() {
        // The provider on its own, with no screen.
        ExamProvider exam(10ms);
        // Ids 7 and "7" name the same question, so the second answer replaces the first; the third
        // question has no id and is stored under index 2.
        exam.startExam({question(7, QStringLiteral("one")),
                        question(QStringLiteral("7"), QStringLiteral("two")),
                        question({}, QStringLiteral("three"))});
        QVERIFY(exam.isQuestionTimerRunning());
        test::StderrCapture log;
        test::await(exam.submitAnswer(QStringLiteral("A")));
        QCOMPARE(exam.currentIndex, 1);
        test::await(exam.submitAnswer(QStringLiteral("B,C")));
        QCOMPARE(exam.currentIndex, 2);
        QCOMPARE(exam.answeredCount(), 1);
        QCOMPARE(exam.answers.value(7), QStringLiteral("B,C"));
        test::await(exam.submitAnswer(QStringLiteral("D")));
        QCOMPARE(exam.answers.value(2), QStringLiteral("D"));
        QCOMPARE(exam.answeredCount(), 2);
        QCOMPARE(exam.currentIndex, 2);
        QVERIFY(!exam.isQuestionTimerRunning());
        // Three hand-overs and three failures logged, yet every answer is kept.
        QCOMPARE(log.text().count(QStringLiteral("Error submitting answer: ")), 3);
        // Past the end nothing is stored.
        exam.currentIndex = 3;
        test::await(exam.submitAnswer(QStringLiteral("A")));
        QCOMPARE(exam.answeredCount(), 2);
    }

    // The countdown: one second a tick, 00:00 for one tick, then the next question 61 ticks
    // after the start; the letters chosen for the last question stay selected.
    void timerRunsDown() {
        ShownExam s;
        ExamProvider* exam = s.exam();
        exam->startExam({question(1, QStringLiteral("one")), question(2, QStringLiteral("two"))});
        // A new question starts at 01:00.
        QCOMPARE(s.screen->questionTimerLabel()->text(), QStringLiteral("01:00"));
        QVERIFY(!s.screen->isShowingProgress());
        QCOMPARE(s.screen->questionTextLabel()->text(), QStringLiteral("one"));
        s.screen->tapChoice(QStringLiteral("B"));
        QStringList shown;
        int ticksOnFirst = 0;
        // Counts the changes while the first question is on and records the timer text after each:
        // 00:59 first, 00:00 at the sixtieth, then 01:00 once the next question is on.
        connect(exam, &ChangeNotifier::changed, this, [&] {
            if (exam->currentIndex == 0) ++ticksOnFirst;
            shown << s.screen->questionTimerLabel()->text();
        });
        // A generous 20 s bound for the 61 ticks.
        QVERIFY(waitUntil([&] { return exam->currentIndex == 1; }, 20000));
        QCOMPARE(ticksOnFirst, 60);
        QCOMPARE(shown.at(0), QStringLiteral("00:59"));
        QCOMPARE(shown.at(59), QStringLiteral("00:00"));
        QCOMPARE(shown.at(60), QStringLiteral("01:00"));
        QCOMPARE(s.screen->questionTextLabel()->text(), QStringLiteral("two"));
        QCOMPARE(s.screen->selectedAnswers(), QStringList{QStringLiteral("B")});
        // Disposed so its timer stops before the screen goes away.
        exam->dispose();
    }

    // Choosing, skipping and submitting as the user does.
    void questionFlow() {
        ShownExam s;
        ExamProvider* exam = s.exam();
        // A long question time keeps the countdown from moving the exam on during the clicks.
        exam->secondsPerQuestion = 100000;
        exam->startExam({question(1, QStringLiteral("pick one")),
                         question(2, QStringLiteral("pick some"), true),
                         question(3, QStringLiteral("last"))});
        // Choice D has no text and is left out; C comes from "option_c".
        QCOMPARE(s.screen->choiceButtons().size(), 3);
        QVERIFY(!s.screen->choiceButton(QStringLiteral("D")));
        QVERIFY(!s.screen->multiAnswerNotice()->isVisibleTo(s.screen));
        QCOMPARE(test::shownText(s.screen->submitButton()), QStringLiteral("Submit & Next →"));
        QVERIFY(!s.screen->submitButton()->isEnabled());
        QTest::mouseClick(s.screen->choiceButton(QStringLiteral("A")), Qt::LeftButton);
        QTest::mouseClick(s.screen->choiceButton(QStringLiteral("C")), Qt::LeftButton);
        // On a single-answer question, clicking C after A replaces A.
        QCOMPARE(s.screen->selectedAnswers(), QStringList{QStringLiteral("C")});
        QVERIFY(s.screen->submitButton()->isEnabled());

        // Skip empties the choice and moves on.
        QTest::mouseClick(s.screen->skipButton(), Qt::LeftButton);
        QCOMPARE(exam->currentIndex, 1);
        QVERIFY(s.screen->selectedAnswers().isEmpty());
        QVERIFY(s.screen->multiAnswerNotice()->isVisibleTo(s.screen));
        // On a multi-answer question B, clicked twice, is toggled off; the selection keeps click
        // order C, A, while the stored answer reads A,C.
        for (const char* letter : {"C", "A", "B", "B"})
            QTest::mouseClick(s.screen->choiceButton(QString::fromLatin1(letter)), Qt::LeftButton);
        QCOMPARE(s.screen->selectedAnswers(), (QStringList{"C", "A"}));
        QTest::mouseClick(s.screen->submitButton(), Qt::LeftButton);
        // Submitting clears the selection at once, but the index moves only after the provider's
        // answer, hence the wait.
        QVERIFY(s.screen->selectedAnswers().isEmpty());
        QVERIFY(waitUntil([&] { return exam->currentIndex == 2; }));
        QCOMPARE(exam->answers.value(2), QStringLiteral("A,C"));
        QCOMPARE(s.screen->answeredLabel()->text(), QStringLiteral("Answered: 1"));
        QCOMPARE(s.screen->counterLabel()->text(), QStringLiteral("Question 3 / 3"));
        QCOMPARE(test::shownText(s.screen->submitButton()), QStringLiteral("Submit & Finish"));
        exam->dispose();
    }

    // A back request does not leave the exam: the red message shows and the screen stays.
    void backIsRefused() {
        ShownExam s;
        // maybePop asks to go back; the exam screen stays current and shows its red message for 2
        // s.
        s.navigator->maybePop();
        QCOMPARE(s.navigator->currentWidget(), s.screen.data());
        SnackBarController* message = OverlayHost::of(s.root.get())->currentSnackBar();
        QVERIFY(message);
        QCOMPARE(message->snackBar().text, ExamScreen::leaveRefusedText);
        QCOMPARE(message->snackBar().durationMs, 2000);
        QCOMPARE(message->snackBar().backgroundColor, QColor(ZODATheme::errorRed));
    }
};

ZODA_TEST_MAIN(TstExamScreen)
#include "tst_exam_screen.moc"
