#pragma once

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/models/workspace_model.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zoda {

class AppLocalizations;
class AuthProvider;
class BrowserProvider;
class DrawerAction;
class WorkspaceItem;

// The browser screen's side panel: who is signed in (or the invitation to sign in), the user's
// workspaces to switch between, and the shortcuts to history, saved pages, extensions, the
// dashboard and settings. It keeps nothing of its own: it follows BrowserProvider and
// AuthProvider and the locale.
//
// The drawer does not close itself: it asks its owner with closeRequested(), before it
// navigates (sign-in prompt, shortcuts) or after it has finished (workspace switch, sign-out),
// and only while it is still shown.
class WorkspaceDrawer : public QFrame {
    Q_OBJECT
public:
    static constexpr int drawerWidth = 304;

    explicit WorkspaceDrawer(QWidget* parent = nullptr);
    ~WorkspaceDrawer() override;

    // The label of a workspace: the default ones by id in the current language, any other one
    // under its stored name.
    static QString _getTranslatedName(const WorkspaceModel& workspace,
                                      const AppLocalizations& texts);

    // The locked-feature dialog for feature (already localized), over anchor's window:
    // "Maybe Later" closes it, "Create Account" closes it and opens the sign-in route.
    static void _showLockedFeatureDialog(QWidget* anchor, const QString& feature,
                                         const AppLocalizations& texts);

    // The workspace rows in list order, and the shortcut rows in footer order.
    QList<QWidget*> workspaceRows() const;
    QList<QWidget*> actionRows() const;
    // The guest's sign-in prompt or the signed-in user's profile card; the other is null.
    QWidget* signInPrompt() const { return signInPrompt_; }
    QWidget* profileCard() const { return profileCard_; }

    QSize sizeHint() const override;

signals:
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // textsChanged: the language (or the scope of texts) changed, so every text is set again.
    void rebuild(bool textsChanged);
    void rebuildHeader(bool textsChanged);
    void rebuildWorkspaces();
    void rebuildActions();
    const AppLocalizations& texts() const;
    bool stillShown() const;

    // Emits closeRequested (while shown), then opens route.
    void closeAndOpen(const QString& route);
    void openLockedShortcut(const QString& route, const QString& feature);
    QCoro::Task<> selectWorkspace(WorkspaceModel workspace);
    QCoro::Task<> signOut();

    BrowserProvider* browser_;
    AuthProvider* auth_;

    QVBoxLayout* headerLayout_ = nullptr;
    QWidget* signInPrompt_ = nullptr;
    QWidget* profileCard_ = nullptr;
    QString shownUserKey_;  // who the header shows; rebuilt when it changes
    bool headerBuilt_ = false;
    bool signingOut_ = false;  // the upload before a sign-out runs: the card shows it

    QLabel* heading_ = nullptr;
    QScrollArea* listArea_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QList<QPointer<WorkspaceItem>> rows_;
    QHash<QString, QPointer<WorkspaceItem>> rowsById_;

    QVBoxLayout* footerLayout_ = nullptr;
    QList<DrawerAction*> actions_;
};

}  // namespace zoda
