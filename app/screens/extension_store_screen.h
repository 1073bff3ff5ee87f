#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/chrome_extension_model.h"
#include "app/models/extension_model.h"
#include "app/providers/browser_provider.h"

class QCheckBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class ApiService;
class DatabaseService;
class ExtensionManager;

// The extension store of the route "/extensions": catalogue scripts with category chips and
// switches, the installed Chrome extensions with their badges, popups and uninstalling, and
// everything that is switched on.
class ExtensionStoreScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kChromeStoreAddress =
        QStringLiteral("https://chromewebstore.google.com");

    // Over the process's services, as the browser state the application makes; a test passes
    // its own.
    explicit ExtensionStoreScreen(QWidget* parent = nullptr);
    ExtensionStoreScreen(const BrowserProvider::Services& services, QWidget* parent);

    // The texts shown for an extension's name and description.
    static QString _getDisplayName(const QString& name);
    static QString _getDisplayDescription(const std::optional<QString>& description);

    // What the screen holds now, for its callers and tests.
    bool isLoading() const { return loading_; }
    const QString& selectedCategory() const { return selectedCategory_; }
    const QList<ExtensionModel>& catalogue() const { return catalogue_; }
    const QList<ExtensionModel>& cached() const { return cached_; }
    const QList<ChromeExtensionModel>& chromeExtensions() const { return chrome_; }
    QTabBar* tabBar() const { return tabs_; }
    QToolButton* installButton() const { return install_; }
    QAbstractButton* backButton() const { return back_; }
    QList<QPushButton*> categoryChips() const { return chips_; }
    // The widget whose object name is name inside the current tab's list, or nullptr.
    QWidget* findInTab(int tab, const QString& objectName) const;
    // The number of times the screen has finished a load.
    int loadsFinished() const { return loadsFinished_; }

    QCoro::Task<> _loadExtensions();
    QCoro::Task<> _togglekivoExtension(ExtensionModel script, bool on);
    QCoro::Task<> _toggleChromeExtension(ChromeExtensionModel model);
    QCoro::Task<> _uninstallChromeExtension(ChromeExtensionModel model);
    QCoro::Task<> _openExtensionPopup(ChromeExtensionModel model);
    QCoro::Task<> _installChromeExtensionFromFile();

signals:
    // The screen drew itself anew (after a load or an operation).
    void redrawn();
    // A popup opened on file.
    void popupOpened(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildTitleBar();
    QWidget* _buildCatalogueTab();
    QWidget* _buildChromeTab();
    QWidget* _buildInstalledTab();
    QWidget* _catalogueCard(const ExtensionModel& script, int position);
    QWidget* _chromeCard(const ChromeExtensionModel& model, int position, int durationMs);
    void _rebuild();
    void _showPopupWebView(const ChromeExtensionModel& model, const QString& file);
    void _showMessage(const QString& text, bool error, int durationMs = 4000);
    QString _currentUserId() const;
    bool _isScriptEnabled(qint64 id) const;

    ApiService& api_;
    DatabaseService& database_;
    ExtensionManager& manager_;
    AuthService& auth_;

    bool loading_ = true;
    QString selectedCategory_ = QStringLiteral("all");
    QList<ExtensionModel> catalogue_;
    QList<ExtensionModel> cached_;
    QList<ChromeExtensionModel> chrome_;
    int loadsFinished_ = 0;

    QTabBar* tabs_ = nullptr;
    QToolButton* install_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QList<QPushButton*> chips_;
    QStackedWidget* catalogueBody_ = nullptr;
    QVBoxLayout* catalogueList_ = nullptr;
    QStackedWidget* chromeBody_ = nullptr;
    QVBoxLayout* chromeList_ = nullptr;
    QStackedWidget* installedBody_ = nullptr;
    QVBoxLayout* installedList_ = nullptr;
    QList<QScrollArea*> scrolls_;
};

}  // namespace zoda
