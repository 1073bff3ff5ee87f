#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace zoda {

class AppLocalizations;

// The sign-in screen ("/auth"): signs a user in or creates an account with e-mail and
// password, then loads the user's data and opens the browser (or the profile setup for an
// account without a display name). "Continue without account" goes back to the screen that
// opened it, or, when nothing lies below (the first launch), opens the browser as a guest.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthScreen(QWidget* parent = nullptr);
    ~AuthScreen() override;

    bool isSignUpMode() const { return _isSignUp; }
    bool isLoading() const { return _isLoading; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* emailField() const { return email_; }
    QLineEdit* passwordField() const { return password_; }
    // The text under a field when it is invalid ("" when valid).
    QString nameError() const;
    QString emailError() const;
    QString passwordError() const;
    QAbstractButton* submitButton() const { return submit_; }
    QAbstractButton* modeButton() const { return mode_; }
    QAbstractButton* continueWithoutAccountButton() const { return continue_; }
    QWidget* loadingOverlay() const { return overlay_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const AppLocalizations& texts() const;
    void retranslate();
    bool validate();
    QCoro::Task<> _submit();
    void _showError(const QString& message);
    void setLoading(bool loading);
    void setSignUpMode(bool signUp);
    void continueWithoutAccount();
    bool isShown() const;

    bool _isSignUp = false;
    bool _obscurePassword = true;
    bool _isLoading = false;

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* nameBox_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* nameErrorLabel_ = nullptr;
    QLabel* emailErrorLabel_ = nullptr;
    QLabel* passwordErrorLabel_ = nullptr;
    QAbstractButton* eye_ = nullptr;
    QAbstractButton* submit_ = nullptr;
    QLabel* modeLine_ = nullptr;
    QAbstractButton* mode_ = nullptr;
    QAbstractButton* continue_ = nullptr;
    QWidget* overlay_ = nullptr;
    QLabel* overlayLogo_ = nullptr;
    QLabel* overlayTitle_ = nullptr;
    QLabel* overlayWait_ = nullptr;
    QVariantAnimation* _pulseAnimation = nullptr;
};

}  // namespace zoda
