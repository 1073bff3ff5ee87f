#pragma once

#include <functional>

#include "app/platform/alert_dialog.h"

class QPushButton;

namespace zoda {

// Tells a guest that saving pages needs an account: "Maybe Later" closes it, "Create Account"
// closes it and runs onCreateAccount (which opens the sign-in screen).
class AuthRequiredDialog : public AlertDialog {
    Q_OBJECT
public:
    explicit AuthRequiredDialog(std::function<void()> onCreateAccount, QWidget* parent = nullptr);

    QPushButton* maybeLaterButton() const { return maybeLater_; }
    QPushButton* createAccountButton() const { return createAccount_; }

private:
    QPushButton* maybeLater_ = nullptr;
    QPushButton* createAccount_ = nullptr;
    QString message_;
};

}  // namespace zoda
