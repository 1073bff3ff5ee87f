#include "localizations_scope.h"

#include <QGuiApplication>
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

bool LocalizationsScope::isOutermost() const {
    for (const QWidget* w = place_->parentWidget(); w; w = w->parentWidget()) {
        if (w->findChild<LocalizationsScope*>(QString(), Qt::FindDirectChildrenOnly)) return false;
    }
    return true;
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
    const Qt::LayoutDirection direction = next ? next->textDirection() : locale.textDirection();
    place_->setLayoutDirection(direction);
    // The outermost scope speaks for the whole program: windows, menus and tooltips outside
    // it, and the symbols drawn for its direction, follow it too.
    if (isOutermost()) QGuiApplication::setLayoutDirection(direction);
    if (tableChanged) emit localizationsChanged();
}

}  // namespace zoda
