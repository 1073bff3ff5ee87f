#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

#include "app_localizations.h"

class QWidget;

namespace zoda {

// Puts the texts of one locale in force for a widget and everything inside it, the way the
// application frame does for the current locale. Screens read them with AppLocalizations::of
// and refresh their texts on QEvent::LocaleChange, which a change of locale sends down the tree
// (QEvent::LayoutDirectionChange follows when the direction flips).
class LocalizationsScope : public QObject {
    Q_OBJECT
public:
    // The scope placed on place itself (a child object of it), created when there is none.
    static LocalizationsScope* attachTo(QWidget* place);

    // The texts in force at place: those of the nearest scope on place or one of its
    // ancestors, or nullptr when none of them has loaded texts.
    static const AppLocalizations* find(const QWidget* place);

    explicit LocalizationsScope(QWidget* place);
    ~LocalizationsScope() override;

    // Loads the locale's texts through the delegate, then sets the widget's locale and layout
    // direction. A language without a table leaves no texts in force. Tables once loaded stay
    // alive as long as the scope, so a screen still holding the previous one never dangles.
    void setLocale(const QLocale& locale);

    QLocale locale() const { return locale_; }
    const AppLocalizations* localizations() const { return current_; }

signals:
    // The table in force changed (another language, or none).
    void localizationsChanged();

private:
    bool isOutermost() const;

    QWidget* place_;
    QLocale locale_;
    const AppLocalizations* current_ = nullptr;
    std::map<QString, std::unique_ptr<AppLocalizations>> loaded_;
};

}  // namespace zoda
