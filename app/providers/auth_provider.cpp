#include "auth_provider.h"

namespace zoda {

AuthProvider::AuthProvider() = default;

}  // namespace zoda
