#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/chat_message.h"
#include "app/services/ai_model_type.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QVariantAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class AuthProvider;
class BrowserProvider;
class ChatBubble;
class DatabaseService;
class HistorySheet;

// The AI chat (route "/ai"): a signed-in user talks with one of the eleven models, with the
// current tab's page as context. Guests see a sign-in prompt. The conversation is stored per
// user in ai_chat_messages and loaded again when the screen opens.
class AiAgentScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxBubbleShare = 0.85;

    static inline const QString kWelcome = QStringLiteral(
        "# 🦖 Welcome to ZODA AI!\n\nI'm powered by **multiple AI models**!\n\n**⭐ FREE AI "
        "Models**\n"
        "- **GPT-5 Nano** - OpenAI's latest (FREE!)\n- **GPT-4.1 Nano** - Super fast (FREE!)\n"
        "- **BIDARA** - NASA research assistant (FREE!)\n\n**💳 Premium Models**\n"
        "- Mistral 3.2 - Fast & Smart\n\n**🎨 Image Generation**\n- Pollinations FLUX\n\n"
        "> 👉 Try the **FREE** models first!");
    static inline const QString kShortWelcome =
        QStringLiteral("# 🦖 Welcome to ZODA AI!\n\nReady to help!");
    static inline const QString kCleared =
        QStringLiteral("# 🦖 Chat Cleared\n\nHow can I help you?");
    static inline const QString kVisualQuestion = QStringLiteral(
        "🔍 Visual QA requires an image URL. This feature works best with web images. Please "
        "provide an image URL or use the summarize feature on a page with images.");

    // database: the main store; the process's own by default.
    explicit AiAgentScreen(QWidget* parent = nullptr, DatabaseService* database = nullptr);
    ~AiAgentScreen() override;

    // An image request: an image model, or a text asking to generate, create or draw one.
    static bool isImageRequest(AiModelType model, const QString& text);

    // What the screen shows, for the parts that read it.
    const QList<ChatMessage>& messages() const { return messages_; }
    bool isSending() const { return isSending_; }
    bool isLoadingHistory() const { return isLoadingHistory_; }
    AiModelType selectedModel() const { return selectedModel_; }
    std::optional<QString> attachedImagePath() const { return attachedImagePath_; }
    bool isSignInPromptShown() const;
    QWidget* signInPrompt() const { return signInPage_; }
    QPushButton* signInButton() const { return signInButton_; }
    QComboBox* modelSelector() const { return modelSelector_; }
    QLineEdit* inputField() const { return input_; }
    QToolButton* historyButton() const { return history_; }
    QToolButton* clearButton() const { return clear_; }
    QWidget* attachStrip() const { return attachStrip_; }
    QWidget* thinkingRow() const { return thinking_; }
    QScrollArea* messageList() const { return scroll_; }
    // One per message; null for an older stored message whose bubble is still to be built.
    QList<ChatBubble*> bubbles() const { return bubbles_; }
    // The image a visual question is about (what the picker would give).
    void attachImage(const QString& path);
    void dropAttachment();

    // Sends the input field's text, as Enter or the send button do.
    void submitInput();
    QString _currentUserId() const;

signals:
    // After every change of the conversation shown.
    void messagesChanged();
    void historyLoaded();
    // A reply, error or visual-question text ended a send.
    void sendFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildSignInPrompt();
    QWidget* _buildChat();
    void _showPage();
    QCoro::Task<> _loadChatHistory();
    QCoro::Task<> _sendMessage(QString text);
    QCoro::Task<> _generateText(QString prompt);
    QCoro::Task<> _generateImage(QString prompt);
    void _analyzeImage();
    QCoro::Task<> _saveMessage(quint64 localKey);
    QCoro::Task<> _pickImage();
    QCoro::Task<> _clearHistory();
    void _showHistorySheet();
    void _scrollToBottom();
    void animateListTo(int offset);
    // Puts the view back at its place after the list changed.
    void keepPlace();
    // Takes the view's place from where it stands now (after the user scrolled).
    void notePlace();
    // The offset keepPlace() scrolls to.
    int placeOffset() const;
    QWidget* bubbleAt(int y) const;
    QCoro::Task<> _deleteMessage(int index, QPointer<HistorySheet> sheet);
    void _jumpToMessage(int index);

    // Appends to the conversation and its bubbles; the entrance plays once the history is shown.
    void append(ChatMessage message);
    // Stored messages, shown oldest first; their bubbles are built newest first.
    void appendStored(QList<ChatMessage> stored);
    void buildOlderBubbles();
    ChatBubble* makeBubble(const ChatMessage& message);
    void removeAt(int index);
    void clearMessages();
    // Appends an assistant message, ends the send and stores it.
    QCoro::Task<> finishWith(ChatMessage message);
    void setSending(bool sending);
    void updateModelDependents();
    void openLink(const QUrl& url);
    int maxBubbleWidth() const;
    void updateBubbleWidths();

    DatabaseService* database_;
    QPointer<AuthProvider> auth_;
    QPointer<BrowserProvider> browser_;
    QList<ChatMessage> messages_;
    // One per message; null for a stored message whose bubble is not built yet.
    QList<ChatBubble*> bubbles_;
    QTimer backfill_;
    int backfillFrom_ = 0;  // bubbles below this index, down to backfillTo_, are still to build
    int backfillTo_ = 0;
    // Where the view stays while bubbles are built, grow or come: at the list's end, or with
    // one bubble at the same distance from the view's top.
    bool atEnd_ = true;
    QPointer<QWidget> anchor_;
    int anchorOffset_ = 0;
    bool placing_ = false;  // the screen itself moves the list
    QPointer<QVariantAnimation> scrolling_;
    std::function<int()> scrollStep_;  // where the running scroll stands
    // Messages deleted before the store gave their row id; the row goes when the id comes.
    QSet<quint64> deletedBeforeStored_;
    bool isSending_ = false;
    bool isLoadingHistory_ = true;
    AiModelType selectedModel_ = AiModelType::pollinationsGpt;
    std::optional<QString> attachedImagePath_;
    QString loadedFor_;

    QStackedWidget* pages_ = nullptr;
    QWidget* signInPage_ = nullptr;
    QPushButton* signInButton_ = nullptr;
    QWidget* chatPage_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* content_ = nullptr;
    QComboBox* modelSelector_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* thinking_ = nullptr;
    QLabel* thinkingText_ = nullptr;
    QWidget* attachStrip_ = nullptr;
    QLabel* attachPreview_ = nullptr;
    QLineEdit* input_ = nullptr;
    QToolButton* send_ = nullptr;
    QToolButton* attach_ = nullptr;
    QToolButton* history_ = nullptr;
    QToolButton* clear_ = nullptr;
};

}  // namespace zoda
