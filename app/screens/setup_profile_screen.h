#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedLayout;

namespace zoda {

class ZODALoadingWidget;

// The profile setup ("/setup-profile"), reached after a sign-in of an account without a
// display name: loads the user's browsing data behind a loading view, then asks for a name,
// stores it on the account and opens the browser.
class SetupProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetupProfileScreen(QWidget* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    const QString& statusText() const { return _statusText; }
    QLineEdit* nameField() const { return name_; }
    QString nameError() const;
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* skipButton() const { return skip_; }

signals:
    // After the loading phase ended (the form is shown).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _initializeProfile();
    QCoro::Task<> _saveProfile();
    void _skipForNow();
    void setSaving(bool saving);
    bool isShown() const;
    void openBrowser();

    bool _isLoading = true;
    bool _isSaving = false;
    QString _statusText = QStringLiteral("Setting up your cave...");
    QStackedLayout* stack_ = nullptr;
    ZODALoadingWidget* loading_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* nameErrorLabel_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QAbstractButton* skip_ = nullptr;
};

}  // namespace zoda
