#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractAnimation;
class QAbstractButton;
class QScrollArea;

namespace zoda {

struct LocaleInfo;
class LanguageCard;

// Lets the user choose one of the interface languages: the current one is preselected, a tap
// on a card selects, "Continue" stores the choice, ends the first launch and opens the sign-in
// screen. Reached from the splash on the first launch and under the route "/language".
class LanguageSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSelectionScreen(QWidget* parent = nullptr);

    const QString& selectedLanguageCode() const { return _selectedLanguageCode; }
    // The cards in the order of the supported languages.
    QList<QAbstractButton*> languageCards() const;
    QAbstractButton* continueButton() const { return continue_; }
    QAbstractAnimation* entranceAnimation() const { return entrance_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildHeader();
    QWidget* _buildLanguageGrid();
    LanguageCard* _buildLanguageCard(const LocaleInfo& info, QWidget* parent);
    QAbstractButton* _buildContinueButton();

    void _onLanguageSelected(const QString& code);
    QCoro::Task<> _onContinue();
    void layoutGrid();
    bool isShown() const;

    QString _selectedLanguageCode;
    QWidget* logo_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* subtitle_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QList<LanguageCard*> cards_;
    QAbstractButton* continue_ = nullptr;
    QAbstractAnimation* entrance_ = nullptr;
};

}  // namespace zoda
