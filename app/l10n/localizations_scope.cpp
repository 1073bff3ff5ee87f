#include "localizations_scope.h"

#include <QWidget>

#include "app_localizations_delegate.h"

namespace zoda {

LocalizationsScope* LocalizationsScope::attachTo(QWidget* place) {
    if (auto* existing =
            place->findChild<LocalizationsScope*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new LocalizationsScope(place);
}

const AppLocalizations* LocalizationsScope::find(const QWidget* place) {
    for (const QWidget* w = place; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<LocalizationsScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope->localizations();
    }
    return nullptr;
}

LocalizationsScope::LocalizationsScope(QWidget* place)
    : QObject(place), place_(place), locale_(place->locale()) {}

LocalizationsScope::~LocalizationsScope() = default;

void LocalizationsScope::setLocale(const QLocale& locale) {
    const AppLocalizationsDelegate& delegate = AppLocalizations::delegate();
    const AppLocalizations* next = nullptr;
    if (delegate.isSupported(locale)) {
        const QString code = AppLocalizations::normalizedLanguageCode(locale);
        auto it = loaded_.find(code);
        if (it == loaded_.end()) it = loaded_.emplace(code, delegate.load(locale)).first;
        next = it->second.get();
    }
    const bool tableChanged = next != current_;
    // The table goes in first, so screens that answer the locale change read the new texts.
    current_ = next;
    locale_ = locale;
    place_->setLocale(locale);
    place_->setLayoutDirection(next ? next->textDirection() : locale.textDirection());
    if (tableChanged) emit localizationsChanged();
}

}  // namespace zoda
