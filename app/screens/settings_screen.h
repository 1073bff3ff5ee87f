#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace zoda {

class LocaleProvider;

// The screen of the route "/settings": links to bookmarks, downloads and feedback, the
// interface language, three privacy switches, the dark or light choice and the About dialog.
// The four preferences are shared by every user of the installation and stored at once.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString blockPopupsKey = QStringLiteral("block_popups");
    static inline const QString doNotTrackKey = QStringLiteral("do_not_track");
    static inline const QString saveFormDataKey = QStringLiteral("save_form_data");
    static inline const QString themeKey = QStringLiteral("theme");
    static inline const QString versionText = QStringLiteral("Version 1.0.0 (Early Access)");
    static inline const QString aboutText =
        QStringLiteral("The privacy-focused browser built for the future.");

    // One library the program uses and the licence it comes under.
    struct Licence {
        QString library;
        QString licence;
    };
    static QList<Licence> licences();

    explicit SettingsScreen(QWidget* parent = nullptr);

    bool blockPopups() const { return _blockPopups; }
    bool doNotTrack() const { return _doNotTrack; }
    bool saveFormData() const { return _saveFormData; }
    const QString& theme() const { return _theme; }
    bool isLoaded() const { return loaded_; }

    // The tiles by name: "bookmarks", "downloads", "language", "privacy", "appearance",
    // "feedback", "about".
    QAbstractButton* tile(const QString& name) const;
    QString tileTitle(const QString& name) const;
    QString tileSubtitle(const QString& name) const;
    QLabel* titleLabel() const { return title_; }

    void _showLanguageSelector();
    void _showPrivacySettings();
    void _showAppearanceSettings();
    void _showAboutDialog();

signals:
    // The stored values have been read and shown.
    void settingsLoaded();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _loadSettings();
    // Stores a bool as a bool and a text as a text; ignores any other value.
    void _saveSetting(const QString& key, const QVariant& value);
    QWidget* _buildHeading(const QString& text);
    QWidget* buildAppBar();
    void buildList();
    void updateTexts();
    // A switch of the privacy sheet changed.
    void setSwitch(const QString& key, bool value);
    void setTheme(const QString& theme);
    QWidget* buildAppearanceCards(QWidget* sheet);

    bool _blockPopups = true;
    bool _doNotTrack = true;
    bool _saveFormData = true;
    QString _theme = QStringLiteral("dark");
    bool loaded_ = false;

    QPointer<LocaleProvider> locale_;
    QLabel* title_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QList<QLabel*> headings_;
    // The open appearance sheet's cards, redrawn when the theme changes.
    QPointer<QWidget> appearanceCards_;
};

}  // namespace zoda
