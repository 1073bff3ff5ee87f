/*
 * Shows an AI chat screen. A page stack switches between a sign-in prompt and the chat, depending
 * on whether a user is signed in, and inside the chat a spinner stays up until the current user's
 * stored messages arrive. messages_ and bubbles_ are kept index for index: the newest stored
 * bubbles are built at once and older ones are backfilled in timed slices. A send appends and
 * saves the user's message, then routes to image generation, an image-question reply or text
 * generation; both generators end through finishWith, which appends the answer, ends the sending
 * state and saves it. The scroll position is held as either "at the end" or an anchor bubble plus
 * an offset, which notePlace records and keepPlace restores whenever the list grows or resizes.
 */
#include "ai_agent_screen.h"

#include <QComboBox>
#include <QDir>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/debug_log.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/screens/chat_bubble.h"
#include "app/screens/chat_history_sheet.h"
#include "app/services/auth_service.h"
#include "app/services/browser_tools.h"
#include "app/services/bytez_service.h"
#include "app/services/database_service.h"
#include "app/services/groq_service.h"
#include "app/services/pollinations_service.h"
#include "engine/channel_registry.h"
#include "plugins/file_selector/file_selector_channel.h"

namespace zoda {

namespace {

// Wait before _scrollToBottom starts its animation.
constexpr int kScrollDelayMs = 100;
// Length of every scroll animation started by animateListTo.
constexpr int kScrollMs = 300;
// Length of the rise animation of a bubble appended outside history loading.
constexpr int kEntranceMs = 300;
// Wait between choosing a message in the history sheet and scrolling to it.
constexpr int kJumpDelayMs = 200;
// Height each message is assumed to take when jumping from the history sheet, so message 5 is
// sought at offset 500.
constexpr int kRowHeightGuess = 100;
// Stored messages whose bubbles are built before the first frame; the older ones follow,
// newest first, a turn of the event loop at a time.
constexpr int kFirstBubbles = 12;
// Per-turn budget of buildOlderBubbles: it stops building once 20 ms have passed and re-arms its
// zero-interval timer for the rest.
constexpr int kBackfillBudgetMs = 20;

// The text of a failure the screen shows: as an exception carries it.
class ChatFailure : public std::runtime_error {
public:
    // The prefix becomes part of what(), so the text shown through errorText reads e.g.
    // "Exception: No response from Groq".
    explicit ChatFailure(const QString& text)
        : std::runtime_error(("Exception: " + text).toStdString()) {}
};

// Decodes what() as UTF-8, the encoding toStdString gave it in ChatFailure.
QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Every line logged by this screen carries the same prefix, so its lines can be told apart in the
// debug output.
void log(const QString& text) {
    debugPrint(QStringLiteral("[zodaAI] ") + text);
}

// Spells a flag out for the log lines.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Picks the selector's icon by model kind, testing image before question-about-image, and chat for
// any other model.
char32_t kindIcon(AiModelType model) {
    if (aiModel::isImageModel(model)) return icons::codePoint(u"image");
    if (aiModel::isVqaModel(model)) return icons::codePoint(u"search");
    return icons::codePoint(u"chat");
}

// The one filter of the image picker.
QList<plugins::TypeGroup> imageTypes() {
    // The extension list is split on commas into one entry per extension for the single "Images"
    // group.
    return {
        plugins::TypeGroup{QStringLiteral("Images"),
                           QStringLiteral("jpg,jpeg,png,bmp,webp,gif,tif,tiff,apng").split(u',')}};
}

// Where the image picker opens: the user's pictures, else the home folder (never the
// program's working folder).
QString pictureFolder() {
    // An empty pictures location, or one whose folder is missing, falls through to the home
    // folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists()) return pictures;
    return QDir::homePath();
}

// Maps the chosen Pollinations model to the service's text model; any model not listed, including
// all non-Pollinations ones, gets openai.
PollinationsTextModel pollinationsModelFor(AiModelType model) {
    switch (model) {
        case AiModelType::pollinationsGptFast:
            return PollinationsTextModel::openaifast;
        case AiModelType::pollinationsBidara:
            return PollinationsTextModel::bidara;
        case AiModelType::pollinationsMistral:
            return PollinationsTextModel::mistral;
        default:
            return PollinationsTextModel::openai;
    }
}

// purpose: what a screen reader announces when there is no tooltip to say it.
QToolButton* iconButton(const char16_t* icon, const QString& tooltip, QWidget* parent,
                        const QString& purpose = QString()) {
    // Builds a borderless icon-font button whose glyph is mirrored for the layout direction, so an
    // arrow points the reading way.
    auto* button = new QToolButton(parent);
    button->setFont(icons::iconFont(22));
    button->setText(icons::iconText(
        icons::forDirection(icons::codePoint(icon), QGuiApplication::layoutDirection())));
    button->setToolTip(tooltip);
    // Buttons created with an empty tooltip pass a purpose, so every button has an accessible
    // name.
    button->setAccessibleName(purpose.isEmpty() ? tooltip : purpose);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; padding: 6px; }"
                                         "QToolButton:disabled { color: %2; }")
                              .arg(ZODATheme::primaryText.name(), ZODATheme::mutedText.name()));
    return button;
}

QLabel* styledLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// A null database means the shared instance. The auth and browser providers are looked up only
// when their factories exist, else stay null, and each use of them checks for that.
AiAgentScreen::AiAgentScreen(QWidget* parent, DatabaseService* database)
    : QWidget(parent),
      database_(database ? database : &DatabaseService::instance()),
      auth_(AppScope::hasFactory<AuthProvider>() ? AppScope::read<AuthProvider>() : nullptr),
      browser_(AppScope::hasFactory<BrowserProvider>() ? AppScope::read<BrowserProvider>()
                                                       : nullptr) {
    setObjectName(QStringLiteral("AiAgentScreen"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ZODATheme::pageBackground);
    setPalette(p);

    // Both pages must exist before _showPage runs, since it switches pages_ and the chat's body_
    // and loading_.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    signInPage_ = _buildSignInPrompt();
    chatPage_ = _buildChat();
    pages_->addWidget(signInPage_);
    pages_->addWidget(chatPage_);
    column->addWidget(pages_);

    // Every auth change re-chooses the page and may reload the history for a different user.
    if (auth_) connect(auth_, &ChangeNotifier::changed, this, [this] { _showPage(); });
    _showPage();

    // Bytez setup is started in the background; text requests routed to Bytez may come before it
    // ends.
    startWithoutWaiting(BytezService::instance().initialize());
    // loadedFor_ names the user whose history is loading; _loadChatHistory discards its result if
    // this has changed by the time the rows arrive.
    loadedFor_ = _currentUserId();
    startWithoutWaiting(_loadChatHistory());
}

AiAgentScreen::~AiAgentScreen() = default;

QString AiAgentScreen::_currentUserId() const {
    return AuthService::instance().currentUserIdOrAnonymous();
}

// Tells whether the sign-in page is the one in front.
bool AiAgentScreen::isSignInPromptShown() const {
    return pages_->currentWidget() == signInPage_;
}

// Image models always count. Any other model counts only if the lowercased text contains one of
// the phrases, so "Create Image of a fox" matches "create image".
bool AiAgentScreen::isImageRequest(AiModelType model, const QString& text) {
    if (aiModel::isImageModel(model)) return true;
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("generate image")) ||
           lower.contains(QStringLiteral("create image")) || lower.contains(QStringLiteral("draw"));
}

void AiAgentScreen::_showPage() {
    // Only a real signed-in user gets the chat page; _currentUserId still yields an id for
    // anonymous use.
    const bool signedIn = AuthService::instance().currentUser().has_value();
    pages_->setCurrentWidget(signedIn ? chatPage_ : signInPage_);
    // Another user now: that user's conversation.
    const QString userId = _currentUserId();
    // A user change while a load is still running is not acted on here.
    if (userId != loadedFor_ && !isLoadingHistory_) {
        loadedFor_ = userId;
        // The previous user's messages go before the spinner is shown and the new load starts.
        clearMessages();
        isLoadingHistory_ = true;
        body_->setCurrentWidget(loading_);
        startWithoutWaiting(_loadChatHistory());
    }
}

// Builds the page shown to signed-out users: a bar with back and title, a lock, a message and a
// sign-in button.
QWidget* AiAgentScreen::_buildSignInPrompt() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("aiSignInPrompt"));
    auto* column = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout();
    auto* back = iconButton(u"arrow_back", QString(), page, QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, [this] {
        // Without an enclosing navigator, the back button does nothing.
        if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    });
    bar->addWidget(back);
    auto* title = styledLabel(QStringLiteral("🦖 ZODA AI"),
                              QStringLiteral("color: %1; font-size: 20px; font-weight: bold;")
                                  .arg(ZODATheme::primaryText.name()),
                              page);
    bar->addWidget(title);
    bar->addStretch(1);
    column->addLayout(bar);
    column->addStretch(1);
    auto* lock = new QLabel(QStringLiteral("🔐"), page);
    lock->setFont(icons::emojiFont(64));
    column->addWidget(lock, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(styledLabel(QStringLiteral("Sign in to use ZODA AI"),
                                  QStringLiteral("color: %1; font-size: 22px; font-weight: bold;")
                                      .arg(ZODATheme::primaryText.name()),
                                  page),
                      0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(
        styledLabel(QStringLiteral("ZODA AI is available for registered users."),
                    QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()), page),
        0, Qt::AlignHCenter);
    column->addSpacing(24);
    signInButton_ = new QPushButton(QStringLiteral("Sign In"), page);
    signInButton_->setObjectName(QStringLiteral("aiSignIn"));
    signInButton_->setCursor(Qt::PointingHandCursor);
    signInButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #000; border-radius: 12px;"
                       " padding: 12px 32px; font-weight: bold; }")
            .arg(ZODATheme::gold.name()));
    // Opens the "/auth" route on the enclosing navigator, if there is one.
    connect(signInButton_, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pushNamed(QStringLiteral("/auth"));
    });
    column->addWidget(signInButton_, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return page;
}

// Builds the chat page: bar, then a body stack holding a spinner and the content, which has the
// model row, message list, attachment strip and input row.
QWidget* AiAgentScreen::_buildChat() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("aiChat"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar: back, logo and title, history and clear.
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("aiBar"));
    // A plain QWidget paints a style-sheet background only with this attribute; the id selector
    // keeps the gradient off its children.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#aiBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                      " stop:0 %1, stop:1 %2); }")
                           .arg(ZODATheme::brandNavy.name(), ZODATheme::deepNavy.name()));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* back = iconButton(u"arrow_back", QString(), bar, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("aiBack"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    });
    barRow->addWidget(back);
    auto* logo = new QLabel(bar);
    logo->setFixedSize(32, 32);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    const QPixmap logoImage = assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png"));
    // A missing logo asset leaves the white square empty.
    if (!logoImage.isNull())
        logo->setPixmap(logoImage.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    barRow->addWidget(logo);
    barRow->addWidget(styledLabel(QStringLiteral("ZODA AI"),
                                  QStringLiteral("color: %1; font-size: 18px; font-weight: bold;")
                                      .arg(ZODATheme::primaryText.name()),
                                  bar));
    barRow->addStretch(1);
    history_ = iconButton(u"history", QStringLiteral("Chat History"), bar);
    history_->setObjectName(QStringLiteral("aiHistory"));
    connect(history_, &QToolButton::clicked, this, [this] { _showHistorySheet(); });
    barRow->addWidget(history_);
    clear_ = iconButton(u"delete_outline", QStringLiteral("Clear Chat"), bar);
    clear_->setObjectName(QStringLiteral("aiClear"));
    // Clearing first asks for confirmation inside _clearHistory.
    connect(clear_, &QToolButton::clicked, this, [this] { startWithoutWaiting(_clearHistory()); });
    barRow->addWidget(clear_);
    column->addWidget(bar);

    // The spinner page is added first and stays current until _loadChatHistory switches to the
    // content.
    body_ = new QStackedWidget(page);
    loading_ = new QWidget(body_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(new CircularProgressIndicator(loading_), 0, Qt::AlignCenter);
    body_->addWidget(loading_);

    content_ = new QWidget(body_);
    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);

    // The model row.
    auto* modelRow = new QHBoxLayout();
    modelRow->setContentsMargins(16, 8, 16, 8);
    // Its own spacing: a nested layout would take the column's, none.
    modelRow->setSpacing(8);
    auto* robot = new QLabel(icons::iconText(icons::codePoint(u"smart_toy")), content_);
    robot->setFont(icons::iconFont(20));
    robot->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::aiGradientEnd.name()));
    modelRow->addWidget(robot);
    modelRow->addWidget(
        styledLabel(QStringLiteral("Model:"),
                    QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()), content_));
    modelSelector_ = new QComboBox(content_);
    modelSelector_->setObjectName(QStringLiteral("aiModelSelector"));
    // Each model is stored as its int value in the item data, which the change handler reads back.
    for (AiModelType model : aiModel::values()) {
        modelSelector_->addItem(icons::icon(kindIcon(model), ZODATheme::aiGradientEnd, 18),
                                aiModel::displayName(model), int(model));
    }
    // Selecting the current model before the handler is connected keeps this initial selection
    // from running it.
    modelSelector_->setCurrentIndex(modelSelector_->findData(int(selectedModel_)));
    connect(modelSelector_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 comes when the selector has no current item.
        if (index < 0) return;
        selectedModel_ = AiModelType(modelSelector_->itemData(index).toInt());
        updateModelDependents();
    });
    modelRow->addWidget(modelSelector_, 1);
    contentColumn->addLayout(modelRow);

    // The messages.
    scroll_ = new QScrollArea(content_);
    scroll_->setObjectName(QStringLiteral("aiMessages"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent; setWidget below gives the scroll area ownership.
    list_ = new QWidget();
    list_->setObjectName(QStringLiteral("aiMessageColumn"));
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(16, 8, 16, 8);
    listLayout_->setSpacing(4);
    thinking_ = new QWidget(list_);
    thinking_->setObjectName(QStringLiteral("aiThinking"));
    auto* thinkingRow = new QHBoxLayout(thinking_);
    auto* cap = new QLabel(QStringLiteral("🎓"), thinking_);
    cap->setFont(icons::emojiFont(18));
    thinkingRow->addWidget(cap);
    auto* bar2 = new QProgressBar(thinking_);
    // A 0..0 range turns the bar into a busy indicator without a value.
    bar2->setRange(0, 0);
    bar2->setTextVisible(false);
    bar2->setFixedSize(60, 4);
    thinkingRow->addWidget(bar2);
    thinkingText_ =
        styledLabel(QStringLiteral("Thinking..."),
                    QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()), thinking_);
    thinkingText_->setObjectName(QStringLiteral("aiThinkingText"));
    thinkingRow->addWidget(thinkingText_);
    thinkingRow->addStretch(1);
    thinking_->hide();
    // The leading stretch keeps a short conversation at the bottom. Bubbles go between it at index
    // 0 and the thinking row, which stays last.
    listLayout_->addStretch(1);
    listLayout_->addWidget(thinking_);
    scroll_->setWidget(list_);
    contentColumn->addWidget(scroll_, 1);
    // Bubbles built above what is shown, or growing as they are laid out, keep it in place.
    QScrollBar* vertical = scroll_->verticalScrollBar();
    connect(vertical, &QScrollBar::valueChanged, this, [this] {
        // Set by keepPlace, so the screen's own position changes are not taken as the user's.
        if (placing_) return;
        // The user's own scroll ends the screen's; the stopped one is only deleted later.
        if (scrolling_) std::exchange(scrolling_, nullptr)->stop();
        // Any scroll by the user records the new place to hold.
        notePlace();
    });
    // A grown or shrunk scroll range puts the view back at the recorded place.
    connect(vertical, &QScrollBar::rangeChanged, this, [this] { keepPlace(); });
    // The list's resizes reach eventFilter, which updates bubble widths and keeps the place.
    list_->installEventFilter(this);
    backfill_.setSingleShot(true);
    // A zero interval fires on the next turn of the event loop, after the first bubbles have been
    // shown.
    backfill_.setInterval(0);
    connect(&backfill_, &QTimer::timeout, this, [this] { buildOlderBubbles(); });

    // The attachment strip.
    attachStrip_ = new QWidget(content_);
    attachStrip_->setObjectName(QStringLiteral("aiAttachStrip"));
    auto* stripRow = new QHBoxLayout(attachStrip_);
    stripRow->setContentsMargins(16, 4, 16, 4);
    attachPreview_ = new QLabel(attachStrip_);
    attachPreview_->setFixedSize(60, 60);
    stripRow->addWidget(attachPreview_);
    stripRow->addWidget(styledLabel(QStringLiteral("Image attached"),
                                    QStringLiteral("color: %1;").arg(ZODATheme::primaryText.name()),
                                    attachStrip_));
    stripRow->addStretch(1);
    auto* dropButton =
        iconButton(u"close", QString(), attachStrip_, QStringLiteral("Remove attachment"));
    dropButton->setObjectName(QStringLiteral("aiDropAttachment"));
    connect(dropButton, &QToolButton::clicked, this, [this] { dropAttachment(); });
    stripRow->addWidget(dropButton);
    // Hidden until attachImage shows it.
    attachStrip_->hide();
    contentColumn->addWidget(attachStrip_);

    // The input row.
    auto* inputRow = new QHBoxLayout();
    inputRow->setContentsMargins(12, 8, 12, 12);
    attach_ = iconButton(u"attach_file", QString(), content_, QStringLiteral("Attach file"));
    attach_->setObjectName(QStringLiteral("aiAttach"));
    // The picker runs in the background; attachImage runs once a file is chosen.
    connect(attach_, &QToolButton::clicked, this, [this] { startWithoutWaiting(_pickImage()); });
    inputRow->addWidget(attach_);
    input_ = new QLineEdit(content_);
    input_->setObjectName(QStringLiteral("aiInput"));
    // The hint changes with the model and goes once something is typed: the field's own name.
    input_->setAccessibleName(QStringLiteral("Message to ZODA AI"));
    input_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border-radius: 20px;"
                       " padding: 10px 16px; border: 1px solid %3; }")
            .arg(ZODATheme::firstSurface.name(), ZODATheme::primaryText.name(),
                 ZODATheme::hairline.name(QColor::HexArgb)));
    // Enter and the send button share one path.
    connect(input_, &QLineEdit::returnPressed, this, [this] { submitInput(); });
    inputRow->addWidget(input_, 1);
    send_ = iconButton(u"send", QString(), content_, QStringLiteral("Send"));
    send_->setObjectName(QStringLiteral("aiSend"));
    connect(send_, &QToolButton::clicked, this, [this] { submitInput(); });
    inputRow->addWidget(send_);
    contentColumn->addLayout(inputRow);

    body_->addWidget(content_);
    body_->setCurrentWidget(loading_);
    column->addWidget(body_, 1);
    // Puts the attach state, hint, send glyph and thinking text in line with the initial model.
    updateModelDependents();
    return page;
}

// Enables attaching only for question-about-image models, and switches the hint, the send glyph
// and the thinking text between image and chat wording.
void AiAgentScreen::updateModelDependents() {
    const bool image = aiModel::isImageModel(selectedModel_);
    attach_->setEnabled(aiModel::isVqaModel(selectedModel_));
    input_->setPlaceholderText(image ? QStringLiteral("Describe the image to generate...")
                                     : QStringLiteral("Ask ZODA AI..."));
    send_->setText(icons::iconText(icons::codePoint(image ? u"brush" : u"send")));
    thinkingText_->setText(image ? QStringLiteral("Generating...") : QStringLiteral("Thinking..."));
}

int AiAgentScreen::maxBubbleWidth() const {
    // Of the list's width, before it is laid out of the screen's.
    const int list = list_ && list_->width() > 0 && list_->testAttribute(Qt::WA_Resized)
                         ? list_->width()
                         : width();
    // The share is applied to the width and the result truncated to whole pixels.
    return int(list * maxBubbleShare);
}

// Bubble widths follow the screen's width; the list's own resize is handled in eventFilter.
void AiAgentScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateBubbleWidths();
}

void AiAgentScreen::updateBubbleWidths() {
    for (ChatBubble* bubble : std::as_const(bubbles_)) {
        // Not yet built by backfill.
        if (bubble) bubble->setMaxBubbleWidth(maxBubbleWidth());
    }
}

// Every bubble is parented to the list, sized to the current limit, and passes its links to
// openLink.
ChatBubble* AiAgentScreen::makeBubble(const ChatMessage& message) {
    auto* bubble = new ChatBubble(message, list_);
    bubble->setMaxBubbleWidth(maxBubbleWidth());
    bubble->setOnLink([this](const QUrl& url) { openLink(url); });
    return bubble;
}

// Messages and null bubble slots are appended together, so the two lists stay index for index.
void AiAgentScreen::appendStored(QList<ChatMessage> stored) {
    const int first = int(messages_.size());
    for (ChatMessage& message : stored) {
        messages_.append(std::move(message));
        bubbles_.append(nullptr);
    }
    // The newest at once; the older ones while the list is already on screen.
    backfillFrom_ = std::max(first, int(messages_.size()) - kFirstBubbles);
    for (int i = backfillFrom_; i < messages_.size(); ++i) {
        bubbles_[i] = makeBubble(messages_.at(i));
        // Inserted before the thinking row, in order, so the newest ends up last.
        listLayout_->insertWidget(listLayout_->count() - 1, bubbles_[i]);
    }
    backfillTo_ = first;
    if (backfillFrom_ > backfillTo_) backfill_.start();
    emit messagesChanged();
}

// Builds the still-missing bubbles from the newest unbuilt one downwards until the turn's budget
// is spent.
void AiAgentScreen::buildOlderBubbles() {
    QElapsedTimer turn;
    turn.start();
    while (backfillFrom_ > backfillTo_ && turn.elapsed() < kBackfillBudgetMs) {
        const int index = --backfillFrom_;
        // A slot shifted out of range, or already filled, is skipped.
        if (index >= bubbles_.size() || bubbles_.at(index)) continue;
        bubbles_[index] = makeBubble(messages_.at(index));
        // Right after the stretch, above every bubble built so far.
        listLayout_->insertWidget(1, bubbles_[index]);
    }
    // Work left over waits for the next turn.
    if (backfillFrom_ > backfillTo_) backfill_.start();
}

// Builds the bubble before the message is moved into the list, then appends both at the same
// index.
void AiAgentScreen::append(ChatMessage message) {
    ChatBubble* bubble = makeBubble(message);
    // A message the user sends shows the end; an answer that comes while the view is at the
    // end shows its start, however long it grows.
    if (message.isUser) {
        // A user message sends the view to the end and drops any anchor.
        atEnd_ = true;
        anchor_ = nullptr;
    } else if (atEnd_ && !isLoadingHistory_) {
        atEnd_ = false;
        // Offset 0 pins the answer's top edge to the view's top, so its growth extends downwards.
        anchor_ = bubble;
        anchorOffset_ = 0;
    }
    // Before the stretch's end: the thinking row stays last.
    listLayout_->insertWidget(listLayout_->count() - 1, bubble);
    // History bubbles appear without the rise animation.
    if (!isLoadingHistory_)
        EntranceEffect::animate(bubble, Entrance::rise(), 0, kEntranceMs, bubble)->start();
    messages_.append(std::move(message));
    bubbles_.append(bubble);
    emit messagesChanged();
}

// Removes one message and its bubble, keeping the backfill range, the anchor and the two lists
// consistent.
void AiAgentScreen::removeAt(int index) {
    if (index < 0 || index >= messages_.size()) return;
    // Bubbles still to build move down with the list.
    if (index < backfillFrom_) --backfillFrom_;
    if (index < backfillTo_) --backfillTo_;
    // The view held at the removed bubble stays there: the next one takes its place.
    if (anchor_ && anchor_ == bubbles_.at(index)) {
        ChatBubble* next = index + 1 < bubbles_.size() ? bubbles_.at(index + 1) : nullptr;
        anchor_ = next;
        // With no following bubble, the view holds the end instead.
        atEnd_ = !next;
    }
    messages_.removeAt(index);
    // takeAt keeps the lists aligned. Deleting the bubble also takes it out of the layout, and a
    // slot not yet built holds a null pointer, which delete accepts.
    delete bubbles_.takeAt(index);
    emit messagesChanged();
}

void AiAgentScreen::clearMessages() {
    // Stopping the backfill first keeps the timer from building bubbles for messages that are
    // about to go.
    backfill_.stop();
    backfillFrom_ = backfillTo_ = 0;
    messages_.clear();
    qDeleteAll(bubbles_);
    bubbles_.clear();
    emit messagesChanged();
}

// The flag makes _sendMessage ignore new sends until finishWith or _analyzeImage clears it; the
// thinking row shows meanwhile.
void AiAgentScreen::setSending(bool sending) {
    isSending_ = sending;
    thinking_->setVisible(sending);
}

// Opens the link in a new browser tab and leaves this screen; without a browser provider, links do
// nothing.
void AiAgentScreen::openLink(const QUrl& url) {
    if (!browser_) return;
    browser_->createNewTab(url.toString(), true);
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
}

QCoro::Task<> AiAgentScreen::_loadChatHistory() {
    // The database and user are captured before the await, because loadedFor_ may change while the
    // rows are fetched.
    DatabaseService* database = database_;
    const QString userId = loadedFor_;
    std::optional<sql::Rows> rows;
    try {
        rows = co_await database->getAiMessages(userId);
    } catch (const std::exception&) {
        // A failed fetch is told apart from an empty history: it gets the short welcome, and an
        // empty history gets the full one.
        rows.reset();
    }
    // A newer user's load has superseded this one, so its rows are dropped.
    if (userId != loadedFor_) co_return;
    // The chat opens at its newest message.
    atEnd_ = true;
    anchor_ = nullptr;
    if (!rows) {
        append(ChatMessage(kShortWelcome, false));
    } else if (rows->isEmpty()) {
        append(ChatMessage(kWelcome, false));
    } else {
        QList<ChatMessage> stored;
        stored.reserve(rows->size());
        for (const QVariantMap& row : std::as_const(*rows))
            stored.append(ChatMessage::fromRow(row));
        appendStored(std::move(stored));
    }
    isLoadingHistory_ = false;
    body_->setCurrentWidget(content_);
    // Only stored history needs the scroll; a single welcome already fits.
    if (rows && !rows->isEmpty()) _scrollToBottom();
    emit historyLoaded();
}

// The max-int offset tells animateListTo to follow the recorded place, which here is the end.
void AiAgentScreen::_scrollToBottom() {
    QTimer::singleShot(kScrollDelayMs, this,
                       [this] { animateListTo(std::numeric_limits<int>::max()); });
}

// Watches only the list's resizes and never consumes the event.
bool AiAgentScreen::eventFilter(QObject* watched, QEvent* event) {
    // The list's own layout has placed the bubbles by the time its resize is seen here.
    if (watched == list_ && event->type() == QEvent::Resize) {
        // Only a change in width changes the bubbles' limit; every resize still puts the view back
        // at its place.
        if (static_cast<QResizeEvent*>(event)->oldSize().width() != list_->width())
            updateBubbleWidths();
        keepPlace();
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the first built bubble whose bottom lies below y. With bubbles at 0 (height 80) and 84
// (height 60), y = 90 gives the second, since 80 is not below 90 and 144 is.
QWidget* AiAgentScreen::bubbleAt(int y) const {
    for (ChatBubble* bubble : bubbles_) {
        if (bubble && bubble->y() + bubble->height() > y) return bubble;
    }
    return nullptr;
}

// Scroll value for the recorded place: the range's end, or the anchor's top less its offset,
// clamped to the range. An anchor at 500 with offset 20 gives 480.
int AiAgentScreen::placeOffset() const {
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (atEnd_ || !anchor_) return bar->maximum();
    return std::clamp(anchor_->y() - anchorOffset_, 0, bar->maximum());
}

// The offset is negative when the anchor starts above the view: at value 480, a bubble at 460
// gives -20, and placeOffset gives 460 + 20 = 480 back.
void AiAgentScreen::notePlace() {
    const QScrollBar* bar = scroll_->verticalScrollBar();
    atEnd_ = bar->value() >= bar->maximum();
    anchor_ = atEnd_ ? nullptr : bubbleAt(bar->value());
    anchorOffset_ = anchor_ ? anchor_->y() - bar->value() : 0;
}

// Restores the place, or the animation's current step while one runs. placing_ keeps the setValue
// from being taken as a user scroll.
void AiAgentScreen::keepPlace() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    placing_ = true;
    // While the list scrolls, where its scroll stands now.
    bar->setValue(scrolling_ ? scrollStep_() : placeOffset());
    placing_ = false;
}

// Scrolls smoothly either to a fixed offset or, for the max-int sentinel, to the recorded place as
// it stands at each frame.
void AiAgentScreen::animateListTo(int offset) {
    // Only a list on screen scrolls.
    if (!scroll_->isVisible()) return;
    if (scrolling_) std::exchange(scrolling_, nullptr)->stop();
    QScrollBar* bar = scroll_->verticalScrollBar();
    // To the place as it is at each step: bubbles built or grown meanwhile count, and the
    // distance left shrinks from where the view stood against that place, so a list that grows
    // while it runs does not leave the view behind.
    const bool toPlace = offset == std::numeric_limits<int>::max();
    const int from = bar->value();
    // The gap at the start. From 1000 with the place at 1400 it is 400; halfway through the curve
    // 200 is left, so if the place has grown to 1600 the frame lands on 1400.
    const int behind = toPlace ? placeOffset() - from : 0;
    // Parented to the scroll bar, so it cannot outlive it.
    auto* animation = new QVariantAnimation(bar);
    animation->setDuration(kScrollMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    scrolling_ = animation;
    scrollStep_ = [this, bar, animation, from, behind, toPlace, offset] {
        const double left = 1.0 - animation->currentValue().toDouble();
        if (toPlace) return placeOffset() - int(std::lround(behind * left));
        // A fixed offset is clamped to the range as it is at each frame, since the range may
        // change while the scroll runs.
        const int target = std::clamp(offset, 0, bar->maximum());
        return target - int(std::lround((target - from) * left));
    };
    // Each frame goes through keepPlace, which reads scrollStep_ while scrolling_ is set.
    connect(animation, &QVariantAnimation::valueChanged, bar, [this] { keepPlace(); });
    connect(animation, &QVariantAnimation::finished, this, [this, toPlace] {
        scrolling_ = nullptr;
        // Following the place ends exactly on it; a fixed jump instead records where it ended as
        // the new place.
        if (toPlace) {
            keepPlace();
        } else {
            notePlace();
        }
    });
    // Deletes itself on stop, whether it finished or the user's scroll stopped it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Trimming, the empty check and the busy check happen in _sendMessage.
void AiAgentScreen::submitInput() {
    const QString text = input_->text();
    startWithoutWaiting(_sendMessage(text));
}

QCoro::Task<> AiAgentScreen::_sendMessage(QString raw) {
    const QString text = raw.trimmed();
    // An empty or mid-send submit leaves the field untouched.
    if (text.isEmpty() || isSending_) co_return;
    input_->clear();
    const bool imageRequest = isImageRequest(selectedModel_, text);

    ChatMessage user(text, true);
    // The key is taken before the move; _saveMessage finds the message by it, since positions may
    // shift.
    const quint64 key = user.localKey;
    append(std::move(user));
    setSending(true);
    _scrollToBottom();
    // The user's message is saved before the request is made.
    co_await _saveMessage(key);

    std::optional<QString> failure;
    try {
        // The image wording check comes first, so it applies whatever model is chosen. An
        // attachment is answered only under a question-about-image model; under any other model it
        // stays attached and the text goes to text generation.
        if (imageRequest) {
            co_await _generateImage(text);
        } else if (attachedImagePath_ && aiModel::isVqaModel(selectedModel_)) {
            // Runs synchronously and ends the sending state itself.
            _analyzeImage();
        } else {
            co_await _generateText(text);
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        ChatMessage message = ChatMessage::error(*failure);
        co_await finishWith(std::move(message));
    }
    _scrollToBottom();
}

// Appends the answer and ends the sending state before the save, so input is accepted again while
// the store is written; sendFinished follows the save.
QCoro::Task<> AiAgentScreen::finishWith(ChatMessage message) {
    const quint64 key = message.localKey;
    append(std::move(message));
    setSending(false);
    co_await _saveMessage(key);
    emit sendFinished();
}

QCoro::Task<> AiAgentScreen::_generateText(QString prompt) {
    // Captured now, so a selector change during the awaits does not alter which service this
    // request uses.
    const AiModelType model = selectedModel_;
    std::optional<QString> failure;
    try {
        std::optional<QString> pageContext;
        const std::optional<TabModel> tab = browser_ ? browser_->currentTab() : std::nullopt;
        // Page context is gathered only from a tab that has a controller and is not blank.
        if (tab && tab->controller && !tab->isBlank()) {
            BrowserTools tools(tab->controller);
            const BrowserToolResult text = co_await tools.getPageText();
            const PageMetadata metadata = co_await tools.getPageMetadata();
            // The page's text decides; the title and URL are taken as they come, giving "**Page:**
            // title\n**URL:** url\n\ntext".
            if (text.isSuccess && text.data) {
                pageContext = QStringLiteral("**Page:** ") + metadata.title +
                              QStringLiteral("\n**URL:** ") + metadata.url +
                              QStringLiteral("\n\n") + *text.data;
            }
        }
        log(QStringLiteral("Sending request to ") + aiModel::displayName(model) +
            QStringLiteral("..."));

        std::optional<QString> reply;
        std::optional<QString> error;
        QString defaultError;
        if (model == AiModelType::groq) {
            const GroqResponse response =
                co_await GroqService::instance().generateResponse(prompt, pageContext);
            if (response.isSuccess) reply = response.content;
            // The error is kept even on success but is used only when no reply came.
            error = response.message;
            defaultError = QStringLiteral("No response from Groq");
        } else if (!aiModel::isPollinationsModel(model) || !aiModel::isTextModel(model)) {
            QString withPage = prompt;
            if (pageContext) withPage += QStringLiteral("\n\nPage content:\n") + *pageContext;
            AiModelType textModel = AiModelType::qwen3;
            if (aiModel::isTextModel(model)) textModel = model;
            const BytezResponse response =
                co_await BytezService::instance().textToText(textModel, withPage);
            if (response.isSuccess) reply = response.text;
            error = response.error;
            defaultError = QStringLiteral("No response from model");
        } else {
            // The Pollinations setup is awaited before every request.
            co_await PollinationsService::instance().initialize();
            const PollinationsResponse response =
                co_await PollinationsService::instance().chatResponse(pollinationsModelFor(model),
                                                                      pageContext, prompt);
            if (response.isSuccess) reply = response.text;
            error = response.error;
            defaultError = QStringLiteral("No response from Pollinations");
        }
        // The screen closed meanwhile: the answer goes nowhere.
        log(QStringLiteral("Response received: hasText=") + boolText(reply.has_value()));
        if (reply) {
            ChatMessage message(*reply, false);
            co_await finishWith(std::move(message));
            co_return;
        }
        // With no reply and no error text, e.g. from Bytez, this gives "No response from model".
        const QString text = error.value_or(defaultError);
        log(QStringLiteral("Error: ") + text);
        // Thrown into the local catch, so every failure takes the single error path below.
        throw ChatFailure(text);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // Reached only from the catch, since a reply returns early, so failure is always set here.
    log(QStringLiteral("Exception in _generateText: ") + *failure);
    // A Bytez failure without text thus shows "Error: Exception: No response from model".
    ChatMessage message(QStringLiteral("Error: ") + *failure, false, {.isError = true});
    co_await finishWith(std::move(message));
}

// Asks Pollinations for an image and answers with a captioned image message, or with an "Image
// error:" message on any failure.
QCoro::Task<> AiAgentScreen::_generateImage(QString prompt) {
    std::optional<QString> failure;
    try {
        log(QStringLiteral("Generating image for: ") + prompt);
        co_await PollinationsService::instance().initialize();
        const PollinationsResponse response =
            co_await PollinationsService::instance().generateImage(prompt);
        // A success that carries no URL is treated as a failure.
        if (!response.isSuccess || !response.imageUrl) {
            log(QStringLiteral("Image generation failed: ") + response.error.value_or(QString()));
            throw ChatFailure(response.error.value_or(QStringLiteral("Failed to generate image")));
        }
        log(QStringLiteral("Image URL generated: ") + *response.imageUrl);
        // The caption quotes the prompt, e.g. draw a fox gives 🎨 Generated: "draw a fox".
        ChatMessage message = ChatMessage::imageFromUrl(
            QStringLiteral("🎨 Generated: \"") + prompt + u'"', *response.imageUrl);
        co_await finishWith(std::move(message));
        co_return;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    log(QStringLiteral("Exception in _generateImage: ") + *failure);
    ChatMessage message(QStringLiteral("Image error: ") + *failure, false, {.isError = true});
    co_await finishWith(std::move(message));
}

void AiAgentScreen::_analyzeImage() {
    // _sendMessage turns this throw into an error message.
    if (!attachedImagePath_) throw ChatFailure(QStringLiteral("Please attach an image first"));
    // Not stored: it says what the feature cannot do, it is no answer.
    append(ChatMessage(kVisualQuestion, false));
    setSending(false);
    // Dropping the attachment sends the next message down the normal path.
    dropAttachment();
    emit sendFinished();
}

// Stores one message by its local key and writes the returned row id back onto it.
QCoro::Task<> AiAgentScreen::_saveMessage(quint64 localKey) {
    DatabaseService* database = database_;
    const QString userId = _currentUserId();
    const auto found =
        std::find_if(messages_.cbegin(), messages_.cend(),
                     [localKey](const ChatMessage& m) { return m.localKey == localKey; });
    // A message already removed is not stored at all.
    if (found == messages_.cend()) co_return;
    // Copied before the await, because the list may change while the row is written.
    const ChatMessage message = *found;
    try {
        const qint64 id = co_await database->saveAiMessage(message.content, message.imageUrl,
                                                           message.isError, message.isUser, userId);
        // The id goes on the message, so that deleting it from the history removes the row.
        if (deletedBeforeStored_.remove(localKey)) {
            co_await database->deleteAiMessage(id, userId);
            co_return;
        }
        // Matched by key again, because the message's index may have moved during the await.
        for (ChatMessage& m : messages_) {
            if (m.localKey == localKey) m.id = id;
        }
    } catch (const std::exception&) {
        // The message stays on screen unstored.
    }
}

// Opens the platform file picker filtered to images, starting in the pictures folder.
QCoro::Task<> AiAgentScreen::_pickImage() {
    try {
        auto* picker = engine::channel<plugins::FileSelectorChannel>(plugins::kFileSelectorChannel);
        // A missing picker channel ends in the snackbar as "Failed to pick image: no file
        // selector".
        if (!picker) throw std::runtime_error("no file selector");
        const QList<plugins::TypeGroup> types = imageTypes();
        const QString start = pictureFolder();
        const QString defaultConfirmText;
        const std::optional<QString> path =
            co_await picker->openFile(types, start, defaultConfirmText);
        // A cancelled pick gives no path and changes nothing.
        if (path) attachImage(*path);
    } catch (const std::exception& e) {
        showSnackBar(this, QStringLiteral("Failed to pick image: ") + errorText(e));
    }
}

// The path is kept even if it cannot be loaded as a picture; the preview is then left blank.
void AiAgentScreen::attachImage(const QString& path) {
    attachedImagePath_ = path;
    const QPixmap preview(path);
    attachPreview_->setPixmap(
        preview.isNull()
            ? QPixmap()
            : preview.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    attachStrip_->show();
}

// Forgets the attachment and hides the strip.
void AiAgentScreen::dropAttachment() {
    attachedImagePath_.reset();
    attachPreview_->clear();
    attachStrip_->hide();
}

// Asks for confirmation, clears the user's rows in the store, and only then empties the screen.
QCoro::Task<> AiAgentScreen::_clearHistory() {
    const OverlayBuilder dialog = [] {
        auto* dialog = new AlertDialog(QStringLiteral("Clear Chat?"),
                                       QStringLiteral("This will delete all chat history."));
        dialog->setIcon(icons::codePoint(u"delete_outline"), ZODATheme::errorRed);
        dialog->addAction(QStringLiteral("Cancel"), false);
        dialog->addAction(QStringLiteral("Clear"), true, ZODATheme::errorRed);
        return dialog;
    };
    const OverlayResult answer = co_await showDialog(this, dialog);
    // A dismissed dialog gives no answer; only the "Clear" action's true proceeds.
    if (!answer || !answer->toBool()) co_return;
    try {
        const QString userId = _currentUserId();
        co_await database_->clearAiMessages(userId);
    } catch (...) {
        reportUnhandledError(std::current_exception());
        // A failed clear is reported and leaves the screen's messages as they were.
        co_return;
    }
    clearMessages();
    // The note that the chat was cleared is shown but not saved.
    append(ChatMessage(kCleared, false));
}

// Opens the history as a bottom sheet over this screen's own message list, with callbacks to jump
// to a message or delete it.
void AiAgentScreen::_showHistorySheet() {
    BottomSheetOptions options;
    options.isScrollControlled = true;
    options.topCornerRadius = 24;
    // The sheet's callbacks may run after this screen is gone; self turns null then.
    QPointer<AiAgentScreen> self(this);
    openBottomSheet(
        this,
        [self, this]() -> QWidget* {
            auto* holder = new QWidget();
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            auto* sheet = new HistorySheet(
                &messages_,
                [self, holder](int index) {
                    // The sheet closes before the delayed jump.
                    closeOverlay(holder);
                    if (self) self->_jumpToMessage(index);
                },
                [self, holder](int index) {
                    if (!self) return;
                    // Passed as a guarded pointer, so _deleteMessage closes the sheet only if it
                    // still exists after its await.
                    QPointer<HistorySheet> target = holder->findChild<HistorySheet*>();
                    startWithoutWaiting(self->_deleteMessage(index, target));
                },
                window());
            sheet->setParent(holder);
            column->addWidget(sheet);
            // The sheet reads the screen's list: it goes with the screen.
            connect(this, &QObject::destroyed, holder, [holder] { closeOverlay(holder); });
            return holder;
        },
        options);
}

void AiAgentScreen::_jumpToMessage(int index) {
    // Each message counted as one row of the same height.
    QTimer::singleShot(kJumpDelayMs, this,
                       [this, index] { animateListTo(index * kRowHeightGuess); });
}

// Deletes a message chosen in the history sheet: from the store first when it has a row id, then
// from the screen.
QCoro::Task<> AiAgentScreen::_deleteMessage(int index, QPointer<HistorySheet> sheet) {
    if (index < 0 || index >= messages_.size()) co_return;
    // Copied, so its id and key survive changes to the list during the await.
    const ChatMessage message = messages_.at(index);
    if (message.id) {
        try {
            const QString userId = _currentUserId();
            co_await database_->deleteAiMessage(*message.id, userId);
        } catch (...) {
            // The message stays, and so does the sheet.
            reportUnhandledError(std::current_exception());
            // A failed delete is reported, and the message and the sheet both stay.
            co_return;
        }
    } else {
        // Maybe still on its way to the store: the row goes as soon as its id is known.
        deletedBeforeStored_.insert(message.localKey);
    }
    // The list may have moved meanwhile; the message is found again by its key.
    for (int i = 0; i < messages_.size(); ++i) {
        if (messages_.at(i).localKey == message.localKey) {
            removeAt(i);
            break;
        }
    }
    // The sheet closes only once the message is gone from the list it shows.
    if (sheet) closeOverlay(sheet);
}

}  // namespace zoda
