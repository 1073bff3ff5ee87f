#pragma once

#include "app_localizations.h"

namespace zoda {

// The interface texts in Hindi.
class AppLocalizationsHi final : public AppLocalizations {
public:
    AppLocalizationsHi();

    ZODA_APP_LOCALIZATIONS_KEYS(ZODA_L10N_DECLARE_OVERRIDE)
    QString premiumFeatureDescription(const QString& feature) const override;
};

}  // namespace zoda
