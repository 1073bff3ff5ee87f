#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QLocale>
#include <QString>

#include "app/platform/change_notifier.h"

namespace zoda {

// One language the interface is offered in.
struct LocaleInfo {
    QLocale locale;  // language only
    QString englishName;
    QString nativeName;
    QString flag;  // an emoji

    // The locale's language code, for example "en".
    QString languageCode() const;
};

// The interface language and the first-launch flag, kept in the preferences store under
// "app_locale" and "first_launch_completed". Every change notifies the listeners, which
// rebuild the application frame.
class LocaleProvider : public ChangeNotifier {
    Q_OBJECT
public:
    LocaleProvider() = default;

    QLocale locale() const { return locale_; }
    bool isFirstLaunch() const { return isFirstLaunch_; }
    bool isInitialized() const { return isInitialized_; }
    // Set when the preferences file could not be read: the message for the user, naming it.
    QString preferencesProblem() const { return preferencesProblem_; }

    // Reads the preferences once; later calls return at once. A stored language that is not
    // one of supportedLocales() keeps English.
    QCoro::Task<> initialize();
    // Nothing for the current locale; otherwise switches at once, stores the language code and
    // notifies. A store that fails throws and skips the notification; a store that is
    // read-only for this run (its file could not be read, and the user was told) keeps the
    // choice for the run.
    QCoro::Task<> setLocale(QLocale locale);
    // Ends the first launch for good: stores true under "first_launch_completed", notifies.
    QCoro::Task<> completeFirstLaunch();

    // The entry of the current language, or English when there is none.
    const LocaleInfo& currentLocaleInfo() const;

    // The 11 languages, in the order the language screen shows them.
    static const QList<LocaleInfo>& supportedLocales();
    // The entry of a language code, or nullptr.
    static const LocaleInfo* findSupported(const QString& languageCode);

    static inline const QString firstLaunchKey = QStringLiteral("first_launch_completed");
    static inline const QString localeKey = QStringLiteral("app_locale");

private:
    QLocale locale_ = QLocale(QStringLiteral("en"));
    bool isFirstLaunch_ = true;
    bool isInitialized_ = false;
    QString preferencesProblem_;
};

}  // namespace zoda
