/*
 * Builds one feedback record and writes it as a new document of the "feedback" collection in the
 * cloud document store. submitFeedback looks the store client up in the channel registry on each
 * call, takes a fresh id from it, fills a FeedbackItem, converts it with toMap and awaits the
 * write. Listeners hear of it only after the write finishes; any failure, a missing client
 * included, is logged and passed on.
 */
#include "feedback_service.h"

#include <stdexcept>

#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "engine/channel_registry.h"
#include "plugins/cloud_firestore/cloud_firestore_channel.h"

namespace zoda {

QVariantMap FeedbackItem::toMap() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("message"), message},
            {QStringLiteral("rating"), qint64(rating)},
            {QStringLiteral("created_at"), createdAt}};
}

FeedbackService::FeedbackService() = default;

QCoro::Task<> FeedbackService::submitFeedback(QString userId, QString message, int rating) {
    try {
        auto* store =
            engine::channel<plugins::CloudFirestoreChannel>(plugins::kCloudFirestoreChannel);
        if (!store) throw std::runtime_error("the document store client is not available");
        FeedbackItem item;
        // The id is taken before writing because it names the document path and the log line.
        item.id = store->autoId();
        item.userId = userId;
        item.message = message;
        item.rating = rating;
        item.createdAt = Clock::now();
        const QString path = kCollection + u'/' + item.id;
        const QVariantMap fields = item.toMap();
        co_await store->set(path, fields);
        debugPrint(QStringLiteral("[FeedbackService] Feedback submitted to Firestore: ") + item.id);
        // Reached only when the write succeeded, so a failed submit notifies no one.
        notifyListeners();
    } catch (...) {
        debugPrint(QStringLiteral("[FeedbackService] Error submitting feedback: ") +
                   describeException(std::current_exception()));
        // Rethrown so the caller can report the failure itself.
        throw;
    }
}

}  // namespace zoda
