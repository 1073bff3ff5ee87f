#pragma once

#include "app/platform/change_notifier.h"

namespace zoda {

class AuthProvider : public ChangeNotifier {
    Q_OBJECT
public:
    AuthProvider();
};

}  // namespace zoda
