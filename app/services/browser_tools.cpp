/*
 * Runs short scripts in one web view to read its visible text and meta facts, with every read
 * bounded by a time limit. evaluate() starts the script as a detached task and races it against a
 * single-shot timer. Both report into a shared Evaluation object, and whichever settles first
 * decides the result. remainingMs() starts a single deadline on the first read, and each later
 * read only gets what is left of it. metaContent() wraps the script's answer in a list so that a
 * missing element can be told apart from a failed read. getPageMetadata() turns any failure into
 * fixed fall-back values.
 */
#include "browser_tools.h"

#include <qcoro/qcorosignal.h>

#include <QTimer>
#include <memory>

#include "app/platform/async.h"
#include "app/services/ai_http.h"

namespace zoda {

namespace {

constexpr int kDefaultReadTimeoutMs = 10000;

// Where one evaluation reports, whether it finished or its time ran out first.
class Evaluation : public QObject {
    Q_OBJECT
public:
    // Written only by runEvaluation, and only while timedOut is still false.
    QVariant value;
    bool finished = false;
    bool timedOut = false;
signals:
    void settled();
};

// state is shared so that it outlives evaluate(): when the timer wins, this task is still running
// and later writes into it.
QCoro::Task<> runEvaluation(QPointer<plugins::WebViewController> controller, QString source,
                            std::shared_ptr<Evaluation> state) {
    QVariant value;
    try {
        // The controller is checked again because the view may be gone by the time the task
        // starts.
        if (controller) value = co_await controller->evaluateJavascript(source);
    } catch (...) {
        // A script that throws gives the same invalid value as no answer.
        value = QVariant();
    }
    // After a timeout the late value is dropped and settled is not emitted a second time.
    if (state->timedOut) co_return;
    state->value = value;
    state->finished = true;
    emit state->settled();
}

// The script's value, or none when the view is gone, the script threw or the page did not
// answer within timeoutMs (a page stuck in a loop never answers).
QCoro::Task<QVariant> evaluate(QPointer<plugins::WebViewController> controller, QString source,
                               qint64 timeoutMs) {
    // A used-up deadline gives a remaining time of 0, so no script is started once the shared time
    // has run out.
    if (!controller || timeoutMs <= 0) co_return QVariant();
    auto state = std::make_shared<Evaluation>();
    startWithoutWaiting(runEvaluation(controller, source, state));
    // The task may settle before startWithoutWaiting returns; in that case settled has already
    // been emitted, and waiting for it would never resume.
    if (!state->finished) {
        // The lambda holds its own reference to state, so the object is still there when the timer
        // fires after a fast evaluation.
        QTimer::singleShot(std::chrono::milliseconds(timeoutMs), state.get(), [state] {
            if (state->finished) return;
            state->timedOut = true;
            emit state->settled();
        });
        co_await qCoro(state.get(), &Evaluation::settled);
    }
    QVariant value;
    if (state->finished) value = state->value;
    co_return value;
}

// The engine names a page without a title after its address, with or without the scheme.
bool isTitleMissing(const QString& title, const QUrl& url) {
    if (title.isEmpty()) return true;
    const QString full = url.toString();
    QString bare = url.toString(QUrl::RemoveScheme);
    if (bare.startsWith(QLatin1String("//"))) bare = bare.mid(2);
    return title == full || title == bare || title == url.toDisplayString();
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

struct ReadFailed {};

// A meta element's content. The script answers with a one-element list, so that a missing
// element (null) is told apart from a script that threw (no value at all).
QCoro::Task<std::optional<QString>> metaContent(QPointer<plugins::WebViewController> controller,
                                                QString name, bool emptyWhenMissing,
                                                qint64 timeoutMs) {
    const QString script =
        QStringLiteral(
            "(function () { var element = document.querySelector('meta[name=\"%1\"]');"
            " return [element ? element.content : %2]; })()")
            .arg(name, emptyWhenMissing ? QStringLiteral("''") : QStringLiteral("null"));
    const QVariant value = co_await evaluate(controller, script, timeoutMs);
    // An invalid value, which comes from a timeout, a throw or a missing view, fails here; the
    // failure aborts the whole metadata read.
    if (value.typeId() != QMetaType::QVariantList || value.toList().size() != 1) throw ReadFailed{};
    const QVariant content = value.toList().at(0);
    // The element is missing (null inside the list); this is not a failure.
    if (!content.isValid() || content.isNull()) co_return std::nullopt;
    // Any other type, such as a number, is treated as a failed read.
    if (isText(content)) co_return content.toString();
    throw ReadFailed{};
}

}  // namespace

QString PageMetadata::toString() const {
    QString text =
        QStringLiteral("URL: ") + url + u'\n' + QStringLiteral("Title: ") + title + u'\n';
    // The optional lines appear only when present, so a page without meta elements yields just the
    // URL and Title lines.
    if (description) text += QStringLiteral("Description: ") + *description + u'\n';
    if (author) text += QStringLiteral("Author: ") + *author + u'\n';
    if (!keywords.isEmpty())
        text += QStringLiteral("Keywords: ") + keywords.join(QStringLiteral(", ")) + u'\n';
    return text;
}

QStringList BrowserTools::splitKeywords(const QString& content) {
    QStringList keywords;
    // For example, " a, ,b " gives ["a", "b"]; empty content gives an empty list.
    for (const QString& piece : content.split(u',')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) keywords << trimmed;
    }
    return keywords;
}

qint64 BrowserTools::remainingMs() {
    // One deadline for everything this reader is asked: a stuck page costs it once.
    if (deadline_.isForever())
        deadline_.setRemainingTime(
            ai::durationSetting("ZODA_PAGE_READ_TIMEOUT_MS", kDefaultReadTimeoutMs));
    return deadline_.remainingTime();
}

QCoro::Task<BrowserToolResult> BrowserTools::getPageText() {
    const QString script = QStringLiteral("document.body.innerText");
    const QVariant value = co_await evaluate(controller_, script, remainingMs());
    // An empty body text counts as a failure too.
    if (!isText(value) || value.toString().isEmpty()) co_return BrowserToolResult::failure();
    QString text = value.toString();
    // A text of 10001 characters keeps its first 10000 and gets the marker appended.
    if (text.size() > maxTextLength) text = text.left(maxTextLength) + truncationMarker;
    co_return BrowserToolResult::success(text);
}

QCoro::Task<PageMetadata> BrowserTools::getPageMetadata() {
    // The fixed result for a missing view or any failed read: empty URL, title "Unknown", nothing
    // else.
    PageMetadata unknown{QString(), QStringLiteral("Unknown"), std::nullopt, std::nullopt, {}};
    try {
        if (!controller_) co_return unknown;
        PageMetadata metadata;
        metadata.url = controller_->getUrl().toString();
        const QString title = controller_->getTitle();
        metadata.title =
            isTitleMissing(title, controller_->getUrl()) ? QStringLiteral("Untitled") : title;
        const QString description = QStringLiteral("description");
        // Each read gets only the time left. If this one hangs until the deadline, the later reads
        // get 0, fail at once, and the whole result becomes unknown.
        metadata.description = co_await metaContent(controller_, description, false, remainingMs());
        const QString author = QStringLiteral("author");
        metadata.author = co_await metaContent(controller_, author, false, remainingMs());
        const QString keywordsName = QStringLiteral("keywords");
        const std::optional<QString> keywords =
            co_await metaContent(controller_, keywordsName, true, remainingMs());
        if (keywords) metadata.keywords = splitKeywords(*keywords);
        co_return metadata;
    } catch (...) {
        // Whatever was read before the failure, URL and title included, is dropped.
        co_return unknown;
    }
}

}  // namespace zoda

#include "browser_tools.moc"
