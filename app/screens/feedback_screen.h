#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QPlainTextEdit;

namespace zoda {

class AppLocalizations;

// "/feedback": a star rating and a message, stored as one feedback record.
class FeedbackScreen : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackScreen(QWidget* parent = nullptr);

    int rating() const { return _rating; }
    QPlainTextEdit* messageField() const { return message_; }
    // Star n (1..5) is stars()[n - 1].
    const QList<QAbstractButton*>& stars() const { return stars_; }
    QAbstractButton* submitButton() const { return submit_; }
    QAbstractButton* backButton() const { return back_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const AppLocalizations& texts() const;
    void retranslate();
    void setRating(int rating);
    void setSubmitting(bool submitting);
    QCoro::Task<> _submitFeedback();
    bool isShown() const;

    int _rating = 0;
    bool _isSubmitting = false;
    QPlainTextEdit* message_ = nullptr;
    QList<QAbstractButton*> stars_;
    QAbstractButton* submit_ = nullptr;
    QAbstractButton* back_ = nullptr;
    // Each text of the screen, set again in the window's language once the screen joins it.
    std::vector<std::function<void(const AppLocalizations&)>> texters_;
};

}  // namespace zoda
