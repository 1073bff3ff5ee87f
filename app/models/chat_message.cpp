/*
 * Builds chat messages, either from fresh text or from a stored ai_chat_messages row, and gives
 * each one a local key that is unique within the process, so a message can be told apart before
 * the store assigns it a row id.
 */
#include "chat_message.h"

#include <atomic>

#include "app/models/iso_time.h"
#include "app/models/json_fields.h"
#include "app/platform/clock.h"

namespace zoda {

namespace {

quint64 nextLocalKey() {
    // The counter starts at 1, so a key handed out here is never the field's default 0. Because it
    // is atomic, messages built on different threads still get distinct keys.
    static std::atomic<quint64> next{1};
    return next++;
}

}  // namespace

// A timestamp that is not given becomes the clock's current time at the moment of construction.
ChatMessage::ChatMessage(QString content, bool isUser, Options options)
    : id(options.id),
      content(std::move(content)),
      isUser(isUser),
      isError(options.isError),
      imageUrl(std::move(options.imageUrl)),
      timestamp(options.timestamp.value_or(Clock::now())),
      localKey(nextLocalKey()) {}

// An error message counts as the assistant's, not the user's, and has isError set.
ChatMessage ChatMessage::error(QString content) {
    return ChatMessage(std::move(content), false, {.isError = true});
}

ChatMessage ChatMessage::imageFromUrl(QString content, QString imageUrl) {
    return ChatMessage(std::move(content), false, {.imageUrl = std::move(imageUrl)});
}

// A created_at that is not text, such as null or absent, leaves the timestamp unset, so the
// constructor stamps the message with now.
ChatMessage ChatMessage::fromRow(const QVariantMap& row) {
    const QVariant createdAt = row.value(QStringLiteral("created_at"));
    std::optional<QDateTime> timestamp;
    if (createdAt.typeId() == QMetaType::QString) timestamp = parseIsoLenient(createdAt.toString());
    const QVariant imageUrl = row.value(QStringLiteral("image_url"));
    // The id is always set: a row without "id" gets 0, not an empty id. is_user and is_error are
    // true only for the integer 1, so an absent key reads as false.
    return ChatMessage(
        row.value(QStringLiteral("content")).toString(),
        row.value(QStringLiteral("is_user")).toLongLong() == 1,
        {.id = row.value(QStringLiteral("id")).toLongLong(),
         .imageUrl = imageUrl.isNull() || !imageUrl.isValid() ? std::nullopt
                                                              : std::optional(imageUrl.toString()),
         .isError = row.value(QStringLiteral("is_error")).toLongLong() == 1,
         .timestamp = timestamp});
}

}  // namespace zoda
