/*
 * Builds the Add to Workspace dialog from a title row, a plain-text prompt naming the current tab,
 * and one ChoiceTile per workspace from BrowserProvider, set in a list that scrolls past
 * kListMaxHeight pixels. The tile whose id matches BrowserProvider's current workspace gets a
 * "Current" chip in that workspace's colour. Each tile's chosen() signal calls choose with a copy
 * of its workspace. choose closes the overlay and passes the workspace to onChosen, at most once
 * per dialog.
 */
#include "add_to_workspace_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "choice_tile.h"
#include "dialog_title_row.h"

namespace zoda {

namespace {

// Height in pixels past which the workspace list scrolls instead of growing the dialog.
constexpr int kListMaxHeight = 320;

// Returns the colour with its alpha replaced, as #AARRGGBB text for a style sheet; the original
// colour is left untouched.
QString rgba(const QColor& color, qreal alpha) {
    QColor c = color;
    c.setAlphaF(alpha);
    return c.name(QColor::HexArgb);
}

// The workspace's symbol on a rounded tile tinted with its colour.
QLabel* workspaceTile(const WorkspaceModel& workspace) {
    // The workspace icon's text is drawn in the icon font at size 22, so it renders as a symbol
    // glyph, not as letters.
    auto* tile = new QLabel(workspace.icon.text());
    tile->setObjectName(QStringLiteral("workspaceTile"));
    tile->setFont(icons::iconFont(22));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    // The glyph takes the full workspace colour, and the tile fill takes the same colour at 0.2
    // alpha.
    tile->setStyleSheet(
        QStringLiteral("color: %1; background-color: %2; border-radius: 10px;")
            .arg(workspace.color.name(QColor::HexArgb), rgba(workspace.color, 0.2)));
    return tile;
}

// The chip uses the workspace colour for its text, at 0.15 alpha for its fill and at 0.5 alpha for
// its border.
QLabel* currentChip(const WorkspaceModel& workspace) {
    auto* chip = new QLabel(QStringLiteral("Current"));
    chip->setObjectName(QStringLiteral("currentChip"));
    chip->setFont(ZODATheme::darkTheme().textTheme.bodySmall.font());
    chip->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border: 1px solid %3;"
                                       "border-radius: 8px; padding: 2px 8px;")
                            .arg(workspace.color.name(QColor::HexArgb), rgba(workspace.color, 0.15),
                                 rgba(workspace.color, 0.5)));
    return chip;
}

}  // namespace

AddToWorkspaceDialog::AddToWorkspaceDialog(const BrowserProvider& browser, OnChosen onChosen,
                                           QWidget* parent)
    : AlertDialog(parent), onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("addToWorkspaceDialog"));
    setMinimumWidth(340);

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(dialogTitleRow(icons::codePoint(u"add"), ZODATheme::gold,
                                     QStringLiteral("Add to Workspace")));

    const ThemeData theme = ZODATheme::darkTheme();
    prompt_ = new QLabel(promptText(browser));
    prompt_->setObjectName(QStringLiteral("addToWorkspacePrompt"));
    // Plain text keeps a page title that contains markup from being rendered as rich text.
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setWordWrap(true);
    prompt_->setFont(theme.textTheme.bodyMedium.font());
    prompt_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(theme.textTheme.bodyMedium.color.name(QColor::HexArgb)));
    column->addWidget(prompt_);

    // Matched by id only; if no workspace has this id, no tile gets a chip.
    const QString currentId = browser.currentWorkspace().id;
    for (const WorkspaceModel& workspace : browser.workspaces()) {
        // An empty subtitle hides the tile's second line.
        auto* entry = new ChoiceTile(workspaceTile(workspace), workspace.name, QString());
        entry->setProperty("workspaceId", workspace.id);
        if (workspace.id == currentId) entry->setTrailing(currentChip(workspace));
        // The lambda captures the workspace by value, so choose gets the workspace as it was
        // listed when the dialog was built.
        connect(entry, &ChoiceTile::chosen, this, [this, workspace] { choose(workspace); });
        entries_ << entry;
    }
    // The same entries_ list is kept for entries(), so callers see the tiles that were placed in
    // the list.
    column->addWidget(choiceList(entries_, kListMaxHeight));
    setContent(body);
}

QString AddToWorkspaceDialog::promptText(const BrowserProvider& browser) {
    const std::optional<TabModel> tab = browser.currentTab();
    // For example, a tab titled News gives Save "News" to:, and no current tab gives Save "this
    // page" to:.
    const QString title = tab ? tab->title : QStringLiteral("this page");
    return QStringLiteral("Save \"") + title + QStringLiteral("\" to:");
}

void AddToWorkspaceDialog::choose(const WorkspaceModel& workspace) {
    // A second tap during the exit animation does nothing.
    if (done_) return;
    done_ = true;
    // The overlay is closed before onChosen runs, so the callback starts while the dialog is
    // already leaving.
    closeOverlay(this);
    if (onChosen_) onChosen_(workspace);
}

}  // namespace zoda
