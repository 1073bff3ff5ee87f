#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QVariant>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zoda {

// The content of a standard dialog on the theme's dialog surface: an optional icon, a title,
// a text or any content, and a row of actions at the end. Each action closes the dialog with
// its value (see showDialog).
class AlertDialog : public QFrame {
    Q_OBJECT
public:
    explicit AlertDialog(QWidget* parent = nullptr);
    AlertDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    // A Material icon above the title; invalid colour: the primary text colour.
    void setIcon(char32_t codePoint, const QColor& color = QColor());
    void setTitle(const QString& title);
    void setText(const QString& text);
    // Puts content in place of the text; the dialog takes it.
    void setContent(QWidget* content);

    // A text button; pressing it closes the dialog with result. textColor: invalid for the
    // theme's primary colour (the error colour for a destructive action).
    QPushButton* addAction(const QString& label, const QVariant& result,
                           const QColor& textColor = QColor());
    // A raised button (gold) for the main action.
    QPushButton* addPrimaryAction(const QString& label, const QVariant& result);

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QWidget* content() const { return content_; }
    QList<QPushButton*> actions() const;

    QSize sizeHint() const override;

private:
    QPushButton* addButton(QPushButton* button, const QVariant& result);

    QVBoxLayout* column_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QHBoxLayout* actionLayout_ = nullptr;
};

}  // namespace zoda
