/*
 * Builds the side drawer: a header with the brand and either a sign-in prompt or a profile card, a
 * scrollable list with one WorkspaceItem per workspace, and a footer of DrawerAction shortcuts.
 * The BrowserProvider and AuthProvider read at construction drive it: each of their changed
 * signals calls rebuild(false), while locale and parent changes call rebuild(true) so texts are
 * redone. Rebuilds reuse list rows by workspace id, and the header is rebuilt only when the user,
 * the sign-out state or the language differ. Taps end in closeRequested, which asks the owner to
 * close the drawer. Navigation goes through a Navigator taken before that signal, and locked
 * shortcuts and sign-out run as coroutines started without waiting.
 */
#include "workspace_drawer.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>
#include <memory>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/async.h"
#include "app/platform/box_shadow.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

namespace {

// Fixed height of every workspace row.
constexpr int kRowHeight = 56;
// Side of the tinted square that holds a workspace's icon.
constexpr int kTileSize = 40;
// Length of the blend between a row's current and plain looks.
constexpr int kHighlightMs = 200;
// A new row n slides in from 100 pixels to the side over 200 + 50 × n ms, so the third row (n = 2)
// takes 300 ms.
constexpr int kEntranceBaseMs = 200;
constexpr int kEntranceStepMs = 50;
constexpr int kEntranceDistance = 100;

constexpr QColor kGreyLabel = argbColor(0xFF9CA3AF);
constexpr QColor kLockedGrey = argbColor(0xFF6B7280);
constexpr QColor kRed = argbColor(0xFFEF4444);

// The colour is set through a style sheet with a transparent background, so the drawer's own
// background shows behind the text.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// An icon-font glyph in a fixed, centred square, so icons of different glyph widths line up.
QLabel* iconLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
    QLabel* label = makeLabel(QString(), icons::iconFont(size), color, parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    showGlyph(label, icons::codePoint(name));
    return label;
}

// Text that cuts itself with an ellipsis instead of widening its row.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
        : QLabel(text, parent), color_(color) {
        setFont(font);
        // An ignored horizontal policy lets the layout give the label any width, so a long name or
        // email never widens the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // A zero minimum width lets the row shrink it freely, while the height stays that of one line.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        painter.setFont(font());
        // Cut to the current width at paint time, so it follows every resize without storing a
        // shortened copy.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        // At the start of the line in the drawer's direction, whatever the text's own.
        painter.drawText(
            rect(), Qt::AlignVCenter | QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft),
            shown);
    }

private:
    QColor color_;
};

// A frame that runs an action when clicked, or from the keyboard when it holds the focus.
class TappableFrame : public QFrame {
public:
    // Strong focus lets Tab reach the frame, so the keyboard path in keyPressEvent can run.
    explicit TappableFrame(QWidget* parent) : QFrame(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    std::function<void()> onTap;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Auto-repeats are ignored, so holding the key triggers the action only once.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onTap &&
            !event->isAutoRepeat()) {
            event->accept();
            // Copied before the call because the action may destroy this frame, and onTap with it,
            // while it runs.
            const std::function<void()> action = onTap;
            action();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QFrame::focusInEvent(event);
        // Repaints so the focus ring appears; focusOutEvent repaints to remove it.
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QFrame::focusOutEvent(event);
        update();
    }
    // A thin ring shows where the keyboard is.
    void paintFocusRing(QPainter& painter) const {
        // Without focus nothing is drawn. WorkspaceItem, which replaces paintEvent, calls this at
        // the end of its own painting.
        if (!hasFocus()) return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(ZODATheme::gold, 160), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4.75, 1.75, -4.75, -1.75), 12, 12);
        painter.restore();
    }
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        paintFocusRing(painter);
    }

    // Accepting the press makes the release come back to this frame, where the tap is decided.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the frame cancels the tap, so pressing and dragging off a row does
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap) {
            // The action may end this frame's drawer; call a copy.
            const std::function<void()> action = onTap;
            action();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }
};

}  // namespace

// One workspace of the list: its tinted tile and icon, its label and, when current, a
// highlighted background with a glowing dot. It paints itself and blends between the looks.
class WorkspaceItem : public TappableFrame {
public:
    explicit WorkspaceItem(QWidget* parent) : TappableFrame(parent) {
        setFixedHeight(kRowHeight);
        // The animation only produces the blend value; each step stores it in level_ and repaints.
        highlight_ = new QVariantAnimation(this);
        highlight_->setDuration(kHighlightMs);
        connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            level_ = v.toReal();
            update();
        });
    }

    void setWorkspace(const WorkspaceModel& workspace, const QString& label, bool current,
                      bool animate) {
        workspace_ = workspace;
        // Each row's object name is built from its workspace id.
        setObjectName(QStringLiteral("workspace_") + workspace.id);
        label_ = label;
        setAccessibleName(label);
        // Only a change of the current state touches the highlight, so a rebuild with the same
        // state leaves a blend in progress alone.
        if (current != current_) {
            current_ = current;
            highlight_->stop();
            if (animate) {
                // Starting from level_ rather than from 0 or 1 lets a reversal mid-blend continue
                // from where it is: at level 0.6, a deselection runs from 0.6 to 0.
                highlight_->setStartValue(level_);
                highlight_->setEndValue(current ? 1.0 : 0.0);
                highlight_->start();
            } else {
                // Without animation, which is how new rows are set, the level jumps straight to
                // its end.
                level_ = current ? 1.0 : 0.0;
            }
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = workspace_.color;
        const QRectF box = QRectF(rect()).adjusted(12.75, 2.75, -12.75, -2.75);
        // At level 0 the rounded background and border are skipped; in between their opacities
        // scale, so at 0.5 the fill is 0.06 and the border 0.2.
        if (level_ > 0) {
            QPainterPath path;
            path.addRoundedRect(box, 14, 14);
            painter.fillPath(path, withOpacity(color, 0.12 * level_));
            painter.setPen(QPen(withOpacity(color, 0.4 * level_), 1.5));
            painter.drawPath(path);
        }

        // Laid out from the left, then mirrored whole when the drawer reads right to left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Mirrors a rectangle across the row's width: in a 300-pixel row the tile laid out from
        // 20.75 to 60.75 lands at 239.25 to 279.25.
        auto placed = [this, rtl](const QRectF& r) {
            return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r;
        };
        const QRectF tile(box.left() + 8, (height() - kTileSize) / 2.0, kTileSize, kTileSize);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 12, 12);
        // The path was built at the left-to-right place, so it is moved by the offset between the
        // mirrored and the original tile; its opacity rises from 0.15 to 0.30 with the level.
        painter.fillPath(tilePath.translated(placed(tile).topLeft() - tile.topLeft()),
                         withOpacity(color, 0.15 + 0.15 * level_));
        painter.setPen(color);
        painter.setFont(icons::iconFont(22));
        painter.drawText(placed(tile), Qt::AlignCenter, workspace_.icon.text());

        const qreal dotRoom = 24;
        // The label spans from 14 pixels past the tile to 24 pixels before the box's end, leaving
        // room for the dot.
        const QRectF text(tile.right() + 14, 0, box.right() - dotRoom - tile.right() - 14,
                          height());
        // The weight switches from 400 to 600 halfway through the blend, while the colour below
        // blends continuously.
        const QFont font = themeTextFont(15, level_ >= 0.5 ? 600 : 400);
        painter.setFont(font);
        painter.setPen(mixColors(kGreyLabel, ZODATheme::primaryText, level_));
        // AlignAbsolute stops the alignment from being flipped a second time, since placed has
        // already mirrored the rect; the label is elided to the text width.
        painter.drawText(
            placed(text),
            Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
            QFontMetrics(font).elidedText(label_, Qt::ElideRight, int(text.width())));

        if (level_ > 0) {
            // The 8-pixel dot sits 18 pixels in from the box's end and is mirrored with the rest.
            const QRectF dot = placed(QRectF(box.right() - 18, height() / 2.0 - 4, 8, 8));
            paintBoxShadow(&painter, dot, 4, BoxShadow{withOpacity(color, 0.6 * level_), 8, 1, {}});
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(color, level_));
            painter.drawEllipse(dot);
        }
        // Drawn last because this paintEvent replaces the base frame's own.
        paintFocusRing(painter);
    }

private:
    WorkspaceModel workspace_;
    QString label_;
    bool current_ = false;
    qreal level_ = 0;
    QVariantAnimation* highlight_ = nullptr;
};

// One shortcut of the footer: icon, label and, when locked, a "PRO" badge with a lock.
class DrawerAction : public TappableFrame {
public:
    DrawerAction(const QString& key, const QString& iconName, const QColor& accent, QWidget* parent)
        : TappableFrame(parent), accent_(accent) {
        setObjectName(QStringLiteral("action_") + key);
        setFixedHeight(44);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 0, 16, 0);
        row->setSpacing(14);
        icon_ = new QLabel(icons::iconText(icons::codePoint(iconName)), this);
        icon_->setFont(icons::iconFont(22));
        icon_->setFixedSize(24, 24);
        icon_->setAlignment(Qt::AlignCenter);
        row->addWidget(icon_);
        label_ = new QLabel(this);
        label_->setFont(themeTextFont(14, 500));
        row->addWidget(label_, 1);

        // The badge is built once, and setState only shows or hides it.
        badge_ = new QFrame(this);
        badge_->setObjectName(QStringLiteral("proBadge"));
        badge_->setStyleSheet(QStringLiteral(
            "#proBadge { background: rgba(255, 193, 64, 38); border-radius: 6px; }"));
        auto* badgeRow = new QHBoxLayout(badge_);
        badgeRow->setContentsMargins(6, 2, 6, 2);
        badgeRow->setSpacing(3);
        badgeRow->addWidget(iconLabel(QStringLiteral("lock"), 10, ZODATheme::gold, badge_));
        badgeRow->addWidget(
            makeLabel(QStringLiteral("PRO"), themeTextFont(9, 700, 0.5), ZODATheme::gold, badge_));
        badge_->setFixedHeight(18);
        row->addWidget(badge_, 0, Qt::AlignVCenter);
    }

    // Called on each rebuild. A locked action greys both icon and text, and the PRO badge is
    // visible only while locked.
    void setState(const QString& label, bool locked) {
        label_->setText(label);
        setAccessibleName(label);
        const QColor iconColor = locked ? kLockedGrey : accent_;
        const QColor textColor = locked ? kLockedGrey : ZODATheme::primaryText;
        icon_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(iconColor.name(QColor::HexArgb)));
        label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                  .arg(textColor.name(QColor::HexArgb)));
        badge_->setVisible(locked);
    }

private:
    QColor accent_;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QFrame* badge_ = nullptr;
};

namespace {

// Static description of one footer shortcut; when lockedForGuests is set and nobody is signed in,
// a tap offers sign-in instead of opening the route.
struct Shortcut {
    const char* key;
    const char* icon;
    quint32 accent;
    const char* route;
    bool lockedForGuests;
};

// The footer, in order.
constexpr Shortcut kShortcuts[] = {
    {"history", "history", 0xFF3B82F6, "/history", false},
    {"fossilPages", "download_done", 0xFFF59E0B, "/fossils", true},
    {"extensionStore", "extension", 0xFF8B5CF6, "/extensions", true},
    {"speedDial", "grid_view", 0xFF10B981, "/dashboard", false},
    {"settings", "settings", 0xFF9CA3AF, "/settings", false},
};

// The index follows the order of kShortcuts and actions_; any index above 3 gets the settings
// label.
QString shortcutLabel(const AppLocalizations& t, int index) {
    switch (index) {
        case 0:
            return t.history();
        case 1:
            return t.fossilPages();
        case 2:
            return t.extensionStore();
        case 3:
            return t.speedDial();
        default:
            return t.settings();
    }
}

// The texts are taken by value, so they outlive the drawer that computed them.
QCoro::Task<> lockedFeatureDialog(QPointer<QWidget> anchor, QString title, QString text,
                                  QString later, QString create) {
    if (!anchor) co_return;
    const OverlayBuilder build = [title, text, later, create]() -> QWidget* {
        auto* dialog = new AlertDialog(title, text);
        dialog->setObjectName(QStringLiteral("lockedFeatureDialog"));
        dialog->setIcon(icons::codePoint(u"lock"), ZODATheme::gold);
        dialog->addAction(later, false);
        dialog->addPrimaryAction(create, true);
        return dialog;
    };
    // The primary action, added with true, is the one that answers true; the other action, added
    // with false, answers false.
    const OverlayResult answer = co_await showDialog(anchor.data(), build, true);
    // The anchor is checked again after the wait, because the window may have closed while the
    // dialog was up.
    if (!anchor || !answer || !answer->toBool()) co_return;
    if (Navigator* navigator = Navigator::of(anchor)) navigator->pushNamed(QStringLiteral("/auth"));
}

}  // namespace

// Both providers are read from AppScope once, here. The widgets are built first and filled by
// rebuild(true) at the end.
WorkspaceDrawer::WorkspaceDrawer(QWidget* parent)
    : QFrame(parent),
      browser_(AppScope::read<BrowserProvider>()),
      auth_(AppScope::read<AuthProvider>()) {
    setObjectName(QStringLiteral("workspaceDrawer"));
    ZODATheme::setRole(this, ThemeRole::drawer);
    setAttribute(Qt::WA_StyledBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    // Header: brand, then the sign-in prompt or the profile card.
    auto* header = new QWidget(this);
    // Kept as a member so rebuildHeader can swap the prompt or card below the brand row.
    headerLayout_ = new QVBoxLayout(header);
    headerLayout_->setContentsMargins(20, 24, 20, 12);
    headerLayout_->setSpacing(16);
    auto* brand = new QHBoxLayout();
    brand->setSpacing(12);
    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("drawerLogo"));
    logo->setFixedSize(48, 48);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("#drawerLogo { background: white; border-radius: 12px; }"));
    const QPixmap image = assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png"));
    // A logo that fails to load leaves the white 48-pixel square empty.
    if (!image.isNull())
        logo->setPixmap(image.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    brand->addWidget(logo);
    auto* words = new QVBoxLayout();
    words->setSpacing(0);
    // The stretches above and below the two words centre them vertically beside the logo.
    words->addStretch(1);
    for (QLabel* word :
         {makeLabel(QStringLiteral("ZODA"), themeTextFont(20, 800, 4), ZODATheme::gold, header),
          makeLabel(QStringLiteral("BROWSER"), themeTextFont(10, 500, 2), ZODATheme::mutedText,
                    header)}) {
        alignToReadingSide(word);
        words->addWidget(word);
    }
    words->addStretch(1);
    brand->addLayout(words, 1);
    headerLayout_->addLayout(brand);
    column->addWidget(header);

    // Filled by rebuild with the upper-cased heading text.
    heading_ = makeLabel(QString(), themeTextFont(11, 700, 1.5), ZODATheme::mutedText, this);
    heading_->setObjectName(QStringLiteral("workspacesHeading"));
    heading_->setContentsMargins(24, 12, 24, 8);
    column->addWidget(heading_);

    listArea_ = new QScrollArea(this);
    listArea_->setObjectName(QStringLiteral("workspaceList"));
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setWidgetResizable(true);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rule reaches the viewport and the list widget inside it, so the drawer's background
    // shows through the whole list.
    listArea_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget"
                       " { background: transparent; }"));
    listArea_->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(listArea_);
    list->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(4);
    // The trailing stretch keeps the rows at the top; rebuildWorkspaces inserts rows before it, at
    // indices 0 to n − 1.
    listLayout_->addStretch(1);
    listArea_->setWidget(list);
    column->addWidget(listArea_, 1);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20);"));
    column->addWidget(divider);

    auto* footer = new QWidget(this);
    footerLayout_ = new QVBoxLayout(footer);
    footerLayout_->setContentsMargins(0, 8, 0, 0);
    footerLayout_->setSpacing(2);
    for (int i = 0; i < int(std::size(kShortcuts)); ++i) {
        const Shortcut& s = kShortcuts[i];
        auto* action = new DrawerAction(QString::fromLatin1(s.key), QString::fromLatin1(s.icon),
                                        argbColor(s.accent), footer);
        const QString route = QString::fromLatin1(s.route);
        if (s.lockedForGuests) {
            // The label is looked up at tap time through texts(), so the dialog uses the language
            // in force then.
            action->onTap = [this, route, i] {
                openLockedShortcut(route, shortcutLabel(texts(), i));
            };
        } else {
            action->onTap = [this, route] { closeAndOpen(route); };
        }
        // actions_ keeps the kShortcuts order, which rebuildActions relies on when it indexes
        // both.
        actions_ << action;
        footerLayout_->addWidget(action);
    }
    column->addWidget(footer);

    // Any change in either provider refreshes the drawer; texts are not forced, because the
    // language has not changed.
    connect(browser_, &ChangeNotifier::changed, this, [this] { rebuild(false); });
    connect(auth_, &ChangeNotifier::changed, this, [this] { rebuild(false); });
    // true makes the header build on this first pass, before any key is stored.
    rebuild(true);
}

WorkspaceDrawer::~WorkspaceDrawer() = default;

QSize WorkspaceDrawer::sizeHint() const {
    // The width comes from drawerWidth; the 640 height is only a hint.
    return QSize(drawerWidth, 640);
}

// Known ids get translated names; any other workspace shows its stored name.
QString WorkspaceDrawer::_getTranslatedName(const WorkspaceModel& workspace,
                                            const AppLocalizations& texts) {
    if (workspace.id == u"default") return texts.workspaceGeneralLabel();
    if (workspace.id == u"study") return texts.workspaceStudy();
    if (workspace.id == u"coding") return texts.workspaceCoding();
    if (workspace.id == u"entertainment") return texts.workspaceEntertainment();
    return workspace.name;
}

const AppLocalizations& WorkspaceDrawer::texts() const {
    // Localizations in scope take precedence; the English fallback below is created once, on first
    // use, and shared by every drawer.
    if (const AppLocalizations* inForce = AppLocalizations::of(this)) return *inForce;
    // Outside any scope (a drawer not yet placed) it speaks English.
    static const std::unique_ptr<AppLocalizations> english =
        lookupAppLocalizations(QStringLiteral("en"));
    return *english;
}

QList<QWidget*> WorkspaceDrawer::workspaceRows() const {
    QList<QWidget*> list;
    // Rows already deleted are skipped, since their QPointer then reads null.
    for (const QPointer<WorkspaceItem>& row : rows_)
        if (row) list << row.data();
    return list;
}

QList<QWidget*> WorkspaceDrawer::actionRows() const {
    QList<QWidget*> list;
    for (DrawerAction* action : actions_) list << action;
    return list;
}

void WorkspaceDrawer::keyPressEvent(QKeyEvent* event) {
    // Escape closes it, as a tap beside it does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Only a visible drawer asks to close; a hidden one still accepts the key.
        if (stillShown()) emit closeRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

void WorkspaceDrawer::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Another language, or a place under another scope of texts.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        rebuild(true);
}

bool WorkspaceDrawer::stillShown() const {
    // Checked before each closeRequested, so a drawer that is already hidden does not ask again.
    return isVisible();
}

void WorkspaceDrawer::rebuild(bool textsChanged) {
    // Each part reads texts() at call time, so a rebuild after a language change picks up the new
    // texts.
    rebuildHeader(textsChanged);
    heading_->setText(texts().workspaces().toUpper());
    rebuildWorkspaces();
    rebuildActions();
}

void WorkspaceDrawer::rebuildHeader(bool textsChanged) {
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    const AppLocalizations& t = texts();
    // The key joins the uid, display name and email with line breaks, or is "guest", so a change
    // to any of them rebuilds the card.
    const QString key = user ? QStringLiteral("user:") + user->uid + u'\n' +
                                   AuthProvider::displayNameOf(user) + u'\n' +
                                   user->email.value_or(QString())
                             : QStringLiteral("guest");
    // The suffix makes the sign-out state count as a different header.
    const QString shownKey = signingOut_ ? key + QStringLiteral("\nsigning out") : key;
    // The browser state notifies often (progress); the header changes only with the user or
    // the language.
    if (headerBuilt_ && !textsChanged && shownKey == shownUserKey_) return;
    shownUserKey_ = shownKey;
    headerBuilt_ = true;
    // The old card can be the sender of what rebuilds it (its menu's sign-out entry):
    // it goes once control is back in the event loop.
    for (QWidget* old :
         {static_cast<QWidget*>(signInPrompt_), static_cast<QWidget*>(profileCard_)}) {
        if (!old) continue;
        headerLayout_->removeWidget(old);
        // Hidden at once so it leaves the view before the deferred delete runs.
        old->hide();
        old->deleteLater();
    }
    signInPrompt_ = nullptr;
    profileCard_ = nullptr;

    // The prompt and the profile card are both TappableFrames; the style sheet matches either one
    // by object name.
    auto* card = new TappableFrame(this);
    card->setStyleSheet(
        QStringLiteral("#signInPrompt, #profileCard { background: rgba(255, 193, 64, 20);"
                       " border: 1px solid rgba(255, 193, 64, 60); border-radius: 14px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);

    if (!user) {
        card->setObjectName(QStringLiteral("signInPrompt"));
        row->addWidget(iconLabel(QStringLiteral("person_add"), 24, ZODATheme::gold, card));
        auto* lines = new QVBoxLayout();
        lines->setSpacing(2);
        lines->addWidget(
            makeLabel(t.signIn(), themeTextFont(15, 600), ZODATheme::primaryText, card));
        lines->addWidget(makeLabel(t.unlockPremiumFeatures(), themeTextFont(12, 400),
                                   ZODATheme::secondaryText, card));
        row->addLayout(lines, 1);
        row->addWidget(iconLabel(QStringLiteral("arrow_forward"), 20, ZODATheme::gold, card));
        // Asks to close, then opens the sign-in screen.
        card->onTap = [this] { closeAndOpen(QStringLiteral("/auth")); };
        card->setAccessibleName(t.signIn() + QStringLiteral(", ") + t.unlockPremiumFeatures());
        signInPrompt_ = card;
    } else {
        card->setObjectName(QStringLiteral("profileCard"));
        // The profile card has no onTap, so the arrow cursor shows it is not pressable.
        card->setCursor(Qt::ArrowCursor);
        // Nothing to press: its menu button takes the keyboard.
        card->setFocusPolicy(Qt::NoFocus);
        const QString name = AuthProvider::displayNameOf(user);
        // An empty name shows "?"; otherwise the first character is upper-cased, so a name
        // starting with "m" shows "M".
        const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
        QLabel* avatar = makeLabel(initial, themeTextFont(18, 700), ZODATheme::deepNavy, card);
        avatar->setObjectName(QStringLiteral("avatar"));
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral(
            "#avatar { background: #FFC140; color: #0A1235; border-radius: 20px; }"));
        row->addWidget(avatar);
        auto* lines = new QVBoxLayout();
        lines->setSpacing(2);
        lines->addWidget(
            new ElidedLabel(name, themeTextFont(15, 600), ZODATheme::primaryText, card));
        lines->addWidget(new ElidedLabel(user->email.value_or(QString()), themeTextFont(12, 400),
                                         ZODATheme::secondaryText, card));
        row->addLayout(lines, 1);

        // While signing out, the card shows a spinner and returns before the menu is built, so
        // sign-out cannot be started again from the card.
        if (signingOut_) {
            auto* working = new CircularProgressIndicator(card);
            working->setObjectName(QStringLiteral("signingOut"));
            working->setStrokeWidth(2);
            working->setFixedSize(20, 20);
            working->setAccessibleName(t.signOut());
            row->addWidget(working);
            profileCard_ = card;
            // This branch returns early, so it adds the card to the header itself.
            headerLayout_->addWidget(card);
            return;
        }
        auto* menuButton = new QToolButton(card);
        menuButton->setObjectName(QStringLiteral("profileMenu"));
        menuButton->setToolTip(t.signOut());
        menuButton->setAutoRaise(true);
        // InstantPopup opens the menu on any press of the button.
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // The "⋮" says there is a menu; the style's own arrow beside it would say it twice.
        menuButton->setStyleSheet(
            QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        menuButton->setIcon(
            icons::icon(icons::codePoint(u"more_vert"), ZODATheme::secondaryText, 20));
        auto* menu = new QMenu(menuButton);
        QAction* signOutEntry =
            menu->addAction(icons::icon(icons::codePoint(u"logout"), kRed, 18), t.signOut());
        // The handler matches this data string, not the translated text.
        signOutEntry->setData(QStringLiteral("signout"));
        signOutEntry->setObjectName(QStringLiteral("signout"));
        menu->setStyleSheet(QStringLiteral("QMenu::item { color: #EF4444; }"));
        connect(menu, &QMenu::triggered, this, [this](QAction* chosen) {
            // The coroutine is started without waiting. signOut replaces this card through
            // rebuildHeader while its own menu is still the sender.
            if (chosen->data().toString() == u"signout") startWithoutWaiting(signOut());
        });
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
        profileCard_ = card;
    }
    headerLayout_->addWidget(card);
}

void WorkspaceDrawer::rebuildWorkspaces() {
    const AppLocalizations& t = texts();
    const QList<WorkspaceModel> workspaces = browser_->workspaces();
    const QString currentId = browser_->currentWorkspace().id;

    QHash<QString, QPointer<WorkspaceItem>> kept;
    QList<QPointer<WorkspaceItem>> order;
    for (int n = 0; n < workspaces.size(); ++n) {
        const WorkspaceModel& workspace = workspaces[n];
        // Taking rows out of rowsById_ leaves behind only those of workspaces no longer listed,
        // which are deleted after the loop.
        QPointer<WorkspaceItem> row = rowsById_.take(workspace.id);
        const bool isNew = row.isNull();
        if (isNew) {
            // New rows are parented to the list widget inside the scroll area.
            row = new WorkspaceItem(listArea_->widget());
            // Lower rows finish later.
            QAbstractAnimation* entrance = EntranceEffect::animate(
                row, Entrance{QPointF(-kEntranceDistance, 0), 1, true}, 0,
                kEntranceBaseMs + kEntranceStepMs * n, row, QEasingCurve::OutCubic);
            entrance->setObjectName(QStringLiteral("entrance"));
            entrance->start(QAbstractAnimation::DeleteWhenStopped);
        }
        // Existing rows animate their highlight change, while new ones jump straight to it.
        row->setWorkspace(workspace, _getTranslatedName(workspace, t), workspace.id == currentId,
                          !isNew);
        // Reassigned on each rebuild, so a tap uses the workspace as it is now, captured by value.
        row->onTap = [this, workspace] { startWithoutWaiting(selectWorkspace(workspace)); };
        kept.insert(workspace.id, row);
        order << row;
    }
    for (const QPointer<WorkspaceItem>& gone : std::as_const(rowsById_))
        if (gone) gone->deleteLater();
    rowsById_ = kept;
    // The layout is rearranged only when the order or the set of rows changed; a highlight change
    // alone leaves it as it is.
    if (order != rows_) {
        for (const QPointer<WorkspaceItem>& row : std::as_const(rows_))
            if (row) listLayout_->removeWidget(row);
        // Inserted at indices 0 to n − 1, so the stretch stays last.
        for (int i = 0; i < order.size(); ++i) listLayout_->insertWidget(i, order[i]);
        // Children added to an already shown widget stay hidden until shown, so new rows are shown
        // here.
        for (const QPointer<WorkspaceItem>& row : std::as_const(order)) row->setVisible(true);
        rows_ = order;
    }
}

void WorkspaceDrawer::rebuildActions() {
    const AppLocalizations& t = texts();
    // Only a guest sees locked shortcuts, and only those marked lockedForGuests.
    const bool guest = !AuthService::instance().currentUser();
    for (int i = 0; i < actions_.size(); ++i)
        actions_[i]->setState(shortcutLabel(t, i), guest && kShortcuts[i].lockedForGuests);
}

void WorkspaceDrawer::closeAndOpen(const QString& route) {
    // Closing may end this drawer; what the navigation needs is taken first.
    QPointer<Navigator> navigator = Navigator::of(this);
    if (stillShown()) emit closeRequested();
    if (navigator) navigator->pushNamed(route);
}

void WorkspaceDrawer::openLockedShortcut(const QString& route, const QString& feature) {
    // Who is signed in is asked again now, not when the row was drawn.
    if (AuthService::instance().currentUser()) {
        closeAndOpen(route);
        return;
    }
    // The window, not the drawer, anchors the dialog, because the drawer is asked to close just
    // below.
    QPointer<QWidget> anchor = window();
    // All texts are read before closing, while texts() can still reach this drawer.
    const AppLocalizations& t = texts();
    const QString title = t.premiumFeature();
    const QString text = t.premiumFeatureDescription(feature);
    const QString later = t.maybeLater();
    const QString create = t.createAccount();
    if (stillShown()) emit closeRequested();
    startWithoutWaiting(lockedFeatureDialog(anchor, title, text, later, create));
}

// Shows the same dialog as openLockedShortcut, with texts from the given localizations and without
// closing the drawer.
void WorkspaceDrawer::_showLockedFeatureDialog(QWidget* anchor, const QString& feature,
                                               const AppLocalizations& texts) {
    startWithoutWaiting(lockedFeatureDialog(anchor, texts.premiumFeature(),
                                            texts.premiumFeatureDescription(feature),
                                            texts.maybeLater(), texts.createAccount()));
}

QCoro::Task<> WorkspaceDrawer::selectWorkspace(WorkspaceModel workspace) {
    // The provider is read into a local before the first suspension.
    BrowserProvider* browser = browser_;
    // A failure leaves the drawer open and reaches the unhandled-error guard.
    co_await browser->switchWorkspace(workspace);
    // Reached only after a successful switch.
    if (stillShown()) emit closeRequested();
}

QCoro::Task<> WorkspaceDrawer::signOut() {
    BrowserProvider* browser = browser_;
    AuthProvider* auth = auth_;
    // The card shows a spinner in place of its menu while the upload runs.
    signingOut_ = true;
    // The sign-out suffix changes the header key, so this call gets past rebuildHeader's early
    // return and shows the spinner.
    rebuildHeader(false);
    try {
        // Back to the guest defaults first; it handles its own errors.
        co_await browser->clearUserSession();
        // Then the local store is uploaded and the client signed out.
        co_await auth->signOut();
    } catch (...) {
        // On failure the flag is cleared and the menu restored before the error is passed on.
        signingOut_ = false;
        rebuildHeader(false);
        throw;
    }
    signingOut_ = false;
    // With the suffix gone the key changes again, so the header is rebuilt for whoever is signed
    // in now.
    rebuildHeader(false);
    if (stillShown()) emit closeRequested();
}

}  // namespace zoda
