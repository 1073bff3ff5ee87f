#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace zoda {

// The named arguments of a ChatMessage.
struct ChatMessageOptions {
    std::optional<qint64> id = std::nullopt;
    std::optional<QString> imageUrl = std::nullopt;
    bool isError = false;
    std::optional<QDateTime> timestamp = std::nullopt;
};

// One entry of the AI chat: the user's text or the assistant's Markdown answer, maybe with a
// generated image.
struct ChatMessage {
    using Options = ChatMessageOptions;

    // Without options: no default argument is built inside a caller's co_await operand (GCC 12).
    ChatMessage(QString content, bool isUser)
        : ChatMessage(std::move(content), isUser, Options()) {}
    ChatMessage(QString content, bool isUser, Options options);

    static ChatMessage error(QString content);
    static ChatMessage imageFromUrl(QString content, QString imageUrl);
    // A row of ai_chat_messages; created_at that is absent or does not parse gives now.
    static ChatMessage fromRow(const QVariantMap& row);

    // The row id in ai_chat_messages; set once the store has the message.
    std::optional<qint64> id;
    QString content;
    bool isUser = false;
    bool isError = false;
    std::optional<QString> imageUrl;
    QDateTime timestamp;
    // Tells this message apart from every other of the process while it has no row id yet.
    quint64 localKey = 0;
};

}  // namespace zoda
