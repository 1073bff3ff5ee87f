#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/platform/sql_types.h"

class QAbstractAnimation;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zoda {

class AppLocalizations;
class AuthProvider;
class BrowserProvider;

// One of the home page's fixed links: its label, where it leads and the emoji on its card.
struct QuickLink {
    QString label;
    QString url;
    QString emoji;
};

// What a blank tab shows in place of a web page: the logo with its pulsing dots, the brand word
// and a greeting by time of day, eight quick links and the most visited sites. A choice hands
// its URL to onNavigate; the page itself navigates nowhere. It follows AuthProvider (the
// greeting's name), BrowserProvider (the speed dial, read from the store again on each
// notification) and the locale.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    using NavigateCallback = std::function<void(const QString& url)>;

    static constexpr int speedDialShown = 6;

    explicit HomeScreen(NavigateCallback onNavigate, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The eight links in card order; the first is the search service's home page. The URLs are
    // settings of the build.
    static QList<QuickLink> quickLinks();
    // goodMorning before 12, goodAfternoon from 12 to 16, goodEvening from 17 on.
    static QString _getGreeting(int hour, const AppLocalizations& texts);
    // The host with its first "www." removed, or the URL itself when it does not parse.
    static QString _extractDomain(const QString& url);
    // The scale of a pulsing dot at t (0 to 1) of its 2-second cycle: 1 to 1.5 and back, each
    // half easing out.
    static qreal pulseScale(qreal t);
    // The logo image, decoded once and shared by every home page.
    static const QImage& logoImage();

    // The line under the brand word: greeting, ", " and the name.
    QString greetingText() const;
    QList<QWidget*> quickLinkCards() const;
    // The chips of the speed dial now shown, in order (at most six).
    QList<QWidget*> speedDialChips() const;
    QWidget* speedDialSection() const { return speedDialSection_; }
    // How many times the speed dial was asked to be read again (a read, or one more after it).
    int speedDialReadsAsked() const { return readsAsked_; }

    // Ends the page's entrances and its logo's pulses at once: the page stands still.
    void rest();
    // The logo's dots pulse again after a rest.
    void pulseAgain();
    // Whether an entrance or a pulse still runs.
    bool isAnimating() const;
    // The beat the dots' pulse shows its frames on now (SteppedAnimation::stepNow): 0, every
    // frame of the display, in a window copied plainly.
    int pulseStepNow() const;

signals:
    // An answer of the speed dial has been shown (or has hidden an empty section).
    void speedDialRefreshed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const AppLocalizations& texts() const;
    void updateTexts();
    void updateGreeting();
    void refreshSpeedDial();
    QCoro::Task<> readSpeedDial();
    void showSpeedDial(const sql::Rows& rows);
    void navigate(const QString& url);

    NavigateCallback onNavigate_;
    BrowserProvider* browser_;
    AuthProvider* auth_;

    QScrollArea* scroll_ = nullptr;
    QLabel* greeting_ = nullptr;
    QLabel* quickAccessHeading_ = nullptr;
    QWidget* quickLinksGrid_ = nullptr;
    QList<QWidget*> cards_;
    QWidget* speedDialSection_ = nullptr;
    QWidget* speedDialWrap_ = nullptr;
    QList<QPointer<QWidget>> chips_;
    QStringList shownUrls_;

    QWidget* logo_ = nullptr;
    QList<QAbstractAnimation*> entrances_;
    QList<QPointer<QAbstractAnimation>> entering_;
    bool entered_ = false;
    bool reading_ = false;
    bool readAgain_ = false;
    int readsAsked_ = 0;
    // Set by a tab's change that only renamed it or moved its progress: the notification after
    // it leaves the speed dial as it is.
    bool speedDialUnchanged_ = false;
};

}  // namespace zoda
