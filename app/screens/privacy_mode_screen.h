#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "app/models/tab_model.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zoda {

// The private browser of the route "/privacy": tabs that live only in this screen, one web view
// at a time (the current tab's) in an off-the-record profile of its own, a search service of
// its own, and none of the tab views' rules: no request header, no popup or navigation rules,
// no downloads, no scripts, no history. When the screen closes its views go, and with them the
// private session's cookies, storage and cache.
//
// A view's load events stay with the tab that opened the view: an event that arrives after the
// user switched or closed that tab updates that tab (or nothing), never the tab shown now.
class PrivacyModeScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString newTabTitle = QStringLiteral("privacy Tab");
    static inline const QString untitledPageTitle = QStringLiteral("Privacy Tab");

    explicit PrivacyModeScreen(QWidget* parent = nullptr);
    ~PrivacyModeScreen() override;

    // The address or search URL for the text typed into the address field.
    static QString urlForInput(const QString& text);
    // The text percent-encoded as a URI component: letters, digits and -_.!~*'() stay, every
    // other character goes as its UTF-8 bytes (a space as %20).
    static QString encodeUriComponent(const QString& text);

    void _createnewPrivacyTab();
    void _closePrivacyTab(int index);
    void _navigateToUrl(const QString& text);
    // A tap on a chip.
    void selectTab(int index);

    const QList<TabModel>& tabs() const { return tabs_; }
    int currentIndex() const { return currentIndex_; }
    QLineEdit* addressField() const { return address_; }
    // The chips of the tab strip, in list order.
    QList<QAbstractButton*> chips() const;
    // The current chip's close button; nullptr while only one tab exists.
    QAbstractButton* closeButton() const;
    QAbstractButton* newTabButton() const { return newTab_; }
    QAbstractButton* backButton() const { return back_; }
    // The widget that shows the current tab's view.
    plugins::WebViewController* currentController() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildTabStrip();
    QWidget* buildAddressField();
    void updateTexts();
    void rebuildChips();
    // Replaces the view when the current tab is not the one it shows.
    void showCurrentTabView();
    void dropView();
    TabModel* tabById(const QString& id);
    void onLoadStart(const QString& tabId, const QUrl& url);
    QCoro::Task<> onLoadStop(QString tabId, QPointer<plugins::WebViewController> view, QUrl url);

    QList<TabModel> tabs_;
    int currentIndex_ = 0;

    QLabel* title_ = nullptr;
    QLabel* badgeText_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QHBoxLayout* chipRow_ = nullptr;
    QList<QAbstractButton*> chips_;
    QPointer<QAbstractButton> close_;
    QAbstractButton* newTab_ = nullptr;
    QLineEdit* address_ = nullptr;
    QVBoxLayout* viewLayout_ = nullptr;
    QPointer<QWidget> viewWidget_;
    QPointer<plugins::WebViewController> viewController_;
    // The tab the view was made for.
    QString viewTabId_;
};

}  // namespace zoda
